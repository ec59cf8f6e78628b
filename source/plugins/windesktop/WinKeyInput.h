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
    class MyEngine;
    class UnitLog;
}

namespace Input
{
    // All 256 virtual keys: which are down, which went down in the current pass, and when each
    // went down and up last (tick counts).
    class WinKeyState : public Engine::KeyState
    {
    public:
        WinKeyState();

        uint32_t GetKeyDownTime(Engine::VirtualKeyCode::Enumeration key) const override;
        bool IsAnyKeyDown() const override;
        bool IsKeyPressed(Engine::VirtualKeyCode::Enumeration key) const override;
        bool IsAnyKeyPressed() const override;
        uint32_t GetKeyUpTime(Engine::VirtualKeyCode::Enumeration key) const override;
        bool AreAllKeysUp() const override;
        bool AreKeysPressed(const std::vector<Engine::VirtualKeyCode::Enumeration>& keys,
                            const bool& exclusive) const override;
        bool AreKeysDown(const std::vector<Engine::VirtualKeyCode::Enumeration>& keys,
                         const bool& exclusive) const override;
        bool AreKeysUp(const std::vector<Engine::VirtualKeyCode::Enumeration>& keys,
                       const bool& exclusive) const override;
        uint32_t CountKeysPressed(const std::vector<Engine::VirtualKeyCode::Enumeration>& keys) const override;
        uint32_t CountKeysDown(const std::vector<Engine::VirtualKeyCode::Enumeration>& keys) const override;
        virtual uint32_t CountKeysUp(const std::vector<Engine::VirtualKeyCode::Enumeration>& keys) const;

        // A code outside the 256 keys is never down.
        bool IsDown(int32_t key) const;

        std::array<bool, 256> down{};
        std::array<bool, 256> pressed{};
        std::array<uint32_t, 256> downTime{};
        std::array<uint32_t, 256> upTime{};

    private:
        uint32_t countDown() const;
    };

    // The keyboard on the Windows desktop: key messages of the desktop window become key states
    // and the key signals of the game or the developer console.
    class WinKeyInput : public Engine::IKeyInput, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        WinKeyInput(Engine::MyEngine* engine, Engine::InputBaseParams* baseParams);
        ~WinKeyInput() override;

        WinKeyInput(const WinKeyInput&) = delete;
        WinKeyInput& operator=(const WinKeyInput&) = delete;

        // Listens to the desktop window; Engine::error "Incompatible Window Plugin Used!" for any
        // other window plug-in.
        bool Init() override;
        // Resets the typed character and the last key; with queued messages, handles them.
        void Update(const float& elapsedSeconds) override;
        Engine::KeyState* GetState(const bool& console) override;
        bool IsVirtualKeyboard() override;
        void SetVirtualKeyboard(const bool& on) override;

        // Slot on the desktop window's message signal; never consumes the message.
        int32_t onWindowsMessage(const HWND& window, const uint32_t& message, const uint32_t& wParam,
                                 const int32_t& lParam);

        const std::shared_ptr<WinKeyInputParams>& GetInputParams() const { return inputParams; }

    private:
        static const Engine::UnitLog& log();

        void processEvents();
        void handleKeyDown(WinKeyState& state, Engine::KeyInputSignals& set, int32_t key);
        void handleKeyUp(WinKeyState& state, Engine::KeyInputSignals& set, int32_t key);
        void handleChar(WinKeyState& state, Engine::KeyInputSignals& set, const WindowMessageRecord& record);

        std::array<WinKeyState, 2> states;
        Engine::MyEngine* engine;
        WindowMessageQueue queue;
        std::shared_ptr<WinKeyInputParams> inputParams;
    };
}
