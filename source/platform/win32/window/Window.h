#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/window/WindowMessages.h"

#include <string>

// Stand-in for the Windows windowing calls, on SDL2: window classes, top-level windows with their
// styles, titles and sizes, the screen's metrics, and the mouse cursor.
//
// Each window is an SDL window made with OpenGL support, so the Direct3D stand-in can draw into
// it. Sizes given to and read from the calls below follow Windows: SetWindowPos takes the outer
// size, the frame being computed from the style as AdjustWindowRect does; GetClientRect gives the
// client size, 0 x 0 while minimised. A window without caption and sizing frame placed at the
// screen's origin is borderless full screen at the desktop's size, whatever size was asked for: the
// engine scales its render size to it, where Windows would switch the monitor's resolution. Any change of the client
// size the program makes itself sends WM_SIZE to the window procedure before the call returns; the matching
// notification SDL reports later is dropped.
//
// Without a display, SDL's offscreen video driver (SDL_VIDEODRIVER=offscreen) gives windows that
// exist, resize and receive events but are never shown.

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
struct HICON__;
using HICON = HICON__*;
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;
using HGDIOBJ = void*;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT
{
    LONG x;
    LONG y;
};

struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const wchar_t* lpszMenuName;
    const wchar_t* lpszClassName;
    HICON hIconSm;
};

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
// Button presses that follow each other within the double-click time become double clicks.
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

constexpr int GWL_STYLE = -16;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWDEFAULT = 10;

// SetWindowPos.
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// GetSystemMetrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;

constexpr UINT SPI_GETWORKAREA = 0x0030;

constexpr int BLACK_BRUSH = 4;

// Resources are named by number.
inline const wchar_t* MAKEINTRESOURCEW(uintptr_t id)
{
    return reinterpret_cast<const wchar_t*>(id);
}
inline const wchar_t* const IDC_ARROW = MAKEINTRESOURCEW(32512);

// The executable's module: the only one there is; a name gives null.
HINSTANCE GetModuleHandleW(const wchar_t* moduleName);
// Icons are not drawn; the handle only stands for the resource number asked for.
HICON LoadIconW(HINSTANCE instance, const wchar_t* name);
// Only the system's arrow (IDC_ARROW, no instance) exists.
HCURSOR LoadCursorW(HINSTANCE instance, const wchar_t* name);
// Returns the cursor set before.
HCURSOR SetCursor(HCURSOR cursor);
// The cursor shows while the display count is 0 or more; returns the new count.
int ShowCursor(BOOL show);
HGDIOBJ GetStockObject(int object);

// Class names are compared without regard to letter case. Registering a name twice fails with
// ERROR_CLASS_ALREADY_EXISTS; a class without procedure or name fails with
// ERROR_INVALID_PARAMETER.
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
BOOL UnregisterClassW(const wchar_t* className, HINSTANCE instance);

// Creates a hidden top-level window (parent and menu must be null) and sends it WM_CREATE.
// Fails with ERROR_CANNOT_FIND_WND_CLASS for an unknown class, and with
// ERROR_NOT_ENOUGH_MEMORY when SDL can make no window (no display and no offscreen driver).
HWND CreateWindowExW(DWORD exStyle, const wchar_t* className, const wchar_t* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY, then destroys the window: the handle is invalid from then on. Its SDL window
// goes with it unless it is retained (Platform::RetainSdlWindow); then it is only hidden.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// The console window or one of the windows above. Returns whether it was visible before.
bool ShowWindow(HWND window, int command);
// Sends WM_PAINT at once when the window needs painting.
BOOL UpdateWindow(HWND window);
// Only the whole client area (a null rectangle) can be validated.
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL SetWindowTextW(HWND window, const wchar_t* text);
// Only GWL_STYLE. The new style takes effect at the next SetWindowPos.
LONG SetWindowLongW(HWND window, int index, LONG value);
LONG GetWindowLongW(HWND window, int index);
// Grows a client rectangle to the window's outer rectangle for the style's frame and caption.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetClientRect(HWND window, RECT* rect);

int GetSystemMetrics(int index);
// Only SPI_GETWORKAREA: the part of the screen not taken by panels and task bars.
BOOL SystemParametersInfoW(UINT action, UINT parameter, void* value, UINT winIni);

// The pointer in screen coordinates.
BOOL GetCursorPos(POINT* point);
// Moves the pointer; over a window's client area the window receives the move as WM_MOUSEMOVE.
BOOL SetCursorPos(int x, int y);
BOOL ScreenToClient(HWND window, POINT* point);
BOOL ClientToScreen(HWND window, POINT* point);

// Milliseconds between the presses of a double click.
UINT GetDoubleClickTime();

// No window has timers: there is never one to stop.
BOOL KillTimer(HWND window, uintptr_t id);

struct SDL_Window;

namespace Platform
{
    // What a window is, as tests read it.
    struct WindowView
    {
        bool exists = false;
        bool visible = false;
        bool minimized = false;
        bool fullscreen = false; // borderless at the desktop's size
        DWORD style = 0;
        std::wstring className;
        std::wstring title;
        RECT outer{0, 0, 0, 0};
        int clientWidth = 0; // 0 x 0 while minimised
        int clientHeight = 0;
    };

    WindowView ReadWindow(HWND window);

    // The SDL window behind a window, for the Direct3D stand-in's OpenGL context; null for an
    // unknown handle.
    SDL_Window* GetSdlWindow(HWND window);

    // A Direct3D device goes on drawing into its own back buffer after its window is destroyed;
    // the OpenGL context behind it needs the SDL window for that. Retaining keeps the SDL window
    // alive past DestroyWindow (hidden, with no handle leading to it) until the last holder
    // releases it. Null, and nothing retained, for an unknown handle; releasing a window that is
    // not retained does nothing.
    SDL_Window* RetainSdlWindow(HWND window);
    void ReleaseSdlWindow(SDL_Window* window);

    // Destroys every window (without messages) and every retained SDL window, forgets every class, empties the message
    // queue and the key states, and shows the cursor again, so each test starts from nothing.
    void ResetWindowSystem();
}
