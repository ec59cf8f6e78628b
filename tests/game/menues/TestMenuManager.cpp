/*
 * Loads menu files into a manager and checks which menus, prefabs and actions result, then
 * switches menus by name, by history and by actions that run at once. Listener joins the manager's
 * signals and writes each switch as from>to, so a test can compare whole sequences, and it can
 * refuse a switch while MenuChanging is sent. The history tests rely on an active entry with an
 * index: going back moves the index, and a new menu cuts off what lies after it.
 */
#include "game/menues/MenuTestSupport.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/gui/window/GUIWindow.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using MenuTest::Gui;
using MenuTest::MenuFixture;

namespace
{
    // Records the manager's signals; can refuse switches.
    struct Listener : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // The manager is taken by its base class, as the three signals are all that is needed from
        // it. GlobalEvent belongs to the engine and is connected only by the test that needs it.
        explicit Listener(Misc::BaseMenuManager& manager)
        {
            manager.MenuChanging.connect(this, &Listener::onChanging);
            manager.MenuChanged.connect(this, &Listener::onChanged);
            manager.MenuEvent.connect(this, &Listener::onEvent);
        }
        // The signal gives the new menu first; the record turns it round to from>to. With no menu
        // active before, from is empty and the first switch reads >A.
        int32_t onChanging(const std::wstring& to, const std::wstring& from, bool& allow)
        {
            changing.push_back(from + L">" + to);
            // Only ever sets allow to false and otherwise leaves it alone, so the refusal of
            // another listener is not undone.
            if (refuse)
                allow = false;
            return 0;
        }
        int32_t onChanged(const std::wstring& to, const std::wstring& from)
        {
            changed.push_back(from + L">" + to);
            return 0;
        }
        int32_t onEvent(const std::wstring& name)
        {
            events.push_back(name);
            return 0;
        }
        int32_t onGlobal(const std::wstring& sender, const std::wstring& name, const void*)
        {
            global.push_back(sender + L":" + name);
            return 0;
        }
        std::vector<std::wstring> changing, changed, events, global;
        bool refuse = false;
    };

    // Empty menus with one-letter names, so that Names gives a history as a short string such as
    // ABD.
    const wchar_t* const kFourMenus =
        L"<MENUS><MENU NAME=\"A\"/><MENU NAME=\"B\"/><MENU NAME=\"C\"/><MENU NAME=\"D\"/></MENUS>";

    std::wstring Names(const std::vector<std::shared_ptr<Menues::Menu>>& menus)
    {
        std::wstring names;
        for (const auto& menu : menus)
            names += menu->GetName();
        return names;
    }
}

TEST_F(MenuFixture, PrefabsSeeOnlyWhatWasReadBefore)
{
    // Sections inside PREFAB are read in a fixed order of kinds, with GUI_GOALS before GUIS, while
    // entries of one section are read from top to bottom. A prefab can therefore be used only by
    // what is read after it.
    Load(
        L"<M><PREFAB>"
        L"<GUIS><GUI NAME=\"LATE_GOAL\"><GUI_GOAL PREFAB=\"G\" ALIAS=\"x\"/></GUI></GUIS>"
        L"<GUI_GOALS><GUI_GOAL NAME=\"G\" ANIM_GOAL=\"ON\" SPEED=\"3\" DELAY=\"0.25\"/>"
        L"<GUI_GOAL NAME=\"H\" PREFAB=\"K\" ALIAS=\"h\"/><GUI_GOAL NAME=\"K\" DELAY=\"9\"/></GUI_GOALS>"
        L"<ACTIVATE_ACTIONS><ACTIVATE_ACTION NAME=\"ON_B\" ACTIVATE=\"T_TRUE\"><MENU_NAMES>\"|B|\"</MENU_NAMES></ACTIVATE_ACTION>"
        L"</ACTIVATE_ACTIONS>"
        L"<MENUS><MENU NAME=\"BASE\"><ON_ACTIVATE PREFAB=\"ON_B\"/>" +
        Gui(L"\"|W1|\"") +
        L"</MENU></MENUS>"
        L"</PREFAB>"
        L"<MENU NAME=\"A\" PREFAB=\"BASE\"/><MENU NAME=\"B\"/><MENU NAME=\"E\" PREFAB=\"LATER\"/>"
        L"<MENU NAME=\"C\" PREFAB=\"BASE\" CLEAR_GUIS=\"1\"/></M>");
    // A second file brings LATER after E has already asked for it. E is not changed by this,
    // although the prefab can now be found.
    Load(L"<M><PREFAB><MENUS><MENU NAME=\"LATER\"/></MENUS></PREFAB></M>");

    // GUI_GOALS comes before GUIS, so the GUI prefab named G although it stands first.
    const auto lateGoal = manager->GetGUIPrefab(L"LATE_GOAL");
    ASSERT_NE(lateGoal, nullptr);
    ASSERT_EQ(lateGoal->GetGoals().count(L"x"), 1u);
    EXPECT_DOUBLE_EQ(lateGoal->GetGoals().at(L"x")->SPEED, 3.0);
    // K stands after H in the section: H keeps its own keys only.
    EXPECT_FLOAT_EQ(manager->GetGUIGoalPrefab(L"H")->DELAY, 0.0f);
    EXPECT_EQ(manager->GetMenuPrefab(L"NONE"), nullptr);

    // A took the prefab's GUI (a copy on the same window) and its activate action.
    ASSERT_EQ(MenuOf(L"A")->GetGUIs().size(), 1u);
    EXPECT_EQ(MenuOf(L"A")->GetGUIs()[0].GetWindows()[0], Win(L"W1"));
    // The GUI is a copy, so activating or changing menu A does not touch the prefab or other menus
    // made from it.
    EXPECT_NE(&MenuOf(L"A")->GetGUIs()[0], &manager->GetMenuPrefab(L"BASE")->GetGUIs()[0]);
    // A has no ON_ACTIVATE of its own; B becomes active because the action from ON_B reached A
    // through BASE.
    manager->SetActiveMenu(L"A", 0.0);
    EXPECT_TRUE(MenuOf(L"B")->IsActive()) << "the prefab's ON_ACTIVATE";
    EXPECT_TRUE(MenuOf(L"C")->GetGUIs().empty()) << "CLEAR_GUIS";
    EXPECT_TRUE(MenuOf(L"E")->GetActivationActions().size() == 1u) << "only its own default: LATER came later";
    EXPECT_EQ(manager->GetMenuPrefab(L"LATER") != nullptr, true);
    EXPECT_FALSE(manager->HasMenu(L"BASE")) << "prefab menus are never registered";
}

TEST_F(MenuFixture, ASecondMenuOfATakenNameIsDroppedAfterItsDeactivation)
{
    // The second A is read completely and deactivated before it is dropped, so its ON_DEACTIVATE
    // still runs and activates B. Files that use a name twice can have this effect although the
    // menu itself is never registered.
    Load(
        L"<M><MENU NAME=\"A\">" + Gui(L"\"|W1|\"") +
        L"</MENU><MENU NAME=\"B\"/>"
        L"<MENU NAME=\"A\"><ON_DEACTIVATE ACTIVATE=\"T_TRUE\"><MENU_NAMES>\"|B|\"</MENU_NAMES></ON_DEACTIVATE></MENU></M>");
    ASSERT_TRUE(manager->HasMenu(L"A"));
    EXPECT_EQ(MenuOf(L"A")->GetGUIs().size(), 1u) << "the first A stays";
    EXPECT_TRUE(MenuOf(L"B")->IsActive()) << "the dropped A's deactivation action ran";
    // The state belongs to the first A: loading leaves it at -1, deactivated and without a pending
    // blend.
    EXPECT_EQ(MenuOf(L"A")->GetState(), -1);
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"OFF") << "loaded menus start deactivated at speed 0";
}

TEST_F(MenuFixture, ActiveMenuSwitchesAtOnceAndDefaultSpeedComesAfter)
{
    // ACTIVE_MENU is carried out during the load at speed 0, so the window is already at its goal.
    // DEFAULT_SPEED applies only to switches after that.
    Load(L"<M ACTIVE_MENU=\"A\" DEFAULT_SPEED=\"0.5\"><MENU NAME=\"A\">" + Gui(L"\"|W1|\"") + L"</MENU></M>");
    EXPECT_EQ(manager->GetActiveMenuName(), L"A");
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"ON");
    EXPECT_FALSE(Win(L"W1")->IsBlending()) << "speed 0, not the file's DEFAULT_SPEED";
    EXPECT_DOUBLE_EQ(manager->DEFAULT_SPEED, 0.5);

    // An unknown ACTIVE_MENU leaves the menu from the first file active instead of clearing it.
    Load(L"<M ACTIVE_MENU=\"NOWHERE\"/>");
    EXPECT_EQ(manager->GetActiveMenuName(), L"A");
    // A damaged file is an empty node: nothing changes.
    Engine::XML::Node broken;
    EXPECT_FALSE(broken.Deserialize(L"MENU NAME=X", false, true));
    manager->Load(broken);
    EXPECT_FALSE(manager->HasMenu(L"X"));
    EXPECT_EQ(manager->GetActiveMenuName(), L"A");
}

TEST_F(MenuFixture, History)
{
    // One call on the manager; U and F use steps and skip, S uses the name.
    struct Step
    {
        const wchar_t* op; // S: SetActiveMenu, U: UndoLastActiveMenu, F: FindInHistory
        const wchar_t* name;
        int steps;
        std::vector<std::wstring> skip;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        // State after the last step: the active menu, the names in the history in order, and the
        // index of the active entry.
        const wchar_t* active;
        const wchar_t* history;
        int index;
    };
    const auto S = [](const wchar_t* name) { return Step{L"S", name, 0, {}}; };
    const auto U = [](int steps, std::vector<std::wstring> skip = {}) { return Step{L"U", L"", steps, skip}; };
    const auto F = [](int steps) { return Step{L"F", L"", steps, {}}; };
    // In the first row A, B, C and one step back stand at B, index 1; D then cuts off C and gives
    // ABD with index 2. Skipped names are passed over in the direction of the step: from C past B
    // to A. When all entries on the way are skipped, the walk ends at the last one it can reach,
    // never outside the history, so A stays at index 0 and a later D gives AD.
    const Case cases[] = {
        {"back then a new menu cuts the rest", {S(L"A"), S(L"B"), S(L"C"), U(-1), S(L"D")}, L"D", L"ABD", 2},
        {"the active name again adds nothing", {S(L"A"), S(L"A")}, L"A", L"A", 0},
        {"back at the first entry stays", {S(L"A"), U(-1), U(-1)}, L"A", L"A", 0},
        {"B skipped", {S(L"A"), S(L"B"), S(L"C"), U(-1, {L"B"})}, L"A", L"ABC", 0},
        {"A and B skipped: A, inside the history", {S(L"A"), S(L"B"), S(L"C"), U(-1, {L"A", L"B"})}, L"A", L"ABC", 0},
        {"and a later switch keeps A", {S(L"A"), S(L"B"), S(L"C"), U(-1, {L"A", L"B"}), S(L"D")}, L"D", L"AD", 1},
        {"forward past the end, all skipped", {S(L"A"), S(L"B"), U(-1), U(1, {L"B"})}, L"B", L"AB", 1},
        {"steps 0 on a skipped entry walks back", {S(L"A"), S(L"B"), U(0, {L"B"})}, L"A", L"AB", 0},
        {"FindInHistory switches nothing", {S(L"A"), S(L"B"), F(-1)}, L"B", L"AB", 1},
        {"unknown names do nothing", {S(L"A"), S(L"X")}, L"A", L"A", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new manager for each row, so that its history begins empty.
        manager = std::make_shared<Menues::MenuManager>(&system);
        Load(kFourMenus);
        for (const Step& step : c.steps)
        {
            if (std::wstring(step.op) == L"S")
                manager->SetActiveMenu(step.name, 0.0);
            else if (std::wstring(step.op) == L"U")
                manager->UndoLastActiveMenu(step.steps, step.skip, 0.0);
            else
                EXPECT_NE(manager->FindInHistory(step.steps, step.skip), nullptr);
        }
        EXPECT_EQ(manager->GetActiveMenuName(), c.active);
        EXPECT_EQ(Names(manager->GetHistory()), c.history);
        // The index is checked along with the names, because two rows can have the same history
        // and stand at different entries.
        EXPECT_EQ(manager->GetHistoryIndex(), c.index);
        EXPECT_TRUE(manager->GetActiveMenu()->IsActive());
    }
}

TEST_F(MenuFixture, SignalsOfSwitches)
{
    Load(kFourMenus);
    Listener listener(*manager);
    // With nothing to go back to, the call returns an empty name and sends no signal, as the
    // sequences below start with >A.
    EXPECT_EQ(manager->UndoLastActiveMenu(-1, {}, 0.0), L"") << "an empty history";
    manager->SetActiveMenu(L"A", 0.0);
    // Switching to the active menu sends both signals again, though it adds nothing to the
    // history.
    manager->SetActiveMenu(L"A", 0.0);
    EXPECT_EQ(listener.changing, (std::vector<std::wstring>{L">A", L"A>A"}));
    EXPECT_EQ(listener.changed, (std::vector<std::wstring>{L">A", L"A>A"}));

    listener.refuse = true;
    manager->SetActiveMenu(L"B", 0.0);
    // A refused step back returns the name of the menu that stays active, so callers cannot take
    // the result as proof of a switch.
    EXPECT_EQ(manager->UndoLastActiveMenu(-1, {}, 0.0), L"A");
    EXPECT_EQ(manager->GetActiveMenuName(), L"A");
    EXPECT_EQ(manager->GetHistory().size(), 1u);
    // MenuChanged still has only the two entries from before: after a refusal it is not sent at
    // all.
    EXPECT_EQ(listener.changed.size(), 2u);
    EXPECT_FALSE(MenuOf(L"B")->IsActive());
}

TEST_F(MenuFixture, CollectMenus)
{
    Load(L"<M><MENU NAME=\"A\" MENU_ID=\"7\"/><MENU NAME=\"B\"/><MENU NAME=\"C\"/></M>");
    std::vector<std::shared_ptr<Menues::Menu>> out;
    // The last argument turns the choice round: true collects the menus that are not listed, so
    // empty lists give all three. The result counts only newly added menus, which makes the second
    // call return 0.
    EXPECT_EQ(manager->CollectMenus(out, {}, {}, true), 3);
    EXPECT_EQ(manager->CollectMenus(out, {}, {}, true), 0) << "nothing twice";
    EXPECT_EQ(Names(out), L"ABC");
    out.clear();
    EXPECT_EQ(manager->CollectMenus(out, {}, {}, false), 0);
    // A menu matches by name or by MENU_ID: C by its name and A by the 7. The output follows the
    // manager's order, not the order of the lists, so it reads AC.
    EXPECT_EQ(manager->CollectMenus(out, {L"C"}, {7}, false), 2);
    EXPECT_EQ(Names(out), L"AC");
    out.clear();
    // With the same lists and true, only B is left, as it matches neither.
    EXPECT_EQ(manager->CollectMenus(out, {L"C"}, {7}, true), 1);
    EXPECT_EQ(Names(out), L"B");
}

TEST_F(MenuFixture, EventsReachTheEngineOnlyWhenAsked)
{
    Listener listener(*manager);
    // The engine object is a single instance that outlives this test, so the slot is taken off
    // again before the checks.
    Engine::MyEngine::GetInstance()->GlobalEvent.connect(&listener, &Listener::onGlobal);
    manager->ThrowEvent(L"ONE");
    Load(L"<M THROW_GLOBAL_EVENTS=\"1\"/>");
    manager->ThrowEvent(L"TWO");
    Engine::MyEngine::GetInstance()->GlobalEvent.disconnect(&listener);
    // The manager's own MenuEvent is sent in both cases; THROW_GLOBAL_EVENTS only adds the
    // engine's signal, with MENU_MANAGER as the sender.
    EXPECT_EQ(listener.events, (std::vector<std::wstring>{L"ONE", L"TWO"}));
    EXPECT_EQ(listener.global, (std::vector<std::wstring>{L"MENU_MANAGER:TWO"}));
}

namespace
{
    // A menu whose action changes to another menu as soon as the menu is active.
    std::wstring ChangingAtOnce(const std::wstring& menu, const std::wstring& to)
    {
        // The action has no trigger and no wait, so its child runs as soon as the menu becomes
        // active, while the switch to that menu is still being handled.
        return L"<MENU NAME=\"" + menu + L"\"><MENU_ACTION NAME=\"GO\"><ACTION_CHILD TYPE=\"CHANGE_MENU\" MENU=\"" +
               to + L"\"/></MENU_ACTION></MENU>";
    }
}

// Menus whose actions changed to each other at once recursed until the stack ran out.
TEST_F(MenuFixture, MenusChangingToEachOtherAtOnceStopAfterABoundedNumberOfChanges)
{
    const struct
    {
        const char* what;
        std::wstring menus;
        // The beginning of the chain that the warning must name. It runs one entry past the full
        // round, so the repeated menu can be seen.
        const char* said;
    } cases[] = {
        {"two menus", ChangingAtOnce(L"A", L"B") + ChangingAtOnce(L"B", L"A"), "for ever (A > B > A > B"},
        {"three menus", ChangingAtOnce(L"A", L"B") + ChangingAtOnce(L"B", L"C") + ChangingAtOnce(L"C", L"A"),
         "for ever (A > B > C > A"},
    };
    // The switch asked for by the test itself counts as one, and the changes that the actions
    // queue after it are limited to kMaxQueuedChanges.
    const size_t mostChanges = Menues::MenuManager::kMaxQueuedChanges + 1;
    for (const auto& cycle : cases)
    {
        SCOPED_TRACE(cycle.what);
        // A fresh manager per row, with the listener connected before the load so that no switch
        // is missed.
        manager = std::make_shared<Menues::MenuManager>(&system);
        Listener listener(*manager);
        TestSupport::DebugLines lines;
        Load(L"<M>" + cycle.menus + L"</M>");
        manager->SetActiveMenu(L"A", 0.0);
        // Reaching exactly the limit shows that the cycle was cut off by the limit and did not end
        // early for another reason.
        EXPECT_EQ(listener.changed.size(), mostChanges);
        EXPECT_EQ(lines.Count(" the menus change to each other for ever"), 1u) << lines.text;
        EXPECT_TRUE(lines.Has(cycle.said)) << lines.text;

        // Every later step does a bounded amount of changes too, and says nothing new.
        for (int step = 0; step < 3; ++step)
        {
            const size_t before = listener.changed.size();
            manager->Update(0.1);
            // A step may go on with the cycle, so the count can grow, but each Update stays below
            // the same limit.
            EXPECT_LE(listener.changed.size() - before, mostChanges);
        }
        // Still one warning after three more steps; a cycle that goes on must not fill the log on
        // each frame.
        EXPECT_EQ(lines.Count(" WAR "), 1u) << lines.text;
        // Wherever the cycle was cut off, the active menu must be one that is registered.
        EXPECT_TRUE(manager->HasMenu(manager->GetActiveMenuName()));
    }
}

// A menu changing to itself at once started over for ever.
TEST_F(MenuFixture, AMenuChangingToItselfAtOnceIsRefusedWhenRead)
{
    Listener listener(*manager);
    // Created before the load, because the warning is written while the file is being read and not
    // at the switch.
    TestSupport::DebugLines lines;
    Load(L"<M>" + ChangingAtOnce(L"A", L"A") + L"</M>");
    EXPECT_TRUE(lines.Has("Menues::Menu::Load menu \"A\": an action changing to the menu itself without a trigger "
                          "refused"))
        << lines.text;
    // Only the action is left out; menu A itself is registered and can be activated.
    EXPECT_TRUE(MenuOf(L"A")->GetMenuActions().empty());
    manager->SetActiveMenu(L"A", 0.0);
    manager->Update(0.1);
    EXPECT_EQ(manager->GetActiveMenuName(), L"A");
    // Just the one switch to A is reported, also after an Update, so nothing starts the menu over.
    EXPECT_EQ(listener.changed.size(), 1u);
}
