#pragma once

#include "platform/win32/window/Window.h"

// Stand-in for the Windows message queue of the program's thread, on SDL2's event queue.
//
// Before it looks at its own queue, PeekMessageW and GetMessageW turn the pending SDL events
// into posted window messages, with their Windows numbers and parameter packing:
// - keys: WM_KEYDOWN / WM_KEYUP with the virtual-key code (below 256) in wParam and repeat count,
//   scan code, extended, Alt, previous-state and transition bits in lParam; while Alt is held
//   without Ctrl (and for Alt itself and F10) WM_SYSKEYDOWN / WM_SYSKEYUP;
// - text: one WM_CHAR per UTF-16 unit (a character outside the basic plane gives two), with the
//   lParam of the key that typed it; TranslateMessage adds the WM_CHAR of Backspace, Tab, Return
//   and Escape, which SDL types no text for;
// - mouse: WM_MOUSEMOVE and the button messages with signed client coordinates and the MK_ flags;
//   in a window whose class has CS_DBLCLKS the second press of SDL's click count (and every
//   other one after it) is a double click; WM_MOUSEWHEEL with 120 per notch in the high word of
//   wParam and the pointer's screen position;
// - the window: WM_SIZE with SIZE_RESTORED, SIZE_MAXIMIZED or SIZE_MINIMIZED (then 0 x 0) when
//   the client size changes from outside; WM_ACTIVATE on focus changes; WM_PAINT when uncovered;
//   WM_CLOSE when the user closes it, which DefWindowProcW answers by destroying the window
//   (WM_DESTROY).
// Events of windows this layer did not make are dropped. As on Windows, WM_PAINT is only handed
// out when nothing else is queued and WM_QUIT only after that.

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// A null window takes messages of every window and the thread's own; 0 and 0 take every number.
BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
// Waits for a message; 0 for WM_QUIT, whose wParam is the code given to PostQuitMessage.
BOOL GetMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// Waits until a message is there for the thread or milliseconds have passed, without taking it.
// This stand-in waits on no objects (count must be 0; others make it return WAIT_FAILED) and on
// every kind of input: WAIT_OBJECT_0 + count when a message is there, WAIT_TIMEOUT when none came.
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD QS_ALLINPUT = 0x04FF;
DWORD MsgWaitForMultipleObjects(DWORD count, void* const* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
BOOL TranslateMessage(const MSG* message);
// Calls the procedure of the message's window; messages without a window go nowhere.
LRESULT DispatchMessageW(const MSG* message);

// A null window posts to the thread; a window that does not exist fails.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// The default answers: WM_CLOSE and Alt+F4 destroy the window, WM_PAINT validates it.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A key's state as of the key messages taken from the queue so far: the high bit when down.
SHORT GetKeyState(int virtualKey);
// A key's state as of the key events SDL has reported so far.
SHORT GetAsyncKeyState(int virtualKey);

namespace Platform
{
    // From here on an interrupt or termination signal becomes a quit request on the queue, which
    // closes every window once the program looks at its messages, instead of ending the process
    // on the spot: a signal that arrives while the program is still starting then lets it finish
    // starting and end as if its window was closed. Call it first thing in main.
    void TurnTerminationIntoQuit();
}
