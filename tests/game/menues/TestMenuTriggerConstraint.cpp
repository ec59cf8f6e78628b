/*
 * These tests build menu triggers from XML, feed them clicks, focus changes and key states, and
 * count the start, active and end signals that come back. The usual order is to build the trigger,
 * connect a recorder, call Activate, then alternate Tick and checkDoEvents. Connecting comes
 * before Activate because some triggers start inside that call. Tick moves the counter that
 * separates one step from the next, so the place of each Tick is part of what a test checks.
 * Window triggers are driven by emitting the window's own signals, key triggers by setting the key
 * state and then calling the matching onControl method.
 */
#include "game/menues/ActionTestSupport.h"

#include "engine/input/InputStates.h"

#include <gtest/gtest.h>

using MenuTest::ActionFixture;
using MenuTest::SignalRecorder;

namespace
{
    using TriggerPtr = std::shared_ptr<Menues::MenuTriggerConstraint>;
}

TEST_F(ActionFixture, AClickInTheActivationStepCountsOnlyWithTheFlank)
{
    struct Case
    {
        const wchar_t* flank;
        int starts;
    };
    for (const Case& c : {Case{L"0", 0}, Case{L"1", 1}})
    {
        TriggerPtr trigger = Trigger(std::wstring(L"<TRIGGER MODE=\"GUI_ACTION1\" CHECK_ONACTIVEFLANKE=\"") + c.flank +
                                     L"\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>");
        SignalRecorder record;
        record.Watch(*trigger);
        trigger->Activate();
        // No Tick stands between Activate and this click, so both fall in the same counter step.
        // Adding one would take the click out of the activation step and the two cases would no
        // longer test the flag.
        Click(L"W1");
        EXPECT_EQ(record.starts, c.starts) << "CHECK_ONACTIVEFLANKE " << c.flank;
        trigger->Deactivate();
    }
}

TEST_F(ActionFixture, AClickStartsAndTheNextCheckAfterTheCounterMovedEnds)
{
    TriggerPtr trigger = Trigger(L"<TRIGGER MODE=\"GUI_ACTION1\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>");
    SignalRecorder record;
    record.Watch(*trigger);
    trigger->Activate();
    EXPECT_EQ(record.starts, 0);
    // Leaves the activation step, so that the clicks below count without CHECK_ONACTIVEFLANKE
    // being set.
    Tick();
    Click(L"W1", Engine::CursorAction::ACTION2);
    EXPECT_EQ(record.starts, 0) << "ACTION2 is not asked for";
    Click(L"W1");
    EXPECT_EQ(record.starts, 1);
    EXPECT_TRUE(trigger->GetState());
    // Still the counter step of the click, so the trigger stays satisfied and sends no end. Only
    // the same call after the next Tick finds a step without a click and ends it.
    trigger->checkDoEvents(0.016);
    EXPECT_EQ(record.ends, 0) << "the frame check in the click's step clears the stamp";
    Tick();
    trigger->checkDoEvents(0.016);
    EXPECT_EQ(record.ends, 1);
    EXPECT_FALSE(trigger->GetState());
}

TEST_F(ActionFixture, ADoubleClickStaysSatisfiedUntilDeactivated)
{
    TriggerPtr trigger = Trigger(L"<TRIGGER MODE=\"GUI_ACTION1_DBL\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>");
    SignalRecorder record;
    record.Watch(*trigger);
    trigger->Activate();
    Tick();
    Win(L"W1")->DoubleClicked.emit(*Win(L"W1"), Engine::CursorAction::ACTION1);
    EXPECT_EQ(record.starts, 1);
    // Three new steps without another click give three active signals and no end, whereas a single
    // click would have ended at the first of them.
    for (int i = 0; i < 3; ++i)
    {
        Tick();
        trigger->checkDoEvents(0.016);
    }
    EXPECT_EQ(record.ends, 0);
    EXPECT_EQ(record.actives, 3);
}

TEST_F(ActionFixture, ModeNamesSetAndClearLeftToRight)
{
    // The names are applied in order: GUI_ACTION1 is set, GUI_FOCUS is added, then GUI_ACTION1 is
    // cleared again. The whole mode value is compared, so a bit left over would fail the test.
    TriggerPtr trigger = Trigger(L"<TRIGGER MODE=\"GUI_ACTION1 GUI_FOCUS !GUI_ACTION1\"/>");
    EXPECT_EQ(trigger->GetMode(), int32_t(Menues::MenuTriggerMode::GUI_FOCUS));
}

TEST_F(ActionFixture, InputCombosWaitForTheFirstControlStartWhenAsked)
{
    struct Case
    {
        bool wait;
        int startsAtPress;
        int startsAtHold;
    };
    // With waiting on, the press gives 0 starts and the following hold gives the first. With
    // waiting off, the press already gives 1, and the hold must leave it at 1 instead of starting
    // again.
    for (const Case& c : {Case{true, 0, 1}, Case{false, 1, 1}})
    {
        manager->TRIGGERS_WAIT_FOR_INITIAL_INPUT = c.wait;
        TriggerPtr trigger = Trigger(L"<TRIGGER MODE=\"INPUT_CONTROL\"><INPUTCOMBO>\"|K|\"</INPUTCOMBO></TRIGGER>");
        SignalRecorder record;
        record.Watch(*trigger);
        trigger->Activate();
        Engine::ProcessedList list(L"test");
        Press(L"K");
        trigger->onControlStart(*Control(L"K"), list);
        EXPECT_EQ(record.starts, c.startsAtPress) << "wait " << c.wait;
        Hold(L"K");
        trigger->onControlUpdate(*Control(L"K"), list);
        EXPECT_EQ(record.starts, c.startsAtHold) << "wait " << c.wait;
        // The key state belongs to the fixture and outlives the trigger of this round. K has to be
        // up before the next Activate, since a key held at that moment does not count until it is
        // pressed anew.
        Release(L"K");
        trigger->onControlStop(*Control(L"K"), list);
        trigger->Deactivate();
    }
}

TEST_F(ActionFixture, AKeyHeldAtActivationNeverCountsUntilPressedAgain)
{
    manager->TRIGGERS_WAIT_FOR_INITIAL_INPUT = false;
    TriggerPtr trigger = Trigger(L"<TRIGGER MODE=\"INPUT_CONTROL\"><INPUTCOMBO>\"|K|\"</INPUTCOMBO></TRIGGER>");
    SignalRecorder record;
    record.Watch(*trigger);
    // Pressing before Activate is the point of the test: the later hold update must not be taken
    // for a fresh press.
    Press(L"K");
    trigger->Activate();
    Engine::ProcessedList list(L"test");
    Hold(L"K");
    trigger->onControlUpdate(*Control(L"K"), list);
    EXPECT_EQ(record.starts, 0);
    // The trigger gets no onControlStop here. The release and new press in the key state, followed
    // by onControlStart, are enough for the combo to count.
    Release(L"K");
    Press(L"K");
    trigger->onControlStart(*Control(L"K"), list);
    EXPECT_EQ(record.starts, 1);
}

TEST_F(ActionFixture, ControlStartMarksTheListChangedOnlyOnAChange)
{
    manager->TRIGGERS_WAIT_FOR_INITIAL_INPUT = false;
    TriggerPtr trigger = Trigger(L"<TRIGGER MODE=\"INPUT_CONTROL\"><INPUTCOMBO>\"|K|\"</INPUTCOMBO></TRIGGER>");
    trigger->Activate();
    Engine::ProcessedList list(L"test");
    // L is not part of the combo, so the list must stay unmarked. This half comes first because
    // both halves share one list, and a mark left by K would spoil the check.
    Press(L"L");
    EXPECT_FALSE(trigger->onControlStart(*Control(L"L"), list)) << "never consumed";
    EXPECT_FALSE(list.IsChanged());
    Press(L"K");
    trigger->onControlStart(*Control(L"K"), list);
    EXPECT_TRUE(list.IsChanged());
}

TEST_F(ActionFixture, SubTriggersCombineAndReportTheLastSatisfiedId)
{
    struct Case
    {
        const wchar_t* andText;
        bool clickSecond;
        bool state;
        const wchar_t* id;
    };
    // With AND 0 one satisfied child is enough: W1 alone reports A, both report B, the later of
    // the two. With AND 1 a click on W1 alone leaves the parent unsatisfied. The parent's own id
    // OWN is expected in none of the cases.
    for (const Case& c : {Case{L"0", false, true, L"A"}, Case{L"0", true, true, L"B"}, Case{L"1", false, false, L""},
                          Case{L"1", true, true, L"B"}})
    {
        TriggerPtr trigger =
            Trigger(std::wstring(L"<TRIGGER AND=\"") + c.andText +
                    L"\" ID_VALUE=\"OWN\">"
                    L"<TRIGGER ID_VALUE=\"A\" MODE=\"GUI_ACTION1_DBL\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS>"
                    L"</TRIGGER><TRIGGER ID_VALUE=\"B\" MODE=\"GUI_ACTION1_DBL\"><GUIWINDOWS>\"|W2|\""
                    L"</GUIWINDOWS></TRIGGER></TRIGGER>");
        // The children use double clicks because those stay satisfied across the Tick before the
        // check. Single clicks would have ended by then.
        trigger->Activate();
        Tick();
        Win(L"W1")->DoubleClicked.emit(*Win(L"W1"), Engine::CursorAction::ACTION1);
        if (c.clickSecond)
            Win(L"W2")->DoubleClicked.emit(*Win(L"W2"), Engine::CursorAction::ACTION1);
        Tick();
        trigger->checkDoEvents(0.016);
        EXPECT_EQ(trigger->GetState(), c.state) << "AND " << c.andText << " second " << c.clickSecond;
        // The id is compared only for a satisfied trigger, so the empty id in the third case is a
        // placeholder that is not checked.
        if (c.state)
        {
            EXPECT_EQ(trigger->GetCurrentId(), c.id);
        }
        trigger->Deactivate();
    }
}

TEST_F(ActionFixture, AToggleOnAKeyComboFlipsOnPressesAndStartsOffWhenAsked)
{
    manager->TRIGGERS_WAIT_FOR_INITIAL_INPUT = false;
    const auto trigger = std::dynamic_pointer_cast<Menues::ToggleMenuTriggerConstraint>(
        Trigger(L"<TRIGGER TYPE=\"TOGGLE\" MODE=\"INPUT_CONTROL\" CHANGE_TRIGGER_ONACTIVATE=\"T_FALSE\">"
                L"<INPUTCOMBO>\"|K|\"</INPUTCOMBO></TRIGGER>"));
    // The cast gives null if the XML produced another kind of trigger, and the assertion stops the
    // test before the pointer is used.
    ASSERT_TRUE(trigger);
    SignalRecorder record;
    record.Watch(*trigger);
    Engine::ProcessedList list(L"test");
    // Round 0 presses three times: on (start 1), off (end 1), on (start 2), and is deactivated
    // while on. Round 1 must begin at off, so its single press turns the toggle on and gives start
    // 3. Had the old state survived, that press would have switched it off.
    for (int round = 0; round < 2; ++round)
    {
        Tick();
        trigger->Activate();
        Press(L"K");
        trigger->onControlStart(*Control(L"K"), list);
        EXPECT_TRUE(trigger->GetToggleState()) << "round " << round;
        Release(L"K");
        trigger->onControlStop(*Control(L"K"), list);
        EXPECT_TRUE(trigger->GetToggleState()) << "a release changes nothing";
        if (round == 0)
        {
            Press(L"K");
            trigger->onControlStart(*Control(L"K"), list);
            EXPECT_FALSE(trigger->GetToggleState());
            EXPECT_EQ(record.ends, 1);
            Release(L"K");
            trigger->onControlStop(*Control(L"K"), list);
            Press(L"K");
            trigger->onControlStart(*Control(L"K"), list);
            EXPECT_TRUE(trigger->GetToggleState());
            Release(L"K");
        }
        trigger->Deactivate();
    }
    EXPECT_EQ(record.starts, 3) << "T_FALSE: the second activation starts from off again";
}

TEST_F(ActionFixture, AToggleWithOnlyActivationCombosFlipsOnceAndStays)
{
    const auto trigger = std::dynamic_pointer_cast<Menues::ToggleMenuTriggerConstraint>(
        Trigger(L"<TRIGGER TYPE=\"TOGGLE\" MODE=\"INPUT_CONTROL\"><INPUTCOMBO_ACTIVATION>\"|K|\""
                L"</INPUTCOMBO_ACTIVATION></TRIGGER>"));
    ASSERT_TRUE(trigger);
    // K is not pressed anywhere in this test; the activation alone flips the toggle. The checks in
    // the following steps must not flip it back.
    trigger->Activate();
    EXPECT_TRUE(trigger->GetToggleState());
    for (int i = 0; i < 3; ++i)
    {
        Tick();
        trigger->checkDoEvents(0.016);
        EXPECT_TRUE(trigger->GetToggleState());
    }
}

TEST_F(ActionFixture, TheNullTriggerStartsAtEveryActivationAndStaysActive)
{
    TriggerPtr trigger = Trigger(L"<TRIGGER TYPE=\"NULL\" ID_VALUE=\"N\"/>");
    SignalRecorder record;
    record.Watch(*trigger);
    // Each round gives one start from the activation and one active signal from the check, hence 3
    // of both.
    for (int i = 0; i < 3; ++i)
    {
        trigger->Activate();
        trigger->checkDoEvents(0.016);
        trigger->Deactivate();
    }
    EXPECT_EQ(record.starts, 3);
    EXPECT_EQ(record.actives, 3);
    EXPECT_EQ(record.lastId, L"N");
}

TEST_F(ActionFixture, APrefabCopyReportsAnEmptyIdUnlessItsNodeGivesOne)
{
    Load(L"<M><PREFAB><TRIGGERS><TRIGGER NAME=\"P\" TYPE=\"NULL\" ID_VALUE=\"X\"/></TRIGGERS></PREFAB></M>");
    // Deduction turns the string literals into pointers, so both pairs have the same type and fit
    // one initializer list despite their different lengths.
    for (const auto& [xml, id] : {std::pair{L"<TRIGGER TYPE=\"NULL\" PREFAB=\"P\"/>", L""},
                                  std::pair{L"<TRIGGER TYPE=\"NULL\" PREFAB=\"P\" ID_VALUE=\"Y\"/>", L"Y"}})
    {
        TriggerPtr trigger = Trigger(xml);
        SignalRecorder record;
        record.Watch(*trigger);
        trigger->Activate();
        EXPECT_EQ(record.lastId, id);
        // Clone hands back a raw pointer that the test owns and deletes. The copy's id is empty in
        // both rounds, even where the source trigger was given Y.
        std::unique_ptr<Menues::MenuTriggerConstraint> clone(trigger->Clone());
        EXPECT_TRUE(clone->ID_VALUE.empty());
    }
}

TEST_F(ActionFixture, ATriggerWhoseWindowsAreAllMissingNeverFires)
{
    // A window list whose names are not found must not be treated like a trigger without
    // conditions: this one stays silent, while the bare trigger starts on activation.
    TriggerPtr lost = Trigger(L"<TRIGGER MODE=\"GUI_ACTION1\"><GUIWINDOWS>\"|NO_SUCH_BUTTON|\"</GUIWINDOWS></TRIGGER>");
    TriggerPtr empty = Trigger(L"<TRIGGER/>");
    SignalRecorder lostRecord;
    SignalRecorder emptyRecord;
    lostRecord.Watch(*lost);
    emptyRecord.Watch(*empty);
    lost->Activate();
    empty->Activate();
    Tick();
    lost->checkDoEvents(0.016);
    EXPECT_EQ(lostRecord.starts, 0);
    EXPECT_FALSE(lost->GetState());
    EXPECT_EQ(emptyRecord.starts, 1) << "no MODE: always satisfied";
}

TEST_F(ActionFixture, FocusFiresOnceTheWindowHeldItLongEnough)
{
    TriggerPtr trigger =
        Trigger(L"<TRIGGER MODE=\"GUI_FOCUS\" FOCUS_TIME=\"0.5\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>");
    SignalRecorder record;
    record.Watch(*trigger);
    trigger->Activate();
    // The focus time is written by hand, so no real time has to pass. At 0 it lies below
    // FOCUS_TIME, and gaining focus alone starts nothing.
    Win(L"W1")->GetDrawState().focusTime = 0.0f;
    Tick();
    Win(L"W1")->FocusGained.emit(*Win(L"W1"));
    EXPECT_EQ(record.starts, 0);
    Win(L"W1")->GetDrawState().focusTime = 0.5f;
    Tick();
    // No window signal announces that the time is reached, so the check has to notice it. The end
    // below comes straight from FocusLost, without a check.
    trigger->checkDoEvents(0.5);
    EXPECT_EQ(record.starts, 1);
    Tick();
    Win(L"W1")->FocusLost.emit(*Win(L"W1"));
    EXPECT_EQ(record.ends, 1);
}

TEST_F(ActionFixture, ASecondEvaluationWithinOneCounterStepIsFree)
{
    TriggerPtr trigger = Trigger(L"<TRIGGER MODE=\"GUI_ACTION1_DBL\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>");
    trigger->Activate();
    Tick();
    trigger->checkDoEvents(0.016);
    // The count is taken after the first check of this step, and the test compares against it
    // rather than a fixed number. The second check must leave it unchanged, and the one after the
    // next Tick must add exactly 1.
    const uint64_t evaluations = trigger->GetEvaluationCount();
    trigger->checkDoEvents(0.016);
    EXPECT_EQ(trigger->GetEvaluationCount(), evaluations);
    Tick();
    trigger->checkDoEvents(0.016);
    EXPECT_EQ(trigger->GetEvaluationCount(), evaluations + 1);
}

namespace
{
    // Starts and ends only: a trigger that nobody hears announce itself may settle.
    struct TestTriggerEdgeRecorder : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // ActiveSignal is left out on purpose: connecting it would give the trigger a listener for
        // each check and keep it from settling.
        void Watch(Menues::MenuTriggerConstraint& trigger)
        {
            trigger.StartSignal.connect(this, &TestTriggerEdgeRecorder::onStart);
            trigger.EndSignal.connect(this, &TestTriggerEdgeRecorder::onEnd);
        }
        int32_t onStart(const std::wstring&)
        {
            ++starts;
            return 0;
        }
        int32_t onEnd(const std::wstring&)
        {
            ++ends;
            return 0;
        }
        int starts = 0;
        int ends = 0;
    };
}

TEST_F(ActionFixture, ASettledTriggerStillAnswersEveryChangeOfItsSources)
{
    // Satisfied by a double click, it settles while nobody listens to its active signal.
    TriggerPtr trigger = Trigger(L"<TRIGGER MODE=\"GUI_ACTION1_DBL\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>");
    TestTriggerEdgeRecorder edges;
    edges.Watch(*trigger);
    trigger->Activate();
    // One Tick and one check per round, so the argument is also the number of counter steps and of
    // checks.
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            Tick();
            trigger->checkDoEvents(0.016);
        }
    };
    frames(3);
    Win(L"W1")->DoubleClicked.emit(*Win(L"W1"), Engine::CursorAction::ACTION1);
    EXPECT_EQ(edges.starts, 1);
    frames(3);

    // A listener that comes later hears it in every check.
    SignalRecorder late;
    trigger->ActiveSignal.connect(&late, &SignalRecorder::onActive);
    frames(2);
    EXPECT_EQ(late.actives, 2);
    // Takes the only active listener away again, so the rest of the test runs without one.
    trigger->ActiveSignal.disconnect(&late);

    // Switched off while satisfied, its next check ends it.
    trigger->Deactivate();
    frames(1);
    EXPECT_EQ(edges.ends, 1);
    EXPECT_FALSE(trigger->GetState());

    // Each check of a new counter step still counts as an evaluation while it is on.
    trigger->Activate();
    frames(2);
    const uint64_t evaluations = trigger->GetEvaluationCount();
    frames(3);
    EXPECT_EQ(trigger->GetEvaluationCount(), evaluations + 3);
}
