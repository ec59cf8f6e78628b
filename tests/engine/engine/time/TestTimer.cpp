/*
 * These tests feed steps of time into a root Timer and check what arrives in the tree below it.
 * Each TimeMeasure scales its parent's step by its own speed and drops it while paused; a
 * TimerSlot counts its steps up to a target and then emits fired with the overshoot. On the way
 * the root works out wait_ms, the time its caller may sleep before the next countdown ends. Most
 * tests pass the step explicitly; those about the clock advance a manual one, so the expected
 * numbers do not depend on how fast the test runs.
 */
#include "engine/engine/time/Timer.h"

#include "platform/win32/system/Clock.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using Engine::TimeMeasure;
using Engine::Timer;
using Engine::TimerSlot;

namespace
{
    // Collects what a slot announced; optionally restarts it the way the engine paces its steps.
    class TimerReceiver : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Runs inside the slot's emission, so the restart happens while the tree is still being
        // updated.
        int32_t onFired(TimerSlot& slot, double overshoot)
        {
            overshoots.push_back(overshoot);
            // Taking the overshoot off the next period keeps the average pace. The floor of half a
            // period keeps the target positive when the overshoot exceeds the period.
            if (restartPeriod > 0.0)
                restarted = slot.Start(std::max(restartPeriod - overshoot, 0.5 * restartPeriod));
            return 0;
        }

        std::vector<double> overshoots;
        double restartPeriod = 0.0;
        bool restarted = false;
    };

    // Add fails on a name already used among the siblings. The expectation is not fatal, so the
    // measure is returned either way.
    std::shared_ptr<TimeMeasure> addMeasure(TimeMeasure& parent, const std::wstring& name)
    {
        auto measure = std::make_shared<TimeMeasure>(name);
        EXPECT_TRUE(parent.Add(measure));
        return measure;
    }

    // Every timer here runs on a clock that moves only when the test says so.
    class TimerTest : public ::testing::Test
    {
    protected:
        // Must come before a Timer is built, because its counter measures from construction.
        void SetUp() override { Platform::SetManualClock(true); }
        // Both switches outlive a single test, so they are put back even for tests that changed
        // only one.
        void TearDown() override
        {
            Platform::SetManualClock(false);
            Platform::SetPerformanceCounterAvailable(true);
        }
    };
}

TEST_F(TimerTest, EachNodeScalesItsParentsStep)
{
    Timer root(L"ROOT", true);
    auto fast = addMeasure(root, L"FAST");
    fast->speed = 2.0;
    auto slow = addMeasure(*fast, L"SLOW");
    slow->speed = 0.5;

    // The speeds multiply down the tree: 0.1 * 2.0 = 0.2 for FAST, then 0.2 * 0.5 = 0.1 for SLOW.
    EXPECT_DOUBLE_EQ(root.Update(0.1, true), 0.1);
    EXPECT_DOUBLE_EQ(fast->delta, 0.2);
    EXPECT_DOUBLE_EQ(slow->delta, 0.1);
    root.Update(0.1, true);
    EXPECT_DOUBLE_EQ(fast->total, 0.4);
    EXPECT_DOUBLE_EQ(slow->total_unpaused, 0.2);
}

TEST_F(TimerTest, PauseDropsTheStepForTheNodeAndItsChildrenButNotForRealTimeChildren)
{
    Timer root(L"ROOT", true);
    auto game = addMeasure(root, L"GAME");
    game->speed = 2.0;
    // Other tests pause with 1; a high bit alone has to work as well.
    game->paused = 0x40000000;
    auto inner = addMeasure(*game, L"INNER");
    auto realTime = addMeasure(*game, L"REAL");
    realTime->use_real_delta = true;
    realTime->speed = 3.0;

    root.Update(0.1, true);
    EXPECT_EQ(game->delta, 0.0);
    // The unpaused values ignore the node's own pause but keep its speed: 0.1 * 2.0.
    EXPECT_DOUBLE_EQ(game->delta_unpaused, 0.2);
    EXPECT_EQ(game->total, 0.0);
    EXPECT_DOUBLE_EQ(game->total_unpaused, 0.2);
    EXPECT_EQ(inner->delta, 0.0);
    // A child's unpaused step starts from the parent's paused one, so it is 0 here although INNER
    // itself is not paused.
    EXPECT_EQ(inner->delta_unpaused, 0.0);
    EXPECT_DOUBLE_EQ(realTime->delta, 0.3); // the real step, its own speed only

    game->paused = 0;
    root.Update(0.1, true);
    // Only the new step arrives; the one dropped during the pause is not made up.
    EXPECT_DOUBLE_EQ(inner->delta, 0.2);
}

TEST_F(TimerTest, PausedRootStillCountsUnpausedTimeAndRealTime)
{
    Timer root(L"ROOT", true);
    auto realTime = addMeasure(root, L"REAL");
    realTime->use_real_delta = true;
    root.paused = 1;
    root.speed = 2.0;
    EXPECT_EQ(root.Update(0.25, true), 0.0);
    // The root's speed applies, 0.25 * 2.0, while the real-time child below gets the bare 0.25.
    EXPECT_DOUBLE_EQ(root.delta_unpaused, 0.5);
    EXPECT_DOUBLE_EQ(realTime->delta, 0.25);
}

TEST_F(TimerTest, MaxStepLimitsGetDeltaButNotTheTotals)
{
    Timer root(L"ROOT", true);
    auto measure = addMeasure(root, L"CLAMPED");
    measure->max_step = 0.05;
    measure->paused = 1;
    root.Update(0.2, true);
    EXPECT_EQ(measure->GetDelta(false), 0.0);
    // With true the getter reads the unpaused step of 0.2 and then limits it to max_step.
    EXPECT_DOUBLE_EQ(measure->GetDelta(true), 0.05);
    EXPECT_FLOAT_EQ(measure->GetDeltaF(true), 0.05f);

    measure->paused = 0;
    root.Update(0.2, true);
    EXPECT_DOUBLE_EQ(measure->GetDelta(false), 0.05);
    // The full 0.2 is counted, not the limited 0.05. The first step is absent because the measure
    // was paused then.
    EXPECT_DOUBLE_EQ(measure->total, 0.2);
    measure->max_step = -1.0;
    // A negative max_step means no limit. No update came in between, so the limit is applied on
    // reading and the stored step stays whole.
    EXPECT_DOUBLE_EQ(measure->GetDelta(false), 0.2);
}

TEST_F(TimerTest, CountdownReportsItsWaitThenFiresOnceWithTheOvershoot)
{
    Timer root(L"ROOT", true);
    auto slot = root.CreateTimerSlot(L"STEP");
    ASSERT_TRUE(slot);
    TimerReceiver receiver;
    slot->fired.connect(&receiver, &TimerReceiver::onFired, 0x7FFFFFFF);
    ASSERT_TRUE(slot->Start(1.0));
    // A running slot refuses a second start and keeps its first target.
    EXPECT_FALSE(slot->Start(5.0));
    EXPECT_EQ(slot->target, 1.0);

    root.Update(0.4, true);
    // 1.0 - 0.4 leaves 0.6 seconds, given in milliseconds.
    EXPECT_EQ(root.wait_ms, 600u);
    root.Update(0.4, true);
    EXPECT_NEAR(root.wait_ms, 200u, 1u); // truncated: 1.0 - 0.8 is a hair below 0.2
    EXPECT_TRUE(receiver.overshoots.empty());
    root.Update(0.4, true);
    ASSERT_EQ(receiver.overshoots.size(), 1u);
    // Three steps of 0.4 make 1.2, which is 0.2 past the target.
    EXPECT_NEAR(receiver.overshoots[0], 0.2, 1e-9);
    EXPECT_FALSE(slot->running);
    EXPECT_EQ(root.wait_ms, 0u); // an idle slot is a plain leaf

    root.Update(5.0, true); // fires at most once per countdown
    EXPECT_EQ(receiver.overshoots.size(), 1u);
}

TEST_F(TimerTest, ReceiverMayRestartTheSlotFromInsideTheEmission)
{
    Timer root(L"ROOT", true);
    auto slot = root.CreateTimerSlot(L"STEP");
    TimerReceiver receiver;
    receiver.restartPeriod = 0.1;
    slot->fired.connect(&receiver, &TimerReceiver::onFired, 0x7FFFFFFF);
    slot->Start(0.1);

    root.Update(0.13, true);
    ASSERT_EQ(receiver.overshoots.size(), 1u);
    // Start refuses a running slot, so the slot has to be marked as stopped before it emits.
    // Clearing the mark afterwards would undo the restart.
    EXPECT_TRUE(receiver.restarted);
    EXPECT_TRUE(slot->running);
    EXPECT_EQ(slot->elapsed, 0.0);
    // The overshoot is 0.13 - 0.1 = 0.03, so the next target is 0.1 - 0.03. It is taken off the
    // target and not carried in elapsed, which starts at 0.
    EXPECT_NEAR(slot->target, 0.07, 1e-9);

    // A long stall still fires once, and the next round is at least half a period.
    root.Update(1.0, true);
    ASSERT_EQ(receiver.overshoots.size(), 2u);
    // The overshoot is 1.0 - 0.07 = 0.93, more than the period, so the floor of 0.5 * 0.1 applies.
    EXPECT_NEAR(slot->target, 0.05, 1e-9);
}

TEST_F(TimerTest, RootWaitIsTheNearestCountdownOfTheWholeTree)
{
    Timer root(L"ROOT", true);
    auto group = addMeasure(root, L"GROUP");
    auto inner = std::make_shared<TimerSlot>(L"INNER");
    group->Add(inner);
    auto outer = root.CreateTimerSlot(L"OUTER");
    inner->Start(0.25);
    outer->Start(0.75);
    root.Update(0.05, true);
    // INNER has 0.2 seconds left and OUTER 0.7; the smaller counts although it sits one level
    // deeper.
    EXPECT_EQ(root.wait_ms, 200u);

    // A plain leaf next to them wants every update.
    addMeasure(*group, L"LEAF");
    root.Update(0.05, true);
    // INNER still has 0.15 seconds to go, but the leaf brings the wait down to 0.
    EXPECT_EQ(root.wait_ms, 0u);
}

TEST_F(TimerTest, RootWaitIsZeroWithoutCountdownsOrWithoutTime)
{
    Timer empty(L"EMPTY", true);
    empty.Update(0.1, true);
    EXPECT_EQ(empty.wait_ms, 0u);

    Timer plain(L"PLAIN", true);
    addMeasure(plain, L"LEAF");
    plain.Update(0.1, true);
    EXPECT_EQ(plain.wait_ms, 0u);

    Timer counting(L"COUNTING", true);
    // Before the first update the field holds the largest 32-bit value.
    EXPECT_EQ(counting.wait_ms, 0xFFFFFFFFu);
    // The returned pointer is dropped at once; the tree keeps the slot alive.
    counting.CreateTimerSlot(L"SLOT")->Start(2.0);
    counting.Update(0.0, true); // no time has passed: children are left alone
    EXPECT_EQ(counting.wait_ms, 0u);
    counting.Update(0.5, true);
    EXPECT_EQ(counting.wait_ms, 1500u);

    auto timeout = counting.AddTimeout(10.0);
    counting.Update(0.5, true);
    // The slot alone would allow a wait of 1000 ms.
    EXPECT_EQ(counting.wait_ms, 0u); // pending timeouts keep the caller awake
}

TEST_F(TimerTest, UpdatesWithoutChildrenAreCollectedForTheNextChildrenUpdate)
{
    Timer root(L"ROOT", true);
    auto measure = addMeasure(root, L"GAME");
    root.Update(0.1, false);
    root.Update(0.2, false);
    EXPECT_EQ(measure->total, 0.0);
    root.Update(0.3, true);
    // The two steps held back and the new one arrive together: 0.1 + 0.2 + 0.3. The root's own
    // delta covers just the last call.
    EXPECT_DOUBLE_EQ(measure->delta, 0.6);
    EXPECT_DOUBLE_EQ(root.delta, 0.3);
    // Both sums must be emptied once delivered, or the next update would hand them down again.
    EXPECT_EQ(root.pending_delta, 0.0);
    EXPECT_EQ(root.pending_real, 0.0);
}

TEST_F(TimerTest, SlotNamesAreUniqueAmongChildrenAndFindSearchesDepthFirst)
{
    Timer root(L"ROOT", true);
    auto first = root.CreateTimerSlot(L"INGAME_TIMER");
    ASSERT_TRUE(first);
    // A taken name yields an empty pointer and leaves the first slot in place.
    EXPECT_FALSE(root.CreateTimerSlot(L"INGAME_TIMER"));
    EXPECT_EQ(root.Find(L"INGAME_TIMER"), first);

    auto a = addMeasure(root, L"A");
    auto b = addMeasure(root, L"B");
    // The same name may occur twice in the tree, since it has to be unique only among siblings.
    auto deepInA = addMeasure(*addMeasure(*a, L"A1"), L"TARGET");
    auto directInB = addMeasure(*b, L"TARGET");
    EXPECT_EQ(root.Find(L"TARGET"), deepInA); // A's whole subtree before B
    EXPECT_EQ(b->Find(L"TARGET"), directInB);
    EXPECT_FALSE(root.Find(L"ROOT")); // the node itself is not matched
    EXPECT_FALSE(root.Find(L"NOWHERE"));

    // Children follow renames, so a renamed measure is found by its new name.
    ASSERT_TRUE(deepInA->SetName(L"MOVED"));
    EXPECT_EQ(root.Find(L"MOVED"), deepInA);
}

TEST_F(TimerTest, TimeoutsFireOnceAndAreDroppedButStayValidForTheCaller)
{
    Timer root(L"ROOT", true);
    TimerReceiver receiver;
    std::shared_ptr<TimerSlot> timeout = root.AddTimeout(0.5);
    timeout->fired.connect(&receiver, &TimerReceiver::onFired, 0x7FFFFFFF);
    EXPECT_TRUE(timeout->running);
    EXPECT_TRUE(root.GetAll().empty()); // not a named child

    root.Update(0.3, true);
    EXPECT_EQ(root.timeouts.size(), 1u);
    root.Update(0.3, true);
    ASSERT_EQ(receiver.overshoots.size(), 1u);
    // 0.3 + 0.3 passes the target of 0.5 by 0.1.
    EXPECT_NEAR(receiver.overshoots[0], 0.1, 1e-9);
    EXPECT_TRUE(root.timeouts.empty());
    // The root has let go of the slot, and the caller's shared pointer keeps it valid.
    EXPECT_FALSE(timeout->running);

    root.Update(0.3, true);
    EXPECT_EQ(receiver.overshoots.size(), 1u);
}

TEST_F(TimerTest, TimeoutRestartedByItsReceiverStays)
{
    Timer root(L"ROOT", true);
    TimerReceiver receiver;
    receiver.restartPeriod = 0.2;
    auto timeout = root.AddTimeout(0.2);
    timeout->fired.connect(&receiver, &TimerReceiver::onFired, 0x7FFFFFFF);
    root.Update(0.25, true);
    // The receiver restarted it with 0.2 - 0.05 = 0.15 during the emission. Whether a timeout is
    // dropped must therefore be decided after its receivers have run.
    EXPECT_EQ(root.timeouts.size(), 1u);
    EXPECT_TRUE(timeout->running);
}

TEST_F(TimerTest, FpsCountsTheSamplesOfTheLastSecondOfRealTime)
{
    Timer root(L"ROOT", true);
    // Without a history the rate is reported as -1, which differs from the 0 of a history that has
    // no elapsed time yet.
    EXPECT_EQ(root.GetFps(), -1.0f);
    root.SetFpsHistory(true, true, 100);
    // 200 updates overfill the 100 places, so old samples are overwritten, yet a full second of 60
    // samples still fits.
    for (int i = 0; i < 200; ++i)
        root.Update(1.0 / 60.0, false);
    EXPECT_NEAR(root.GetFps(), 60.0f, 1.0f);

    root.speed = 2.0;
    // Goes together with speed, 2.0 * 0.5 = 1, so the rate stays that of real time although the
    // steps are doubled.
    root.inverse_speed = 0.5;
    for (int i = 0; i < 200; ++i)
        root.Update(1.0 / 60.0, false);
    EXPECT_NEAR(root.GetFps(), 60.0f, 1.0f);

    root.SetFpsHistory(false, true, 100);
    EXPECT_EQ(root.GetFps(), -1.0f);
}

TEST_F(TimerTest, FpsWithoutElapsedTimeIsZeroNotInfinite)
{
    Timer root(L"ROOT", true);
    root.SetFpsHistory(true, true, 10);
    EXPECT_EQ(root.GetFps(), 0.0f);
    root.SetFpsHistory(true, true, 0); // guarded: one place at least
    root.Update(0.1, false);
    EXPECT_EQ(root.history_size, 1u);
    EXPECT_EQ(root.GetFps(), 0.0f);
}

TEST_F(TimerTest, ClockDrivenUpdateMeasuresFromConstructionAndHonoursTheCorrection)
{
    Timer root(L"ROOT", true);
    EXPECT_TRUE(root.counter.use_performance_counter);
    EXPECT_EQ(root.counter.GetName(), L"ROOT");
    EXPECT_EQ(root.counter.last_delta, 0.0);

    Platform::AdvanceManualClock(std::chrono::milliseconds(250));
    EXPECT_NEAR(root.Update(true), 0.25, 1e-9);

    Platform::AdvanceManualClock(std::chrono::milliseconds(100));
    root.counter.correction = 0.04;
    // The correction is taken off one measured step, 0.1 - 0.04, and then cleared.
    EXPECT_NEAR(root.Update(true), 0.06, 1e-9);
    EXPECT_EQ(root.counter.correction, 0.0);

    // A correction beyond the elapsed time is dropped after one step of 0.
    Platform::AdvanceManualClock(std::chrono::milliseconds(10));
    root.counter.correction = 1.0;
    EXPECT_EQ(root.Update(true), 0.0);

    // A given step is used, yet the clock is still read.
    Platform::AdvanceManualClock(std::chrono::milliseconds(30));
    EXPECT_DOUBLE_EQ(root.Update(0.5, true), 0.5);
    // This comes from the clock and not from the given 0.5. Had the clock not been read, these 30
    // ms would turn up in the next measured step.
    EXPECT_NEAR(root.counter.last_delta, 0.03, 1e-9);
}

TEST_F(TimerTest, WithoutPerformanceCounterTheTickCountServesAndItsWrapGivesOneZeroStep)
{
    // Init picks its source and takes its starting count, so both settings come before it.
    Platform::SetPerformanceCounterAvailable(false);
    Platform::SetTickCount(0xFFFFFF00u);
    Engine::TimeCounter stopwatch(L"STOPWATCH");
    stopwatch.Init(true);
    EXPECT_FALSE(stopwatch.use_performance_counter);
    EXPECT_EQ(stopwatch.seconds_per_tick, 0.001);
    // Widening the count as a signed number would give -256 here.
    EXPECT_EQ(stopwatch.current_count, 0xFFFFFF00ll); // the high half stays 0

    Platform::AdvanceManualClock(std::chrono::milliseconds(120));
    stopwatch.Tick();
    EXPECT_NEAR(stopwatch.last_delta, 0.12, 1e-12);

    Platform::AdvanceManualClock(std::chrono::milliseconds(0x100)); // past the wrap
    stopwatch.Tick();
    // The count went from 0xFFFFFF78 to 0x78. A count lower than the last one gives a step of 0
    // instead of a negative one, and becomes the base for the next tick.
    EXPECT_EQ(stopwatch.last_delta, 0.0);
    Platform::AdvanceManualClock(std::chrono::milliseconds(16));
    stopwatch.Tick();
    EXPECT_NEAR(stopwatch.last_delta, 0.016, 1e-12);
}

TEST_F(TimerTest, UnnamedMeasuresStartFromGivenValues)
{
    TimeMeasure measure(0.5, 2.0);
    // Without a given name the object id serves, which keeps unnamed measures apart.
    EXPECT_EQ(measure.GetName(), std::to_wstring(measure.GetObjectId()));
    // The first argument fills both steps and the second both totals.
    EXPECT_EQ(measure.delta, 0.5);
    EXPECT_EQ(measure.delta_unpaused, 0.5);
    EXPECT_EQ(measure.total, 2.0);
    EXPECT_EQ(measure.total_unpaused, 2.0);

    TimerSlot slot;
    EXPECT_EQ(slot.GetName(), std::to_wstring(slot.GetObjectId()));
    EXPECT_FALSE(slot.running);
}
