#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Signals.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputStates.h"

#include <cstdint>
#include <vector>

namespace Engine
{
    class ActiveInputElement;

    namespace XML
    {
        class Node;
    }

    // Owns the input controls by name. Device events of the active input plug-ins go first to
    // the registered elements, in the order of their priorities; only an event none of them
    // consumes checks the controls. Every input step advances the controls once, and starts,
    // updates and stops of controls go to the control elements.
    class InputControllerManager : public BaseManagerSharedPtr<InputControl>
    {
    public:
        InputControllerManager();
        ~InputControllerManager() override;

        InputControllerManager(const InputControllerManager&) = delete;
        InputControllerManager& operator=(const InputControllerManager&) = delete;

        // The root of one controls file: CHECK_ON_EVENT when present, then one control per
        // CONTROL child. A name already registered keeps its first control. fileName names the
        // file in the lines about names that are no keys, buttons or axes.
        void Load(const XML::Node& root, const std::wstring& fileName = std::wstring());
        // The file of the Load under way; empty outside one.
        const std::wstring& GetLoadingFile() const { return loadingFile; }

        // Connects to the game signals of the key, mouse and joystick inputs active now. Always
        // true; calling it again does not connect twice to the same inputs.
        bool Init();
        // A pending check first, then one step for every control.
        void Update(const float& elapsedSeconds);
        // Every control, in name order, with notification; list may be null.
        void CheckControls(ProcessedList* list);

        int32_t onKeyTyped(KeyState& state, const wchar_t& typed, ProcessedList& list);
        int32_t onKeyHold(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list);
        int32_t onKeyDown(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list);
        int32_t onKeyUp(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list);
        int32_t onMouseMove(MouseState& state, ProcessedList& list);
        int32_t onMouseMoveStop(MouseState& state, ProcessedList& list);
        int32_t onMouseMoveStart(MouseState& state, ProcessedList& list);
        int32_t onMouseDown(MouseState& state, MouseButton::Enumeration button, ProcessedList& list);
        int32_t onMouseUp(MouseState& state, MouseButton::Enumeration button, ProcessedList& list);
        int32_t onJoyMove(JoyState& state, ProcessedList& list);
        int32_t onJoyMoveStop(JoyState& state, ProcessedList& list);
        int32_t onJoyMoveStart(JoyState& state, ProcessedList& list);
        int32_t onJoyDown(JoyState& state, JoyButton::Enumeration button, ProcessedList& list);
        int32_t onJoyUp(JoyState& state, JoyButton::Enumeration button, ProcessedList& list);

        // Called by the controls; these neither count an event nor check controls.
        bool onControlStart(InputControl& control, ProcessedList& list);
        bool onControlUpdate(InputControl& control, ProcessedList& list);
        bool onControlStop(InputControl& control, ProcessedList& list);

        // Add ignores null and an element already listed; Remove drops the first occurrence.
        // The manager keeps plain pointers: an element removes itself before it dies.
        void AddControlElement(ActiveInputElement* element);
        void RemoveControlElement(ActiveInputElement* element);
        void AddKeyElement(ActiveInputElement* element);
        void RemoveKeyElement(ActiveInputElement* element);

        bool IsCheckOnEvent() const { return checkOnEvent; }
        void SetCheckOnEvent(const bool& on) { checkOnEvent = on; }
        bool IsCheckPending() const { return checkPending; }

        // Raised by every device event and every manager update; a control is checked at most
        // once per value. Menus stamp their own evaluations with it.
        static uint64_t EventCounter;
        // Raised by device events and by controls starting or stopping, not by updates: what
        // waits for input rather than for time compares it.
        static uint64_t InputCounter;

        SigSlot::signal2<InputControl&, ProcessedList&, SigSlot::multi_threaded_local> controlStarted;
        SigSlot::signal2<InputControl&, ProcessedList&, SigSlot::multi_threaded_local> controlUpdated;
        SigSlot::signal2<InputControl&, ProcessedList&, SigSlot::multi_threaded_local> controlStopped;

    private:
        // Asks the elements in priority order, skipping those removed meanwhile; whether one
        // consumed the event.
        template <typename Hook>
        static bool route(const std::vector<ActiveInputElement*>& elements, Hook&& hook);
        // Routes a device event and, when nobody consumed it, checks the controls now or later.
        template <typename Hook>
        int32_t deviceEvent(const std::vector<ActiveInputElement*>& elements, ProcessedList& list, Hook&& hook);
        void disconnectInputs();

        std::vector<ActiveInputElement*> controlElements;
        std::vector<ActiveInputElement*> keyElements;
        // Nothing adds to these two: mouse and joystick events go straight to the check.
        std::vector<ActiveInputElement*> joyElements;
        std::vector<ActiveInputElement*> mouseElements;
        bool checkOnEvent = true;
        bool checkPending = false;
        std::wstring loadingFile;
    };
}
