/*
 * Runs the program's Direct3D 9 back end through the shared engine and checks what its signals
 * bring about. Each test resets the window system, creates a registrar and emits the register
 * signals to install the back ends, then emits the release signal to take them out again. In
 * between, two tests set the display mode, initialise the display and emit the render signal with
 * a game alive, judging the frame by the back buffer's pixels and the frame counters. The last
 * test draws nothing and follows the release itself through the debug output. The engine outlives
 * each test, so what one test registers it must also release.
 */
#include "main/PluginRegistrar.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/text/FontManager.h"
#include "engine/render/IRenderer.h"
#include "game/app/StoryMahjonggGame.h"
#include "engine/engine/io/FileSystems.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/system/DebugOutput.h"
#include "platform/win32/window/MessageQueue.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ProgramRenderer, TheRegistrarInstallsTheDirect3D9RendererAndTheGameClearsEveryFrame)
{
    Platform::ResetWindowSystem();
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::Display* const display = engine->GetDisplay();
    STATIC_INIT registrar;
    engine->registerPluginsSignal.emit();
    ASSERT_TRUE(display->HasRenderer());
    // The cast yields null for a renderer of another type, so the next check proves which back end
    // was installed, not just that one was.
    auto* const renderer = dynamic_cast<D3D9::D3D9Renderer*>(display->GetRenderer());
    ASSERT_NE(renderer, nullptr);

    // A reference into the display's own parameters: the settings below must be written before
    // Init, which brings the display up.
    Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
    mode.fullscreen = false;
    mode.format = Engine::DisplayFormat::ARGB8_U;
    mode.SetRenderResolution(320, 240);
    mode.SetWindowSize(320, 240);
    ASSERT_TRUE(display->Init());
    ASSERT_NE(renderer->GetDevice(), nullptr);

    // The buffer is first made red, opaque red reading back as 0xFFFF0000, so the grey expected
    // later can only come from the game's frame and not from an earlier clear.
    Engine::RTClearParams red;
    red.color = Engine::ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    renderer->Clear(red);
    renderer->Present();
    ASSERT_EQ(Platform::ReadBackBuffer(renderer->GetDevice()).PixelARGB(10, 10), 0xFFFF0000u);

    {
        // The game lives in its own block so that it is destroyed before the plugins, and with
        // them the renderer, are released.
        const Mahjongg::StoryMahjonggGame game;
        engine->renderSignal.emit(engine->GetRenderTimer());
    }
    // Where no window draws, the frame is mid grey.
    EXPECT_EQ(Platform::ReadBackBuffer(renderer->GetDevice()).PixelARGB(10, 10), 0xFF808080u);

    engine->releasePluginsSignal.emit();
    EXPECT_FALSE(display->HasRenderer());
    Platform::ResetWindowSystem();
}

TEST(ProgramRenderer, AFrameNothingChangedIsNeitherDrawnNorPresentedAgainAndTheWindowKeepsIt)
{
    Platform::ResetWindowSystem();
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::Display* const display = engine->GetDisplay();
    STATIC_INIT registrar;
    engine->registerPluginsSignal.emit();
    auto* const renderer = dynamic_cast<D3D9::D3D9Renderer*>(display->GetRenderer());
    ASSERT_NE(renderer, nullptr);
    Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
    mode.fullscreen = false;
    mode.format = Engine::DisplayFormat::ARGB8_U;
    mode.SetRenderResolution(320, 240);
    mode.SetWindowSize(320, 240);
    ASSERT_TRUE(display->Init());

    {
        Mahjongg::StoryMahjonggGame game;
        // The counters are static and run on from test to test, so the checks compare with the
        // values read here instead of with fixed numbers.
        const uint64_t drawn = Engine::FrameStatistics::drawnFrames;
        const uint64_t presented = Engine::FrameStatistics::presentedFrames;
        engine->renderSignal.emit(engine->GetRenderTimer());
        EXPECT_EQ(Engine::FrameStatistics::drawnFrames, drawn + 1);
        EXPECT_EQ(Engine::FrameStatistics::presentedFrames, presented + 1);
        const Platform::Image first = Platform::ReadBackBuffer(renderer->GetDevice());

        // At rest: the steps go on, the frame is neither drawn nor presented, the window shows it.
        for (int step = 0; step < 3; ++step)
            engine->renderSignal.emit(engine->GetRenderTimer());
        EXPECT_EQ(Engine::FrameStatistics::drawnFrames, drawn + 1);
        EXPECT_EQ(Engine::FrameStatistics::presentedFrames, presented + 1);
        EXPECT_EQ(Platform::ReadBackBuffer(renderer->GetDevice()).rgba, first.rgba);

        // Uncovered, the window gets the frame drawn afresh: the same pixels.
        ASSERT_TRUE(display->HasWindow());
        // The signal is emitted by hand, and the frame is drawn by the render step after it: the
        // count goes from drawn + 1 to drawn + 2.
        display->GetWindow()->exposedSignal.emit();
        engine->renderSignal.emit(engine->GetRenderTimer());
        EXPECT_EQ(Engine::FrameStatistics::drawnFrames, drawn + 2);
        EXPECT_EQ(Platform::ReadBackBuffer(renderer->GetDevice()).rgba, first.rgba);
    }
    engine->releasePluginsSignal.emit();
    Platform::ResetWindowSystem();
}

namespace
{
    // One record per back end named in the debug output, with the file system types still
    // registered at that moment; after the release they could no longer be told.
    struct Uninstall
    {
        std::string what;
        bool gobType;
        bool nativeType;
    };
}

// The window must outlive the renderer and the inputs that use it, and archives must go before
// the folders they may lie in: the back ends leave as renderer, mouse, key, GOB type, window,
// NATIVE type.
TEST(ProgramRenderer, TheBackEndsAreReleasedInTheirFixedOrder)
{
    Platform::ResetWindowSystem();
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    std::vector<Uninstall> seen;
    {
        STATIC_INIT registrar;
        engine->registerFileSystemsSignal.emit();
        engine->registerPluginsSignal.emit();
        ASSERT_TRUE(engine->GetDisplay()->HasRenderer());
        // The font factory, added last, is the default one.
        ASSERT_TRUE(engine->GetFontManager()->GetDefaultFontFactory());
        EXPECT_EQ(engine->GetFontManager()->GetDefaultFontFactory()->GetName(), L"FT_FONT_FACTORY");

        // The observer writes into the local list by reference, so it is taken off again right
        // after the release, before the list can go out of scope.
        Platform::SetDebugOutputObserver([&seen](const std::string& line) {
            for (const char* what :
                 {"RemoveFontFactory", "UninstallRenderer", "RemoveMouseInput", "RemoveKeyInput", "UninstallWindow"})
                if (line.find(what) != std::string::npos)
                    seen.push_back({what, Engine::FileSystems::GetTypes().count(Engine::FileSystemType::GOB) != 0,
                                    Engine::FileSystems::GetTypes().count(Engine::FileSystemType::NATIVE) != 0});
        });
        engine->releasePluginsSignal.emit();
        Platform::SetDebugOutputObserver({});
    }
    Platform::ResetWindowSystem();

    // The font factory goes first: its atlas textures belong to the renderer.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].what, "RemoveFontFactory");
    EXPECT_EQ(seen[1].what, "UninstallRenderer");
    EXPECT_EQ(seen[2].what, "RemoveMouseInput");
    EXPECT_EQ(seen[3].what, "RemoveKeyInput");
    EXPECT_EQ(seen[4].what, "UninstallWindow");
    // GOB is still registered at the first four records and gone at the fifth, which places its
    // removal between the key input and the window.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(seen[i].gobType) << seen[i].what;
    EXPECT_FALSE(seen[4].gobType);
    EXPECT_FALSE(engine->GetFontManager()->GetDefaultFontFactory());
    // NATIVE is present even at the window's record, yet no type is left at the end, so it went
    // after the window.
    for (const Uninstall& step : seen)
        EXPECT_TRUE(step.nativeType) << step.what;
    EXPECT_TRUE(Engine::FileSystems::GetTypes().empty());
}
