#pragma once

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/input/InputManager.h"

#include "plugins/windesktop/WinDesktopWindow.h"

#include "platform/win32/window/MessageQueue.h"

#include "support/SdlEvents.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <memory>

// The engine's display with a fresh desktop window installed and created.
class DesktopFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::ResetWindowSystem();
        display = engine->GetDisplay();
        display->GetParams().currentMode.fullscreen = false;
        display->GetParams().currentMode.windowWidth = 640;
        display->GetParams().currentMode.windowHeight = 480;
        window = std::make_shared<WinDesktop::WinDesktopWindow>(engine, &display->GetParams());
        ASSERT_TRUE(display->InstallWindow(window));
        if (createWindow)
        {
            ASSERT_TRUE(window->Init());
            sdlId = SDL_GetWindowID(Platform::GetSdlWindow(window->GetWindowHandle()));
            Pump();
        }
    }

    void TearDown() override
    {
        display->UninstallWindow(window);
        window.reset();
        Platform::ResetWindowSystem();
    }

    // One pass of the window's message pump; false once the quit message came.
    bool Pump()
    {
        int code = 0;
        const bool running = window->ProcessMessages(code);
        exitCode = code;
        return running;
    }

    void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode keycode)
    {
        ASSERT_TRUE(TestSupport::PushKeyEvent(sdlId, type, scancode, keycode));
    }

    void PushWindowEvent(SDL_WindowEventID id, int data1 = 0, int data2 = 0)
    {
        ASSERT_TRUE(TestSupport::PushWindowEvent(sdlId, id, data1, data2));
    }

    // A message through the window procedure, as the system would send it.
    void Send(UINT message, WPARAM wParam, LPARAM lParam)
    {
        SendMessageW(window->GetWindowHandle(), message, wParam, lParam);
    }

    bool createWindow = true;
    Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
    Engine::Display* display = nullptr;
    std::shared_ptr<WinDesktop::WinDesktopWindow> window;
    Uint32 sdlId = 0;
    int exitCode = -1;
};

// One input back end of type T on the desktop window, with a recorder R on each of its signal
// sets: the game's and the developer console's.
template <typename T, typename R>
class InputFixture : public DesktopFixture
{
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        input = std::make_unique<T>(engine, &baseParams);
        ASSERT_TRUE(input->Init());
        game.Listen(input->signals[0]);
        console.Listen(input->signals[1]);
    }

    void TearDown() override
    {
        input.reset();
        DesktopFixture::TearDown();
    }

    Engine::InputBaseParams baseParams;
    std::unique_ptr<T> input;
    R game;
    R console;
};
