/*
 * Runs the effects of a menu action as small state machines. Activate, startNested and the
 * trigger's signals change one condition each and then call checkTrigger, which compares the
 * conditions with the running flag and starts or stops the child. A wait before the start is
 * counted down by the per-frame step in updateRunning. Nested children follow their parent through
 * the same calls, and are created, cloned and switched together with it. Create picks the concrete
 * kind, whose hooks do the actual work.
 */
#include "game/menues/IMenuActionChild.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/InputControllerManager.h"
#include "game/menues/MenuActionChilds.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuRead.h"
#include "game/menues/MenuTriggerConstraint.h"

#include <functional>
#include <map>

namespace Menues
{
    namespace
    {
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;

        template <typename Kind>
        IMenuActionChild* Make(MenuManager* manager)
        {
            return new Kind(manager);
        }
    }

    // The trigger starts as a null constraint instead of an empty pointer, because connectTrigger,
    // CopyFrom and checkTrigger use it without a test.
    IMenuActionChild::IMenuActionChild(MenuManager* manager)
        : manager(manager), trigger(std::make_shared<NullMenuTriggerConstraint>(manager))
    {
    }

    IMenuActionChild::~IMenuActionChild()
    {
        // A child dying while registered, for example with its manager during a text entry,
        // must not stay behind in the input controller manager's lists.
        registerKeys(false);
        registerControls(false);
    }

    std::shared_ptr<IMenuActionChild> IMenuActionChild::Create(MenuManager* manager, const Engine::XML::Node& node)
    {
        using Maker = IMenuActionChild* (*)(MenuManager*);
        // Built once, on the first call. A new kind needs a line here, or its TYPE is taken as a
        // menu change.
        static const std::map<std::wstring, Maker> kKinds = {
            {L"CHANGE_MENU", &Make<ChangeMenuActionChild>},
            {L"CHANGE_ANIMGOAL", &Make<ChangeAnimGoalActionChild>},
            {L"CHANGE_ANIMGOAL2", &Make<ChangeAnimGoal2ActionChild>},
            {L"ENTER_TEXT", &Make<EnterTextActionChild>},
            {L"ENTER_TEXT_TO_SEND_INPUT", &Make<EnterTextToSendInputActionChild>},
            {L"PLAY_SOUND", &Make<PlaySoundActionChild>},
            {L"THROW_EVENT", &Make<ThrowEventActionChild>},
            {L"CREATE_ACTION", &Make<CreateActionActionChild>},
            {L"CHANGE_SEND_INPUT", &Make<ChangeInputWindowActionChild>},
            {L"CHANGE_TIMERSLOT", &Make<ChangeTimerSlotActionChild>},
            {L"SET_LANGUAGE", &Make<SetLanguageActionChild>},
        };
        std::wstring type;
        const bool given = node.GetAttributeValue(type, L"TYPE");
        const auto found = kKinds.find(type);
        std::shared_ptr<IMenuActionChild> child;
        if (found == kKinds.end())
        {
            // An unknown kind stays a menu change, as files written without TYPE expect; a TYPE
            // that was given but is no kind is worth a line.
            if (given && !type.empty())
                ChildLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Menues::IMenuActionChild::Create",
                                 L" unknown TYPE \"", type, L"\" taken as CHANGE_MENU", Engine::XML::Location(node));
            child.reset(new ChangeMenuActionChild(manager));
        }
        else
            child.reset(found->second(manager));
        // Load is virtual, so the kind reads its own keys too; this is why the object is made
        // first and loaded afterwards.
        child->Load(node);
        return child;
    }

    std::shared_ptr<IMenuActionChild> IMenuActionChild::findPrefab(const Engine::XML::Node& node) const
    {
        std::wstring name;
        if (!manager || !node.GetAttributeValue(name, L"PREFAB"))
            return nullptr;
        return manager->GetActionChildPrefab(name);
    }

    void IMenuActionChild::connectTrigger()
    {
        // Disconnecting first makes a repeated call harmless. Otherwise a child connected by
        // CopyFrom and again by Load could be signalled twice for one event.
        trigger->ActiveSignal.disconnect(this);
        trigger->StartSignal.disconnect(this);
        trigger->EndSignal.disconnect(this);
        // The active signal would reach a slot that does nothing: it stays unconnected, which
        // spares every frame an emission.
        trigger->StartSignal.connect(this, &IMenuActionChild::onTriggerStart, kSlotPriority);
        trigger->EndSignal.connect(this, &IMenuActionChild::onTriggerEnd, kSlotPriority);
    }

    void IMenuActionChild::Load(const Engine::XML::Node& node)
    {
        Engine::ActiveInputElement::Load(node);
        // Clearing comes before the node's own children are appended, so it drops those already
        // there, such as ones copied from a prefab, and keeps the new ones.
        if (IsSet(node, L"CLEAR_CHILDS"))
            nestedChildren.clear();
        MenuTriggerConstraint::ReadOwnerTrigger(trigger, manager, node, this, GetName());
        // ReadOwnerTrigger receives the trigger pointer itself and may exchange the object, so the
        // slots are connected after it.
        connectTrigger();
        node.GetAttributeValue(WAITTIMER, L"WAITTIMER");
        node.GetAttributeValue(STOP_ANYWAY, L"STOP_ANYWAY");
        node.GetAttributeValue(IGNORE_TRIGGER, L"IGNORE_TRIGGER");
        // Create loads the nested child in turn, so children can be nested to any depth the file
        // has.
        for (const Engine::XML::Node* child : node.GetChildren(L"ACTION_CHILD", false))
            nestedChildren.push_back(Create(manager, *child));
    }

    void IMenuActionChild::CopyFrom(const IMenuActionChild& other)
    {
        active = other.active;
        parentStarted = other.parentStarted;
        IGNORE_TRIGGER = other.IGNORE_TRIGGER;
        running = other.running;
        waiting = other.waiting;
        STOP_ANYWAY = other.STOP_ANYWAY;
        WAITTIMER = other.WAITTIMER;
        remainingWait = other.remainingWait;
        // The old trigger is let go before the pointer is replaced; afterwards it could no longer
        // be reached from here.
        trigger->ActiveSignal.disconnect(this);
        trigger->StartSignal.disconnect(this);
        trigger->EndSignal.disconnect(this);
        // A clone of its own keeps this child's trigger state apart from the other's.
        trigger.reset(other.trigger->Clone());
        connectTrigger();
        // Nested children are cloned and appended; those this child already has stay.
        for (const std::shared_ptr<IMenuActionChild>& nested : other.nestedChildren)
            nestedChildren.push_back(std::shared_ptr<IMenuActionChild>(nested->Clone()));
    }

    // The one place where a child starts or stops. It is safe to call at any time in the sense
    // that it acts on a change alone: a child that should run and runs, or should not and does
    // not, is left as it is.
    void IMenuActionChild::checkTrigger(const int& mode)
    {
        // Mode 1 counts as active, mode 0 goes by the flag, and another mode counts as inactive.
        const bool activePart = mode == 1 ? true : (mode == 0 ? active : false);
        const bool holds = activePart && (IGNORE_TRIGGER || trigger->GetState()) && parentStarted;
        if (holds)
        {
            if (running)
                return;
            RequestVisit(manager);
            // Set before the wait is over, so a further check during the wait does not begin the
            // wait again.
            running = true;
            if (WAITTIMER <= 0.0f)
                startImpl();
            else
            {
                remainingWait = WAITTIMER;
                waiting = true;
            }
            return;
        }
        if (!running)
            return;
        RequestVisit(manager);
        running = false;
        waiting = false;
        // The stop hook belongs to a start hook that has run. With WAITTIMER 2, a child stopped
        // after 0.5 seconds still has 1.5 to wait and was never started, so it is skipped unless
        // STOP_ANYWAY asks for it.
        if (WAITTIMER <= 0.0f || remainingWait <= 0.0f || STOP_ANYWAY)
            stopImpl();
    }

    int32_t IMenuActionChild::onTriggerStart(const std::wstring&)
    {
        ChildLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L"Menues::IMenuActionChild::onTriggerStart",
                         L" \"", GetName(), L"\"");
        // The signal is just an occasion to look again; the trigger's state and the other
        // conditions decide.
        checkTrigger(0);
        return 0;
    }

    int32_t IMenuActionChild::onTriggerEnd(const std::wstring&)
    {
        ChildLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L"Menues::IMenuActionChild::onTriggerEnd",
                         L" \"", GetName(), L"\"");
        // With IGNORE_TRIGGER set, the end of the trigger does not stop a running child.
        checkTrigger(0);
        return 0;
    }

    int32_t IMenuActionChild::onTriggerActive(const std::wstring&)
    {
        return 0;
    }

    void IMenuActionChild::updateNested(const double& elapsed)
    {
        for (const std::shared_ptr<IMenuActionChild>& nested : nestedChildren)
            nested->Update(elapsed);
    }

    void IMenuActionChild::updateRunning(const double& elapsed)
    {
        // With WAITTIMER 1 and steps of 0.4 the rest goes 0.6, 0.2, -0.2: the start hook runs in
        // the third step.
        if (remainingWait > 0.0f && waiting)
        {
            remainingWait -= float(elapsed);
            if (remainingWait <= 0.0f)
            {
                startImpl();
                // The start hook may have changed a condition, so they are compared again right
                // after it.
                checkTrigger(0);
            }
        }
        // Also true for a child without a wait, whose remainingWait was not set above zero. A
        // child still waiting asks for a further visit, since the countdown moves in the per-frame
        // step alone.
        if (remainingWait <= 0.0f)
            updateImpl();
        else if (waiting)
            RequestVisit(manager);
    }

    void IMenuActionChild::Activate()
    {
        active = true;
        for (const std::shared_ptr<IMenuActionChild>& nested : nestedChildren)
            nested->Activate();
        checkTrigger(0);
    }

    void IMenuActionChild::Deactivate()
    {
        active = false;
        // Forgetting the parent's start means that a later Activate alone does not start the
        // child; startNested has to come again.
        parentStarted = false;
        for (const std::shared_ptr<IMenuActionChild>& nested : nestedChildren)
            nested->Deactivate();
        checkTrigger(0);
    }

    void IMenuActionChild::startNested(const std::wstring& newId, const int& mode)
    {
        parentStarted = true;
        id = newId;
        // Nested children are told first, before this child's own start hook can run.
        for (const std::shared_ptr<IMenuActionChild>& nested : nestedChildren)
            nested->startNested(newId, mode);
        // Activating the trigger may already signal a start and run checkTrigger; the call below
        // then finds the child running and does nothing.
        if (!IGNORE_TRIGGER)
            trigger->Activate();
        checkTrigger(mode);
    }

    void IMenuActionChild::stopNested()
    {
        parentStarted = false;
        for (const std::shared_ptr<IMenuActionChild>& nested : nestedChildren)
            nested->stopNested();
        // The parent's start is withdrawn above, so an end signal raised here and the check below
        // lead to one stop, not two.
        if (!IGNORE_TRIGGER)
            trigger->Deactivate();
        checkTrigger(0);
    }

    void IMenuActionChild::registerKeys(bool on)
    {
        // The flag pairs each addition with one removal, which lets the destructor call this
        // unconditionally.
        if (on == keysRegistered)
            return;
        Engine::InputControllerManager* const controls = manager ? manager->GetInputControllers() : nullptr;
        if (!controls)
            return;
        // Set only once the controllers are known, so a call made without them changes nothing and
        // can be repeated later.
        keysRegistered = on;
        if (on)
            controls->AddKeyElement(this);
        else
            controls->RemoveKeyElement(this);
    }

    void IMenuActionChild::registerControls(bool on)
    {
        if (on == controlsRegistered)
            return;
        Engine::InputControllerManager* const controls = manager ? manager->GetInputControllers() : nullptr;
        if (!controls)
            return;
        // As for the keys, the flag changes only when the controllers are there to be told.
        controlsRegistered = on;
        if (on)
            controls->AddControlElement(this);
        else
            controls->RemoveControlElement(this);
    }
}
