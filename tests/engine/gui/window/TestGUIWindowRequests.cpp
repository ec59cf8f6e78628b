/*
 * Checks how a window answers requests to blend to its animation goals, given by name, as a goal
 * object or as a step through the history. The fixture holds a window with four goals and a log of
 * its signals; helpers send requests, and the tests read back the current goal, the running
 * request, the history, the waiting requests and the shape. The left edge measures how far a blend
 * has come. Table tests replace the window and run the setup again for each row, because a request
 * leaves traces in the history and the waiting list. The last tests cover switched blends, parsing
 * and tool tips.
 */
#include "engine/gui/WindowTestSupport.h"
#include "engine/gui/elements/GUIInherit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::AddGoal;
using GUITest::MakeWindow;
using GUITest::Parse;
using Request = GUIWindow::BlendToAnimGoalParams;

namespace
{
    // Goals A, B and C side by side, and D, far off, that never blends (SPEED 0).
    class Requests : public ::testing::Test
    {
    protected:
        // Also called by hand after a test has replaced the window: a new window has neither the
        // goals nor the log's connections until this has run.
        void SetUp() override
        {
            AddGoal(*window, L"A", 0.0f, 0.0f, 0.2f, 0.2f);
            AddGoal(*window, L"B", 0.4f, 0.0f, 0.6f, 0.2f);
            AddGoal(*window, L"C", 0.8f, 0.0f, 1.0f, 0.2f);
            AddGoal(*window, L"D", 0.0f, 0.6f, 0.2f, 0.8f, L"SPEED=\"0\"");
            log.Listen(*window);
        }

        // With the default speed of 0 the goal is reached within the call; a positive speed only
        // starts a blend. The result tells whether the window accepted the request.
        bool go(const std::wstring& name, float speed = 0.0f)
        {
            // A named object is needed because BlendToAnimGoal may write to the request it is
            // given, as it does with the delete type.
            Request request(name, speed, 0.0f, GUIDelayDelType::DEL_ALL, false);
            return window->BlendToAnimGoal(request);
        }

        // Started at A, then sent to B and to C.
        void startABC()
        {
            // A failing ASSERT leaves only this helper, not the test that called it.
            ASSERT_TRUE(window->SetStartGoal(L"A"));
            ASSERT_TRUE(go(L"B"));
            ASSERT_TRUE(go(L"C"));
        }

        // Left edge of the relative shape: 0 at A, 0.4 at B and 0.8 at C, so a value in between
        // gives the share of the way covered.
        float left() const { return window->GetCurrentState().shape.GetRelativ(0).P0[0]; }

        std::shared_ptr<GUIWindow> window = MakeWindow(L"w");
        GUITest::SignalLog log;
    };
}

TEST_F(Requests, HistoryRecordsTheGoalsLeftAndStepsBackThroughThem)
{
    startABC();
    // The history holds goals that were left, not the present one: C is current and therefore
    // missing here.
    EXPECT_EQ(window->GetAnimGoalHistory(), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(window->GetAnimGoalHistoryPosition(), 1);
    // Offsets count from the history position, so 0 is the goal left last. One step past the end
    // yields the fixed name ACTUAL instead of an entry.
    EXPECT_EQ(window->GetAnimGoalNameInHistory(0), L"B");
    EXPECT_EQ(window->GetAnimGoalNameInHistory(-1), L"A");
    EXPECT_EQ(window->GetAnimGoalNameInHistory(1), L"ACTUAL");
    // Setting the start goal A sends no reached signal; only the two requests do.
    EXPECT_EQ(log.reached, (std::vector<std::wstring>{L"B", L"C"}));

    struct Case
    {
        int32_t delta;
        std::vector<std::wstring> skip;
        bool result;
        std::wstring goal;
        std::vector<std::wstring> history;
        int32_t index;
    };
    // Each row starts with history A, B at index 1 and C as current goal. In the first, 1 - 1 = 0
    // selects A, the entries after index 0 go, and C, the goal being left, is appended at index 1.
    // In the second, 1 + 1 = 2 is clamped to 1, which selects B; nothing is cut off and C lands at
    // index 2.
    const Case cases[] = {
        // The addition of C cuts off the entries behind the stepped entry.
        {-1, {}, true, L"A", {L"A", L"C"}, 1},
        // Clamped to the last entry.
        {1, {}, true, L"B", {L"A", L"B", L"C"}, 2},
        // No entry outside the skip names: the request fails and the index stays.
        {-1, {L"A"}, false, L"C", {L"A", L"B"}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.delta);
        // Each row needs the untouched history A, B, which the step of the row before has changed.
        window = MakeWindow(L"w");
        SetUp();
        startABC();
        Request step(c.delta, 0.0f, c.skip, false);
        EXPECT_EQ(window->BlendToAnimGoal(step), c.result);
        EXPECT_EQ(window->GetCurrentGoalName(), c.goal);
        EXPECT_EQ(window->GetAnimGoalHistory(), c.history);
        EXPECT_EQ(window->GetAnimGoalHistoryPosition(), c.index);
        // The request keeps its own name: a step is no goal name.
        EXPECT_TRUE(step.goalName.empty());
    }
}

// A window sent back and forth all game long keeps no more than the steps a walk can take back,
// and every step within them still finds the goal it found before.
TEST_F(Requests, ALongHistoryLetsGoOfWhatNoStepReaches)
{
    // Odd changes go to B and even ones to A, so the walk ends at A after change 5000.
    ASSERT_TRUE(window->SetStartGoal(L"A"));
    for (int change = 1; change <= 5000; ++change)
        ASSERT_TRUE(go(change % 2 ? L"B" : L"A"));
    const int32_t reach = int32_t(GUIInheritGuard::kDepthLimit) + 1;
    // The length is bounded by a multiple of the reach rather than an exact count, so trimming
    // need not happen at every change. The position must still leave a full reach of entries
    // behind it.
    EXPECT_LE(window->GetAnimGoalHistoryLength(), 4 * reach);
    EXPECT_GE(window->GetAnimGoalHistoryPosition(), reach);
    // 5000 changes: now at A, having left B, and A before it.
    for (const int32_t offset : {0, -1, -2, -(reach - 1), -reach})
        EXPECT_EQ(window->GetAnimGoalNameInHistory(offset), offset % 2 ? L"A" : L"B") << offset;
    // The step lands on the same entry as the offset -reach. B stands at the even offsets, so this
    // expectation holds only while reach is even, that is, while kDepthLimit is odd.
    Request back(-reach, 0.0f, {}, false);
    EXPECT_TRUE(window->BlendToAnimGoal(back));
    EXPECT_EQ(window->GetCurrentGoalName(), L"B");
}

TEST_F(Requests, StepsOnAnEmptyHistoryAndUnknownGoalsFailAndChangeNothing)
{
    // A start goal is not a change: the history stays empty and its position stays at -1, so the
    // step below has nothing to select.
    ASSERT_TRUE(window->SetStartGoal(L"A"));
    Request step(-1, 0.0f, {}, false);
    EXPECT_FALSE(window->BlendToAnimGoal(step));
    EXPECT_FALSE(go(L"missing"));
    EXPECT_EQ(window->GetAnimGoalHistoryPosition(), -1);
    EXPECT_TRUE(window->GetAnimGoalHistory().empty());
    EXPECT_EQ(window->GetCurrentGoalName(), L"A");
    EXPECT_TRUE(log.reached.empty());
}

// Each part begins with SetStartGoal, which puts the left edge back to 0 so that the next distance
// is measured from A.
TEST_F(Requests, SpeedAndStopValueDecideHowFarTheStateMovesAtOnce)
{
    window->SetStartGoal(L"A");
    // A goal of SPEED 0 is set at once whatever the multiplier.
    EXPECT_TRUE(go(L"D", 1.0f));
    EXPECT_FALSE(window->IsBlending());
    EXPECT_EQ(log.reached, std::vector<std::wstring>{L"D"});

    window->SetStartGoal(L"A");
    Request half(L"C", 0.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    // Half of the way from 0 to 0.8 gives 0.4.
    half.stopAt = 0.5f;
    ASSERT_TRUE(window->BlendToAnimGoal(half));
    EXPECT_NEAR(left(), 0.4f, 1e-4f);

    // By name the stop value is clamped to 1; by goal object it is taken as it is.
    window->SetStartGoal(L"A");
    Request beyond(L"C", 0.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    beyond.stopAt = 1.5f;
    ASSERT_TRUE(window->BlendToAnimGoal(beyond));
    EXPECT_NEAR(left(), 0.8f, 1e-4f);

    window->SetStartGoal(L"A");
    Request byObject(L"", 0.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    // The goal object takes the place of a name. Without the clamp the state runs past C: 1.5 *
    // 0.8 = 1.2.
    byObject.goal = window->GetAnimGoals()[L"C"];
    byObject.stopAt = 1.5f;
    ASSERT_TRUE(window->BlendToAnimGoal(byObject));
    EXPECT_NEAR(left(), 1.2f, 1e-4f);
    // The running request keeps no goal object.
    EXPECT_FALSE(window->GetRunningRequest().goal);

    // A positive speed starts a blend from the present state.
    EXPECT_TRUE(go(L"B", 1.0f));
    EXPECT_TRUE(window->IsBlending());
    EXPECT_EQ(window->GetRunningRequest().goalName, L"B");
}

TEST_F(Requests, DelaysWaitAndDeleteTypesRemoveWaitingRequests)
{
    struct Case
    {
        // Delete type of the second request, followed by the number of requests that wait
        // afterwards and the delay of the one at the front.
        GUIDelayDelType::Enumeration second;
        size_t waiting;
        float firstDelay;
    };
    // A request with DELAY 2 and DEL_ALL waits alone; a later one with delay 1 removes it with
    // DEL_AFTER (2 > 1) and leaves it with DEL_BEFORE.
    const Case cases[] = {{GUIDelayDelType::DEL_AFTER, 1, 1.0f},
                          {GUIDelayDelType::DEL_BEFORE, 2, 2.0f},
                          {GUIDelayDelType::NONE, 2, 2.0f},
                          {GUIDelayDelType::DEL_ALL, 1, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.second));
        window = MakeWindow(L"w");
        SetUp();
        // Put in the list only to be removed: DEL_ALL of the next request must clear it, which
        // leaves a count of 1.
        Request early(L"B", 1.0f, 0.5f, GUIDelayDelType::NONE, false);
        window->BlendToAnimGoal(early);
        Request first(L"B", 1.0f, 2.0f, GUIDelayDelType::DEL_ALL, false);
        ASSERT_TRUE(window->BlendToAnimGoal(first));
        ASSERT_EQ(window->GetDelayedRequests().size(), 1u);
        // The window resets the delete type in the caller's object once it has been applied.
        EXPECT_EQ(first.delayDelType, GUIDelayDelType::NONE);
        Request second(L"C", 1.0f, 1.0f, c.second, false);
        ASSERT_TRUE(window->BlendToAnimGoal(second));
        ASSERT_EQ(window->GetDelayedRequests().size(), c.waiting);
        // Where both requests stay, the one with delay 2 is still in front of the later one with
        // delay 1, so the list keeps the order of arrival and is not sorted by delay.
        EXPECT_EQ(window->GetDelayedRequests().front().delay, c.firstDelay);
        EXPECT_FALSE(window->IsBlending());
    }

    // A request object removes the waiting requests at its first use only.
    window = MakeWindow(L"w");
    SetUp();
    // The first call resets the delete type to NONE, so the second adds a request beside the first
    // instead of replacing it.
    Request reused(L"B", 1.0f, 1.0f, GUIDelayDelType::DEL_ALL, false);
    window->BlendToAnimGoal(reused);
    window->BlendToAnimGoal(reused);
    EXPECT_EQ(window->GetDelayedRequests().size(), 2u);
}

TEST_F(Requests, RemainingTimeTakesTheLongestOfBlendAndWaitingRequests)
{
    window->SetStartGoal(L"A");
    EXPECT_EQ(window->GetRemainingBlendTime(), 0.0f);
    go(L"B", 2.0f);
    // At speed 2 the whole way takes 1 / 2 = 0.5.
    EXPECT_NEAR(window->GetRemainingBlendTime(), 0.5f, 1e-5f);
    std::wstring from, to;
    // Starts at a value no blend can have left, so the check below shows that the call wrote it.
    float remaining = -1.0f;
    EXPECT_TRUE(window->GetBlendState(from, to, remaining));
    EXPECT_EQ(from, L"A");
    EXPECT_EQ(to, L"B");
    EXPECT_NEAR(remaining, 0.5f, 1e-5f);

    // A waiting request counts with its delay plus its blend: 1 + 1 / 1 = 2, longer than the 0.5
    // of the running blend.
    Request later(L"C", 1.0f, 1.0f, GUIDelayDelType::NONE, false);
    window->BlendToAnimGoal(later);
    EXPECT_NEAR(window->GetRemainingBlendTime(), 2.0f, 1e-5f);
    // 0.25 + 1 / 4 = 0.5 stays below 2, so the longest time does not change. The duration is found
    // for a goal object as well as for a name.
    Request byObject(L"", 4.0f, 0.25f, GUIDelayDelType::NONE, false);
    byObject.goal = window->GetAnimGoals()[L"C"];
    window->BlendToAnimGoal(byObject);
    EXPECT_NEAR(window->GetRemainingBlendTime(), 2.0f, 1e-5f);
}

TEST_F(Requests, PropagationReachesSubwindowsThatHaveTheGoal)
{
    // The flag is needed on the window that passes the goal on, not on the one that receives it:
    // the follower does not set it.
    window->GetCurrentState().options.SetPropagateBlendGoalsToSubs(true);
    auto follower = MakeWindow(L"follower");
    AddGoal(*follower, L"B", 0.1f, 0.1f, 0.2f, 0.2f);
    auto stranger = MakeWindow(L"stranger");
    // This window would pass goals on, but it has no B itself. The request ends here and never
    // reaches the window below, although that one has the goal.
    stranger->GetCurrentState().options.SetPropagateBlendGoalsToSubs(true);
    auto below = MakeWindow(L"below");
    AddGoal(*below, L"B", 0.1f, 0.1f, 0.2f, 0.2f);
    stranger->AddSubWindow(below);
    window->AddSubWindow(follower);
    window->AddSubWindow(stranger);

    EXPECT_TRUE(go(L"B"));
    EXPECT_EQ(follower->GetCurrentGoalName(), L"B");
    EXPECT_TRUE(stranger->GetCurrentGoalName().empty());
    EXPECT_TRUE(below->GetCurrentGoalName().empty());

    // A delayed request is passed on at once and waits in the follower's own list.
    Request delayed(L"B", 1.0f, 1.0f, GUIDelayDelType::DEL_ALL, false);
    window->BlendToAnimGoal(delayed);
    EXPECT_EQ(follower->GetDelayedRequests().size(), 1u);
}

TEST_F(Requests, DirectPlacementsBetweenGoals)
{
    window->SetStartGoal(L"A");
    // The last argument is the blend power: 0.5 squared is 0.25, and 0.25 * 0.8 = 0.2. The window
    // stands between A and C without having reached anything, so A remains the current goal and no
    // signal is sent.
    ASSERT_TRUE(window->SetBlendBetween(L"A", L"C", 0.5f, 2.0f));
    EXPECT_NEAR(left(), 0.2f, 1e-4f);
    EXPECT_EQ(window->GetAnimGoalHistory(), (std::vector<std::wstring>{L"A"}));
    EXPECT_EQ(window->GetRunningRequest().goalName, L"C");
    EXPECT_EQ(window->GetCurrentGoalName(), L"A");
    EXPECT_TRUE(log.reached.empty());

    // A blend keeps its progress and its flag when its goals are swapped.
    go(L"B", 1.0f);
    ASSERT_TRUE(window->IsBlending());
    ASSERT_TRUE(window->SwitchBlendGoals(L"C", L"A"));
    EXPECT_TRUE(window->IsBlending());
    // With progress 0 the state lies fully on the new first goal, which is why the left edge jumps
    // to 0.8 of C.
    EXPECT_EQ(window->GetBlendProgress(), 0.0f);
    EXPECT_EQ(window->GetRunningRequest().goalName, L"A");
    EXPECT_NEAR(left(), 0.8f, 1e-4f);

    // Only computes a state and leaves the window where it is. If the second goal is unknown the
    // result is the first goal's state; if the first is unknown there is no result.
    const auto halfway = window->GetInterpolatedAnim(L"A", L"C", 0.5f);
    ASSERT_TRUE(halfway);
    EXPECT_NEAR(halfway->shape.GetRelativ(0).P0[0], 0.4f, 1e-4f);
    EXPECT_NEAR(window->GetInterpolatedAnim(L"C", L"missing", 0.5f)->shape.GetRelativ(0).P0[0], 0.8f, 1e-4f);

    // Unknown names change nothing.
    const std::vector<std::wstring> history = window->GetAnimGoalHistory();
    EXPECT_FALSE(window->SetBlendBetween(L"A", L"missing", 0.5f, 1.0f));
    EXPECT_FALSE(window->SwitchBlendGoals(L"missing", L"A"));
    EXPECT_FALSE(window->GetInterpolatedAnim(L"missing", L"A", 0.5f));
    EXPECT_EQ(window->GetAnimGoalHistory(), history);
    EXPECT_NEAR(left(), 0.8f, 1e-4f);
}

namespace
{
    // Stands in for the update that advances a running blend.
    class Blending : public GUIWindow
    {
    public:
        // Writes the progress alone; the current state is not recomputed until the window does so
        // itself.
        void SetProgress(float value) { blendProgress = value; }
    };
}

TEST(GUIWindowBlends, SwitchingGoalsKeepsTheProgressOfTheRunningBlend)
{
    // At power 1 the left edge is 0.8 * (1 - 0.3) = 0.56. At power 2 the share is 0.3 * 0.3 =
    // 0.09, which gives 0.8 * 0.91 = 0.728.
    struct Case
    {
        float power;
        float left;
    };
    // From C (0.8) back to A (0) at 0.3, or at 0.3 squared.
    for (const Case& c : {Case{1.0f, 0.56f}, Case{2.0f, 0.728f}})
    {
        SCOPED_TRACE(c.power);
        auto window = std::make_shared<Blending>();
        // Built without MakeWindow because of the derived type, so the self pointer has to be set
        // here.
        window->SetSharedPtr(window);
        AddGoal(*window, L"A", 0.0f, 0.0f, 0.2f, 0.2f);
        AddGoal(*window, L"B", 0.4f, 0.0f, 0.6f, 0.2f);
        AddGoal(*window, L"C", 0.8f, 0.0f, 1.0f, 0.2f);
        ASSERT_TRUE(window->SetStartGoal(L"A"));
        Request request(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        request.blendPower = c.power;
        ASSERT_TRUE(window->BlendToAnimGoal(request));
        window->SetProgress(0.3f);

        ASSERT_TRUE(window->SwitchBlendGoals(L"C", L"A"));
        EXPECT_FLOAT_EQ(window->GetBlendProgress(), 0.3f);
        EXPECT_TRUE(window->IsBlending());
        EXPECT_EQ(window->GetRunningRequest().goalName, L"A");
        EXPECT_EQ(window->GetRunningRequest().blendPower, c.power);
        EXPECT_NEAR(window->GetCurrentState().shape.GetRelativ(0).P0[0], c.left, 1e-4f);
        // The blend to B recorded A; the switch adds B and C behind it.
        EXPECT_EQ(window->GetAnimGoalHistory(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
        std::wstring from, to;
        EXPECT_TRUE(window->GetBlendGoalNames(from, to));
        EXPECT_EQ(from, L"C");
        EXPECT_EQ(to, L"A");
    }
}

TEST(BlendToAnimGoalParams, ReadsItsKeysWithTheLaterOfEachPairWinning)
{
    // GOAL and ANIM_GOAL fill the same field, as do SPEED_MULTIPLIER and SPEED. The names to skip
    // come from the element's text, not from an attribute.
    const Request request(Parse(L"<R GOAL=\"x\" ANIM_GOAL=\"y\" SPEED_MULTIPLIER=\"2\" SPEED=\"3\" BLEND_POW=\"2\" "
                                L"DELAY=\"1.5\" FAST_ON_SET=\"1\" DELTA=\"-2\" STOP_AT_PERCENT=\"0.5\" "
                                L"DELAY_DEL_TYPE=\"DEL_AFTER\">\"|A|\"\"|B|\"</R>"));
    EXPECT_EQ(request.goalName, L"y");
    EXPECT_EQ(request.speedMultiplier, 3.0f);
    EXPECT_EQ(request.blendPower, 2.0f);
    EXPECT_EQ(request.delay, 1.5f);
    EXPECT_TRUE(request.fastOnSet);
    EXPECT_EQ(request.historyDelta, -2);
    EXPECT_EQ(request.stopAt, 0.5f);
    EXPECT_EQ(request.delayDelType, GUIDelayDelType::DEL_AFTER);
    EXPECT_EQ(request.skipNames, (std::vector<std::wstring>{L"A", L"B"}));
}

TEST(GUIWindowToolTips, TheFirstParamInNameOrderWithTheIdElseTheDefault)
{
    GUIWindow window;
    // The name b goes in before a, so finding a for id 7 shows that name order decides, not the
    // order of insertion.
    for (const auto& [name, id] : {std::pair{L"b", 7u}, std::pair{L"a", 7u}, std::pair{L"c", 3u}})
    {
        auto param = std::make_shared<GUIToolTippParam>(&window);
        param->toolTipId = id;
        window.GetToolTipParams()[name] = param;
    }
    EXPECT_EQ(window.GetToolTipParam(7), window.GetToolTipParams()[L"a"].get());
    EXPECT_EQ(window.GetToolTipParam(3), window.GetToolTipParams()[L"c"].get());
    // No param has id 9, so the window's own default is returned rather than null.
    EXPECT_EQ(window.GetToolTipParam(9), window.GetDefaultToolTipParam().get());
}
