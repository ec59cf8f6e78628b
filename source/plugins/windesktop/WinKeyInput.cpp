/*
 * Turns the desktop window's key messages into key states and signals. onWindowsMessage queues key
 * and character messages, and processEvents works through them, at once when signalOnMessage is
 * set or else from the next Update. The handlers change the state before they emit, so a receiver
 * finds its event already applied. States and signals come in pairs, index 0 for the game and 1
 * for the console, and CurrentSet picks the pair for a pass. No message gets here until Init has
 * connected the slot.
 */
#include "plugins/windesktop/WinKeyInput.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/input/InputManager.h"

#include "plugins/windesktop/WinDesktopWindow.h"

#include "platform/win32/system/Clock.h"
#include "platform/win32/window/VirtualKeys.h"

#include <algorithm>

namespace Input
{
    namespace
    {
        // lastKey holds this when there is no key to report. It is also a valid index into the
        // 256-entry arrays, so compare with it before using lastKey as one.
        constexpr int32_t kNoKey = 255;
        constexpr int32_t kKeyCount = 256;
        constexpr wchar_t kFirstTypedAbove = 32;

        using KeyList = std::vector<Engine::VirtualKeyCode::Enumeration>;

        template <typename Predicate>
        uint32_t countListed(const KeyList& keys, Predicate predicate)
        {
            return static_cast<uint32_t>(std::count_if(keys.begin(), keys.end(), predicate));
        }

        // Return, Backspace and Tab type no text; neither do control characters, but the space bar
        // does.
        bool typesText(wchar_t character, UINT key)
        {
            // The key is judged before the character: Ctrl+Backspace arrives as character 127,
            // which would pass the comparison below.
            if (key == VK_RETURN || key == VK_BACK || key == VK_TAB)
                return false;
            // A space is character 32 and fails the comparison, so the space bar gets in by its
            // key. Ctrl+A arrives as character 1 and is turned down.
            return character > kFirstTypedAbove || key == VK_SPACE;
        }
    }

    WinKeyState::WinKeyState() : KeyState()
    {
    }

    bool WinKeyState::IsDown(int32_t key) const
    {
        return key >= 0 && key < static_cast<int32_t>(down.size()) && down[static_cast<size_t>(key)];
    }

    uint32_t WinKeyState::countDown() const
    {
        return static_cast<uint32_t>(std::count(down.begin(), down.end(), true));
    }

    uint32_t WinKeyState::GetKeyDownTime(Engine::VirtualKeyCode::Enumeration key) const
    {
        // Unsigned subtraction stays right when the tick count wraps: pressed at 0xFFFFFFF0 and
        // asked at 0x10 gives 32 ms. Auto-repeats leave downTime alone, so this measures the whole
        // hold.
        return IsDown(key) ? GetTickCount() - downTime[static_cast<size_t>(key)] : 0;
    }

    bool WinKeyState::IsAnyKeyDown() const
    {
        return countDown() > 0;
    }

    bool WinKeyState::IsKeyPressed(Engine::VirtualKeyCode::Enumeration key) const
    {
        return key >= 0 && key < static_cast<int32_t>(pressed.size()) && pressed[static_cast<size_t>(key)];
    }

    bool WinKeyState::IsAnyKeyPressed() const
    {
        return std::find(pressed.begin(), pressed.end(), true) != pressed.end();
    }

    uint32_t WinKeyState::GetKeyUpTime(Engine::VirtualKeyCode::Enumeration key) const
    {
        if (key < 0 || key >= static_cast<int32_t>(upTime.size()) || IsDown(key))
            return 0;
        // A key not released so far has upTime 0, so the result is then the plain tick count.
        return GetTickCount() - upTime[static_cast<size_t>(key)];
    }

    bool WinKeyState::AreAllKeysUp() const
    {
        return countDown() == 0;
    }

    // Recognises a chord at the moment it is completed: the listed keys are all down and at least
    // one is newly pressed. With Ctrl held and S just pressed, {Ctrl, S} matches; an empty list
    // does not.
    bool WinKeyState::AreKeysPressed(const KeyList& keys, const bool& exclusive) const
    {
        if (!AreKeysDown(keys, exclusive))
            return false;
        return std::any_of(keys.begin(), keys.end(), [this](auto key) { return IsKeyPressed(key); });
    }

    bool WinKeyState::AreKeysDown(const KeyList& keys, const bool& exclusive) const
    {
        // Equal counts leave no room for an unlisted key, provided the list has no duplicates: {A,
        // A} with A alone down compares 1 with 2 and fails. An empty exclusive list is true when
        // no key is down.
        if (exclusive && countDown() != keys.size())
            return false;
        return std::all_of(keys.begin(), keys.end(), [this](auto key) { return IsDown(key); });
    }

    bool WinKeyState::AreKeysUp(const KeyList& keys, const bool& exclusive) const
    {
        // Exclusive means here that the unlisted keys are all down: with 2 keys down, the list
        // must name the other 254.
        if (exclusive && down.size() - countDown() != keys.size())
            return false;
        return std::none_of(keys.begin(), keys.end(), [this](auto key) { return IsDown(key); });
    }

    uint32_t WinKeyState::CountKeysPressed(const KeyList& keys) const
    {
        return countListed(keys, [this](auto key) { return IsKeyPressed(key); });
    }

    uint32_t WinKeyState::CountKeysDown(const KeyList& keys) const
    {
        return countListed(keys, [this](auto key) { return IsDown(key); });
    }

    uint32_t WinKeyState::CountKeysUp(const KeyList& keys) const
    {
        // A code outside the 256 keys counts as up, because IsDown is false for it.
        return countListed(keys, [this](auto key) { return !IsDown(key); });
    }

    const Engine::UnitLog& WinKeyInput::log()
    {
        // Created on first use and never deleted, so it can still be written to while static
        // objects are being destroyed.
        static const Engine::UnitLog* const unitLog = new Engine::UnitLog(L"INPUT", L"Logs\\WinKeyInput.log");
        return *unitLog;
    }

    WinKeyInput::WinKeyInput(Engine::MyEngine* engine, Engine::InputBaseParams* baseParams)
        : IKeyInput(L"WinKeyInput", baseParams), engine(engine), inputParams(std::make_shared<WinKeyInputParams>())
    {
        params->AddInputParams(inputParams);
    }

    WinKeyInput::~WinKeyInput()
    {
        // The members still exist while this body runs, so the raw pointer names the object added
        // in the constructor.
        params->RemoveInputParams(inputParams.get());
        // Leaving the window's message signal is the slot owner's own business (has_slots).
    }

    bool WinKeyInput::Init()
    {
        // A repeated call ends here, before it could connect the slot a second time.
        if (IInput::initialised)
            return true;
        WinDesktop::WinDesktopWindow& window = WinDesktop::WinDesktopWindow::FromEngine(engine);
        window.messageSignal.connect(this, &WinKeyInput::onWindowsMessage, 2147483647u);
        log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Input::WinKeyInput::Init", L" succeded!");
        IInput::initialised = true;
        return true;
    }

    void WinKeyInput::Update(const float&)
    {
        WinKeyState& state = states[static_cast<size_t>(CurrentSet())];
        // Cleared before the queue is handled; afterwards it would wipe what processEvents has
        // just stored.
        state.typedCharacter = 0;
        state.lastKey = kNoKey;
        if (!inputParams->signalOnMessage)
            processEvents();
    }

    Engine::KeyState* WinKeyInput::GetState(const bool& console)
    {
        return &states[console ? 1 : 0];
    }

    bool WinKeyInput::IsVirtualKeyboard()
    {
        return states[static_cast<size_t>(CurrentSet())].virtualKeyboard;
    }

    void WinKeyInput::SetVirtualKeyboard(const bool& on)
    {
        // Both states carry the same flag, so it holds across a switch between game and console.
        // The signal goes out on a change, and to the current set alone.
        if (on == states[0].virtualKeyboard && on == states[1].virtualKeyboard)
            return;
        states[0].virtualKeyboard = on;
        states[1].virtualKeyboard = on;
        signals[static_cast<size_t>(CurrentSet())].VirtualKeyboardChanged.emit(on);
    }

    int32_t WinKeyInput::onWindowsMessage(const HWND& window, const uint32_t& message, const uint32_t& wParam,
                                          const int32_t& lParam)
    {
        switch (message)
        {
        case WM_KEYDOWN:
        case WM_KEYUP:
            queue.Append({window, message, wParam, lParam});
            log().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L"Input::WinKeyInput::onWindowsMessage",
                        message == WM_KEYDOWN ? L" WM_KEYDOWN: " : L" WM_KEYUP: ",
                        Engine::VirtualKeyCode::ToString(static_cast<Engine::VirtualKeyCode::Enumeration>(wParam)));
            break;
        case WM_CHAR:
        // Dead characters are queued and logged, but processEvents does nothing with them; the
        // combined character follows as a WM_CHAR of its own.
        case WM_DEADCHAR:
            queue.Append({window, message, wParam, lParam});
            log().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L"Input::WinKeyInput::onWindowsMessage",
                        L" WM_CHAR/WM_DEADCHAR: ", wParam);
            break;
        default:
            return 0;
        }
        if (inputParams->signalOnMessage)
            processEvents();
        return 0;
    }

    void WinKeyInput::processEvents()
    {
        // Fixed for the whole pass: if a receiver switches to the console midway, the remaining
        // records still go to the set that began the pass.
        const size_t set = static_cast<size_t>(CurrentSet());
        WinKeyState& state = states[set];
        Engine::KeyInputSignals& signalSet = signals[set];
        state.pressed.fill(false);
        for (const WindowMessageRecord& record : queue.TakeAll())
        {
            // Key codes come from the system and lie below 256; anything else is no key.
            const int32_t key = static_cast<int32_t>(record.wParam);
            switch (record.message)
            {
            case WM_KEYDOWN:
                // handleKeyDown indexes the arrays directly and relies on this range check;
                // handleKeyUp makes its own through IsDown.
                if (key >= 0 && key < kKeyCount)
                    handleKeyDown(state, signalSet, key);
                break;
            case WM_KEYUP:
                handleKeyUp(state, signalSet, key);
                break;
            case WM_CHAR:
                handleChar(state, signalSet, record);
                break;
            default:
                break;
            }
        }
    }

    // KeyDown marks the change from up to down, while KeyHold follows every accepted WM_KEYDOWN,
    // the first included. A key held for three messages gives one KeyDown and three KeyHold.
    void WinKeyInput::handleKeyDown(WinKeyState& state, Engine::KeyInputSignals& set, int32_t key)
    {
        const auto code = static_cast<Engine::VirtualKeyCode::Enumeration>(key);
        const auto index = static_cast<size_t>(key);
        Engine::ProcessedList processed(L"KEYDOWN");
        state.lastKey = key;
        if (state.down[index])
        {
            // An auto-repeat: the key is held, not pressed again.
            state.pressed[index] = false;
        }
        else
        {
            state.pressed[index] = true;
            state.down[index] = true;
            state.downTime[index] = GetTickCount();
            set.KeyDown.emit(state, code, processed);
        }
        // Receivers that took the key down stay marked for the hold.
        processed.SetLabel(L"KEYHOLD");
        set.KeyHold.emit(state, code, processed);
    }

    void WinKeyInput::handleKeyUp(WinKeyState& state, Engine::KeyInputSignals& set, int32_t key)
    {
        state.lastKey = kNoKey;
        state.typedCharacter = 0;
        // Windows reports AltGr as Ctrl plus Alt, so releasing Alt drops Ctrl too. Ctrl gets no
        // KeyUp signal and no new upTime here, and its own release message, if it comes later,
        // ends at the check below.
        if (key == static_cast<int32_t>(VK_MENU) && state.down[VK_CONTROL])
            state.down[VK_CONTROL] = false;
        // A release without a recorded press, for instance when the press went to the other set,
        // resets lastKey and typedCharacter but emits nothing.
        if (!state.IsDown(key))
            return;
        const auto index = static_cast<size_t>(key);
        state.pressed[index] = false;
        state.down[index] = false;
        state.upTime[index] = GetTickCount();
        Engine::ProcessedList processed(L"KEYUP");
        set.KeyUp.emit(state, static_cast<Engine::VirtualKeyCode::Enumeration>(key), processed);
    }

    void WinKeyInput::handleChar(WinKeyState& state, Engine::KeyInputSignals& set, const WindowMessageRecord& record)
    {
        // WM_CHAR carries a character, not a key, so the key is found from the scan code in bits
        // 16 to 23 of lParam: 0x00390001 gives 0x39, the space bar. The mask drops the flag bits
        // above.
        const UINT scanCode = (static_cast<uint32_t>(record.lParam) >> 16) & 0xFF;
        const UINT key = MapVirtualKeyW(scanCode, MAPVK_VSC_TO_VK);
        Engine::ProcessedList processed(L"KEYTYPED");
        // One UTF-16 unit per message: a character outside the basic plane arrives as two
        // messages.
        const auto character = static_cast<wchar_t>(record.wParam & 0xFFFF);
        if (!typesText(character, key))
            return;
        state.typedCharacter = character;
        set.KeyTyped.emit(state, character, processed);
    }
}
