#pragma once

// The flat colours of the cells of the animation sheets that animsheets draws, shared with the
// tests that read the drawn frames back.

#include <cstdint>

namespace AnimSheets
{
    // The colour of cell k as 0xRRGGBB. The eight colours lie far apart from each other in every
    // channel pair, and none is black (the colour of the cell numbers).
    constexpr uint32_t CellRGB(int cell)
    {
        constexpr uint32_t palette[] = {0xE62828, 0x28C828, 0x2850E6, 0xE6D228, 0xC828D2, 0x28D2D2, 0xFA8C14, 0x969696};
        constexpr int count = static_cast<int>(sizeof(palette) / sizeof(palette[0]));
        return palette[cell % count];
    }
}
