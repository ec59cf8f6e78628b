#pragma once

#include "platform/win32/system/Console.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>

// Stand-in for the message box the program shows a fatal error in. With a display it is an SDL
// message box that waits for the user; without one (no X11 or Wayland display, or SDL's
// offscreen or dummy video driver) the caption and text go to standard error instead, so that a
// headless run never waits for a button nobody can press.

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr int IDOK = 1;

// Only MB_OK and MB_ICONERROR are known; the owner window is not used. Returns IDOK.
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

namespace Platform
{
    // Tests take the boxes themselves (text, caption, type): nothing is shown or written while an
    // observer is installed. An empty function restores the normal behaviour.
    void SetMessageBoxObserver(std::function<void(const std::wstring&, const std::wstring&, UINT)> observer);
}
