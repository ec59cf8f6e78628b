/*
 * Turns input control events into cursor movement and cursor actions, and reports both to
 * receivers and signals. Init registers the cursor for control events and sets its bounds and
 * starting point. A start or update matches the control's name against the bindings, stores the
 * value, sends the action and lets moveBy shift the position; a stop ends the action and moves
 * nothing. The bindings hold the values, while activeBindings maps an action to the index of the
 * binding that last started it, which the value getters use between events.
 */
#include "engine/input/Cursor.h"

#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/ICursorReceiver.h"
#include "engine/input/IInput.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputStates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine
{
    namespace
    {
        // The key the three control hooks pass to TryProcess; when that answers false, the cursor
        // leaves the event alone.
        const wchar_t* const kCursorKey = L"CURSOR";
        // In dblStartTicks this value is no duration: dblStartTime then asks the mouse input for
        // its double-click time.
        constexpr uint32_t kUseMouseDoubleClickTime = 0xFFFFFFFFu;
        // Marks an action with no running binding. It is negative, so it can never be an index
        // into bindings.
        constexpr int32_t kNoBinding = -1;

        // The magnitude clamped to [low, high] (high checked first), with the sign of value.
        float clampMagnitude(float value, float low, float high)
        {
            // With low 0.25 and high 1, -3 becomes -1 and 0.1 becomes 0.25. Zero counts as
            // positive, so 0 gives +0.25 here; a caller that wants zero to stay zero must test for
            // it first. If low exceeds high, low wins.
            const float magnitude = std::fabs(value);
            const float capped = high <= magnitude ? high : magnitude;
            const float result = capped > low ? capped : low;
            return value >= 0.0f ? result : -result;
        }

        // The pixel of a coordinate, truncated toward zero. SetPosition places the cursor wherever
        // it is asked to, so a coordinate beyond the int range saturates rather than overflow the
        // conversion; one that is no number at all becomes 0.
        int toPixel(float coordinate)
        {
            if (std::isnan(coordinate))
                return 0;
            // Compared as double because float cannot hold 2147483647: it would round to
            // 2147483648. Double holds both limits exactly, so what passes the two tests fits an
            // int.
            if (static_cast<double>(coordinate) >= static_cast<double>(std::numeric_limits<int>::max()))
                return std::numeric_limits<int>::max();
            if (static_cast<double>(coordinate) <= static_cast<double>(std::numeric_limits<int>::min()))
                return std::numeric_limits<int>::min();
            return static_cast<int>(coordinate);
        }

        void readControlName(const XML::Node& node, const wchar_t* attribute, std::wstring& name)
        {
            node.GetAttributeValue(name, attribute);
        }
    }

    CursorActionBinding::CursorActionBinding(const std::wstring& control, CursorAction::Enumeration action)
        : action(action), controlName(control)
    {
    }

    void CursorActionBinding::Load(const XML::Node& node)
    {
        std::wstring text;
        // The action changes only when the attribute is present; otherwise the binding keeps the
        // one it has.
        if (node.GetAttributeValue(text, L"ACTION"))
            action = CursorAction::FromString(text);
        node.GetAttributeValue(controlName, L"INPUT_CONTROL");
        node.GetAttributeValue(sendDblStarts, L"SEND_DBL_STARTS");
        node.GetAttributeValue(sendNormalStartsAfterDbl, L"SEND_DBL_NORMAL_STARTS");
        node.GetAttributeValue(dblStartTicks, L"DBL_START_TICKS");
        node.GetAttributeValue(timeFactor, L"MULTIPLY_BY_TIME_FAKTOR");
        node.GetAttributeValue(minValue, L"MIN_VALUE");
        node.GetAttributeValue(maxValue, L"MAX_VALUE");
        node.GetAttributeValue(minTimeScaledValue, L"MIN_MULTIPLY_BY_TIME_VALUE");
        node.GetAttributeValue(maxTimeScaledValue, L"MAX_MULTIPLY_BY_TIME_VALUE");
    }

    Cursor::Cursor() : engine(MyEngine::GetInstance())
    {
        // The fill must come before any lookup, since 0 would be a valid index and would name the
        // first binding.
        activeBindings.fill(kNoBinding);
        setDefaultBindings();
    }

    Cursor::~Cursor() = default;

    void Cursor::setDefaultBindings()
    {
        // The assignment replaces the whole table, whereas Load adds to it unless CLEAR_DEFAULTS
        // is set.
        bindings = {
            {L"CURSOR_ACTION_1", CursorAction::ACTION1},         {L"CURSOR_ACTION_2", CursorAction::ACTION2},
            {L"CURSOR_ACTION_3", CursorAction::ACTION3},         {L"CURSOR_ACTION_UP", CursorAction::ACTIONUP},
            {L"CURSOR_ACTION_DOWN", CursorAction::ACTIONDOWN},   {L"CURSOR_ACTION_LEFT", CursorAction::ACTIONLEFT},
            {L"CURSOR_ACTION_RIGHT", CursorAction::ACTIONRIGHT},
        };
    }

    bool Cursor::Init()
    {
        engine->GetInputControllerManager()->AddControlElement(this);
        Display* const display = engine->GetDisplay();
        const DisplayModeFullscreen& mode = display->GetCurrentMode();
        SetBounds(mode.width, mode.height);
        // The cursor starts in the middle: a 1280 by 720 mode gives 640, 360.
        position = cml::vector2f(static_cast<float>(mode.width) * 0.5f, static_cast<float>(mode.height) * 0.5f);
        // Disconnecting first keeps a repeated Init from leaving two connections to the same
        // handler.
        display->modeChangedSignal.disconnect(this);
        display->modeChangedSignal.connect(this, &Cursor::onDisplayModeChanged, 0x7FFFFFFF);
        return true;
    }

    int32_t Cursor::onDisplayModeChanged(const DisplayModeFullscreen& mode)
    {
        SetBounds(mode.width, mode.height);
        return 0;
    }

    // The position is not touched here. A cursor at x 1900 when the width drops to 1280 stays
    // there until the next horizontal movement through moveBy clamps it.
    void Cursor::SetBounds(int32_t width, int32_t height)
    {
        bounds = {width, height};
    }

    void Cursor::Load(const XML::Node& node)
    {
        // The active table points into the bindings about to change: what was active ends here.
        activeBindings.fill(kNoBinding);
        ActiveInputElement::Load(node);

        bool clearDefaults = false;
        node.GetAttributeValue(clearDefaults, L"CLEAR_DEFAULTS");
        if (clearDefaults)
            bindings.clear();
        // Bindings from the document go behind those already in the table, and several may name
        // the same control or the same action.
        for (const XML::Node* child : node.GetChildren(L"INPUT_ACTION", false))
            bindings.emplace_back().Load(*child);

        readControlName(node, L"POSITION_X", positionControls[0]);
        readControlName(node, L"POSITION_Y", positionControls[1]);
        readControlName(node, L"POSITION_X_WO_TIME", untimedControls[0]);
        readControlName(node, L"POSITION_Y_WO_TIME", untimedControls[1]);
        readControlName(node, L"POSITION_ABS_X", absoluteControls[0]);
        readControlName(node, L"POSITION_ABS_Y", absoluteControls[1]);

        std::wstring sending;
        if (node.GetAttributeValue(sending, L"AUTO_SEND_GUI"))
            guiSending = CursorGUISend::FromString(sending);
    }

    // Gives null for an action outside the table or one that is not running. The pointer leads
    // into the bindings vector, so it must not be kept across a Load, which can move or clear the
    // entries.
    const CursorActionBinding* Cursor::GetActiveBinding(const CursorAction::Enumeration& action) const
    {
        if (action < 0 || static_cast<size_t>(action) >= ActionCount)
            return nullptr;
        const int32_t index = activeBindings[static_cast<size_t>(action)];
        if (index < 0 || static_cast<size_t>(index) >= bindings.size())
            return nullptr;
        return &bindings[static_cast<size_t>(index)];
    }

    void Cursor::setActive(const CursorAction::Enumeration& action, int32_t binding)
    {
        // Actions beyond the table (END) still send, but have no value to ask for.
        if (action >= 0 && static_cast<size_t>(action) < ActionCount)
            activeBindings[static_cast<size_t>(action)] = binding;
    }

    uint32_t Cursor::dblStartTime(const CursorActionBinding& binding) const
    {
        if (binding.dblStartTicks != kUseMouseDoubleClickTime)
            return binding.dblStartTicks;
        return engine->GetMouseInput()->GetDoubleClickTime();
    }

    // Serves every binding that names this control, not just the first. When two of them share an
    // action, the later one ends up in its active slot.
    bool Cursor::onControlStart(InputControl& control, ProcessedList& list)
    {
        InputControlState& state = control.GetState();
        if (!state.processed.TryProcess(kCursorKey, 0))
            return false;
        const std::wstring& name = control.GetName();
        for (size_t i = 0; i < bindings.size(); ++i)
        {
            CursorActionBinding& binding = bindings[i];
            if (binding.controlName != name)
                continue;
            setActive(binding.action, static_cast<int32_t>(i));
            // Slot and value are set before anything is sent, so a receiver that calls
            // GetActionValue from its start hook already gets the new value.
            binding.value = state.value;
            // The flag keeps a run of quick starts from counting each one as a double. With a
            // limit of 500 and starts at ticks 1000, 1100, 1200 and 1300 after a long pause, 1100
            // and 1300 are doubles, while 1000 and 1200 are normal and reset the flag.
            if (binding.sendDblStarts && !binding.dblStartSent &&
                state.startTick - state.previousStartTick < dblStartTime(binding))
            {
                binding.dblStartSent = true;
                send(&ICursorReceiver::CursorStartDBL, StartDBLSignal, binding.action, list);
                // Skips only the normal start of this binding; the loop goes on to the others, and
                // the movement below still happens.
                if (!binding.sendNormalStartsAfterDbl)
                    continue;
            }
            else
            {
                binding.dblStartSent = false;
            }
            send(&ICursorReceiver::CursorStart, StartSignal, binding.action, list);
        }
        moveBy(control, list);
        return false;
    }

    bool Cursor::onControlUpdate(InputControl& control, ProcessedList& list)
    {
        InputControlState& state = control.GetState();
        if (!state.processed.TryProcess(kCursorKey, 0))
            return false;
        const std::wstring& name = control.GetName();
        for (CursorActionBinding& binding : bindings)
        {
            if (binding.controlName != name)
                continue;
            // The old value must be read before it is overwritten, as it decides between start and
            // hold. Values 0, 0.4, 0.6 after a start at 0 send a start for 0.4 and a hold for 0.6.
            const float before = binding.value;
            binding.value = state.value;
            // A control that started at 0 (an axis at rest) really starts with its first value.
            if (before == 0.0f)
                send(&ICursorReceiver::CursorStart, StartSignal, binding.action, list);
            else
                send(&ICursorReceiver::CursorHold, HoldSignal, binding.action, list);
        }
        moveBy(control, list);
        return false;
    }

    bool Cursor::onControlStop(InputControl& control, ProcessedList& list)
    {
        if (!control.GetState().processed.TryProcess(kCursorKey, 1))
            return false;
        const std::wstring& name = control.GetName();
        for (const CursorActionBinding& binding : bindings)
        {
            if (binding.controlName != name)
                continue;
            // The slot is cleared before the stop is sent, so the value getters answer 0 for the
            // action from then on. The binding's own value is left as it was.
            setActive(binding.action, kNoBinding);
            send(&ICursorReceiver::CursorStop, StopSignal, binding.action, list);
        }
        return false;
    }

    // Compares the control's name with the three position controls of each axis. Untimed controls
    // add their value as it is, timed ones add it multiplied by timeDelta, and absolute ones set
    // the coordinate outright.
    void Cursor::moveBy(const InputControl& control, ProcessedList& list)
    {
        const InputControlState& state = control.GetState();
        const std::wstring& name = control.GetName();
        std::array<bool, 2> moved{false, false};
        for (int i = 0; i < 2; ++i)
        {
            const int j = 1 - i;
            const auto place = [&](float movement, float target) {
                delta[i] = movement;
                delta[j] = 0.0f;
                position[i] = target;
                const auto bound = static_cast<float>(bounds[static_cast<size_t>(i)]);
                // delta keeps the movement actually made.
                if (position[i] > bound)
                {
                    // With a bound of 800, moving from 790 by 25 aims at 815: delta becomes 25 -
                    // 15 = 10 and the position 800. The bound itself is a permitted position.
                    delta[i] -= position[i] - bound;
                    position[i] = bound;
                }
                else if (position[i] < 0.0f)
                {
                    // The position is negative here, so subtracting it shortens the movement: from
                    // 5 by -8 aims at -3, and delta becomes -8 + 3 = -5.
                    delta[i] -= position[i];
                    position[i] = 0.0f;
                }
                moved[static_cast<size_t>(i)] = true;
            };
            if (name == untimedControls[static_cast<size_t>(i)])
                place(state.value, position[i] + state.value);
            if (name == positionControls[static_cast<size_t>(i)])
                place(timeDelta * state.value, position[i] + timeDelta * state.value);
            if (name == absoluteControls[static_cast<size_t>(i)])
                place(state.position - position[i], state.position);
        }
        // Most controls may drive actions alone; without a position control there is no move to
        // report.
        if (!moved[0] && !moved[1])
            return;
        // An axis that did not move is passed as -1 instead of its coordinate.
        engine->GetMouseInput()->SetCursorPosition(moved[0] ? toPixel(position[0]) : -1,
                                                   moved[1] ? toPixel(position[1]) : -1);
        sendMove(list);
    }

    void Cursor::SetPosition(const cml::vector2f& newPosition)
    {
        // The delta must be taken before position is overwritten. Unlike a move by a control, it
        // covers both axes at once.
        delta = cml::vector2f(newPosition[0] - position[0], newPosition[1] - position[1]);
        position = newPosition;
        engine->GetMouseInput()->SetCursorPosition(toPixel(position[0]), toPixel(position[1]));
        // No control event is behind this move, so it brings its own list for the receivers.
        ProcessedList list(L"SetPositionAtCursor");
        sendMove(list);
    }

    float Cursor::GetActionValue(const CursorAction::Enumeration& action) const
    {
        const CursorActionBinding* binding = GetActiveBinding(action);
        if (!binding)
            return 0.0f;
        return clampMagnitude(binding->value, binding->minValue, binding->maxValue);
    }

    float Cursor::GetActionValueTimeScaled(const CursorAction::Enumeration& action) const
    {
        const CursorActionBinding* binding = GetActiveBinding(action);
        // Zero is caught here because the clamping would otherwise raise it to the lower limit,
        // and a resting axis would report movement.
        if (!binding || binding->value == 0.0f)
            return 0.0f;
        // Clamped twice: first the raw value, then the scaled one. A value of 3 with maxValue 1,
        // timeFactor 200 and timeDelta 0.01 gives 1 * 2 = 2, which then meets the time-scaled
        // limits.
        const float scaled = GetActionValue(action) * (binding->timeFactor * timeDelta);
        return clampMagnitude(scaled, binding->minTimeScaledValue, binding->maxTimeScaledValue);
    }

    void Cursor::SetDefaultReceiver(ICursorReceiver* receiver)
    {
        // The default receiver is kept out of the list, or guiTargets would name it twice and it
        // would hear each event twice. The former default is dropped, not moved to the list.
        if (receiver)
            std::erase(receivers, receiver);
        defaultReceiver = receiver;
    }

    void Cursor::AddReceiver(ICursorReceiver& receiver)
    {
        // Refuses duplicates and the default receiver, which keeps the same rule from this side.
        // Only the address is stored, so the receiver must be removed before it is destroyed.
        if (&receiver != defaultReceiver && std::find(receivers.begin(), receivers.end(), &receiver) == receivers.end())
            receivers.push_back(&receiver);
    }

    void Cursor::RemoveReceiver(ICursorReceiver& receiver)
    {
        if (defaultReceiver == &receiver)
            defaultReceiver = nullptr;
        std::erase(receivers, &receiver);
    }

    // Returns a copy, so a receiver may add or remove receivers while it is being called; the
    // change counts from the next send. The default receiver comes first, then the others in the
    // order they were added.
    std::vector<ICursorReceiver*> Cursor::guiTargets() const
    {
        std::vector<ICursorReceiver*> targets;
        if (guiSending != CursorGUISend::ALL && guiSending != CursorGUISend::ONLY_STD)
            return targets;
        if (defaultReceiver)
            targets.push_back(defaultReceiver);
        if (guiSending == CursorGUISend::ALL)
            targets.insert(targets.end(), receivers.begin(), receivers.end());
        return targets;
    }

    // The member pointer picks the hook, so start, double start, hold and stop share one path. The
    // signal is emitted even when guiSending leaves no receivers to call.
    void Cursor::send(ReceiverCall call, ActionSignal& signal, const CursorAction::Enumeration& action,
                      ProcessedList& list)
    {
        for (ICursorReceiver* receiver : guiTargets())
            (receiver->*call)(*this, action, list);
        signal.emit(*this, action, list);
    }

    void Cursor::sendMove(ProcessedList& list)
    {
        for (ICursorReceiver* receiver : guiTargets())
            receiver->CursorMove(*this, position, list);
        MoveSignal.emit(*this, position, list);
    }
}
