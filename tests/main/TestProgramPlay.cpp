#include "main/PluginRegistrar.h"

#include "engine/engine/app/FrameStatistics.h"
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
#include "game/app/GameMenus.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/app/TutorialsAside.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "platform/win32/window/MessageQueue.h"
#include "platform/win32/window/Window.h"
#include "support/MountList.h"
#include "support/SdlEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
    std::wstring playProgramFolder()
    {
        return (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_PROGRAM_FROM_TESTS)
                   .lexically_normal()
                   .parent_path()
                   .wstring() +
               L"/";
    }
}

// Free play as a player's mouse and keyboard reach it: SDL events through the window's message
// pump, the input step, the desktop mouse and keys, the cursor and the GUI's hit test. Nothing here
// calls a click handler or a menu event.
TEST(ProgramPlay, ThePlayerStartsAFreeLevelTakesPairsForManaPausesBuysAHintZoomsAndSeesTheResult)
{
    Platform::ResetWindowSystem();
    TestSupport::MountList mounts;
    // Read-only: no profile is kept from one run to the next.
    TestSupport::MountList::MountFolder(playProgramFolder(), 200, true);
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
    const std::shared_ptr<Engine::IKeyInput> keys = inputs->FindKeyInput(L"WinKeyInput");
    ASSERT_TRUE(mouse && keys);
    ASSERT_TRUE(inputs->SetMouseInput(mouse->GetName(), false));
    ASSERT_TRUE(inputs->SetKeyInput(keys->GetName(), false));
    ASSERT_TRUE(mouse->Init());
    ASSERT_TRUE(keys->Init());
    {
        uint32_t tick = 0;
        Mahjongg::StoryMahjonggGame game;
        // A player who knows the game: the start goes on to the main menu, and no strip stands
        // over the screens.
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
        MahjonggTest::SetTutorialsAside(game);
        ASSERT_TRUE(engine->GetInputControllerManager()->Init());
        ASSERT_TRUE(engine->GetCursor()->Init());
        Engine::GUISystem* const gui = engine->GetGUISystem();
        gui->SetTickSource([&tick] { return tick; });
        // The GUI system outlives the test's clock.
        struct ClockBack
        {
            ~ClockBack() { gui->SetTickSource({}); }
            Engine::GUISystem* gui;
        } clockBack{gui};
        Engine::IWindow* const window = display->GetWindow();
        const Uint32 sdlId = SDL_GetWindowID(Platform::GetSdlWindow(static_cast<HWND>(window->GetHandle())));
        Engine::Timer& updates = engine->GetUpdateTimer();
        const std::shared_ptr<Menues::MenuManager> menus = game.GetGameMenus()->GetManager();
        // One frame of the main loop: messages, the input step, the update and the render step.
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
        const auto clickAt = [&](const cml::vector2f& at) {
            ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(at[0]), int(at[1])));
            step(2);
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, int(at[0]),
                                                          int(at[1])));
            step(1);
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, int(at[0]),
                                                          int(at[1])));
            step(2);
        };
        const auto click = [&](const std::wstring& path, const std::wstring& leadsTo) {
            std::shared_ptr<Engine::GUIWindow> button;
            gui->GetWindow(button, path);
            ASSERT_TRUE(button) << std::string(path.begin(), path.end());
            clickAt(button->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f)));
            step(20);
            EXPECT_EQ(menus->GetActiveMenuName(), leadsTo) << std::string(path.begin(), path.end());
        };
        const auto press = [&](SDL_Scancode scancode, SDL_Keycode key, const std::wstring& leadsTo) {
            ASSERT_TRUE(TestSupport::PushKeyEvent(sdlId, SDL_KEYDOWN, scancode, key));
            step(1);
            ASSERT_TRUE(TestSupport::PushKeyEvent(sdlId, SDL_KEYUP, scancode, key));
            step(10);
            EXPECT_EQ(menus->GetActiveMenuName(), leadsTo);
        };
        step(40);
        ASSERT_EQ(menus->GetActiveMenuName(), L"HAUPTMENU");
        click(L"START_PANEL|PLAY", L"FREIESSPIEL");
        // Free play shows no goals screen: "Start" leads straight to the board.
        click(L"FREE_PLAY_PANEL|FREE_PLAY_START", L"INGAME");
        ASSERT_TRUE(game.GetLevel());
        // The tiles come in and settle.
        step(120);

        cml::vector2f first;
        cml::vector2f second;
        ASSERT_TRUE(game.GetTestPair(first, second));
        Mahjongg::BaseLevel* const level = game.GetLevel();
        const double before = level->GetPoints();
        // Once the cursor rests on the board, its frames are kept; the press on a tile is drawn
        // in the frame that follows it.
        ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(first[0]), int(first[1])));
        step(30);
        const uint64_t resting = Engine::FrameStatistics::drawnFrames;
        step(4);
        EXPECT_LE(Engine::FrameStatistics::drawnFrames - resting, 1u) << "the clock's turn at most";
        const uint64_t pressed = Engine::FrameStatistics::drawnFrames;
        ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, int(first[0]),
                                                      int(first[1])));
        step(1);
        ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, int(first[0]),
                                                      int(first[1])));
        step(1);
        EXPECT_GT(Engine::FrameStatistics::drawnFrames, pressed) << "the chosen tile is drawn at once";
        step(1);
        clickAt(second);
        ASSERT_GT(level->GetPoints(), before) << "the pair was taken by two clicks";
        EXPECT_GT(game.GetMana(), 0.0f) << "the pair fills the bottle";
        // The points on the side panel run up to the level's over a few frames and stop there.
        std::vector<double> shown;
        for (int frame = 0; frame < 40 && game.GetShownPoints() != level->GetShownPoints(); ++frame)
        {
            shown.push_back(game.GetShownPoints());
            step(1);
        }
        EXPECT_EQ(game.GetShownPoints(), level->GetShownPoints());
        EXPECT_GE(shown.size(), 2u) << "a run-up, not a jump";
        std::shared_ptr<Engine::GUIWindow> points;
        gui->GetWindow(points, L"DRAW_LEVEL_HG|SIDE_PANEL|I_POINTS");
        ASSERT_TRUE(points);
        std::wstring text;
        points->GetTextObject().GetText(text);
        EXPECT_NE(text.find(std::to_wstring(static_cast<long long>(level->GetShownPoints()))), std::wstring::npos);

        // Escape opens the pause, which hides the faces; P closes it, and Escape does too.
        press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, L"PAUSE");
        EXPECT_TRUE(level->AreFacesHidden());
        press(SDL_SCANCODE_P, SDLK_p, L"INGAME");
        EXPECT_FALSE(level->AreFacesHidden());
        press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, L"PAUSE");
        press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, L"INGAME");

        // More pairs buy a hint; its button takes the hint's price from the bottle.
        const float hint = game.GetGameStyle().manaNeededBonus[1];
        for (int pairs = 0; pairs < 10 && game.GetMana() < hint; ++pairs)
        {
            step(40);
            ASSERT_TRUE(game.GetTestPair(first, second));
            clickAt(first);
            clickAt(second);
        }
        ASSERT_GE(game.GetMana(), hint);
        const float mana = game.GetMana();
        step(20);
        click(L"DRAW_LEVEL_HG|SIDE_PANEL|BONUS_2", L"INGAME");
        EXPECT_EQ(game.GetMana(), mana - hint);

        // A wheel notch up over the board zooms in; zoomed in, a held press drags the board: the
        // first 20 units move nothing, at 30 the board catches up with the whole way, and on to 40
        // it follows the cursor. A notch down fits the board again, centred.
        {
            std::shared_ptr<Engine::GUIWindow> board;
            gui->GetWindow(board, L"DRAW_LEVEL_HG|DRAW_LEVEL");
            ASSERT_TRUE(board);
            const cml::vector2f middle = board->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
            const std::shared_ptr<Mahjongg::CameraGUISlot> camera = level->GetCameraAt(middle);
            ASSERT_TRUE(camera);
            const float zoom = camera->GetZoom(true);
            ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(middle[0]), int(middle[1])));
            step(2);
            ASSERT_TRUE(TestSupport::PushMouseWheelEvent(sdlId, 1));
            step(20);
            EXPECT_FLOAT_EQ(camera->GetZoom(true), zoom * Mahjongg::StoryMahjonggGame::kZoomFactor);
            const auto scrolled = [&camera]() {
                cml::vector2f scroll;
                camera->GetScroll(scroll, true);
                return scroll;
            };
            const cml::vector2f before = scrolled();
            const auto dragTo = [&](float units) {
                ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(middle[0] + units), int(middle[1])));
                step(1);
            };
            const auto press = [&](Uint32 type) {
                ASSERT_TRUE(
                    TestSupport::PushMouseButtonEvent(sdlId, type, SDL_BUTTON_LEFT, 1, int(middle[0]), int(middle[1])));
                step(1);
            };
            press(SDL_MOUSEBUTTONDOWN);
            dragTo(20.0f);
            EXPECT_FLOAT_EQ(scrolled()[0], before[0]) << "a short way selects, it does not drag";
            dragTo(30.0f);
            EXPECT_FLOAT_EQ(scrolled()[0], before[0] + 30.0f);
            dragTo(40.0f);
            EXPECT_FLOAT_EQ(scrolled()[0], before[0] + 40.0f) << "a drag of 40 units pans by 40";
            EXPECT_FLOAT_EQ(scrolled()[1], before[1]);
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1,
                                                          int(middle[0] + 40.0f), int(middle[1])));
            step(1);
            // The next press starts its own way.
            dragTo(0.0f);
            press(SDL_MOUSEBUTTONDOWN);
            dragTo(20.0f);
            EXPECT_FLOAT_EQ(scrolled()[0], before[0] + 40.0f);
            ASSERT_TRUE(TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1,
                                                          int(middle[0] + 20.0f), int(middle[1])));
            step(1);
            dragTo(0.0f);
            ASSERT_TRUE(TestSupport::PushMouseWheelEvent(sdlId, -1));
            step(20);
            EXPECT_FLOAT_EQ(camera->GetZoom(true), zoom);
            cml::vector2f shown;
            camera->GetScroll(shown, false);
            EXPECT_FLOAT_EQ(shown[0], before[0]) << "the fitted board is centred again";
        }

        // The level won: two seconds later the result, whose stars fly in; "Continue" returns to
        // free play.
        level->EndLevel(true);
        step(60);
        ASSERT_EQ(menus->GetActiveMenuName(), L"AUSWERTUNG");
        const unsigned stars = static_cast<unsigned>(game.GetLastStars());
        EXPECT_NE(stars & 1u, 0u) << "the win's star";
        step(80);
        std::shared_ptr<Engine::GUIWindow> star;
        gui->GetWindow(star, L"AUSWERTUNG_PANEL|A_STAR1");
        ASSERT_TRUE(star);
        EXPECT_EQ(star->GetCurrentGoalName(), L"ANI_WIN");
        EXPECT_FALSE(game.IsCountingPoints()) << "the points have counted up";
        click(L"AUSWERTUNG_PANEL|AUSWERTUNG_CONTINUE", L"FREIESSPIEL");
    }
    Engine::EffectManager::GetEffectRootFolder() = savedRoot;
    engine->releasePluginsSignal.emit();
    Platform::ResetWindowSystem();
}
