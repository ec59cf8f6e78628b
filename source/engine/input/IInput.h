/*
 * Defines the contract between the device plug-ins and the rest of the input code: a plug-in keeps
 * device state and announces changes through signals. Each device kind has a state getter taking a
 * console flag and an array of two signal sets, and the same split applies to both: false goes
 * with index 0, true with index 1. Listeners pick their set when they connect, so the console
 * switch needs no reconnecting, only a different index on the sending side. The NULL classes
 * implement the same interfaces with one fixed state, so callers can work without a device.
 */
#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/input/InputStates.h"

#include <array>
#include <cstdint>
#include <string>

namespace Engine
{
    class InputBaseParams;

    // Base of a plug-in's own settings: its name is the name of its element under INPUT.
    class IInputParams : public NamedObject
    {
    public:
        explicit IInputParams(const std::wstring& name) : NamedObject(name) {}
    };

    // Common base of the mouse, key and joystick plug-ins. Each plug-in feeds two states and two
    // signal sets: the game's (index 0) and the developer console's (index 1).
    class IInput : public NamedObject
    {
    public:
        // The settings pointer is stored as given and this class never deletes it, so the settings
        // must live as long as the plug-in uses them.
        IInput(const std::wstring& name, InputBaseParams* params) : NamedObject(name), params(params) {}

        virtual bool Init() = 0;
        // Update and Deinit have empty bodies so that a plug-in without work per step or at
        // shutdown can leave them out; Init has none and must be written.
        virtual void Update(const float& /*elapsedSeconds*/) {}
        virtual void Deinit() {}
        // Only the flag changes here, which moves CurrentSet() from 0 to 1 or back. Neither state
        // is reset and no signal is sent; a plug-in that needs more at the switch overrides this.
        virtual void SetConsoleMode(const bool& on) { consoleMode = on; }

        bool IsConsoleMode() const { return consoleMode; }
        bool IsInitialised() const { return initialised; }
        InputBaseParams* GetParams() const { return params; }

    protected:
        // The signal set of the current mode.
        int CurrentSet() const { return consoleMode ? 1 : 0; }

        InputBaseParams* params;
        bool consoleMode = false;
        // Nothing in this base sets it; that is left to the derived plug-in. The NULL classes
        // return true from Init and leave it false, so false does not by itself mean that Init
        // failed.
        bool initialised = false;
    };

    // Apart from the state, each signal hands on the event's ProcessedList by reference, so what
    // one slot records there is visible to the slots after it. InputControllerManager listens to
    // the move, down and up signals of set 0, but not to MouseAxis or MouseDblClick.
    struct MouseInputSignals
    {
        SigSlot::signal4<MouseState&, AxisName::Enumeration, AxisMode::Enumeration, ProcessedList&,
                         SigSlot::multi_threaded_local>
            MouseAxis;
        SigSlot::signal2<MouseState&, ProcessedList&, SigSlot::multi_threaded_local> MouseMove;
        SigSlot::signal2<MouseState&, ProcessedList&, SigSlot::multi_threaded_local> MouseMoveStop;
        SigSlot::signal2<MouseState&, ProcessedList&, SigSlot::multi_threaded_local> MouseMoveStart;
        SigSlot::signal3<MouseState&, MouseButton::Enumeration, ProcessedList&, SigSlot::multi_threaded_local>
            MouseDown;
        SigSlot::signal3<MouseState&, MouseButton::Enumeration, ProcessedList&, SigSlot::multi_threaded_local> MouseUp;
        SigSlot::signal3<MouseState&, MouseButton::Enumeration, ProcessedList&, SigSlot::multi_threaded_local>
            MouseDblClick;
    };

    struct KeyInputSignals
    {
        SigSlot::signal3<KeyState&, VirtualKeyCode::Enumeration, ProcessedList&, SigSlot::multi_threaded_local> KeyDown;
        SigSlot::signal3<KeyState&, VirtualKeyCode::Enumeration, ProcessedList&, SigSlot::multi_threaded_local> KeyUp;
        SigSlot::signal3<KeyState&, VirtualKeyCode::Enumeration, ProcessedList&, SigSlot::multi_threaded_local> KeyHold;
        // Carries a character where its neighbours carry a key code.
        SigSlot::signal3<KeyState&, const wchar_t&, ProcessedList&, SigSlot::multi_threaded_local> KeyTyped;
        SigSlot::signal1<bool, SigSlot::multi_threaded_local> VirtualKeyboardChanged;
    };

    struct JoyInputSignals
    {
        SigSlot::signal4<JoyState&, AxisName::Enumeration, AxisMode::Enumeration, ProcessedList&,
                         SigSlot::multi_threaded_local>
            JoyAxis;
        SigSlot::signal2<JoyState&, ProcessedList&, SigSlot::multi_threaded_local> JoyMove;
        SigSlot::signal2<JoyState&, ProcessedList&, SigSlot::multi_threaded_local> JoyMoveStop;
        SigSlot::signal2<JoyState&, ProcessedList&, SigSlot::multi_threaded_local> JoyMoveStart;
        SigSlot::signal3<JoyState&, JoyButton::Enumeration, ProcessedList&, SigSlot::multi_threaded_local> JoyDown;
        SigSlot::signal3<JoyState&, JoyButton::Enumeration, ProcessedList&, SigSlot::multi_threaded_local> JoyUp;
        // The three value signals share one signature, so a slot connected to the wrong one still
        // compiles.
        SigSlot::signal4<JoyState&, unsigned char, const float&, ProcessedList&, SigSlot::multi_threaded_local>
            JoyAxisValue1;
        SigSlot::signal4<JoyState&, unsigned char, const float&, ProcessedList&, SigSlot::multi_threaded_local>
            JoyAxisValue2;
        SigSlot::signal4<JoyState&, unsigned char, const float&, ProcessedList&, SigSlot::multi_threaded_local>
            JoyAxisValue3;
    };

    class IMouseInput : public IInput
    {
    public:
        using IInput::IInput;

        // The console's state when console is true, else the game's.
        virtual MouseState* GetState(const bool& console) = 0;
        // Milliseconds between the clicks of a double click.
        virtual uint32_t GetDoubleClickTime() = 0;
        // Moves the pointer to a render position; a negative coordinate keeps that coordinate.
        virtual void SetCursorPosition(const int& /*x*/, const int& /*y*/) {}

        // Indexed by CurrentSet(): a slot on signals[0] hears nothing that is sent on signals[1].
        std::array<MouseInputSignals, 2> signals;
    };

    class IKeyInput : public IInput
    {
    public:
        using IInput::IInput;

        virtual KeyState* GetState(const bool& console) = 0;
        virtual bool IsVirtualKeyboard() = 0;
        virtual void SetVirtualKeyboard(const bool& on) = 0;

        std::array<KeyInputSignals, 2> signals;
    };

    class IJoyInput : public IInput
    {
    public:
        using IInput::IInput;

        virtual unsigned GetJoystickCount() = 0;
        // The joystick named by a joystick combo's JOYSTICK key.
        virtual JoyState* GetJoyState(const std::wstring& joystick, const bool& console) = 0;
        virtual JoyState* GetJoyState(const unsigned& index, const bool& console) = 0;

        std::array<JoyInputSignals, 2> signals;
    };

    // Active while no real device of a kind is attached; never signals.
    class NULLMouseInput : public IMouseInput
    {
    public:
        explicit NULLMouseInput(InputBaseParams* params) : IMouseInput(L"NULLMouseInput", params) {}

        bool Init() override { return true; }
        MouseState* GetState(const bool&) override { return &state; }
        // Needed even without a mouse: a cursor binding whose dblStartTicks has all bits set takes
        // its time from the active mouse input, which may be this one.
        uint32_t GetDoubleClickTime() override;

    private:
        // Shared by both modes: GetState ignores its argument and returns this address, so the
        // result is never null and stays valid as long as the plug-in lives.
        NULLMouseState state;
    };

    class NULLKeyInput : public IKeyInput
    {
    public:
        explicit NULLKeyInput(InputBaseParams* params) : IKeyInput(L"NULLKeyInput", params) {}

        bool Init() override { return true; }
        KeyState* GetState(const bool&) override { return &state; }
        bool IsVirtualKeyboard() override { return false; }
        // The request is dropped, so IsVirtualKeyboard() still answers false after it is switched
        // on.
        void SetVirtualKeyboard(const bool&) override {}

    private:
        NULLKeyState state;
    };

    class NULLJoyInput : public IJoyInput
    {
    public:
        explicit NULLJoyInput(InputBaseParams* params) : IJoyInput(L"NULLJoyInput", params) {}

        bool Init() override { return true; }
        unsigned GetJoystickCount() override { return 0; }
        // Any name or index gets the same state although the count is 0, so a combo naming an
        // absent joystick still has something to read.
        JoyState* GetJoyState(const std::wstring&, const bool&) override { return &state; }
        JoyState* GetJoyState(const unsigned&, const bool&) override { return &state; }

    private:
        NULLJoyState state;
    };
}
