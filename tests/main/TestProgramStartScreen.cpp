#include "main/PluginRegistrar.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputFakes.h"
#include "engine/render/display/Display.h"
#include "engine/render/effect/EffectManager.h"
#include "game/app/StoryMahjonggGame.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/MessageQueue.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "support/MountList.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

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

    // Ends the engine's loop after a while of update time, noting the wait counter
    // when the start screen has had time to settle.
    class RestWatch : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onUpdate(Engine::Timer& timer)
        {
            passed += timer.delta;
            if (passed >= 2.0 && !settled)
            {
                settled = true;
                waits = Engine::FrameStatistics::loopWaits;
            }
            if (passed >= 3.0)
                Engine::MyEngine::GetInstance()->Stop(0);
            return 0;
        }

        double passed = 0.0;
        bool settled = false;
        uint64_t waits = 0;
    };

    int Brightness(uint32_t argb)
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
    Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
    mode.fullscreen = false;
    mode.format = Engine::DisplayFormat::ARGB8_U;
    mode.SetRenderResolution(kWidth, kHeight);
    mode.SetWindowSize(kWidth, kHeight);
    ASSERT_TRUE(display->Init());

    {
        Mahjongg::StoryMahjonggGame game;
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
        EXPECT_NE(Brightness(shown.PixelARGB(int(kWidth * 0.2f), int(kHeight * 0.6f))), 0);
        // The title's glyphs, light on the dark backdrop, in the default font.
        std::shared_ptr<Engine::GUIWindow> title;
        ASSERT_TRUE(gui->GetWindow(title, L"START_TITLE"));
        const Engine::RECTANGLE<float> titleRect = title->GetQuad().GetBoundingRect();
        int lit = 0;
        for (int py = int(titleRect.top); py < int(titleRect.bottom); ++py)
            for (int px = int(titleRect.left); px < int(titleRect.right); ++px)
                lit += Brightness(shown.PixelARGB(px, py)) > 450 ? 1 : 0;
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

        // The cursor over "Create player": the button fades into its marked look over its blend-in
        // time, part of the way after a third of it, all of the way once it has passed.
        std::shared_ptr<Engine::GUIWindow> create;
        ASSERT_TRUE(gui->GetWindow(create, L"CREATE_PLAYER"));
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
                const int change = std::abs(Brightness(marked.PixelARGB(px, py)) - Brightness(shown.PixelARGB(px, py)));
                if (change > most)
                    std::tie(bx, by, most) = std::make_tuple(px, py, change);
            }
        EXPECT_GT(most, 30) << "the marked look differs";
        const int before = Brightness(shown.PixelARGB(bx, by));
        const int between = Brightness(partway.PixelARGB(bx, by));
        EXPECT_GT(std::abs(between - before), 0) << "the fade has begun";
        EXPECT_LT(std::abs(between - before), most) << "and is not done";
    }
    Engine::EffectManager::GetEffectRootFolder() = savedRoot;
    engine->releasePluginsSignal.emit();
    Platform::ResetWindowSystem();
}

// The program's own loop on the start screen: once the screen has settled, the loop spends its
// time waiting on the window between its steps.
TEST(ProgramStartScreenDeathTest, AtRestTheLoopWaitsOnTheWindowBetweenItsSteps)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Platform::ResetWindowSystem();
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            Engine::Display* const display = engine->GetDisplay();
            STATIC_INIT registrar;
            engine->registerFileSystemsSignal.emit();
            engine->registerPluginsSignal.emit();
            TestSupport::MountList mounts;
            TestSupport::MountList::MountFolder(ProgramFolder(), 0, true);
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
            mode.fullscreen = false;
            mode.format = Engine::DisplayFormat::ARGB8_U;
            mode.SetRenderResolution(kWidth, kHeight);
            mode.SetWindowSize(kWidth, kHeight);
            if (!display->Init())
                std::_Exit(3);
            for (auto period : {&Engine::MyEngine::SetRenderPeriod, &Engine::MyEngine::SetUpdatePeriod,
                                &Engine::MyEngine::SetInputPeriod})
                (engine->*period)(1.0 / 120.0);
            Mahjongg::StoryMahjonggGame game;
            engine->GetCursor()->SetPosition(cml::vector2f(1.0f, float(kHeight - 2)));
            RestWatch watch;
            engine->updateSignal.connect(&watch, &RestWatch::onUpdate);
            const int32_t code = engine->Start();
            const uint64_t waits = Engine::FrameStatistics::loopWaits - watch.waits;
            std::_Exit(TestSupport::AllHold({{"the loop ended with 0", code == 0},
                                             {"the screen settled", watch.settled},
                                             {"the loop waited on the window", waits >= 15}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
