/*
 * Turns SDL events into window messages and hands them out through the Win32 message calls.
 * PumpEvents drains SDL, and translate finds the window of each event and posts to a queue in the
 * shared WindowSystem state. PeekMessageW looks through that queue, then for windows that need
 * painting, then at the quit flag; GetMessageW repeats it until something turns up. The program
 * passes what it took to TranslateMessage and then to DispatchMessageW, which calls the window's
 * procedure. A recursive mutex guards the state.
 */
#include "platform/win32/window/MessageQueue.h"

#include "platform/win32/system/Clock.h"
#include "platform/win32/system/CodePages.h"
#include "platform/win32/system/LastError.h"
#include "platform/win32/window/VirtualKeys.h"
#include "platform/win32/window/WindowSystem.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace
{
    using namespace Platform::WindowSystem;

    constexpr UINT WM_SYSCHAR = 0x0106;
    // PostMessageW raises no SDL event, so GetMessageW waits in short slices to notice messages
    // from other threads.
    constexpr Uint32 kWaitSliceMs = 10;

    // The caller holds the state's mutex for every function below that takes the state.

    void post(State& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        state.queue.push_back({window, message, wParam, lParam, GetTickCount(), state.cursor});
    }

    // Shift and Control are taken as SDL last reported them, not as of the messages the program
    // has read.
    WPARAM heldFlags(const State& state)
    {
        WPARAM flags = state.mouseButtons;
        if (state.asyncKeyDown[VK_SHIFT])
            flags |= MK_SHIFT;
        if (state.asyncKeyDown[VK_CONTROL])
            flags |= MK_CONTROL;
        return flags;
    }

    // Builds the key message from the key state before and after the event. A first press of A,
    // scan code 0x1E, gives the lParam 1 | 0x1E0000 = 0x001E0001.
    void postKey(State& state, const WindowRecord& window, const SDL_KeyboardEvent& event)
    {
        const Platform::VirtualKey key = Platform::VirtualKeyFromSdl(event.keysym.scancode, event.keysym.sym);
        if (key.code == 0)
            return;
        const bool down = event.type == SDL_KEYDOWN;
        // Read before it is overwritten, because it tells a first press from a repeat below.
        const bool wasDown = state.asyncKeyDown[key.code];
        state.asyncKeyDown[key.code] = down;
        // Alt without Ctrl makes system keys; Ctrl+Alt is AltGr, which types ordinary keys.
        const bool altHeld = state.asyncKeyDown[VK_MENU] || key.code == VK_MENU;
        // Alt's own release has already cleared its entry, so altHeld looks at the key itself as
        // well; without Ctrl that release is then a WM_SYSKEYUP. F10 is a system key even without
        // Alt, but gets no Alt bit in that case.
        const bool system = (altHeld && !state.asyncKeyDown[VK_CONTROL]) || key.code == VK_F10;
        LPARAM lParam = 1 | (static_cast<LPARAM>(key.scanCode) << 16);
        if (key.extended)
            lParam |= KF_EXTENDED_BIT;
        if (system && altHeld)
            lParam |= KF_ALTDOWN_BIT;
        // The bit describes the state before the message: a release has it set every time, a press
        // only if the key was already down.
        if (!down || wasDown || event.repeat)
            lParam |= KF_REPEAT_BIT;
        if (!down)
            lParam |= KF_UP_BIT;
        // SDL's text event names no key, so postText uses this value for the characters that
        // follow.
        if (down)
            state.lastKeyDownLParam = lParam;
        const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        post(state, window.handle, message, key.code, lParam);
    }

    // The length leaves out the terminating zero, which would otherwise be posted as a character.
    // The buffer suffices because a text never has more UTF-16 units than UTF-8 bytes. A count of
    // 0 posts nothing.
    void postText(State& state, const WindowRecord& window, const char* utf8)
    {
        wchar_t units[SDL_TEXTINPUTEVENT_TEXT_SIZE];
        const int count = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(std::strlen(utf8)), units,
                                              SDL_TEXTINPUTEVENT_TEXT_SIZE);
        const bool system = state.asyncKeyDown[VK_MENU] && !state.asyncKeyDown[VK_CONTROL];
        for (int i = 0; i < count; ++i)
            post(state, window.handle, system ? WM_SYSCHAR : WM_CHAR, static_cast<uint16_t>(units[i]),
                 state.lastKeyDownLParam);
    }

    // The message keeps SDL's client coordinates, while the cursor is stored in screen
    // coordinates: with the client area at (100, 50), a move to (10, 20) stores (110, 70).
    void postMotion(State& state, const WindowRecord& window, const SDL_MouseMotionEvent& event)
    {
        state.cursor = {window.clientX + event.x, window.clientY + event.y};
        post(state, window.handle, WM_MOUSEMOVE, heldFlags(state), MAKELPARAM(event.x, event.y));
    }

    struct ButtonMessages
    {
        WPARAM flag;
        UINT down;
        UINT up;
        UINT doubleClick;
    };

    // For buttons other than these three the result is false, and postButton drops the event
    // without touching any state.
    bool buttonMessages(Uint8 button, ButtonMessages& messages)
    {
        switch (button)
        {
        case SDL_BUTTON_LEFT:
            messages = {MK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
            return true;
        case SDL_BUTTON_RIGHT:
            messages = {MK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
            return true;
        case SDL_BUTTON_MIDDLE:
            messages = {MK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
            return true;
        default:
            return false;
        }
    }

    void postButton(State& state, const WindowRecord& window, const SDL_MouseButtonEvent& event)
    {
        ButtonMessages messages{};
        if (!buttonMessages(event.button, messages))
            return;
        state.cursor = {window.clientX + event.x, window.clientY + event.y};
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // The flag changes before heldFlags reads it, so a press includes its own button and a
        // release does not.
        if (down)
            state.mouseButtons |= messages.flag;
        else
            state.mouseButtons &= ~messages.flag;
        // As on Windows, a third press starts over: only every second one is a double click.
        const bool doubleClick = down && (window.classStyle & CS_DBLCLKS) && event.clicks >= 2 && event.clicks % 2 == 0;
        // With CS_DBLCLKS, four quick presses counted 1, 2, 3, 4 give down, double click, down,
        // double click. A release is an up message whatever its count.
        const UINT message = doubleClick ? messages.doubleClick : (down ? messages.down : messages.up);
        post(state, window.handle, message, heldFlags(state), MAKELPARAM(event.x, event.y));
    }

    void postWheel(State& state, const WindowRecord& window, const SDL_MouseWheelEvent& event)
    {
        // Smooth-scrolling devices report fractions of a notch; Windows passes those on as well.
        const float notches = event.preciseY != 0.0f ? event.preciseY : static_cast<float>(event.y);
        // A quarter of a notch gives 0.25 * 120 = 30. The result is signed and ends up in the high
        // word of wParam, above the held flags.
        int delta = static_cast<int>(std::lround(notches * WHEEL_DELTA));
        if (event.direction == SDL_MOUSEWHEEL_FLIPPED)
            delta = -delta;
        // Purely sideways scrolling has no vertical part and ends here, as does movement that
        // rounds to 0.
        if (delta == 0)
            return;
        // Unlike the other mouse messages, the wheel's position is on the screen.
        post(state, window.handle, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(heldFlags(state)), delta),
             MAKELPARAM(state.cursor.x, state.cursor.y));
    }

    // Stores the size along with posting it, so the next size event can see that nothing changed.
    // When SDL reports one resize as both RESIZED and SIZE_CHANGED, only the first gives a
    // WM_SIZE.
    void postSize(State& state, WindowRecord& window, WPARAM kind, int width, int height)
    {
        window.clientWidth = width;
        window.clientHeight = height;
        post(state, window.handle, WM_SIZE, kind, MAKELPARAM(width, height));
    }

    void currentSdlSize(const WindowRecord& window, int& width, int& height)
    {
        SDL_GetWindowSize(window.sdl, &width, &height);
    }

    void handleWindowEvent(State& state, WindowRecord& window, const SDL_WindowEvent& event)
    {
        int width = 0;
        int height = 0;
        switch (event.event)
        {
        case SDL_WINDOWEVENT_EXPOSED:
            // A flag instead of a post merges several exposures before the next paint into one
            // WM_PAINT.
            window.needsPaint = true;
            break;
        case SDL_WINDOWEVENT_MOVED:
            // A move posts nothing, but postMotion and postButton need the new origin to work out
            // the screen position.
            window.clientX = event.data1;
            window.clientY = event.data2;
            break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The size the window has now, not the one the event saw: the notifications of the
            // program's own resizes (reported when it made them) come later, some of them about
            // sizes the window passed through on its way.
            currentSdlSize(window, width, height);
            // A minimized window has already reported 0 x 0; its real size goes out with the
            // restored or maximized event.
            if (window.minimized || (width == window.clientWidth && height == window.clientHeight))
                break;
            postSize(state, window, window.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, width, height);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (window.minimized)
                break;
            window.minimized = true;
            // The 0 x 0 is only in the message. The stored client size stays as it was.
            post(state, window.handle, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            window.minimized = false;
            window.maximized = true;
            currentSdlSize(window, width, height);
            // Posted even if this size is already stored, since the kind of size is news as well.
            postSize(state, window, SIZE_MAXIMIZED, width, height);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (!window.minimized && !window.maximized)
                break;
            window.minimized = false;
            window.maximized = false;
            currentSdlSize(window, width, height);
            postSize(state, window, SIZE_RESTORED, width, height);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            post(state, window.handle, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, window.minimized ? 1 : 0), 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            post(state, window.handle, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, window.minimized ? 1 : 0), 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            // This only asks: the window stays until its procedure, or DefWindowProcW on its
            // behalf, destroys it.
            post(state, window.handle, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    }

    // Each event type keeps the window ID in its own union member, so the type decides where to
    // read it. SDL gives no window the ID 0, which makes translate drop the types not listed.
    Uint32 windowIdOf(const SDL_Event& event)
    {
        switch (event.type)
        {
        case SDL_WINDOWEVENT:
            return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return event.key.windowID;
        case SDL_TEXTINPUT:
            return event.text.windowID;
        case SDL_MOUSEMOTION:
            return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID;
        case SDL_MOUSEWHEEL:
            return event.wheel.windowID;
        default:
            return 0;
        }
    }

    void translate(State& state, const SDL_Event& event)
    {
        // A quit request from outside (a signal, the session ending) closes every window.
        if (event.type == SDL_QUIT)
        {
            // Without a window the request is kept until PumpEvents finds one. With windows this
            // clears an older request, so that they are not asked to close a second time.
            state.closePending = state.windows.empty();
            for (const auto& [handle, window] : state.windows)
                post(state, handle, WM_CLOSE, 0, 0);
            return;
        }
        WindowRecord* window = FindBySdlId(windowIdOf(event));
        if (!window)
            return;
        switch (event.type)
        {
        case SDL_WINDOWEVENT:
            handleWindowEvent(state, *window, event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            postKey(state, *window, event.key);
            break;
        case SDL_TEXTINPUT:
            postText(state, *window, event.text.text);
            break;
        case SDL_MOUSEMOTION:
            postMotion(state, *window, event.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            postButton(state, *window, event.button);
            break;
        case SDL_MOUSEWHEEL:
            postWheel(state, *window, event.wheel);
            break;
        default:
            break;
        }
    }

    // Both ends belong to the range.
    bool inRange(UINT message, UINT filterMin, UINT filterMax)
    {
        return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
    }

    // A message posted to the thread has a null window, so it is found only when the caller names
    // no window.
    bool matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
    {
        return (!window || message.hwnd == window) && inRange(message.message, filterMin, filterMax);
    }

    // What GetKeyState reports follows the key messages the program has taken.
    void noteTaken(State& state, const MSG& message)
    {
        // wParam is a key code only in key messages. The check keeps other values from being used
        // as an index.
        if (message.wParam >= state.keyDown.size())
            return;
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
            state.keyDown[message.wParam] = true;
        if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP)
            state.keyDown[message.wParam] = false;
    }

    // Makes WM_PAINT from the windows' flags, not from the queue. Nothing is cleared here, even
    // for PM_REMOVE, so a window yields WM_PAINT again until its needsPaint is reset elsewhere. A
    // hidden window is passed over but keeps its flag.
    bool takePaint(State& state, MSG* message, HWND window, UINT filterMin, UINT filterMax)
    {
        if (!inRange(WM_PAINT, filterMin, filterMax))
            return false;
        for (const auto& [handle, record] : state.windows)
        {
            if (!record.visible || !record.needsPaint || (window && handle != window))
                continue;
            *message = {handle, WM_PAINT, 0, 0, GetTickCount(), state.cursor};
            return true;
        }
        return false;
    }

    // Quit is a flag and not a queue entry, which lets everything else go first. It belongs to no
    // window, so a window filter holds it back, as does a range without WM_QUIT; the flag then
    // stays set for a later call.
    bool takeQuit(State& state, MSG* message, HWND window, UINT filterMin, UINT filterMax, bool remove)
    {
        if (!state.quitPosted || window || !inRange(WM_QUIT, filterMin, filterMax))
            return false;
        *message = {nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0, GetTickCount(), state.cursor};
        if (remove)
            state.quitPosted = false;
        return true;
    }

    // Copies the procedure under the mutex and calls it after this scope has released it, so a
    // slow procedure does not hold up threads that want to post. It runs on the caller's thread,
    // and an unknown window gives 0.
    LRESULT callProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        WNDPROC procedure = nullptr;
        {
            State& state = GetState();
            std::lock_guard<std::recursive_mutex> lock(state.mutex);
            if (const WindowRecord* record = Find(window))
                procedure = record->procedure;
        }
        return procedure ? procedure(window, message, wParam, lParam) : 0;
    }
}

namespace Platform::WindowSystem
{
    void PumpEvents()
    {
        // Until then events, a quit request among them, wait in SDL's own queue. SDL wants to be
        // polled on the thread that set up video, which ties PeekMessageW, GetMessageW and
        // GetAsyncKeyState to that thread too.
        if (!IsVideoReady())
            return;
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        SDL_Event event;
        while (SDL_PollEvent(&event))
            translate(state, event);
        // Answers a quit request that came before there was a window, and does so once.
        if (state.closePending && !state.windows.empty())
        {
            state.closePending = false;
            for (const auto& [handle, window] : state.windows)
                post(state, handle, WM_CLOSE, 0, 0);
        }
    }

    // The windows, their paint flags and the cursor stay. Events still held by SDL also survive
    // and are translated by the next pump.
    void ResetQueue()
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        state.queue.clear();
        state.quitPosted = false;
        state.quitCode = 0;
        state.closePending = false;
        state.keyDown.fill(false);
        state.asyncKeyDown.fill(false);
        state.mouseButtons = 0;
        state.lastKeyDownLParam = 0;
    }
}

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    if (!message)
        return 0;
    PumpEvents();
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const bool remove = (removeMessage & PM_REMOVE) != 0;
    // The oldest match wins, and messages that the filter rejects keep their place.
    for (auto it = state.queue.begin(); it != state.queue.end(); ++it)
    {
        if (!matches(*it, window, filterMin, filterMax))
            continue;
        *message = *it;
        if (remove)
        {
            // The copy in message is used from here on, because erase invalidates the iterator.
            // Only a removed message changes the key state; a mere peek leaves GetKeyState as it
            // was.
            state.queue.erase(it);
            noteTaken(state, *message);
        }
        return 1;
    }
    if (takePaint(state, message, window, filterMin, filterMax))
        return 1;
    return takeQuit(state, message, window, filterMin, filterMax, remove) ? 1 : 0;
}

BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    while (!PeekMessageW(message, window, filterMin, filterMax, PM_REMOVE))
    {
        // The null pointer leaves the event in SDL's queue for the next PeekMessageW. Sleeping
        // after a 0 result keeps a failing SDL wait from becoming a busy loop. This function does
        // not hold the mutex here, so other threads can post meanwhile.
        if (!IsVideoReady() || !SDL_WaitEventTimeout(nullptr, kWaitSliceMs))
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
    }
    return message->message == WM_QUIT ? 0 : 1;
}

DWORD MsgWaitForMultipleObjects(DWORD count, void* const*, BOOL, DWORD milliseconds, DWORD)
{
    if (count != 0)
        return WAIT_FAILED;
    {
        // Messages translated earlier are gone from SDL's queue, so waiting on SDL alone would
        // overlook them. The scope ends the lock before the wait.
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        if (!state.queue.empty() || state.quitPosted)
            return WAIT_OBJECT_0;
    }
    if (!IsVideoReady())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return WAIT_TIMEOUT;
    }
    // SDL blocks on the display's connection until an event comes or the time is up.
    const int timeout = milliseconds > 0x7FFFFFFFu ? -1 : static_cast<int>(milliseconds);
    // The event stays in SDL's queue for PumpEvents. A limit above 0x7FFFFFFF, such as 0xFFFFFFFF,
    // has become -1, with which SDL waits without end.
    return SDL_WaitEventTimeout(nullptr, timeout) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL TranslateMessage(const MSG* message)
{
    if (!message)
        return 0;
    const bool keyMessage = message->message >= WM_KEYDOWN && message->message <= WM_SYSKEYUP;
    if (message->message != WM_KEYDOWN)
        return keyMessage ? 1 : 0;
    // SDL types no text for these keys; Windows does, right after the key.
    switch (message->wParam)
    {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    {
        // The character goes to the front, ahead of input that is already queued: with Backspace
        // taken and A waiting, 0x08 arrives before A's WM_KEYDOWN. Each call adds one, so a
        // message should be translated once.
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        // Their virtual-key codes are their characters.
        state.queue.push_front({message->hwnd, WM_CHAR, message->wParam, message->lParam, message->time, message->pt});
        break;
    }
    default:
        break;
    }
    return 1;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (!message || !message->hwnd)
        return 0;
    return callProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // A null window passes this check. DispatchMessageW ignores such a message, so the program's
    // loop has to act on it.
    if (window && !Find(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    post(state, window, message, wParam, lParam);
    return 1;
}

// Overtakes whatever is queued and returns the procedure's own result.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return callProcedure(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // Messages already queued are still delivered first. A second call before WM_QUIT is taken
    // replaces the exit code.
    state.quitPosted = true;
    state.quitCode = exitCode;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        // Goes through the window's own procedure, so that its WM_CLOSE handling applies to Alt+F4
        // as well.
        if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT))
            SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    default:
        return 0;
    }
}

SHORT GetKeyState(int virtualKey)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (virtualKey < 0 || virtualKey >= static_cast<int>(state.keyDown.size()))
        return 0;
    // As a SHORT, 0x8000 is negative, so callers can test the sign or the bit. The low bit stays
    // 0: no toggle state is reported.
    return state.keyDown[static_cast<size_t>(virtualKey)] ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // Pumping first counts keys pressed since the last look. While a first WM_KEYDOWN is still
    // queued, this function says down and GetKeyState says up.
    PumpEvents();
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (virtualKey < 0 || virtualKey >= static_cast<int>(state.asyncKeyDown.size()))
        return 0;
    return state.asyncKeyDown[static_cast<size_t>(virtualKey)] ? static_cast<SHORT>(0x8000) : 0;
}

namespace Platform
{
    // SDL's handlers report the signal as SDL_QUIT. PumpEvents leaves that event alone until video
    // is ready, and translate then posts WM_CLOSE or remembers the request.
    void TurnTerminationIntoQuit()
    {
        // SDL's event loop installs its signal handlers as it starts, long before the window
        // (and with it the video subsystem) exists.
        SDL_InitSubSystem(SDL_INIT_EVENTS);
    }
}
