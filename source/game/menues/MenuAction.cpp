/*
 * Runs a group of children under the control of one trigger. Switching the action on activates the
 * children and then the trigger, whose signals come back to the handlers here; a start either runs
 * the children at once or queues a wait that Update counts down. Both ways end in startChilds,
 * where listeners of the manager can refuse the start. The state gates it all: handlers and
 * updates start or stop children only while it is 1, and switching off drops the waits.
 */
#include "game/menues/MenuAction.h"

#include "engine/engine/debug/Log.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/menues/IMenuActionChild.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuRead.h"
#include "game/menues/MenuTriggerConstraint.h"

namespace Menues
{
    namespace
    {
        constexpr uint32_t kMenuActionSlotPriority = 0x7FFFFFFF;

        void Debug(const wchar_t* method, const std::wstring& name)
        {
            ActionLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, method, L" \"", name, L"\"");
        }
    }

    MenuAction::MenuAction(MenuManager* manager)
        : Engine::Object(std::wstring(L"MenuAction")), manager(manager),
          trigger(std::make_shared<NullMenuTriggerConstraint>(manager))
    {
        connectTrigger();
    }

    MenuAction::~MenuAction() = default;

    // CopyFrom leaves the name alone, so it is set here. The copy's switch counters start at zero
    // and its id is empty.
    MenuAction* MenuAction::Clone() const
    {
        auto* copy = new MenuAction(manager);
        copy->SetName(L"p_copy");
        copy->CopyFrom(*this);
        return copy;
    }

    // Disconnecting first keeps a repeated call on the same trigger from connecting a handler
    // twice. Call it whenever the trigger may have been replaced.
    void MenuAction::connectTrigger()
    {
        trigger->ActiveSignal.disconnect(this);
        trigger->StartSignal.disconnect(this);
        trigger->EndSignal.disconnect(this);
        trigger->ActiveSignal.connect(this, &MenuAction::onTriggerActive, kMenuActionSlotPriority);
        trigger->StartSignal.connect(this, &MenuAction::onTriggerStart, kMenuActionSlotPriority);
        trigger->EndSignal.connect(this, &MenuAction::onTriggerEnd, kMenuActionSlotPriority);
    }

    void MenuAction::Load(const Engine::XML::Node& node)
    {
        std::wstring prefabName;
        if (manager && node.GetAttributeValue(prefabName, L"PREFAB"))
        {
            if (const std::shared_ptr<MenuAction> prefab = manager->GetMenuActionPrefab(prefabName))
                CopyFrom(*prefab);
        }
        Engine::Object::Load(node);
        // Comes after the prefab copy and before the node's own children, so it drops the
        // inherited children and keeps those listed here.
        if (IsSet(node, L"CLEAR_CHILDS"))
            children.clear();
        MenuTriggerConstraint::ReadOwnerTrigger(trigger, manager, node, this, GetName());
        connectTrigger();
        node.GetAttributeValue(WAITTIMER, L"WAITTIMER");
        node.GetAttributeValue(FORCE_DO_ALL, L"FORCE_DO_ALL");
        for (const Engine::XML::Node* child : node.GetChildren(L"ACTION_CHILD", false))
            children.push_back(IMenuActionChild::Create(manager, *child));
    }

    // The children are appended to those already held, not put in their place. State and pending
    // waits are copied as plain values, without activating anything.
    void MenuAction::CopyFrom(const MenuAction& other)
    {
        // The old trigger may be shared and outlive this call, so its signals are cut before it is
        // let go.
        trigger->ActiveSignal.disconnect(this);
        trigger->StartSignal.disconnect(this);
        trigger->EndSignal.disconnect(this);
        trigger.reset(other.trigger->Clone());
        connectTrigger();
        pendingWaits = other.pendingWaits;
        WAITTIMER = other.WAITTIMER;
        state = other.state;
        FORCE_DO_ALL = other.FORCE_DO_ALL;
        allowed = other.allowed;
        for (const std::shared_ptr<IMenuActionChild>& child : other.children)
            children.push_back(std::shared_ptr<IMenuActionChild>(child->Clone()));
    }

    void MenuAction::SetActive()
    {
        // Counted before the early return, so repeated requests show up too.
        ++activations;
        if (state == 1)
            return;
        RequestVisit(manager);
        Debug(L"Menues::MenuAction::SetActive", GetName());
        Engine::LogIndentScope indent;
        // Set before the trigger is activated, because onTriggerStart ignores a start in any other
        // state.
        state = 1;
        for (const std::shared_ptr<IMenuActionChild>& child : children)
            child->Activate();
        trigger->Activate();
    }

    void MenuAction::SetInActive()
    {
        ++deactivations;
        if (state == -1)
            return;
        RequestVisit(manager);
        Debug(L"Menues::MenuAction::SetInActive", GetName());
        Engine::LogIndentScope indent;
        // With the state already changed, an end signal raised by the trigger's deactivation no
        // longer reaches stopChilds.
        state = -1;
        pendingWaits.clear();
        for (const std::shared_ptr<IMenuActionChild>& child : children)
            child->Deactivate();
        trigger->Deactivate();
    }

    void MenuAction::Update(const double& elapsed)
    {
        if (state != 1)
            return;
        trigger->checkDoEvents(elapsed);
        for (const std::shared_ptr<IMenuActionChild>& child : children)
            child->Update(elapsed);
        // The state is tested on each round because a started child may switch this action off,
        // which clears the list.
        for (size_t i = 0; i < pendingWaits.size() && state == 1;)
        {
            pendingWaits[i] -= elapsed;
            // A wait must fall below zero: 0.5 with steps of 0.25 goes to 0.25, then 0.0, and
            // starts on the third update at -0.25.
            if (pendingWaits[i] < 0.0)
            {
                // Erased before the start, since the start may change the list and make the index
                // stale. The next wait moves into this index, so i stays.
                pendingWaits.erase(pendingWaits.begin() + std::ptrdiff_t(i));
                startChilds();
            }
            else
                ++i;
        }
        if (!pendingWaits.empty())
            RequestVisit(manager);
    }

    int32_t MenuAction::onTriggerStart(const std::wstring& triggerId)
    {
        Debug(L"Menues::MenuAction::onTriggerStart", GetName());
        if (state != 1)
            return 0;
        // Only the latest id is kept, so a delayed start hands on the id current when its wait
        // runs out.
        id = triggerId;
        if (WAITTIMER > 0.0)
        {
            pendingWaits.push_back(WAITTIMER);
            RequestVisit(manager);
        }
        else
            startChilds();
        return 0;
    }

    int32_t MenuAction::onTriggerEnd(const std::wstring&)
    {
        Debug(L"Menues::MenuAction::onTriggerEnd", GetName());
        if (state == 1)
            stopChilds();
        return 0;
    }

    int32_t MenuAction::onTriggerActive(const std::wstring& triggerId)
    {
        id = triggerId;
        return 0;
    }

    void MenuAction::startChilds()
    {
        // Reset for each start, so an earlier refusal does not carry over. Without a manager
        // nobody is asked and the start goes ahead.
        allowed = true;
        if (manager)
            manager->ActionStarting.emit(GetName(), allowed);
        if (!allowed)
        {
            ActionLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, L"Menues::MenuAction::startChilds",
                              L" User canceled start \"", GetName(), L"\"");
            return;
        }
        Debug(L"Menues::MenuAction::startChilds", GetName());
        const int mode = FORCE_DO_ALL ? 1 : 0;
        // A child may switch menus and so this action off: the list is walked on a copy.
        const std::vector<std::shared_ptr<IMenuActionChild>> list = children;
        for (const std::shared_ptr<IMenuActionChild>& child : list)
        {
            // The parent's start is recorded before the child's trigger is activated and checked,
            // so both steps already find it set.
            child->SetParentStarted(true, id);
            for (const std::shared_ptr<IMenuActionChild>& nested : child->GetNestedChildren())
                nested->startNested(id, mode);
            if (!child->IGNORE_TRIGGER)
                child->GetTrigger()->Activate();
            child->checkTrigger(mode);
        }
    }

    void MenuAction::stopChilds()
    {
        // Nothing to stop after a refused start, or before the first one, as the flag begins
        // false.
        if (!allowed)
            return;
        Debug(L"Menues::MenuAction::stopChilds", GetName());
        // Walked on a copy for the same reason as in startChilds.
        const std::vector<std::shared_ptr<IMenuActionChild>> list = children;
        for (const std::shared_ptr<IMenuActionChild>& child : list)
        {
            child->SetParentStarted(false, child->GetId());
            for (const std::shared_ptr<IMenuActionChild>& nested : child->GetNestedChildren())
                nested->stopNested();
            if (!child->IGNORE_TRIGGER)
                child->GetTrigger()->Deactivate();
            // A stop passes 0 even with FORCE_DO_ALL, which affects starts only.
            child->checkTrigger(0);
        }
    }
}
