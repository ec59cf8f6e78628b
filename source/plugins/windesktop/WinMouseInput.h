#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/input/IInput.h"
#include "engine/input/InputStates.h"

#include "plugins/windesktop/WinInputParams.h"
#include "plugins/windesktop/WindowMessageQueue.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Engine
{
    class DisplayModeFullscreen;
    class MyEngine;
    class UnitLog;
}

namespace Input
{
    // The pointer in window and render pixels, its movement in the current pass, and the buttons.
    // This back end knows LEFT, RIGHT and MIDDLE.
    class WinMouseState : public Engine::MouseState
    {
    public:
        WinMouseState();

        bool IsButtonDown(Engine::MouseButton::Enumeration button) const override;
        bool IsAnyButtonDown() const override;
        bool IsButtonUp(Engine::MouseButton::Enumeration button) const override;
        bool AreAllButtonsUp() const override;
        bool IsButtonPressed(Engine::MouseButton::Enumeration button) const override;
        bool IsAnyButtonPressed() const override;
        bool AreButtonsDown(const std::vector<Engine::MouseButton::Enumeration>& buttons,
                            const bool& exclusive) const override;
        bool AreButtonsPressed(const std::vector<Engine::MouseButton::Enumeration>& buttons,
                               const bool& exclusive) const override;
        bool AreButtonsUp(const std::vector<Engine::MouseButton::Enumeration>& buttons,
                          const bool& exclusive) const override;
        // For the matching entries, the movement summed over the pass; the position of X and Y in
        // render coordinates (the wheel has none and leaves it alone).
        bool GetAxisValue(const std::vector<Engine::AxisSelector>& axes, float& smallest, float& largest,
                          float& smallestMagnitude, float& largestMagnitude, float& position) const override;
        // Whether the latest event moved a listed axis in a listed direction.
        bool IsAxisMoved(const std::vector<Engine::AxisSelector>& axes) const override;

        // The per-pass fields: last and summed movements and the pressed flags.
        void ClearPass();

        static constexpr size_t kButtonCount = 8;
        std::array<bool, kButtonCount> down{};
        std::array<bool, kButtonCount> pressed{};

    private:
        size_t countDown() const;
    };

    // The mouse on the Windows desktop: mouse messages of the desktop window's client area become
    // a mouse state in render coordinates and the mouse signals of the game or the developer
    // console.
    class WinMouseInput : public Engine::IMouseInput, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        WinMouseInput(Engine::MyEngine* engine, Engine::InputBaseParams* baseParams);
        ~WinMouseInput() override;

        WinMouseInput(const WinMouseInput&) = delete;
        WinMouseInput& operator=(const WinMouseInput&) = delete;

        // Takes the display's current mode and listens to the desktop window and the display's mode
        // changes; Engine::error "Incompatible Window Plugin Used!" for any other window plug-in.
        bool Init() override;
        // With messages handled at once, ends the movement of the past step; otherwise handles the
        // queued messages.
        void Update(const float& elapsedSeconds) override;
        Engine::MouseState* GetState(const bool& console) override;
        uint32_t GetDoubleClickTime() override;
        // In render coordinates; a negative coordinate keeps the current one. Moves the system
        // pointer without signalling: the move message that follows does.
        void SetCursorPosition(const int& x, const int& y) override;

        // Slot on the desktop window's message signal; never consumes the message.
        int32_t onWindowsMessage(const HWND& window, const uint32_t& message, const uint32_t& wParam,
                                 const int32_t& lParam);
        // Slot on the display's mode signal: the new physical size and render/physical factors.
        int32_t onDisplayModeChanged(const Engine::DisplayModeFullscreen& mode);

        const std::shared_ptr<WinMouseInputParams>& GetInputParams() const { return inputParams; }
        bool IsMoving() const { return moving; }

    private:
        static const Engine::UnitLog& log();

        void append(const WindowMessageRecord& record);
        void processEvents();
        void handleMove(WinMouseState& state, Engine::MouseInputSignals& set, const WindowMessageRecord& record);
        void endMove(WinMouseState& state, Engine::MouseInputSignals& set);
        void handleWheel(WinMouseState& state, Engine::MouseInputSignals& set, const WindowMessageRecord& record);
        void handleButton(WinMouseState& state, Engine::MouseInputSignals& set, const WindowMessageRecord& record);
        // Stores a new render position with its movement and its window position.
        void moveTo(WinMouseState& state, int32_t x, int32_t y, int32_t rawX, int32_t rawY);

        std::array<WinMouseState, 2> states;
        Engine::MyEngine* engine;
        WindowMessageQueue queue;
        int32_t physicalWidth = 640;
        int32_t physicalHeight = 480;
        float renderPhysicalFactorX = 1.0f;
        float renderPhysicalFactorY = 1.0f;
        std::shared_ptr<WinMouseInputParams> inputParams;
        bool moving = false;
    };
}
