#include "main/PluginRegistrar.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/controls/GUICheckBoxButton.h"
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

#include <cstring>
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

    // The shipped game on its own content, its mouse and keyboard the desktop's: SDL events go
    // through the window's message pump, the input step, the cursor and the GUI's hit test.
    class ProgramTutorial : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            Platform::ResetWindowSystem();
            // Read-only: no profile is kept from one run to the next.
            TestSupport::MountList::MountFolder(tutorialProgramFolder(), 200, true);
            registrar = std::make_unique<STATIC_INIT>();
            engine->registerFileSystemsSignal.emit();
            engine->registerPluginsSignal.emit();
            savedRoot = Engine::EffectManager::GetEffectRootFolder();
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            Engine::DisplayModeFullscreen& mode = engine->GetDisplay()->GetParams().currentMode;
            mode.fullscreen = false;
            mode.format = Engine::DisplayFormat::ARGB8_U;
            mode.SetRenderResolution(1024, 768);
            mode.SetWindowSize(1024, 768);
            ASSERT_TRUE(engine->GetDisplay()->Init());
            inputs = engine->GetInputManager();
            const std::shared_ptr<Engine::IMouseInput> mouse = inputs->FindMouseInput(L"WinMouseInput");
            const std::shared_ptr<Engine::IKeyInput> keys = inputs->FindKeyInput(L"WinKeyInput");
            ASSERT_TRUE(mouse && keys);
            ASSERT_TRUE(inputs->SetMouseInput(mouse->GetName(), false));
            ASSERT_TRUE(inputs->SetKeyInput(keys->GetName(), false));
            ASSERT_TRUE(mouse->Init());
            ASSERT_TRUE(keys->Init());
            game = std::make_unique<Mahjongg::StoryMahjonggGame>();
            ASSERT_TRUE(engine->GetInputControllerManager()->Init());
            ASSERT_TRUE(engine->GetCursor()->Init());
            gui = engine->GetGUISystem();
            gui->SetTickSource([this] { return tick; });
            window = engine->GetDisplay()->GetWindow();
            sdlId = SDL_GetWindowID(Platform::GetSdlWindow(static_cast<HWND>(window->GetHandle())));
            Step(40);
            tutorial = game->GetTutorialManager().get();
            ASSERT_NE(tutorial, nullptr);
        }

        void TearDown() override
        {
            // The tick source reads this fixture, which the engine's GUI system outlives.
            if (gui)
                gui->SetTickSource({});
            game.reset();
            Engine::EffectManager::GetEffectRootFolder() = savedRoot;
            engine->releasePluginsSignal.emit();
            registrar.reset();
            Platform::ResetWindowSystem();
        }

        void Step(int frames)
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

        void Click(Engine::GUIWindow& target, Uint8 button = SDL_BUTTON_LEFT)
        {
            const cml::vector2f at = target.GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
            ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(at[0]), int(at[1])));
            Step(2);
            ASSERT_TRUE(
                TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, button, 1, int(at[0]), int(at[1])));
            Step(1);
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, button, 1, int(at[0]), int(at[1])));
            Step(2);
        }

        // A click in the middle of the window of that path; it fails the test when there is none.
        void Click(const std::wstring& path)
        {
            const std::shared_ptr<Engine::GUIWindow> target = Window(path);
            ASSERT_TRUE(target) << std::string(path.begin(), path.end());
            Click(*target);
        }

        std::shared_ptr<Engine::GUIWindow> Window(const std::wstring& path) const
        {
            std::shared_ptr<Engine::GUIWindow> found;
            gui->GetWindow(found, path);
            return found;
        }

        std::wstring ActiveMenu() const { return game->GetGameMenus()->GetManager()->GetActiveMenuName(); }

        // Steps until the menu is active, at most two seconds of game time.
        bool WaitForMenu(const std::wstring& menu)
        {
            for (int frame = 0; frame < 40 && ActiveMenu() != menu; ++frame)
                Step(1);
            return ActiveMenu() == menu;
        }

        // The player's name typed into the start screen's field and the player made with its
        // button; with the tutorial box ticked off first when asked.
        void MakePlayer(const char* name, bool tickOffTutorials)
        {
            Click(L"START_SETTINGS|NAME_FIELD");
            ASSERT_TRUE(TestSupport::PushTextEvent(sdlId, name));
            Step(2);
            if (tickOffTutorials)
            {
                const auto box = gui->GetWindow<Engine::GUICheckBoxButton>(L"START_SETTINGS|NP_TUTORIAL");
                ASSERT_TRUE(box);
                ASSERT_TRUE(box->IsChecked()) << "tutorials are on for a new player unless ticked off";
                Click(*box);
                ASSERT_FALSE(box->IsChecked());
            }
            Click(L"CREATE_PLAYER");
            Step(40);
            const std::shared_ptr<Misc::BaseProfil> made = game->GetProfilManager()->GetActiveProfil();
            ASSERT_TRUE(made);
            ASSERT_EQ(made->GetName(), std::wstring(name, name + std::strlen(name)));
        }

        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        TestSupport::MountList mounts;
        std::unique_ptr<STATIC_INIT> registrar;
        std::wstring savedRoot;
        Engine::InputManager* inputs = nullptr;
        std::unique_ptr<Mahjongg::StoryMahjonggGame> game;
        Engine::GUISystem* gui = nullptr;
        Engine::IWindow* window = nullptr;
        Uint32 sdlId = 0;
        uint32_t tick = 0;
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

    Click(*box, SDL_BUTTON_LEFT);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_2");
    Click(*box, SDL_BUTTON_RIGHT);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_1");
    Click(*next);
    EXPECT_EQ(text->GetTextObject().GetTextId(), L"TUT_WELCOME_2");
    Click(*next);
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    EXPECT_EQ(ActiveMenu(), L"HAUPTMENU");

    // The box is gone and the main menu's button takes the click.
    Step(40);
    Click(L"MAIN_MENU_ROW|MAIN_OPTIONS");
    EXPECT_EQ(ActiveMenu(), L"OPTIONEN");
}

// The new-player form's tutorial box ticked off: the player made sees no welcome, and neither
// do the menus after it.
TEST_F(ProgramTutorial, APlayerMadeWithTheTutorialBoxTickedOffSeesNoWelcome)
{
    MakePlayer("Bob", true);
    EXPECT_FALSE(tutorial->IsTutorialRunning())
        << std::string(tutorial->GetActiveTutorialName().begin(), tutorial->GetActiveTutorialName().end());
    EXPECT_EQ(game->GetProfilManager()->GetActiveProfil()->GetValue(L"SHOW_TUTORIALS"), L"0");
    Click(L"START_PANEL|PLAY");
    ASSERT_TRUE(WaitForMenu(L"FREIESSPIEL"));
    Step(20);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "no free-play strip";
}

// "Skip all" on the welcome: the strips of the screens after it do not come either.
TEST_F(ProgramTutorial, SkipAllOnTheWelcomeKeepsTheNextScreensStripsAway)
{
    MakePlayer("Cleo", false);
    ASSERT_EQ(tutorial->GetActiveTutorialName(), L"HAUPTMENU");
    Click(L"TUT_BOX|TUT_SKIP_ALL");
    EXPECT_FALSE(tutorial->IsTutorialRunning());
    Step(40);
    Click(L"START_PANEL|PLAY");
    ASSERT_TRUE(WaitForMenu(L"FREIESSPIEL"));
    Step(20);
    EXPECT_FALSE(tutorial->IsTutorialRunning())
        << std::string(tutorial->GetActiveTutorialName().begin(), tutorial->GetActiveTutorialName().end());
    Click(L"FREE_PLAY_PANEL|FREE_PLAY_START");
    ASSERT_TRUE(WaitForMenu(L"ZIELE"));
    Step(30);
    Click(L"ZIELE_PANEL|ZIELE_PLAY");
    ASSERT_TRUE(WaitForMenu(L"INGAME"));
    Step(20);
    EXPECT_FALSE(tutorial->IsTutorialRunning()) << "no level strip either";
}
