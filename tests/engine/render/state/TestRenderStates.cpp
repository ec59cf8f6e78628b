/*
 * Loads depth-stencil, blend and rasterizer descriptions from XML nodes built in memory and
 * compares the fields that result. Small subclasses supply Apply without touching a graphics
 * device, so the tests exercise the loading code alone. Loading writes over the object's present
 * values: what a node leaves out stays as it was, whether that is a default or the result of an
 * earlier load. Child nodes describe stencil faces and render targets, and their order decides
 * which one is used or which entry it fills.
 */
#include "engine/render/state/RenderStates.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLReadAble.h"

#include "support/XMLElement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Engine;
using Engine::XML::Attribute;
using Engine::XML::Node;
using TestSupport::Element;

namespace
{
    // A condition on a variable nobody sets, which therefore never holds.
    std::shared_ptr<XML::ReadAble> NeverReadable()
    {
        auto condition = std::make_shared<XML::ReadAble>();
        // The condition has to depend on its key. As nothing sets that key, the default of false
        // decides the outcome.
        condition->unconditional = false;
        condition->key = L"RENDER_STATES_TEST_UNSET";
        condition->defaultValue = false;
        return condition;
    }

    // Records the reference value it is given and reports success. The field it writes is
    // inherited and holds -1 until the first Apply, which the defaults test relies on.
    class TestDepthStencilState : public DepthStencilState
    {
    public:
        bool Apply(const int32_t& stencilRef) override
        {
            lastStencilRef = stencilRef;
            return true;
        }
    };

    // Apply has nothing to do here; it exists so that the state can be created and loaded.
    class TestBlendState : public BlendState
    {
    public:
        bool Apply() override { return true; }
    };

    class TestRasterizerState : public RasterizerState
    {
    public:
        bool Apply() override { return true; }
    };
}

TEST(RenderStates, AnEmptyNodeKeepsEveryDefault)
{
    TestDepthStencilState depth;
    depth.Load(Element(L"DEPTHSTENCILSTATE"));
    EXPECT_TRUE(depth.depthEnable);
    EXPECT_TRUE(depth.depthWrite);
    EXPECT_EQ(depth.depthFunc, ComparisonFunc::LESS_EQUAL);
    EXPECT_FALSE(depth.stencilEnable);
    EXPECT_EQ(depth.stencilReadMask, 255u);
    EXPECT_EQ(depth.frontFace.failOp, StencilOp::KEEP);
    EXPECT_EQ(depth.backFace.func, ComparisonFunc::NEVER);
    EXPECT_EQ(depth.lastStencilRef, -1);

    TestBlendState blend;
    blend.Load(Element(L"BLENDSTATE"));
    EXPECT_FALSE(blend.alphaToCoverage);
    // An element without children must leave each entry at its default, not just the first.
    for (const RenderTargetBlendState& target : blend.renderTargets)
    {
        EXPECT_FALSE(target.blendEnable);
        EXPECT_EQ(target.srcBlend, BlendFactor::ONE);
        EXPECT_EQ(target.destBlend, BlendFactor::ZERO);
        EXPECT_EQ(target.renderTargetWriteMask, ColorWriteMask::ALL);
    }

    TestRasterizerState raster;
    raster.Load(Element(L"RASTERSTATE"));
    EXPECT_EQ(raster.fillMode, FillMode::SOLID);
    EXPECT_EQ(raster.cullMode, CullMode::BACK);
    EXPECT_TRUE(raster.multisample);
    EXPECT_TRUE(raster.antialiasedLine);
    EXPECT_FALSE(raster.depthClip);
}

TEST(RenderStates, DepthStencilValuesAndFaces)
{
    // Comparison functions can be given as a number, here 7 for GREATER_EQUAL, or by name as in
    // the faces below. The stencil masks are read as hexadecimal with or without a prefix: 0F
    // gives 15 and 0xff gives 255. DEPTH_ENABLE is left out to show that it stays true.
    Node node = Element(L"DEPTHSTENCILSTATE", {{L"DEPTH_WRITE", L"0"},
                                               {L"DEPTH_FUNC", L"7"},
                                               {L"STENCIL_ENABLE", L"1"},
                                               {L"STENCIL_READMASK", L"0F"},
                                               {L"STENCIL_WRITEMASK", L"0xff"}});
    // The two faces name different attributes, so a value written to the wrong face would show up
    // in the checks for the untouched fields.
    node.AddChild(Element(L"FRONT_FACE", {{L"FUNC", L"ALWAYS"}}));
    node.AddChild(Element(L"BACK_FACE", {{L"PASS_OP", L"REPLACE"}, {L"FAIL_OP", L"INC"}}));

    TestDepthStencilState state;
    state.Load(node);
    EXPECT_TRUE(state.depthEnable);
    EXPECT_FALSE(state.depthWrite);
    EXPECT_EQ(state.depthFunc, ComparisonFunc::GREATER_EQUAL);
    EXPECT_TRUE(state.stencilEnable);
    EXPECT_EQ(state.stencilReadMask, 15u);
    EXPECT_EQ(state.stencilWriteMask, 255u);
    EXPECT_EQ(state.frontFace.func, ComparisonFunc::ALWAYS);
    EXPECT_EQ(state.frontFace.failOp, StencilOp::KEEP);
    EXPECT_EQ(state.frontFace.depthFailOp, StencilOp::KEEP);
    EXPECT_EQ(state.frontFace.passOp, StencilOp::KEEP);
    EXPECT_EQ(state.backFace.passOp, StencilOp::REPLACE);
    EXPECT_EQ(state.backFace.failOp, StencilOp::INC);
    EXPECT_EQ(state.backFace.func, ComparisonFunc::NEVER);

    // Loading over an earlier description changes only what the node names.
    state.Load(Element(L"DEPTHSTENCILSTATE", {{L"DEPTH_ENABLE", L"0"}}));
    EXPECT_FALSE(state.depthEnable);
    EXPECT_EQ(state.depthFunc, ComparisonFunc::GREATER_EQUAL);
    // The second node has no FRONT_FACE child, so the face loaded before keeps its function.
    EXPECT_EQ(state.frontFace.func, ComparisonFunc::ALWAYS);
}

TEST(RenderStates, AnUnreadableFaceIsSkippedForTheNextReadableOne)
{
    Node node(L"DEPTHSTENCILSTATE");
    // AddChild returns a reference to the child held by the node. The condition must be set
    // through it, because the temporary passed in is not the one that Load visits.
    Node& hidden = node.AddChild(Element(L"FRONT_FACE", {{L"FUNC", L"LESS"}}));
    hidden.SetReadAble(NeverReadable());
    node.AddChild(Element(L"FRONT_FACE", {{L"FUNC", L"EQUAL"}}));
    node.AddChild(Element(L"FRONT_FACE", {{L"FUNC", L"GREATER"}}));

    TestDepthStencilState state;
    state.Load(node);
    // LESS is hidden by its condition and GREATER comes after a readable face, so the first
    // readable one, EQUAL, is taken.
    EXPECT_EQ(state.frontFace.func, ComparisonFunc::EQUAL);
}

TEST(RenderStates, ColorWriteListsSetAndClearFromLeftToRight)
{
    // Red and green together make 3, blue is 4 and alpha is 8, so ALL is 15. Order matters: ALL
    // !ALPHA gives 15 - 8 = 7, while in !ALPHA ALL the clearing comes first and the later ALL sets
    // the bit again.
    const std::pair<std::wstring, int32_t> cases[] = {
        {L"RED GREEN BLUE", 7}, {L"ALL !ALPHA", 7}, {L"!ALPHA ALL", 15}, {L"ALL !RED !GREEN", 12}, {L"ALPHA", 8},
    };
    for (const auto& [text, mask] : cases)
    {
        // A new target starts with ALL. The case with ALPHA alone still ends at 8, so a list that
        // is present starts from an empty mask instead of adding to the old one.
        RenderTargetBlendState target;
        target.Load(Element(L"RENDERTARGET_BLEND", {{L"COLOR_WRITE", text}}));
        EXPECT_EQ(target.renderTargetWriteMask, mask) << text;
    }

    RenderTargetBlendState kept;
    // 5 differs from the default, so it shows that without COLOR_WRITE the existing mask is kept
    // and not reset to ALL.
    kept.renderTargetWriteMask = 5;
    kept.Load(Element(L"RENDERTARGET_BLEND", {{L"BLEND_ENABLE", L"1"}}));
    EXPECT_EQ(kept.renderTargetWriteMask, 5);
    EXPECT_TRUE(kept.blendEnable);
}

TEST(RenderStates, RenderTargetBlendsFillTheEntriesInDocumentOrder)
{
    // The names differ from each other so that a child landing in the wrong entry is noticed. The
    // check below indexes this array up to RenderTargetCount, so it must hold at least that many
    // names.
    const std::wstring factors[] = {L"SRC_COLOR",     L"INV_SRC_COLOR",  L"SRC_ALPHA",  L"INV_SRC_ALPHA",
                                    L"DEST_ALPHA",    L"INV_DEST_ALPHA", L"DEST_COLOR", L"INV_DEST_COLOR",
                                    L"SRC_ALPHA_SAT", L"BLEND_FACTOR"};

    Node ten = Element(L"BLENDSTATE", {{L"ALPHA_TO_COVERAGE", L"1"}, {L"INDEPENDENT_BLEND", L"1"}});
    for (const std::wstring& factor : factors)
        ten.AddChild(Element(L"RENDERTARGET_BLEND", {{L"SRC_BLEND", factor}}));
    TestBlendState full;
    full.Load(ten);
    EXPECT_TRUE(full.alphaToCoverage);
    EXPECT_TRUE(full.independentBlend);
    // The expected value comes from the same name conversion, so this checks which entry each
    // child reaches rather than what the names stand for.
    for (unsigned i = 0; i < BlendState::RenderTargetCount; ++i)
        EXPECT_EQ(full.renderTargets[i].srcBlend, BlendFactor::FromString(factors[i])) << i;

    Node two(L"BLENDSTATE");
    // The first child sets colour blending and the second sets alpha blending, which must end up
    // in entries 0 and 1 without mixing.
    two.AddChild(Element(L"RENDERTARGET_BLEND", {{L"DST_BLEND", L"INV_SRC_ALPHA"}, {L"BLEND_OP", L"REV_SUBTRACT"}}));
    two.AddChild(
        Element(L"RENDERTARGET_BLEND",
                {{L"SRC_BLEND_ALPHA", L"ZERO"}, {L"DST_BLEND_ALPHA", L"ONE"}, {L"BLEND_OP_ALPHA", L"MAXIMUM"}}));
    TestBlendState partial;
    partial.Load(two);
    EXPECT_EQ(partial.renderTargets[0].destBlend, BlendFactor::INV_SRC_ALPHA);
    EXPECT_EQ(partial.renderTargets[0].blendOp, BlendOp::REV_SUBTRACT);
    EXPECT_EQ(partial.renderTargets[1].srcBlendAlpha, BlendFactor::ZERO);
    EXPECT_EQ(partial.renderTargets[1].destBlendAlpha, BlendFactor::ONE);
    EXPECT_EQ(partial.renderTargets[1].blendOpAlpha, BlendOp::MAXIMUM);
    // Entries that have no child of their own keep the defaults, ZERO and ADD.
    for (unsigned i = 2; i < BlendState::RenderTargetCount; ++i)
    {
        EXPECT_EQ(partial.renderTargets[i].destBlend, BlendFactor::ZERO) << i;
        EXPECT_EQ(partial.renderTargets[i].blendOpAlpha, BlendOp::ADD) << i;
    }
}

TEST(RenderStates, RasterizerValues)
{
    TestRasterizerState state;
    // The switches for clipping, multisampling and line smoothing are set opposite to their
    // defaults, as are the fill and cull modes, so an attribute that was not read would fail its
    // check. The cull mode is given as a number, 1 for NONE, and the depth bias is negative to
    // show that its sign is kept.
    state.Load(Element(L"RASTERSTATE", {{L"FILLMODE", L"WIREFRAME"},
                                        {L"CULLMODE", L"1"},
                                        {L"FRONTCCW", L"1"},
                                        {L"DEPTHBIAS", L"-4"},
                                        {L"SLOPESCALEDDEPTHBIAS", L"1.5"},
                                        {L"DEPTHBIASCLAMP", L"0.25"},
                                        {L"DEPTHCLIP", L"1"},
                                        {L"SCISSOR_ENABLE", L"1"},
                                        {L"MULTISAMPLE", L"0"},
                                        {L"ANTIALIASED_LINE", L"0"}}));
    EXPECT_EQ(state.fillMode, FillMode::WIREFRAME);
    EXPECT_EQ(state.cullMode, CullMode::NONE);
    EXPECT_TRUE(state.frontCounterClockwise);
    EXPECT_EQ(state.depthBias, -4);
    EXPECT_FLOAT_EQ(state.slopeScaledDepthBias, 1.5f);
    EXPECT_FLOAT_EQ(state.depthBiasClamp, 0.25f);
    EXPECT_TRUE(state.depthClip);
    EXPECT_TRUE(state.scissorEnable);
    EXPECT_FALSE(state.multisample);
    EXPECT_FALSE(state.antialiasedLine);
}
