/*
 * Turns the results of a control's combos into start, update and stop notices. Check evaluates the
 * combos and acts on a change of the active state; Update runs once per input step, counts time,
 * reports an active control and checks it again if an axis moved it. Both send a notice to the
 * control's own signal first and then to the manager. The manager's static event counter ties the
 * two together, as it limits checks to one per counter value.
 */
#include "engine/input/InputControl.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/input/InputControllerManager.h"

#include "platform/win32/system/Clock.h"

#include <optional>

namespace Engine
{
    namespace
    {
        const wchar_t* const kDefaultName = L"INPUTCONTROL";
        const wchar_t* const kKomboElement = L"KOMBO";

        // Start values of the combo outputs at every check.
        constexpr float kMaximumStart = -10000.0f;
    }

    InputControlState::InputControlState(InputControl* owner) : owner(owner), processed(kDefaultName)
    {
    }

    InputControl::InputControl(InputControllerManager* manager)
        : NamedObject(std::wstring(kDefaultName)), state(this), manager(manager)
    {
    }

    InputControl::~InputControl() = default;

    void InputControl::Load(const XML::Node& node)
    {
        NamedObject::Load(node);
        for (const XML::Node* child : node.GetChildren(kKomboElement, false))
        {
            // Built in place and then loaded, so a second Load adds to the combos already there.
            combos.emplace_back();
            if (manager)
                combos.back().Load(*child, manager);
            else
                combos.back().Load(*child);
        }
    }

    void InputControl::Save(XML::Node& node) const
    {
        NamedObject::Save(node);
        for (const InputKombo& combo : combos)
        {
            XML::Node child(kKomboElement);
            combo.Save(child);
            node.AddChild(std::move(child));
        }
    }

    void InputControl::Check(const bool& notify, ProcessedList* list)
    {
        const uint64_t counter = InputControllerManager::EventCounter;
        if (lastCheckStamp == counter)
            return;
        std::optional<ProcessedList> ownList;
        // The optional lives until Check returns, so the pointer stays valid for the slots called
        // below.
        if (!list)
            list = &ownList.emplace(L"INPUT_CHECK");
        // Stamped before any slot runs, so a slot that calls Check again under the same counter
        // value returns at once instead of recursing.
        lastCheckStamp = counter;
        moved = false;

        float value = 0.0f;
        float maximum = kMaximumStart;
        wchar_t typed = 0;
        int32_t key = VirtualKeyCode::VKC_NULLPTR;
        bool holds = false;
        // Every combo is evaluated, also after one held: each may report an axis position.
        for (const InputKombo& combo : combos)
            holds = combo.Evaluate(value, maximum, state.position, typed, key, moved) || holds;

        if (holds != state.active)
        {
            if (holds)
                start(notify, *list, value, maximum, typed, key);
            else
                stop(notify, *list);
            return;
        }
        if (!state.active)
            return;
        // Still active: the new values are stored silently, and listeners read them at the next
        // update notice.
        state.key = key;
        state.typed = typed;
        state.value = value;
        state.maximum = maximum;
    }

    void InputControl::start(const bool& notify, ProcessedList& list, float value, float maximum, wchar_t typed,
                             int32_t key)
    {
        state.active = true;
        state.key = key;
        state.value = value;
        state.maximum = maximum;
        state.typed = typed;
        // Shifted before the new tick is taken. With starts at 1000 and 1200, previousStartTick
        // becomes 1000 and startTick 1200, a gap of 200 ms for the double start test.
        state.previousStartTick = state.startTick;
        state.previousStopTick = state.stopTick;
        state.startTick = GetTickCount();
        state.startStamp = InputControllerManager::EventCounter;
        state.activeTime = 0.0;
        state.processed.Clear();
        if (!notify)
            return;
        // The state is complete by now, so slots already see the control as active.
        startSignal.emit(*this, list);
        if (manager)
            manager->onControlStart(*this, list);
    }

    void InputControl::stop(const bool& notify, ProcessedList& list)
    {
        state.active = false;
        state.value = 0.0f;
        state.maximum = 0.0f;
        state.stopTick = GetTickCount();
        state.stopStamp = InputControllerManager::EventCounter;
        // activeTime is left alone, so stop listeners can still read how long the activation
        // lasted.
        state.inactiveTime = 0.0;
        state.processed.Clear();
        if (!notify)
            return;
        stopSignal.emit(*this, list);
        if (manager)
            manager->onControlStop(*this, list);
    }

    void InputControl::Update(const double& elapsedSeconds)
    {
        const auto elapsed = static_cast<float>(elapsedSeconds);
        if (!state.active)
        {
            state.inactiveTime += elapsed;
            return;
        }
        state.activeTime += elapsed;
        state.processed.Clear();
        ProcessedList list(L"INPUT_UPDATE");
        updateSignal.emit(*this, list);
        if (manager)
            manager->onControlUpdate(*this, list);
        if (!moved)
            return;
        // Clears the stamp, since a check under the current counter value would otherwise be
        // skipped. The manager raises the counter before updating, so it differs from 0 here.
        lastCheckStamp = 0;
        Check(true, nullptr);
    }
}
