#include "main/PluginRegistrar.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/IInput.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputFakes.h"
#include "engine/input/InputManager.h"
#include "engine/render/display/Display.h"
#include "engine/render/display/IWindow.h"
#include "engine/render/effect/EffectManager.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/app/GameMenus.h"
#include "game/app/TutorialsAside.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/MessageQueue.h"
#include "platform/win32/window/Window.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "support/MountList.h"
#include "support/SdlEvents.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>

namespace
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;

    // The program's own folder, where the build put the shipped content with its drawn images.
    std::wstring ProgramFolder()
    {
        const std::filesystem::path folder =
            (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_PROGRAM_FROM_TESTS)
                .lexically_normal()
                .parent_path();
        return folder.wstring() + L"/";
    }

    // A window of the tests' size, in the format the read-backs take.
    void AskForTheTestsMode(Engine::Display& display)
    {
        Engine::DisplayModeFullscreen& mode = display.GetParams().currentMode;
        mode.fullscreen = false;
        mode.format = Engine::DisplayFormat::ARGB8_U;
        mode.SetRenderResolution(kWidth, kHeight);
        mode.SetWindowSize(kWidth, kHeight);
    }

    // In a death test's child: the program's plugins and shipped content (read-only: no profile is
    // kept), its display at the tests' size, and its steps 120 times a second. The child ends with 3
    // when the display does not come up.
    void OpenTheProgramsDisplay()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        Engine::Display* const display = engine->GetDisplay();
        engine->registerFileSystemsSignal.emit();
        engine->registerPluginsSignal.emit();
        TestSupport::MountList::MountFolder(ProgramFolder(), 200, true);
        Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
        AskForTheTestsMode(*display);
        if (!display->Init())
            std::_Exit(3);
        for (auto period : {&Engine::MyEngine::SetRenderPeriod, &Engine::MyEngine::SetUpdatePeriod,
                            &Engine::MyEngine::SetInputPeriod})
            (engine->*period)(1.0 / 120.0);
    }

    // Ends the engine's loop two seconds of update time after the start screen settled (no frame
    // drawn for half a second, once its windows had the time to blend in; a loaded machine may take
    // longer), noting the wait counter and counting the update steps from then; or after twenty
    // seconds without that.
    class RestWatch : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onUpdate(Engine::Timer& timer)
        {
            passed += timer.delta;
            if (settled)
                ++restSteps;
            if (Engine::FrameStatistics::presentedFrames != frames)
            {
                frames = Engine::FrameStatistics::presentedFrames;
                lastFrameAt = passed;
            }
            if (!settled && passed >= 2.0 && passed - lastFrameAt >= 0.5)
            {
                settled = true;
                settledAt = passed;
                waits = Engine::FrameStatistics::loopWaits;
            }
            if ((settled && passed - settledAt >= 2.0) || passed >= 20.0)
                Engine::MyEngine::GetInstance()->Stop(0);
            return 0;
        }

        double passed = 0.0;
        bool settled = false;
        uint64_t waits = 0;
        uint64_t restSteps = 0;

    private:
        uint64_t frames = 0;
        double lastFrameAt = 0.0;
        double settledAt = 0.0;
    };

    // A player's first letter in the first player's name, as the display server delivers it:
    // once the creation has blended in one letter is typed and the screen is left alone. Each act
    // waits for the one before to have taken effect, and what the loop did in a second of rest
    // after the letter is counted.
    class TypingVisit : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        struct Rest
        {
            uint64_t waits = 0;
            uint64_t frames = 0;
            uint64_t steps = 0;
        };

        TypingVisit(Uint32 windowId, std::shared_ptr<Engine::GUIWindow> field)
            : windowId(windowId), field(std::move(field))
        {
        }

        int32_t onUpdate(Engine::Timer& timer)
        {
            passed += timer.delta;
            ++steps;
            const double since = passed - actedAt;
            std::wstring typed;
            field->GetText(typed);
            if (act == 0 && passed >= 2.0)
                next(TestSupport::PushKeyEvent(windowId, SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a) &&
                     TestSupport::PushTextEvent(windowId, "a"));
            else if (act == 1 && since >= 0.1)
                next(TestSupport::PushKeyEvent(windowId, SDL_KEYUP, SDL_SCANCODE_A, SDLK_a));
            else if (act == 2 && since >= 1.0 && typed == L"a")
                next(true, &typedRest);
            else if (act == 3 && since >= 1.0)
            {
                typedRest = counted(typedRest);
                caretShown = field->GetTextObject().IsCursorVisible();
                next(true);
            }
            // Every act done, or one that never took effect.
            if (act == 4 || passed >= 30.0)
                Engine::MyEngine::GetInstance()->Stop(0);
            return 0;
        }

        int act = 0;
        bool allPushed = true;
        bool caretShown = false;
        // The resting second after the letter was typed.
        Rest typedRest;

    private:
        void next(bool pushed, Rest* mark = nullptr)
        {
            allPushed = allPushed && pushed;
            actedAt = passed;
            ++act;
            if (mark)
                *mark = {Engine::FrameStatistics::loopWaits, Engine::FrameStatistics::presentedFrames, steps};
        }

        Rest counted(const Rest& start) const
        {
            return {Engine::FrameStatistics::loopWaits - start.waits,
                    Engine::FrameStatistics::presentedFrames - start.frames, steps - start.steps};
        }

        Uint32 windowId;
        std::shared_ptr<Engine::GUIWindow> field;
        double passed = 0.0;
        double actedAt = 0.0;
        uint64_t steps = 0;
    };

    int StartScreenBrightness(uint32_t argb)
    {
        return int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF);
    }
}

// The game as the program makes it, on the Direct3D 9 renderer under the offscreen driver, with
// the shipped content: the start screen is drawn, stands still, and is then replayed from its
// recorded draw calls.
TEST(ProgramStartScreen, TheStartScreenIsDrawnAndAtRestItsPictureIsReplayed)
{
    Platform::ResetWindowSystem();
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::Display* const display = engine->GetDisplay();
    STATIC_INIT registrar;
    engine->registerFileSystemsSignal.emit();
    engine->registerPluginsSignal.emit();
    auto* const renderer = dynamic_cast<D3D9::D3D9Renderer*>(display->GetRenderer());
    ASSERT_NE(renderer, nullptr);
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(ProgramFolder(), 0, true);
    const std::wstring savedRoot = Engine::EffectManager::GetEffectRootFolder();
    Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
    AskForTheTestsMode(*display);
    ASSERT_TRUE(display->Init());

    {
        Mahjongg::StoryMahjonggGame game;
        // A player who has played before: the start goes on to the main menu.
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
        MahjonggTest::SetTutorialsAside(game);
        Engine::GUISystem* const gui = engine->GetGUISystem();
        ASSERT_EQ(gui->GetRenderer(), renderer);
        ASSERT_FALSE(gui->GetTopLevelWindows().empty());
        uint32_t tick = 0;
        gui->SetTickSource([&tick] { return tick; });
        Engine::TimeMeasure time{1.0 / 60.0, 0.0};
        Engine::Timer& updates = engine->GetUpdateTimer();
        const auto step = [&] {
            // The game's update step runs the menus, whose windows blend in one after another.
            updates.Update(1.0 / 60.0, true);
            engine->updateSignal.emit(updates);
            gui->Update(time);
            tick += 16;
            engine->renderSignal.emit(engine->GetRenderTimer());
        };
        // The cursor rests away from every button, wherever an earlier test left it.
        engine->GetCursor()->SetPosition(cml::vector2f(1.0f, float(kHeight - 2)));
        // The windows blend in within a second and a half; then the screen rests.
        for (int frame = 0; frame < 90; ++frame)
            step();
        const Platform::Image shown = Platform::ReadBackBuffer(renderer->GetDevice());
        // The backdrop's gradient, and the panel over it.
        EXPECT_NE(shown.PixelARGB(kWidth / 2, 2), shown.PixelARGB(kWidth / 2, kHeight - 3));
        EXPECT_NE(StartScreenBrightness(shown.PixelARGB(int(kWidth * 0.2f), int(kHeight * 0.6f))), 0);
        // The title's glyphs, light on the dark backdrop, in the default font.
        std::shared_ptr<Engine::GUIWindow> title;
        ASSERT_TRUE(gui->GetWindow(title, L"START_TITLE"));
        const Engine::RECTANGLE<float> titleRect = title->GetQuad().GetBoundingRect();
        int lit = 0;
        for (int py = int(titleRect.top); py < int(titleRect.bottom); ++py)
            for (int px = int(titleRect.left); px < int(titleRect.right); ++px)
                lit += StartScreenBrightness(shown.PixelARGB(px, py)) > 450 ? 1 : 0;
        EXPECT_GT(lit, 8) << "the title shows its text";
        // The emblem holds its striped plate inside its disc only: the plate reaches beyond the
        // emblem's sides, where the backdrop shows as it does beside the emblem.
        std::shared_ptr<Engine::GUIWindow> emblem;
        gui->GetWindow(emblem, L"START_EMBLEM");
        ASSERT_TRUE(emblem);
        const Engine::RECTANGLE<float> disc = emblem->GetQuad().GetBoundingRect();
        const int y = int((disc.top + disc.bottom) * 0.5f);
        std::shared_ptr<Engine::GUIWindow> plate;
        emblem->GetSubWindow(plate, L"EMBLEM_PLATE");
        ASSERT_TRUE(plate);
        ASSERT_LT(plate->GetQuad().GetBoundingRect().left, disc.left - 2.0f) << "the plate is wider";
        plate->GetCurrentState().options.SetVisible(false);
        plate->Invalidate(false, true, false, false, false);
        gui->SetRedraw(true);
        step();
        const Platform::Image withoutPlate = Platform::ReadBackBuffer(renderer->GetDevice());
        EXPECT_EQ(shown.PixelARGB(int(disc.left) - 2, y), withoutPlate.PixelARGB(int(disc.left) - 2, y))
            << "the plate is clipped to the emblem";
        EXPECT_NE(shown.PixelARGB(int((disc.left + disc.right) * 0.5f), y),
                  withoutPlate.PixelARGB(int((disc.left + disc.right) * 0.5f), y))
            << "the plate shows inside the disc";
        plate->GetCurrentState().options.SetVisible(true);
        plate->Invalidate(false, true, false, false, false);
        gui->SetRedraw(true);

        // The debug overlay's second level tells the GUI is cached once the screen stood still
        // for a second.
        engine->SetDebugMode(true);
        InputFakes::FakeKeyState keys;
        Engine::ProcessedList processed{L"StartScreen"};
        keys.down = {Engine::VirtualKeyCode::VKC_F1};
        engine->onKeyDown(keys, Engine::VirtualKeyCode::VKC_F1, processed);
        engine->onKeyDown(keys, Engine::VirtualKeyCode::VKC_F1, processed);
        for (int frame = 0; frame < 80; ++frame)
            step();
        const std::wstring statistics = engine->StatisticsText(L"");
        EXPECT_NE(statistics.find(L"GUISystem: GUI cached!"), std::wstring::npos)
            << std::string(statistics.begin(), statistics.end());
        EXPECT_TRUE(gui->HasCachedDrawCalls());
        step();
        const Platform::Image replayed = Platform::ReadBackBuffer(renderer->GetDevice());
        // Away from the overlay, at the top left, the replayed frame is the drawn one.
        for (int py = kHeight / 2; py < kHeight; py += 7)
            for (int px = kWidth / 2; px < kWidth; px += 7)
                ASSERT_EQ(replayed.PixelARGB(px, py), shown.PixelARGB(px, py)) << px << "," << py;
        // Back to the overlay's first level for whatever runs next in this process.
        engine->onKeyDown(keys, Engine::VirtualKeyCode::VKC_F1, processed);
        engine->SetDebugMode(false);

        // The cursor over "Play": the button fades into its marked look over its blend-in time,
        // part of the way after a third of it, all of the way once it has passed.
        std::shared_ptr<Engine::GUIWindow> create;
        ASSERT_TRUE(gui->GetWindow(create, L"START_PANEL|PLAY"));
        const Engine::RECTANGLE<float> button = create->GetQuad().GetBoundingRect();
        engine->GetCursor()->SetPosition(create->GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f)));
        for (int frame = 0; frame < 3; ++frame)
            step();
        const Platform::Image partway = Platform::ReadBackBuffer(renderer->GetDevice());
        for (int frame = 0; frame < 12; ++frame)
            step();
        const Platform::Image marked = Platform::ReadBackBuffer(renderer->GetDevice());
        EXPECT_EQ(gui->GetFocusWindow(), create);
        // The button's pixel that changes most.
        int bx = 0, by = 0, most = 0;
        for (int py = int(button.top) + 1; py < int(button.bottom) - 1; ++py)
            for (int px = int(button.left) + 1; px < int(button.right) - 1; ++px)
            {
                const int change = std::abs(StartScreenBrightness(marked.PixelARGB(px, py)) -
                                            StartScreenBrightness(shown.PixelARGB(px, py)));
                if (change > most)
                    std::tie(bx, by, most) = std::make_tuple(px, py, change);
            }
        EXPECT_GT(most, 30) << "the marked look differs";
        const int before = StartScreenBrightness(shown.PixelARGB(bx, by));
        const int between = StartScreenBrightness(partway.PixelARGB(bx, by));
        EXPECT_GT(std::abs(between - before), 0) << "the fade has begun";
        EXPECT_LT(std::abs(between - before), most) << "and is not done";
    }
    Engine::EffectManager::GetEffectRootFolder() = savedRoot;
    engine->releasePluginsSignal.emit();
    Platform::ResetWindowSystem();
}

// The program's own loop on the start screen: once the screen has settled, the loop spends its
// time waiting on the window between its steps, which come at the rest pace (a quarter of a
// second) and together: the input and update steps in one pass, the render step just after them.
TEST(ProgramStartScreenDeathTest, AtRestTheLoopWaitsOnTheWindowBetweenItsSteps)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform::ResetWindowSystem();
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            STATIC_INIT registrar;
            TestSupport::MountList mounts;
            OpenTheProgramsDisplay();
            Mahjongg::StoryMahjonggGame game;
            game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
            MahjonggTest::SetTutorialsAside(game);
            engine->GetCursor()->SetPosition(cml::vector2f(1.0f, float(kHeight - 2)));
            RestWatch watch;
            engine->updateSignal.connect(&watch, &RestWatch::onUpdate);
            const int32_t code = engine->Start();
            const uint64_t waits = Engine::FrameStatistics::loopWaits - watch.waits;
            std::_Exit(TestSupport::AllHold({{"the loop ended with 0", code == 0},
                                             {"the screen settled", watch.settled},
                                             {"the loop waited on the window", waits >= watch.restSteps},
                                             {"the steps came at the rest pace", watch.restSteps <= 12},
                                             {"the steps came together", waits <= watch.restSteps * 5 / 2}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// The first player's creation after a letter typed through the window's messages: only the
// field's text cursor blinks, so only its blink is drawn, the loop waiting on the window between
// its steps.
TEST(ProgramStartScreenDeathTest, AfterALetterIsTypedTheScreenRestsAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform::ResetWindowSystem();
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            Engine::Display* const display = engine->GetDisplay();
            STATIC_INIT registrar;
            TestSupport::MountList mounts;
            OpenTheProgramsDisplay();
            Engine::InputManager* const inputs = engine->GetInputManager();
            if (!inputs->SetMouseInput(L"WinMouseInput", false) || !inputs->SetKeyInput(L"WinKeyInput", false) ||
                !inputs->GetMouseInput()->Init() || !inputs->GetKeyInput()->Init())
                std::_Exit(4);
            Mahjongg::StoryMahjonggGame game;
            if (!engine->GetInputControllerManager()->Init() || !engine->GetCursor()->Init())
                std::_Exit(5);
            std::shared_ptr<Engine::GUIWindow> field;
            if (!engine->GetGUISystem()->GetWindow(field, L"PROFILANLEGEN_PANEL|NP_NAMENSEINGABE"))
                std::_Exit(6);
            const Uint32 sdlId =
                SDL_GetWindowID(Platform::GetSdlWindow(static_cast<HWND>(display->GetWindow()->GetHandle())));
            TypingVisit visit(sdlId, field);
            engine->updateSignal.connect(&visit, &TypingVisit::onUpdate);
            const int32_t code = engine->Start();
            std::wstring typed;
            field->GetText(typed);
            std::_Exit(TestSupport::AllHold(
                           {{"the loop ended with 0", code == 0},
                            {"the first player's creation came",
                             game.GetGameMenus()->GetManager()->GetActiveMenuName() == L"PROFILANLEGEN"},
                            {"every event was queued", visit.allPushed},
                            {"every act took effect", visit.act == 4},
                            {"the letter is in the field", typed == L"a"},
                            {"the field shows its text cursor", visit.caretShown},
                            {"typing, the loop waited on the window", visit.typedRest.waits >= visit.typedRest.steps},
                            {"typing, the blink is drawn and nothing else",
                             visit.typedRest.frames >= 2 && visit.typedRest.frames <= 6},
                            // Four steps a second at rest and the blink's; a loop at the frame pace
                            // takes sixty. A busy machine stretches a step past its pace now and then.
                            {"typing, the steps came at the rest pace", visit.typedRest.steps <= 20}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
