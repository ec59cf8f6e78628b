/*
 * Prepares the engine's display for Direct3D 9 tests and takes it apart again. SetUp installs the
 * window and the renderer but makes no device; a test calls InitDisplay first and only then uses
 * Device() or State(). LossRecorder stands apart from the fixture and serves tests that follow
 * what happens when the device is lost.
 */
#pragma once

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/win32/window/MessageQueue.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/windesktop/WinDesktopWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Counts the device's live default-pool resources when the renderer announces a lost device,
// connected after every holder that lets go of its resources on that signal.
struct LossRecorder : SigSlot::has_slots<SigSlot::multi_threaded_local>
{
    // Has to be set before the signal arrives, as onLost passes it on.
    IDirect3DDevice9* device = nullptr;
    // Stays -1 until the signal arrives, which keeps "never called" apart from a count of zero.
    int liveAtLoss = -1;
    int32_t onLost()
    {
        liveAtLoss = Platform::LiveDefaultPoolResources(device);
        return 0;
    }
};

// The engine's display with the desktop window and a Direct3D 9 renderer installed, on an adapter
// whose modes the test knows. InitDisplay makes the window and the device as the program does.
class RendererFixture : public ::testing::Test
{
protected:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 120;

    void SetUp() override
    {
        Platform::ResetWindowSystem();
        // 640 x 480 appears in four formats, so a size alone does not single out a mode.
        Platform::SetAdapterModesOverride(std::vector<D3DDISPLAYMODE>{
            {640, 480, 60, D3DFMT_X8R8G8B8},
            {800, 600, 60, D3DFMT_X8R8G8B8},
            {640, 480, 60, D3DFMT_A8R8G8B8},
            {1024, 768, 60, D3DFMT_A8R8G8B8},
            {640, 480, 60, D3DFMT_R5G6B5},
            {640, 480, 60, D3DFMT_A1R5G5B5},
        });
        display = engine->GetDisplay();
        // The window and the renderer get a pointer to these parameters, so they are filled in
        // before either is constructed.
        Engine::DisplayBaseParams& params = display->GetParams();
        params.useResolutionsToUse = false;
        params.greaterThanDesktop = true;
        params.confirmModeChange = false;
        params.currentMode = Windowed(kWidth, kHeight);
        window = std::make_shared<WinDesktop::WinDesktopWindow>(engine, &params);
        renderer = std::make_shared<D3D9::D3D9Renderer>(engine, &params);
        ASSERT_TRUE(display->InstallWindow(window));
        ASSERT_TRUE(display->InstallRenderer(renderer));
    }

    void TearDown() override
    {
        // Runs against the order of SetUp: the renderer goes before the window it draws into, and
        // the window before the window system is reset.
        display->UninstallRenderer(renderer);
        renderer.reset();
        display->UninstallWindow(window);
        window.reset();
        // Ends the override, so that the mode list does not carry over into later tests.
        Platform::SetAdapterModesOverride(std::nullopt);
        Platform::ResetWindowSystem();
    }

    static Engine::DisplayModeFullscreen Windowed(int32_t width, int32_t height)
    {
        Engine::DisplayModeFullscreen mode;
        mode.fullscreen = false;
        mode.format = Engine::DisplayFormat::ARGB8_U;
        // Render resolution and window size are equal, so the picture needs no scaling.
        mode.SetRenderResolution(width, height);
        mode.SetWindowSize(width, height);
        return mode;
    }

    void InitDisplay()
    {
        ASSERT_TRUE(display->Init());
        ASSERT_NE(renderer->GetDevice(), nullptr);
    }

    IDirect3DDevice9* Device() const { return renderer->GetDevice(); }

    DWORD State(D3DRENDERSTATETYPE state) const
    {
        // Differs from the states the tests expect, so a read that fails without writing does not
        // pass for a real value.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(Device()->GetRenderState(state, &value), D3D_OK);
        return value;
    }

    // The engine is a single instance shared by the tests, which is why TearDown must uninstall
    // what SetUp installed.
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::Display* display = nullptr;
    std::shared_ptr<WinDesktop::WinDesktopWindow> window;
    std::shared_ptr<D3D9::D3D9Renderer> renderer;
};
