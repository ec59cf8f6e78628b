#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace Menues
{
    class IMenuActionChild;
    class MenuManager;
    class MenuTriggerConstraint;

    // A menu's unit of behaviour: when its trigger fires, its children run; when the trigger
    // ends, they stop. The game sees its name when it is asked whether the start may happen.
    class MenuAction : public Engine::Object, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit MenuAction(MenuManager* manager);
        ~MenuAction() override;
        MenuAction(const MenuAction&) = delete;
        MenuAction& operator=(const MenuAction&) = delete;

        // A copy named "p_copy", with clones of the trigger and the children.
        MenuAction* Clone() const override;
        void Load(const Engine::XML::Node& node) override;
        // Everything but the name and the id.
        void CopyFrom(const MenuAction& other);

        void SetActive();
        void SetInActive();
        void Update(const double& elapsed);

        int32_t onTriggerStart(const std::wstring& id);
        int32_t onTriggerEnd(const std::wstring& id);
        int32_t onTriggerActive(const std::wstring& id);

        void startChilds();
        void stopChilds();

        const std::shared_ptr<MenuTriggerConstraint>& GetTrigger() const { return trigger; }
        const std::vector<std::shared_ptr<IMenuActionChild>>& GetChildren() const { return children; }
        const std::vector<double>& GetPendingWaits() const { return pendingWaits; }
        // 0 never switched, 1 active, -1 inactive.
        int GetState() const { return state; }
        bool IsAllowed() const { return allowed; }
        const std::wstring& GetId() const { return id; }

        double WAITTIMER = -1.0;
        bool FORCE_DO_ALL = false;
        // How often the menu asked to switch the action on and off, whether or not it changed.
        int activations = 0;
        int deactivations = 0;

    private:
        void connectTrigger();

        MenuManager* manager;
        std::shared_ptr<MenuTriggerConstraint> trigger;
        std::vector<double> pendingWaits;
        int state = 0;
        std::vector<std::shared_ptr<IMenuActionChild>> children;
        bool allowed = false;
        std::wstring id;
    };
}
