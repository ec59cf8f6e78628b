#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/InputEnums.h"

#include <cstdint>

namespace Engine
{
    class InputControl;
    class JoyState;
    class KeyState;
    class MouseState;
    class ProcessedList;

    // Base of every object that takes part in input routing: it registers with the input
    // controller manager and hears, in the order of its priority, of control starts, updates and
    // stops or of key events. A hook that answers true consumes the event: nobody behind it hears
    // of it. The base consumes nothing.
    class ActiveInputElement : public Object
    {
    public:
        static constexpr uint32_t LowestPriority = 0xFFFFFFFFu;

        ActiveInputElement();
        ~ActiveInputElement() override;

        // NAME, then PRIORITY always, so that a saved element states where it stands.
        void Save(XML::Node& node) const override;
        // NAME, then PRIORITY when present.
        void Load(const XML::Node& node) override;

        virtual bool onControlStart(InputControl& control, ProcessedList& list);
        virtual bool onControlUpdate(InputControl& control, ProcessedList& list);
        virtual bool onControlStop(InputControl& control, ProcessedList& list);

        virtual bool onKeyTyped(KeyState& state, const wchar_t& typed, ProcessedList& list);
        virtual bool onKeyHold(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list);
        virtual bool onKeyUp(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list);
        virtual bool onKeyDown(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& list);

        // Mouse: move, move stop, move start; the joystick below has start before stop.
        virtual bool onMouseMove(MouseState& state, ProcessedList& list);
        virtual bool onMouseMoveStop(MouseState& state, ProcessedList& list);
        virtual bool onMouseMoveStart(MouseState& state, ProcessedList& list);
        virtual bool onMouseDown(MouseState& state, MouseButton::Enumeration button, ProcessedList& list);
        virtual bool onMouseUp(MouseState& state, MouseButton::Enumeration button, ProcessedList& list);

        virtual bool onJoyMove(JoyState& state, ProcessedList& list);
        virtual bool onJoyMoveStart(JoyState& state, ProcessedList& list);
        virtual bool onJoyMoveStop(JoyState& state, ProcessedList& list);
        virtual bool onJoyDown(JoyState& state, JoyButton::Enumeration button, ProcessedList& list);
        virtual bool onJoyUp(JoyState& state, JoyButton::Enumeration button, ProcessedList& list);

        // Whether first is asked before second: the smaller priority, as unsigned values.
        static bool ComparePriority(const ActiveInputElement* first, const ActiveInputElement* second);

        uint32_t GetPriority() const { return priority; }
        void SetPriority(const uint32_t& value) { priority = value; }

    private:
        uint32_t priority = LowestPriority;
    };
}
