#pragma once

#include "ProgramPlayer.h"

#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"
#include "engine/render/display/IWindow.h"
#include "platform/win32/window/Window.h"
#include "support/SdlEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The shipped game with the desktop's mouse and keyboard: SDL events go through the window's
// message pump, the input step, the cursor and the GUI's hit test, frame by frame as the
// program's main loop runs them.
class ProgramDesktop : public ProgramPlayer
{
protected:
    void BeforeGame() override
    {
        inputs = engine->GetInputManager();
        const std::shared_ptr<Engine::IMouseInput> mouse = inputs->FindMouseInput(L"WinMouseInput");
        const std::shared_ptr<Engine::IKeyInput> keys = inputs->FindKeyInput(L"WinKeyInput");
        ASSERT_TRUE(mouse && keys);
        ASSERT_TRUE(inputs->SetMouseInput(mouse->GetName(), false));
        ASSERT_TRUE(inputs->SetKeyInput(keys->GetName(), false));
        ASSERT_TRUE(mouse->Init());
        ASSERT_TRUE(keys->Init());
    }

    void SetUp() override
    {
        ProgramPlayer::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(engine->GetInputControllerManager()->Init());
        ASSERT_TRUE(engine->GetCursor()->Init());
        window = engine->GetDisplay()->GetWindow();
        sdlId = SDL_GetWindowID(Platform::GetSdlWindow(static_cast<HWND>(window->GetHandle())));
    }

    // Frames of the program's own steps until the menu is active; false when it never was.
    bool PumpUntilMenu(const std::wstring& menu, double seconds)
    {
        for (double waited = 0.0; waited < seconds; waited += 0.05)
        {
            if (ActiveMenu() == menu)
                return true;
            Pump(1);
        }
        return ActiveMenu() == menu;
    }

    // The active menu's name, for a failure's message.
    std::string Menu() const
    {
        const std::wstring menu = ActiveMenu();
        return std::string(menu.begin(), menu.end());
    }

    // Frames of the program's own steps: messages, input, update and drawing, each frame step
    // seconds long (a slow machine's frames are longer).
    void Pump(int frames, double step = 0.05)
    {
        Engine::Timer& updates = engine->GetUpdateTimer();
        for (int frame = 0; frame < frames; ++frame)
        {
            int code = 0;
            window->ProcessMessages(code);
            inputs->Update(float(step));
            engine->GetInputControllerManager()->Update(float(step));
            engine->GetCursor()->SetTimeDelta(float(step));
            updates.Update(step, true);
            engine->updateSignal.emit(updates);
            tick += uint32_t(step * 1000.0 + 0.5);
            engine->renderSignal.emit(engine->GetRenderTimer());
        }
    }

    // From the main menu through the opening scene's Skip to the chapter map, tutorials aside, and
    // a press on the map's first lantern.
    void PressFirstStoryLantern()
    {
        MahjonggTest::SetTutorialsAside(*game);
        ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
        Press(L"STORY_PANEL|MAIN_STORY");
        ASSERT_TRUE(PumpUntilMenu(L"STORY", 2.0)) << Menu();
        Pump(30);
        Press(L"STORY_BAR|STORY_SKIP");
        ASSERT_TRUE(PumpUntilMenu(L"SPIELAUSWAHL", 3.0)) << Menu();
        Pump(30);
        Press(L"SPIELAUSWAHL_PANEL|MAP_LEVEL_1");
    }

    // From the main menu through free play's first type and Start into the running level, past
    // its goals.
    void PlayFreeLevel()
    {
        Press(L"START_PANEL|PLAY");
        ASSERT_TRUE(PumpUntilMenu(L"FREIESSPIEL", 1.0)) << Menu();
        Pump(40);
        Press(L"FREE_PLAY_TYPES|FREE_PLAY_NORMAL");
        Pump(10);
        Press(L"FREE_PLAY_PANEL|FREE_PLAY_START");
        // A level's goals may come first.
        if (!PumpUntilMenu(L"INGAME", 3.0) && ActiveMenu() == L"ZIELE")
        {
            Pump(30);
            Press(L"ZIELE_PANEL|ZIELE_PLAY");
        }
        ASSERT_TRUE(PumpUntilMenu(L"INGAME", 1.0)) << Menu();
        Pump(40);
    }

    // The key pressed and released.
    void PressKey(SDL_Scancode scancode, SDL_Keycode keycode)
    {
        ASSERT_TRUE(TestSupport::PushKeyEvent(sdlId, SDL_KEYDOWN, scancode, keycode));
        Pump(1);
        ASSERT_TRUE(TestSupport::PushKeyEvent(sdlId, SDL_KEYUP, scancode, keycode));
        Pump(2);
    }

    // The mouse moved to the middle of the window and its button pressed and released there.
    void Press(Engine::GUIWindow& target, Uint8 button = SDL_BUTTON_LEFT)
    {
        PressAt(target.GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f)), button);
    }

    // The mouse moved to the point and its button pressed and released there.
    void PressAt(const cml::vector2f& at, Uint8 button = SDL_BUTTON_LEFT)
    {
        ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(at[0]), int(at[1])));
        Pump(2);
        ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, button, 1, int(at[0]), int(at[1])));
        Pump(1);
        ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, button, 1, int(at[0]), int(at[1])));
        Pump(2);
    }

    void Press(const std::wstring& path, Uint8 button = SDL_BUTTON_LEFT)
    {
        const std::shared_ptr<Engine::GUIWindow> target = Window(path);
        ASSERT_TRUE(target) << std::string(path.begin(), path.end());
        Press(*target, button);
    }

    Engine::InputManager* inputs = nullptr;
    Engine::IWindow* window = nullptr;
    Uint32 sdlId = 0;
};
