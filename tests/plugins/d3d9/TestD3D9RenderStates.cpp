/*
 * Checks how the engine's depth-stencil, blend and rasterizer states become Direct3D 9 render
 * states, and how the profiler passes on events and markers. The fixture tests call InitDisplay,
 * fill a state object created by the renderer, set it, and read the device's values back with
 * State(). The cull mode and profiler tests work without a device.
 */
#include "RendererFixture.h"

#include "platform/d3d9/PerfMarkers.h"
#include "plugins/d3d9/D3D9GraphicsDebugProfiler.h"
#include "plugins/d3d9/D3D9RenderStates.h"

#include <bit>
#include <string>
#include <vector>

using Engine::BlendFactor;
using Engine::ComparisonFunc;
using Engine::StencilOp;

TEST_F(RendererFixture, TheDefaultDepthStencilStateAppliesTheReferenceMinusOne)
{
    InitDisplay();
    // Moves the depth function away from the expected value, so that LESSEQUAL below proves the
    // default state was really written.
    Device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    renderer->ApplyDefaultDepthStencilState();
    // Minus one read as an unsigned 32-bit value has all bits set.
    EXPECT_EQ(State(D3DRS_STENCILREF), 0xFFFFFFFFu);
    EXPECT_EQ(State(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(State(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(State(D3DRS_STENCILENABLE), 0u);
    EXPECT_EQ(State(D3DRS_STENCILMASK), 0xFFu);
    EXPECT_EQ(State(D3DRS_STENCILWRITEMASK), 0xFFu);
    // NEVER would reject every pixel, but it has no effect while the stencil test is off.
    EXPECT_EQ(State(D3DRS_STENCILFUNC), static_cast<DWORD>(D3DCMP_NEVER));
    EXPECT_EQ(State(D3DRS_CCW_STENCILFUNC), static_cast<DWORD>(D3DCMP_NEVER));
    EXPECT_EQ(State(D3DRS_TWOSIDEDSTENCILMODE), 1u);
}

TEST_F(RendererFixture, ADepthStencilStateSetsBothFacesAndRecordsItsReference)
{
    InitDisplay();
    const auto state = renderer->CreateDepthStencilState().lock();
    state->depthWrite = false;
    state->depthFunc = ComparisonFunc::GREATER;
    state->stencilEnable = true;
    state->stencilReadMask = 0x0F;
    state->stencilWriteMask = 0xF0;
    // The braces hold the operations for stencil fail, depth fail and pass, then the comparison.
    // On the front face ZERO arrives as STENCILFAIL 2, REPLACE as STENCILZFAIL 3, INC_SAT as
    // STENCILPASS 4 and EQUAL as STENCILFUNC 3.
    state->frontFace = {StencilOp::ZERO, StencilOp::REPLACE, StencilOp::INC_SAT, ComparisonFunc::EQUAL};
    state->backFace = {StencilOp::INV, StencilOp::INC, StencilOp::DEC, ComparisonFunc::ALWAYS};

    // The first argument is the stencil reference. It has to show up both in the state object and
    // in D3DRS_STENCILREF; the 5 expected for D3DRS_ZFUNC is GREATER and has nothing to do with
    // it.
    renderer->SetDepthStencilState(5, state);

    EXPECT_EQ(state->lastStencilRef, 5);
    // The front face goes to the plain stencil states and the back face to the CCW ones.
    const std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> expected = {
        {D3DRS_ZWRITEENABLE, 0},        {D3DRS_ZFUNC, 5},
        {D3DRS_STENCILENABLE, 1},       {D3DRS_STENCILMASK, 0x0F},
        {D3DRS_STENCILWRITEMASK, 0xF0}, {D3DRS_STENCILREF, 5},
        {D3DRS_STENCILFAIL, 2},         {D3DRS_STENCILZFAIL, 3},
        {D3DRS_STENCILPASS, 4},         {D3DRS_STENCILFUNC, 3},
        {D3DRS_CCW_STENCILFAIL, 6},     {D3DRS_CCW_STENCILZFAIL, 7},
        {D3DRS_CCW_STENCILPASS, 8},     {D3DRS_CCW_STENCILFUNC, 8},
    };
    for (const auto& [renderState, value] : expected)
        EXPECT_EQ(State(renderState), value) << "render state " << renderState;
}

TEST_F(RendererFixture, ABlendStateAppliesItsFirstTargetOnly)
{
    InitDisplay();
    const auto state = renderer->CreateBlendState().lock();
    // Only the second target asks for blending, so the device's blending must stay off.
    state->renderTargets[1].blendEnable = true;
    renderer->SetBlendState(state);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);

    // A reference into the state that is already set, so the lines below change that same object.
    Engine::RenderTargetBlendState& target = state->renderTargets[0];
    target.blendEnable = true;
    target.srcBlend = BlendFactor::SRC_ALPHA;
    target.destBlend = BlendFactor::INV_SRC_ALPHA;
    target.blendOp = Engine::BlendOp::REV_SUBTRACT;
    target.srcBlendAlpha = BlendFactor::ONE;
    target.destBlendAlpha = BlendFactor::INV_SRC1_ALPHA;
    target.blendOpAlpha = Engine::BlendOp::MAXIMUM;
    target.renderTargetWriteMask = Engine::ColorWriteMask::RED | Engine::ColorWriteMask::ALPHA;
    // Sends the changed fields to the device without setting the state a second time.
    state->Apply();

    // The write mask 9 is red, 1, plus alpha, 8. SEPARATEALPHABLENDENABLE must be on as well,
    // since Direct3D otherwise ignores the separate alpha factors and operation.
    const std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> expected = {
        {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_SRCBLEND, 5},         {D3DRS_DESTBLEND, 6},
        {D3DRS_BLENDOP, 3},          {D3DRS_SRCBLENDALPHA, 2},    {D3DRS_DESTBLENDALPHA, 19},
        {D3DRS_BLENDOPALPHA, 5},     {D3DRS_COLORWRITEENABLE, 9}, {D3DRS_SEPARATEALPHABLENDENABLE, 1},
    };
    for (const auto& [renderState, value] : expected)
        EXPECT_EQ(State(renderState), value) << "render state " << renderState;

    // An empty state puts the defaults back.
    renderer->SetBlendState(nullptr);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(State(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    // All four channels: 1 + 2 + 4 + 8.
    EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), 15u);
}

TEST_F(RendererFixture, ARasterizerStateSetsFillBiasScissorAndMultisampleButNotCulling)
{
    InitDisplay();
    const auto state = renderer->CreateRasterizerState().lock();
    state->fillMode = Engine::FillMode::WIREFRAME;
    // Differs from the CCW expected below, so the check shows that setting the state leaves the
    // device's culling alone.
    state->cullMode = Engine::CullMode::NONE;
    state->depthBias = 16;
    state->slopeScaledDepthBias = 1.5f;
    state->scissorEnable = true;
    state->multisample = false;
    renderer->SetRasterizerState(state);

    EXPECT_EQ(State(D3DRS_FILLMODE), 2u);
    // Direct3D 9 takes the bias as a float whose bits travel in a DWORD, hence the bit_cast. The
    // whole-number bias is divided by 2 to the power of 24, so 16 becomes about 0.00000095.
    EXPECT_FLOAT_EQ(std::bit_cast<float>(State(D3DRS_DEPTHBIAS)), 16.0f / 16777216.0f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(State(D3DRS_SLOPESCALEDEPTHBIAS)), 1.5f);
    EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 1u);
    EXPECT_EQ(State(D3DRS_MULTISAMPLEANTIALIAS), 0u);
    EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));

    renderer->ApplyDefaultRasterizerState();
    EXPECT_EQ(State(D3DRS_FILLMODE), 3u);
    // A float zero has no bits set, so both biases can be compared as plain integers here.
    EXPECT_EQ(State(D3DRS_DEPTHBIAS), 0u);
    EXPECT_EQ(State(D3DRS_SLOPESCALEDEPTHBIAS), 0u);
    EXPECT_EQ(State(D3DRS_SCISSORTESTENABLE), 0u);
    EXPECT_EQ(State(D3DRS_MULTISAMPLEANTIALIAS), 1u);
}

// Turning frontCounterClockwise on swaps the results for BACK and FRONT, between 2 (D3DCULL_CW)
// and 3 (D3DCULL_CCW), while NONE gives 1 either way.
TEST(D3D9RasterizerState, CullFieldsGiveDirect3DsCullModeUnderItsClockwiseFrontConvention)
{
    const struct
    {
        Engine::CullMode::Enumeration mode;
        bool frontCounterClockwise;
        uint32_t expected;
    } cases[] = {
        {Engine::CullMode::BACK, false, 2}, {Engine::CullMode::FRONT, false, 3}, {Engine::CullMode::NONE, false, 1},
        {Engine::CullMode::BACK, true, 3},  {Engine::CullMode::FRONT, true, 2},  {Engine::CullMode::NONE, true, 1},
    };
    // One object serves all cases, since GetD3DCullMode works from the current fields and needs no
    // device.
    D3D9::D3D9RasterizerState state(nullptr);
    for (const auto& entry : cases)
    {
        state.cullMode = entry.mode;
        state.frontCounterClockwise = entry.frontCounterClockwise;
        EXPECT_EQ(state.GetD3DCullMode(), entry.expected);
    }
    // Without a device applying does nothing and cannot fail.
    EXPECT_TRUE(state.Apply());
}

namespace
{
    // Turns each observed call into one line of text: call number, colour in decimal, name. The
    // observer holds a pointer to this object, so the destructor has to remove it before the list
    // goes away.
    struct PerfLog
    {
        PerfLog()
        {
            Platform::SetPerfObserver([this](Platform::PerfCall call, D3DCOLOR colour, const std::wstring& name) {
                calls.push_back(std::to_wstring(static_cast<int>(call)) + L" " + std::to_wstring(colour) + L" " + name);
            });
        }
        ~PerfLog() { Platform::SetPerfObserver(nullptr); }

        std::vector<std::wstring> calls;
    };
}

TEST(D3D9GraphicsDebugProfiler, IsTheEnginesProfilerWhileItLivesAndMarksOnlyWhenEnabled)
{
    Engine::GraphicsDebugProfiler::Holder& holder = Engine::GraphicsDebugProfiler::GetInstance();
    const PerfLog log;
    {
        // The profiler enters itself in the holder when constructed and is gone from it after the
        // block, which the null check below relies on.
        D3D9::D3D9GraphicsDebugProfiler profiler;
        EXPECT_EQ(holder.profiler, &profiler);

        // While disabled, neither the start nor the end of a scope may be logged.
        holder.enabled = false;
        {
            const D3D9::ProfilerEventScope scope(L"HIDDEN");
        }
        EXPECT_TRUE(log.calls.empty());

        holder.enabled = true;
        {
            const D3D9::ProfilerEventScope scope(L"FRAME");
            profiler.SetMarker(L"HERE");
        }
        // Switched off only after the inner scope has closed, so that the end of the event is
        // still logged. It also leaves the shared holder disabled for later tests.
        holder.enabled = false;
    }
    EXPECT_EQ(holder.profiler, nullptr);
    const std::wstring red = std::to_wstring(0xFFFF0000u);
    // Call 0 opens the event, 2 sets the marker and 1 closes the event when the scope ends.
    // Closing has no colour and no name, so its line is "1 0 " with a trailing space.
    EXPECT_EQ(log.calls, (std::vector<std::wstring>{L"0 " + red + L" FRAME", L"2 " + red + L" HERE", L"1 0 "}));
}
