// Draws the sheets of the example animations as PNG files:
//   animsheets <folder>
// Every cell is one flat colour with its number drawn in black in the middle, so a pixel read
// back near a cell's corner tells which frame was drawn. The folder gets
//   cells.png  100 x 90: two columns of 50 x 30 cells in three rows, cells 0 to 5;
//   strip.png  128 x 32: one row of four 32 x 32 cells, cells 0 to 3.
// The colour of cell k is AnimSheets::CellRGB(k), which the tests read too.
#include "CellColours.h"

#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
    struct Rgb
    {
        uint8_t r, g, b;
    };

    Rgb CellColour(int cell)
    {
        const uint32_t rgb = AnimSheets::CellRGB(cell);
        return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
    }

    // Digits of three by five dots, the top row first, the leftmost dot the highest bit.
    constexpr uint8_t kDigits[10][5] = {
        {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
        {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    };

    void Put(FIBITMAP* bitmap, int x, int y, Rgb colour)
    {
        const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
        BYTE* pixel = FreeImage_GetScanLine(bitmap, height - 1 - y) + 4 * x;
        pixel[FI_RGBA_RED] = colour.r;
        pixel[FI_RGBA_GREEN] = colour.g;
        pixel[FI_RGBA_BLUE] = colour.b;
        pixel[FI_RGBA_ALPHA] = 255;
    }

    // The number's digits, dot size `dot`, centred in the cell.
    void DrawNumber(FIBITMAP* bitmap, int cellX, int cellY, int cellW, int cellH, int number, int dot)
    {
        const std::string text = std::to_string(number);
        const int width = static_cast<int>(text.size()) * 4 * dot - dot;
        const int left = cellX + (cellW - width) / 2;
        const int top = cellY + (cellH - 5 * dot) / 2;
        for (size_t i = 0; i < text.size(); ++i)
            for (int row = 0; row < 5; ++row)
                for (int column = 0; column < 3; ++column)
                {
                    if (!(kDigits[text[i] - '0'][row] & (4 >> column)))
                        continue;
                    for (int dy = 0; dy < dot; ++dy)
                        for (int dx = 0; dx < dot; ++dx)
                            Put(bitmap, left + static_cast<int>(i) * 4 * dot + column * dot + dx, top + row * dot + dy,
                                {0, 0, 0});
                }
    }

    bool Sheet(const std::string& path, int columns, int rows, int cellW, int cellH, int dot)
    {
        FIBITMAP* bitmap = FreeImage_Allocate(columns * cellW, rows * cellH, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                              FI_RGBA_BLUE_MASK);
        if (!bitmap)
            return false;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
            {
                const int cell = row * columns + column;
                for (int y = 0; y < cellH; ++y)
                    for (int x = 0; x < cellW; ++x)
                        Put(bitmap, column * cellW + x, row * cellH + y, CellColour(cell));
                DrawNumber(bitmap, column * cellW, row * cellH, cellW, cellH, cell, dot);
            }
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
        FreeImage_Unload(bitmap);
        if (!saved)
            std::fprintf(stderr, "animsheets: could not write %s\n", path.c_str());
        return saved;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: animsheets <folder>\n");
        return 2;
    }
    FreeImage_Initialise(FALSE);
    const std::string folder = argv[1];
    const bool ok = Sheet(folder + "/cells.png", 2, 3, 50, 30, 3) && Sheet(folder + "/strip.png", 4, 1, 32, 32, 3);
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
