#include "ProgramPlayer.h"

#include "engine/gui/controls/GUICheckBoxButton.h"
#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"
#include "engine/render/display/IWindow.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/tutorial/TutorialManager.h"
#include "platform/win32/window/Window.h"
#include "support/SdlEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
    // The shipped game with the desktop's mouse and keyboard: SDL events go through the window's
    // message pump, the input step, the cursor and the GUI's hit test.
    class ProgramTutorial : public ProgramPlayer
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
            tutorial = game->GetTutorialManager().get();
            ASSERT_NE(tutorial, nullptr);
        }

        // Frames of the program's own steps: messages, input, update and drawing.
        void Pump(int frames)
        {
            Engine::Timer& updates = engine->GetUpdateTimer();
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
        }

        // The mouse moved to the middle of the window and its button pressed and released there.
        void Press(Engine::GUIWindow& target, Uint8 button = SDL_BUTTON_LEFT)
        {
            const cml::vector2f at = target.GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
            ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(at[0]), int(at[1])));
            Pump(2);
            ASSERT_TRUE(
                TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, button, 1, int(at[0]), int(at[1])));
            Pump(1);
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, button, 1, int(at[0]), int(at[1])));
            Pump(2);
        }

        void Press(const std::wstring& path)
        {
            const std::shared_ptr<Engine::GUIWindow> target = Window(path);
            ASSERT_TRUE(target) << std::string(path.begin(), path.end());
            Press(*target);
        }

        // Pumps until the menu is active, at most two seconds of game time.
        bool WaitForMenu(const std::wstring& menu)
        {
            for (int frame = 0; frame < 40 && ActiveMenu() != menu; ++frame)
                Pump(1);
            return ActiveMenu() == menu;
        }

        // The player's name typed into the start screen's field and the player made with its
        // button; with the tutorial box ticked off first when asked.
        void MakePlayer(const char* name, bool tickOffTutorials)
        {
            Press(L"START_SETTINGS|NAME_FIELD");
            ASSERT_TRUE(TestSupport::PushTextEvent(sdlId, name));
            Pump(2);
            if (tickOffTutorials)
            {
                const auto box = gui->GetWindow<Engine::GUICheckBoxButton>(L"START_SETTINGS|NP_TUTORIAL");
                ASSERT_TRUE(box);
                ASSERT_TRUE(box->IsChecked()) << "tutorials are on for a new player unless ticked off";
                Press(*box);
                ASSERT_FALSE(box->IsChecked());
            }
            Press(L"CREATE_PLAYER");
            Pump(40);
            const std::shared_ptr<Misc::BaseProfil> made = game->GetProfilManager()->GetActiveProfil();
            ASSERT_TRUE(made);
            ASSERT_EQ(made->GetName(), std::wstring(name, name + std::strlen(name)));
        }

        std::string ActiveStrip() const
        {
            const std::wstring name = tutorial->GetActiveTutorialName();
            return std::string(name.begin(), name.end());
        }

        Engine::InputManager* inputs = nullptr;
        Engine::IWindow* window = nullptr;
        Uint32 sdlId = 0;
        Tutorial::TutorialManager* tutorial = nullptr;
    };
}

// A new player's welcome on the main menu, turned with the mouse as a player does.
TEST_F(ProgramTutorial, TheWelcomeTurnsOnClicksAndTheMainMenuTakesTheClickAfterIt)
{
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "nobody to welcome yet";

    // A new player comes, and with him the welcome.
    MakePlayer("Anna", false);
    ASSERT_EQ(tutorial->GetActiveTutorialName(), L"HAUPTMENU");
    const std::shared_ptr<Engine::GUIWindow> box = Window(L"TUT_BOX");
    const std::shared_ptr<Engine::GUIWindow> text = Window(L"TUT_BOX|TUT_TEXT");
    const std::shared_ptr<Engine::GUIWindow> next = Window(L"TUT_BOX|TUT_NEXT");
    ASSERT_TRUE(box && text && next);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_1");

    Press(*box, SDL_BUTTON_LEFT);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_2");
    Press(*box, SDL_BUTTON_RIGHT);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_1");
    Press(*next);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_2");
    Press(*next);
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    EXPECT_EQ(ActiveMenu(), L"HAUPTMENU");

    // The box is gone and the main menu's button takes the click.
    Pump(40);
    Press(L"MAIN_MENU_ROW|MAIN_OPTIONS");
    EXPECT_EQ(ActiveMenu(), L"OPTIONEN");
}

// The new-player form's tutorial box ticked off: the player made sees no welcome, and neither
// do the menus after it.
TEST_F(ProgramTutorial, APlayerMadeWithTheTutorialBoxTickedOffSeesNoWelcome)
{
    MakePlayer("Bob", true);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetValue(L"SHOW_TUTORIALS"), L"0");
    // The free-play screen's strip would switch to the tutorial menu over it.
    Press(L"START_PANEL|PLAY");
    Pump(40);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    EXPECT_EQ(ActiveMenu(), L"FREIESSPIEL");
}

// "Skip all" on the welcome: the strips of the screens after it do not come either.
TEST_F(ProgramTutorial, SkipAllOnTheWelcomeKeepsTheNextScreensStripsAway)
{
    MakePlayer("Cleo", false);
    ASSERT_EQ(tutorial->GetActiveTutorialName(), L"HAUPTMENU");
    Press(L"TUT_BOX|TUT_SKIP_ALL");
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    Pump(40);
    Press(L"START_PANEL|PLAY");
    Pump(40);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << ActiveStrip();
    ASSERT_EQ(ActiveMenu(), L"FREIESSPIEL");
    Press(L"FREE_PLAY_PANEL|FREE_PLAY_START");
    ASSERT_TRUE(WaitForMenu(L"INGAME"));
    Pump(20);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "no level strip either";
}
