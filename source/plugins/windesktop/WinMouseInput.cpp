/*
 * Turns the desktop window's mouse messages into button, axis and movement states and signals.
 * onWindowsMessage filters and queues them, and processEvents passes each record to the move,
 * wheel or button handler, at once when signalOnMessage is set or else from Update. Window pixels
 * become render coordinates through factors taken from the display mode. A movement spans several
 * records: handleMove opens it by setting moving, and a wheel or button record, or Update under
 * immediate handling, closes it. Game and console have their own states and signals, and
 * CurrentSet picks between them.
 */
#include "plugins/windesktop/WinMouseInput.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/input/InputManager.h"

#include "plugins/windesktop/WinDesktopWindow.h"

#include "platform/win32/window/Window.h"

#include <algorithm>
#include <cmath>

namespace Input
{
    namespace
    {
        using Engine::AxisMode;
        using Engine::AxisName;
        using Engine::MouseButton;
        using ButtonList = std::vector<MouseButton::Enumeration>;

        enum class ButtonAction
        {
            None,
            Down,
            Up,
            DoubleClick
        };

        // button means something only when action is not None; LEFT is just the filler.
        struct ButtonMessage
        {
            ButtonAction action = ButtonAction::None;
            MouseButton::Enumeration button = MouseButton::LEFT;
        };

        // Messages not listed, those of the X buttons among them, give None; of these,
        // onWindowsMessage queues just moves and wheel turns.
        ButtonMessage decodeButton(uint32_t message)
        {
            switch (message)
            {
            case WM_LBUTTONDOWN:
                return {ButtonAction::Down, MouseButton::LEFT};
            case WM_LBUTTONUP:
                return {ButtonAction::Up, MouseButton::LEFT};
            case WM_LBUTTONDBLCLK:
                return {ButtonAction::DoubleClick, MouseButton::LEFT};
            case WM_RBUTTONDOWN:
                return {ButtonAction::Down, MouseButton::RIGHT};
            case WM_RBUTTONUP:
                return {ButtonAction::Up, MouseButton::RIGHT};
            case WM_RBUTTONDBLCLK:
                return {ButtonAction::DoubleClick, MouseButton::RIGHT};
            case WM_MBUTTONDOWN:
                return {ButtonAction::Down, MouseButton::MIDDLE};
            case WM_MBUTTONUP:
                return {ButtonAction::Up, MouseButton::MIDDLE};
            case WM_MBUTTONDBLCLK:
                return {ButtonAction::DoubleClick, MouseButton::MIDDLE};
            default:
                return {};
            }
        }

        bool isButton(MouseButton::Enumeration button)
        {
            // Guards the array index in the button queries. An unknown button therefore reads as
            // neither down nor pressed, and IsButtonUp is true for it.
            return button >= 0 && static_cast<size_t>(button) < WinMouseState::kButtonCount;
        }

        // PLUS takes movements above 0, MINUS those below; both together take any movement.
        bool matches(AxisMode::Enumeration mode, int32_t value)
        {
            // A value of 0 matches no mode, so an axis at rest is passed over.
            return ((mode & AxisMode::PLUS) && value > 0) || ((mode & AxisMode::MINUS) && value < 0);
        }

        bool isKnownAxis(AxisName::Enumeration axis)
        {
            return axis == AxisName::X || axis == AxisName::Y || axis == AxisName::WHEEL;
        }

        // A render coordinate from a window pixel, rounded half up. Rounded down, not toward zero:
        // a captured mouse left of or above the window has negative coordinates, and with a
        // factor of 1 they too must stay what they are.
        int32_t toRender(float factor, int32_t raw)
        {
            // With factor 1 and raw -3 this is floor(-2.5) = -3, where a plain cast would give -2.
            // With factor 0.5, raw 3 gives 2 and raw 5 gives 3.
            return static_cast<int32_t>(std::floor(factor * static_cast<float>(raw) + 0.5f));
        }

        float normalised(int32_t raw, int32_t extent)
        {
            // Pixel 960 of 1920 gives 0.5. The result is not clamped, so a pixel outside the
            // extent lies outside 0 to 1; an extent of 0 gives 0 instead of a division by zero.
            return extent > 0 ? static_cast<float>(raw) / static_cast<float>(extent) : 0.0f;
        }

        void emitAxis(Engine::MouseInputSignals& set, WinMouseState& state, AxisName::Enumeration axis, int32_t delta,
                      Engine::ProcessedList& processed)
        {
            // A movement is emitted twice, first with its direction and then as PLUS_MINUS, so
            // receivers can listen for either: a delta of -4 gives MINUS, then PLUS_MINUS. A delta
            // of 0 emits nothing.
            if (delta > 0)
                set.MouseAxis.emit(state, axis, AxisMode::PLUS, processed);
            if (delta < 0)
                set.MouseAxis.emit(state, axis, AxisMode::MINUS, processed);
            if (delta != 0)
                set.MouseAxis.emit(state, axis, AxisMode::PLUS_MINUS, processed);
        }
    }

    WinMouseState::WinMouseState() : MouseState()
    {
    }

    size_t WinMouseState::countDown() const
    {
        return static_cast<size_t>(std::count(down.begin(), down.end(), true));
    }

    bool WinMouseState::IsButtonDown(MouseButton::Enumeration button) const
    {
        return isButton(button) && down[static_cast<size_t>(button)];
    }

    bool WinMouseState::IsAnyButtonDown() const
    {
        return countDown() > 0;
    }

    bool WinMouseState::IsButtonUp(MouseButton::Enumeration button) const
    {
        return !IsButtonDown(button);
    }

    bool WinMouseState::AreAllButtonsUp() const
    {
        return countDown() == 0;
    }

    bool WinMouseState::IsButtonPressed(MouseButton::Enumeration button) const
    {
        return isButton(button) && pressed[static_cast<size_t>(button)];
    }

    bool WinMouseState::IsAnyButtonPressed() const
    {
        return std::find(pressed.begin(), pressed.end(), true) != pressed.end();
    }

    bool WinMouseState::AreButtonsDown(const ButtonList& buttons, const bool& exclusive) const
    {
        // The count rules out unlisted buttons as long as the list has no duplicates; an empty
        // exclusive list is true when no button is down.
        if (exclusive && countDown() != buttons.size())
            return false;
        return std::all_of(buttons.begin(), buttons.end(), [this](auto button) { return IsButtonDown(button); });
    }

    bool WinMouseState::AreButtonsPressed(const ButtonList& buttons, const bool& exclusive) const
    {
        if (!AreButtonsDown(buttons, exclusive))
            return false;
        // The listed buttons are all down here, so one new press among them is enough; an empty
        // list gives false.
        return std::any_of(buttons.begin(), buttons.end(), [this](auto button) { return IsButtonPressed(button); });
    }

    bool WinMouseState::AreButtonsUp(const ButtonList& buttons, const bool& exclusive) const
    {
        // Compares the number of buttons that are up with the list, so an exclusive match needs
        // every unlisted button to be down.
        if (exclusive && kButtonCount - countDown() != buttons.size())
            return false;
        return std::none_of(buttons.begin(), buttons.end(), [this](auto button) { return IsButtonDown(button); });
    }

    // Merges into the caller's values instead of setting them, so the caller must seed them, the
    // smallest ones large and the largest ones 0. Seeded with 1000 and 0, sumX -5 and sumY 3 under
    // PLUS_MINUS give smallest 3, largest -5 and magnitudes 3 and 5. When no axis matches, the
    // result is false and the values stay untouched.
    bool WinMouseState::GetAxisValue(const std::vector<Engine::AxisSelector>& axes, float& smallest, float& largest,
                                     float& smallestMagnitude, float& largestMagnitude, float& position) const
    {
        bool any = false;
        for (const auto& [axis, mode] : axes)
        {
            if (!isKnownAxis(axis))
                continue;
            const int32_t sum = axis == AxisName::X ? sumX : (axis == AxisName::Y ? sumY : sumWheel);
            if (!matches(mode, sum))
                continue;
            any = true;
            // The mode was matched against the raw sum, and REVERSE turns the sign only now: MINUS
            // with REVERSE and a sum of -5 yields 5.
            const float sign = (mode & AxisMode::REVERSE) ? -1.0f : 1.0f;
            const float d = sign * static_cast<float>(sum);
            // Compared by magnitude but stored with its sign; on a tie the later axis wins.
            if (std::fabs(d) <= std::fabs(smallest))
                smallest = d;
            if (std::fabs(largest) <= std::fabs(d))
                largest = d;
            smallestMagnitude = std::min(smallestMagnitude, std::fabs(d));
            largestMagnitude = std::max(largestMagnitude, std::fabs(d));
            // The wheel has no position. When both X and Y match, the later one in the list sets
            // it.
            if (axis != AxisName::WHEEL)
                position = sign * static_cast<float>(axis == AxisName::X ? x : y);
        }
        return any;
    }

    bool WinMouseState::IsAxisMoved(const std::vector<Engine::AxisSelector>& axes) const
    {
        return std::any_of(axes.begin(), axes.end(), [this](const Engine::AxisSelector& entry) {
            const auto& [axis, mode] = entry;
            if (!isKnownAxis(axis))
                return false;
            // Looks at the latest delta, where GetAxisValue uses the sum of the pass. Moves of +5
            // and then -5 leave a sum of 0 but a delta of -5, so MINUS still matches here.
            const int32_t delta = axis == AxisName::X ? deltaX : (axis == AxisName::Y ? deltaY : deltaWheel);
            return matches(mode, delta);
        });
    }

    void WinMouseState::ClearPass()
    {
        // down and the cursor position are left alone, since a button can be held over many
        // passes.
        deltaX = deltaY = deltaWheel = 0;
        sumX = sumY = sumWheel = 0;
        pressed.fill(false);
    }

    const Engine::UnitLog& WinMouseInput::log()
    {
        // Never deleted, so the log outlives the static objects that are destroyed at exit.
        static const Engine::UnitLog* const unitLog = new Engine::UnitLog(L"INPUT", L"Logs\\WinMouseInput.log");
        return *unitLog;
    }

    WinMouseInput::WinMouseInput(Engine::MyEngine* engine, Engine::InputBaseParams* baseParams)
        : IMouseInput(L"WinMouseInput", baseParams), engine(engine),
          inputParams(std::make_shared<WinMouseInputParams>())
    {
        params->AddInputParams(inputParams);
    }

    WinMouseInput::~WinMouseInput()
    {
        // inputParams is still alive in this body, so its raw pointer identifies the entry to
        // remove.
        params->RemoveInputParams(inputParams.get());
        // Leaving the window's and the display's signals is the slot owner's own business (has_slots).
    }

    bool WinMouseInput::Init()
    {
        if (IInput::initialised)
            return true;
        Engine::Display* display = engine->GetDisplay();
        // Called directly for the mode already in force; the connection below brings later
        // changes. The factors must be in place before the first mouse message is converted.
        onDisplayModeChanged(display->GetParams().currentMode);
        WinDesktop::WinDesktopWindow& window = WinDesktop::WinDesktopWindow::FromEngine(engine);
        window.messageSignal.connect(this, &WinMouseInput::onWindowsMessage, 2147483647u);
        display->modeChangedSignal.connect(this, &WinMouseInput::onDisplayModeChanged, 2147483647u);
        log().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Input::WinMouseInput::Init", L" succeded!");
        IInput::initialised = true;
        return true;
    }

    void WinMouseInput::Update(const float&)
    {
        // With queued messages, processEvents clears the pass itself and then fills it. With
        // immediate handling the messages have already been signalled, so the step just wipes
        // their traces and ends an open movement.
        if (!inputParams->signalOnMessage)
        {
            processEvents();
            return;
        }
        states[0].ClearPass();
        states[1].ClearPass();
        if (!moving)
            return;
        WinMouseState& state = states[static_cast<size_t>(CurrentSet())];
        Engine::ProcessedList processed(L"MOUSEMOVESTOP");
        // Both signal sets hear the stop, because the current set may have changed since
        // MouseMoveStart went out. Both are given the current set's state.
        signals[0].MouseMoveStop.emit(state, processed);
        signals[1].MouseMoveStop.emit(state, processed);
        moving = false;
    }

    Engine::MouseState* WinMouseInput::GetState(const bool& console)
    {
        return &states[console ? 1 : 0];
    }

    uint32_t WinMouseInput::GetDoubleClickTime()
    {
        // The leading :: reaches the Windows function; without it the method would call itself.
        return params->useSystemDblClickTime ? ::GetDoubleClickTime() : params->dblClickTime;
    }

    void WinMouseInput::SetCursorPosition(const int& x, const int& y)
    {
        // The divisions below need the display factors, which Init supplies.
        if (!IInput::initialised)
            return;
        WinMouseState& state = states[static_cast<size_t>(CurrentSet())];
        // A negative argument keeps that coordinate: (-1, 200) with the cursor at (300, 100) moves
        // it to (300, 200).
        const int32_t targetX = x < 0 ? state.x : x;
        const int32_t targetY = y < 0 ? state.y : y;
        if (targetX == state.x && targetY == state.y)
            return;
        // Back from render coordinates to window pixels, the reverse of toRender: target 101 with
        // factor 0.5 gives pixel 202.
        const auto rawX = static_cast<int32_t>(static_cast<float>(targetX) / renderPhysicalFactorX + 0.5f);
        const auto rawY = static_cast<int32_t>(static_cast<float>(targetY) / renderPhysicalFactorY + 0.5f);
        // The state moves first and without signals. If the WM_MOUSEMOVE caused by SetCursorPos
        // converts back to the same render position, handleMove finds nothing changed and drops
        // it.
        moveTo(state, targetX, targetY, rawX, rawY);
        POINT point{rawX, rawY};
        // SetCursorPos expects screen coordinates, while the pixels so far are relative to the
        // window's client area.
        ClientToScreen(WinDesktop::WinDesktopWindow::FromEngine(engine).GetWindowHandle(), &point);
        SetCursorPos(point.x, point.y);
    }

    int32_t WinMouseInput::onWindowsMessage(const HWND& window, const uint32_t& message, const uint32_t& wParam,
                                            const int32_t& lParam)
    {
        const ButtonMessage button = decodeButton(message);
        if (button.action == ButtonAction::DoubleClick && !params->scanDblClicks)
        {
            // Without double clicks the second press is a release and a press like the first.
            const uint32_t up = message - 1;
            // Relies on Windows numbering each button's messages in the order down, up, double
            // click: 0x203 gives 0x202 for the release and 0x201 for the press.
            const uint32_t down = message - 2;
            // The release goes first, so that the pair leaves the button down and pressed.
            append({window, up, wParam, lParam});
            append({window, down, wParam, lParam});
            return 0;
        }
        if (message == WM_MOUSEMOVE || message == WM_MOUSEWHEEL || button.action != ButtonAction::None)
            append({window, message, wParam, lParam});
        return 0;
    }

    int32_t WinMouseInput::onDisplayModeChanged(const Engine::DisplayModeFullscreen& mode)
    {
        // x and y are not rescaled here; they stay in the old scale until the next move or
        // SetCursorPosition.
        physicalWidth = mode.physicalWidth;
        physicalHeight = mode.physicalHeight;
        renderPhysicalFactorX = mode.renderPhysicalFactorX;
        renderPhysicalFactorY = mode.renderPhysicalFactorY;
        return 0;
    }

    void WinMouseInput::append(const WindowMessageRecord& record)
    {
        queue.Append(record);
        if (inputParams->signalOnMessage)
            processEvents();
    }

    void WinMouseInput::processEvents()
    {
        // Chosen once per pass, so a receiver that switches between game and console does not
        // split the records of this pass.
        const size_t set = static_cast<size_t>(CurrentSet());
        WinMouseState& state = states[set];
        Engine::MouseInputSignals& signalSet = signals[set];
        state.ClearPass();
        for (const WindowMessageRecord& record : queue.TakeAll())
        {
            if (record.message == WM_MOUSEMOVE)
            {
                handleMove(state, signalSet, record);
                // Successive moves belong to one movement and must not reach endMove.
                continue;
            }
            // The stop goes out ahead of the wheel or button signal, so receivers see the movement
            // closed first.
            endMove(state, signalSet);
            if (record.message == WM_MOUSEWHEEL)
                handleWheel(state, signalSet, record);
            else
                handleButton(state, signalSet, record);
        }
    }

    void WinMouseInput::moveTo(WinMouseState& state, int32_t x, int32_t y, int32_t rawX, int32_t rawY)
    {
        // The deltas need the old position, so they are taken before x and y are overwritten.
        // Moves from 100 to 103 and on to 108 in one pass leave deltaX 5 and sumX 8.
        state.deltaX = x - state.x;
        state.deltaY = y - state.y;
        state.sumX += state.deltaX;
        state.sumY += state.deltaY;
        state.x = x;
        state.y = y;
        state.clientX = rawX;
        state.clientY = rawY;
        // Measured in window pixels against the physical size, so the render factors play no part.
        state.relativeX = normalised(rawX, physicalWidth);
        state.relativeY = normalised(rawY, physicalHeight);
    }

    void WinMouseInput::handleMove(WinMouseState& state, Engine::MouseInputSignals& set,
                                   const WindowMessageRecord& record)
    {
        // The macro keeps the sign: a low word of 0xFFFF is -1, a pixel left of the window, not
        // 65535.
        const int32_t rawX = GET_X_LPARAM(record.lParam);
        const int32_t rawY = GET_Y_LPARAM(record.lParam);
        const int32_t x = toRender(renderPhysicalFactorX, rawX);
        const int32_t y = toRender(renderPhysicalFactorY, rawY);
        // Windows also sends WM_MOUSEMOVE when the mouse stands still, and neighbouring pixels can
        // share a render position: with factor 0.5, pixels 3 and 4 both give 2. Neither starts a
        // movement, and clientX and clientY keep the earlier pixel.
        if (x == state.x && y == state.y)
            return;
        moveTo(state, x, y, rawX, rawY);
        if (!moving)
        {
            moving = true;
            Engine::ProcessedList started(L"MOUSEMOVESTART");
            // The state has already moved, so the start signal shows the new position and the
            // first delta.
            set.MouseMoveStart.emit(state, started);
        }
        // One list runs through the axis signals and MouseMove, so a receiver marked at an axis is
        // still marked at the end.
        Engine::ProcessedList processed(L"MOUSEMOVE");
        emitAxis(set, state, AxisName::X, state.deltaX, processed);
        emitAxis(set, state, AxisName::Y, state.deltaY, processed);
        set.MouseMove.emit(state, processed);
    }

    void WinMouseInput::endMove(WinMouseState& state, Engine::MouseInputSignals& set)
    {
        if (!moving)
            return;
        Engine::ProcessedList processed(L"MOUSEMOVESTOP");
        set.MouseMoveStop.emit(state, processed);
        moving = false;
    }

    void WinMouseInput::handleWheel(WinMouseState& state, Engine::MouseInputSignals& set,
                                    const WindowMessageRecord& record)
    {
        // Signed, in units of 120 per notch: 120 counts as PLUS and -120 as MINUS. The position is
        // left alone, because this message carries screen coordinates, not window ones.
        const int32_t delta = GET_WHEEL_DELTA_WPARAM(record.wParam);
        if (delta == 0)
            return;
        // Receivers of this MouseMove should see a wheel turn alone, so the deltas of an earlier
        // move go; the sums of the pass stay for GetAxisValue.
        state.deltaX = 0;
        state.deltaY = 0;
        state.deltaWheel = delta;
        state.sumWheel += delta;
        Engine::ProcessedList processed(L"MOUSEMOVE");
        emitAxis(set, state, AxisName::WHEEL, delta, processed);
        set.MouseMove.emit(state, processed);
    }

    void WinMouseInput::handleButton(WinMouseState& state, Engine::MouseInputSignals& set,
                                     const WindowMessageRecord& record)
    {
        const ButtonMessage decoded = decodeButton(record.message);
        if (decoded.action == ButtonAction::None)
            return;
        const auto index = static_cast<size_t>(decoded.button);
        // A button event reports no movement of its own, but sumX, sumY and sumWheel keep what the
        // pass has gathered.
        state.deltaX = 0;
        state.deltaY = 0;
        state.deltaWheel = 0;
        switch (decoded.action)
        {
        case ButtonAction::Down:
        {
            state.down[index] = true;
            state.pressed[index] = true;
            Engine::ProcessedList processed(L"MOUSEDOWN");
            set.MouseDown.emit(state, decoded.button, processed);
            break;
        }
        case ButtonAction::Up:
        {
            state.down[index] = false;
            // A press and its release within one pass leave both marks false, so such a click
            // shows in the signals and not in the state afterwards.
            state.pressed[index] = false;
            Engine::ProcessedList processed(L"MOUSEUP");
            set.MouseUp.emit(state, decoded.button, processed);
            break;
        }
        default:
        {
            // Only DoubleClick gets here, as None has returned above. It stands in for the second
            // press: the button goes down, but pressed is not set and no MouseDown is emitted.
            state.down[index] = true;
            Engine::ProcessedList processed(L"DBLCLICK");
            set.MouseDblClick.emit(state, decoded.button, processed);
            break;
        }
        }
    }
}
