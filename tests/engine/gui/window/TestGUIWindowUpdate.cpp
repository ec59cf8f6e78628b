/*
 * Steps GUI windows by hand-chosen amounts of time and checks what an update does to blends,
 * delayed requests, hidden subtrees, windows on their own clocks and picture animations.
 * TwoGoalWindow gives the usual starting point, a request goes in through BlendToAnimGoal, and
 * Clock then turns a number of seconds into one update. The outcome is read from the window's
 * current state, its progress and delays, and the goals noted by a signal log.
 */
#include "engine/gui/WindowTestSupport.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/elements/GUITextures.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/system/GUISystem.h"

#include <gtest/gtest.h>

using namespace Engine;
using GUITest::AddGoal;
using GUITest::MakeWindow;
using GUITest::Parse;

namespace
{
    using Request = GUIWindow::BlendToAnimGoalParams;

    // A time measure the test steps by hand.
    struct Clock
    {
        TimeMeasure time{0.0, 0.0};

        void Step(GUIWindow& window, const double& seconds)
        {
            time.delta = seconds;
            window.Update(time, true);
        }
    };

    // A window resting in goal A (the whole parent) with a goal B (its top-left quarter).
    std::shared_ptr<GUIWindow> TwoGoalWindow(const std::wstring& name = L"W", const std::wstring& extraB = L"")
    {
        // The right and bottom edges run from 1 in A to 0.5 in B, so a blend from A at progress p
        // puts them at 1 - 0.5 × p. The expected rectangles below follow from that.
        auto window = MakeWindow(name);
        AddGoal(*window, L"A", 0.0f, 0.0f, 1.0f, 1.0f);
        AddGoal(*window, L"B", 0.0f, 0.0f, 0.5f, 0.5f, extraB);
        window->SetStartGoal(L"A");
        return window;
    }

    QUAD<float> Relativ(const GUIWindow& window)
    {
        // Reads the current state rather than a goal, so a window in the middle of a blend shows
        // its blended edges.
        return window.GetCurrentState().shape.GetRelativ(0);
    }
}

TEST(GUIWindowUpdate, BlendsRunByTheirSpeedAndStop)
{
    Clock clock;
    {
        auto window = TwoGoalWindow();
        GUITest::SignalLog log;
        log.Listen(*window);
        // At a speed of 0.5 a second the whole way takes 2 s: three steps of 0.5 s make 0.75, the
        // fourth makes 1.
        Request request(L"B", 0.5f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        window->BlendToAnimGoal(request);
        for (int i = 0; i < 3; ++i)
            clock.Step(*window, 0.5);
        EXPECT_TRUE(window->IsBlending()) << "1.5 s of 2";
        clock.Step(*window, 0.5);
        EXPECT_FALSE(window->IsBlending());
        EXPECT_EQ(window->GetCurrentGoalName(), L"B");
        GUITest::ExpectQuadNear(Relativ(*window), GUITest::Rect(0.0f, 0.0f, 0.5f, 0.5f));
        EXPECT_EQ(log.reached, std::vector<std::wstring>{L"B"});
        clock.Step(*window, 0.5);
        EXPECT_EQ(log.reached.size(), 1u) << "reached once";
    }
    {
        auto window = TwoGoalWindow();
        GUITest::SignalLog log;
        log.Listen(*window);
        Request request(L"B", 0.5f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        // The blend ends at half the way, after 1 s at speed 0.5, with the edges at 1 - 0.5 × 0.5
        // = 0.75. B still counts as reached and becomes the current goal, and the progress falls
        // back to 0.
        request.stopAt = 0.5f;
        window->BlendToAnimGoal(request);
        clock.Step(*window, 1.0);
        EXPECT_FALSE(window->IsBlending());
        EXPECT_EQ(window->GetBlendProgress(), 0.0f);
        EXPECT_EQ(window->GetCurrentGoalName(), L"B");
        GUITest::ExpectQuadNear(Relativ(*window), GUITest::Rect(0.0f, 0.0f, 0.75f, 0.75f));
        EXPECT_EQ(log.reached, std::vector<std::wstring>{L"B"});
    }
    {
        // Blend power 2: halfway in time is a quarter of the way.
        auto window = TwoGoalWindow();
        Request request(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        // 0.5 to the power of 2 is 0.25, so the edges stand at 1 - 0.25 × 0.5 = 0.875.
        request.blendPower = 2.0f;
        window->BlendToAnimGoal(request);
        clock.Step(*window, 0.5);
        GUITest::ExpectQuadNear(Relativ(*window), GUITest::Rect(0.0f, 0.0f, 0.875f, 0.875f));
    }
}

namespace
{
    // Sends its window back to A when the window reaches B.
    class BackToAOnReach : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onReached(GUIWindow& window, const std::wstring& goal)
        {
            if (goal == L"B")
            {
                // Runs inside the update that reached B, so the new blend is requested while the
                // old one is still being finished. Reaching A asks for nothing, which ends the
                // chain.
                Request back(L"A", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
                window.BlendToAnimGoal(back);
            }
            return 0;
        }
    };
}

// Each blend runs from the state it left, however it began: a copy made during a blend, and a
// blend started by the slot of the goal just reached.
TEST(GUIWindowUpdate, BlendsRunFromTheStateTheyLeft)
{
    Clock clock;
    {
        auto window = TwoGoalWindow();
        Request request(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        window->BlendToAnimGoal(request);
        clock.Step(*window, 0.5);
        // The copy is made with the edges at 0.75 but must keep A as the blend's origin. At
        // progress 0.75 that gives 0.625; blending from the copied edges would give 0.75 - 0.75 ×
        // 0.25 = 0.5625.
        const auto copy = GUIWindow::CloneShared(window, false);
        ASSERT_TRUE(copy->IsBlending());
        clock.Step(*copy, 0.25);
        GUITest::ExpectQuadNear(Relativ(*copy), GUITest::Rect(0.0f, 0.0f, 0.625f, 0.625f));
        clock.Step(*copy, 0.25);
        EXPECT_FALSE(copy->IsBlending());
        GUITest::ExpectQuadNear(Relativ(*copy), GUITest::Rect(0.0f, 0.0f, 0.5f, 0.5f));
    }
    {
        auto window = TwoGoalWindow();
        BackToAOnReach chain;
        window->AnimGoalReached.connect(&chain, &BackToAOnReach::onReached);
        Request request(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        window->BlendToAnimGoal(request);
        clock.Step(*window, 1.0);
        ASSERT_TRUE(window->IsBlending());
        ASSERT_EQ(window->GetRunningRequest().goalName, L"A");
        // A quarter and a half of the way from B back to A.
        clock.Step(*window, 0.25);
        // The origin is now B, so the edges grow from 0.5: 0.5 + 0.25 × 0.5 = 0.625.
        GUITest::ExpectQuadNear(Relativ(*window), GUITest::Rect(0.0f, 0.0f, 0.625f, 0.625f));
        clock.Step(*window, 0.25);
        GUITest::ExpectQuadNear(Relativ(*window), GUITest::Rect(0.0f, 0.0f, 0.75f, 0.75f));
    }
}

TEST(GUIWindowUpdate, DelayedRequestsAndPausedBlending)
{
    Clock clock;
    auto window = TwoGoalWindow();
    // With a speed of 0 there is no way to run: B is in place in the same step that uses up the
    // delay.
    Request delayed(L"B", 0.0f, 0.1f, GUIDelayDelType::DEL_ALL, false);
    window->BlendToAnimGoal(delayed);
    clock.Step(*window, 0.06);
    EXPECT_EQ(window->GetCurrentGoalName(), L"A");
    clock.Step(*window, 0.06);
    EXPECT_EQ(window->GetCurrentGoalName(), L"B") << "0.12 s reached the delay of 0.1";

    Request blend(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    window->BlendToAnimGoal(blend);
    // This request waits while the blend before it runs. After 0.25 s the progress is 0.25 and the
    // remaining delay 0.75, the two values the pause has to keep.
    Request later(L"A", 1.0f, 1.0f, GUIDelayDelType::NONE, false);
    window->BlendToAnimGoal(later);
    clock.Step(*window, 0.25);
    window->SetBlendingPaused(true);
    window->GetCurrentState().options.SetBlendInTime(1.0f);
    window->GetDrawState().hasFocus = true;
    // Noted before the paused step, so that the check needs no assumption about where the focus
    // time starts.
    const float unfocused = window->GetDrawState().focusTime;
    clock.Step(*window, 0.5);
    EXPECT_FLOAT_EQ(window->GetBlendProgress(), 0.25f) << "the blend stands";
    ASSERT_EQ(window->GetDelayedRequests().size(), 1u);
    EXPECT_FLOAT_EQ(window->GetDelayedRequests()[0].delay, 0.75f) << "the waiting request stands";
    EXPECT_FLOAT_EQ(window->GetDrawState().focusTime, unfocused + 0.5f) << "the timers run";
    EXPECT_FLOAT_EQ(window->GetDrawState().markBlendTime, 0.5f) << "the mark look rises towards BLEND_IN_TIME";
    // 0.5 + 0.75 would be 1.25, so this step shows the cap at 1.
    clock.Step(*window, 0.75);
    EXPECT_FLOAT_EQ(window->GetDrawState().markBlendTime, 1.0f) << "no further than BLEND_IN_TIME";
}

TEST(GUIWindowUpdate, InvisibleSubtreesAndOwnClocks)
{
    Clock clock;
    auto parent = TwoGoalWindow(L"P");
    auto child = TwoGoalWindow(L"C");
    parent->AddSubWindow(child);
    parent->GetCurrentState().options.SetVisible(false);
    Request blend(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    child->BlendToAnimGoal(blend);
    // Only the parent is stepped; the child moves because the update walks down to the sub
    // windows.
    clock.Step(*parent, 0.25);
    EXPECT_FALSE(child->IsVisible()) << "a child of an invisible parent";
    EXPECT_FLOAT_EQ(child->GetBlendProgress(), 0.25f) << "-1: updated without limit";

    // The first step leaves 0.05 of the 0.3 s and still moves the child. The second needs more
    // than is left, so the time ends at exactly 0, distinct from the -1 for no limit, and the
    // child gets no part of that step.
    parent->GetDrawState().invisibleUpdateTime = 0.3f;
    clock.Step(*parent, 0.25);
    EXPECT_FLOAT_EQ(child->GetBlendProgress(), 0.5f);
    clock.Step(*parent, 0.25);
    EXPECT_FLOAT_EQ(parent->GetDrawState().invisibleUpdateTime, 0.0f);
    EXPECT_FLOAT_EQ(child->GetBlendProgress(), 0.5f) << "the subtree stopped once the time ran out";

    // It stays stopped in every later frame, not only in the one where the time ran out.
    {
        auto hidden = TwoGoalWindow(L"H");
        auto slowChild = TwoGoalWindow(L"K");
        hidden->AddSubWindow(slowChild);
        hidden->GetCurrentState().options.SetVisible(false);
        hidden->GetDrawState().invisibleUpdateTime = 0.3f;
        // One frame adds 0.25 × 0.1 = 0.025, so the blend is far from its end in all four frames
        // and any further update would show.
        Request slowBlend(L"B", 0.1f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        slowChild->BlendToAnimGoal(slowBlend);
        std::vector<float> progress;
        for (int frame = 0; frame < 4; ++frame)
        {
            clock.Step(*hidden, 0.25);
            progress.push_back(slowChild->GetBlendProgress());
        }
        EXPECT_EQ(progress, (std::vector<float>{0.025f, 0.025f, 0.025f, 0.025f}));
    }

    // A window on a paused child clock freezes while the others go on.
    auto slow = TwoGoalWindow(L"S");
    auto fast = TwoGoalWindow(L"F");
    slow->GetCurrentState().options.SetTime(L"PAUSED");
    fast->GetCurrentState().options.SetTime(L"NO_SUCH_CLOCK");
    auto paused = std::make_shared<TimeMeasure>(L"PAUSED");
    paused->paused = 1;
    // Step changes the delta of the outer measure alone, so this child clock stays at 0 while the
    // given clock advances.
    paused->delta = 0.0;
    clock.time.Add(paused);
    for (const auto& window : {slow, fast})
    {
        Request request(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
        window->BlendToAnimGoal(request);
        clock.Step(*window, 0.25);
    }
    EXPECT_FLOAT_EQ(slow->GetBlendProgress(), 0.0f);
    EXPECT_FLOAT_EQ(fast->GetBlendProgress(), 0.25f) << "an unknown TIME runs on the given clock";
}

TEST(GUIWindowUpdate, GoalsThatVanishOrSlotsThatRemoveTheWindow)
{
    Clock clock;
    auto window = TwoGoalWindow();
    GUITest::SignalLog log;
    log.Listen(*window);
    Request request(L"B", 1.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    window->BlendToAnimGoal(request);
    clock.Step(*window, 0.5);
    // Replaces the goals by a lone A while the blend to B is halfway, so its target is gone at the
    // next step.
    window->Load(
        Parse(
            L"<WINDOW><WINDOW_PARAMS><ANIM_GOALS CLEAR=\"1\"><ANIM_GOAL NAME=\"A\"/></ANIM_GOALS></WINDOW_PARAMS></WINDOW>"),
        false, nullptr);
    // Taken after the load, so the comparison covers the step alone.
    const QUAD<float> before = Relativ(*window);
    clock.Step(*window, 0.5);
    EXPECT_FALSE(window->IsBlending()) << "the blend ends where it stands";
    EXPECT_EQ(window->GetBlendProgress(), 0.0f);
    EXPECT_EQ(window->GetCurrentGoalName(), L"A");
    EXPECT_TRUE(log.reached.empty());
    GUITest::ExpectQuadNear(Relativ(*window), before);

    // A slot that removes the window from its parent (and so drops the last owner but the walk's).
    auto parent = MakeWindow(L"P");
    auto child = TwoGoalWindow(L"C");
    parent->AddSubWindow(child);
    struct Remover : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        GUIWindow* parent = nullptr;
        int32_t onReached(GUIWindow& window, const std::wstring&)
        {
            // The parent gives up its share while the child's own update is still running, so the
            // walk over the sub windows has to hold one until that update returns.
            parent->RemoveSubWindow(window.GetSharedPtr());
            return 0;
        }
    } remover;
    remover.parent = parent.get();
    child->AnimGoalReached.connect(&remover, &Remover::onReached);
    // A speed of 4 needs 0.25 s, so the single step of 0.5 s surely reaches B and calls the slot.
    Request quick(L"B", 4.0f, 0.0f, GUIDelayDelType::DEL_ALL, false);
    child->BlendToAnimGoal(quick);
    std::weak_ptr<GUIWindow> gone = child;
    // Leaves the parent as the owner; otherwise this pointer would keep the child alive and the
    // expiry check would prove nothing.
    child.reset();
    clock.Step(*parent, 0.5);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(parent->GetSubWindowCount(), 0u);
}

// The picture animation of a window that is not visible stands still, so that a hidden screen
// costs no animation work; shown again, it goes on from where it stood.
TEST(GUIWindowUpdate, APictureAnimationStandsStillWhileItsWindowIsNotVisible)
{
    Clock clock;
    auto parent = TwoGoalWindow(L"P");
    auto child = TwoGoalWindow(L"C");
    parent->AddSubWindow(child);
    auto animation = std::make_shared<Animation2D>(L"A", nullptr);
    animation->Load(Parse(L"<ANIMATION_2D NAME=\"A\" ANIMSPEED=\"10\" PLAY_TYPE=\"LOOP\" PLAY=\"1\">"
                          L"<FRAME/><FRAME/><FRAME/><FRAME/><FRAME/><FRAME/><FRAME/><FRAME/></ANIMATION_2D>"));
    auto pictures = std::make_shared<GUITexturesGoal>(Parse(L"<TEXTURE_GOAL NAME=\"T\"/>"), child.get());
    // The goal shares the animation with the test, which can therefore read its frame directly.
    pictures->animation[0] = animation;
    child->GetTextureGoals()[L"T"] = pictures;
    ASSERT_EQ(animation->GetPlayLength(), 8u);

    // 0.25 s at 10 frames a second is position 2.5. GetFrameAt turns the position into a frame, so
    // the test needn't know the rounding.
    clock.Step(*parent, 0.25);
    EXPECT_EQ(animation->GetCurrentFrame(), animation->GetFrameAt(2.5f)) << "a visible window's runs";

    parent->GetCurrentState().options.SetVisible(false);
    // Had it run on, this second would add 10 frames: 12.5, or 4.5 after the loop of 8, which is a
    // different position from 2.5.
    for (int frame = 0; frame < 4; ++frame)
        clock.Step(*parent, 0.25);
    EXPECT_FALSE(child->IsVisible());
    EXPECT_EQ(animation->GetCurrentFrame(), animation->GetFrameAt(2.5f)) << "a hidden window's stands";

    parent->GetCurrentState().options.SetVisible(true);
    // 2.5 + 2.5 = 5.0, with nothing caught up for the hidden second.
    clock.Step(*parent, 0.25);
    EXPECT_EQ(animation->GetCurrentFrame(), animation->GetFrameAt(5.0f)) << "shown again, it goes on";
}
