#include "main/PluginRegistrar.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/IInput.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/IWindow.h"
#include "engine/render/effect/EffectManager.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/menues/MenuManager.h"
#include "game/app/GameMenus.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/win32/window/MessageQueue.h"
#include "platform/win32/window/Window.h"
#include "support/MountList.h"
#include "support/SdlEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
    std::wstring tutorialProgramFolder()
    {
        return (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_PROGRAM_FROM_TESTS)
                   .lexically_normal()
                   .parent_path()
                   .wstring() +
               L"/";
    }
}

// A new player's welcome on the main menu, turned with the mouse as a player does: SDL events
// through the window's message pump, the input step, the cursor and the GUI's hit test.
TEST(ProgramTutorial, TheWelcomeTurnsOnClicksAndTheMainMenuTakesTheClickAfterIt)
{
    Platform::ResetWindowSystem();
    TestSupport::MountList mounts;
    // Read-only: no profile is kept from one run to the next.
    TestSupport::MountList::MountFolder(tutorialProgramFolder(), 200, true);
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::Display* const display = engine->GetDisplay();
    STATIC_INIT registrar;
    engine->registerFileSystemsSignal.emit();
    engine->registerPluginsSignal.emit();
    const std::wstring savedRoot = Engine::EffectManager::GetEffectRootFolder();
    Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
    Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
    mode.fullscreen = false;
    mode.format = Engine::DisplayFormat::ARGB8_U;
    mode.SetRenderResolution(640, 480);
    mode.SetWindowSize(640, 480);
    ASSERT_TRUE(display->Init());
    Engine::InputManager* const inputs = engine->GetInputManager();
    const std::shared_ptr<Engine::IMouseInput> mouse = inputs->FindMouseInput(L"WinMouseInput");
    ASSERT_TRUE(mouse);
    ASSERT_TRUE(inputs->SetMouseInput(mouse->GetName(), false));
    ASSERT_TRUE(mouse->Init());
    {
        Mahjongg::StoryMahjonggGame game;
        ASSERT_TRUE(engine->GetInputControllerManager()->Init());
        ASSERT_TRUE(engine->GetCursor()->Init());
        Engine::GUISystem* const gui = engine->GetGUISystem();
        uint32_t tick = 0;
        gui->SetTickSource([&tick] { return tick; });
        Engine::IWindow* const window = display->GetWindow();
        const Uint32 sdlId = SDL_GetWindowID(Platform::GetSdlWindow(static_cast<HWND>(window->GetHandle())));
        Engine::Timer& updates = engine->GetUpdateTimer();
        const auto step = [&](int frames) {
            for (int frame = 0; frame < frames; ++frame)
            {
                int code = 0;
                window->ProcessMessages(code);
                inputs->Update(0.05f);
                engine->GetInputControllerManager()->Update(0.05f);
                engine->GetCursor()->SetTimeDelta(0.05f);
                updates.Update(0.05, true);
                engine->updateSignal.emit(updates);
                tick += 50;
                engine->renderSignal.emit(engine->GetRenderTimer());
            }
        };
        const auto click = [&](Engine::GUIWindow& target, Uint8 button) {
            const cml::vector2f at = target.GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
            ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(at[0]), int(at[1])));
            step(2);
            ASSERT_TRUE(
                TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, button, 1, int(at[0]), int(at[1])));
            step(1);
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, button, 1, int(at[0]), int(at[1])));
            step(2);
        };
        const auto windowOf = [&](const std::wstring& path) {
            std::shared_ptr<Engine::GUIWindow> found;
            gui->GetWindow(found, path);
            return found;
        };
        step(40);
        Tutorial::TutorialManager* const tutorial = game.GetTutorialManager().get();
        ASSERT_NE(tutorial, nullptr);
        EXPECT_FALSE(tutorial->IsTutorialRunning()) << "nobody to welcome yet";

        // A new player comes, and with him the welcome.
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
        step(40);
        ASSERT_EQ(tutorial->GetActiveTutorialName(), L"HAUPTMENU");
        const std::shared_ptr<Engine::GUIWindow> box = windowOf(L"TUT_BOX");
        const std::shared_ptr<Engine::GUIWindow> text = windowOf(L"TUT_BOX|TUT_TEXT");
        const std::shared_ptr<Engine::GUIWindow> next = windowOf(L"TUT_BOX|TUT_NEXT");
        ASSERT_TRUE(box && text && next);
        EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_1");

        click(*box, SDL_BUTTON_LEFT);
        EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_2");
        click(*box, SDL_BUTTON_RIGHT);
        EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_1");
        click(*next, SDL_BUTTON_LEFT);
        EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_2");
        click(*next, SDL_BUTTON_LEFT);
        EXPECT_FALSE(tutorial->IsTutorialRunning());
        EXPECT_EQ(game.GetGameMenus()->GetManager()->GetActiveMenuName(), L"HAUPTMENU");

        // The box is gone and the main menu's button takes the click.
        step(40);
        const std::shared_ptr<Engine::GUIWindow> options = windowOf(L"MAIN_MENU_ROW|MAIN_OPTIONS");
        ASSERT_TRUE(options);
        click(*options, SDL_BUTTON_LEFT);
        EXPECT_EQ(game.GetGameMenus()->GetManager()->GetActiveMenuName(), L"OPTIONEN");
    }
    Engine::EffectManager::GetEffectRootFolder() = savedRoot;
    engine->releasePluginsSignal.emit();
    Platform::ResetWindowSystem();
}
