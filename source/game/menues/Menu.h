#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "game/menues/MenuEnums.h"
#include "game/menues/MenuGUI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Menues
{
    class MenuManager;

    class MenuAction;

    // Switches other menus on or off, chooses their GUIs' goals and switches their actions when
    // the menu holding it becomes active or inactive.
    class MenuActivateAction : public Engine::Object
    {
    public:
        explicit MenuActivateAction(MenuManager* manager);
        MenuActivateAction(MenuManager* manager, const Engine::XML::Node& node);
        MenuActivateAction(const MenuActivateAction& other) = default;
        MenuActivateAction& operator=(const MenuActivateAction& other) = default;

        MenuActivateAction* Clone() const override { return new MenuActivateAction(*this); }
        void Load(const Engine::XML::Node& node) override;
        // Every field of the other action; the name stays.
        void CopyFrom(const MenuActivateAction& other);

        std::vector<int> MENU_IDS;
        std::vector<std::wstring> MENU_NAMES;
        bool activateGiven = false;
        bool INVERT = false;
        Engine::TriState::Enumeration ACTIVATE = Engine::TriState::T_NONE;
        // 1 the activation goal, -1 the deactivation goal, 0 none.
        int goalDirection = 0;
        std::wstring ACTIVATE_DEACTIVATE_GOAL;
        Engine::TriState::Enumeration TAKE_DEFAULT_IF_NF = Engine::TriState::T_NONE;
        SetGoalType::Enumeration SET_GOAL_TYPE = SetGoalType::SET_NOW_IF_POSSIBLE;
        bool overrideGiven = false;
        Engine::TriState::Enumeration OVERRIDE_ACTIONS = Engine::TriState::T_NONE;
        MenuManager* manager = nullptr;
    };

    // One named screen state: the GUIs it shows, the actions live while it is active and the
    // activate actions that run when it becomes active or inactive.
    class Menu : public Engine::NamedObject
    {
    public:
        explicit Menu(MenuManager* manager);

        Menu* Clone() const override { return new Menu(*this); }
        void Load(const Engine::XML::Node& node) override;
        void CopyFrom(const Menu& prefab);

        ActivationTimes SetActive(const double& speed, const bool& onlyIfInactive);
        ActivationTimes SetInActive(const double& speed, const bool& onlyIfInactive);
        void Update(const double& seconds);
        void SetActivateGoal(const std::wstring& goal, Engine::TriState::Enumeration takeDefaultIfNotFound,
                             SetGoalType::Enumeration setGoalType);
        void SetDeActivateGoal(const std::wstring& goal, Engine::TriState::Enumeration takeDefaultIfNotFound,
                               SetGoalType::Enumeration setGoalType);
        // 1 switches the menu actions on, -1 off, 0 to match the menu's state.
        void activateMenuActions(const int& mode);

        // 0 never switched, 1 active, -1 inactive.
        int GetState() const { return state; }
        bool IsActive() const { return state == 1; }
        float GetRemainingActivationTime() const { return remainingActivationTime; }
        const std::vector<MenuActivateAction>& GetActivationActions() const { return activationActions; }
        const std::vector<MenuActivateAction>& GetDeactivationActions() const { return deactivationActions; }
        const std::vector<std::shared_ptr<MenuAction>>& GetMenuActions() const { return menuActions; }
        std::vector<MenuGUI>& GetGUIs() { return guis; }
        const std::vector<MenuGUI>& GetGUIs() const { return guis; }

        uint32_t MENU_ID = 0;

    private:
        struct Lists
        {
            std::vector<std::shared_ptr<Menu>> activate;
            std::vector<std::shared_ptr<Menu>> deactivate;
            std::vector<std::shared_ptr<Menu>> protect;
        };

        ActivationTimes runActivate(const double& speed, const bool& skipUnchanged);
        ActivationTimes runDeactivate(const double& speed, const bool& skipUnchanged);
        void carryOut(const MenuActivateAction& action, Lists& lists);
        static void sortLists(Lists& lists);
        ActivationTimes switchOthers(const Lists& lists, const double& speed, int stayState, bool deactivateFirst);

        std::vector<MenuActivateAction> activationActions;
        std::vector<MenuActivateAction> deactivationActions;
        std::vector<std::shared_ptr<MenuAction>> menuActions;
        // False once an update found every action off: only a switch of the actions can turn
        // one on again, and an action that is off does nothing in an update.
        bool actionsMayRun = true;
        // Counts the switches of the actions, so that an update that ran into one keeps walking.
        uint32_t actionSwitches = 0;
        int state = 0;
        int transition = 0;
        int actionsState = 0;
        bool activationOverride = false;
        bool deactivationOverride = false;
        MenuManager* manager = nullptr;
        std::vector<MenuGUI> guis;
        float remainingActivationTime = -1.0f;
    };
}
