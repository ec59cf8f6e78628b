/*
 * Drives action children through Activate, startNested, Update, stopNested and Deactivate, and
 * compares what arrives at the windows, the manager and the fixture's records with expected
 * values. Most children are built from an XML string by the fixture, where the TYPE key picks the
 * class; RecordingChild is built directly and counts its hooks, so the timing tests need no
 * visible effect. A child has to be activated before startNested can start it, unless its action
 * forces it. The tests with whole actions check how an action hands its steps, its id and its stop
 * down to nested children.
 */
#include "game/menues/ActionTestSupport.h"

#include "engine/input/Cursor.h"
#include "engine/input/InputStates.h"

#include <gtest/gtest.h>

using MenuTest::ActionFixture;
using MenuTest::GameRecorder;
using MenuTest::Parse;

namespace
{
    // Counts its hooks.
    class RecordingChild : public Menues::IMenuActionChild
    {
    public:
        using IMenuActionChild::IMenuActionChild;
        RecordingChild* Clone() const override { return cloneAs<RecordingChild>(); }
        void copyKind(const RecordingChild& other) { CopyFrom(other); }
        int starts = 0;
        int stops = 0;

    protected:
        void startImpl() override { ++starts; }
        void stopImpl() override { ++stops; }
    };

    // Creates the child directly instead of by its TYPE key, so the XML only supplies the base
    // class's keys such as WAITTIMER and TRIGGER.
    std::shared_ptr<RecordingChild> Recording(Menues::MenuManager* manager, const std::wstring& xml)
    {
        auto child = std::make_shared<RecordingChild>(manager);
        child->Load(Parse(xml));
        return child;
    }
}

TEST_F(ActionFixture, AChildWithoutKeysRunsWhileItsActionIsStarted)
{
    auto child = Recording(manager.get(), L"<ACTION_CHILD/>");
    child->Activate();
    // With no trigger and no WAITTIMER the start hook runs inside this call, so no Update is
    // needed before the check.
    child->startNested(L"", 0);
    EXPECT_EQ(child->starts, 1);
    // Deactivate alone ends a running child and runs its stop hook; there is no stopNested call
    // before it.
    child->Deactivate();
    EXPECT_EQ(child->stops, 1);
}

TEST_F(ActionFixture, AWaitStoppedEarlyRunsNoHookUnlessStopAnyway)
{
    struct Case
    {
        const wchar_t* xml;
        int stops;
    };
    // Both rows stop during the wait, as 0.25 + 0.15 = 0.40 is less than 1.0. The start hook
    // therefore never runs, and STOP_ANYWAY alone decides whether the stop hook does. A stopImpl
    // must cope with having had no startImpl before it.
    for (const Case& c : {Case{L"<ACTION_CHILD WAITTIMER=\"1.0\"/>", 0},
                          Case{L"<ACTION_CHILD WAITTIMER=\"1.0\" STOP_ANYWAY=\"1\"/>", 1}})
    {
        auto child = Recording(manager.get(), c.xml);
        child->Activate();
        child->startNested(L"", 0);
        child->Update(0.25);
        child->Update(0.15);
        child->stopNested();
        // The message is the length of the XML, which is enough to tell the two rows apart.
        EXPECT_EQ(child->starts, 0) << std::wstring(c.xml).size();
        EXPECT_EQ(child->stops, c.stops);
    }
}

TEST_F(ActionFixture, AWaitEndsInTheFrameTheTimesReachIt)
{
    auto child = Recording(manager.get(), L"<ACTION_CHILD WAITTIMER=\"1.0\"/>");
    child->Activate();
    child->startNested(L"", 0);
    // Three steps give 0.75, still short of 1.0. The fourth makes exactly 1.0 and must start the
    // child in that same step, so the limit is inclusive. Steps of 0.25 add up without rounding
    // error; a step such as 0.1 would make the check depend on it.
    for (int i = 0; i < 3; ++i)
        child->Update(0.25);
    EXPECT_EQ(child->starts, 0);
    child->Update(0.25);
    EXPECT_EQ(child->starts, 1);
}

TEST_F(ActionFixture, ANestedChildsWaitRunsDownInItsActionsSteps)
{
    GameRecorder game(*manager);
    auto action = Action(L"<MENU_ACTION><ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"P\">"
                         L"<ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"N\" WAITTIMER=\"0.5\"/></ACTION_CHILD>"
                         L"</MENU_ACTION>");
    // P has no wait and is thrown at once, which also begins the nested child's wait of 0.5. The
    // nested child gets its time only through action->Update: 0.25 is too short, 0.25 + 0.25 is
    // enough.
    action->SetActive();
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"P"}));
    action->Update(0.25);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"P"}));
    action->Update(0.25);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"P", L"N"})) << "the nested wait ran out";
    // A further step must not throw N again once its wait has run out.
    action->Update(0.25);
    EXPECT_EQ(game.events.size(), 2u);
}

TEST_F(ActionFixture, AChildTriggerOnAButtonStartsOnEachClick)
{
    auto child = Recording(manager.get(), L"<ACTION_CHILD><TRIGGER MODE=\"GUI_ACTION1\"><GUIWINDOWS>\"|W1|\""
                                          L"</GUIWINDOWS></TRIGGER></ACTION_CHILD>");
    child->Activate();
    child->startNested(L"", 0);
    // Each round is one full cycle: the click starts the child without an Update, and the stop has
    // happened after the two updates with a Tick between them. Counting both hooks against i shows
    // that one click gives one start and one stop, and that the trigger is ready for the next
    // click.
    for (int i = 1; i <= 2; ++i)
    {
        Tick();
        Click(L"W1");
        EXPECT_EQ(child->starts, i);
        child->Update(0.016);
        Tick();
        child->Update(0.016);
        EXPECT_EQ(child->stops, i);
    }
}

TEST_F(ActionFixture, ForceDoAllAndIgnoreTrigger)
{
    GameRecorder game(*manager);
    // FORCE_DO_ALL starts a child its action never activated.
    for (const auto& [force, events] : {std::pair{L"1", 1u}, std::pair{L"0", 0u}})
    {
        // The recorder lives through the whole test, so its events are cleared before each part
        // that checks them.
        game.events.clear();
        auto action = Action(std::wstring(L"<MENU_ACTION FORCE_DO_ALL=\"") + force +
                             L"\"><ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"E\"/></MENU_ACTION>");
        // Called without SetActive, so the child has not been activated. With FORCE_DO_ALL 1 it
        // still throws its event; with 0 nothing is thrown.
        action->startChilds();
        EXPECT_EQ(game.events.size(), events) << "FORCE_DO_ALL " << force;
    }
    // IGNORE_TRIGGER: the own trigger never holds, and is never activated by the action.
    auto action = Action(L"<MENU_ACTION><ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"I\" IGNORE_TRIGGER=\"1\">"
                         L"<TRIGGER MODE=\"GUI_ACTION1\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>"
                         L"</ACTION_CHILD></MENU_ACTION>");
    game.events.clear();
    // No click on W1 happens, yet the child throws I, because its trigger is ignored.
    action->SetActive();
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"I"}));
    // The trigger is still read and stored, so GetTrigger returns it, but activating the action
    // leaves it inactive.
    EXPECT_FALSE(action->GetChildren().at(0)->GetTrigger()->IsActive());
}

TEST_F(ActionFixture, ANestedChildFollowsItsParentChildWithTheActionsId)
{
    GameRecorder game(*manager);
    auto action = Action(
        L"<MENU_ACTION><TRIGGER TYPE=\"NULL\" ID_VALUE=\"X\"/><ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"P\">"
        L"<ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"N\"/></ACTION_CHILD></MENU_ACTION>");
    action->SetActive();
    // N stands before P: without a wait the nested child starts before its parent child does its
    // own work. With a WAITTIMER on the nested child the order turns round.
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"N", L"P"}));
    const auto& nested = action->GetChildren().at(0)->GetNestedChildren().at(0);
    // The id comes from the ID_VALUE of the action's trigger and is passed through the parent
    // child to the nested one, which has no id in its XML.
    EXPECT_EQ(nested->GetId(), L"X");
    action->SetInActive();
    // Stopping the action also stops children nested below its direct ones.
    EXPECT_FALSE(nested->IsRunning());
}

TEST_F(ActionFixture, UnknownTypesChangeTheMenu)
{
    EXPECT_TRUE(std::dynamic_pointer_cast<Menues::ChangeMenuActionChild>(Child(L"<ACTION_CHILD TYPE=\"NOPE\"/>")));
    EXPECT_TRUE(std::dynamic_pointer_cast<Menues::ChangeMenuActionChild>(Child(L"<ACTION_CHILD/>")));
    // The comparison is case-sensitive, so a lower-case type is as unknown as NOPE and gives the
    // fallback class, not the sound child.
    EXPECT_TRUE(std::dynamic_pointer_cast<Menues::ChangeMenuActionChild>(Child(L"<ACTION_CHILD TYPE=\"play_sound\"/>")))
        << "TYPE is exact";
}

TEST_F(ActionFixture, ChangeMenuGoesBackOrToAMenu)
{
    Load(L"<M><MENU NAME=\"A\"/><MENU NAME=\"B\"/><MENU NAME=\"C\"/></M>");
    struct Case
    {
        const wchar_t* xml;
        const wchar_t* active;
    };
    // Each row starts at C with A and B before it. Without MENU the child goes one step back, to
    // B. A MENU alone switches to that menu. With UNDO -2 the history decides and the name does
    // not: MENU B still ends at A, two steps back from C.
    for (const Case& c :
         {Case{L"<ACTION_CHILD/>", L"B"}, Case{L"<ACTION_CHILD MENU=\"A\" SPEED=\"0.5\"/>", L"A"},
          Case{L"<ACTION_CHILD MENU=\"A\" UNDO=\"-2\"/>", L"A"}, Case{L"<ACTION_CHILD MENU=\"B\" UNDO=\"-2\"/>", L"A"}})
    {
        // The manager is shared by the rows, so these three switches put A, B, C at the end of the
        // history again before each child runs.
        manager->SetActiveMenu(L"A", 0.0);
        manager->SetActiveMenu(L"B", 0.0);
        manager->SetActiveMenu(L"C", 0.0);
        auto child = Child(c.xml);
        child->Activate();
        child->startNested(L"", 0);
        EXPECT_EQ(manager->GetActiveMenuName(), c.active) << std::wstring(c.xml).size();
    }
    const auto half =
        std::dynamic_pointer_cast<Menues::ChangeMenuActionChild>(Child(L"<ACTION_CHILD MENU=\"A\" SPEED=\"0.5\"/>"));
    EXPECT_EQ(half->SPEED, 0.5);
    // Only the UNDO key turns a named MENU into a history step; SPEED has no influence on it.
    EXPECT_FALSE(half->USE_UNDO);
}

TEST_F(ActionFixture, ChangeAnimGoalStepsThroughItsRequests)
{
    auto child = Child(L"<ACTION_CHILD TYPE=\"CHANGE_ANIMGOAL\" RESET=\"1\"><GOAL><GUIWINDOWS>\"|W1|\"</GUIWINDOWS>"
                       L"<ANIM_GOAL GOAL=\"ON\" SPEED=\"0\"/><ANIM_GOAL GOAL=\"OFF\" SPEED=\"0\"/>"
                       L"<ANIM_GOAL GOAL=\"DIM\" SPEED=\"0\"/></GOAL><REVERSE_IDS>\"|BACK|\"</REVERSE_IDS>"
                       L"</ACTION_CHILD>");
    // Runs one start and stop with the given id and returns the goal that W1 then has. The child
    // is not deactivated between runs, so it keeps its place in the list. SPEED 0 in the requests
    // makes the new goal current at once, without an Update.
    const auto run = [&](const std::wstring& id) {
        child->Activate();
        child->startNested(id, 0);
        child->stopNested();
        return Win(L"W1")->GetCurrentGoalName();
    };
    // The first run gives the second request, as ON counts as the place where the window already
    // stands. The runs then go OFF, DIM, ON and wrap to OFF.
    EXPECT_EQ(run(L""), L"OFF");
    EXPECT_EQ(run(L""), L"DIM");
    EXPECT_EQ(run(L""), L"ON");
    EXPECT_EQ(run(L""), L"OFF");
    // An id listed in REVERSE_IDS steps the other way: from OFF back to ON.
    EXPECT_EQ(run(L"BACK"), L"ON");
    child->Deactivate();
    EXPECT_EQ(run(L""), L"OFF") << "RESET starts at the second request again";
}

TEST_F(ActionFixture, ChangeAnimGoal2TurnsPages)
{
    // Three pages that differ only in the goal for W1, so the window's goal name tells which page
    // is shown: ON is page 0, OFF page 1, DIM page 2.
    const std::wstring pages = L"<GOAL><WINDOW_GOAL WINDOW=\"W1\" GOAL=\"ON\" SPEED=\"0\"/></GOAL>"
                               L"<GOAL><WINDOW_GOAL WINDOW=\"W1\" GOAL=\"OFF\" SPEED=\"0\"/></GOAL>"
                               L"<GOAL><WINDOW_GOAL WINDOW=\"W1\" GOAL=\"DIM\" SPEED=\"0\"/></GOAL>";
    auto child = Child(L"<ACTION_CHILD TYPE=\"CHANGE_ANIMGOAL2\" SET_ON_ACTIVATE=\"T_NONE\">" + pages +
                       L"<REVERSE_IDS>\"|BACK|\"</REVERSE_IDS></ACTION_CHILD>");
    child->Activate();
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"ON") << "T_NONE places the first page";
    // The first page was placed by Activate, so the first start already turns to the second one.
    child->startNested(L"", 0);
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"OFF");
    child->stopNested();
    // The id passed to startNested sets the direction. BACK goes from page 1 to 0, and the next
    // BACK goes from 0 round to page 2.
    child->startNested(L"BACK", 0);
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"ON");
    child->stopNested();
    child->startNested(L"BACK", 0);
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"DIM") << "the first page wraps to the last";

    auto placed =
        Child(L"<ACTION_CHILD TYPE=\"CHANGE_ANIMGOAL2\" SET_ON_ACTIVATE=\"T_TRUE\" SET_ON_ACTIVATE_PAGE=\"7\">" +
              pages + L"</ACTION_CHILD>");
    // Page 7 of three ends at DIM, the last page. The number is limited to the range and not
    // wrapped, since 7 modulo 3 is 1 and would give OFF. Activate alone places the page; no start
    // is needed.
    placed->Activate();
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"DIM");
}

TEST_F(ActionFixture, SoundsEventsAndLanguages)
{
    GameRecorder game(*manager);
    // Three kinds of child share one loop, since each shows its effect in a different record: the
    // sounds, the manager's events and the language list.
    for (const wchar_t* xml : {L"<ACTION_CHILD TYPE=\"PLAY_SOUND\" SOUND=\"CLICK\"/>",
                               L"<ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"EXIT\"/>",
                               L"<ACTION_CHILD TYPE=\"SET_LANGUAGE\" NEXT=\"T_TRUE\"/>"})
    {
        auto child = Child(xml);
        child->Activate();
        child->startNested(L"", 0);
    }
    EXPECT_EQ(sounds, (std::vector<std::wstring>{L"CLICK"}));
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"EXIT"}));
    EXPECT_EQ(languages.GetActiveLanguage()->GetName(), L"ENG");

    auto wanted = Child(L"<ACTION_CHILD TYPE=\"SET_LANGUAGE\" LANGUAGE=\"FRA\" NAME=\"IGNORED\"/>");
    // NAME is not among the keys this kind reads, so the default name stays.
    EXPECT_EQ(wanted->GetName(), L"UNNAMED") << "reads only its own keys";
    wanted->Activate();
    wanted->startNested(L"", 0);
    // FRA has not been added yet, so the active language stays. The wish is remembered, and adding
    // FRA later makes it active without another start.
    EXPECT_EQ(languages.GetActiveLanguage()->GetName(), L"ENG");
    languages.AddLanguage(L"FRA");
    EXPECT_EQ(languages.GetActiveLanguage()->GetName(), L"FRA");
}

TEST_F(ActionFixture, EnterTextTypesIntoTheWindowsThatTakeText)
{
    // Only W1 gets the option to change its text. W2 is listed in GUIWINDOWS as well but must keep
    // its text.
    Win(L"W1")->GetCurrentState().options.SetCanChangeText(true);
    Win(L"W1")->GetTextObject().SetText(L"Jo", false);
    Win(L"W2")->GetTextObject().SetText(L"fixed", false);
    auto child = Child(L"<ACTION_CHILD TYPE=\"ENTER_TEXT\" MAX_LENGTH=\"4\" SHOW_CURSOR=\"1\">"
                       L"<GUIWINDOWS>\"|W1|\" \"|W2|\"</GUIWINDOWS></ACTION_CHILD>");
    child->Activate();
    child->startNested(L"", 0);
    EXPECT_EQ(keyboard, (std::vector<bool>{true}));
    Engine::NULLKeyState keys;
    // Starting from Jo with a limit of 4, e gives Joe and y gives Joey, and X no longer fits.
    for (const wchar_t typed : std::wstring(L"eyX"))
    {
        // A list records what has already been taken for one key press, so each key gets a new
        // one.
        Engine::ProcessedList list(L"key");
        child->onKeyTyped(keys, typed, list);
    }
    std::wstring text;
    EXPECT_EQ(Win(L"W1")->GetText(text), L"Joey") << "MAX_LENGTH 4";
    EXPECT_EQ(Win(L"W2")->GetText(text), L"fixed");
    EXPECT_TRUE(Win(L"W1")->GetTextObject().IsCursorVisible());
    Engine::ProcessedList taken(L"key");
    // Marks the key as taken before the child sees it; the child must then refuse it instead of
    // typing it.
    taken.TryProcess(L"ALL", 1);
    EXPECT_FALSE(child->onKeyTyped(keys, L'a', taken)) << "taken under ALL already";
    // Clicking a window of the child asks for the keyboard again, which adds a second true to the
    // record.
    Click(L"W2");
    EXPECT_EQ(keyboard, (std::vector<bool>{true, true}));
    // Stopping releases the keyboard and hides the cursor, but what was typed stays in the window.
    child->stopNested();
    EXPECT_EQ(keyboard.back(), false);
    EXPECT_FALSE(Win(L"W1")->GetTextObject().IsCursorVisible());
    EXPECT_EQ(Win(L"W1")->GetText(text), L"Joey");
}

TEST_F(ActionFixture, EnterTextToSendInputFollowsTheInputWindow)
{
    Win(L"W1")->GetCurrentState().options.SetCanChangeText(true);
    Win(L"W2")->GetCurrentState().options.SetCanChangeText(true);
    // This kind is given no GUIWINDOWS; it takes its window from the system's InputWindowSet
    // signal. The cast is needed to reach IsAttached and GetFollowedWindow.
    auto child = std::dynamic_pointer_cast<Menues::EnterTextToSendInputActionChild>(
        Child(L"<ACTION_CHILD TYPE=\"ENTER_TEXT_TO_SEND_INPUT\"/>"));
    ASSERT_TRUE(child);
    child->Activate();
    child->startNested(L"", 0);
    EXPECT_FALSE(child->IsAttached()) << "waits for the input to move";
    std::shared_ptr<Engine::GUIWindow> w1 = Win(L"W1");
    // Emitting the signal directly tells the child about the new window without moving the
    // system's real input.
    system.InputWindowSet.emit(w1);
    EXPECT_TRUE(child->IsAttached());
    Engine::NULLKeyState keys;
    Engine::ProcessedList list(L"key");
    child->onKeyTyped(keys, L'A', list);
    std::wstring text;
    EXPECT_EQ(Win(L"W1")->GetText(text), L"A");
    std::shared_ptr<Engine::GUIWindow> w2 = Win(L"W2");
    // Moving to W2 has to let go of W1 first: W1 keeps its A and loses its cursor, while the child
    // stays attached and running.
    system.InputWindowSet.emit(w2);
    EXPECT_EQ(child->GetFollowedWindow(), w2);
    EXPECT_TRUE(child->IsAttached());
    EXPECT_TRUE(child->GetTrigger()->IsActive()) << "deactivated for W1, activated again for W2";
    EXPECT_EQ(Win(L"W1")->GetText(text), L"A");
    EXPECT_FALSE(Win(L"W1")->GetTextObject().IsCursorVisible());
    child->stopNested();
    child->Deactivate();
    EXPECT_FALSE(child->IsAttached()) << "a stop detaches";
    EXPECT_EQ(keyboard.back(), false);
}

TEST_F(ActionFixture, CreateActionPressesTheWindowsCountTimes)
{
    int clicks = 0;
    // Both windows report to the same counter, so a press that also went to W2 would push the
    // count above 2. The has_slots base disconnects the slots when the counter goes out of scope,
    // before the fixture's windows are destroyed.
    struct Counter : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int* count;
        int32_t onClick(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
        {
            ++*count;
            return 0;
        }
    } counter;
    counter.count = &clicks;
    Win(L"W1")->Clicked.connect(&counter, &Counter::onClick);
    Win(L"W2")->Clicked.connect(&counter, &Counter::onClick);
    for (const wchar_t* name : {L"W1", L"W2"})
        Win(name)->GetCurrentState().options.SetFocusFlags(Engine::GUIInputFlags::NORMAL);
    // W2 holds the input, but TO_SEND_INPUT 0 keeps the presses on the windows listed in the XML.
    system.SetInputWindow(Win(L"W2"));
    Engine::Cursor cursorDevice;
    manager->services.cursor = &cursorDevice;
    auto child = Child(L"<ACTION_CHILD TYPE=\"CREATE_ACTION\" COUNT=\"2\" TO_SEND_INPUT=\"0\">"
                       L"<GUIWINDOWS>\"|W1|\"</GUIWINDOWS></ACTION_CHILD>");
    child->Activate();
    child->startNested(L"", 0);
    EXPECT_EQ(clicks, 2);
    // The manager outlives this test body and cursorDevice does not, so the pointer must be taken
    // back here.
    manager->services.cursor = nullptr;
}

TEST_F(ActionFixture, ChangeTimerSlotPausesAndPutsBack)
{
    // GONE names no slot and stands first on purpose, so that INGAME is found at index 1 of the
    // saved states.
    auto child =
        Child(L"<ACTION_CHILD TYPE=\"CHANGE_TIMERSLOT\" PAUSE_ON_START=\"T_TRUE\" SET_TIMEFAKTOR_ON_START=\"T_TRUE\""
              L" TIMEFAKTOR_START=\"0.5\"><TIMERSLOTS>\"|GONE|\" \"|INGAME|\"</TIMERSLOTS></ACTION_CHILD>");
    const auto timerChild = std::dynamic_pointer_cast<Menues::ChangeTimerSlotActionChild>(child);
    // A speed other than 1 beforehand shows that the stop restores the saved value and not a
    // default.
    slot->speed = 2.0;
    child->Activate();
    child->startNested(L"", 0);
    EXPECT_NE(slot->paused, 0u);
    EXPECT_EQ(slot->speed, 0.5);
    // The inverse must follow each change of speed: 1 / 0.5 is 2.
    EXPECT_EQ(slot->inverse_speed, 2.0);
    // The saved states run parallel to the names in TIMERSLOTS. If a missing slot were left out,
    // the stop would match the speeds to the wrong slots.
    ASSERT_EQ(timerChild->savedStates.size(), 2u) << "a missing slot keeps its place";
    EXPECT_EQ(timerChild->savedStates[1].speed, 2.0);
    child->stopNested();
    EXPECT_EQ(slot->paused, 0u);
    EXPECT_EQ(slot->speed, 2.0);

    auto factor = Child(L"<ACTION_CHILD TYPE=\"CHANGE_TIMERSLOT\" SET_TIMEFAKTOR_ON_START=\"T_TRUE\">"
                        L"<TIMERSLOTS>\"|INGAME|\"</TIMERSLOTS></ACTION_CHILD>");
    factor->Activate();
    factor->startNested(L"", 0);
    // The slot stood at 2.0 after the stop above, so 1.0 shows that the missing TIMEFAKTOR_START
    // was really applied as 1.
    EXPECT_EQ(slot->speed, 1.0) << "an unspecified factor is 1";
}

TEST_F(ActionFixture, ChangeSendInputMovesTheInput)
{
    auto child = Child(L"<ACTION_CHILD TYPE=\"CHANGE_SEND_INPUT\" INPUT_X=\"NAV_X\" INPUT_Y=\"NAV_MISSING\" "
                       L"SET_CURSOR=\"1\"/>");
    const auto move = std::dynamic_pointer_cast<Menues::ChangeInputWindowActionChild>(child);
    // The XML has no USE_INPUT key; naming the input controls is what switches it on.
    EXPECT_TRUE(move->USE_INPUT);
    child->Activate();
    child->startNested(L"", 0);
    Engine::ProcessedList list(L"control");
    Press(L"NAV_X");
    // NAV_MISSING names no control, which must not keep the child from using NAV_X. K is not one
    // of its inputs, so it is left for others.
    EXPECT_TRUE(child->onControlStart(*Control(L"NAV_X"), list)) << "consumed although NAV_MISSING is missing";
    EXPECT_FALSE(child->onControlStart(*Control(L"K"), list));
    // SET_CURSOR is given, yet this press leaves no entry in the cursor record.
    EXPECT_TRUE(cursor.empty());
    child->stopNested();

    auto reverse = std::dynamic_pointer_cast<Menues::ChangeInputWindowActionChild>(
        Child(L"<ACTION_CHILD TYPE=\"CHANGE_SEND_INPUT\" REVERSE=\"1\" DIRECTION=\"1\"/>"));
    EXPECT_FALSE(reverse->forward);
    // A DIRECTION with a single number sets the first component and leaves the second at 0.
    EXPECT_EQ(reverse->DIRECTION[1], 0.0f);
}

TEST_F(ActionFixture, ADestroyedManagerLeavesNoInputElementBehind)
{
    // Set before Load and before the menu is activated, so that the trigger on K listens from the
    // start.
    manager->TRIGGERS_WAIT_FOR_INITIAL_INPUT = false;
    Win(L"W1")->GetCurrentState().options.SetCanChangeText(true);
    Load(L"<M><MENU NAME=\"A\"><MENU_ACTION><TRIGGER MODE=\"INPUT_CONTROL\"><INPUTCOMBO>\"|K|\"</INPUTCOMBO>"
         L"</TRIGGER></MENU_ACTION><MENU_ACTION><ACTION_CHILD TYPE=\"ENTER_TEXT\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS>"
         L"</ACTION_CHILD></MENU_ACTION></MENU></M>");
    manager->SetActiveMenu(L"A", 0.0);
    // Menu A is active here, so both its trigger on K and its text child are in use when the
    // manager goes away. The controls belong to the fixture and live on.
    manager.reset();
    // Under the sanitizers an element left behind is a use after free here.
    Engine::NULLKeyState keys;
    Engine::ProcessedList list(L"key");
    // Nothing takes the key or the control any more, which shows that both input elements were
    // removed along with the manager.
    EXPECT_EQ(controls.onKeyTyped(keys, L'a', list), 0);
    Press(L"K");
    EXPECT_FALSE(controls.onControlStart(*Control(L"K"), list));
}

TEST_F(ActionFixture, EnterTextCanStartFromTheWindowsLanguageTextAgain)
{
    Win(L"W1")->GetCurrentState().options.SetCanChangeText(true);
    Win(L"W1")->GetTextObject().SetTextId(L"GUI_NAME_PROMPT", false);
    std::wstring prompt;
    // Reads the text behind the id before it is overwritten, so the test compares with whatever
    // the language gives for it.
    Win(L"W1")->GetText(prompt);
    Win(L"W1")->GetTextObject().SetText(L"typed before", false);
    auto child = std::dynamic_pointer_cast<Menues::EnterTextActionChild>(
        Child(L"<ACTION_CHILD TYPE=\"ENTER_TEXT\" RESET_TO_TEXT_ID=\"1\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS>"
              L"</ACTION_CHILD>"));
    ASSERT_TRUE(child);
    child->Activate();
    child->startNested(L"", 0);
    std::wstring shown;
    // With RESET_TO_TEXT_ID the start throws away the earlier typed text and shows the text of the
    // id again.
    EXPECT_EQ(Win(L"W1")->GetText(shown), prompt);
    std::wstring input;
    // The child's own input buffer has to match the window; otherwise the next key would continue
    // from a different text than the one shown.
    EXPECT_EQ(child->textInputs.at(0).GetText(input, false), prompt);
}
