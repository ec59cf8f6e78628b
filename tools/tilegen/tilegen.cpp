// Draws the mahjong tile sets and writes their definitions:
//   tilegen <data Stones folder> <Fonts folder> <output Stones folder>
//       draws every set's pictures into the output folder and fails when the committed texture
//       definitions (.tex) and tile-set files (.tset) in the data folder are not what it would
//       write (the table below is where they come from);
//   tilegen --write-data <data Stones folder>
//       writes those files anew.
//
// Every set is drawn from the one table of designs, in a palette of its own. Per tile type a face
// for each of the kinds NORMAL, BONUS (a gold frame) and GOAL (a red star badge); per set the cap
// (the tile's back), two side slices (the back layer and the body), the shadow, the selection,
// hover and hint overlays and the neutral face. Pictures are drawn at twice the tile's size,
// anti-aliased by supersampling, and packed into two atlases per set (faces; everything else),
// each picture a TEX_PART. A thumbnail of each set goes beside them.
//
// The faces use DejaVu Sans and DejaVu Sans Bold, as the build copies them into the Fonts folder;
// a glyph the faces lack stops the tool with a message.
#include "../drawkit/DrawKit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
    using namespace DrawKit;

    // Tile picture size at zoom 1 and the step between board positions; pictures are drawn at
    // twice the size.
    constexpr int kTileWidth = 44;
    // Sizes in this group are whole pixels. The tile size goes unchanged into the SIZE attribute
    // of the .tset, so altering it changes the committed definitions as well as the pictures.
    constexpr int kTileHeight = 60;
    // The step is 4 pixels smaller than the tile both ways (40 against 44, 56 against 60), so
    // neighbouring tiles overlap a little. It is used only for SHIFT_IN_EBENE in the .tset; no
    // picture depends on it.
    constexpr int kStepX = 40;
    constexpr int kStepY = 56;
    // A cell is 88 by 120 pixels, and the coordinates in the drawing functions below are in this
    // doubled scale. Many of them are plain numbers chosen for that size, so a new tile size means
    // going through those as well.
    constexpr int kCellWidth = 2 * kTileWidth;
    constexpr int kCellHeight = 2 * kTileHeight;
    // A transparent gutter around every cell keeps filtering from reading a neighbour.
    constexpr int kGutter = 1;
    // Distance from one cell to the next in an atlas, with a gutter on both sides: 90 across and
    // 122 down. PartElement and DrawSet both work from it, and must keep doing so for the written
    // rectangles to meet the pictures.
    constexpr int kPitchX = kCellWidth + 2 * kGutter;
    constexpr int kPitchY = kCellHeight + 2 * kGutter;
    // 42 types in 3 kinds give 126 faces, which in 16 columns fill 8 rows: an atlas of 1440 by 976
    // pixels. Changing this moves the cells, so the .tex files have to be written again.
    constexpr int kFaceColumns = 16;
    // The eight other pictures fill exactly two rows of four; DrawSet relies on that when it sizes
    // the parts atlas.
    constexpr int kPartColumns = 4;
    // Corner radius of the tile outline. Frames drawn further in use a smaller radius so that
    // their curve stays parallel to this one.
    constexpr float kCorner = 11.0f;
    // The outline stays this far inside the cell, which leaves room for its anti-aliased edge.
    constexpr float kMargin = 1.5f;

    // The colours of one set.
    struct Palette
    {
        // The entries of kSets fill these fields by position, so a field added or moved here
        // shifts the colours of both sets unless the table changes with it. Of highlight only the
        // alpha is used, as DrawBody paints the light edge in plain white.
        Colour bodyTop, bodyBottom, border, highlight, back, backDark, backLine, sideBody;
        // Colours of the symbols. The field dark also serves as the shade that other colours are
        // mixed towards, for stick joints, side slices and the goal badge's rim.
        Colour blue, green, red, dark, gold, pink, orange, violet, ice;
    };

    // The prefix does three jobs: it names the .tex and .tset files, the PNG files, and the
    // textures inside the definitions. Two sets sharing a prefix would overwrite each other's
    // files.
    struct SetStyle
    {
        const char* name;   // the set's NAME
        const char* prefix; // of its files and texture names
        Palette palette;
    };

    // Both DataFiles and main loop over this table, so a new entry is enough to get two more data
    // files and three more pictures. The data files must then be written with --write-data before
    // a normal run succeeds.
    const SetStyle kSets[] = {
        {"CLASSIC",
         "classic",
         {Rgb(0xFBF5E4), Rgb(0xE9DCBC), Rgb(0x8A7651), Rgb(0xFFFFFF, 0.8f), Rgb(0x2F8A57), Rgb(0x1E623C),
          Rgb(0x8FD3A8, 0.55f), Rgb(0xD8C8A0), Rgb(0x1D4F9E), Rgb(0x23804B), Rgb(0xC23126), Rgb(0x1E1E28),
          Rgb(0xD4A21A), Rgb(0xD0457E), Rgb(0xE07B12), Rgb(0x6A3FA0), Rgb(0x2B8FC7)}},
        {"JADE",
         "jade",
         {Rgb(0xEEF8EF), Rgb(0xCDE6D2), Rgb(0x4F7E5C), Rgb(0xFFFFFF, 0.8f), Rgb(0x8E2432), Rgb(0x5E1420),
          Rgb(0xE39AA4, 0.5f), Rgb(0xB4D3BB), Rgb(0x1B3F8A), Rgb(0x136338), Rgb(0xB3261E), Rgb(0x17231B), Rgb(0xC9951A),
          Rgb(0xC23A74), Rgb(0xD46A0C), Rgb(0x5C338F), Rgb(0x1F7DB3)}},
    };

    // ---- the designs ----

    enum class Suit
    {
        // The suit selects the drawing function in DrawFace. FLOWER and SEASON are also singled
        // out in TsetFile, where they get a list of partners.
        DOTS,
        BAMBOO,
        NUMERAL,
        WIND,
        DRAGON,
        FLOWER,
        SEASON
    };

    struct TileType
    {
        // Goes into the .tset as it stands, and in lower case into the texture names. For flowers
        // and seasons it must be the group word plus the rank, because TsetFile rebuilds the
        // partners' names that way.
        std::string name;
        Suit suit;
        int rank; // 1 to 9; winds 0 east, 1 south, 2 west, 3 north; dragons 0 red, 1 green, 2 white; flowers and
                  // seasons 1 to 4
    };

    // The table: three suits of nine, four winds, three dragons, four flowers and four seasons.
    std::vector<TileType> Types()
    {
        // The order of this list decides where each face lies in the atlas, as TexFile and DrawSet
        // both count cells through it. DrawSet also picks thumbnail faces by index, so an
        // insertion in the middle changes those too.
        std::vector<TileType> types;
        for (int rank = 1; rank <= 9; ++rank)
            types.push_back({"DOTS_" + std::to_string(rank), Suit::DOTS, rank});
        for (int rank = 1; rank <= 9; ++rank)
            types.push_back({"BAMBOO_" + std::to_string(rank), Suit::BAMBOO, rank});
        for (int rank = 1; rank <= 9; ++rank)
            types.push_back({"NUMERAL_" + std::to_string(rank), Suit::NUMERAL, rank});
        // The position in this array becomes the rank, and DrawWind uses that rank to index its
        // letters and arrows; the three must stay in the same order.
        const char* winds[] = {"EAST", "SOUTH", "WEST", "NORTH"};
        for (int wind = 0; wind < 4; ++wind)
            types.push_back({std::string("WIND_") + winds[wind], Suit::WIND, wind});
        // The position becomes the rank that DrawDragon tests: 0, 1, and anything else for the
        // white one.
        const char* dragons[] = {"RED", "GREEN", "WHITE"};
        for (int dragon = 0; dragon < 3; ++dragon)
            types.push_back({std::string("DRAGON_") + dragons[dragon], Suit::DRAGON, dragon});
        for (int flower = 1; flower <= 4; ++flower)
            types.push_back({"FLOWER_" + std::to_string(flower), Suit::FLOWER, flower});
        for (int season = 1; season <= 4; ++season)
            types.push_back({"SEASON_" + std::to_string(season), Suit::SEASON, season});
        return types;
    }

    // The symbol area of a face, inside its border.
    constexpr float kAreaLeft = 12.0f;
    constexpr float kAreaTop = 12.0f;
    // With 12 pixels left free on both sides, the symbol area is 64 wide and 96 high.
    constexpr float kAreaWidth = kCellWidth - 24.0f;
    constexpr float kAreaHeight = kCellHeight - 24.0f;

    // Turns a fraction of the symbol area into a cell coordinate: 0 gives 12, 0.5 gives 44 (the
    // middle of the cell) and 1 gives 76. The layouts are written in such fractions.
    float AreaX(float u)
    {
        return kAreaLeft + u * kAreaWidth;
    }
    // The same for the height: 0 gives 12, 0.5 gives 60 and 1 gives 108.
    float AreaY(float v)
    {
        return kAreaTop + v * kAreaHeight;
    }

    // The tile's body: a rounded block lit from the top left, with a thin border and a highlight.
    void DrawBody(Canvas& canvas, const Palette& p, const Colour& top, const Colour& bottom)
    {
        const float x1 = kCellWidth - kMargin;
        const float y1 = kCellHeight - kMargin;
        // The colour function gets the pixel position and blends from top to bottom colour. Height
        // weighs more than width: the middle of the cell (44, 60) gives 0.175 + 0.325 = 0.5, an
        // even mix. The clamp holds the mix within 0 to 1 if a sample falls just outside the cell.
        canvas.Fill(RoundRect(kMargin, kMargin, x1, y1, kCorner), 0, 0, kCellWidth, kCellHeight, [&](float x, float y) {
            return Mix(top, bottom, std::clamp((0.35f * x / kCellWidth + 0.65f * y / kCellHeight), 0.0f, 1.0f));
        });
        // Border and highlight come after the fill because later shapes paint over earlier ones.
        canvas.Fill(Frame(kMargin, kMargin, x1, y1, kCorner, 2.0f), 0, 0, kCellWidth, kCellHeight, p.border);
        canvas.Fill(
            Frame(kMargin + 2.5f, kMargin + 2.5f, x1 - 2.5f, y1 - 2.5f, kCorner - 2.5f, 1.5f), 0, 0, kCellWidth,
            kCellHeight, [&](float x, float y) {
                // The bright part of the highlight is where x + y is below 93.6, so it covers the
                // top left corner and stops along a diagonal. The rest of the frame keeps a faint
                // 0.15.
                return Colour{1, 1, 1, x + y < 0.9f * (kCellWidth + kCellHeight) / 2.0f ? p.highlight.a : 0.15f};
            });
    }

    // One dot: an outer disc, a ring of the body's colour and an inner disc.
    void DrawDot(Canvas& canvas, const Palette& p, float cx, float cy, float r, const Colour& outer,
                 const Colour& inner)
    {
        // The three shapes share a centre and must be painted from the outside in; the full outer
        // disc would cover the others if it came last.
        canvas.Fill(Disc(cx, cy, r), cx - r, cy - r, cx + r, cy + r, outer);
        canvas.Fill(Ring(cx, cy, r * 0.62f, r * 0.16f), cx - r, cy - r, cx + r, cy + r, p.bodyTop);
        canvas.Fill(Disc(cx, cy, r * 0.34f), cx - r, cy - r, cx + r, cy + r, inner);
    }

    void DrawDots(Canvas& canvas, const Palette& p, int rank)
    {
        using Spots = std::vector<std::pair<float, float>>;
        // Indexed directly by rank, so slot 0 is an empty filler. Each pair is a horizontal and a
        // vertical fraction of the symbol area, passed through AreaX and AreaY.
        static const Spots layouts[10] = {
            {},
            {{0.5f, 0.5f}},
            {{0.5f, 0.25f}, {0.5f, 0.75f}},
            {{0.2f, 0.16f}, {0.5f, 0.5f}, {0.8f, 0.84f}},
            {{0.27f, 0.27f}, {0.73f, 0.27f}, {0.27f, 0.73f}, {0.73f, 0.73f}},
            {{0.22f, 0.2f}, {0.78f, 0.2f}, {0.5f, 0.5f}, {0.22f, 0.8f}, {0.78f, 0.8f}},
            {{0.28f, 0.17f}, {0.72f, 0.17f}, {0.28f, 0.5f}, {0.72f, 0.5f}, {0.28f, 0.83f}, {0.72f, 0.83f}},
            {{0.18f, 0.11f},
             {0.5f, 0.23f},
             {0.82f, 0.35f},
             {0.28f, 0.62f},
             {0.72f, 0.62f},
             {0.28f, 0.88f},
             {0.72f, 0.88f}},
            {{0.28f, 0.11f},
             {0.72f, 0.11f},
             {0.28f, 0.37f},
             {0.72f, 0.37f},
             {0.28f, 0.63f},
             {0.72f, 0.63f},
             {0.28f, 0.89f},
             {0.72f, 0.89f}},
            {{0.17f, 0.17f},
             {0.5f, 0.17f},
             {0.83f, 0.17f},
             {0.17f, 0.5f},
             {0.5f, 0.5f},
             {0.83f, 0.5f},
             {0.17f, 0.83f},
             {0.5f, 0.83f},
             {0.83f, 0.83f}},
        };
        // Radii by rank, in cell pixels, chosen together with the spacing above. For rank 9 the
        // columns are 0.33 * 64, about 21 pixels, apart, so dots of radius 10 just stay clear of
        // each other.
        static const float radii[10] = {0, 25, 15, 12.5f, 14, 12, 11.5f, 10, 10, 10};
        const Colour colours[3] = {p.blue, p.green, p.red};
        const Spots& spots = layouts[rank];
        for (size_t i = 0; i < spots.size(); ++i)
        {
            // The colour of a dot comes from its height: v * 2.99, cut to a whole number, gives
            // row 0, 1 or 2, and 2.99 instead of 3 keeps even v = 1 in row 2. Adding the rank
            // shifts the sequence between tiles. For rank 4, v = 0.27 gives row 0 and (0 + 4) % 3
            // = 1, green; v = 0.73 gives row 2 and 6 % 3 = 0, blue.
            const float cx = AreaX(spots[i].first);
            const float cy = AreaY(spots[i].second);
            // Rows change colour; the first tile of the suit is one large ornate dot.
            const Colour outer =
                colours[(static_cast<size_t>(spots[i].second * 2.99f) + static_cast<size_t>(rank)) % 3];
            // The extra 2 picks the colour before the outer one in the cycle, so the two discs of
            // a dot always differ.
            const Colour inner =
                colours[(static_cast<size_t>(spots[i].second * 2.99f) + static_cast<size_t>(rank) + 2) % 3];
            if (rank == 1)
            {
                canvas.Fill(Ring(cx, cy, 31.0f, 2.5f), cx - 34, cy - 34, cx + 34, cy + 34, p.red);
                // Eight small discs at steps of 45 degrees sit on the ring of radius 31. They
                // reach out to 34.2, which is why their box is 36 and not the ring's 34.
                for (int petal = 0; petal < 8; ++petal)
                {
                    const float angle = static_cast<float>(petal) * std::numbers::pi_v<float> / 4.0f;
                    canvas.Fill(Disc(cx + 31.0f * std::cos(angle), cy + 31.0f * std::sin(angle), 3.2f), cx - 36,
                                cy - 36, cx + 36, cy + 36, p.green);
                }
                DrawDot(canvas, p, cx, cy, radii[1], p.blue, p.red);
            }
            else
            {
                DrawDot(canvas, p, cx, cy, radii[rank], outer, inner);
            }
        }
    }

    // One jointed stick, upright, centred on (cx, cy).
    void DrawStick(Canvas& canvas, const Palette& p, float cx, float cy, float length, const Colour& colour)
    {
        // The rounded ends add r to the capsule's line, so the line is shortened by r at both ends
        // to keep the whole stick at the given length. A length of 40 gives a line from -16.4 to
        // +16.4 and a stick from -20 to +20.
        const float half = length / 2.0f;
        const float r = 3.6f;
        // Derived from the stick's own colour, so joints match both green and red sticks.
        const Colour dark = Mix(colour, p.dark, 0.45f);
        canvas.Fill(Capsule(cx, cy - half + r, cx, cy + half - r, r), cx - 8, cy - half - 2, cx + 8, cy + half + 2,
                    colour);
        // A light stripe down the stick and the three joints.
        canvas.Fill(Capsule(cx - 1.2f, cy - half + 4.0f, cx - 1.2f, cy + half - 4.0f, 0.7f), cx - 8, cy - half, cx + 8,
                    cy + half, Colour{1, 1, 1, 0.45f});
        // Offsets of the joints from the centre: for a length of 40 they lie at -17.8, 0 and
        // +17.8. They stick out 6.1 pixels on each side, so columns of sticks need at least about
        // 12.2 pixels between their centres.
        for (const float at : {-half + 2.2f, 0.0f, half - 2.2f})
            canvas.Fill(Capsule(cx - 4.6f, cy + at, cx + 4.6f, cy + at, 1.5f), cx - 8, cy + at - 3, cx + 8, cy + at + 3,
                        dark);
    }

    void DrawBamboo(Canvas& canvas, const Palette& p, int rank)
    {
        // Position as fractions of the symbol area, but length in cell pixels.
        struct Stick
        {
            float u, v, length;
            bool red;
        };
        using Sticks = std::vector<Stick>;
        // Indexed by rank. Slot 0 is filler and slot 1 stays empty because rank 1 is drawn
        // separately below. Two rows use length 40 and three rows use 26 or 27: rows at 0.16 and
        // 0.5 are 32.64 pixels apart, so longer sticks would run into each other.
        static const Sticks layouts[10] = {
            {},
            {},
            {{0.5f, 0.26f, 40, false}, {0.5f, 0.74f, 40, false}},
            {{0.5f, 0.26f, 40, false}, {0.28f, 0.74f, 40, false}, {0.72f, 0.74f, 40, false}},
            {{0.3f, 0.26f, 40, false}, {0.7f, 0.26f, 40, false}, {0.3f, 0.74f, 40, true}, {0.7f, 0.74f, 40, true}},
            {{0.2f, 0.26f, 40, false},
             {0.8f, 0.26f, 40, false},
             {0.5f, 0.5f, 40, true},
             {0.2f, 0.74f, 40, false},
             {0.8f, 0.74f, 40, false}},
            {{0.2f, 0.26f, 40, false},
             {0.5f, 0.26f, 40, false},
             {0.8f, 0.26f, 40, false},
             {0.2f, 0.74f, 40, true},
             {0.5f, 0.74f, 40, true},
             {0.8f, 0.74f, 40, true}},
            {{0.5f, 0.16f, 26, true},
             {0.2f, 0.5f, 27, false},
             {0.5f, 0.5f, 27, false},
             {0.8f, 0.5f, 27, false},
             {0.2f, 0.84f, 27, false},
             {0.5f, 0.84f, 27, false},
             {0.8f, 0.84f, 27, false}},
            {{0.13f, 0.26f, 40, false},
             {0.38f, 0.26f, 40, true},
             {0.62f, 0.26f, 40, true},
             {0.87f, 0.26f, 40, false},
             {0.13f, 0.74f, 40, false},
             {0.38f, 0.74f, 40, true},
             {0.62f, 0.74f, 40, true},
             {0.87f, 0.74f, 40, false}},
            {{0.2f, 0.16f, 27, false},
             {0.5f, 0.16f, 27, true},
             {0.8f, 0.16f, 27, false},
             {0.2f, 0.5f, 27, false},
             {0.5f, 0.5f, 27, true},
             {0.8f, 0.5f, 27, false},
             {0.2f, 0.84f, 27, false},
             {0.5f, 0.84f, 27, true},
             {0.8f, 0.84f, 27, false}},
        };
        if (rank == 1)
        {
            // A tall shoot with two leaves and a red knot.
            const float cx = AreaX(0.5f);
            // The shoot is centred a little below the middle and spans about 30 to 100, which
            // leaves the room above it for the knot at 23.5 with radius 6.
            DrawStick(canvas, p, cx, AreaY(0.55f), 70, p.green);
            canvas.Fill(
                Polygon(
                    {{cx + 2, AreaY(0.42f)}, {cx + 26, AreaY(0.2f)}, {cx + 30, AreaY(0.12f)}, {cx + 18, AreaY(0.22f)}}),
                0, 0, kCellWidth, kCellHeight, p.green);
            canvas.Fill(
                Polygon(
                    {{cx - 2, AreaY(0.6f)}, {cx - 24, AreaY(0.44f)}, {cx - 30, AreaY(0.36f)}, {cx - 16, AreaY(0.46f)}}),
                0, 0, kCellWidth, kCellHeight, p.green);
            canvas.Fill(Disc(cx, AreaY(0.12f), 6.0f), 0, 0, kCellWidth, kCellHeight, p.red);
            canvas.Fill(Disc(cx, AreaY(0.12f), 2.4f), 0, 0, kCellWidth, kCellHeight, p.gold);
            return;
        }
        for (const Stick& stick : layouts[rank])
            DrawStick(canvas, p, AreaX(stick.u), AreaY(stick.v), stick.length, stick.red ? p.red : p.green);
    }

    // A cash coin: a disc with a square hole.
    void DrawCoin(Canvas& canvas, const Palette& p, float cx, float cy, float r)
    {
        // The hole is painted in the body's light colour and not cut out, so the coin suits only a
        // background of about that colour.
        canvas.Fill(Disc(cx, cy, r), cx - r, cy - r, cx + r, cy + r, p.blue);
        canvas.Fill(Ring(cx, cy, r * 0.78f, 1.2f), cx - r, cy - r, cx + r, cy + r, p.bodyTop);
        canvas.Fill(RoundRect(cx - r * 0.3f, cy - r * 0.3f, cx + r * 0.3f, cy + r * 0.3f, 1.0f), cx - r, cy - r, cx + r,
                    cy + r, p.bodyTop);
    }

    void DrawNumeral(Canvas& canvas, Fonts& fonts, const Palette& p, int rank)
    {
        // The digits follow one another in the character set, so '0' + rank is the right one for 1
        // to 9: rank 4 gives '4'. A rank of 10 or more would need two characters.
        fonts.Draw(canvas, true, static_cast<char32_t>(U'0' + rank), 60, kCellWidth / 2.0f, 46.0f, p.red);
        DrawCoin(canvas, p, kCellWidth / 2.0f, 91.0f, 13.0f);
    }

    void DrawWind(Canvas& canvas, Fonts& fonts, const Palette& p, int wind)
    {
        // Both arrays are indexed by the wind's rank without a check. The arrows point as on a
        // map: east right, south down, west left, north up.
        static const char32_t letters[] = {U'E', U'S', U'W', U'N'};
        static const char32_t arrows[] = {U'\u2192', U'\u2193', U'\u2190', U'\u2191'};
        fonts.Draw(canvas, true, letters[wind], 50, kCellWidth / 2.0f, 40.0f, p.dark);
        fonts.Draw(canvas, false, arrows[wind], 44, kCellWidth / 2.0f, 86.0f, p.blue);
    }

    void DrawDragon(Canvas& canvas, const Palette& p, int dragon)
    {
        // All three designs are centred on the cell itself, which is also the centre of the symbol
        // area.
        const float cx = kCellWidth / 2.0f;
        const float cy = kCellHeight / 2.0f;
        if (dragon == 0)
        {
            // A lighter ring and a darker core are laid on the full red disc, so the order of
            // these fills matters.
            canvas.Fill(Disc(cx, cy, 28.0f), 0, 0, kCellWidth, kCellHeight, p.red);
            canvas.Fill(Ring(cx, cy, 21.0f, 2.5f), 0, 0, kCellWidth, kCellHeight, p.bodyTop);
            canvas.Fill(Disc(cx, cy, 12.0f), 0, 0, kCellWidth, kCellHeight, Mix(p.red, p.dark, 0.35f));
        }
        else if (dragon == 1)
        {
            // Three nested diamonds: the middle one in the body's colour turns the first into a
            // green outline around the last.
            canvas.Fill(Polygon({{cx, cy - 38}, {cx + 28, cy}, {cx, cy + 38}, {cx - 28, cy}}), 0, 0, kCellWidth,
                        kCellHeight, p.green);
            canvas.Fill(Polygon({{cx, cy - 24}, {cx + 17, cy}, {cx, cy + 24}, {cx - 17, cy}}), 0, 0, kCellWidth,
                        kCellHeight, p.bodyTop);
            canvas.Fill(Polygon({{cx, cy - 14}, {cx + 10, cy}, {cx, cy + 14}, {cx - 10, cy}}), 0, 0, kCellWidth,
                        kCellHeight, p.green);
        }
        else
        {
            // The white dragon is two frames with the body left showing between them; a rank other
            // than 0 or 1 ends up here.
            canvas.Fill(Frame(18, 20, kCellWidth - 18, kCellHeight - 20, 4, 5), 0, 0, kCellWidth, kCellHeight, p.blue);
            canvas.Fill(Frame(26, 28, kCellWidth - 26, kCellHeight - 28, 2, 2), 0, 0, kCellWidth, kCellHeight, p.blue);
        }
    }

    void DrawFlower(Canvas& canvas, Fonts& fonts, const Palette& p, bool season, int number)
    {
        // The glyph tables and colour tables are parallel: one index selects the symbol and its
        // colour.
        static const char32_t flowers[] = {U'\u273E', U'\u273F', U'\u2740', U'\u2741'};
        static const char32_t seasons[] = {U'\u2618', U'\u2600', U'\u2602', U'\u2744'};
        const Colour flowerColours[] = {p.red, p.pink, p.violet, p.orange};
        const Colour seasonColours[] = {p.green, p.orange, p.violet, p.ice};
        // Numbers start at 1 and the tables at 0. The number must be 1 to 4; a 0 would wrap to a
        // huge index.
        const size_t i = static_cast<size_t>(number - 1);
        fonts.Draw(canvas, false, season ? seasons[i] : flowers[i], 62, kCellWidth / 2.0f, 66.0f,
                   season ? seasonColours[i] : flowerColours[i]);
        // The small number in the corner tells the tiles of a group apart, and its colour tells
        // the groups apart: red for flowers, blue for seasons.
        fonts.Draw(canvas, true, static_cast<char32_t>(U'0' + number), 20, 21.0f, 22.0f, season ? p.blue : p.red);
    }

    enum Kind
    {
        // The values 0, 1 and 2 matter: DrawSet casts its loop counter to this type, and the same
        // counter indexes kKindSuffix.
        NORMAL,
        BONUS,
        GOAL
    };

    // Paints in layers: body, then the suit's symbol, then the mark of the kind. The mark comes
    // last so that the symbol cannot cover it.
    Canvas DrawFace(const TileType& type, Kind kind, const Palette& p, Fonts& fonts)
    {
        Canvas canvas(kCellWidth, kCellHeight);
        DrawBody(canvas, p, p.bodyTop, p.bodyBottom);
        switch (type.suit)
        {
        case Suit::DOTS:
            DrawDots(canvas, p, type.rank);
            break;
        case Suit::BAMBOO:
            DrawBamboo(canvas, p, type.rank);
            break;
        case Suit::NUMERAL:
            DrawNumeral(canvas, fonts, p, type.rank);
            break;
        case Suit::WIND:
            DrawWind(canvas, fonts, p, type.rank);
            break;
        case Suit::DRAGON:
            DrawDragon(canvas, p, type.rank);
            break;
        case Suit::FLOWER:
            DrawFlower(canvas, fonts, p, false, type.rank);
            break;
        case Suit::SEASON:
            DrawFlower(canvas, fonts, p, true, type.rank);
            break;
        }
        if (kind == BONUS)
        {
            // The gold frame lies just inside the border, and the thin pale line on top of it
            // gives it a shine.
            canvas.Fill(Frame(5, 5, kCellWidth - 5, kCellHeight - 5, kCorner - 3, 4.0f), 0, 0, kCellWidth, kCellHeight,
                        p.gold);
            canvas.Fill(Frame(6, 6, kCellWidth - 6, kCellHeight - 6, kCorner - 4, 1.0f), 0, 0, kCellWidth, kCellHeight,
                        Colour{1, 1, 0.8f, 0.7f});
        }
        else if (kind == GOAL)
        {
            // The badge sits in the top right corner, centred at (71, 17). A nearly opaque white
            // disc goes first so that the star stays readable over the symbol, then the star, then
            // the rim over the disc's edge.
            const float cx = kCellWidth - 17.0f;
            const float cy = 17.0f;
            canvas.Fill(Disc(cx, cy, 12.5f), cx - 14, cy - 14, cx + 14, cy + 14, Colour{1, 1, 1, 0.95f});
            canvas.Fill(Polygon(StarPoints(cx, cy + 0.8f, 12.0f, 5.0f, 5)), cx - 14, cy - 14, cx + 14, cy + 14, p.red);
            canvas.Fill(Ring(cx, cy, 12.5f, 1.2f), cx - 14, cy - 14, cx + 14, cy + 14, Mix(p.red, p.dark, 0.4f));
        }
        return canvas;
    }

    // ---- the set's other pictures ----

    Canvas DrawCap(const Palette& p)
    {
        Canvas canvas(kCellWidth, kCellHeight);
        // A touch of white in the top colour sets the cap apart from the darker bottom.
        DrawBody(canvas, p, Mix(p.back, Colour{1, 1, 1, 1}, 0.08f), p.backDark);
        // A lattice of diamonds inside an inner frame.
        canvas.Fill(Frame(9, 9, kCellWidth - 9, kCellHeight - 9, 6, 1.5f), 0, 0, kCellWidth, kCellHeight, p.backLine);
        // Each line runs 96 pixels across and 96 down, so it lies at 45 degrees. The starts begin
        // far to the left, at -120, because a line that starts outside the cell can still cross
        // it; the box from 12 to the cell's size less 12 cuts off what overruns the frame.
        for (float d = -kCellHeight; d < kCellWidth + kCellHeight; d += 14.0f)
        {
            canvas.Fill(Capsule(d, 12, d + 96, 108, 0.6f), 12, 12, kCellWidth - 12, kCellHeight - 12, p.backLine);
            canvas.Fill(Capsule(d, 108, d + 96, 12, 0.6f), 12, 12, kCellWidth - 12, kCellHeight - 12, p.backLine);
        }
        return canvas;
    }

    // A side slice: the tile's outline filled with one colour, darker towards the bottom.
    Canvas DrawSide(const Colour& colour, const Palette& p)
    {
        Canvas canvas(kCellWidth, kCellHeight);
        // The blend reaches this colour, a quarter of the way to dark, at the cell's bottom edge.
        const Colour low = Mix(colour, p.dark, 0.25f);
        canvas.Fill(RoundRect(kMargin, kMargin, kCellWidth - kMargin, kCellHeight - kMargin, kCorner), 0, 0, kCellWidth,
                    kCellHeight, [&](float, float y) { return Mix(colour, low, y / kCellHeight); });
        return canvas;
    }

    Canvas DrawShadow()
    {
        // Takes no palette, so both sets get the same shadow.
        Canvas canvas(kCellWidth, kCellHeight);
        // Soft edges: layered outlines, fainter outwards.
        for (int layer = 0; layer < 5; ++layer)
        {
            // Insets run from 1.5 to 7.9 pixels. The rim is covered by one layer and the middle by
            // all five, so with ordinary alpha blending the shadow grows from 0.11 to about 0.44
            // (1 - 0.89^5).
            const float inset = kMargin + static_cast<float>(layer) * 1.6f;
            canvas.Fill(RoundRect(inset, inset, kCellWidth - inset, kCellHeight - inset, kCorner), 0, 0, kCellWidth,
                        kCellHeight, Colour{0, 0, 0, 0.11f});
        }
        return canvas;
    }

    // Used for both the selection and the hover picture, which differ only in colours and edge
    // width. The tint must be translucent, since the tile's face has to remain visible under it.
    Canvas DrawOverlay(const Colour& tint, const Colour& edge, float edgeWidth)
    {
        Canvas canvas(kCellWidth, kCellHeight);
        canvas.Fill(RoundRect(kMargin, kMargin, kCellWidth - kMargin, kCellHeight - kMargin, kCorner), 0, 0, kCellWidth,
                    kCellHeight, tint);
        canvas.Fill(Frame(kMargin, kMargin, kCellWidth - kMargin, kCellHeight - kMargin, kCorner, edgeWidth), 0, 0,
                    kCellWidth, kCellHeight, edge);
        return canvas;
    }

    // The hint: a glow that fades from the edge inwards.
    Canvas DrawTip(const Palette& p)
    {
        Canvas canvas(kCellWidth, kCellHeight);
        for (int layer = 0; layer < 8; ++layer)
        {
            // The frames are 1.5 wide and 1.5 apart, so they join without gaps. Alpha falls from
            // 0.85 at the outline to 0.15 at the eighth frame; a ninth would still be 0.05, a
            // tenth would turn negative.
            const float inset = kMargin + static_cast<float>(layer) * 1.5f;
            canvas.Fill(Frame(inset, inset, kCellWidth - inset, kCellHeight - inset,
                              std::max(2.0f, kCorner - inset + kMargin), 1.5f),
                        0, 0, kCellWidth, kCellHeight,
                        Colour{p.gold.r, p.gold.g, 0.35f, 0.85f - 0.1f * static_cast<float>(layer)});
        }
        // A faint wash over the whole tile, so that the middle is tinted too.
        canvas.Fill(RoundRect(kMargin, kMargin, kCellWidth - kMargin, kCellHeight - kMargin, kCorner), 0, 0, kCellWidth,
                    kCellHeight, Colour{1, 0.95f, 0.6f, 0.18f});
        return canvas;
    }

    Canvas DrawNeutral(const Palette& p)
    {
        Canvas canvas(kCellWidth, kCellHeight);
        DrawBody(canvas, p, p.bodyTop, p.bodyBottom);
        // A thin inner frame in a colour close to the body takes the place of a symbol.
        canvas.Fill(Frame(14, 14, kCellWidth - 14, kCellHeight - 14, 5, 1.2f), 0, 0, kCellWidth, kCellHeight,
                    Mix(p.bodyBottom, p.border, 0.4f));
        return canvas;
    }

    // ---- atlases and definitions ----

    struct Part
    {
        // The full texture name with the set's prefix, since the .tset refers to it by exactly
        // this text.
        std::string name;
        int column;
        int row;
    };

    std::string PartElement(const Part& part)
    {
        // The first gutter comes before the first cell, so column 0 starts at 1 and column 1 at
        // 91, with right edge 179. DrawSet copies pictures to the same positions; both formulas
        // must change together.
        const int left = part.column * kPitchX + kGutter;
        const int top = part.row * kPitchY + kGutter;
        std::ostringstream text;
        text << "    <TEX_PART NAME=\"" << part.name << "\" L=\"" << left << "\" T=\"" << top << "\" R=\""
             << left + kCellWidth << "\" B=\"" << top + kCellHeight << "\"/>\n";
        return text.str();
    }

    // Indexed by Kind; a normal face has no suffix. The names below are in cell order and must
    // match the pictures array in DrawSet one for one, or textures would show the wrong picture.
    const char* kKindSuffix[] = {"", "_bonus", "_goal"};
    const char* kPartNames[] = {"cap", "side_back", "side_body", "shadow", "mark", "hover", "tip", "neutral"};

    std::string Lower(std::string text)
    {
        // The character is taken as unsigned because tolower is undefined for negative values
        // other than EOF.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return text;
    }

    std::string FaceName(const SetStyle& set, const TileType& type, int kind)
    {
        // Builds names such as classic_dots_1_bonus. TexFile defines textures under these names
        // and TsetFile refers to them, so sharing this function keeps the two files in step.
        return std::string(set.prefix) + "_" + Lower(type.name) + kKindSuffix[kind];
    }

    int FaceRows(size_t faces)
    {
        // Division rounded up: 126 faces give (126 + 15) / 16 = 8 rows, the last one partly empty.
        return static_cast<int>((faces + kFaceColumns - 1) / kFaceColumns);
    }

    std::string TexFile(const SetStyle& set, const std::vector<TileType>& types)
    {
        // The text is compared byte by byte with the committed file, so even a changed space or
        // comment here calls for a new --write-data.
        std::ostringstream text;
        text
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            << "<!-- Written by tools/tilegen (tilegen --write-data data/Stones); the pictures are drawn at build time. -->\n"
            << "<TEXTURES>\n  <TEXTUR2D NAME=\"" << set.prefix << "_faces\" FILE_NAME=\"Stones\\" << set.prefix
            << "_faces.png\">\n";
        // Cells are counted type by type with the three kinds side by side, as in DrawSet. The
        // bonus face of DOTS_6 is cell 5 * 3 + 1 = 16, so column 0, row 1.
        int cell = 0;
        for (const TileType& type : types)
            for (int kind = 0; kind < 3; ++kind, ++cell)
                text << PartElement({FaceName(set, type, kind), cell % kFaceColumns, cell / kFaceColumns});
        text << "  </TEXTUR2D>\n  <TEXTUR2D NAME=\"" << set.prefix << "_parts\" FILE_NAME=\"Stones\\" << set.prefix
             << "_parts.png\">\n";
        // The second atlas counts from 0 again, with its own number of columns.
        cell = 0;
        for (const char* part : kPartNames)
        {
            text << PartElement({std::string(set.prefix) + "_" + part, cell % kPartColumns, cell / kPartColumns});
            ++cell;
        }
        text << "  </TEXTUR2D>\n</TEXTURES>\n";
        return text.str();
    }

    std::string TsetFile(const SetStyle& set, const std::vector<TileType>& types)
    {
        const std::string p = set.prefix;
        std::ostringstream text;
        text
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            << "<!-- Written by tools/tilegen (tilegen --write-data data/Stones). Suits and honours pair with themselves,\n"
            << "     the flowers and the seasons with every tile of their group. -->\n"
            << "<STEINSET NAME=\"" << set.name << "\" SIZE=\"" << kTileWidth << " " << kTileHeight
            << "\" SHIFT_IN_EBENE=\"" << kStepX << " " << kStepY << "\"\n          TEXTUR_SHADOW=\"" << p
            << "_shadow\" TEXTUR_MARK=\"" << p << "_mark\" TEXTUR_HOVER=\"" << p << "_hover\" TEXTUR_TIP=\"" << p
            << "_tip\"\n          TEXTUR_NEUTRAL=\"" << p << "_neutral\">\n"
            << "  <TEXTURE_FILE FILE_NAME=\"Stones\\" << p << ".tex\"/>\n";
        // The three numbers passed to FaceName are the values of Kind: normal, bonus and goal.
        for (const TileType& type : types)
        {
            text << "  <TYP NAME=\"" << type.name << "\" TEXTUR_NORMAL=\"" << FaceName(set, type, 0)
                 << "\" TEXTUR_BONUS=\"" << FaceName(set, type, 1) << "\" TEXTUR_GOAL=\"" << FaceName(set, type, 2)
                 << "\" TEXTUR_PRECAP_NORMAL=\"" << p << "_cap\"";
            // Tiles that pair only with themselves need no list, so their element is closed at
            // once.
            if (type.suit != Suit::FLOWER && type.suit != Suit::SEASON)
            {
                text << "/>\n";
                continue;
            }
            text << "><SAME>";
            const std::string group = type.suit == Suit::FLOWER ? "FLOWER_" : "SEASON_";
            // Lists the other three of the group, each between bars and quotes with nothing in
            // between. FLOWER_2 gets "|FLOWER_1|""|FLOWER_3|""|FLOWER_4|".
            for (int other = 1; other <= 4; ++other)
                if (other != type.rank)
                    text << "\"|" << group << other << "|\"";
            text << "</SAME></TYP>\n";
        }
        // The back layer below, the body above; covered tiles are stacked the other way round by
        // the drawer, so their list holds the same pictures.
        for (const char* list : {"TEXTUREN_0", "TEXTUREN_1", "TEXTUREN_2", "TEXTUREN_REV_0"})
            text << "  <" << list << "><TIEFENTEXTUR END_AT=\"0.3\" TEXTUR_SLICE=\"" << p
                 << "_side_back\"/><TIEFENTEXTUR END_AT=\"1.0\" TEXTUR_SLICE=\"" << p << "_side_body\"/></" << list
                 << ">\n";
        text << "</STEINSET>\n";
        return text.str();
    }

    std::string ReadFile(const std::string& path)
    {
        // Binary mode leaves line endings alone, so a copy converted to CRLF counts as different.
        // A file that cannot be opened gives an empty string, which DataFiles then reports as a
        // mismatch.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool WriteFile(const std::string& path, const std::string& text)
    {
        // Binary again, so that the bytes are those ReadFile will compare. An old file is replaced
        // whole; the folder must already exist.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        return static_cast<bool>(out);
    }

    // The set's files under data: written, or compared with what the table gives.
    bool DataFiles(const std::string& folder, bool write)
    {
        const std::vector<TileType> types = Types();
        // A failure only clears this flag and the loops go on, so one run names all the files that
        // need attention.
        bool ok = true;
        for (const SetStyle& set : kSets)
            for (const auto& [extension, text] :
                 {std::pair{".tex", TexFile(set, types)}, std::pair{".tset", TsetFile(set, types)}})
            {
                // For the first set this gives classic.tex and classic.tset in the folder.
                const std::string path = folder + "/" + set.prefix + extension;
                if (write)
                {
                    if (!WriteFile(path, text))
                    {
                        std::fprintf(stderr, "tilegen: %s could not be written\n", path.c_str());
                        ok = false;
                    }
                }
                else if (ReadFile(path) != text)
                {
                    std::fprintf(stderr,
                                 "tilegen: %s is not what the generator's table gives: run tilegen --write-data %s\n",
                                 path.c_str(), folder.c_str());
                    ok = false;
                }
            }
        return ok;
    }

    bool DrawSet(const SetStyle& set, Fonts& fonts, const std::string& out)
    {
        const std::vector<TileType> types = Types();
        const Palette& p = set.palette;
        // Three faces per type; the size follows from the table, so new types add rows by
        // themselves.
        Canvas faces(kFaceColumns * kPitchX, FaceRows(types.size() * 3) * kPitchY);
        // Has to advance exactly as in TexFile, since nothing else ties a face to its name.
        int cell = 0;
        for (const TileType& type : types)
            for (int kind = 0; kind < 3; ++kind, ++cell)
                faces.Copy(DrawFace(type, static_cast<Kind>(kind), p, fonts), (cell % kFaceColumns) * kPitchX + kGutter,
                           (cell / kFaceColumns) * kPitchY + kGutter);

        // Same order as kPartNames. The back slice uses the cap's dark colour, so that it looks
        // like the edge of the cap; the body slice uses sideBody.
        const Canvas pictures[] = {
            DrawCap(p),
            DrawSide(p.backDark, p),
            DrawSide(p.sideBody, p),
            DrawShadow(),
            DrawOverlay(Colour{1.0f, 0.62f, 0.1f, 0.3f}, Colour{0.95f, 0.45f, 0.05f, 0.95f}, 4.0f),
            DrawOverlay(Colour{1, 1, 1, 0.22f}, Colour{1, 1, 1, 0.75f}, 2.5f),
            DrawTip(p),
            DrawNeutral(p),
        };
        // Two rows and the count of eight below are fixed numbers, so a ninth picture needs
        // changes here as well as in both lists.
        Canvas parts(kPartColumns * kPitchX, 2 * kPitchY);
        for (int i = 0; i < 8; ++i)
            parts.Copy(pictures[i], (i % kPartColumns) * kPitchX + kGutter, (i / kPartColumns) * kPitchY + kGutter);

        // The thumbnail: the back of one tile behind two faces, at the tiles' own size.
        Canvas thumb(3 * kTileWidth, kTileHeight + 16);
        // DrawHalf brings a cell down to 44 by 60. The body slice goes first, 2 pixels right of
        // and below the cap, so that only a thin edge of it shows.
        thumb.DrawHalf(pictures[2], 6, 12);
        thumb.DrawHalf(pictures[0], 4, 10);
        // Index 4 is DOTS_5 and index 34 is FLOWER_1, the first after 27 suit tiles, 4 winds and 3
        // dragons. Each face overlaps the one before by 6 pixels and sits 4 higher; the last ends
        // at x = 124 in a picture 132 wide.
        thumb.DrawHalf(DrawFace(types[4], NORMAL, p, fonts), 4 + kTileWidth - 6, 6);
        thumb.DrawHalf(DrawFace(types[34], NORMAL, p, fonts), 4 + 2 * kTileWidth - 12, 2);

        const std::string base = out + "/" + set.prefix;
        // Stops at the first picture that cannot be saved; the later ones are then not written.
        return faces.SavePng(base + "_faces.png") && parts.SavePng(base + "_parts.png") &&
               thumb.SavePng(base + "_thumb.png");
    }
}

int main(int argc, char** argv)
{
    // Tested before the count of four, as this mode takes one argument fewer. It needs neither
    // fonts nor the image library.
    if (argc == 3 && std::string(argv[1]) == "--write-data")
        return DataFiles(argv[2], true) ? 0 : 1;
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: tilegen <data Stones folder> <Fonts folder> <output folder>\n"
                             "       tilegen --write-data <data Stones folder>\n");
        // Exit code 2 stands for wrong arguments, 1 for a failed check, drawing or write.
        return 2;
    }
    // Checked before anything is drawn, so outdated definitions stop the run and no pictures are
    // made that would not fit them.
    if (!DataFiles(argv[1], false))
        return 1;
    FreeImage_Initialise(FALSE);
    int result = 0;
    try
    {
        // Created inside the try block, so a font error is caught here and the fonts are released
        // before the image library is shut down.
        Fonts fonts(argv[2]);
        // When saving fails the loop still goes on to the next set, whereas an exception, such as
        // one for a missing glyph, ends the drawing of all that remain.
        for (const SetStyle& set : kSets)
            if (!DrawSet(set, fonts, argv[3]))
            {
                std::fprintf(stderr, "tilegen: the pictures of %s could not be written into %s\n", set.name, argv[3]);
                result = 1;
            }
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "tilegen: %s\n", error.what());
        result = 1;
    }
    // Reached on success, on a failed save and after a caught exception alike, because the code
    // above sets result and does not return early.
    FreeImage_DeInitialise();
    return result;
}
