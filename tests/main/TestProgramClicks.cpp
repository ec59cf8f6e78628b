#include "main/PluginRegistrar.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputStates.h"
#include "engine/render/display/Display.h"
#include "engine/sound/FakeSound.h"
#include "engine/sound/SoundManager.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/app/TutorialsAside.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "platform/win32/window/MessageQueue.h"
#include "support/MountList.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // The folder the program runs in, with the content it reads.
    std::wstring clicksProgramFolder()
    {
        return (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_PROGRAM_FROM_TESTS)
            .lexically_normal()
            .parent_path()
            .wstring();
    }

    struct ClickCounter : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onClicked(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
        {
            ++clicks;
            return 0;
        }
        int clicks = 0;
    };

    cml::vector2f centreOf(Engine::GUIWindow& window)
    {
        return window.GetQuad().GetPoint(cml::vector2f(0.5f, 0.5f));
    }

    // The cursor goes to the window's centre, tells the GUI, and the GUI finds the window there at
    // its next update.
    void moveOver(Engine::GUISystem& gui, Engine::Cursor& cursor, Engine::GUIWindow& window, Engine::TimeMeasure& time)
    {
        cursor.SetPosition(centreOf(window));
        gui.Update(time);
    }

    // The button's press and release are device events: each moves the input event counter, as
    // the mouse input does, and the cursor announces each on its own signals besides the GUI.
    void click(Engine::GUISystem& gui, Engine::Cursor& cursor)
    {
        ++Engine::InputControllerManager::EventCounter;
        Engine::ProcessedList press(L"TEST");
        gui.CursorStart(cursor, Engine::CursorAction::ACTION1, press);
        cursor.StartSignal.emit(cursor, Engine::CursorAction::ACTION1, press);
        ++Engine::InputControllerManager::EventCounter;
        Engine::ProcessedList release(L"TEST");
        gui.CursorStop(cursor, Engine::CursorAction::ACTION1, release);
        cursor.StopSignal.emit(cursor, Engine::CursorAction::ACTION1, release);
    }
}

// Stopping the engine is for good in a process: the click on "Quit" runs in a fresh one.
TEST(ProgramStartScreenDeathTest, AButtonClicksWithItsSoundAndQuitEndsTheLoopWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Platform::ResetWindowSystem();
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(clicksProgramFolder(), 200, true);
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::Display* const display = engine->GetDisplay();
    STATIC_INIT registrar;
    engine->registerPluginsSignal.emit();
    Engine::DisplayModeFullscreen& mode = display->GetParams().currentMode;
    mode.fullscreen = false;
    mode.format = Engine::DisplayFormat::ARGB8_U;
    mode.SetRenderResolution(320, 240);
    mode.SetWindowSize(320, 240);
    ASSERT_TRUE(display->Init());

    // A recording stand-in takes the sound device's place.
    Engine::SoundManager* const sounds = engine->GetSoundManager();
    ASSERT_TRUE(sounds->UninstallSound(std::shared_ptr<Engine::ISound>(engine->GetSound(), [](Engine::ISound*) {})));
    const auto recorder = std::make_shared<SoundFakes::Sound>(sounds->GetParams());
    ASSERT_TRUE(sounds->InstallSound(recorder));
    {
        Mahjongg::StoryMahjonggGame game;
        // A player who has played before: the start goes on to the main menu.
        game.GetProfilManager()->AddProfil(true, std::make_shared<Misc::BaseProfil>(L"Anna"));
        MahjonggTest::SetTutorialsAside(game);
        Engine::GUISystem* const gui = engine->GetGUISystem();
        std::shared_ptr<Engine::GUIWindow> howto;
        std::shared_ptr<Engine::GUIWindow> quit;
        // A button that changes no screen and plays no sound of its own.
        ASSERT_TRUE(gui->GetWindow(howto, L"HOWTO_PANEL|HOWTO_NEXT"));
        ASSERT_TRUE(gui->GetWindow(quit, L"QUIT"));
        // The start screen blends in, its windows one after another as the menus' update steps go.
        Engine::TimeMeasure time(0.25, 0.0);
        Engine::Timer& updates = engine->GetUpdateTimer();
        for (int step = 0; step < 12; ++step)
        {
            updates.Update(0.25, true);
            engine->updateSignal.emit(updates);
            gui->Update(time);
        }

        Engine::Cursor* const cursor = engine->GetCursor();
        moveOver(*gui, *cursor, *howto, time);
        EXPECT_EQ(gui->GetFocusWindow(), howto);
        EXPECT_TRUE(howto->GetDrawState().hasFocus);
        ClickCounter counter;
        howto->Clicked.connect(&counter, &ClickCounter::onClicked);
        click(*gui, *cursor);
        EXPECT_EQ(counter.clicks, 1);
        std::vector<std::wstring> started;
        for (const auto& wave : recorder->waves)
            started.push_back(wave->GetName());
        EXPECT_EQ(started, std::vector<std::wstring>{L"KLICK"})
            << "the game clicks once for the press, the button not again";
        EXPECT_NE(engine->GetState(), -1);

        Engine::GUISystem& system = *gui;
        Engine::GUIWindow& quitButton = *quit;
        EXPECT_EXIT(
            {
                moveOver(system, *cursor, quitButton, time);
                click(system, *cursor);
                // Stopped before it runs, the loop ends at once with the code of the stop.
                const bool stopped = engine->GetState() == -1;
                std::_Exit(TestSupport::AllHold({{"the click on quit stopped the engine", stopped},
                                                 {"the loop ends at once with code 0", engine->Start() == 0}})
                               ? 0
                               : 2);
            },
            ::testing::ExitedWithCode(0), "");
    }
    sounds->UninstallSound(recorder);
    engine->releasePluginsSignal.emit();
    Platform::ResetWindowSystem();
}
