/*
 * Exercises a Direct3D 9 renderer from listing display modes, through device creation, mode
 * changes and device loss, to releasing the objects it made. A test that needs a device calls
 * InitDisplay first; the others use the renderer while GetDevice is still null. Platform hooks
 * force failures or watch resets, and results are read from present parameters, render states,
 * recorded signals and back-buffer pixels. Hooks whose observers capture a test's local variables
 * share state with the platform layer, so the order of setting, acting and putting back matters.
 */
#include "RendererFixture.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/render/texture/ImageCodec.h"
#include "platform/win32/system/Clock.h"
#include "platform/win32/window/MessageBox.h"

#include "plugins/d3d9/D3D9RenderStates.h"

#include "support/ErrorMessage.h"

#include <epoxy/gl.h>

#include <chrono>
#include <string>
#include <vector>

using Engine::DisplayFormat;
using Engine::DisplayMode;

namespace
{
    // The order in which the renderer and the display announce a mode change.
    struct SignalLog : SigSlot::has_slots<>
    {
        // The handlers append to one vector, so a test can compare the order across several
        // signals as well as whether each one fired.
        int32_t onLost()
        {
            events.push_back(L"lost");
            return 0;
        }
        int32_t onReset()
        {
            events.push_back(L"reset");
            return 0;
        }
        int32_t onModeApplied()
        {
            events.push_back(L"mode changed");
            return 0;
        }
        // The size becomes part of the entry: a change to 200 by 150 is logged as "display
        // 200x150", which also shows that the signal carried the new mode and not the previous
        // one.
        int32_t onDisplayMode(const Engine::DisplayModeFullscreen& mode)
        {
            events.push_back(L"display " + std::to_wstring(mode.width) + L"x" + std::to_wstring(mode.height));
            return 0;
        }

        // Connects the renderer's three signals only. A test that also wants the display's
        // announcement connects onDisplayMode itself, as the mode change test does.
        void Follow(D3D9::D3D9Renderer& renderer)
        {
            renderer.LostDeviceSignal.connect(this, &SignalLog::onLost, 0x7FFFFFFF);
            renderer.ResetDeviceSignal.connect(this, &SignalLog::onReset, 0x7FFFFFFF);
            renderer.deviceResetSignal.connect(this, &SignalLog::onModeApplied, 0x7FFFFFFF);
        }

        std::vector<std::wstring> events;
    };

    // Turns modes into text such as "640x480 XRGB8_U" so that a whole list can be compared in
    // order with one expectation. The refresh rate is left out, so a difference in that alone does
    // not show.
    std::vector<std::wstring> describe(const std::vector<DisplayMode>& modes)
    {
        std::vector<std::wstring> texts;
        for (const DisplayMode& mode : modes)
            texts.push_back(std::to_wstring(mode.width) + L"x" + std::to_wstring(mode.height) + L" " +
                            DisplayFormat::ToString(mode.format));
        return texts;
    }
}

TEST_F(RendererFixture, BeforeInitTheRendererListsModesButHasNoDeviceAndRefusesModeChanges)
{
    EXPECT_EQ(renderer->GetName(), L"D3D9RENDERER");
    EXPECT_EQ(Engine::GraphicsDebugProfiler::GetInstance().profiler != nullptr, true);
    // Counted before the modes are listed, so the equal count afterwards proves that the listing
    // gave back whatever Direct3D objects it needed for the query.
    const int objectsBefore = Platform::LiveDirect3DObjects();

    // Two empty lists select the renderer's default search order and stop formats.
    EXPECT_EQ(describe(renderer->GetDisplayModes({}, {})),
              (std::vector<std::wstring>{L"640x480 XRGB8_U", L"800x600 XRGB8_U"}));
    EXPECT_EQ(renderer->GetDirect3D(), nullptr);
    EXPECT_EQ(Platform::LiveDirect3DObjects(), objectsBefore);

    SignalLog log;
    log.Follow(*renderer);
    // Without a device the change must be refused before anything is announced: a lost signal with
    // no reset after it would leave listeners with their resources released.
    EXPECT_FALSE(renderer->setModeImpl(display->GetCurrentMode(), window.get()));
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(renderer->IsVertexTextureFormatSupported(DisplayFormat::ARGB8_U));
    EXPECT_EQ(renderer->GetDevice(), nullptr);

    // Drawing calls without a device still answer true.
    EXPECT_TRUE(renderer->Clear(Engine::RTClearParams()));
    EXPECT_TRUE(renderer->BeginScene());
    EXPECT_TRUE(renderer->EndScene());
    EXPECT_TRUE(renderer->Present());
}

TEST_F(RendererFixture, ModesAreSearchedFormatByFormatAndStopAfterAFormatThatGaveModes)
{
    // Each case gives the formats to search, the formats after which the search may stop, and the
    // modes expected in exactly that order. In the first case X1RGB5_U yields nothing, so the
    // search goes on; R5G6B5_U yields 640x480 and ends it, and XRGB8_U is not reached.
    const struct
    {
        Engine::IRenderer::FormatList formatOrder;
        Engine::IRenderer::FormatList breakAfter;
        std::vector<std::wstring> expected;
    } cases[] = {
        // A stop format without allowed modes does not stop the search.
        {{DisplayFormat::X1RGB5_U, DisplayFormat::R5G6B5_U, DisplayFormat::XRGB8_U},
         {DisplayFormat::X1RGB5_U, DisplayFormat::R5G6B5_U},
         {L"640x480 R5G6B5_U"}},
        // Formats outside the stop list are all searched, in the order given.
        {{DisplayFormat::ARGB8_U, DisplayFormat::R5G6B5_U},
         {DisplayFormat::XRGB8_U},
         {L"640x480 ARGB8_U", L"1024x768 ARGB8_U", L"640x480 R5G6B5_U"}},
        // BGRA8_U asks for the same adapter format as ARGB8_U.
        {{DisplayFormat::BGRA8_U}, {}, {L"640x480 ARGB8_U", L"1024x768 ARGB8_U"}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(describe(renderer->GetDisplayModes(entry.formatOrder, entry.breakAfter)), entry.expected);

    // The display's filter decides which resolutions are offered.
    display->GetParams().useResolutionsToAvoid = true;
    // The same default search gave 640x480 and 800x600 in the first test; with 640x480 to be
    // avoided only the second is left.
    display->GetParams().resolutionsToAvoid = {cml::vector2i(640, 480)};
    EXPECT_EQ(describe(renderer->GetDisplayModes({}, {})), (std::vector<std::wstring>{L"800x600 XRGB8_U"}));
}

TEST_F(RendererFixture, ModesOfAFormatTheEngineCannotDescribeAreSkipped)
{
    // The default search list ends with A1R5G5B5, which has no display format.
    Platform::SetAdapterModesOverride(std::vector<D3DDISPLAYMODE>{{640, 480, 60, D3DFMT_A1R5G5B5}});
    // Declared outside the lambda so that the result can be checked after the call. The override
    // leaves A1R5G5B5 as the adapter's only mode, so the list has to come back empty without an
    // error being raised.
    std::vector<DisplayMode> modes;
    EXPECT_EQ(TestSupport::ErrorMessageOf([&] { modes = renderer->GetDisplayModes({}, {}); }), L"(no error)");
    EXPECT_TRUE(modes.empty());
}

TEST_F(RendererFixture, InitCreatesTheDeviceForTheModeAndFramesReachTheBackBuffer)
{
    InitDisplay();
    EXPECT_TRUE(renderer->IsInitialised());
    const D3DPRESENT_PARAMETERS& parameters = renderer->GetPresentParameters();
    EXPECT_EQ(parameters.Windowed, 1);
    EXPECT_EQ(parameters.BackBufferWidth, static_cast<UINT>(kWidth));
    EXPECT_EQ(parameters.BackBufferHeight, static_cast<UINT>(kHeight));
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    EXPECT_EQ(parameters.EnableAutoDepthStencil, 1);
    EXPECT_EQ(parameters.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(parameters.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(parameters.hDeviceWindow, window->GetWindowHandle());
    EXPECT_EQ(display->GetCurrentMode().width, kWidth);
    EXPECT_EQ(display->GetCurrentMode().format, DisplayFormat::ARGB8_U);
    // Images are decoded up to the device's largest texture.
    GLint largest = 0;
    // OpenGL answers queries for the current context only, so the device's context must be made
    // current first; otherwise largest could keep its initial 0 and the comparison below would
    // mean nothing.
    ASSERT_TRUE(Device()->MakeCurrent());
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    int32_t decoded[2] = {};
    Engine::GetLargestImageSize(decoded);
    EXPECT_EQ(decoded[0], largest);
    EXPECT_EQ(decoded[1], largest);

    std::wstring vertexTextures;
    EXPECT_TRUE(engine->GetEnvironment()->GetString(L"VERTEX_TEXTURES", vertexTextures));
    EXPECT_EQ(vertexTextures, L"1");
    EXPECT_TRUE(renderer->IsVertexTextureFormatSupported(DisplayFormat::R32_D));
    EXPECT_FALSE(renderer->IsVertexTextureFormatSupported(DisplayFormat::D24S8_U));
    // Half floats are too coarse for vertex positions on a wide screen.
    EXPECT_FALSE(renderer->IsVertexTextureFormatSupported(DisplayFormat::RG16_F));
    EXPECT_TRUE(renderer->IsVertexTextureFormatSupported(DisplayFormat::ARGB32_D));

    // The device starts in Direct3D's default state: depth test on with LESS_EQUAL,
    // counter-clockwise triangles culled.
    EXPECT_EQ(State(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(State(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_LESSEQUAL));
    EXPECT_EQ(State(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));

    Engine::RTClearParams clear;
    // In the back buffer 1.0 becomes FF, 0.5 becomes 80 (127.5 rounded up) and 0.0 becomes 00,
    // which with full alpha gives 0xFFFF8000. Two opposite corners are read to show that the clear
    // covers the whole surface.
    clear.color = Engine::ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f);
    clear.clearDepth = true;
    clear.clearStencil = true;
    EXPECT_TRUE(renderer->Clear(clear));
    EXPECT_TRUE(renderer->BeginScene());
    EXPECT_TRUE(renderer->EndScene());
    EXPECT_TRUE(renderer->Present());
    const Platform::Image frame = Platform::ReadBackBuffer(Device());
    ASSERT_EQ(frame.width, kWidth);
    EXPECT_EQ(frame.PixelARGB(0, 0), 0xFFFF8000u);
    EXPECT_EQ(frame.PixelARGB(kWidth - 1, kHeight - 1), 0xFFFF8000u);

    // No flags still reaches the device and changes nothing.
    clear.clearColor = false;
    clear.clearDepth = false;
    clear.clearStencil = false;
    // Blue differs from the orange already there, so a clear that ignored the switched-off colour
    // flag would show up in the pixel read next.
    clear.color = Engine::ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(renderer->Clear(clear));
    EXPECT_EQ(Platform::ReadBackBuffer(Device()).PixelARGB(5, 5), 0xFFFF8000u);
}

TEST_F(RendererFixture, AFailedCreationIsShownAndLeavesTheRendererUninitialised)
{
    std::vector<std::wstring> boxes;
    // Text, caption and type are joined into one string so that a single comparison also checks
    // how many boxes were shown. The lambda refers to the local vector and therefore has to be
    // removed before the test ends.
    Platform::SetMessageBoxObserver([&](const std::wstring& text, const std::wstring& caption, UINT type) {
        boxes.push_back(text + L"|" + caption + L"|" + std::to_wstring(type));
    });
    Platform::SetCreateDeviceResult(D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(display->Init());
    // The forced result and the observer are taken back before the expectations, so neither
    // outlives the call it was meant for.
    Platform::SetCreateDeviceResult(D3D_OK);
    Platform::SetMessageBoxObserver(nullptr);

    EXPECT_FALSE(renderer->IsInitialised());
    EXPECT_EQ(renderer->GetDevice(), nullptr);
    // The Direct3D object is made before the device and stays when only the device creation fails.
    EXPECT_NE(renderer->GetDirect3D(), nullptr);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"Direct3D9 CreateDevice() failed! |Error!|16"}));
}

TEST_F(RendererFixture, AModeChangeResetsTheDeviceBetweenLostAndResetAndAppliesTheStatesAgain)
{
    InitDisplay();
    SignalLog log;
    log.Follow(*renderer);
    // The display's signal goes into the same log as the renderer's, which is what lets the test
    // require that the display speaks last, after the device is usable again.
    display->modeChangedSignal.connect(&log, &SignalLog::onDisplayMode, 0x7FFFFFFF);
    // The reset brings Direct3D's defaults back; the default states are then applied again.
    Device()->SetRenderState(D3DRS_STENCILREF, 7);

    display->SetMode(Windowed(200, 150), false, false);

    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"lost", L"reset", L"mode changed", L"display 200x150"}));
    EXPECT_EQ(renderer->GetPresentParameters().BackBufferWidth, 200u);
    EXPECT_EQ(Platform::ReadBackBuffer(Device()).width, 200);
    // Direct3D's own default for the stencil reference is 0 and for the two switches below it is
    // off. These values can therefore come neither from the 7 set above nor from the reset alone,
    // only from the renderer applying its states afterwards.
    EXPECT_EQ(State(D3DRS_STENCILREF), 0xFFFFFFFFu);
    EXPECT_EQ(State(D3DRS_TWOSIDEDSTENCILMODE), 1u);
    EXPECT_EQ(State(D3DRS_SEPARATEALPHABLENDENABLE), 1u);
}

TEST_F(RendererFixture, FullScreenAndBackResizeTheBackBuffer)
{
    InitDisplay();
    Engine::DisplayModeFullscreen fullscreen;
    fullscreen.fullscreen = true;
    fullscreen.format = DisplayFormat::ARGB8_U;
    fullscreen.refreshRate = 60.0;
    fullscreen.SetRenderResolution(640, 480);
    display->SetMode(fullscreen, false, false);
    EXPECT_EQ(renderer->GetPresentParameters().Windowed, 0);
    // The display may choose another listed mode for the screen; the device takes what it chose.
    EXPECT_EQ(renderer->GetPresentParameters().BackBufferWidth, static_cast<UINT>(display->GetCurrentMode().width));
    EXPECT_EQ(renderer->GetPresentParameters().BackBufferHeight, static_cast<UINT>(display->GetCurrentMode().height));
    EXPECT_EQ(renderer->GetPresentParameters().FullScreen_RefreshRateInHz, 60u);
    EXPECT_TRUE(display->GetCurrentMode().fullscreen);

    display->SetMode(Windowed(kWidth, kHeight), false, false);
    EXPECT_EQ(renderer->GetPresentParameters().Windowed, 1);
    EXPECT_EQ(renderer->GetPresentParameters().BackBufferWidth, static_cast<UINT>(kWidth));
    // Direct3D demands a refresh rate of 0 for a windowed device, so the 60 of the full-screen
    // mode must not be carried over.
    EXPECT_EQ(renderer->GetPresentParameters().FullScreen_RefreshRateInHz, 0u);

    Engine::RTClearParams clear;
    clear.color = Engine::ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    // Drawing after two resets shows that the device still works and not only that its parameters
    // were updated.
    renderer->Clear(clear);
    renderer->Present();
    EXPECT_EQ(Platform::ReadBackBuffer(Device()).PixelARGB(1, 1), 0xFF00FF00u);
}

TEST_F(RendererFixture, ALostDeviceIsResetOnceItCanBe)
{
    InitDisplay();
    int resets = 0;
    Platform::SetResetObserver(Device(), [&](HRESULT) { ++resets; });

    // D3DERR_DEVICELOST means that the device cannot be reset yet. Fifty updates must pass without
    // a single attempt.
    Platform::SimulateDeviceState(Device(), D3DERR_DEVICELOST);
    for (int frame = 0; frame < 50; ++frame)
        display->Update(0.01f);
    EXPECT_EQ(resets, 0);

    // D3DERR_DEVICENOTRESET means that a reset is now possible. One of the five updates performs
    // it, and the others must find the device in order and leave it alone.
    Platform::SimulateDeviceState(Device(), D3DERR_DEVICENOTRESET);
    for (int frame = 0; frame < 5; ++frame)
        display->Update(0.01f);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);
}

TEST_F(RendererFixture, AResetThatKeepsFailingIsRetriedAndRaisesAfterMoreThanASecond)
{
    InitDisplay();
    Platform::SetManualClock(true);
    std::vector<HRESULT> attempts;
    // Each attempt moves the manual clock on by 250 ms, so the time limit is tested by counting
    // attempts instead of by waiting.
    Platform::SetResetObserver(Device(), [&](HRESULT result) {
        attempts.push_back(result);
        Platform::AdvanceManualClock(std::chrono::milliseconds(250));
    });

    // A few failures are retried at once until the reset succeeds.
    Platform::FailResets(Device(), D3DERR_NOTAVAILABLE, 3);
    // Three failures take 750 ms, which is within the limit, so the fourth attempt is made and
    // succeeds.
    EXPECT_TRUE(renderer->SetMode(display->GetCurrentMode(), window.get()));
    EXPECT_EQ(attempts.size(), 4u);
    EXPECT_EQ(attempts.back(), D3D_OK);

    // 250, 500, 750 and 1000 ms are not more than a second; the fifth attempt is the last.
    attempts.clear();
    // Here the failure lasts for as many attempts as are made. After the fifth, 1250 ms have
    // passed and the error is raised; the call at the end of the test switches the failure off
    // again.
    Platform::FailResets(Device(), D3DERR_NOTAVAILABLE, -1);
    const std::wstring message =
        TestSupport::ErrorMessageOf([&] { renderer->SetMode(display->GetCurrentMode(), window.get()); });
    Platform::SetManualClock(false);
    // The code is printed as a signed number. An HRESULT that reports failure has its top bit set,
    // so the text shows a negative value.
    EXPECT_EQ(message, L"Direct3D9 Reset failed! HR:" + std::to_wstring(static_cast<int32_t>(D3DERR_NOTAVAILABLE)));
    EXPECT_EQ(attempts.size(), 5u);
    Platform::FailResets(Device(), D3D_OK, 0);
}

TEST_F(RendererFixture, CreatedObjectsStayInTheRendererUntilReleased)
{
    // The renderer hands out weak pointers and keeps the owning ones, so an expired pointer means
    // that the renderer has let go of the object. No device is created in this test; these objects
    // can be made without one.
    const std::weak_ptr<Engine::BlendState> blend = renderer->CreateBlendState();
    const std::weak_ptr<Engine::DepthStencilState> depth = renderer->CreateDepthStencilState();
    const std::weak_ptr<Engine::RasterizerState> rasterizer = renderer->CreateRasterizerState();
    const std::weak_ptr<Engine::TextureManager> textures = renderer->CreateTextureManager();
    EXPECT_NE(dynamic_cast<D3D9::D3D9BlendState*>(blend.lock().get()), nullptr);
    EXPECT_NE(dynamic_cast<D3D9::D3D9DepthStencilState*>(depth.lock().get()), nullptr);
    EXPECT_NE(dynamic_cast<D3D9::D3D9RasterizerState*>(rasterizer.lock().get()), nullptr);
    ASSERT_FALSE(textures.expired());

    // A state someone else still holds leaves the list but lives on; releasing it again does nothing.
    const std::shared_ptr<Engine::BlendState> held = blend.lock();
    renderer->ReleaseBlendState(blend);
    renderer->ReleaseBlendState(blend);
    // A count of 1 leaves the test's own pointer as the only owner: the first release dropped the
    // renderer's reference, and the second found nothing to remove.
    EXPECT_EQ(held.use_count(), 1);

    renderer->ReleaseDepthStencilState(depth);
    renderer->ReleaseRasterizerState(rasterizer);
    renderer->ReleaseTextureManager(textures);
    EXPECT_TRUE(depth.expired());
    EXPECT_TRUE(rasterizer.expired());
    EXPECT_TRUE(textures.expired());
}
