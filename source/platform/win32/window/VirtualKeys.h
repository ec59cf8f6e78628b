#pragma once

#include "platform/win32/WinTypes.h"

// Windows virtual-key codes (all below 256) and the one table that maps SDL's keys onto them,
// together with the keyboard scan code (PC set 1) that key messages carry in their lParam.

constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F10 = 0x79;

constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;

// MAPVK_VSC_TO_VK: the virtual key of a scan code, without telling left from right (both Shift
// keys give VK_SHIFT). MAPVK_VK_TO_VSC: the scan code of a virtual key. 0 when there is none or
// for any other map type.
UINT MapVirtualKeyW(UINT code, UINT mapType);

namespace Platform
{
    struct VirtualKey
    {
        uint8_t code = 0;     // the virtual-key code; 0 for a key Windows has no code for
        uint8_t scanCode = 0; // PC set 1
        bool extended = false;
    };

    // The key of an SDL key event. Letters and digits follow the keyboard layout (SDL's key code),
    // as Windows' virtual keys do; every other key is found by its position (SDL's scan code).
    // Left and right modifier keys share one code, as in Windows' key messages.
    VirtualKey VirtualKeyFromSdl(int sdlScancode, int32_t sdlKeycode);
}
