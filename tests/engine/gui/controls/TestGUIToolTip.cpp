/*
 * Checks when a tooltip appears, where it is placed, what it shows and which GUI system knows it.
 * A test gives the tooltip a cursor position and a window to serve; the tooltip looks up that
 * window's parameter with its own id, waits, and then starts its on goal. Time comes from a delta
 * the test sets before each Update, so no test has to sleep. Losing the window, moving too far or
 * a disabled parameter leads back to the hidden state.
 */
#include "engine/gui/WindowTestSupport.h"

#include "engine/engine/time/Timer.h"
#include "engine/gui/controls/GUIToolTip.h"
#include "engine/gui/elements/GUIText.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputStates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::MakeWindow;
using GUITest::Parse;

namespace
{
    // The slot gets the text by reference, so what it appends becomes part of what the tooltip
    // shows.
    class Texts : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        int32_t onQuery(GUIToolTip&, GUIWindow&, GUIToolTippParam&, std::wstring& text)
        {
            text += L"!";
            return 0;
        }
    };

    // A tooltip for id 1 with on and off goals and a
    // button whose parameter for id 1 shows "hint" at a fixed size of 100 by 33 pixels.
    class ToolTips : public ::testing::Test
    {
    protected:
        // params become attributes of TOOLTIP_PARAMS and children its inner elements, such as the
        // blend goals of the delayed hide.
        std::shared_ptr<GUIToolTip> MakeTip(const std::wstring& params, const std::wstring& children = L"")
        {
            auto tip = std::make_shared<GUIToolTip>(&system);
            tip->SetSharedPtr(tip);
            // The goals keep the shape the tooltip gives itself.
            for (const wchar_t* goal : {L"ANI_ON", L"ANI_OFF"})
                tip->GetAnimGoals()[goal] = std::make_shared<GUIAnimGoal>(
                    Parse(std::wstring(L"<ANIM_GOAL NAME=\"") + goal + L"\"/>"), tip.get());
            tip->Load(Parse(L"<WINDOW NAME=\"TIP\"><TOOLTIP_PARAMS TOOLTIP_ID=\"1\" " + params + L">" + children +
                            L"</TOOLTIP_PARAMS></WINDOW>"),
                      false, nullptr);
            // Starting at the off goal lets each test begin with a hidden tooltip.
            tip->SetStartGoal(L"ANI_OFF");
            return tip;
        }

        // param adds attributes to the parameter. Its id 1 matches the one in MakeTip; without a
        // match the tooltip does not serve the window.
        std::shared_ptr<GUIWindow> MakeButton(const std::wstring& param = L"")
        {
            auto button = MakeWindow(L"BUTTON", &system);
            button->LoadToolTipParams(
                Parse(L"<WINDOW_PARAMS><TOOLTIP_PARAMS><TOOLTIP_PARAM NAME=\"T\" TOOLTIP_ID=\"1\" "
                      L"FIT_TEXT=\"0\" TEXT=\"hint\" " +
                      param + L"/></TOOLTIP_PARAMS></WINDOW_PARAMS>"));
            return button;
        }

        void Step(GUIToolTip& tip, double seconds)
        {
            time.delta = seconds;
            tip.Update(time, true);
        }

        // A tooltip over the button after the cursor rested at (100, 100) for a second and a half.
        std::shared_ptr<GUIToolTip> RestedOn(const std::shared_ptr<GUIWindow>& button, const std::wstring& params)
        {
            // The cursor is placed before the window is set, so the wait runs at (100, 100) and
            // later moves are measured from there. Params must ask for a wait below 1.5 seconds,
            // or the tooltip is not shown yet on return.
            auto tip = MakeTip(params);
            tip->SetCursorPosition(cml::vector2f(100.0f, 100.0f));
            tip->SetToolTipWindow(button);
            Step(*tip, 1.5);
            return tip;
        }

        // Reduces the computed quad to an upright rectangle, so that tests can compare single
        // edges.
        RECTANGLE<float> Rect(GUIToolTip& tip)
        {
            QUAD<float> quad = tip.GetQuad();
            return tip.ComputeQuadUncached(quad, false).GetBoundingRect();
        }

        RECTANGLE<float> Screen() const { return system.GetScreenQuad().GetBoundingRect(); }

        GUISystem system;
        TimeMeasure time{0.0, 0.0};
    };
}

TEST_F(ToolTips, TheWaitComesFromTheParameterUnlessItIsNegative)
{
    struct Case
    {
        const wchar_t* tipWait;
        const wchar_t* paramWait;
        double shownAfter;
    };
    // The parameter's 0.5 beats the tooltip's 2.0, whereas -1.0 hands the choice back to the
    // tooltip and gives 2.0.
    const std::vector<Case> cases = {
        {L"0", L"0", 0.001},
        {L"2.0", L"0.5", 0.5},
        {L"2.0", L"-1.0", 2.0},
    };
    for (const Case& c : cases)
    {
        auto tip = MakeTip(std::wstring(L"WAITTIMER=\"") + c.tipWait + L"\"");
        auto button = MakeButton(std::wstring(L"WAITTIMER=\"") + c.paramWait + L"\"");
        tip->SetToolTipWindow(button);
        ASSERT_EQ(tip->GetServedWindow(), button);
        ASSERT_TRUE(tip->IsArmed());
        // For a wait of 0.5 the first step goes to 0.49, still hidden, and the next to 0.51,
        // shown. The case without a wait skips the first step, since 0.001 - 0.01 would be a
        // negative time.
        if (c.shownAfter > 0.01)
        {
            Step(*tip, c.shownAfter - 0.01);
            EXPECT_FALSE(tip->IsShown()) << c.paramWait;
        }
        Step(*tip, 0.02);
        EXPECT_TRUE(tip->IsShown()) << c.paramWait;
        EXPECT_EQ(tip->GetRunningRequest().goalName, L"ANI_ON");
    }
}

TEST_F(ToolTips, MovingTooFarHidesAndRestartsTheWait)
{
    auto tip = RestedOn(MakeButton(), L"WAITTIMER=\"1\" MAX_MOVE_DISTANCE=\"10\"");
    ASSERT_TRUE(tip->IsShown());
    // This is 11 from the resting place with 10 allowed, so the tooltip hides at once, without an
    // Update.
    tip->SetCursorPosition(cml::vector2f(111.0f, 100.0f));
    EXPECT_FALSE(tip->IsShown());
    // Uses up 0.6 of the new wait of 1 second. The next move, 19 further on, must set it back to
    // the full second instead of leaving 0.4.
    Step(*tip, 0.6);
    tip->SetCursorPosition(cml::vector2f(130.0f, 100.0f));
    EXPECT_DOUBLE_EQ(tip->GetRemainingWait(), 1.0) << "each move beyond restarts the wait";
    Step(*tip, 1.5);
    EXPECT_TRUE(tip->IsShown());
    // The tooltip stands 20 pixels to the right of the cursor: 130 + 20.
    EXPECT_NEAR(Rect(*tip).left, 150.0f, 0.5f) << "shown at the new place";
}

TEST_F(ToolTips, AMoveReachesTheWindowUnderTheCursorBeforeTheTooltips)
{
    auto button = MakeButton();
    auto tip = RestedOn(button, L"WAITTIMER=\"1\" MAX_MOVE_DISTANCE=\"10\"");
    ASSERT_TRUE(tip->IsShown());
    // What the moved-to window sees of the tooltip while it handles the move.
    struct Probe : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        GUIToolTip* tip = nullptr;
        std::vector<bool> tipShown;
        int32_t onMove(GUIWindow&, Cursor&, const cml::vector2f&, GUICursorEventProcessed&)
        {
            tipShown.push_back(tip->IsShown());
            return 0;
        }
    } probe;
    probe.tip = tip.get();
    button->CursorMove.connect(&probe, &Probe::onMove);
    // Making the button the hot window by hand directs the system's cursor move to it.
    system.SetHotWindow(button);
    Cursor cursor;
    ProcessedList list(L"TEST");
    // The move is 50 from the resting place, so the tooltip hides during this call. The probe can
    // only have seen it shown if the button was told first.
    system.CursorMove(cursor, cml::vector2f(150.0f, 100.0f), list);
    EXPECT_EQ(probe.tipShown, std::vector<bool>{true}) << "the window first, then the tooltips";
    EXPECT_FALSE(tip->IsShown()) << "the tooltip heard of the move too far";
    system.SetHotWindow(nullptr);
}

TEST_F(ToolTips, PlacementBesideTheCursorAndInsideTheScreen)
{
    const RECTANGLE<float> screen = Screen();
    // The first block needs 50 + 20 + 100 = 170 pixels of width, so on a narrower screen the edge
    // would alter its result.
    ASSERT_GT(screen.right - screen.left, 300.0f);
    {
        auto tip = MakeTip(L"WAITTIMER=\"0\"");
        tip->SetCursorPosition(cml::vector2f(50.0f, 60.0f));
        tip->SetToolTipWindow(MakeButton());
        Step(*tip, 0.1);
        const RECTANGLE<float> r = Rect(*tip);
        EXPECT_NEAR(r.left, screen.left + 70.0f, 0.5f);
        EXPECT_NEAR(r.top, screen.top + 80.0f, 0.5f);
        EXPECT_NEAR(r.right - r.left, 100.0f, 0.5f);
        EXPECT_NEAR(r.bottom - r.top, 33.0f, 0.5f);
    }
    // Only 30 pixels are left here, while offset and width need 20 + 100. The tooltip would end 90
    // pixels beyond the edge.
    const cml::vector2f nearRight(screen.right - 30.0f, 60.0f);
    {
        auto tip = MakeTip(L"WAITTIMER=\"0\"");
        tip->SetCursorPosition(nearRight);
        tip->SetToolTipWindow(MakeButton());
        Step(*tip, 0.1);
        EXPECT_NEAR(Rect(*tip).right, screen.right, 0.5f) << "pushed left onto the edge";
    }
    {
        // With the second anchor and offset the tooltip is not pushed to the edge but changes
        // sides: its right edge lies 5 left of the cursor. Vertically the usual offset holds, 60 +
        // 20 = 80.
        auto tip = MakeTip(L"WAITTIMER=\"0\" ANCHOR_RELATIV_AUSWEICH=\"1 0\" POS_OFFSET_ABSOLUT_AUSWEICH=\"-5 0\"");
        tip->SetCursorPosition(nearRight);
        tip->SetToolTipWindow(MakeButton());
        Step(*tip, 0.1);
        const RECTANGLE<float> r = Rect(*tip);
        EXPECT_NEAR(r.right, nearRight[0] - 5.0f, 0.5f);
        EXPECT_NEAR(r.top, 80.0f, 0.5f) << "the other axis keeps its offset";
    }
}

TEST_F(ToolTips, EnableAndDisabledParametersAndCopies)
{
    auto tip = MakeTip(L"WAITTIMER=\"0\"");
    auto button = MakeButton(L"ENABLE=\"0\"");
    tip->SetToolTipWindow(button);
    EXPECT_FALSE(tip->IsArmed());
    Step(*tip, 1.0);
    EXPECT_FALSE(tip->IsShown());
    GUIToolTippParam* param = button->GetToolTipParam(1);
    // The parameter is changed while the tooltip is serving the button, and the tooltip follows
    // without a new SetToolTipWindow. Enabling arms it but showing takes a Step; disabling hides
    // it at once.
    param->Load(Parse(L"<TOOLTIP_PARAM ENABLE=\"1\"/>"));
    EXPECT_TRUE(tip->IsArmed());
    Step(*tip, 0.1);
    EXPECT_TRUE(tip->IsShown());
    param->Load(Parse(L"<TOOLTIP_PARAM ENABLE=\"0\"/>"));
    EXPECT_FALSE(tip->IsArmed());
    EXPECT_FALSE(tip->IsShown());

    // A copy keeps the id but not the window its source is serving.
    std::shared_ptr<GUIWindow> copy = GUIWindow::CloneShared(tip, true);
    auto* copied = dynamic_cast<GUIToolTip*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetServedWindow(), nullptr);
    EXPECT_EQ(copied->toolTipId, 1u);

    // A window without a parameter for the id is not served.
    tip->SetToolTipWindow(MakeWindow(L"PLAIN", &system));
    EXPECT_EQ(tip->GetServedWindow(), nullptr);
}

TEST_F(ToolTips, TheSystemReachesOnlyLivingAttachedToolTips)
{
    auto button = MakeButton();
    system.AddTopLevelWindow(button);
    {
        // The list of the system does not keep a tooltip alive: leaving the scope destroys it and
        // removes its entry.
        auto gone = MakeTip(L"WAITTIMER=\"0\"");
        EXPECT_EQ(system.GetToolTips().size(), 1u);
    }
    EXPECT_TRUE(system.GetToolTips().empty());

    auto detached = MakeTip(L"WAITTIMER=\"0\"");
    detached->DetachGUISystem(&system);
    EXPECT_TRUE(system.GetToolTips().empty());
    // The button has a parameter for id 1, yet giving it the focus must not reach a detached
    // tooltip.
    system.SetFocusWindow(button);
    EXPECT_EQ(detached->GetServedWindow(), nullptr);

    // A tooltip outliving its system forgets it.
    std::shared_ptr<GUIToolTip> survivor;
    {
        GUISystem other;
        // The constructor alone registers the tooltip, without any loading.
        survivor = std::make_shared<GUIToolTip>(&other);
        EXPECT_EQ(other.GetToolTips().size(), 1u);
    }
    EXPECT_EQ(survivor->GetGUISystem(), nullptr);
    // The tooltip is destroyed after its system, which works only because it no longer points
    // there.
    survivor.reset();

    // Moving to another system moves the registration.
    auto moving = MakeTip(L"");
    // Declared after the tooltip and therefore destroyed before it, so the tooltip outlives this
    // system too.
    GUISystem other;
    moving->SetGUISystem(&other);
    EXPECT_TRUE(system.GetToolTips().empty());
    EXPECT_EQ(other.GetToolTips().size(), 1u);
}

TEST_F(ToolTips, EveryShowRemovesAWaitingDelayedHide)
{
    // The delay keeps the hide request waiting for a second, long enough for a new show to come in
    // between.
    auto tip = MakeTip(L"WAITTIMER=\"0\"", L"<BLENDGOAL_ON GOAL=\"ANI_ON\" SPEED=\"0\"/>"
                                           L"<BLENDGOAL_OFF GOAL=\"ANI_OFF\" SPEED=\"0\" DELAY=\"1\"/>");
    auto button = MakeButton();
    // Several rounds show that no request is left over from an earlier one.
    for (int round = 0; round < 3; ++round)
    {
        tip->SetToolTipWindow(button);
        Step(*tip, 0.1);
        ASSERT_TRUE(tip->IsShown());
        tip->SetToolTipWindow(nullptr);
        EXPECT_EQ(tip->GetDelayedRequests().size(), 1u);
        tip->SetToolTipWindow(button);
        Step(*tip, 0.1);
        EXPECT_TRUE(tip->GetDelayedRequests().empty()) << "round " << round;
        // Outlasts the delay of 1 second: a hide still waiting would now take effect and change
        // the goal to ANI_OFF.
        Step(*tip, 1.5);
        EXPECT_EQ(tip->GetCurrentGoalName(), L"ANI_ON") << "round " << round;
        tip->SetToolTipWindow(nullptr);
        // Lets this round's hide run out, so the next round starts hidden with nothing waiting.
        Step(*tip, 1.5);
    }
}

TEST_F(ToolTips, TextQuerySlotsChangeTheShownText)
{
    Texts texts;
    auto tip = MakeTip(L"WAITTIMER=\"0\"");
    // Connected before the tooltip is shown, so the slot can add its mark to "hint". The exact
    // match also fails if the mark is added twice.
    tip->TextQuery.connect(&texts, &Texts::onQuery);
    tip->SetToolTipWindow(MakeButton());
    Step(*tip, 0.1);
    std::wstring shown;
    EXPECT_EQ(tip->GetText(shown), L"hint!");
}
