/*
 * Checks menu actions from trigger to child: a start can wait in a queue, can be vetoed, and then
 * runs children that throw events, play sounds or change the menu. The first tests drive a single
 * action by hand, the later ones load whole menu files and go through the manager. The last two
 * count trigger visits, to show that resting menus cost no checks and that the set of visited
 * menus follows additions and removals. Clicks are preceded by a Tick where they must fall into a
 * new input step.
 */
#include "game/menues/ActionTestSupport.h"

#include <gtest/gtest.h>

using MenuTest::ActionFixture;
using MenuTest::GameRecorder;

namespace
{
    // A button trigger on W1 and an event thrown by the one child.
    const wchar_t* const kButtonAction = L"<MENU_ACTION NAME=\"A\" WAITTIMER=\"0.5\">"
                                         L"<TRIGGER MODE=\"GUI_ACTION1\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>"
                                         L"<ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"E\"/></MENU_ACTION>";
}

TEST_F(ActionFixture, AnActionWithoutTriggerStartsItsChildrenAtEveryActivation)
{
    GameRecorder game(*manager);
    auto action =
        Action(L"<MENU_ACTION NAME=\"A\"><ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"E\"/></MENU_ACTION>");
    // With no trigger and no wait, SetActive alone throws the event; no Update is needed.
    // SetInActive must come between, so that the next SetActive is a change again.
    for (int i = 0; i < 3; ++i)
    {
        action->SetActive();
        action->SetInActive();
    }
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"E", L"E", L"E"}));
}

TEST_F(ActionFixture, EveryTriggerStartQueuesItsOwnWait)
{
    GameRecorder game(*manager);
    auto action = Action(kButtonAction);
    action->SetActive();
    Tick();
    // The first wait runs 0.5, 0.25, 0, -0.25 and fires only below 0. The second click queues
    // another 0.5 when the first stands at 0, so that one fires two updates later. Steps of 0.25
    // are exact in binary, which makes the case of exactly 0 reliable.
    Click(L"W1");
    action->Update(0.25);
    Tick();
    action->Update(0.25);
    EXPECT_TRUE(game.starting.empty()) << "the end between the starts stops nothing on a fresh action";
    EXPECT_FALSE(action->IsAllowed());
    Click(L"W1");
    action->Update(0.25);
    EXPECT_EQ(game.starting.size(), 1u) << "the first wait went below 0";
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"E"})) << "the end did not cancel the wait";
    action->Update(0.25);
    EXPECT_EQ(game.starting.size(), 1u) << "a wait at exactly 0 fires a frame later";
    action->Update(0.25);
    EXPECT_EQ(game.starting.size(), 2u);
    EXPECT_TRUE(action->GetPendingWaits().empty());
}

TEST_F(ActionFixture, AVetoedStartStartsNothingAndTheNextEndStopsNothing)
{
    GameRecorder game(*manager);
    // The veto is set before SetActive because this action has no trigger and starts at once.
    game.veto = true;
    auto action =
        Action(L"<MENU_ACTION NAME=\"A\"><ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"E\"/></MENU_ACTION>");
    action->SetActive();
    EXPECT_EQ(game.starting, (std::vector<std::wstring>{L"A"}));
    EXPECT_TRUE(game.events.empty());
    EXPECT_FALSE(action->IsAllowed());
    // Nothing was started, so stopping must leave the child as it is, not running.
    action->stopChilds();
    EXPECT_FALSE(action->GetChildren().at(0)->IsRunning());
}

TEST_F(ActionFixture, TriggerNamesFollowTheActionUnlessGiven)
{
    // The three cases are a trigger without a name, no trigger element at all, and a trigger with
    // its own name.
    EXPECT_EQ(Action(L"<MENU_ACTION NAME=\"A\"><TRIGGER/></MENU_ACTION>")->GetTrigger()->GetName(), L"A_TRIGGER");
    EXPECT_EQ(Action(L"<MENU_ACTION NAME=\"A\"/>")->GetTrigger()->GetName(), L"A_TRIGGER");
    EXPECT_EQ(Action(L"<MENU_ACTION NAME=\"A\"><TRIGGER NAME=\"T\"/></MENU_ACTION>")->GetTrigger()->GetName(), L"T");
}

TEST_F(ActionFixture, SetInActiveSwitchesAFreshActionOnce)
{
    auto action = Action(L"<MENU_ACTION NAME=\"A\"><ACTION_CHILD TYPE=\"THROW_EVENT\"/></MENU_ACTION>");
    // The child is activated directly, behind the action's back, so that the effect of SetInActive
    // can be seen on it.
    action->GetChildren().at(0)->Activate();
    action->SetInActive();
    EXPECT_EQ(action->GetState(), -1);
    EXPECT_FALSE(action->GetChildren().at(0)->IsActive());
    // The state is already -1, so this SetInActive returns without reaching the child, which stays
    // active.
    action->GetChildren().at(0)->Activate();
    action->SetInActive();
    EXPECT_TRUE(action->GetChildren().at(0)->IsActive()) << "the second call does nothing";
}

TEST_F(ActionFixture, ACopiedActionIsNamedPCopyWithClonedParts)
{
    auto action = Action(kButtonAction);
    // Clone returns a raw pointer that the caller owns. The copy gets a fixed name instead of "A",
    // its own trigger and children, and the same wait.
    std::unique_ptr<Menues::MenuAction> copy(action->Clone());
    EXPECT_EQ(copy->GetName(), L"p_copy");
    EXPECT_NE(copy->GetTrigger(), action->GetTrigger());
    ASSERT_EQ(copy->GetChildren().size(), 1u);
    EXPECT_NE(copy->GetChildren()[0], action->GetChildren()[0]);
    EXPECT_EQ(copy->WAITTIMER, 0.5);
}

TEST_F(ActionFixture, MenusRunTheirActionsFromTheFile)
{
    GameRecorder game(*manager);
    // The prefabs supply the trigger mode and the sound, and each use adds its own windows. BACK's
    // only child names no type, yet a click on W2 must lead back to A.
    Load(L"<M><PREFAB><TRIGGERS><TRIGGER NAME=\"BUTTON_CLICK\" MODE=\"GUI_ACTION1\"/></TRIGGERS>"
         L"<ACTION_CHILDS><ACTION_CHILD NAME=\"CLICK_SOUND\" TYPE=\"PLAY_SOUND\" SOUND=\"CLICK\"/></ACTION_CHILDS>"
         L"</PREFAB><MENU NAME=\"A\"><MENU_ACTION NAME=\"TO_B\"><TRIGGER PREFAB=\"BUTTON_CLICK\"><GUIWINDOWS>"
         L"\"|W1|\"</GUIWINDOWS></TRIGGER><ACTION_CHILD TYPE=\"PLAY_SOUND\" PREFAB=\"CLICK_SOUND\"/>"
         L"<ACTION_CHILD TYPE=\"CHANGE_MENU\" MENU=\"B\"/></MENU_ACTION></MENU>"
         L"<MENU NAME=\"B\"><MENU_ACTION NAME=\"BACK\"><TRIGGER PREFAB=\"BUTTON_CLICK\"><GUIWINDOWS>\"|W2|\""
         L"</GUIWINDOWS></TRIGGER><ACTION_CHILD/></MENU_ACTION></MENU></M>");
    manager->SetActiveMenu(L"A", 0.0);
    Tick();
    Click(L"W1");
    EXPECT_EQ(manager->GetActiveMenuName(), L"B");
    EXPECT_EQ(sounds, (std::vector<std::wstring>{L"CLICK"}));
    // The update and the Tick put the second click on W1 into a new step, so it is not ignored
    // merely for sharing the first one's step.
    manager->Update(0.016);
    Tick();
    Click(L"W1");
    EXPECT_EQ(manager->GetActiveMenuName(), L"B") << "A's actions are off";
    Click(L"W2");
    EXPECT_EQ(manager->GetActiveMenuName(), L"A");
}

TEST_F(ActionFixture, ADialogDimsTheMenuUnderItAndGivesItsLookBackWhenItCloses)
{
    // PAUSE has the default action, which would switch LEVEL off; T_NONE exempts it. Opening
    // blends LEVEL to "dim" and blocks its actions, closing blends it to "on" and hands the
    // actions back to LEVEL's own state.
    Load(L"<M><MENU NAME=\"LEVEL\">" + MenuTest::Gui(L"\"|W1|\"") +
         L"</MENU><MENU NAME=\"PAUSE\" CREATE_DEFAULT_ON_ACTIVATEACTION=\"1\">"
         L"<ON_ACTIVATE ACTIVATE=\"T_NONE\" SET_ACTIVATE_GOAL=\"1\" ACTIVATE_DEACTIVATE_GOAL=\"dim\" "
         L"OVERRIDE_ACTIONS=\"T_FALSE\"><MENU_NAMES>\"|LEVEL|\"</MENU_NAMES></ON_ACTIVATE>"
         L"<ON_DEACTIVATE ACTIVATE=\"T_NONE\" SET_ACTIVATE_GOAL=\"1\" ACTIVATE_DEACTIVATE_GOAL=\"on\" "
         L"OVERRIDE_ACTIONS=\"T_NONE\"><MENU_NAMES>\"|LEVEL|\"</MENU_NAMES></ON_DEACTIVATE>" +
         MenuTest::Gui(L"\"|W2|\"") + L"</MENU></M>");
    manager->SetActiveMenu(L"LEVEL", 0.0);
    manager->SetActiveMenu(L"PAUSE", 0.0);
    manager->Update(0.1);
    EXPECT_TRUE(MenuOf(L"LEVEL")->IsActive());
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"DIM");
    // Going back one menu closes PAUSE, and its ON_DEACTIVATE then restores W1.
    manager->UndoLastActiveMenu(-1, {}, 0.0);
    manager->Update(0.1);
    EXPECT_FALSE(MenuOf(L"PAUSE")->IsActive());
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"ON");
}

namespace
{
    // Every per-frame check the menus' triggers have had, children's included.
    uint64_t TestMenuActionVisits(Menues::MenuManager& manager)
    {
        // The sum includes all earlier visits, so callers compare two readings instead of using
        // one value.
        uint64_t sum = 0;
        for (const auto& menu : manager.GetAll())
            for (const auto& action : menu->GetMenuActions())
            {
                sum += action->GetTrigger()->GetVisitCount();
                for (const auto& child : action->GetChildren())
                    sum += child->GetTrigger()->GetVisitCount();
            }
        return sum;
    }
}

TEST_F(ActionFixture, AMenuAtRestVisitsNoTriggerUntilInputOrTimeBringsAChange)
{
    GameRecorder game(*manager);
    // Three kinds of action that could keep a menu busy: one with a wait, one that needs focus for
    // 0.2 seconds, and one without a trigger.
    Load(L"<M><MENU NAME=\"A\"><MENU_ACTION NAME=\"WAITED\" WAITTIMER=\"0.1\">"
         L"<TRIGGER MODE=\"GUI_ACTION1\"><GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER>"
         L"<ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"CLICKED\"/></MENU_ACTION>"
         L"<MENU_ACTION NAME=\"HOVER\"><TRIGGER MODE=\"GUI_FOCUS\" FOCUS_TIME=\"0.2\"><GUIWINDOWS>\"|W2|\""
         L"</GUIWINDOWS></TRIGGER><ACTION_CHILD TYPE=\"THROW_EVENT\" EVENT_NAME=\"HELD\"/></MENU_ACTION>"
         L"<MENU_ACTION NAME=\"ALWAYS\"><ACTION_CHILD TYPE=\"PLAY_SOUND\" SOUND=\"S\"/></MENU_ACTION></MENU></M>");
    manager->SetActiveMenu(L"A", 0.0);
    // Each frame the input step moves the event counter; no device event comes.
    const auto frames = [this](int count) {
        for (int i = 0; i < count; ++i)
        {
            Tick();
            manager->Update(0.05);
        }
    };
    const auto restingVisits = [&]() {
        // Five frames are 0.25 seconds, longer than the 0.1 wait and the 0.2 focus time, so
        // whatever was still pending is done before the 30 counted frames begin.
        frames(5);
        const uint64_t before = TestMenuActionVisits(*manager);
        frames(30);
        return TestMenuActionVisits(*manager) - before;
    };
    EXPECT_EQ(restingVisits(), 0u);

    Tick();
    Click(L"W1");
    // Two frames of 0.05 use up the wait of 0.1, and the third takes it below 0, where it fires.
    frames(3);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"CLICKED"})) << "the wait runs out without input";
    EXPECT_EQ(restingVisits(), 0u);

    Tick();
    // Frames do not advance focusTime here, so the test writes it: 0 is too short for the 0.2
    // asked for and 0.25 is enough, with no further signal between.
    Win(L"W2")->GetDrawState().focusTime = 0.0f;
    Win(L"W2")->FocusGained.emit(*Win(L"W2"));
    frames(2);
    EXPECT_EQ(game.events.size(), 1u);
    Win(L"W2")->GetDrawState().focusTime = 0.25f;
    frames(1);
    EXPECT_EQ(game.events, (std::vector<std::wstring>{L"CLICKED", L"HELD"})) << "focus held long enough";
    Tick();
    // Losing focus lets the hover trigger come to rest; while the focus lasts it has to be checked
    // each frame.
    Win(L"W2")->FocusLost.emit(*Win(L"W2"));
    EXPECT_EQ(restingVisits(), 0u);

    const uint64_t before = TestMenuActionVisits(*manager);
    // InputCounter stands for a real input event, unlike EventCounter, which moves each frame. One
    // step of it must make the next update visit triggers again.
    ++Engine::InputControllerManager::InputCounter;
    manager->Update(0.05);
    EXPECT_GT(TestMenuActionVisits(*manager), before) << "an input event is looked at";
}

TEST_F(ActionFixture, AMenuThatComesOrGoesAfterAWalkIsWalkedOrLetGoAtOnce)
{
    // The ON_ACTIVATE of its own keeps the menu from getting the default action that would switch
    // other menus off.
    const auto menuFile = [](const wchar_t* name) {
        return std::wstring(L"<M><MENU NAME=\"") + name +
               L"\"><ON_ACTIVATE ACTIVATE=\"T_NONE\"/><MENU_ACTION NAME=\"X\"><TRIGGER MODE=\"GUI_ACTION1\">"
               L"<GUIWINDOWS>\"|W1|\"</GUIWINDOWS></TRIGGER></MENU_ACTION></MENU></M>";
    };
    const auto walk = [this]() {
        Tick();
        // Without the request an update at rest would visit no trigger, and the count could not
        // show whether the menu is included.
        manager->RequestVisit();
        manager->Update(0.05);
    };
    Load(menuFile(L"A"));
    manager->ActivateMenu(L"A", 0.0);
    // This walk happens before B exists, so a visiting order kept from it would lack B.
    walk();

    Load(menuFile(L"B"));
    manager->ActivateMenu(L"B", 0.0);
    const auto& trigger = MenuOf(L"B")->GetMenuActions().front()->GetTrigger();
    const uint64_t before = trigger->GetVisitCount();
    walk();
    EXPECT_EQ(trigger->GetVisitCount(), before + 1) << "the menu that came is walked";

    // A weak pointer, so the test does not keep B alive itself. Once Remove returns, any owner
    // left over would make the check fail.
    const std::weak_ptr<Menues::Menu> gone = MenuOf(L"B");
    manager->Remove(L"B");
    EXPECT_TRUE(gone.expired()) << "the walk order keeps no removed menu alive";
    // No value is checked here; the walk must simply run through with B gone.
    walk();
}
