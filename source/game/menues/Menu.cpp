/*
 * Switches menus on and off together with the menus, GUI elements and actions that depend on them.
 * SetActive and SetInActive guard against re-entry and pass to runActivate or runDeactivate, which
 * gather other menus into lists, sort them and switch them in turn. Those calls can come back to
 * this menu, so the loops test its state again before each step and give up when it has changed.
 * The times the GUI elements report are combined, and Update counts them down until the manager's
 * finished signals are emitted. Loading builds on a prefab first and adds the node's own entries
 * after.
 */
#include "game/menues/Menu.h"

#include "engine/engine/debug/UnitLog.h"
#include "game/menues/MenuAction.h"
#include "game/menues/MenuActionChilds.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuRead.h"
#include "game/menues/MenuTriggerConstraint.h"

#include <algorithm>
#include <sstream>

namespace Menues
{
    namespace
    {
        // Booleans and numbers these keys hold are read as a wide stream reads them.
        template <typename T>
        bool ReadStreamed(const Engine::XML::Node& node, const std::wstring& key, T& out)
        {
            // The result says that the key is there, not that its text could be read. For a bool,
            // "1" sets out to true, while "true" does not parse and leaves out as it was, still
            // returning true.
            std::wstring text;
            if (!node.GetAttributeValue(text, key))
                return false;
            std::wistringstream stream(text);
            T value{};
            if (stream >> value)
                out = value;
            return true;
        }

        bool WithoutTrigger(const std::shared_ptr<MenuTriggerConstraint>& trigger)
        {
            // An empty pointer gives false here, as if there were a trigger.
            return dynamic_cast<const NullMenuTriggerConstraint*>(trigger.get()) != nullptr;
        }

        // An action that fires as soon as its menu is active and changes to that menu again
        // would start over for ever.
        bool ChangesToItselfAtOnce(const MenuAction& action, const std::wstring& menu)
        {
            if (!WithoutTrigger(action.GetTrigger()))
                return false;
            // The action has to be free of a trigger and so does the child, unless the child
            // ignores its own; one real trigger in between breaks the endless loop. A change that
            // goes back by USE_UNDO is not counted, whatever MENU says.
            return std::any_of(action.GetChildren().begin(), action.GetChildren().end(), [&](const auto& child) {
                const auto* change = dynamic_cast<const ChangeMenuActionChild*>(child.get());
                return change && !change->USE_UNDO && change->MENU == menu &&
                       (change->IGNORE_TRIGGER || WithoutTrigger(change->GetTrigger()));
            });
        }

        void AddOnce(std::vector<std::shared_ptr<Menu>>& list, const std::shared_ptr<Menu>& menu)
        {
            // Menus are compared by identity, and the first mention keeps its place.
            if (std::find(list.begin(), list.end(), menu) == list.end())
                list.push_back(menu);
        }
    }

    MenuActivateAction::MenuActivateAction(MenuManager* manager) : manager(manager)
    {
        AttachName(std::to_wstring(GetObjectId()));
    }

    MenuActivateAction::MenuActivateAction(MenuManager* manager, const Engine::XML::Node& node) : manager(manager)
    {
        AttachName(std::to_wstring(GetObjectId()));
        Load(node);
    }

    void MenuActivateAction::CopyFrom(const MenuActivateAction& other)
    {
        // The lists are replaced, not extended. Name and manager stay those of this action.
        MENU_IDS = other.MENU_IDS;
        MENU_NAMES = other.MENU_NAMES;
        activateGiven = other.activateGiven;
        INVERT = other.INVERT;
        ACTIVATE = other.ACTIVATE;
        goalDirection = other.goalDirection;
        ACTIVATE_DEACTIVATE_GOAL = other.ACTIVATE_DEACTIVATE_GOAL;
        TAKE_DEFAULT_IF_NF = other.TAKE_DEFAULT_IF_NF;
        SET_GOAL_TYPE = other.SET_GOAL_TYPE;
        overrideGiven = other.overrideGiven;
        OVERRIDE_ACTIONS = other.OVERRIDE_ACTIONS;
    }

    void MenuActivateAction::Load(const Engine::XML::Node& node)
    {
        ReadName(*this, node);
        std::wstring prefabName;
        // The prefab comes before the node's other keys, so that these override what it brought.
        if (manager && node.GetAttributeValue(prefabName, L"PREFAB"))
        {
            if (const std::shared_ptr<MenuActivateAction> prefab = manager->GetActivateActionPrefab(prefabName))
                CopyFrom(*prefab);
        }
        // Clearing stands between the prefab and the node's own lists, and so removes inherited
        // entries without touching the new ones.
        if (IsSet(node, L"CLEAR_NAMES"))
            MENU_NAMES.clear();
        if (IsSet(node, L"CLEAR_IDS"))
            MENU_IDS.clear();
        if (const Engine::XML::Node* names = node.FindChild(L"MENU_NAMES"))
            names->GetPropertyValues(MENU_NAMES);
        if (const Engine::XML::Node* ids = node.FindChild(L"MENU_IDS"))
        {
            std::vector<std::wstring> texts;
            ids->GetPropertyValues(texts);
            for (const std::wstring& text : texts)
            {
                std::wistringstream stream(text);
                // Text that is no number gives the id 0, which is added like another id; "12abc"
                // gives 12.
                int id = 0;
                stream >> id;
                MENU_IDS.push_back(id);
            }
        }
        // Whether the key was given is kept apart from its value, because a value that is neither
        // true nor false has a meaning of its own: carryOut then protects the addressed menus from
        // being switched.
        if (ReadTriState(node, L"ACTIVATE", ACTIVATE))
            activateGiven = true;
        ReadStreamed(node, L"INVERT", INVERT);
        // Three keys write the same direction, and the last one present wins. With
        // SET_ACTIVATE_GOAL and SET_DEACTIVATE_GOAL both true the result is -1; with the second
        // one false it is 0, and no goal is set.
        bool flag = false;
        if (node.GetAttributeValue(flag, L"SET_ACTIVATE_GOAL"))
            goalDirection = flag ? 1 : 0;
        if (node.GetAttributeValue(flag, L"SET_DEACTIVATE_GOAL"))
            goalDirection = flag ? -1 : 0;
        Engine::TriState::Enumeration direction = Engine::TriState::T_NONE;
        if (ReadTriState(node, L"SET_ACTIVATE_DEACTIVATE_GOAL", direction))
            goalDirection = int(direction);
        ReadTriState(node, L"TAKE_DEFAULT_IF_NF", TAKE_DEFAULT_IF_NF);
        node.GetAttributeValue(ACTIVATE_DEACTIVATE_GOAL, L"ACTIVATE_DEACTIVATE_GOAL");
        ReadEnum<SetGoalType>(node, L"SET_GOAL_TYPE", SET_GOAL_TYPE);
        if (ReadTriState(node, L"OVERRIDE_ACTIONS", OVERRIDE_ACTIONS))
            overrideGiven = true;
    }

    Menu::Menu(MenuManager* manager) : manager(manager)
    {
        SetDefaultName();
    }

    void Menu::CopyFrom(const Menu& prefab)
    {
        // A menu copied onto itself would append to its own lists while walking over them.
        if (this == &prefab)
            return;
        // The activation and deactivation lists are replaced, while actions and GUI elements
        // further down are appended to those already here.
        MENU_ID = prefab.MENU_ID;
        activationActions = prefab.activationActions;
        deactivationActions = prefab.deactivationActions;
        // An action of the prefab that names the prefab itself (as its default "switch the others
        // off" does) means the menu made from it.
        for (std::vector<MenuActivateAction>* actions : {&activationActions, &deactivationActions})
            for (MenuActivateAction& action : *actions)
                std::replace(action.MENU_NAMES.begin(), action.MENU_NAMES.end(), prefab.GetName(), GetName());
        state = prefab.state;
        transition = prefab.transition;
        remainingActivationTime = prefab.remainingActivationTime;
        // Actions are cloned, since they carry a running state that two menus must not share.
        for (const std::shared_ptr<MenuAction>& action : prefab.menuActions)
            menuActions.push_back(std::shared_ptr<MenuAction>(action->Clone()));
        // The copied actions may be on already, so the next Update has to look at them once.
        actionsMayRun = true;
        guis.insert(guis.end(), prefab.guis.begin(), prefab.guis.end());
    }

    void Menu::Load(const Engine::XML::Node& node)
    {
        // The name has to be known first: CopyFrom puts it in place of the prefab's, the default
        // action below is built with it, and the check for self-changing actions compares against
        // it.
        ReadName(*this, node);
        std::wstring prefabName;
        if (manager && node.GetAttributeValue(prefabName, L"PREFAB"))
        {
            if (const std::shared_ptr<Menu> prefab = manager->GetMenuPrefab(prefabName))
                CopyFrom(*prefab);
        }
        // The four clearing keys act on what the prefab brought, before the node's own entries are
        // added.
        if (IsSet(node, L"CLEAR_ON_ACTIVATE"))
            activationActions.clear();
        if (IsSet(node, L"CLEAR_ON_DEACTIVATE"))
            deactivationActions.clear();
        if (IsSet(node, L"CLEAR_GUIS"))
            guis.clear();
        if (IsSet(node, L"CLEAR_MENU_ACTION"))
            menuActions.clear();
        for (const Engine::XML::Node* child : node.GetChildren(L"ON_ACTIVATE", false))
            activationActions.emplace_back(manager, *child);
        bool createDefault = false;
        ReadStreamed(node, L"CREATE_DEFAULT_ON_ACTIVATEACTION", createDefault);
        // Actions inherited from a prefab count as present, so a menu made from one gets no second
        // default unless the key asks for it.
        if (activationActions.empty() || createDefault)
        {
            // Activating this menu switches every other one off.
            MenuActivateAction replaceOthers(manager);
            replaceOthers.activateGiven = true;
            replaceOthers.ACTIVATE = Engine::TriState::T_FALSE;
            // The list names this menu alone and INVERT turns it round: of menus A, B and C,
            // loading A addresses B and C.
            replaceOthers.INVERT = true;
            replaceOthers.MENU_NAMES.push_back(GetName());
            activationActions.push_back(std::move(replaceOthers));
        }
        for (const Engine::XML::Node* child : node.GetChildren(L"ON_DEACTIVATE", false))
            deactivationActions.emplace_back(manager, *child);
        for (const Engine::XML::Node* child : node.GetChildren(L"GUI", false))
            guis.emplace_back(manager, *child);
        for (const Engine::XML::Node* child : node.GetChildren(L"MENU_ACTION", false))
        {
            auto action = std::make_shared<MenuAction>(manager);
            action->Load(*child);
            // The check needs the action's children and triggers, so the action is loaded first
            // and then dropped if refused. The rest of the menu loads on.
            if (ChangesToItselfAtOnce(*action, GetName()))
            {
                MenuLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Menues::Menu::Load", L" menu \"",
                                GetName(), L"\": an action changing to the menu itself without a trigger refused",
                                Engine::XML::Location(*child));
                continue;
            }
            menuActions.push_back(std::move(action));
        }
        actionsMayRun = true;
        node.GetAttributeValue(MENU_ID, L"MENU_ID");
    }

    ActivationTimes Menu::SetActive(const double& speed, const bool& onlyIfInactive)
    {
        const bool overridden = activationOverride;
        // The override is good for one call; it is cleared here even if the call returns early
        // below.
        activationOverride = false;
        ActivationTimes result;
        // The menu is already being switched on further up the call stack, for example when a menu
        // it switches addresses it in return. Going on would recurse.
        if (transition == 1)
            return result;
        // A menu that is on already normally has nothing to do. With an override its GUI elements
        // are moved again, so that a goal set meanwhile takes effect, but other menus and its
        // actions are left alone.
        if (state == 1 && onlyIfInactive)
        {
            if (!overridden)
                return result;
            transition = 1;
            MenuLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Menues::Menu::SetActive", L" Override",
                            L"\"", GetName(), L"\"");
            for (MenuGUI& gui : guis)
            {
                // Moving a GUI element may switch this menu off; the remaining ones must then not
                // be shown.
                if (state != 1)
                    break;
                result.Combine(gui.ActivateDeactivate(true, false, 0.0f, 0.0f, speed, 0.0f, 0.0f));
            }
        }
        else
        {
            transition = 1;
            MenuLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Menues::Menu::SetActive", L" \"",
                            GetName(), L"\"");
            // The state changes before the work starts, so menus and GUI elements reached from
            // there already see this menu as on, and a change back can be noticed.
            state = 1;
            // A call that insists on switching tells the GUI elements to skip what is unchanged,
            // as the menu may have been on before.
            result = runActivate(speed, !onlyIfInactive);
        }
        transition = 0;
        // An End of 0 still leads to the finished signals with the next Update; a negative End
        // leads to none.
        remainingActivationTime = result.End;
        if (remainingActivationTime >= 0.0f)
            RequestVisit(manager);
        return result;
    }

    ActivationTimes Menu::SetInActive(const double& speed, const bool& onlyIfInactive)
    {
        // Switching off cancels the finished signals of an activation still in progress, even when
        // the call returns early below.
        remainingActivationTime = -1.0f;
        const bool overridden = deactivationOverride;
        deactivationOverride = false;
        ActivationTimes result;
        if (transition == -1)
            return result;
        // The counterpart of the override in SetActive: the menu is off, and just its GUI elements
        // are moved again.
        if (state == -1 && onlyIfInactive)
        {
            if (!overridden)
                return result;
            transition = -1;
            MenuLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Menues::Menu::SetInActive",
                            L" Override", L"\"", GetName(), L"\"");
            for (MenuGUI& gui : guis)
            {
                if (state != -1)
                    break;
                result.Combine(gui.ActivateDeactivate(false, false, 0.0f, 0.0f, speed, 0.0f, 0.0f));
            }
        }
        else
        {
            transition = -1;
            MenuLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Menues::Menu::SetInActive", L" \"",
                            GetName(), L"\"");
            // Set before runDeactivate, whose loops stop as soon as the state is no longer -1.
            state = -1;
            result = runDeactivate(speed, !onlyIfInactive);
        }
        transition = 0;
        return result;
    }

    // Switching is collected in the lists for later, while goals and action overrides take effect
    // at once. New goals are therefore in place before the first of the collected menus is
    // switched.
    void Menu::carryOut(const MenuActivateAction& action, Lists& lists)
    {
        if (!manager)
            return;
        if (action.activateGiven)
        {
            std::vector<std::shared_ptr<Menu>> addressed;
            manager->CollectMenus(addressed, action.MENU_NAMES, action.MENU_IDS, action.INVERT);
            // True and false choose the list to switch on or off; the remaining value protects the
            // addressed menus.
            std::vector<std::shared_ptr<Menu>>& into = action.ACTIVATE == Engine::TriState::T_TRUE    ? lists.activate
                                                       : action.ACTIVATE == Engine::TriState::T_FALSE ? lists.deactivate
                                                                                                      : lists.protect;
            for (const std::shared_ptr<Menu>& menu : addressed)
                AddOnce(into, menu);
        }
        if (action.goalDirection != 0)
        {
            std::vector<std::shared_ptr<Menu>> addressed;
            manager->CollectMenus(addressed, action.MENU_NAMES, action.MENU_IDS, action.INVERT);
            for (const std::shared_ptr<Menu>& menu : addressed)
            {
                // The sign of the direction chooses between the goal for switching on and the one
                // for switching off; zero was sorted out above.
                if (action.goalDirection > 0)
                    menu->SetActivateGoal(action.ACTIVATE_DEACTIVATE_GOAL, action.TAKE_DEFAULT_IF_NF,
                                          action.SET_GOAL_TYPE);
                else
                    menu->SetDeActivateGoal(action.ACTIVATE_DEACTIVATE_GOAL, action.TAKE_DEFAULT_IF_NF,
                                            action.SET_GOAL_TYPE);
            }
        }
        if (action.overrideGiven)
        {
            std::vector<std::shared_ptr<Menu>> addressed;
            manager->CollectMenus(addressed, action.MENU_NAMES, action.MENU_IDS, action.INVERT);
            // This switches the actions of the addressed menus without switching the menus
            // themselves.
            for (const std::shared_ptr<Menu>& menu : addressed)
                menu->activateMenuActions(int(action.OVERRIDE_ACTIONS));
        }
    }

    void Menu::sortLists(Lists& lists)
    {
        // Protection wins over both other lists, no matter which action asked for it or in what
        // order.
        for (const std::shared_ptr<Menu>& guarded : lists.protect)
        {
            std::erase(lists.activate, guarded);
            std::erase(lists.deactivate, guarded);
        }
        // Menus still on first, ids ascending, among those to switch off; menus still off first,
        // ids descending, among those to switch on.
        std::stable_sort(lists.deactivate.begin(), lists.deactivate.end(),
                         [](const std::shared_ptr<Menu>& a, const std::shared_ptr<Menu>& b) {
                             // For example, menus 5 (on), 2 (off) and 3 (on) are switched in the
                             // order 3, 5, 2.
                             const bool aOff = a->state == -1;
                             const bool bOff = b->state == -1;
                             if (aOff != bOff)
                                 return !aOff;
                             return a->GetObjectId() < b->GetObjectId();
                         });
        std::stable_sort(lists.activate.begin(), lists.activate.end(),
                         [](const std::shared_ptr<Menu>& a, const std::shared_ptr<Menu>& b) {
                             // For example, menus 1 (on), 2 (off) and 7 (off) are switched in the
                             // order 7, 2, 1.
                             const bool aOff = a->state == -1;
                             const bool bOff = b->state == -1;
                             if (aOff != bOff)
                                 return aOff;
                             return a->GetObjectId() > b->GetObjectId();
                         });
    }

    ActivationTimes Menu::switchOthers(const Lists& lists, const double& speed, int stayState, bool)
    {
        ActivationTimes times;
        // Switching off comes before switching on, so a menu that different actions put into both
        // lists ends up on.
        for (const std::shared_ptr<Menu>& menu : lists.deactivate)
        {
            // A menu switched here may run actions that switch this one back. The rest of the list
            // then belongs to an outdated decision and is left.
            if (state != stayState)
                break;
            times.Combine(menu->SetInActive(speed, true));
        }
        for (const std::shared_ptr<Menu>& menu : lists.activate)
        {
            if (state != stayState)
                break;
            times.Combine(menu->SetActive(speed, true));
        }
        return times;
    }

    ActivationTimes Menu::runActivate(const double& speed, const bool& skipUnchanged)
    {
        MenuLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, L"BEGIN ACT \"", GetName(), L"\"");
        ActivationTimes result;
        {
            Engine::LogIndentScope indent;
            Lists lists;
            // The loop walks over a copy, so it stays valid even if carrying out an action leads
            // to a change of the list.
            for (const MenuActivateAction& action : std::vector<MenuActivateAction>(activationActions))
                carryOut(action, lists);
            sortLists(lists);
            // The other menus go first because their times are handed to this menu's GUI elements.
            // The returned result holds the times of these elements alone.
            const ActivationTimes others = switchOthers(lists, speed, 1, true);
            for (MenuGUI& gui : guis)
            {
                if (state != 1)
                    break;
                result.Combine(
                    gui.ActivateDeactivate(true, skipUnchanged, others.Start, others.End, speed, 0.0f, 0.0f));
            }
            // A menu that one of the switched menus turned off again keeps its actions off.
            if (state == 1)
                activateMenuActions(1);
        }
        MenuLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, L"END ACT \"", GetName(), L"\"");
        return result;
    }

    ActivationTimes Menu::runDeactivate(const double& speed, const bool& skipUnchanged)
    {
        MenuLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, L"BEGIN DEACT \"", GetName(), L"\"");
        ActivationTimes result;
        {
            Engine::LogIndentScope indent;
            // The actions go off first, so they no longer react while the GUI elements leave and
            // other menus are switched.
            activateMenuActions(-1);
            for (MenuGUI& gui : guis)
            {
                if (state != -1)
                    break;
                result.Combine(gui.ActivateDeactivate(false, skipUnchanged, 0.0f, 0.0f, speed, 0.0f, 0.0f));
            }
            Lists lists;
            for (const MenuActivateAction& action : std::vector<MenuActivateAction>(deactivationActions))
                carryOut(action, lists);
            sortLists(lists);
            // Unlike in runActivate, the other menus are switched last, and their times are
            // combined into the result.
            result.Combine(switchOthers(lists, speed, -1, true));
        }
        MenuLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, L"END DEACT \"", GetName(), L"\"");
        return result;
    }

    void Menu::SetActivateGoal(const std::wstring& goal, Engine::TriState::Enumeration takeDefaultIfNotFound,
                               SetGoalType::Enumeration setGoalType)
    {
        // The override makes the next SetActive move the GUI elements even if the menu is on by
        // then.
        if (setGoalType == SetGoalType::FORCE_SET_LATER)
            activationOverride = true;
        // A goal is applied at once only to a menu that is on and not in the middle of a switch;
        // otherwise it is stored with the GUI elements for later.
        const bool applyNow = setGoalType == SetGoalType::SET_NOW_IF_POSSIBLE && state == 1 && transition == 0;
        for (MenuGUI& gui : guis)
            gui.SetActivateGoal(goal, takeDefaultIfNotFound, applyNow);
    }

    void Menu::SetDeActivateGoal(const std::wstring& goal, Engine::TriState::Enumeration takeDefaultIfNotFound,
                                 SetGoalType::Enumeration setGoalType)
    {
        if (setGoalType == SetGoalType::FORCE_SET_LATER)
            deactivationOverride = true;
        // The same rule mirrored: the menu has to be off and at rest.
        const bool applyNow = setGoalType == SetGoalType::SET_NOW_IF_POSSIBLE && state == -1 && transition == 0;
        for (MenuGUI& gui : guis)
            gui.SetDeActivateGoal(goal, takeDefaultIfNotFound, applyNow);
    }

    void Menu::activateMenuActions(const int& mode)
    {
        // Mode 0 brings the actions back in line with the menu's own state; another mode sets them
        // regardless of it.
        const int wanted = mode == 0 ? state : mode;
        // Actions that were switched this way last time are not switched again.
        if (wanted == actionsState)
            return;
        actionsState = wanted;
        // Update compares this count to notice a switch that happens while it walks over the
        // actions.
        ++actionSwitches;
        actionsMayRun = true;
        const int stateAtStart = state;
        // The copy also holds the actions alive, should one of them lead to the list being
        // changed.
        for (const std::shared_ptr<MenuAction>& action : std::vector<std::shared_ptr<MenuAction>>(menuActions))
        {
            // An action can switch the menu itself. The nested call has then dealt with the
            // actions, and going on here would undo part of it.
            if (state != stateAtStart)
                break;
            if (wanted == 1)
                action->SetActive();
            else
                action->SetInActive();
        }
    }

    void Menu::Update(const double& seconds)
    {
        // A menu whose actions are all off skips them until activateMenuActions, CopyFrom or Load
        // sets the flag again.
        if (actionsMayRun)
        {
            const uint32_t switchesBefore = actionSwitches;
            bool anyOn = false;
            for (const std::shared_ptr<MenuAction>& action : menuActions)
            {
                action->Update(seconds);
                anyOn = anyOn || action->GetState() == 1;
            }
            // If the actions were switched during the loop, anyOn may be out of date, and the flag
            // set by that switch is kept. Otherwise the flag drops once no action is on.
            if (actionSwitches == switchesBefore)
                actionsMayRun = anyOn;
        }
        for (MenuGUI& gui : guis)
            gui.Update(float(seconds));
        if (state == 1 && remainingActivationTime >= 0.0f)
        {
            RequestVisit(manager);
            // With 0.5 seconds left and steps of 0.2 the rest goes 0.3, 0.1, -0.1, so the signals
            // come in the third step.
            remainingActivationTime -= float(seconds);
            if (remainingActivationTime <= 0.0f)
            {
                // Reset before the signals are emitted: a slot may activate the menu again, and
                // the new time it sets must not be overwritten. The negative value also keeps the
                // signals from repeating.
                remainingActivationTime = -1.0f;
                if (manager)
                {
                    manager->ActivationFinished.emit(*this);
                    manager->ActivationFinishedName.emit(GetName());
                }
            }
        }
    }
}
