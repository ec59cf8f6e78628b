#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/input/ActiveInputElement.h"
#include "game/menues/MenuTriggerConstraint.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Menues
{
    class MenuManager;

    // One effect of a menu action. It starts when it is active, its action has started it and its
    // own trigger holds; then it waits WAITTIMER seconds, runs its start hook, and runs its stop
    // hook once one of the three goes away.
    class IMenuActionChild : public Engine::ActiveInputElement, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit IMenuActionChild(MenuManager* manager);
        ~IMenuActionChild() override;
        IMenuActionChild(const IMenuActionChild&) = delete;
        IMenuActionChild& operator=(const IMenuActionChild&) = delete;

        // The kind TYPE names (CHANGE_MENU for any text it does not know), loaded from node.
        static std::shared_ptr<IMenuActionChild> Create(MenuManager* manager, const Engine::XML::Node& node);

        // The common keys; each kind reads its PREFAB first and its own keys after.
        void Load(const Engine::XML::Node& node) override;
        IMenuActionChild* Clone() const override = 0;
        // The per-frame step. Most children of a walked menu are idle behind a settled trigger:
        // their step is taken here, without a call.
        void Update(const double& elapsed)
        {
            if (!active)
                return;
            if (!nestedChildren.empty())
                updateNested(elapsed);
            trigger->checkDoEvents(elapsed);
            if (running)
                updateRunning(elapsed);
        }
        virtual void Activate();
        virtual void Deactivate();

        // Mode 1 counts the child as active whatever its flag says.
        void checkTrigger(const int& mode);
        void startNested(const std::wstring& id, const int& mode);
        void stopNested();
        int32_t onTriggerStart(const std::wstring& id);
        int32_t onTriggerEnd(const std::wstring& id);
        int32_t onTriggerActive(const std::wstring& id);
        void CopyFrom(const IMenuActionChild& other);

        void SetParentStarted(const bool& started, const std::wstring& newId)
        {
            parentStarted = started;
            id = newId;
        }
        const std::shared_ptr<MenuTriggerConstraint>& GetTrigger() const { return trigger; }
        const std::vector<std::shared_ptr<IMenuActionChild>>& GetNestedChildren() const { return nestedChildren; }
        const std::wstring& GetId() const { return id; }
        bool IsActive() const { return active; }
        bool IsRunning() const { return running; }
        bool IsParentStarted() const { return parentStarted; }
        MenuManager* GetManager() const { return manager; }

        bool IGNORE_TRIGGER = false;
        float WAITTIMER = -1.0f;
        bool STOP_ANYWAY = false;

    protected:
        virtual void startImpl() = 0;
        virtual void stopImpl() = 0;
        virtual void updateImpl() {}

        // The child prefab the node's PREFAB names, or null.
        std::shared_ptr<IMenuActionChild> findPrefab(const Engine::XML::Node& node) const;
        // A new child of the same kind, named and prioritised as this one, with its values.
        template <typename Kind>
        Kind* cloneAs() const
        {
            Kind* copy = new Kind(manager);
            copy->SetName(GetName());
            copy->SetPriority(GetPriority());
            copy->copyKind(static_cast<const Kind&>(*this));
            return copy;
        }
        void connectTrigger();
        void updateNested(const double& elapsed);
        // The wait and the running hook of a started child.
        void updateRunning(const double& elapsed);
        // Registration as key or control element, undone by the destructor when still on.
        void registerKeys(bool on);
        void registerControls(bool on);

        MenuManager* manager;
        std::shared_ptr<MenuTriggerConstraint> trigger;
        bool active = false;
        bool parentStarted = false;
        bool running = false;
        float remainingWait = 0.0f;
        bool waiting = false;
        std::vector<std::shared_ptr<IMenuActionChild>> nestedChildren;
        std::wstring id;

    private:
        bool keysRegistered = false;
        bool controlsRegistered = false;
    };
}
