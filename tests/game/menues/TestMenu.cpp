/*
 * Checks how menus switch each other on and off, which anim goals their windows blend to, and when
 * activation counts as finished. Each fixture test loads a small menu file, drives the manager by
 * menu name and reads back menu state, window goals or the counters of a menu's first action.
 * Loading already switches each menu's actions off once, so deactivation counts start at 1.
 */
#include "game/menues/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using MenuTest::Gui;
using MenuTest::MenuFixture;
using MenuTest::Parse;

namespace
{
    struct Finished : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onFinished(const std::wstring& name)
        {
            names.push_back(name);
            return 0;
        }
        std::vector<std::wstring> names;
    };

    // Reads the menu's first action only; at() throws when the menu has none.
    int Activations(const std::shared_ptr<Menues::Menu>& menu)
    {
        return menu->GetMenuActions().at(0)->activations;
    }
    int Deactivations(const std::shared_ptr<Menues::Menu>& menu)
    {
        return menu->GetMenuActions().at(0)->deactivations;
    }
}

TEST_F(MenuFixture, DefaultActivateActionReplacesTheOthers)
{
    // B's empty ON_ACTIVATE counts as an action of its own, so B gets no default that would switch
    // A and OWN off when OWN turns it on.
    Load(L"<M><MENU NAME=\"A\"/><MENU NAME=\"B\"><ON_ACTIVATE/></MENU>"
         L"<MENU NAME=\"OWN\"><ON_ACTIVATE ACTIVATE=\"T_TRUE\"><MENU_NAMES>\"|B|\"</MENU_NAMES></ON_ACTIVATE></MENU>"
         L"<MENU NAME=\"BOTH\" CREATE_DEFAULT_ON_ACTIVATEACTION=\"1\">"
         L"<ON_ACTIVATE ACTIVATE=\"T_NONE\"><MENU_NAMES>\"|B|\"</MENU_NAMES></ON_ACTIVATE></MENU></M>");
    manager->ActivateMenu(L"A", 0.0);
    manager->ActivateMenu(L"OWN", 0.0);
    EXPECT_TRUE(MenuOf(L"A")->IsActive()) << "own actions replace nothing";
    EXPECT_TRUE(MenuOf(L"B")->IsActive());
    // BOTH asks for the default besides its own action, so A and OWN go off while the named B
    // stays.
    manager->ActivateMenu(L"BOTH", 0.0);
    EXPECT_FALSE(MenuOf(L"A")->IsActive());
    EXPECT_FALSE(MenuOf(L"OWN")->IsActive());
    EXPECT_TRUE(MenuOf(L"B")->IsActive()) << "T_NONE protects from the default";
    manager->ActivateMenu(L"A", 0.0);
    EXPECT_FALSE(MenuOf(L"B")->IsActive());
    EXPECT_FALSE(MenuOf(L"BOTH")->IsActive());
}

TEST_F(MenuFixture, MenuFromAPrefabKeepsItselfOnWhenItReplacesTheOthers)
{
    // The prefab's default action names the prefab; the menu made from it must not switch itself
    // off with the others.
    Load(L"<M><PREFAB><MENUS><MENU NAME=\"DIALOG\"/></MENUS></PREFAB><MENU NAME=\"BASE\"/>"
         L"<MENU NAME=\"PAUSE\" PREFAB=\"DIALOG\" CREATE_DEFAULT_ON_ACTIVATEACTION=\"1\">"
         L"<ON_ACTIVATE ACTIVATE=\"T_NONE\"><MENU_NAMES>\"|BASE|\"</MENU_NAMES></ON_ACTIVATE></MENU>"
         L"<MENU NAME=\"OTHER\"/></M>");
    manager->ActivateMenu(L"BASE", 0.0);
    manager->ActivateMenu(L"OTHER", 0.0);
    manager->ActivateMenu(L"BASE", 0.0);
    manager->ActivateMenu(L"PAUSE", 0.0);
    EXPECT_TRUE(MenuOf(L"PAUSE")->IsActive());
    EXPECT_TRUE(MenuOf(L"BASE")->IsActive()) << "T_NONE keeps the menu below";
    EXPECT_FALSE(MenuOf(L"OTHER")->IsActive());
}

TEST(MenuActivateAction, GoalDirectionLastKeyWins)
{
    struct Case
    {
        const wchar_t* keys;
        int direction;
    };
    // A later key overwrites the direction even when it is 0 or unreadable: in the third case 1
    // becomes 0, in the fourth -1 becomes 1.
    const Case cases[] = {
        {L"SET_ACTIVATE_GOAL=\"1\"", 1},
        {L"SET_DEACTIVATE_GOAL=\"1\"", -1},
        {L"SET_ACTIVATE_GOAL=\"1\" SET_DEACTIVATE_GOAL=\"0\"", 0},
        {L"SET_DEACTIVATE_GOAL=\"1\" SET_ACTIVATE_DEACTIVATE_GOAL=\"T_TRUE\"", 1},
        {L"SET_ACTIVATE_GOAL=\"1\" SET_ACTIVATE_DEACTIVATE_GOAL=\"nonsense\"", 0},
    };
    for (const Case& c : cases)
    {
        // No manager is needed, since only the direction read from the XML is checked.
        const Menues::MenuActivateAction action(nullptr, Parse(std::wstring(L"<A ") + c.keys + L"/>"));
        EXPECT_EQ(action.goalDirection, c.direction) << c.keys;
    }
}

TEST_F(MenuFixture, GoalChangesNowLaterAndForced)
{
    Load(L"<M><MENU NAME=\"A\">" + Gui(L"\"|W1|\"") + L"</MENU><MENU NAME=\"B\">" + Gui(L"\"|W2|\"") +
         L"</MENU><MENU NAME=\"C\"/></M>");
    manager->SetActiveMenu(L"A", 0.0);
    const auto a = MenuOf(L"A");
    a->SetActivateGoal(L"dim", Engine::TriState::T_NONE, Menues::SetGoalType::SET_NOW_IF_POSSIBLE);
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"DIM") << "an active menu blends at once";

    const auto b = MenuOf(L"B");
    // B is not active, so the goal is only stored and W2 stays at OFF until B is switched on.
    b->SetActivateGoal(L"dim", Engine::TriState::T_NONE, Menues::SetGoalType::SET_LATER);
    EXPECT_EQ(Win(L"W2")->GetCurrentGoalName(), L"OFF");
    manager->SetActiveMenu(L"B", 0.0);
    EXPECT_EQ(Win(L"W2")->GetCurrentGoalName(), L"DIM") << "the stored goal at the next activation";

    b->SetActivateGoal(L"on", Engine::TriState::T_NONE, Menues::SetGoalType::FORCE_SET_LATER);
    EXPECT_EQ(Win(L"W2")->GetCurrentGoalName(), L"DIM");
    manager->ActivateMenu(L"C", 0.0);
    EXPECT_FALSE(b->IsActive()) << "a forced goal does not protect";
    manager->SetActiveMenu(L"B", 0.0);
    // Activating a menu that is already active normally changes nothing; the forced goal makes the
    // next ActivateMenu apply the GUIs again.
    b->SetActivateGoal(L"dim", Engine::TriState::T_NONE, Menues::SetGoalType::FORCE_SET_LATER);
    manager->ActivateMenu(L"B", 0.0);
    EXPECT_EQ(Win(L"W2")->GetCurrentGoalName(), L"DIM") << "the active menu re-applied its GUIs";
    EXPECT_FALSE(MenuOf(L"C")->IsActive());
    // W2 is moved to ON by hand so that another run of the stored DIM goal would show. It stays at
    // ON because the forced change was used up by the activation before.
    Engine::GUIWindow::BlendToAnimGoalParams toOn(L"ON", 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
    Win(L"W2")->BlendToAnimGoal(toOn);
    manager->ActivateMenu(L"B", 0.0);
    EXPECT_EQ(Win(L"W2")->GetCurrentGoalName(), L"ON") << "without a forced change nothing runs";
}

TEST_F(MenuFixture, ActivationFinishedAndItsCancel)
{
    Load(L"<M><MENU NAME=\"A\">" + Gui(L"\"|W1|\"") + L"</MENU><MENU NAME=\"B\"/></M>");
    Finished finished;
    manager->ActivationFinishedName.connect(&finished, &Finished::onFinished);
    manager->SetActiveMenu(L"A", 0.0);
    manager->Update(0.01);
    manager->Update(0.01);
    EXPECT_EQ(finished.names, (std::vector<std::wstring>{L"A"})) << "once, at the first update";

    // B is replaced before any update runs, so its name is never recorded and the count can stay
    // at 1.
    manager->SetActiveMenu(L"B", 0.0);
    // ON has SPEED 2, so at speed 1 the blend takes 1 / 2 = 0.5 seconds. The deactivation comes
    // after 0.25, and the update of 1.0 then runs well past the old end.
    manager->SetActiveMenu(L"A", 1.0);
    EXPECT_NEAR(MenuOf(L"A")->GetRemainingActivationTime(), 0.5f, 1e-5f);
    manager->Update(0.25);
    manager->DeactivateMenu(L"A", 1.0);
    manager->Update(1.0);
    EXPECT_EQ(finished.names.size(), 1u) << "deactivation cancels the pending signal";
}

TEST_F(MenuFixture, AMenuTurnedOffDuringItsActivationKeepsItsActionsOff)
{
    // The first ON_ACTIVATE brings B, whose default switches A off while A is still being
    // activated. The second one, the GUIs and ACT must then be skipped.
    Load(L"<M><MENU NAME=\"A\"><ON_ACTIVATE ACTIVATE=\"T_TRUE\"><MENU_NAMES>\"|B|\"</MENU_NAMES></ON_ACTIVATE>"
         L"<ON_ACTIVATE ACTIVATE=\"T_TRUE\"><MENU_NAMES>\"|C|\"</MENU_NAMES></ON_ACTIVATE>" +
         Gui(L"\"|W1|\"") +
         L"<MENU_ACTION NAME=\"ACT\"/></MENU>"
         L"<MENU NAME=\"C\"><MENU_ACTION/></MENU><MENU NAME=\"B\"/></M>");
    const auto a = MenuOf(L"A");
    ASSERT_EQ(Deactivations(a), 1) << "switched off at load";
    manager->ActivateMenu(L"A", 0.0);
    EXPECT_FALSE(a->IsActive()) << "B's default action switched A off";
    EXPECT_EQ(Activations(a), 0);
    EXPECT_EQ(Win(L"W1")->GetCurrentGoalName(), L"OFF") << "A's GUIs were not activated";
    EXPECT_TRUE(MenuOf(L"B")->IsActive());
    EXPECT_FALSE(MenuOf(L"C")->IsActive()) << "A stopped switching";
    EXPECT_EQ(Activations(MenuOf(L"C")), 0);

    manager->SetActiveMenu(L"C", 0.0);
    EXPECT_EQ(Activations(MenuOf(L"C")), 1);
    manager->SetActiveMenu(L"B", 0.0);
    // One switch-off from loading plus one from being replaced by B.
    EXPECT_EQ(Deactivations(MenuOf(L"C")), 2);
}

TEST_F(MenuFixture, OverrideActionsSwitchesOtherMenusActions)
{
    // T_NONE leaves B's menu state alone, while OVERRIDE_ACTIONS works on its actions separately.
    Load(L"<M><MENU NAME=\"A\" CREATE_DEFAULT_ON_ACTIVATEACTION=\"1\">"
         L"<ON_ACTIVATE ACTIVATE=\"T_NONE\" OVERRIDE_ACTIONS=\"T_TRUE\"><MENU_NAMES>\"|B|\"</MENU_NAMES></ON_ACTIVATE>"
         L"<ON_DEACTIVATE OVERRIDE_ACTIONS=\"T_NONE\"><MENU_NAMES>\"|B|\"</MENU_NAMES></ON_DEACTIVATE></MENU>"
         L"<MENU NAME=\"B\"><MENU_ACTION/></MENU></M>");
    manager->SetActiveMenu(L"A", 0.0);
    EXPECT_FALSE(MenuOf(L"B")->IsActive());
    EXPECT_EQ(Activations(MenuOf(L"B")), 1) << "an inactive menu's actions switched on";
    manager->DeactivateMenu(L"A", 0.0);
    // B itself is inactive, so lifting the override switches its actions off again: 1 from loading
    // plus 1 here.
    EXPECT_EQ(Deactivations(MenuOf(L"B")), 2) << "0: back to the menu's own state";
}
