#include "engine/render/display/Display.h"
#include "engine/engine/core/Error.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/StepDue.h"
#include "engine/engine/time/ReadWriteLock.h"

#include "platform/win32/system/Clock.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace Engine;

namespace
{
    using Clock = std::chrono::steady_clock;

    // A window whose message queue holds the quit message after a while.
    class QuittingWindow : public IWindow
    {
    public:
        QuittingWindow(Clock::duration runFor, int exitCode)
            : IWindow(L"QuittingWindow", nullptr), quitAt(Clock::now() + runFor), exitCode(exitCode)
        {
        }

        bool Init() override { return true; }
        bool UpdateMode() override { return true; }
        void Show(bool show) override { shown = show; }
        void SetTitle(const std::wstring&) override {}
        cml::vector2i GetClientSize() override { return {1024, 768}; }
        void* GetHandle() override { return nullptr; }
        bool ProcessMessages(int& code) override
        {
            ++pumps;
            if (Clock::now() < quitAt)
                return true;
            code = exitCode;
            return false;
        }

        const Clock::time_point quitAt;
        int exitCode;
        int pumps = 0;
        bool shown = false;
    };

    // A window that waits for its messages as the desktop window does; none ever comes.
    class WaitingWindow : public QuittingWindow
    {
    public:
        using QuittingWindow::QuittingWindow;

        bool WaitForMessages(uint32_t milliseconds) override
        {
            ++waits;
            longestWait = std::max(longestWait, milliseconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return true;
        }

        int waits = 0;
        uint32_t longestWait = 0;
    };

    // A waiting window to which a message comes once, at a time its owner sets.
    class MessageWindow : public WaitingWindow
    {
    public:
        using WaitingWindow::WaitingWindow;

        bool WaitForMessages(uint32_t milliseconds) override
        {
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
            if (messageAt == Clock::time_point{} || messageAt >= until)
                return WaitingWindow::WaitForMessages(milliseconds);
            ++waits;
            std::this_thread::sleep_until(messageAt);
            messageAt = Clock::time_point{};
            return true;
        }

        Clock::time_point messageAt{};
    };

    // Which threads the steps ran on, and how the loops waited.
    class StepWitness : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onRender(Timer&)
        {
            record(renderThreads);
            return 0;
        }

        int32_t onUpdate(Timer&)
        {
            record(updateThreads);
            return 0;
        }

        void record(std::vector<std::thread::id>& threads)
        {
            const std::lock_guard<std::mutex> hold(lock);
            threads.push_back(std::this_thread::get_id());
            ++(ReadWriteLock::Workers::Running() ? stepsSeeingWorkers : stepsSeeingNone);
        }

        bool AllOn(const std::vector<std::thread::id>& threads, std::thread::id thread)
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (threads.empty())
                return false;
            for (const std::thread::id& id : threads)
            {
                if (id != thread)
                    return false;
            }
            return true;
        }

        bool NoneOn(const std::vector<std::thread::id>& threads, std::thread::id thread)
        {
            const std::lock_guard<std::mutex> hold(lock);
            if (threads.empty())
                return false;
            for (const std::thread::id& id : threads)
            {
                if (id == thread)
                    return false;
            }
            return true;
        }

        std::mutex lock;
        std::vector<std::thread::id> renderThreads;
        std::vector<std::thread::id> updateThreads;
        // Whether the step found the workers counted: the locks of data the steps share are
        // skipped while they are not.
        int stepsSeeingWorkers = 0;
        int stepsSeeingNone = 0;
    };

    // Runs the main loop of the process's one engine with the given steps as workers.
    struct LoopRun
    {
        explicit LoopRun(int32_t threads, Clock::duration runFor = std::chrono::milliseconds(300),
                         std::shared_ptr<QuittingWindow> own = nullptr)
        {
            engine.SetThreads(threads);
            for (auto period : {&MyEngine::SetRenderPeriod, &MyEngine::SetUpdatePeriod, &MyEngine::SetInputPeriod})
                (engine.*period)(1.0 / 120.0);
            window = own ? std::move(own) : std::make_shared<QuittingWindow>(runFor, 7);
            engine.GetDisplay()->InstallWindow(window);
            engine.renderSignal.connect(&witness, &StepWitness::onRender);
            engine.updateSignal.connect(&witness, &StepWitness::onUpdate);
            MyEngine::SetSleepFunction([this](uint32_t milliseconds) {
                if (std::this_thread::get_id() == mainThread)
                    ++mainSleeps;
                Sleep(milliseconds);
            });
        }

        // A screen's render and update steps.
        template <typename Screen>
        void Show(Screen& screen)
        {
            engine.renderSignal.connect(&screen, &Screen::onRender);
            engine.updateSignal.connect(&screen, &Screen::onUpdate);
        }

        MyEngine& engine = *MyEngine::GetInstance();
        const std::thread::id mainThread = std::this_thread::get_id();
        std::shared_ptr<QuittingWindow> window;
        StepWitness witness;
        uint32_t mainSleeps = 0;
    };

    // A screen that keeps every frame: once at rest, the steps are counted in two seconds, in the
    // second of them with something of the update step due every tenth of a second.
    class RestingScreen : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        struct Counts
        {
            int updates = 0;
            // Update steps whose render step did not come just after them.
            int lateRenders = 0;
            int waits = 0;
        };

        explicit RestingScreen(const WaitingWindow& window) : window(window) {}

        // A render step is late when it comes most of a step after its update step at the faster
        // pace, as one left for the next step would: a busy machine delays a thread's wake by tens
        // of milliseconds, which says nothing about the loop's order.
        int32_t onRender(Timer&)
        {
            ++FrameStatistics::keptFrames;
            if (Counts* counts = phase(); counts && updatePending)
                counts->lateRenders += Clock::now() - lastUpdate > std::chrono::milliseconds(80) ? 1 : 0;
            updatePending = false;
            return 0;
        }

        int32_t onUpdate(Timer&)
        {
            lastUpdate = Clock::now();
            updatePending = true;
            if (Counts* counts = phase())
            {
                ++counts->updates;
                if (counts == &told)
                    StepDue::Within(0.1);
            }
            return 0;
        }

        void Finish() { told.waits = window.waits - waitsBefore; }

        Counts quiet;
        Counts told;

    private:
        // The first half second settles into the rest; the quiet second follows.
        Counts* phase()
        {
            const auto since = Clock::now() - start;
            if (since < std::chrono::milliseconds(500))
                return nullptr;
            if (since < std::chrono::milliseconds(1500))
            {
                if (!quietBegun)
                    waitsBefore = window.waits;
                quietBegun = true;
                return &quiet;
            }
            if (!toldBegun)
            {
                quiet.waits = window.waits - waitsBefore;
                waitsBefore = window.waits;
            }
            toldBegun = true;
            return &told;
        }

        const WaitingWindow& window;
        const Clock::time_point start = Clock::now();
        Clock::time_point lastUpdate = Clock::now();
        bool updatePending = false;
        int waitsBefore = 0;
        bool quietBegun = false;
        bool toldBegun = false;
    };

    // A screen that keeps every frame and counts its update steps in each second since the start.
    class LongRestScreen : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onRender(Timer&)
        {
            ++FrameStatistics::keptFrames;
            return 0;
        }

        int32_t onUpdate(Timer& timer)
        {
            const Clock::time_point now = Clock::now();
            const auto second = size_t((now - start) / std::chrono::seconds(1));
            if (second < updates.size())
                ++updates[second];
            // From the fourth second: the steps' time against the clock's, from the first step on.
            if (second >= 3 && second < updates.size())
            {
                if (longRestFrom == Clock::time_point{})
                    longRestFrom = now;
                else
                    stepped += timer.GetDelta(true);
                clocked = std::chrono::duration<double>(now - longRestFrom).count();
            }
            return 0;
        }

        std::array<int, 6> updates{};
        double stepped = 0.0;
        double clocked = 0.0;

    private:
        Clock::time_point longRestFrom{};
        const Clock::time_point start = Clock::now();
    };

    class Thrower : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onUpdate(Timer&) { throw error(L"update failed"); }
    };
}

TEST(EngineLoop, SleepIsFourFifthsOfTheWaitInWholeMillisecondsAtMostAHundred)
{
    EXPECT_EQ(MyEngine::LoopSleepTime(0), 0u);
    EXPECT_EQ(MyEngine::LoopSleepTime(1), 0u);
    EXPECT_EQ(MyEngine::LoopSleepTime(2), 1u);
    EXPECT_EQ(MyEngine::LoopSleepTime(124), 99u);
    EXPECT_EQ(MyEngine::LoopSleepTime(125), 100u);
    EXPECT_EQ(MyEngine::LoopSleepTime(0xFFFFFFFF), 100u);
}

TEST(EngineLoop, ALateCountdownReadsTheClockAndRestartsWithHalfAPeriod)
{
    MyEngine& engine = *MyEngine::GetInstance();
    const double period = 0.01;
    engine.SetInputPeriod(period);
    Platform::SetManualClock(true);
    engine.GetInputTimer().Update(true);
    TimerSlot slot(L"TIMER_INPUT");

    Platform::AdvanceManualClock(std::chrono::milliseconds(250));
    engine.onInputStep(slot, 0.9 * period);
    EXPECT_NEAR(engine.GetInputTimer().delta, 0.25, 1e-9);
    EXPECT_TRUE(slot.running);
    EXPECT_DOUBLE_EQ(slot.target, 0.5 * period);
    EXPECT_EQ(slot.elapsed, 0.0);

    // On time: exactly one period, and the next countdown makes up for the overshoot.
    slot.running = false;
    Platform::AdvanceManualClock(std::chrono::milliseconds(250));
    engine.onInputStep(slot, 0.1 * period);
    EXPECT_DOUBLE_EQ(engine.GetInputTimer().delta, period);
    EXPECT_DOUBLE_EQ(slot.target, 0.9 * period);
    Platform::SetManualClock(false);
}

TEST(EngineLoop, SingleStepWhilePausedAdvancesByItsLengthAndStaysPaused)
{
    MyEngine& engine = *MyEngine::GetInstance();
    Timer& timer = engine.GetUpdateTimer();
    const double period = 0.01;
    engine.SetUpdatePeriod(period);
    TimerSlot slot(L"TIMER_UPDATE");
    const uint32_t pause = 0x40000000;

    // Running: the single step is only armed for the next pause.
    engine.SetDebugStep(true);
    engine.onUpdateStep(slot, 0.0);
    EXPECT_DOUBLE_EQ(timer.delta, period);
    EXPECT_TRUE(engine.IsDebugStep());

    timer.paused = pause;
    engine.SetDebugStepLength(0.04);
    slot.running = false;
    engine.onUpdateStep(slot, 0.0);
    EXPECT_DOUBLE_EQ(timer.delta, 0.04);
    EXPECT_EQ(timer.paused, pause);
    EXPECT_FALSE(engine.IsDebugStep());

    // Paused without a step: nothing passes.
    slot.running = false;
    engine.onUpdateStep(slot, 0.0);
    EXPECT_EQ(timer.delta, 0.0);

    // Held run: one ordinary step at a time, still paused.
    engine.SetDebugRun(true);
    slot.running = false;
    engine.onUpdateStep(slot, 0.0);
    EXPECT_DOUBLE_EQ(timer.delta, period);
    EXPECT_EQ(timer.paused, pause);
    engine.SetDebugRun(false);

    // A single step of length 0 ends the pause.
    engine.SetDebugStepLength(0.0);
    engine.SetDebugStep(true);
    slot.running = false;
    engine.onUpdateStep(slot, 0.0);
    EXPECT_EQ(timer.paused, 0u);
    EXPECT_DOUBLE_EQ(timer.delta, period);
}

// The main loop runs once per process: each of these runs it in a child process of its own.
class EngineLoopDeathTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(EngineLoopDeathTest, WithoutWorkersEveryStepRunsOnTheMainThreadUntilTheQuitMessage)
{
    EXPECT_EXIT(
        {
            LoopRun run(0);
            const int32_t code = run.engine.Start();
            const bool stepsOnMain = run.witness.AllOn(run.witness.renderThreads, run.mainThread) &&
                                     run.witness.AllOn(run.witness.updateThreads, run.mainThread);
            const int pumps = run.window->pumps;
            // Stopped for good: a second Start neither pumps nor runs a step.
            const bool once = run.engine.Start() == 7 && run.window->pumps == pumps;
            std::_Exit(TestSupport::AllHold({{"Start returns the quit code 7", code == 7},
                                             {"the window was shown", run.window->shown},
                                             {"every step ran on the main thread", stepsOnMain},
                                             {"a second Start neither pumps nor steps", once},
                                             {"no step found workers counted", run.witness.stepsSeeingWorkers == 0},
                                             {"the engine stopped for good", run.engine.GetState() == -1}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineLoopDeathTest, WithEveryStepOnAWorkerTheMainLoopStillSleeps)
{
    EXPECT_EXIT(
        {
            LoopRun run(MyEngineThreads::RENDER | MyEngineThreads::UPDATE | MyEngineThreads::INPUT);
            const int32_t code = run.engine.Start();
            const bool stepsOnWorkers = run.witness.NoneOn(run.witness.renderThreads, run.mainThread) &&
                                        run.witness.NoneOn(run.witness.updateThreads, run.mainThread);
            // A loop without a countdown of its own never sleeps; one paced by the fastest step
            // sleeps on most passes. Counting sleeps, not their share of the run, keeps the
            // verdict the same on a machine too busy to keep the pace.
            const bool slept = run.mainSleeps >= 5;
            std::_Exit(TestSupport::AllHold({{"Start returns the quit code 7", code == 7},
                                             {"no step ran on the main thread", stepsOnWorkers},
                                             {"the main loop slept at least 5 times", slept},
                                             {"the workers are gone", !run.engine.AreWorkersRunning()},
                                             {"every step found the workers counted", run.witness.stepsSeeingNone == 0},
                                             {"the count is down after Start", !ReadWriteLock::Workers::Running()}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineLoopDeathTest, ThreadsSevenRunsOnlyTheUpdateStepAsAWorker)
{
    EXPECT_EXIT(
        {
            // 7 is no value of "RENDER = 1, UPDATE = 2, INPUT = 4": the name that sorts last.
            LoopRun run(MyEngineThreads::FlagsFromString(L"7"));
            const bool mask = run.engine.GetThreads() == MyEngineThreads::UPDATE &&
                              MyEngineThreads::FlagsFromString(L"RENDER UPDATE INPUT") == 7;
            run.engine.Start();
            const bool split = run.witness.AllOn(run.witness.renderThreads, run.mainThread) &&
                               run.witness.NoneOn(run.witness.updateThreads, run.mainThread);
            std::_Exit(TestSupport::AllHold(
                           {{"7 reads as UPDATE alone", mask},
                            {"render on the main thread, update on a worker", split},
                            {"the main thread's steps too found the worker counted", run.witness.stepsSeeingNone == 0}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineLoopDeathTest, AnErrorInAWorkerStepEndsTheLoopAndReachesTheMainThread)
{
    EXPECT_EXIT(
        {
            LoopRun run(MyEngineThreads::UPDATE, std::chrono::seconds(60));
            Thrower thrower;
            run.engine.updateSignal.connect(&thrower, &Thrower::onUpdate);
            try
            {
                run.engine.Start();
            }
            catch (const error& failure)
            {
                std::_Exit(
                    TestSupport::AllHold({{"the worker's own error arrives", failure.message == L"update failed"},
                                          {"the workers are gone", !run.engine.AreWorkersRunning()}})
                        ? 0
                        : 2);
            }
            TestSupport::AllHold({{"Start throws the worker's error", false}});
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineLoopDeathTest, BetweenStepsTheMainLoopWaitsOnTheWindowUntilTheNextStepIsDue)
{
    EXPECT_EXIT(
        {
            const auto waiting = std::make_shared<WaitingWindow>(std::chrono::milliseconds(500), 7);
            LoopRun run(0, std::chrono::milliseconds(500), waiting);
            const int32_t code = run.engine.Start();
            const auto updates = static_cast<int>(run.witness.updateThreads.size());
            // About 60 steps of each kind in 500 ms, fewer on a busy machine. A loop that polls pumps many times per
            // step; one that waits pumps about once before and once after each wait.
            std::_Exit(TestSupport::AllHold({{"Start returns the quit code 7", code == 7},
                                             {"the steps ran", updates >= 5},
                                             {"the loop waited between the steps", waiting->waits >= updates / 2},
                                             {"no wait went past the next step", waiting->longestWait <= 9},
                                             {"no polling", waiting->pumps <= 2 * waiting->waits + updates + 5},
                                             {"waits are not sleeps", run.mainSleeps == 0}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// Frame after frame kept: the steps come at the rest pace, a quarter of a second, the input and
// update steps together and the render step just after them; something due sooner brings the
// update step when it is due.
TEST_F(EngineLoopDeathTest, AtRestTheStepsComeTogetherAtTheRestPaceOrWhenSomethingIsDue)
{
    EXPECT_EXIT(
        {
            const auto waiting = std::make_shared<WaitingWindow>(std::chrono::milliseconds(2500), 7);
            LoopRun run(0, std::chrono::milliseconds(2500), waiting);
            RestingScreen screen(*waiting);
            run.Show(screen);
            const int32_t code = run.engine.Start();
            screen.Finish();
            const RestingScreen::Counts& quiet = screen.quiet;
            const RestingScreen::Counts& told = screen.told;
            std::_Exit(
                TestSupport::AllHold({{"Start returns the quit code 7", code == 7},
                                      {"at rest, four steps a second", quiet.updates >= 3 && quiet.updates <= 6},
                                      {"at rest, two waits a step", quiet.waits <= 2 * quiet.updates + 2},
                                      {"the render step follows the update step", quiet.lateRenders == 0},
                                      {"due every tenth, ten steps a second", told.updates >= 7 && told.updates <= 12},
                                      {"and the render step still follows", told.lateRenders == 0}})
                    ? 0
                    : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A message that ends a long rest brings a step that counts the whole time since the step before
// it, however long the game bounds a step.
TEST_F(EngineLoopDeathTest, TheStepAfterAMessageEndsALongRestCountsTheWholeWait)
{
    // Keeps every frame; in its fourth second a message is set to come 900 ms after a step.
    class Screen : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit Screen(MessageWindow& window) : window(window) {}

        int32_t onRender(Timer&)
        {
            ++FrameStatistics::keptFrames;
            return 0;
        }

        int32_t onUpdate(Timer& timer)
        {
            const Clock::time_point now = Clock::now();
            if (messageSet && !woken && now >= messageAt)
            {
                woken = true;
                stepped = timer.GetDelta(true);
                clocked = std::chrono::duration<double>(now - last).count();
            }
            if (!messageSet && now - start >= std::chrono::seconds(4))
            {
                messageSet = true;
                messageAt = now + std::chrono::milliseconds(900);
                window.messageAt = messageAt;
            }
            last = now;
            return 0;
        }

        bool woken = false;
        double stepped = 0.0;
        double clocked = 0.0;

    private:
        MessageWindow& window;
        const Clock::time_point start = Clock::now();
        Clock::time_point last = Clock::now();
        Clock::time_point messageAt{};
        bool messageSet = false;
    };
    EXPECT_EXIT(
        {
            const auto window = std::make_shared<MessageWindow>(std::chrono::milliseconds(5500), 7);
            LoopRun run(0, std::chrono::milliseconds(5500), window);
            Screen screen(*window);
            run.Show(screen);
            run.engine.GetUpdateTimer().max_step = 0.5;
            const int32_t code = run.engine.Start();
            std::_Exit(TestSupport::AllHold(
                           {{"Start returns the quit code 7", code == 7},
                            {"a step came after the message", screen.woken},
                            {"it came about 900 ms after the one before", screen.clocked > 0.8 && screen.clocked < 1.0},
                            {"and counted all of them", std::abs(screen.stepped - screen.clocked) < 0.05}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// A rest that lasts: after its first two seconds at a quarter of a second, a step comes once a
// second, and the loop waits on the window all that time.
TEST_F(EngineLoopDeathTest, ALongRestBringsAStepOnceASecond)
{
    EXPECT_EXIT(
        {
            const auto waiting = std::make_shared<WaitingWindow>(std::chrono::milliseconds(5900), 7);
            LoopRun run(0, std::chrono::milliseconds(5900), waiting);
            LongRestScreen screen;
            run.Show(screen);
            // The game bounds a step to half a second, against stalls.
            run.engine.GetUpdateTimer().max_step = 0.5;
            const int32_t code = run.engine.Start();
            const auto& updates = screen.updates;
            std::_Exit(TestSupport::AllHold(
                           {{"Start returns the quit code 7", code == 7},
                            {"in the second second, the quarter-second pace", updates[1] >= 3 && updates[1] <= 6},
                            {"from the fourth second, one step a second",
                             updates[3] + updates[4] + updates[5] >= 2 && updates[3] + updates[4] + updates[5] <= 4},
                            {"waits are not sleeps", run.mainSleeps == 0},
                            {"the steps' time is the clock's",
                             screen.clocked > 0.9 && std::abs(screen.stepped - screen.clocked) < 0.1}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}
