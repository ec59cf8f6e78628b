#pragma once

// The layout of the card pages that tools/cardgen draws, shared with the tests that read them back.
namespace CardPages
{
    // A card face at 1.25 times the larger card size of 132 x 192 table units.
    constexpr int kFaceWidth = 165;
    constexpr int kFaceHeight = 240;
    // A transparent gutter around every cell keeps filtering from reading a neighbour.
    constexpr int kGutter = 1;
    constexpr int kPitchX = kFaceWidth + 2 * kGutter;
    constexpr int kPitchY = kFaceHeight + 2 * kGutter;
    constexpr int kCardPageSize = 2048;
    constexpr int kCardColumns = kCardPageSize / kPitchX;
    // The pile page: one row of pile pictures, then rows of accept symbols.
    constexpr int kPileRow = 0;
    constexpr int kSymbolSize = 96;
    constexpr int kSymbolPitch = kSymbolSize + 2 * kGutter;
    constexpr int kSymbolColumns = 2048 / kSymbolPitch;
    constexpr int kPilePageWidth = 2048;
    constexpr int kPilePageHeight = 512;

    // The sets: file prefix and NAME.
    struct SetName
    {
        const char* prefix;
        const char* name;
    };
    constexpr SetName kSets[] = {{"classic", "CLASSIC"}, {"fourcolour", "FOURCOLOUR"}};
}
