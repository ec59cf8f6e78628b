/*
 * Translates between SDL keys, Windows virtual-key codes and keyboard scan codes with one fixed
 * table. VirtualKeyFromSdl looks a key up by its position and then lets the keyboard layout
 * replace the code of letters and digits. MapVirtualKeyW searches the same table by scan code or
 * by virtual-key code and takes no account of the layout. The table is constant, so no call
 * affects another.
 */
#include "platform/win32/window/VirtualKeys.h"

#include <SDL.h>

#include <array>

namespace
{
    // One physical key. Several keys can share a code or a scan code: both Shift keys have code
    // 0x10 and differ in scan code, 0x2A and 0x36, while Return and keypad Enter share 0x0D and
    // 0x1C and differ only in extended.
    struct KeyEntry
    {
        SDL_Scancode sdl;
        // The virtual-key code. The message queue uses it as an index into its key state, and 0
        // there means that the key is unknown, so no entry may have it.
        uint8_t code;
        uint8_t scanCode;
        // Set for the second key of a pair with the same scan code, such as right Ctrl beside left
        // Ctrl at 0x1D, and for other keys Windows marks as extended.
        bool extended;
    };

    // Keys by position, with the codes Windows gives them on a US keyboard.
    constexpr KeyEntry kKeys[] = {
        {SDL_SCANCODE_ESCAPE, 0x1B, 0x01, false},
        {SDL_SCANCODE_1, '1', 0x02, false},
        {SDL_SCANCODE_2, '2', 0x03, false},
        {SDL_SCANCODE_3, '3', 0x04, false},
        {SDL_SCANCODE_4, '4', 0x05, false},
        {SDL_SCANCODE_5, '5', 0x06, false},
        {SDL_SCANCODE_6, '6', 0x07, false},
        {SDL_SCANCODE_7, '7', 0x08, false},
        {SDL_SCANCODE_8, '8', 0x09, false},
        {SDL_SCANCODE_9, '9', 0x0A, false},
        {SDL_SCANCODE_0, '0', 0x0B, false},
        {SDL_SCANCODE_MINUS, 0xBD, 0x0C, false},  // VK_OEM_MINUS
        {SDL_SCANCODE_EQUALS, 0xBB, 0x0D, false}, // VK_OEM_PLUS
        {SDL_SCANCODE_BACKSPACE, 0x08, 0x0E, false},
        {SDL_SCANCODE_TAB, 0x09, 0x0F, false},
        {SDL_SCANCODE_Q, 'Q', 0x10, false},
        {SDL_SCANCODE_W, 'W', 0x11, false},
        {SDL_SCANCODE_E, 'E', 0x12, false},
        {SDL_SCANCODE_R, 'R', 0x13, false},
        {SDL_SCANCODE_T, 'T', 0x14, false},
        {SDL_SCANCODE_Y, 'Y', 0x15, false},
        {SDL_SCANCODE_U, 'U', 0x16, false},
        {SDL_SCANCODE_I, 'I', 0x17, false},
        {SDL_SCANCODE_O, 'O', 0x18, false},
        {SDL_SCANCODE_P, 'P', 0x19, false},
        {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A, false},  // VK_OEM_4
        {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B, false}, // VK_OEM_6
        {SDL_SCANCODE_RETURN, 0x0D, 0x1C, false},
        {SDL_SCANCODE_LCTRL, 0x11, 0x1D, false},
        {SDL_SCANCODE_A, 'A', 0x1E, false},
        {SDL_SCANCODE_S, 'S', 0x1F, false},
        {SDL_SCANCODE_D, 'D', 0x20, false},
        {SDL_SCANCODE_F, 'F', 0x21, false},
        {SDL_SCANCODE_G, 'G', 0x22, false},
        {SDL_SCANCODE_H, 'H', 0x23, false},
        {SDL_SCANCODE_J, 'J', 0x24, false},
        {SDL_SCANCODE_K, 'K', 0x25, false},
        {SDL_SCANCODE_L, 'L', 0x26, false},
        {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27, false},  // VK_OEM_1
        {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28, false}, // VK_OEM_7
        {SDL_SCANCODE_GRAVE, 0xC0, 0x29, false},      // VK_OEM_3
        {SDL_SCANCODE_LSHIFT, 0x10, 0x2A, false},
        {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B, false}, // VK_OEM_5
        {SDL_SCANCODE_Z, 'Z', 0x2C, false},
        {SDL_SCANCODE_X, 'X', 0x2D, false},
        {SDL_SCANCODE_C, 'C', 0x2E, false},
        {SDL_SCANCODE_V, 'V', 0x2F, false},
        {SDL_SCANCODE_B, 'B', 0x30, false},
        {SDL_SCANCODE_N, 'N', 0x31, false},
        {SDL_SCANCODE_M, 'M', 0x32, false},
        {SDL_SCANCODE_COMMA, 0xBC, 0x33, false},  // VK_OEM_COMMA
        {SDL_SCANCODE_PERIOD, 0xBE, 0x34, false}, // VK_OEM_PERIOD
        {SDL_SCANCODE_SLASH, 0xBF, 0x35, false},  // VK_OEM_2
        {SDL_SCANCODE_RSHIFT, 0x10, 0x36, false},
        {SDL_SCANCODE_KP_MULTIPLY, 0x6A, 0x37, false},
        {SDL_SCANCODE_LALT, 0x12, 0x38, false},
        {SDL_SCANCODE_SPACE, 0x20, 0x39, false},
        {SDL_SCANCODE_CAPSLOCK, 0x14, 0x3A, false},
        {SDL_SCANCODE_F1, 0x70, 0x3B, false},
        {SDL_SCANCODE_F2, 0x71, 0x3C, false},
        {SDL_SCANCODE_F3, 0x72, 0x3D, false},
        {SDL_SCANCODE_F4, 0x73, 0x3E, false},
        {SDL_SCANCODE_F5, 0x74, 0x3F, false},
        {SDL_SCANCODE_F6, 0x75, 0x40, false},
        {SDL_SCANCODE_F7, 0x76, 0x41, false},
        {SDL_SCANCODE_F8, 0x77, 0x42, false},
        {SDL_SCANCODE_F9, 0x78, 0x43, false},
        {SDL_SCANCODE_F10, 0x79, 0x44, false},
        {SDL_SCANCODE_PAUSE, 0x13, 0x45, false},
        {SDL_SCANCODE_SCROLLLOCK, 0x91, 0x46, false},
        {SDL_SCANCODE_KP_7, 0x67, 0x47, false},
        {SDL_SCANCODE_KP_8, 0x68, 0x48, false},
        {SDL_SCANCODE_KP_9, 0x69, 0x49, false},
        {SDL_SCANCODE_KP_MINUS, 0x6D, 0x4A, false},
        {SDL_SCANCODE_KP_4, 0x64, 0x4B, false},
        {SDL_SCANCODE_KP_5, 0x65, 0x4C, false},
        {SDL_SCANCODE_KP_6, 0x66, 0x4D, false},
        {SDL_SCANCODE_KP_PLUS, 0x6B, 0x4E, false},
        {SDL_SCANCODE_KP_1, 0x61, 0x4F, false},
        {SDL_SCANCODE_KP_2, 0x62, 0x50, false},
        {SDL_SCANCODE_KP_3, 0x63, 0x51, false},
        {SDL_SCANCODE_KP_0, 0x60, 0x52, false},
        {SDL_SCANCODE_KP_PERIOD, 0x6E, 0x53, false},
        {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56, false}, // VK_OEM_102
        {SDL_SCANCODE_F11, 0x7A, 0x57, false},
        {SDL_SCANCODE_F12, 0x7B, 0x58, false},
        {SDL_SCANCODE_F13, 0x7C, 0x64, false},
        {SDL_SCANCODE_F14, 0x7D, 0x65, false},
        {SDL_SCANCODE_F15, 0x7E, 0x66, false},
        {SDL_SCANCODE_F16, 0x7F, 0x67, false},
        {SDL_SCANCODE_F17, 0x80, 0x68, false},
        {SDL_SCANCODE_F18, 0x81, 0x69, false},
        {SDL_SCANCODE_F19, 0x82, 0x6A, false},
        {SDL_SCANCODE_F20, 0x83, 0x6B, false},
        {SDL_SCANCODE_F21, 0x84, 0x6C, false},
        {SDL_SCANCODE_F22, 0x85, 0x6D, false},
        {SDL_SCANCODE_F23, 0x86, 0x6E, false},
        {SDL_SCANCODE_F24, 0x87, 0x76, false},
        {SDL_SCANCODE_KP_ENTER, 0x0D, 0x1C, true},
        {SDL_SCANCODE_RCTRL, 0x11, 0x1D, true},
        {SDL_SCANCODE_KP_DIVIDE, 0x6F, 0x35, true},
        {SDL_SCANCODE_PRINTSCREEN, 0x2C, 0x37, true},
        {SDL_SCANCODE_RALT, 0x12, 0x38, true},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0x90, 0x45, true},
        {SDL_SCANCODE_HOME, 0x24, 0x47, true},
        {SDL_SCANCODE_UP, 0x26, 0x48, true},
        {SDL_SCANCODE_PAGEUP, 0x21, 0x49, true},
        {SDL_SCANCODE_LEFT, 0x25, 0x4B, true},
        {SDL_SCANCODE_RIGHT, 0x27, 0x4D, true},
        {SDL_SCANCODE_END, 0x23, 0x4F, true},
        {SDL_SCANCODE_DOWN, 0x28, 0x50, true},
        {SDL_SCANCODE_PAGEDOWN, 0x22, 0x51, true},
        {SDL_SCANCODE_INSERT, 0x2D, 0x52, true},
        {SDL_SCANCODE_DELETE, 0x2E, 0x53, true},
        {SDL_SCANCODE_LGUI, 0x5B, 0x5B, true},
        {SDL_SCANCODE_RGUI, 0x5C, 0x5C, true},
        {SDL_SCANCODE_APPLICATION, 0x5D, 0x5D, true},
    };

    // Walks the table from the start. The pointer leads into the constant table, so it stays
    // valid; null means that the key is not listed.
    const KeyEntry* findByScancode(int scancode)
    {
        for (const KeyEntry& entry : kKeys)
            if (entry.sdl == scancode)
                return &entry;
        return nullptr;
    }

    // Relies on SDL numbering the keypad's operators, Enter, digits and period in one unbroken
    // run.
    bool isKeypad(int scancode)
    {
        return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
    }

    // Letters and digits name the character the layout puts on the key.
    uint8_t layoutCode(int scancode, int32_t keycode)
    {
        // On a French layout the key at the US Q position types a, so SDLK_a gives 'A', 0x41, in
        // place of the table's 'Q'.
        if (keycode >= SDLK_a && keycode <= SDLK_z)
            return static_cast<uint8_t>('A' + (keycode - SDLK_a));
        // Keypad digits are left out because they have codes of their own: a keypad 7 must stay
        // 0x67 and not become '7', 0x37.
        if (keycode >= SDLK_0 && keycode <= SDLK_9 && !isKeypad(scancode))
            return static_cast<uint8_t>(keycode);
        // 0 tells the caller to keep the table's code. That covers punctuation, and also a digit
        // key whose layout puts another character first, such as & on the French 1 key, which
        // stays '1'.
        return 0;
    }
}

// Returns the first match, so the order of the table matters: code 0x10 gives 0x2A, the left
// Shift, because that entry stands before the right one. Unknown codes and other map types give 0.
UINT MapVirtualKeyW(UINT code, UINT mapType)
{
    for (const KeyEntry& entry : kKeys)
    {
        // Extended entries are skipped, as a bare scan code cannot name them: 0x35 gives the slash
        // key, 0xBF, and not the keypad's divide, 0x6F.
        if (mapType == MAPVK_VSC_TO_VK && entry.scanCode == code && !entry.extended)
            return entry.code;
        // Extended keys do count in this direction, but the flag is lost: Home, 0x24, gives 0x47,
        // the same scan code as keypad 7.
        if (mapType == MAPVK_VK_TO_VSC && entry.code == code)
            return entry.scanCode;
    }
    return 0;
}

namespace Platform
{
    VirtualKey VirtualKeyFromSdl(int sdlScancode, int32_t sdlKeycode)
    {
        VirtualKey key;
        // Position alone settles the scan code and the extended flag. A key that is not listed
        // keeps what VirtualKey starts with.
        if (const KeyEntry* entry = findByScancode(sdlScancode))
        {
            key.code = entry->code;
            key.scanCode = entry->scanCode;
            key.extended = entry->extended;
        }
        // Comes after the table so that the layout has the last word on the code. Only the code
        // changes: the French A still reports scan code 0x10, the place of the US Q.
        if (const uint8_t code = layoutCode(sdlScancode, sdlKeycode))
            key.code = code;
        return key;
    }
}
