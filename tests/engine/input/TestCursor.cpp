/*
 * Feeds starts, updates and stops of input controls to a cursor and checks whom it calls, which
 * action values it keeps and where it puts the pointer. CursorTest listens to the cursor's signals
 * while two recording receivers write into the same log, so the order of entries is the order of
 * calls. The helpers fill a control's state first and then call the cursor, which takes its values
 * from that state. Receivers mark the processed list, and the signal handlers read that mark to
 * add "(gui)" to their entry.
 */
#include "InputFakes.h"

#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/input/Cursor.h"
#include "engine/input/ICursorReceiver.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Engine;
using InputFakes::Parse;

namespace
{
    // Notes each cursor call it takes and marks the list, as a GUI system that takes events does.
    class RecordingGUISystem : public ICursorReceiver
    {
    public:
        RecordingGUISystem(std::vector<std::wstring>& log, const std::wstring& name) : log(log), name(name) {}

        void CursorStartDBL(Cursor&, const CursorAction::Enumeration& a, ProcessedList& l) override
        {
            note(L"dbl", a, l);
        }
        void CursorStart(Cursor&, const CursorAction::Enumeration& a, ProcessedList& l) override
        {
            note(L"start", a, l);
        }
        void CursorHold(Cursor&, const CursorAction::Enumeration& a, ProcessedList& l) override { note(L"hold", a, l); }
        void CursorStop(Cursor&, const CursorAction::Enumeration& a, ProcessedList& l) override { note(L"stop", a, l); }
        void CursorMove(Cursor&, const cml::vector2f&, ProcessedList& list) override
        {
            log.push_back(name + L" move");
            // The mark tells handlers called later with the same list that a GUI system has taken
            // the event.
            list.Process(L"GUISYSTEM");
        }

        void note(const std::wstring& what, CursorAction::Enumeration action, ProcessedList& list)
        {
            log.push_back(name + L" " + what + L" " + CursorAction::ToString(action));
            list.Process(L"GUISYSTEM");
        }

        // A reference, so the receivers of one cursor share a log, which must outlive them.
        std::vector<std::wstring>& log;
        std::wstring name;
    };

    // A cursor whose GUI calls reach two recording receivers, the default one first.
    class TestedCursor : public Cursor
    {
    public:
        explicit TestedCursor(std::vector<std::wstring>& log) : main(log, L"MAIN"), extra(log, L"EXTRA")
        {
            // The extra receiver is registered before the default is set, yet the default is
            // expected first: its place doesn't depend on the order of registration.
            AddReceiver(extra);
            SetDefaultReceiver(&main);
        }

        RecordingGUISystem main;
        RecordingGUISystem extra;
    };

    class CursorTest : public InputFakes::EngineInputs, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    protected:
        void SetUp() override
        {
            // The fake inputs must be active before the cursor is positioned, since SetPosition
            // places the pointer through the mouse input.
            EngineInputs::SetUp();
            cursor.StartDBLSignal.connect(this, &CursorTest::onDbl);
            cursor.StartSignal.connect(this, &CursorTest::onStart);
            cursor.HoldSignal.connect(this, &CursorTest::onHold);
            cursor.StopSignal.connect(this, &CursorTest::onStop);
            cursor.MoveSignal.connect(this, &CursorTest::onMove);
            cursor.SetBounds(800, 600);
            cursor.SetPosition(cml::vector2f(400.0f, 300.0f));
            // Setting the position has already written to the log and to the list of placements,
            // so both are emptied for the test.
            log.clear();
            mouseInput->placed.clear();
        }

        void TearDown() override
        {
            // A test that calls Init registers the cursor with the engine's manager, which
            // outlives this fixture; the cursor is taken out while it still exists.
            engine->GetInputControllerManager()->RemoveControlElement(&cursor);
            EngineInputs::TearDown();
        }

        // A control of that name starting at tick with value, as its check would start it.
        void Start(InputControl& control, uint32_t tick, float value = 1.0f)
        {
            InputControlState& state = control.GetState();
            state.active = true;
            // The former start is kept before it is overwritten, because double starts are told by
            // the distance between the two ticks.
            state.previousStartTick = state.startTick;
            state.startTick = tick;
            state.value = value;
            // Marks left from an earlier event would otherwise carry over into this one.
            state.processed.Clear();
            ProcessedList list(L"TEST");
            cursor.onControlStart(control, list);
        }

        void Stop(InputControl& control)
        {
            // The start ticks stay as they are, so a later start can still be measured against the
            // last one.
            InputControlState& state = control.GetState();
            state.active = false;
            state.value = 0.0f;
            state.processed.Clear();
            ProcessedList list(L"TEST");
            cursor.onControlStop(control, list);
        }

        void Update(InputControl& control, float value, float position = 0.0f)
        {
            // Changes neither the active flag nor the ticks: to the cursor the control is still
            // the one that started.
            control.GetState().value = value;
            control.GetState().position = position;
            control.GetState().processed.Clear();
            ProcessedList list(L"TEST");
            cursor.onControlUpdate(control, list);
        }

        InputControl& Control(const std::wstring& name)
        {
            // Held by pointer, so references handed out earlier stay valid when the vector grows.
            // A repeated name gives a new control with a fresh state.
            controls.push_back(std::make_unique<InputControl>(nullptr));
            controls.back()->SetName(name);
            return *controls.back();
        }

        // Only what the cursor's own signals said, with whether a GUI system took it first.
        std::vector<std::wstring> Signals() const
        {
            std::vector<std::wstring> signals;
            for (const std::wstring& entry : log)
                if (entry.rfind(L"MAIN", 0) != 0 && entry.rfind(L"EXTRA", 0) != 0)
                    signals.push_back(entry);
            return signals;
        }

    public:
        int32_t onDbl(Cursor&, const CursorAction::Enumeration& a, ProcessedList& l) { return note(L"DBL", a, l); }
        int32_t onStart(Cursor&, const CursorAction::Enumeration& a, ProcessedList& l) { return note(L"START", a, l); }
        int32_t onHold(Cursor&, const CursorAction::Enumeration& a, ProcessedList& l) { return note(L"HOLD", a, l); }
        int32_t onStop(Cursor&, const CursorAction::Enumeration& a, ProcessedList& l) { return note(L"STOP", a, l); }
        int32_t onMove(Cursor&, const cml::vector2f&, ProcessedList& list)
        {
            // The label tells a move made by SetPosition from one made by a control.
            log.push_back(list.GetLabel() == L"SetPositionAtCursor" ? L"PLACED" : L"MOVE");
            return 0;
        }

        int32_t note(const std::wstring& what, CursorAction::Enumeration action, ProcessedList& list)
        {
            const bool taken = list.GetCount(L"GUISYSTEM") != 0;
            log.push_back(what + L" " + CursorAction::ToString(action) + (taken ? L" (gui)" : L""));
            return 0;
        }

    protected:
        // Declared before the cursor, which keeps a reference to it, so it is built first and
        // destroyed last of the two.
        std::vector<std::wstring> log;
        TestedCursor cursor{log};
        std::vector<std::unique_ptr<InputControl>> controls;
    };
}

TEST_F(CursorTest, DoubleStartsFollowTheBindingsSettings)
{
    struct Case
    {
        const wchar_t* binding;
        std::vector<std::wstring> expected;
    };
    // Left open on purpose: each case closes the element with its own attributes.
    const std::wstring action = L"<INPUT_ACTION INPUT_CONTROL=\"CLICK\" ACTION=\"ACTION2\"";
    // The starts come 200 ticks apart. With a limit of 250 the second is a double and uses up the
    // pair, so the third counts as single again and the fourth is a double. A limit of 0 allows
    // none.
    const Case cases[] = {
        {L" DBL_START_TICKS=\"250\"/>",
         {L"START ACTION2", L"DBL ACTION2", L"START ACTION2", L"START ACTION2", L"DBL ACTION2", L"START ACTION2"}},
        {L" SEND_DBL_NORMAL_STARTS=\"0\"/>", {L"START ACTION2", L"DBL ACTION2", L"START ACTION2", L"DBL ACTION2"}},
        {L" DBL_START_TICKS=\"0\"/>", {L"START ACTION2", L"START ACTION2", L"START ACTION2", L"START ACTION2"}},
        {L" SEND_DBL_STARTS=\"0\"/>", {L"START ACTION2", L"START ACTION2", L"START ACTION2", L"START ACTION2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.binding, c.binding + wcslen(c.binding)));
        // Takes the calls of the new cursor's own receivers, while its signals go to the fixture's
        // log through the connections below.
        std::vector<std::wstring> log2;
        TestedCursor fresh(log2);
        fresh.StartSignal.connect(this, &CursorTest::onStart);
        fresh.StartDBLSignal.connect(this, &CursorTest::onDbl);
        fresh.Load(Parse(L"<CURSOR CLEAR_DEFAULTS=\"1\" AUTO_SEND_GUI=\"NONE\">" + action + c.binding + L"</CURSOR>"));
        log.clear();
        // A new control for each case, so the last tick of one case can't turn the first start of
        // the next into a double.
        InputControl& click = Control(L"CLICK");
        // Without DBL_START_TICKS the mouse input's double-click time counts.
        mouseInput->doubleClickTime = 250;
        for (uint32_t tick : {10000u, 10200u, 10400u, 10600u})
        {
            // Written out because Start would call the fixture's cursor instead of the fresh one.
            InputControlState& state = click.GetState();
            state.previousStartTick = state.startTick;
            state.startTick = tick;
            state.processed.Clear();
            ProcessedList list(L"TEST");
            fresh.onControlStart(click, list);
        }
        EXPECT_EQ(Signals(), c.expected);
    }
}

TEST_F(CursorTest, ActionValuesAreClampedByMagnitudeAndEndWithTheStop)
{
    cursor.Load(Parse(L"<CURSOR CLEAR_DEFAULTS=\"1\"><INPUT_ACTION INPUT_CONTROL=\"WHEEL\" ACTION=\"ACTIONUP\" "
                      L"MIN_VALUE=\"0.5\" MAX_VALUE=\"2\" MULTIPLY_BY_TIME_FAKTOR=\"3\" "
                      L"MIN_MULTIPLY_BY_TIME_VALUE=\"1\"/></CURSOR>"));
    InputControl& wheel = Control(L"WHEEL");
    // Makes the time factor 3 × 0.5 = 1.5 for the whole test.
    cursor.SetTimeDelta(0.5f);
    // The limits of 0.5 and 2 apply to the magnitude and the sign is kept: -3 becomes -2 and 0.1
    // becomes 0.5, while 1.5 lies between them and passes unchanged.
    const std::pair<float, float> cases[] = {{-3.0f, -2.0f}, {0.1f, 0.5f}, {1.5f, 1.5f}};
    for (const auto& [value, expected] : cases)
    {
        Start(wheel, 50000, value);
        EXPECT_FLOAT_EQ(cursor.GetActionValue(CursorAction::ACTIONUP), expected) << value;
    }
    // 1.5 × (3 × 0.5)
    EXPECT_FLOAT_EQ(cursor.GetActionValueTimeScaled(CursorAction::ACTIONUP), 2.25f);
    Stop(wheel);
    EXPECT_FLOAT_EQ(cursor.GetActionValue(CursorAction::ACTIONUP), 0.0f);
    EXPECT_FLOAT_EQ(cursor.GetActionValueTimeScaled(CursorAction::ACTIONUP), 0.0f);

    Start(wheel, 60000, 2.0f);
    EXPECT_FLOAT_EQ(cursor.GetActionValueTimeScaled(CursorAction::ACTIONUP), 3.0f);
    // A value of exactly 0 scales to 0 whatever the minimum.
    Update(wheel, 0.0f);
    EXPECT_FLOAT_EQ(cursor.GetActionValueTimeScaled(CursorAction::ACTIONUP), 0.0f);
    // The plain value is still raised to the minimum of 0.5, even though the scaled one is 0.
    EXPECT_FLOAT_EQ(cursor.GetActionValue(CursorAction::ACTIONUP), 0.5f);
}

TEST_F(CursorTest, MovesStayWithinTheBoundsAndReportTheMovementMade)
{
    struct Case
    {
        const wchar_t* control;
        float value;
        float position;
        cml::vector2f start;
        cml::vector2f end;
        cml::vector2f delta;
        // -1 stands for the axis the control doesn't move, so the pointer is placed along one axis
        // only.
        std::pair<int, int> placed;
    };
    // The delta is the way really made: 790 + 30 stops at 800 and reports 10, not 30. The
    // placement drops the fraction, so 120.7 becomes 120. In the last row 100 × 0.25 = 25 would
    // lead to 615 and ends at 600.
    const Case cases[] = {
        {L"CURSOR_X_WO_TIME", 30, 0, {790, 300}, {800, 300}, {10, 0}, {800, -1}},
        {L"CURSOR_X_WO_TIME", -30, 0, {10, 300}, {0, 300}, {-10, 0}, {0, -1}},
        {L"CURSOR_X_WO_TIME", 10, 0, {790, 300}, {800, 300}, {10, 0}, {800, -1}},
        {L"CURSOR_ABS_X", 0, 1000, {300, 300}, {800, 300}, {500, 0}, {800, -1}},
        {L"CURSOR_ABS_Y", 0, 120.7f, {300, 300}, {300, 120.7f}, {0, -179.3f}, {-1, 120}},
        // 100 a second for the 0.25 s of the latest input step.
        {L"CURSOR_Y", 100, 0, {300, 590}, {300, 600}, {0, 10}, {-1, 600}},
    };
    cursor.SetTimeDelta(0.25f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.control) + L" " + std::to_wstring(c.value));
        cursor.SetPosition(c.start);
        // Placing the cursor at its start is itself noted in both lists, so they are emptied
        // before the move under test.
        mouseInput->placed.clear();
        log.clear();
        InputControl& control = Control(c.control);
        // Set ahead of Start, which fills in the value but not the position the absolute controls
        // read.
        control.GetState().position = c.position;
        Start(control, 1000, c.value);
        EXPECT_FLOAT_EQ(cursor.GetPosition()[0], c.end[0]);
        EXPECT_FLOAT_EQ(cursor.GetPosition()[1], c.end[1]);
        EXPECT_FLOAT_EQ(cursor.GetDelta()[0], c.delta[0]);
        // Compared with a tolerance, as 120.7 - 300 isn't exact in float.
        EXPECT_NEAR(cursor.GetDelta()[1], c.delta[1], 1e-4);
        EXPECT_EQ(mouseInput->placed, (std::vector<std::pair<int, int>>{c.placed}));
        EXPECT_EQ(log, (std::vector<std::wstring>{L"MAIN move", L"EXTRA move", L"MOVE"}));
    }

    // SetPosition places without clamping and announces the move with its own list.
    mouseInput->placed.clear();
    log.clear();
    cursor.SetPosition(cml::vector2f(-20.0f, 900.0f));
    EXPECT_FLOAT_EQ(cursor.GetPosition()[0], -20.0f);
    EXPECT_FLOAT_EQ(cursor.GetPosition()[1], 900.0f);
    EXPECT_EQ(mouseInput->placed, (std::vector<std::pair<int, int>>{{-20, 900}}));
    EXPECT_EQ(Signals(), (std::vector<std::wstring>{L"PLACED"}));
    // Far beyond any pixel: the system pointer goes to the edge of the int range.
    cursor.SetPosition(cml::vector2f(3e9f, -3e9f));
    // The lowest int is written as a difference because 2147483648 doesn't fit into an int before
    // the minus is applied.
    EXPECT_EQ(mouseInput->placed.back(), (std::pair<int, int>{2147483647, -2147483647 - 1}));
}

TEST_F(CursorTest, FollowsTheDisplayFromInitOnAndClampsOnlyOnTheNextMove)
{
    Display* display = engine->GetDisplay();
    const DisplayModeFullscreen before = display->GetCurrentMode();
    // Init puts the cursor in the middle of the display and makes it known to the engine's
    // controller manager, which the end of this test relies on.
    ASSERT_TRUE(cursor.Init());
    EXPECT_FLOAT_EQ(cursor.GetPosition()[0], before.width * 0.5f);
    EXPECT_FLOAT_EQ(cursor.GetPosition()[1], before.height * 0.5f);
    cursor.SetPosition(cml::vector2f(700.0f, 500.0f));

    DisplayModeFullscreen smaller = before;
    smaller.width = 400;
    smaller.height = 300;
    // Sent by hand, so the cursor hears of a smaller mode without the display switching. The new
    // bounds apply at once, but the position isn't touched.
    display->modeChangedSignal.emit(smaller);
    EXPECT_FLOAT_EQ(cursor.GetPosition()[0], 700.0f);
    EXPECT_FLOAT_EQ(cursor.GetPosition()[1], 500.0f);

    Start(Control(L"CURSOR_X_WO_TIME"), 1000, 1.0f);
    // 700 + 1 is pulled back to 400, while y stays at 500 although the new height is 300: a move
    // clamps just the axis it changes.
    EXPECT_FLOAT_EQ(cursor.GetPosition()[0], 400.0f);
    EXPECT_FLOAT_EQ(cursor.GetPosition()[1], 500.0f);

    // Registered as a control element: a control of the engine's manager reaches it.
    log.clear();
    // Goes through the manager instead of calling the cursor directly, so the entry appears only
    // if Init registered the cursor.
    InputControl viaManager(engine->GetInputControllerManager());
    viaManager.SetName(L"CURSOR_ACTION_3");
    viaManager.GetState().startTick = 1000;
    ProcessedList list(L"TEST");
    engine->GetInputControllerManager()->onControlStart(viaManager, list);
    EXPECT_EQ(Signals(), (std::vector<std::wstring>{L"START ACTION3 (gui)"}));
}

TEST_F(CursorTest, StopsAreHandledOnceAndUpdatesFromZeroStart)
{
    InputControl& click = Control(L"CURSOR_ACTION_1");
    Start(click, 1000, 0.0f);
    Update(click, 0.0f);
    // The value before this update is still 0, so it counts as a start, as did the update before
    // it. The next one comes from 3 and is a hold.
    Update(click, 3.0f);
    Update(click, 4.0f);
    click.GetState().active = false;
    ProcessedList list(L"TEST");
    cursor.onControlStop(click, list);
    // The first stop has already ended the action, so this one adds no entry.
    cursor.onControlStop(click, list);
    EXPECT_EQ(Signals(),
              (std::vector<std::wstring>{L"START ACTION1 (gui)", L"START ACTION1 (gui)", L"START ACTION1 (gui)",
                                         L"HOLD ACTION1 (gui)", L"STOP ACTION1 (gui)"}));
}

TEST_F(CursorTest, GUISendingChoosesTheGUISystemsButTheSignalsAlwaysFire)
{
    struct Case
    {
        const wchar_t* setting;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {L"ALL", {L"MAIN start ACTION1", L"EXTRA start ACTION1", L"START ACTION1 (gui)"}},
        {L"ONLY_STD", {L"MAIN start ACTION1", L"START ACTION1 (gui)"}},
        {L"NONE", {L"START ACTION1"}},
        // Neither a name nor a number reads as 0; an undeclared number as the last name.
        {L"SOMETIMES", {L"START ACTION1"}},
        {L"7", {L"MAIN start ACTION1", L"START ACTION1 (gui)"}},
    };
    for (const Case& c : cases)
    {
        // The defaults aren't cleared, so the standard binding of CURSOR_ACTION_1 is there in
        // every case.
        cursor.Load(Parse(std::wstring(L"<CURSOR AUTO_SEND_GUI=\"") + c.setting + L"\"/>"));
        log.clear();
        Start(Control(L"CURSOR_ACTION_1"), 90000);
        // Compares the full log, since the point is which receivers were called before the signal.
        EXPECT_EQ(log, c.expected) << c.setting;
    }
}

TEST_F(CursorTest, RemovedReceiversHearNothingAndTheDefaultComesFirst)
{
    cursor.Load(Parse(L"<CURSOR AUTO_SEND_GUI=\"ALL\"/>"));
    // Returns a copy of the log, and each call starts a new control, so the results don't depend
    // on one another.
    const auto startOnce = [this] {
        log.clear();
        Start(Control(L"CURSOR_ACTION_1"), 90000);
        return log;
    };
    cursor.RemoveReceiver(cursor.main);
    // Removing the default receiver also clears the default, so no pointer to it is left behind.
    EXPECT_EQ(cursor.GetDefaultReceiver(), nullptr);
    EXPECT_EQ(startOnce(), (std::vector<std::wstring>{L"EXTRA start ACTION1", L"START ACTION1 (gui)"}));

    // A further receiver made the default is called once, first; adding one twice adds it once.
    cursor.SetDefaultReceiver(&cursor.extra);
    cursor.AddReceiver(cursor.main);
    cursor.AddReceiver(cursor.main);
    cursor.AddReceiver(cursor.extra);
    EXPECT_EQ(startOnce(),
              (std::vector<std::wstring>{L"EXTRA start ACTION1", L"MAIN start ACTION1", L"START ACTION1 (gui)"}));

    cursor.RemoveReceiver(cursor.main);
    cursor.RemoveReceiver(cursor.extra);
    // With nobody to mark the list, the signal still comes, now without "(gui)".
    EXPECT_EQ(startOnce(), (std::vector<std::wstring>{L"START ACTION1"}));
}

TEST_F(CursorTest, LoadingWhileAnActionIsActiveLeavesNothingDangling)
{
    InputControl& click = Control(L"CURSOR_ACTION_1");
    // The action is left active on purpose, so that the load takes away a binding in use.
    Start(click, 1000, 5.0f);
    ASSERT_FLOAT_EQ(cursor.GetActionValue(CursorAction::ACTION1), 5.0f);
    // Replaces every binding; the active one ends without a stop.
    cursor.Load(Parse(L"<CURSOR CLEAR_DEFAULTS=\"1\" POSITION_ABS_X=\"POINTER_X\">"
                      L"<INPUT_ACTION INPUT_CONTROL=\"PRESS\" ACTION=\"NOT_AN_ACTION\"/>"
                      L"<INPUT_ACTION INPUT_CONTROL=\"PRESS\" ACTION=\"99\"/></CURSOR>"));
    EXPECT_FLOAT_EQ(cursor.GetActionValue(CursorAction::ACTION1), 0.0f);
    EXPECT_FLOAT_EQ(cursor.GetActionValueTimeScaled(CursorAction::ACTION1), 0.0f);
    log.clear();
    // The control's binding is gone, so its late stop reaches neither receivers nor signals.
    Stop(click);
    EXPECT_TRUE(log.empty());

    ASSERT_EQ(cursor.GetBindings().size(), 2u);
    // A name that isn't an action ends up as ACTION1, and the number 99 as END, which is past the
    // last action with a value.
    EXPECT_EQ(cursor.GetBindings()[0].action, CursorAction::ACTION1);
    EXPECT_EQ(cursor.GetBindings()[1].action, CursorAction::END);
    // An action beyond the table still sends, without a value to ask for.
    Start(Control(L"PRESS"), 5000, 2.0f);
    // Both bindings name the same control, so one start sends both actions, in the order of the
    // bindings.
    EXPECT_EQ(Signals(), (std::vector<std::wstring>{L"START ACTION1 (gui)", L"START END (gui)"}));
    // Asking for the value of END gives 0, although the control started with 2.
    EXPECT_FLOAT_EQ(cursor.GetActionValue(CursorAction::END), 0.0f);

    InputControl& pointer = Control(L"POINTER_X");
    // POSITION_ABS_X made this control the source of the absolute x, so its position is taken as
    // it is: 12 lies within the bounds of 800.
    pointer.GetState().position = 12.0f;
    Start(pointer, 6000);
    EXPECT_FLOAT_EQ(cursor.GetPosition()[0], 12.0f);
}
