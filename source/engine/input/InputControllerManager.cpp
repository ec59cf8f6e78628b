/*
 * Sits between the device plug-ins and the named controls. A device signal raises the counters and
 * is offered to the registered elements of its kind; if none takes it, the controls are checked,
 * either at once or at the next Update, depending on checkOnEvent. Controls that start, update or
 * stop call back into the manager, which emits its own signal and then offers the notice to the
 * control elements. Init must run after the engine has its key, mouse and joystick inputs, since
 * it connects to their signals.
 */
#include "engine/input/InputControllerManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/ActiveInputElement.h"
#include "engine/input/IInput.h"

#include <algorithm>
#include <memory>

namespace Engine
{
    namespace
    {
        const wchar_t* const kCheckOnEventAttribute = L"CHECK_ON_EVENT";
        const wchar_t* const kControlElement = L"CONTROL";
        // Given to every slot that Init connects, so the manager has the same priority on each
        // device signal.
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;

        void addElement(std::vector<ActiveInputElement*>& elements, ActiveInputElement* element)
        {
            // Null and repeated elements are ignored, so an element hears each event once and a
            // single removal is enough. The list holds plain pointers and owns nothing: an element
            // must be removed before it is destroyed.
            if (!element || std::find(elements.begin(), elements.end(), element) != elements.end())
                return;
            elements.push_back(element);
        }

        void removeElement(std::vector<ActiveInputElement*>& elements, ActiveInputElement* element)
        {
            // An element that is not registered is ignored, so removing twice does no harm.
            // Erasing keeps the order of the rest, which decides between equal priorities in
            // route.
            const auto found = std::find(elements.begin(), elements.end(), element);
            if (found != elements.end())
                elements.erase(found);
        }
    }

    uint64_t InputControllerManager::EventCounter = 0;
    uint64_t InputControllerManager::InputCounter = 0;

    InputControllerManager::InputControllerManager() = default;

    InputControllerManager::~InputControllerManager() = default;

    void InputControllerManager::Load(const XML::Node& root, const std::wstring& fileName)
    {
        // Set only while the controls load; cleared again at the end.
        loadingFile = fileName;
        root.GetAttributeValue(checkOnEvent, kCheckOnEventAttribute);
        for (const XML::Node* child : root.GetChildren(kControlElement, false))
        {
            // The control gets this manager as a plain pointer and calls it on each notice, so it
            // must not be checked with notify or updated after the manager is gone.
            auto control = std::make_shared<InputControl>(this);
            control->Load(*child);
            // A name that is taken keeps its first control; this one is dropped.
            Add(std::move(control));
        }
        loadingFile.clear();
    }

    void InputControllerManager::disconnectInputs()
    {
        // Works on the inputs the engine returns at this moment and on their game set, index 0.
        // The list has to match the connections made in Init: a signal connected there but left
        // out here would gain a second connection when Init runs again.
        MyEngine* const engine = MyEngine::GetInstance();
        KeyInputSignals& keys = engine->GetKeyInput()->signals[0];
        keys.KeyTyped.disconnect(this);
        keys.KeyHold.disconnect(this);
        keys.KeyDown.disconnect(this);
        keys.KeyUp.disconnect(this);
        MouseInputSignals& mouse = engine->GetMouseInput()->signals[0];
        mouse.MouseMove.disconnect(this);
        mouse.MouseMoveStop.disconnect(this);
        mouse.MouseMoveStart.disconnect(this);
        mouse.MouseDown.disconnect(this);
        mouse.MouseUp.disconnect(this);
        JoyInputSignals& joy = engine->GetJoyInput()->signals[0];
        joy.JoyMove.disconnect(this);
        joy.JoyMoveStop.disconnect(this);
        joy.JoyMoveStart.disconnect(this);
        joy.JoyDown.disconnect(this);
        joy.JoyUp.disconnect(this);
    }

    bool InputControllerManager::Init()
    {
        // Drops earlier connections first, so that a repeated Init does not make each event arrive
        // twice.
        disconnectInputs();
        MyEngine* const engine = MyEngine::GetInstance();
        KeyInputSignals& keys = engine->GetKeyInput()->signals[0];
        keys.KeyTyped.connect(this, &InputControllerManager::onKeyTyped, kSlotPriority);
        keys.KeyHold.connect(this, &InputControllerManager::onKeyHold, kSlotPriority);
        keys.KeyDown.connect(this, &InputControllerManager::onKeyDown, kSlotPriority);
        keys.KeyUp.connect(this, &InputControllerManager::onKeyUp, kSlotPriority);
        MouseInputSignals& mouse = engine->GetMouseInput()->signals[0];
        mouse.MouseMove.connect(this, &InputControllerManager::onMouseMove, kSlotPriority);
        mouse.MouseMoveStop.connect(this, &InputControllerManager::onMouseMoveStop, kSlotPriority);
        mouse.MouseMoveStart.connect(this, &InputControllerManager::onMouseMoveStart, kSlotPriority);
        mouse.MouseDown.connect(this, &InputControllerManager::onMouseDown, kSlotPriority);
        mouse.MouseUp.connect(this, &InputControllerManager::onMouseUp, kSlotPriority);
        JoyInputSignals& joy = engine->GetJoyInput()->signals[0];
        joy.JoyMove.connect(this, &InputControllerManager::onJoyMove, kSlotPriority);
        joy.JoyMoveStop.connect(this, &InputControllerManager::onJoyMoveStop, kSlotPriority);
        joy.JoyMoveStart.connect(this, &InputControllerManager::onJoyMoveStart, kSlotPriority);
        joy.JoyDown.connect(this, &InputControllerManager::onJoyDown, kSlotPriority);
        joy.JoyUp.connect(this, &InputControllerManager::onJoyUp, kSlotPriority);
        return true;
    }

    void InputControllerManager::Update(const float& elapsedSeconds)
    {
        // Runs the check that device events put off. However many events came since the last step,
        // one check covers them, and it runs before the updates so that a control started by it
        // gets its first update in this same step.
        if (checkPending)
        {
            // There is no single event to pass on, so each control makes a list of its own.
            CheckControls(nullptr);
            checkPending = false;
        }
        // Raised after the pending check and before the updates. If the last event left it at 7,
        // the pending check stamps the controls with 7 and the updates run under 8, where a
        // control moved by an axis can be checked once more.
        ++EventCounter;
        const double elapsed = elapsedSeconds;
        for (const std::shared_ptr<InputControl>& control : GetAll())
            control->Update(elapsed);
    }

    void InputControllerManager::CheckControls(ProcessedList* list)
    {
        // Controls already checked under the current counter value return at once. With a list
        // given, all of them share it, so a later control's listeners see what earlier ones
        // recorded.
        for (const std::shared_ptr<InputControl>& control : GetAll())
            control->Check(true, list);
    }

    template <typename Hook>
    bool InputControllerManager::route(const std::vector<ActiveInputElement*>& elements, Hook&& hook)
    {
        // A copy, so that hooks may add and remove elements; those added hear the next event.
        std::vector<ActiveInputElement*> ordered = elements;
        // The sort is stable, so elements of equal priority are asked in the order they were
        // added.
        std::stable_sort(ordered.begin(), ordered.end(), &ActiveInputElement::ComparePriority);
        for (ActiveInputElement* element : ordered)
        {
            // Looks in the live list, not the copy: an earlier hook may have removed this element
            // and even destroyed it. Only the pointer is compared before the call. With A, B and C
            // registered, if A's hook removes B, then B is skipped and C is still asked.
            if (std::find(elements.begin(), elements.end(), element) == elements.end())
                continue;
            // The first hook that returns true ends the round; elements after it never hear of the
            // event.
            if (hook(*element))
                return true;
        }
        return false;
    }

    template <typename Hook>
    int32_t InputControllerManager::deviceEvent(const std::vector<ActiveInputElement*>& elements, ProcessedList& list,
                                                Hook&& hook)
    {
        // Raised before the hooks run, so the new value counts even when an element takes the
        // event. Without it the controls would still carry the current stamp and skip the check
        // below.
        ++EventCounter;
        ++InputCounter;
        // A taken event neither checks the controls nor requests a check; a check already pending
        // from an earlier event stays pending.
        if (route(elements, hook))
            return 0;
        if (checkOnEvent)
            CheckControls(&list);
        else
            checkPending = true;
        return 0;
    }

    int32_t InputControllerManager::onKeyTyped(KeyState& state, const wchar_t& typed, ProcessedList& list)
    {
        // The handlers from here on differ only in the element list and the hook they name. The
        // lambda captures by reference, which is enough because deviceEvent calls it before
        // returning and never stores it.
        return deviceEvent(keyElements, list, [&](ActiveInputElement& e) { return e.onKeyTyped(state, typed, list); });
    }

    int32_t InputControllerManager::onKeyHold(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list)
    {
        return deviceEvent(keyElements, list, [&](ActiveInputElement& e) { return e.onKeyHold(state, key, list); });
    }

    int32_t InputControllerManager::onKeyDown(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list)
    {
        return deviceEvent(keyElements, list, [&](ActiveInputElement& e) { return e.onKeyDown(state, key, list); });
    }

    int32_t InputControllerManager::onKeyUp(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list)
    {
        return deviceEvent(keyElements, list, [&](ActiveInputElement& e) { return e.onKeyUp(state, key, list); });
    }

    int32_t InputControllerManager::onMouseMove(MouseState& state, ProcessedList& list)
    {
        return deviceEvent(mouseElements, list, [&](ActiveInputElement& e) { return e.onMouseMove(state, list); });
    }

    int32_t InputControllerManager::onMouseMoveStop(MouseState& state, ProcessedList& list)
    {
        return deviceEvent(mouseElements, list, [&](ActiveInputElement& e) { return e.onMouseMoveStop(state, list); });
    }

    int32_t InputControllerManager::onMouseMoveStart(MouseState& state, ProcessedList& list)
    {
        return deviceEvent(mouseElements, list, [&](ActiveInputElement& e) { return e.onMouseMoveStart(state, list); });
    }

    int32_t InputControllerManager::onMouseDown(MouseState& state, MouseButton::Enumeration button, ProcessedList& list)
    {
        return deviceEvent(mouseElements, list,
                           [&](ActiveInputElement& e) { return e.onMouseDown(state, button, list); });
    }

    int32_t InputControllerManager::onMouseUp(MouseState& state, MouseButton::Enumeration button, ProcessedList& list)
    {
        return deviceEvent(mouseElements, list,
                           [&](ActiveInputElement& e) { return e.onMouseUp(state, button, list); });
    }

    int32_t InputControllerManager::onJoyMove(JoyState& state, ProcessedList& list)
    {
        return deviceEvent(joyElements, list, [&](ActiveInputElement& e) { return e.onJoyMove(state, list); });
    }

    int32_t InputControllerManager::onJoyMoveStop(JoyState& state, ProcessedList& list)
    {
        return deviceEvent(joyElements, list, [&](ActiveInputElement& e) { return e.onJoyMoveStop(state, list); });
    }

    int32_t InputControllerManager::onJoyMoveStart(JoyState& state, ProcessedList& list)
    {
        return deviceEvent(joyElements, list, [&](ActiveInputElement& e) { return e.onJoyMoveStart(state, list); });
    }

    int32_t InputControllerManager::onJoyDown(JoyState& state, JoyButton::Enumeration button, ProcessedList& list)
    {
        return deviceEvent(joyElements, list, [&](ActiveInputElement& e) { return e.onJoyDown(state, button, list); });
    }

    int32_t InputControllerManager::onJoyUp(JoyState& state, JoyButton::Enumeration button, ProcessedList& list)
    {
        return deviceEvent(joyElements, list, [&](ActiveInputElement& e) { return e.onJoyUp(state, button, list); });
    }

    bool InputControllerManager::onControlStart(InputControl& control, ProcessedList& list)
    {
        // Starts and stops raise InputCounter but not EventCounter, since a new event value in the
        // middle of a check would let controls be checked again.
        ++InputCounter;
        controlStarted.emit(control, list);
        // The result of route is not used: an element returning true keeps the notice from the
        // elements after it, but the control stays started and the caller gets false.
        route(controlElements, [&](ActiveInputElement& e) { return e.onControlStart(control, list); });
        return false;
    }

    bool InputControllerManager::onControlUpdate(InputControl& control, ProcessedList& list)
    {
        // An update raises neither counter; it repeats every step while the control is active and
        // is not new input.
        controlUpdated.emit(control, list);
        route(controlElements, [&](ActiveInputElement& e) { return e.onControlUpdate(control, list); });
        return false;
    }

    bool InputControllerManager::onControlStop(InputControl& control, ProcessedList& list)
    {
        ++InputCounter;
        // The signal comes before the elements, so its slots hear of the stop even when an element
        // takes it.
        controlStopped.emit(control, list);
        route(controlElements, [&](ActiveInputElement& e) { return e.onControlStop(control, list); });
        return false;
    }

    void InputControllerManager::AddControlElement(ActiveInputElement* element)
    {
        // An element may be in several lists at once; each is filled and emptied separately, so it
        // has to be removed from every list it was added to.
        addElement(controlElements, element);
    }

    void InputControllerManager::RemoveControlElement(ActiveInputElement* element)
    {
        removeElement(controlElements, element);
    }

    void InputControllerManager::AddKeyElement(ActiveInputElement* element)
    {
        addElement(keyElements, element);
    }

    void InputControllerManager::RemoveKeyElement(ActiveInputElement* element)
    {
        // May be called from inside a key hook: route works on a copy and skips the removed
        // element for the rest of the event.
        removeElement(keyElements, element);
    }
}
