// Makes the generated level layouts and the pictures of the picture layouts:
//   layoutgen <output level folder>
// writes
//   spiral.xml    three arms wound round the middle, on three layers each half a unit aside;
//   waves.xml     rows shifted sideways along a sine, a second layer riding on the first;
//   meadow.xml, steps.xml   the dragon levels' boards: a field with a hill (72 tiles) and four
//                 terraces (64 tiles);
//   mosaic_0.png, mosaic_1.png   the two layers of "mosaic", one texel per position (the colour
//                 says the kind: blue BONUS, yellow GOAL, black an empty place, any other an
//                 ordinary tile; transparent texels are no position).
// Every other layout holds 144 tiles; the tool stops with a message when a shape does not.
#include <FreeImage.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    constexpr size_t kTiles = 144;

    struct Position
    {
        float x;
        float y;
        int layer;
    };

    bool Overlaps(const Position& a, const Position& b)
    {
        return std::fabs(a.x - b.x) < 0.99f && std::fabs(a.y - b.y) < 0.99f;
    }

    std::string Number(float value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    bool WriteLayout(const std::string& path, const std::string& comment, unsigned kinds,
                     const std::vector<Position>& positions, const size_t& tiles = kTiles)
    {
        if (positions.size() != tiles)
        {
            std::fprintf(stderr, "layoutgen: %s would hold %zu tiles, not %zu\n", path.c_str(), positions.size(),
                         tiles);
            return false;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Made by tools/layoutgen: " << comment << " -->\n"
            << "<LEVEL DIFF_STONE_COUNT=\"" << kinds << "\">\n";
        for (const Position& p : positions)
            out << "  <STEIN POSITION=\"" << Number(p.x) << " " << Number(p.y) << "\" EBENE=\"" << p.layer << "\"/>\n";
        out << "</LEVEL>\n";
        return static_cast<bool>(out);
    }

    // Three arms of an Archimedean spiral, walked outwards in turn; a position joins the bottom
    // layer when it overlaps none there. The layers above take the inner part of the same walk,
    // each half a unit further aside, so every tile rests on the ones below.
    std::vector<Position> Spiral()
    {
        std::vector<Position> bottom;
        const float half = 0.5f;
        for (float t = 0.0f; bottom.size() < 72 && t < 200.0f; t += 0.02f)
            for (int arm = 0; arm < 3 && bottom.size() < 72; ++arm)
            {
                const float angle = t + static_cast<float>(arm) * 2.0f * std::numbers::pi_v<float> / 3.0f;
                const float radius = 1.2f + 0.95f * t;
                const Position p{std::round(radius * std::cos(angle) / half) * half,
                                 std::round(radius * std::sin(angle) / half) * half, 0};
                bool free = true;
                for (const Position& q : bottom)
                    free = free && !Overlaps(p, q);
                if (free)
                    bottom.push_back(p);
            }
        std::vector<Position> all = bottom;
        const std::array<std::pair<float, float>, 2> shifts = {{{0.5f, 0.0f}, {0.5f, 0.5f}}};
        const size_t counts[] = {48, 24};
        for (int layer = 1; layer <= 2; ++layer)
            for (size_t i = 0; i < counts[layer - 1]; ++i)
                all.push_back({bottom[i].x + shifts[static_cast<size_t>(layer - 1)].first,
                               bottom[i].y + shifts[static_cast<size_t>(layer - 1)].second, layer});
        return all;
    }

    // Eight rows of twelve, each row pushed aside by a sine of its number; six rows of eight on
    // top, following the same sine.
    std::vector<Position> Waves()
    {
        std::vector<Position> all;
        const auto shift = [](int row) {
            return std::round(3.0f * std::sin(static_cast<float>(row) * 2.0f * std::numbers::pi_v<float> / 8.0f)) /
                   2.0f;
        };
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 12; ++column)
                all.push_back({static_cast<float>(column) + shift(row), static_cast<float>(row), 0});
        for (int row = 1; row < 7; ++row)
            for (int column = 2; column < 10; ++column)
                all.push_back({static_cast<float>(column) + shift(row), static_cast<float>(row), 1});
        return all;
    }

    // The dragon levels' layouts are smaller: every board tile has a partner on the dragon.
    // "meadow": a field of eight by six with a hill of six by four on its middle, each tile of the
    // hill on one of the field's.
    std::vector<Position> Meadow()
    {
        std::vector<Position> all;
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 8; ++column)
                all.push_back({static_cast<float>(column), static_cast<float>(row), 0});
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 6; ++column)
                all.push_back({static_cast<float>(column) + 1.0f, static_cast<float>(row) + 1.0f, 1});
        return all;
    }

    // "steps": four terraces rising towards the top left, each on the one below.
    std::vector<Position> Steps()
    {
        std::vector<Position> all;
        const int sizes[][2] = {{8, 4}, {6, 3}, {4, 2}, {3, 2}};
        for (int layer = 0; layer < 4; ++layer)
            for (int row = 0; row < sizes[layer][1]; ++row)
                for (int column = 0; column < sizes[layer][0]; ++column)
                    all.push_back({static_cast<float>(column), static_cast<float>(row), layer});
        return all;
    }

    // The mosaic's layers, the top row first: '.' no position, '#' an empty place, 'B' a bonus tile,
    // 'Y' a goal tile, letters a-e ordinary tiles in five colours. The bottom is taller than wide.
    const std::vector<std::string> kMosaicBottom = {
        "...aabba...", "..aabccbaa.", ".aabcddcbaa", "aabcdeedcba", "abcdeBBedcb", "abcde#edcba",
        "abcdeBBedcb", "aabcdeedcba", ".aabcddcbaa", "..aabccbaa.", "...aabba...", "....aaa....",
    };
    const std::vector<std::string> kMosaicTop = {
        "..cdc..", "ccdedcc", "cdeaedc", "deabaed", "cdeaedc", "ccdedcc", "..cdc..",
    };

    uint32_t MosaicColour(char cell)
    {
        switch (cell)
        {
        case '.':
            return 0x00000000u;
        case '#':
            return 0xFF000000u;
        case 'B':
            return 0xFF0000FFu;
        case 'Y':
            return 0xFFFFFF00u;
        case 'a':
            return 0xFF2E8B57u;
        case 'b':
            return 0xFF3CB371u;
        case 'c':
            return 0xFFC0392Bu;
        case 'd':
            return 0xFFE67E22u;
        default:
            return 0xFF8E44ADu;
        }
    }

    size_t MosaicTiles(const std::vector<std::string>& rows)
    {
        size_t tiles = 0;
        for (const std::string& row : rows)
            for (const char cell : row)
                tiles += cell != '.' && cell != '#';
        return tiles;
    }

    bool WriteMosaic(const std::string& path, const std::vector<std::string>& rows)
    {
        const int width = static_cast<int>(rows.front().size());
        const int height = static_cast<int>(rows.size());
        FIBITMAP* bitmap =
            FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
        if (!bitmap)
            return false;
        for (int y = 0; y < height; ++y)
        {
            BYTE* texel = FreeImage_GetScanLine(bitmap, height - 1 - y);
            for (int x = 0; x < width; ++x, texel += 4)
            {
                const uint32_t argb = MosaicColour(rows[static_cast<size_t>(y)][static_cast<size_t>(x)]);
                texel[FI_RGBA_RED] = static_cast<BYTE>(argb >> 16);
                texel[FI_RGBA_GREEN] = static_cast<BYTE>(argb >> 8);
                texel[FI_RGBA_BLUE] = static_cast<BYTE>(argb);
                texel[FI_RGBA_ALPHA] = static_cast<BYTE>(argb >> 24);
            }
        }
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
        FreeImage_Unload(bitmap);
        return saved;
    }
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: layoutgen <output level folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok =
        WriteLayout(folder + "/spiral.xml", "three arms on three layers, each layer half a unit aside", 41, Spiral());
    ok = WriteLayout(folder + "/waves.xml", "rows shifted along a sine, two layers", 33, Waves()) && ok;
    ok = WriteLayout(folder + "/meadow.xml", "a field with a hill, for the dragon", 17, Meadow(), 72) && ok;
    ok = WriteLayout(folder + "/steps.xml", "four terraces, for the dragon", 15, Steps(), 64) && ok;
    if (MosaicTiles(kMosaicBottom) + MosaicTiles(kMosaicTop) != kTiles)
    {
        std::fprintf(stderr, "layoutgen: the mosaic would hold %zu tiles, not %zu\n",
                     MosaicTiles(kMosaicBottom) + MosaicTiles(kMosaicTop), kTiles);
        return 1;
    }
    FreeImage_Initialise(FALSE);
    ok = WriteMosaic(folder + "/mosaic_0.png", kMosaicBottom) && ok;
    ok = WriteMosaic(folder + "/mosaic_1.png", kMosaicTop) && ok;
    FreeImage_DeInitialise();
    if (!ok)
        std::fprintf(stderr, "layoutgen: the layouts could not all be written into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
