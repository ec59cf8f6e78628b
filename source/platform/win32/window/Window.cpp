/*
 * Carries out the Win32 calls for window classes, windows, the cursor and screen metrics on top of
 * SDL windows. Creating a window copies its registered class into a WindowRecord, which holds the
 * client area, style and flags; later calls find that record by handle, change it and pass the
 * result on to SDL. Records, classes, retain counts and cursor state share one State behind a
 * recursive mutex. A function drops its own lock before it calls a window procedure, since the
 * procedure may call back in or destroy the window. SDL video starts on first need, and an SDL
 * window outlives its record while it is retained.
 */
#include "platform/win32/window/Window.h"

#include "platform/win32/system/Console.h"
#include "platform/win32/system/DebugOutput.h"
#include "platform/win32/system/LastError.h"
#include "platform/win32/window/MessageQueue.h"
#include "platform/win32/window/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cwctype>

namespace
{
    // Windows' frame sizes at 96 dots per inch: a sizing frame is 4 pixels plus 4 of padding.
    constexpr int kSizingFrame = 4;
    constexpr int kPaddedBorder = 4;
    constexpr int kDialogFrame = 3;
    constexpr int kCaption = 23;
    // What a system without a screen reports.
    constexpr int kFallbackWidth = 1024;
    constexpr int kFallbackHeight = 768;
    constexpr UINT kDoubleClickTime = 500;
    // Windows' double-click rectangle is 4 pixels wide.
    constexpr const char* kDoubleClickRadius = "2";

    // Both flags are read and written under the State mutex. They are separate so that a failed
    // start can be told from one not yet tried.
    bool g_videoReady = false;
    bool g_videoTried = false;
}

namespace Platform::WindowSystem
{

    // Hands out the state without locking it; callers take the mutex themselves.
    State& GetState()
    {
        // Windows may still be asked about while statics are torn down at exit.
        static State* const state = new State;
        return *state;
    }

    // Starts SDL video on the first call and repeats that outcome afterwards, so a failed start is
    // not tried again. Callers such as CreateWindowExW already hold the mutex when they get here,
    // which works only because it is recursive.
    bool EnsureVideo()
    {
        std::lock_guard<std::recursive_mutex> lock(GetState().mutex);
        if (g_videoTried)
            return g_videoReady;
        g_videoTried = true;
        // The hints are set before the subsystem starts, so they hold from its first event on.
        SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, std::to_string(kDoubleClickTime).c_str());
        SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, kDoubleClickRadius);
        // Closing the last window is the window procedure's business, not a quit of its own.
        SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
        g_videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!g_videoReady)
        {
            OutputDebugStringA((std::string("SDL video: ") + SDL_GetError() + "\n").c_str());
            return false;
        }
        // SDL would unload the OpenGL library with the last OpenGL window and load it again with
        // the next one; keeping it for the process's lifetime keeps its own state intact too.
        SDL_GL_LoadLibrary(nullptr);
        return true;
    }

    // Unlike EnsureVideo this never starts video, so cursor calls made before the first window do
    // not bring it up.
    bool IsVideoReady()
    {
        std::lock_guard<std::recursive_mutex> lock(GetState().mutex);
        return g_videoReady;
    }

    // Takes no lock. The pointer leads into the map itself, so use it only while holding the mutex
    // and not after the entry has been erased.
    WindowRecord* Find(HWND window)
    {
        State& state = GetState();
        const auto found = state.windows.find(window);
        return found == state.windows.end() ? nullptr : &found->second;
    }

    // Walks the records, as the map is keyed by handle and not by SDL's id. The caller must hold
    // the mutex here too.
    WindowRecord* FindBySdlId(uint32_t sdlId)
    {
        for (auto& [handle, record] : GetState().windows)
            if (record.sdlId == sdlId)
                return &record;
        return nullptr;
    }

    // The origin is fixed at 0,0, so right and bottom are also the width and height;
    // GetSystemMetrics relies on this.
    RECT ScreenRect()
    {
        SDL_DisplayMode mode{};
        // EnsureVideo comes first in the chain, so SDL is not asked for a display mode when video
        // failed to start.
        if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
            return {0, 0, kFallbackWidth, kFallbackHeight};
        return {0, 0, mode.w, mode.h};
    }

    // Turns SDL's position and size into edges: a y of 25 with a height of 1055 gives a bottom of
    // 1080. Without usable bounds the whole screen counts as work area.
    RECT WorkArea()
    {
        SDL_Rect bounds{};
        if (!EnsureVideo() || SDL_GetDisplayUsableBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0)
            return ScreenRect();
        return {bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    }

    // The result holds four thicknesses, not a rectangle on the screen. A captioned window with a
    // sizing frame gives 8, 31, 8, 8 (left, top, right, bottom); a captioned one without it gives
    // 3, 26, 3, 3.
    RECT FrameOf(DWORD style)
    {
        int border = 0;
        if (style & WS_THICKFRAME)
            border = kSizingFrame + kPaddedBorder;
        else if (style & WS_DLGFRAME)
            border = kDialogFrame;
        else if (style & WS_BORDER)
            border = 1;
        // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set. A plain
        // non-zero test would give a caption to a window that has only a border.
        const int caption = (style & WS_CAPTION) == WS_CAPTION ? kCaption : 0;
        return {border, border + caption, border, border};
    }
}

namespace
{
    using namespace Platform::WindowSystem;

    // Stands for the one executable module.
    HINSTANCE__* const kModule = reinterpret_cast<HINSTANCE__*>(uintptr_t{0x400000});

    // Builds the key of the class map. Class names are compared without regard to case, so
    // registering, unregistering and creating must all go through here.
    std::wstring upperCase(const std::wstring& text)
    {
        std::wstring upper = text;
        for (wchar_t& c : upper)
            c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        return upper;
    }

    // Win32 lets a name parameter carry a small integer in place of a pointer. Such a value must
    // not be dereferenced, so callers test it before reading any characters. Null also counts as a
    // number.
    bool isResourceNumber(const wchar_t* name)
    {
        return reinterpret_cast<uintptr_t>(name) < 0x10000;
    }

    // A null text becomes an empty string.
    std::string toUtf8(const wchar_t* text)
    {
        return Platform::Utf16UnitsToUtf8(text ? std::wstring(text) : std::wstring());
    }

    // One border bit is enough to fail: a window with only WS_BORDER is not full screen, while one
    // with only WS_POPUP is.
    bool isFullscreenStyle(DWORD style)
    {
        return (style & (WS_CAPTION | WS_THICKFRAME)) == 0;
    }

    // SetWindowLongW only stores a new style; it reaches the SDL window here, when SetWindowPos is
    // next called.
    void applyStyle(WindowRecord& record)
    {
        SDL_SetWindowBordered(record.sdl, (record.style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(record.sdl, (record.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    }

    // Copies the procedure out under the lock so that the caller can run it with the lock
    // released. Null means there is no such window, which also makes this the test for a live
    // handle.
    WNDPROC procedureOf(HWND window)
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        const WindowRecord* record = Find(window);
        return record ? record->procedure : nullptr;
    }

    // WM_SIZE as the procedure receives it for a change the program made itself.
    void sendSize(HWND window, WPARAM kind, int width, int height)
    {
        // The window may have been destroyed since the caller let go of the lock; then nothing is
        // sent.
        if (const WNDPROC procedure = procedureOf(window))
            procedure(window, WM_SIZE, kind, MAKELPARAM(width, height));
    }

    // The client rectangle is in screen coordinates.
    SDL_Window* createSdlWindow(const std::string& title, const RECT& client, DWORD style)
    {
        // Windows start hidden to match a new record; setVisible shows them later.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if ((style & WS_CAPTION) != WS_CAPTION)
            flags |= SDL_WINDOW_BORDERLESS;
        if (style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        // The record may hold an empty client area, but the SDL window is kept at one pixel or
        // more each way.
        const int width = std::max<int>(1, client.right - client.left);
        const int height = std::max<int>(1, client.bottom - client.top);
        // The Direct3D stand-in draws with OpenGL, straight into the window when it has the depth
        // and stencil bits of the device's own depth-stencil buffer; a window without them (or
        // without OpenGL at all) can still be drawn into through a framebuffer, or take messages.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_Window* window =
            SDL_CreateWindow(title.c_str(), client.left, client.top, width, height, flags | SDL_WINDOW_OPENGL);
        // Three attempts in falling order: OpenGL with the wanted bits, OpenGL with SDL's default
        // attributes, then a window without OpenGL. Null comes back only when all three fail.
        if (!window)
        {
            SDL_GL_ResetAttributes();
            window = SDL_CreateWindow(title.c_str(), client.left, client.top, width, height, flags | SDL_WINDOW_OPENGL);
        }
        return window ? window : SDL_CreateWindow(title.c_str(), client.left, client.top, width, height, flags);
    }

    // Moves the SDL window to the record's place, in or out of desktop-size full screen.
    void placeSdlWindow(WindowRecord& record, bool fullscreen)
    {
        // Leaving full screen comes before the size and position are set, so that these act on an
        // ordinary window.
        if (fullscreen != record.fullscreen)
            SDL_SetWindowFullscreen(record.sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        record.fullscreen = fullscreen;
        // A desktop-size full-screen window gets its place from SDL, so the record's size and
        // position are not applied.
        if (fullscreen)
            return;
        SDL_SetWindowSize(record.sdl, std::max(1, record.clientWidth), std::max(1, record.clientHeight));
        SDL_SetWindowPosition(record.sdl, record.clientX, record.clientY);
    }

    // Does nothing when the state already matches. Going from hidden to shown marks the window for
    // painting; UpdateWindow reads that mark and ValidateRect clears it.
    void setVisible(WindowRecord& record, bool visible)
    {
        if (visible == record.visible)
            return;
        record.visible = visible;
        if (!visible)
        {
            SDL_HideWindow(record.sdl);
            return;
        }
        SDL_ShowWindow(record.sdl);
        record.needsPaint = true;
    }

    // Being in the map is enough, because ReleaseSdlWindow erases an entry as soon as its count
    // reaches zero.
    bool isRetained(const State& state, SDL_Window* sdl)
    {
        return state.sdlRetains.count(sdl) != 0;
    }

    // Tells whether a record still uses the SDL window; if not, the last release has to destroy
    // it.
    bool hasOwner(const State& state, SDL_Window* sdl)
    {
        for (const auto& [handle, record] : state.windows)
            if (record.sdl == sdl)
                return true;
        return false;
    }

    // The handle is a fixed token that is compared here but not dereferenced.
    HCURSOR arrowCursor()
    {
        static HCURSOR__* const arrow = reinterpret_cast<HCURSOR__*>(uintptr_t{32512});
        return arrow;
    }

    // The pointer shows only when the count is zero or more and a cursor is set. From a count of
    // 0, one ShowCursor(0) gives -1 and hides it, and one ShowCursor(1) brings it back.
    void applyCursor(State& state)
    {
        static SDL_Cursor* systemArrow = nullptr;
        if (!IsVideoReady())
            return;
        SDL_ShowCursor(state.cursorCount >= 0 && state.cursorCurrent ? SDL_ENABLE : SDL_DISABLE);
        // Only the arrow has an SDL picture. Any other handle affects visibility alone.
        if (state.cursorCurrent != arrowCursor())
            return;
        // Created on first use and then kept, so later calls set the same SDL cursor again.
        if (!systemArrow)
            systemArrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        if (systemArrow)
            SDL_SetCursor(systemArrow);
    }

    // Left and top edges belong to the window, right and bottom do not: an x of 100 with a width
    // of 50 covers 100 to 149. When nothing matches, found is left as it was.
    bool windowAt(State& state, int x, int y, WindowRecord*& found)
    {
        for (auto& [handle, record] : state.windows)
        {
            const bool inside = x >= record.clientX && y >= record.clientY && x < record.clientX + record.clientWidth &&
                                y < record.clientY + record.clientHeight;
            if (record.visible && !record.minimized && inside)
            {
                found = &record;
                return true;
            }
        }
        return false;
    }
}

namespace
{
    // Direction 1 goes from client to screen and -1 goes back. With the client origin at 108,81
    // the client point 10,20 becomes 118,101 on the screen. The point is changed in place, and
    // only when the window exists.
    BOOL moveByClientOrigin(HWND window, POINT* point, int direction)
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        const WindowRecord* record = Find(window);
        if (!record || !point)
            return 0;
        point->x += direction * record->clientX;
        point->y += direction * record->clientY;
        return 1;
    }
}

// Only a null name, meaning the running program, gets a handle.
HINSTANCE GetModuleHandleW(const wchar_t* moduleName)
{
    return moduleName ? nullptr : kModule;
}

// Loads no picture: the resource number itself becomes the handle, so number 101 gives a handle of
// value 101. Zero and real string names give null.
HICON LoadIconW(HINSTANCE instance, const wchar_t* name)
{
    if (!isResourceNumber(name) || !name)
        return nullptr;
    (void)instance;
    return reinterpret_cast<HICON>(reinterpret_cast<uintptr_t>(name));
}

// Only the system arrow is known, which Win32 asks for with a null instance.
HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name)
{
    return instance == nullptr && name == IDC_ARROW ? arrowCursor() : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const HCURSOR previous = state.cursorCurrent;
    state.cursorCurrent = cursor;
    // SDL is touched only on a real change, so setting the same cursor repeatedly costs little.
    if (cursor != previous)
        applyCursor(state);
    return previous;
}

// This is a counter, not a switch: two hides need two shows before the pointer returns.
int ShowCursor(BOOL show)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.cursorCount += show ? 1 : -1;
    applyCursor(state);
    return state.cursorCount;
}

// The address of the static serves as the handle, so repeated calls return the same one.
HGDIOBJ GetStockObject(int object)
{
    static int blackBrush = BLACK_BRUSH;
    return object == BLACK_BRUSH ? &blackBrush : nullptr;
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    // The order matters: null and resource numbers are ruled out before the first character of the
    // name is read.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpfnWndProc ||
        !windowClass->lpszClassName || isResourceNumber(windowClass->lpszClassName) || !*windowClass->lpszClassName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const std::wstring key = upperCase(windowClass->lpszClassName);
    if (state.classes.count(key))
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // The key is upper case, while the stored name keeps its spelling for ReadWindow to report.
    state.classes[key] = {windowClass->lpszClassName, windowClass->style, windowClass->lpfnWndProc};
    // Atoms of registered classes lie between 0xC000 and 0xFFFF.
    return static_cast<ATOM>(0xC000 + state.classes.size());
}

// Windows already created from the class carry on, because each record holds its own copy of the
// procedure and class style.
BOOL UnregisterClassW(const wchar_t* className, HINSTANCE)
{
    if (!className || isResourceNumber(className))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.classes.erase(upperCase(className)) == 0)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return 0;
    }
    return 1;
}

// Makes top-level windows without a menu; a parent or a menu is refused. Position and size
// describe the outer window, while the record keeps the client area.
HWND CreateWindowExW(DWORD, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE, void*)
{
    State& state = GetState();
    std::unique_lock<std::recursive_mutex> lock(state.mutex);
    if (parent || menu || !className || isResourceNumber(className))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto found = state.classes.find(upperCase(className));
    if (found == state.classes.end())
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const RECT frame = FrameOf(style);
    // The size is raised to at least the frame's, so the client area is never negative. With a
    // sizing frame and caption, 800 by 600 at 100,50 gives a client area from 108,81 to 892,642,
    // which is 784 by 561.
    const RECT client{x + frame.left, y + frame.top, x + std::max<int>(frame.left + frame.right, width) - frame.right,
                      y + std::max<int>(frame.top + frame.bottom, height) - frame.bottom};
    SDL_Window* sdl = EnsureVideo() ? createSdlWindow(toUtf8(windowName), client, style) : nullptr;
    if (!sdl)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Handles come from a counter and are not addresses. The SDL window is made before the record,
    // so a failure above leaves no half-filled entry behind.
    const HWND handle = reinterpret_cast<HWND>(state.nextHandle++);
    WindowRecord& record = state.windows[handle];
    record.handle = handle;
    record.className = found->second.name;
    record.classStyle = found->second.style;
    record.procedure = found->second.procedure;
    record.sdl = sdl;
    record.sdlId = SDL_GetWindowID(sdl);
    record.style = style;
    record.title = windowName ? windowName : L"";
    record.clientX = client.left;
    record.clientY = client.top;
    record.clientWidth = client.right - client.left;
    record.clientHeight = client.bottom - client.top;
    // Copied while the lock is held, as the record must not be touched once it is released.
    const WNDPROC procedure = record.procedure;
    lock.unlock();
    // A procedure that answers WM_CREATE with -1 refuses the window.
    if (procedure(handle, WM_CREATE, 0, 0) == -1)
    {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

BOOL DestroyWindow(HWND window)
{
    const WNDPROC procedure = procedureOf(window);
    if (!procedure)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The record still exists during WM_DESTROY, so the procedure can go on using its window. It
    // may also destroy the window itself, which is why the record is looked up again below.
    procedure(window, WM_DESTROY, 0, 0);
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    WindowRecord* record = Find(window);
    if (!record)
        return 1; // the procedure destroyed it already
    SDL_Window* const sdl = record->sdl;
    state.windows.erase(window);
    // Messages still waiting for this window go with it, so that none is delivered to a dead
    // handle.
    std::erase_if(state.queue, [window](const MSG& message) { return message.hwnd == window; });
    // Someone may still be drawing into a retained SDL window, so it is only hidden; the last
    // ReleaseSdlWindow destroys it.
    if (isRetained(state, sdl))
        SDL_HideWindow(sdl);
    else
        SDL_DestroyWindow(sdl);
    return 1;
}

BOOL IsWindow(HWND window)
{
    return procedureOf(window) ? 1 : 0;
}

// Returns whether the window was visible before, not whether the call worked. Every command except
// SW_HIDE shows the window, and a handle without a record is passed on to the console.
bool ShowWindow(HWND window, int command)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    WindowRecord* record = Find(window);
    if (!record)
        return Platform::ShowConsoleWindow(window, command);
    const bool wasVisible = record->visible;
    setVisible(*record, command != SW_HIDE);
    return wasVisible;
}

// The decision is made under the lock, but WM_PAINT is sent after the inner block has released it.
BOOL UpdateWindow(HWND window)
{
    bool paint = false;
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        const WindowRecord* record = Find(window);
        if (!record)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        paint = record->visible && record->needsPaint;
    }
    if (paint)
        SendMessageW(window, WM_PAINT, 0, 0);
    return 1;
}

// The paint mark covers the whole window, so only a null rectangle is accepted.
BOOL ValidateRect(HWND window, const RECT* rect)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    WindowRecord* record = Find(window);
    if (!record || rect)
        return 0;
    record->needsPaint = false;
    return 1;
}

// The record keeps the title in wide characters and SDL receives it as UTF-8. A null text empties
// both.
BOOL SetWindowTextW(HWND window, const wchar_t* text)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    WindowRecord* record = Find(window);
    if (!record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    record->title = text ? text : L"";
    SDL_SetWindowTitle(record->sdl, toUtf8(text).c_str());
    return 1;
}

// Only the style can be changed. The SDL window keeps its old look until SetWindowPos applies the
// new style.
LONG SetWindowLongW(HWND window, int index, LONG value)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    WindowRecord* record = Find(window);
    if (!record || index != GWL_STYLE)
    {
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const LONG previous = static_cast<LONG>(record->style);
    record->style = static_cast<DWORD>(value);
    // A previous style of 0 is a valid result and looks like failure, so the last error is cleared
    // to let callers tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return previous;
}

LONG GetWindowLongW(HWND window, int index)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const WindowRecord* record = Find(window);
    if (!record || index != GWL_STYLE)
    {
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<LONG>(record->style);
}

// Goes from client area to outer window, the reverse of what CreateWindowExW does. With a sizing
// frame and caption, 0,0,800,600 becomes -8,-31,808,608.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL)
{
    if (!rect)
        return 0;
    const RECT frame = FrameOf(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return 1;
}

// Updates the record first, then brings the SDL window in line with it, and last reports a changed
// size. Style, place and full-screen state are applied even when the flags leave both position and
// size alone.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    State& state = GetState();
    std::unique_lock<std::recursive_mutex> lock(state.mutex);
    WindowRecord* record = Find(window);
    if (!record)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const RECT frame = FrameOf(record->style);
    if (!(flags & SWP_NOMOVE))
    {
        record->clientX = x + frame.left;
        record->clientY = y + frame.top;
    }
    // Kept to find out below whether the size really changed, including a change made by going
    // full screen.
    const int oldWidth = record->clientWidth;
    const int oldHeight = record->clientHeight;
    if (!(flags & SWP_NOSIZE))
    {
        record->clientWidth = std::max<int>(0, width - frame.left - frame.right);
        record->clientHeight = std::max<int>(0, height - frame.top - frame.bottom);
    }
    // Frameless at the screen's origin is full screen: the window takes the whole desktop, as a
    // monitor would take the resolution of an exclusive full-screen mode.
    const RECT screen = ScreenRect();
    // This tests the stored position, so a window already at the origin goes full screen on the
    // next call after its frame is removed, even with SWP_NOMOVE.
    const bool fullscreen =
        isFullscreenStyle(record->style) && record->clientX <= screen.left && record->clientY <= screen.top;
    if (fullscreen)
    {
        record->clientX = screen.left;
        record->clientY = screen.top;
        record->clientWidth = screen.right - screen.left;
        record->clientHeight = screen.bottom - screen.top;
    }
    applyStyle(*record);
    placeSdlWindow(*record, fullscreen);
    if (flags & SWP_SHOWWINDOW)
        setVisible(*record, true);
    if (flags & SWP_HIDEWINDOW)
        setVisible(*record, false);
    // Everything WM_SIZE needs is copied before the lock is released, since the record may be gone
    // afterwards.
    const bool resized = record->clientWidth != oldWidth || record->clientHeight != oldHeight;
    const WPARAM kind = record->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    const int newWidth = record->clientWidth;
    const int newHeight = record->clientHeight;
    const bool minimized = record->minimized;
    lock.unlock();
    if (resized && !minimized)
        sendSize(window, kind, newWidth, newHeight);
    return 1;
}

// The origin is always 0,0, as client coordinates start there. A minimized window reports an empty
// area.
BOOL GetClientRect(HWND window, RECT* rect)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const WindowRecord* record = Find(window);
    if (!record || !rect)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    *rect = record->minimized ? RECT{0, 0, 0, 0} : RECT{0, 0, record->clientWidth, record->clientHeight};
    return 1;
}

int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CXSCREEN:
        return ScreenRect().right;
    case SM_CYSCREEN:
        return ScreenRect().bottom;
    case SM_CYCAPTION:
        return kCaption;
    case SM_CXFULLSCREEN:
        return WorkArea().right - WorkArea().left;
    case SM_CYFULLSCREEN:
        // The height left for the client area under a caption: a work area 1040 high gives 1040 -
        // 23 = 1017.
        return WorkArea().bottom - WorkArea().top - GetSystemMetrics(SM_CYCAPTION);
    case SM_CXFRAME:
    case SM_CYFRAME:
        // Reports the frame without its padding, so this is 4 where FrameOf uses 8 for a sizing
        // frame.
        return kSizingFrame;
    default:
        return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT, void* value, UINT)
{
    if (action != SPI_GETWORKAREA || !value)
        return 0;
    *static_cast<RECT*>(value) = WorkArea();
    return 1;
}

// Answers from the stored position without asking SDL.
BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return 0;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    *point = state.cursor;
    return 1;
}

BOOL SetCursorPos(int x, int y)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // Stored before SDL is involved, so GetCursorPos returns the new place at once, even without
    // video.
    state.cursor = {x, y};
    if (!IsVideoReady())
        return 1;
    WindowRecord* record = nullptr;
    if (!windowAt(state, x, y, record))
    {
        // Outside the visible windows the pointer is moved in screen coordinates, and no window is
        // told.
        SDL_WarpMouseGlobal(x, y);
        return 1;
    }
    const int clientX = x - record->clientX;
    const int clientY = y - record->clientY;
    SDL_WarpMouseInWindow(record->sdl, clientX, clientY);
    // SDL reports the warp only to a window that has the mouse's focus; the window under the
    // pointer hears of the move either way. A second report of the same place changes nothing.
    PostMessageW(record->handle, WM_MOUSEMOVE, state.mouseButtons, MAKELPARAM(clientX, clientY));
    return 1;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    return moveByClientOrigin(window, point, -1);
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    return moveByClientOrigin(window, point, 1);
}

// SDL is given the same value as a hint in EnsureVideo, so both use one double-click time.
UINT GetDoubleClickTime()
{
    return kDoubleClickTime;
}

BOOL KillTimer(HWND, uintptr_t)
{
    return 0;
}

namespace Platform
{
    // Takes a copy under the lock, so the view stays usable after the window changes or goes. An
    // unknown handle gives a default view.
    WindowView ReadWindow(HWND window)
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        const WindowRecord* record = Find(window);
        if (!record)
            return {};
        WindowView view;
        view.exists = true;
        view.visible = record->visible;
        view.minimized = record->minimized;
        view.fullscreen = record->fullscreen;
        view.style = record->style;
        view.className = record->className;
        view.title = record->title;
        const RECT frame = FrameOf(record->style);
        // Adds the frame back around the client area: 784 by 561 at 108,81 with a sizing frame and
        // caption gives 100,50,900,650.
        view.outer = {record->clientX - frame.left, record->clientY - frame.top,
                      record->clientX + record->clientWidth + frame.right,
                      record->clientY + record->clientHeight + frame.bottom};
        view.clientWidth = record->minimized ? 0 : record->clientWidth;
        view.clientHeight = record->minimized ? 0 : record->clientHeight;
        return view;
    }

    // The pointer is only lent and may die with DestroyWindow; a caller that keeps it should use
    // RetainSdlWindow.
    SDL_Window* GetSdlWindow(HWND window)
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        const WindowRecord* record = Find(window);
        return record ? record->sdl : nullptr;
    }

    SDL_Window* RetainSdlWindow(HWND window)
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        const WindowRecord* record = Find(window);
        if (!record)
            return nullptr;
        // A first retain creates the entry at zero and raises it to 1. Each retain needs one
        // ReleaseSdlWindow.
        ++state.sdlRetains[record->sdl];
        return record->sdl;
    }

    // The last release destroys the SDL window only if no record uses it. After two retains and a
    // DestroyWindow the window is hidden; the first release leaves 1, the second removes the entry
    // and destroys it. An unknown pointer is ignored.
    void ReleaseSdlWindow(SDL_Window* window)
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        const auto found = state.sdlRetains.find(window);
        if (found == state.sdlRetains.end() || --found->second > 0)
            return;
        state.sdlRetains.erase(found);
        if (!hasOwner(state, window))
            SDL_DestroyWindow(window);
    }

    // Clears windows, classes, queue and cursor without sending WM_DESTROY. SDL video stays
    // started. Retained windows are destroyed too, so their holders must not use them afterwards;
    // a late release finds no entry and does nothing.
    void ResetWindowSystem()
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        // The two loops split the work so that no SDL window is destroyed twice: unretained ones
        // go here, retained ones below, whether or not they still have a record.
        for (auto& [handle, record] : state.windows)
            if (!isRetained(state, record.sdl))
                SDL_DestroyWindow(record.sdl);
        for (const auto& [sdl, holders] : state.sdlRetains)
            SDL_DestroyWindow(sdl);
        state.sdlRetains.clear();
        state.windows.clear();
        state.classes.clear();
        ResetQueue();
        state.cursor = {0, 0};
        state.cursorCount = 0;
        state.cursorCurrent = nullptr;
    }
}
