/*
 * Declares what input plug-ins hand to the rest of the engine: the list that travels with an event
 * and the mouse, key and joystick states that can be polled at any time. The state classes are
 * abstract, with plain public data beside the queries, so a back end derives from them, answers
 * the queries and fills the fields. The null versions give fixed answers, which lets polling code
 * run without a real device. ProcessedList guards its counts with a critical section of its own.
 */
#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/InputEnums.h"

#include "platform/win32/thread/CriticalSection.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    // Which receivers have handled one input event. Travels by reference with every device
    // signal; a receiver that wants an event only once asks TryProcess with its own key.
    class ProcessedList
    {
    public:
        // Explicit, so a plain string cannot turn into a list by accident and have its marks lost
        // with the temporary.
        explicit ProcessedList(const std::wstring& label);
        // No thread may still hold or wait for the lock when the list is destroyed.
        ~ProcessedList();

        // The list owns a CRITICAL_SECTION, which Windows does not allow to be copied or moved, so
        // it has to be passed by reference.
        ProcessedList(const ProcessedList&) = delete;
        ProcessedList& operator=(const ProcessedList&) = delete;

        // A key whose count is 0 takes count and answers true; a marked key answers false.
        bool TryProcess(const std::wstring& key, uint32_t count);
        // Marks the key unconditionally, counting how often.
        void Process(const std::wstring& key);

        // The back ends reuse one list for the signals of one event.
        void SetLabel(const std::wstring& newLabel) { label = newLabel; }
        // Setting and reading the label take no lock, so both should stay on one thread. The
        // reference shows the new text after SetLabel.
        const std::wstring& GetLabel() const { return label; }
        // Forgets all counts and the changed flag but keeps the label. Without this call between
        // two events, keys marked for the first would be refused for the second.
        void Clear();
        // Answers 0 for a key that was never marked.
        uint32_t GetCount(const std::wstring& key);
        // Set by receivers whose state the event changed; Clear resets it.
        void SetChanged() { changed = true; }
        // Stays true from the first SetChanged until Clear, no matter how many receivers follow.
        bool IsChanged() const { return changed; }

    private:
        bool changed = false;
        std::wstring label;
        // The count for each receiver key; a missing entry and a 0 mean the same. For example,
        // TryProcess with key A and count 2 stores 2, a second TryProcess answers false and leaves
        // 2, and Process then makes it 3.
        std::map<std::wstring, uint32_t> entries;
        // Set up in the constructor and deleted in the destructor; each method that touches the
        // counts holds it.
        CRITICAL_SECTION lock;
    };

    // An axis and the directions of it that count.
    using AxisSelector = std::pair<AxisName::Enumeration, AxisMode::Enumeration>;

    // What a mouse plug-in knows about the pointer and its buttons at any moment.
    class MouseState : public Object
    {
    public:
        MouseState() = default;

        virtual bool IsButtonDown(MouseButton::Enumeration button) const = 0;
        virtual bool IsAnyButtonDown() const = 0;
        virtual bool IsButtonUp(MouseButton::Enumeration button) const = 0;
        virtual bool AreAllButtonsUp() const = 0;
        virtual bool IsButtonPressed(MouseButton::Enumeration button) const = 0;
        virtual bool IsAnyButtonPressed() const = 0;
        virtual bool AreButtonsDown(const std::vector<MouseButton::Enumeration>& buttons,
                                    const bool& onlyThese) const = 0;
        virtual bool AreButtonsPressed(const std::vector<MouseButton::Enumeration>& buttons,
                                       const bool& onlyThese) const = 0;
        virtual bool AreButtonsUp(const std::vector<MouseButton::Enumeration>& buttons,
                                  const bool& onlyThese) const = 0;
        // Look at the result before using the five out values: the null state answers false and
        // writes none of them.
        virtual bool GetAxisValue(const std::vector<AxisSelector>& axes, float& smallestSignedMovement,
                                  float& largestSignedMovement, float& smallestMagnitude, float& largestMagnitude,
                                  float& position) const = 0;
        virtual bool IsAxisMoved(const std::vector<AxisSelector>& axes) const = 0;

        // Pointer position in client pixels and in render pixels.
        int32_t clientX = 0;
        int32_t clientY = 0;
        int32_t x = 0;
        int32_t y = 0;
        // The client position as a fraction of the window's size.
        float relativeX = 0.0f;
        // A client position of 300 in a window 600 pixels high gives 0.5.
        float relativeY = 0.0f;
        // The latest event's movement; the wheel in the platform's units (120 a notch).
        int32_t deltaX = 0;
        int32_t deltaY = 0;
        int32_t deltaWheel = 0;
        // Movements added up since the last reset.
        int32_t sumX = 0;
        int32_t sumY = 0;
        // Three events of one notch each, 120 apiece, add up to 360 here, while deltaWheel shows
        // only the last 120.
        int32_t sumWheel = 0;
    };

    // What a key plug-in knows about the keys at any moment.
    class KeyState : public Object
    {
    public:
        KeyState() = default;

        virtual uint32_t GetKeyDownTime(VirtualKeyCode::Enumeration key) const = 0;
        virtual bool IsAnyKeyDown() const = 0;
        virtual bool IsKeyPressed(VirtualKeyCode::Enumeration key) const = 0;
        virtual bool IsAnyKeyPressed() const = 0;
        virtual uint32_t GetKeyUpTime(VirtualKeyCode::Enumeration key) const = 0;
        virtual bool AreAllKeysUp() const = 0;
        virtual bool AreKeysPressed(const std::vector<VirtualKeyCode::Enumeration>& keys,
                                    const bool& onlyThese) const = 0;
        virtual bool AreKeysDown(const std::vector<VirtualKeyCode::Enumeration>& keys, const bool& onlyThese) const = 0;
        virtual bool AreKeysUp(const std::vector<VirtualKeyCode::Enumeration>& keys, const bool& onlyThese) const = 0;
        virtual uint32_t CountKeysPressed(const std::vector<VirtualKeyCode::Enumeration>& keys) const = 0;
        virtual uint32_t CountKeysDown(const std::vector<VirtualKeyCode::Enumeration>& keys) const = 0;

        wchar_t typedCharacter = L'0';
        // Stored as a plain integer and starts at VKC_NULLPTR, so that value must be read as no
        // key yet.
        int32_t lastKey = VirtualKeyCode::VKC_NULLPTR;
        bool virtualKeyboard = false;
    };

    // What a joystick plug-in knows; no real joystick plug-in exists.
    class JoyState : public Object
    {
    public:
        // Gives the Object base a fixed name, where the mouse and key states construct it by
        // default.
        JoyState() : Object(std::wstring(L"JoyState")) {}

        virtual bool IsButtonDown(JoyButton::Enumeration button) const = 0;
        virtual bool IsAnyButtonDown() const = 0;
        virtual bool IsButtonUp(JoyButton::Enumeration button) const = 0;
        virtual bool AreAllButtonsUp() const = 0;
        virtual bool IsButtonPressed(JoyButton::Enumeration button) const = 0;
        virtual bool IsAnyButtonPressed() const = 0;
        virtual bool AreButtonsDown(const std::vector<JoyButton::Enumeration>& buttons,
                                    const bool& onlyThese) const = 0;
        virtual bool AreButtonsPressed(const std::vector<JoyButton::Enumeration>& buttons,
                                       const bool& onlyThese) const = 0;
        virtual bool AreButtonsUp(const std::vector<JoyButton::Enumeration>& buttons, const bool& onlyThese) const = 0;
        // Gives the same values as the mouse version except the position. Here too the result
        // decides whether the out values count.
        virtual bool GetAxisValue(const std::vector<AxisSelector>& axes, float& smallestSignedMovement,
                                  float& largestSignedMovement, float& smallestMagnitude,
                                  float& largestMagnitude) const = 0;
        virtual bool IsAxisMoved(const std::vector<AxisSelector>& axes) const = 0;
        // No plug-in sets or reads single axes yet.
        virtual void SetAxisValue(unsigned char /*axis*/, const float& /*value*/) {}
        // Answers 0.0f without looking at axisValues, whose elements start at -1.0f. A plug-in
        // that wants to use the array has to override this method and SetAxisValue together.
        virtual float ReadAxisValue(unsigned char /*axis*/) const { return 0.0f; }

        // The empty braces set all 33 elements to zero; without them the values would be undefined
        // in a default-constructed state.
        std::array<int32_t, 33> data{};
        // All four values are written out because a shorter list would fill the rest with 0.0f
        // instead of -1.0f.
        std::array<float, 4> axisValues{-1.0f, -1.0f, -1.0f, -1.0f};
    };

    // The states of the null plug-ins: nothing is ever down, pressed or moved.
    class NULLMouseState : public MouseState
    {
    public:
        bool IsButtonDown(MouseButton::Enumeration) const override { return false; }
        bool IsAnyButtonDown() const override { return false; }
        // Up is the exact opposite of the answer of IsButtonDown, so code that waits for a
        // button's release goes on at once.
        bool IsButtonUp(MouseButton::Enumeration) const override { return true; }
        bool AreAllButtonsUp() const override { return true; }
        bool IsButtonPressed(MouseButton::Enumeration) const override { return false; }
        bool IsAnyButtonPressed() const override { return false; }
        // The list is not looked at, so an empty one also answers false.
        bool AreButtonsDown(const std::vector<MouseButton::Enumeration>&, const bool&) const override { return false; }
        bool AreButtonsPressed(const std::vector<MouseButton::Enumeration>&, const bool&) const override
        {
            return false;
        }
        // True for whatever buttons are asked about and for either value of onlyThese, since no
        // button can be down.
        bool AreButtonsUp(const std::vector<MouseButton::Enumeration>&, const bool&) const override { return true; }
        bool GetAxisValue(const std::vector<AxisSelector>&, float&, float&, float&, float&, float&) const override
        {
            // The out values are left as the caller set them.
            return false;
        }
        bool IsAxisMoved(const std::vector<AxisSelector>&) const override { return false; }
    };

    // Stands in for a keyboard: every time and count is 0, and nothing is reported as down or
    // pressed.
    class NULLKeyState : public KeyState
    {
    public:
        uint32_t GetKeyDownTime(VirtualKeyCode::Enumeration) const override { return 0; }
        bool IsAnyKeyDown() const override { return false; }
        bool IsKeyPressed(VirtualKeyCode::Enumeration) const override { return false; }
        bool IsAnyKeyPressed() const override { return false; }
        uint32_t GetKeyUpTime(VirtualKeyCode::Enumeration) const override { return 0; }
        bool AreAllKeysUp() const override { return true; }
        bool AreKeysPressed(const std::vector<VirtualKeyCode::Enumeration>&, const bool&) const override
        {
            return false;
        }
        bool AreKeysDown(const std::vector<VirtualKeyCode::Enumeration>&, const bool&) const override { return false; }
        bool AreKeysUp(const std::vector<VirtualKeyCode::Enumeration>&, const bool&) const override { return false; }
        uint32_t CountKeysPressed(const std::vector<VirtualKeyCode::Enumeration>&) const override { return 0; }
        uint32_t CountKeysDown(const std::vector<VirtualKeyCode::Enumeration>&) const override { return 0; }
        // A new virtual method, not an override: KeyState does not declare it, so it cannot be
        // called through a KeyState pointer.
        virtual uint32_t CountKeysUp(const std::vector<VirtualKeyCode::Enumeration>&) const { return 0; }
    };

    // Gives the same fixed answers as the null mouse state, for joystick buttons and axes. The
    // data arrays it inherits keep their start values, as nothing here writes to them.
    class NULLJoyState : public JoyState
    {
    public:
        bool IsButtonDown(JoyButton::Enumeration) const override { return false; }
        bool IsAnyButtonDown() const override { return false; }
        bool IsButtonUp(JoyButton::Enumeration) const override { return true; }
        bool AreAllButtonsUp() const override { return true; }
        bool IsButtonPressed(JoyButton::Enumeration) const override { return false; }
        bool IsAnyButtonPressed() const override { return false; }
        bool AreButtonsDown(const std::vector<JoyButton::Enumeration>&, const bool&) const override { return false; }
        bool AreButtonsPressed(const std::vector<JoyButton::Enumeration>&, const bool&) const override { return false; }
        bool AreButtonsUp(const std::vector<JoyButton::Enumeration>&, const bool&) const override { return true; }
        bool GetAxisValue(const std::vector<AxisSelector>&, float&, float&, float&, float&) const override
        {
            // As with the mouse, a false result means that the four out values were not written.
            return false;
        }
        bool IsAxisMoved(const std::vector<AxisSelector>&) const override { return false; }
    };
}
