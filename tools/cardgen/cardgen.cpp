// Draws the card sets:
//   cardgen <Fonts folder> <output Solitaire/Cards folder>
// For each set of CardPages::kSets, in a palette of its own from one table of designs:
//   <set>_cards.png  2048 x 2048: the 52 faces, both backs, the extra and bonus cards, joker and
//                    wildcard, mark, shadows, shape, the invalid cross, locks and keys, each a cell
//                    of 165 x 240 texels, so a whole table of cards draws from one texture;
//   <set>_piles.png  2048 x 512: a picture for every pile kind and the accept symbols an empty
//                    pile shows;
//   <set>.tex        the texture definitions: every picture a TEX_PART with an animation of its
//                    own name.
// The faces use DejaVu Sans and DejaVu Sans Bold from the Fonts folder; a glyph the faces lack stops
// the tool with the code point.
#include "../drawkit/DrawKit.h"
#include "CardPages.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    using namespace DrawKit;
    using namespace CardPages;

    constexpr float W = static_cast<float>(kFaceWidth);
    constexpr float H = static_cast<float>(kFaceHeight);
    // One corner radius for the paper, its edge, the mark, the shadows and the pile frames, so
    // that their outlines match when laid over each other.
    constexpr float kCorner = 12.0f;

    struct Palette
    {
        // Indexed by suit number, in the same order as kSuitNames, kSuitPips and kSuitOutlines;
        // reordering one means reordering all four.
        Colour suits[4];  // KREUZ, KARO, PIK, HERZ
        const char* back; // the set's own back
    };

    // Entry i belongs to CardPages::kSets[i], since main pairs the two by index. A set added there
    // needs its palette here at the same position. The first palette uses two inks, the second one
    // ink for each suit.
    const Palette kPalettes[] = {
        {{Rgb(0x1A1A1A), Rgb(0xC8102E), Rgb(0x1A1A1A), Rgb(0xC8102E)}, "BACK_BLUE"},
        {{Rgb(0x1E7B34), Rgb(0x1C4FB8), Rgb(0x1A1A1A), Rgb(0xC8102E)}, "BACK_RED"},
    };

    const char* const kSuitNames[4] = {"KREUZ", "KARO", "PIK", "HERZ"};
    const char32_t kSuitPips[4] = {U'\u2663', U'\u2666', U'\u2660', U'\u2665'};
    const char32_t kSuitOutlines[4] = {U'\u2667', U'\u2662', U'\u2664', U'\u2661'};
    // The index is the card value used throughout: 0 is ASS, 9 is ZEHN, 12 is KOENIG. Joined to
    // the suit name it gives the picture's name, such as KREUZ_ASS.
    const char* const kValueNames[13] = {"ASS",  "ZWEI", "DREI", "VIER", "FUENF", "SECHS", "SIEBEN",
                                         "ACHT", "NEUN", "ZEHN", "BUBE", "DAME",  "KOENIG"};
    const char32_t* const kRankText[13] = {U"A", U"2", U"3",  U"4", U"5", U"6", U"7",
                                           U"8", U"9", U"10", U"J", U"Q", U"K"};
    // The pip grid of the number cards: columns 0 (left), 1 (middle), 2 (right); rows 0 (top) to
    // 6 (bottom) in sevenths of the pip area.
    struct Pip
    {
        int column;
        int row;
    };
    // Indexed by the number of pips, not by the card value, so Face looks up value + 1. SIEBEN has
    // value 6 and takes entry 7: two columns of three, and a seventh pip at column 1, row 1.
    const std::vector<Pip> kPipGrid[11] = {
        {},
        {{1, 3}},
        {{1, 0}, {1, 6}},
        {{1, 0}, {1, 3}, {1, 6}},
        {{0, 0}, {2, 0}, {0, 6}, {2, 6}},
        {{0, 0}, {2, 0}, {1, 3}, {0, 6}, {2, 6}},
        {{0, 0}, {2, 0}, {0, 3}, {2, 3}, {0, 6}, {2, 6}},
        {{0, 0}, {2, 0}, {1, 1}, {0, 3}, {2, 3}, {0, 6}, {2, 6}},
        {{0, 0}, {2, 0}, {1, 1}, {0, 3}, {2, 3}, {1, 5}, {0, 6}, {2, 6}},
        {{0, 0}, {2, 0}, {0, 2}, {2, 2}, {1, 3}, {0, 4}, {2, 4}, {0, 6}, {2, 6}},
        {{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}, {0, 4}, {2, 4}, {1, 5}, {0, 6}, {2, 6}},
    };

    // The strings are both the names written to the .tex file, after PILE_, and the keys that
    // PilePicture compares. They share one row of the pile page: eleven at a pitch of 167 take
    // 1837 of 2048 texels, a twelfth would still fit with 2004, a thirteenth would not.
    const char* const kPileKinds[] = {"VORRAT",  "MUELL",    "BASIS",          "TABLEAU", "FAECHER", "ABLAGE",
                                      "RESERVE", "WILDCARD", "WILDCARD_JOKER", "JOKER",   "BONUS"};

    const Colour kPaper = Rgb(0xFCFBF7);
    const Colour kEdge = Rgb(0x8C8C8C);
    const Colour kGold = Rgb(0xD4A21A);
    const Colour kDark = Rgb(0x1A1A1A);
    const Colour kWhite = Rgb(0xFFFFFF);

    Canvas Blank()
    {
        return Canvas(kFaceWidth, kFaceHeight);
    }

    // The edge follows the same outline as the fill and has to come second, or the fill would
    // cover its inner part.
    void Paper(Canvas& c, const Colour& fill)
    {
        c.Fill(RoundRect(0.5f, 0.5f, W - 0.5f, H - 0.5f, kCorner), 0, 0, W, H, fill);
        c.Fill(Frame(0.5f, 0.5f, W - 0.5f, H - 0.5f, kCorner, 2.0f), 0, 0, W, H, kEdge);
    }

    // Draws rank and pip in the upper left and lower right corners. The flip only swaps their
    // order and turns no glyph: the ranks sit at y 26 and 214, the pips 30 further towards the
    // middle, at 56 and 184.
    void Indices(Canvas& c, Fonts& fonts, int suit, int value, const Colour& ink)
    {
        for (const auto& [x, y, flip] : {std::tuple{20.0f, 26.0f, false}, std::tuple{W - 20.0f, H - 26.0f, true}})
        {
            const float pipY = flip ? y - 30.0f : y + 30.0f;
            // Value 9 is "10", the only rank with two characters, so it gets the smaller size.
            fonts.DrawText(c, true, kRankText[value], value == 9 ? 24 : 28, x, y, ink);
            fonts.Draw(c, false, kSuitPips[suit], 24, x, pipY, ink);
        }
    }

    // The numbers after the polygon are the box around it: the crown reaches 26 to each side, 18
    // up and 12 down, and the box adds 4 all round. Change both together.
    void Crown(Canvas& c, float cx, float cy, const Colour& colour)
    {
        c.Fill(Polygon({{cx - 26, cy + 12},
                        {cx - 26, cy - 12},
                        {cx - 13, cy},
                        {cx, cy - 18},
                        {cx + 13, cy},
                        {cx + 26, cy - 12},
                        {cx + 26, cy + 12}}),
               cx - 30, cy - 22, cx + 30, cy + 16, colour);
    }

    // Sets six gold discs at steps of 60 degrees on the ring's own radius of 16. They come after
    // the ring so that they lie on top, and reach 20 from the centre, within the box of 24.
    void Circlet(Canvas& c, float cx, float cy, const Colour& colour)
    {
        c.Fill(Ring(cx, cy, 16.0f, 5.0f), cx - 22, cy - 22, cx + 22, cy + 22, colour);
        for (int i = 0; i < 6; ++i)
        {
            const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 3.0f;
            c.Fill(Disc(cx + 16.0f * std::cos(a), cy + 16.0f * std::sin(a), 4.0f), cx - 24, cy - 24, cx + 24, cy + 24,
                   kGold);
        }
    }

    // The gold knob is drawn last, over the upper end of the rod.
    void Staff(Canvas& c, float cx, float cy, const Colour& colour)
    {
        c.Fill(Capsule(cx - 22, cy + 14, cx + 18, cy - 12, 3.5f), cx - 28, cy - 20, cx + 28, cy + 20, colour);
        c.Fill(Disc(cx + 20, cy - 14, 7.0f), cx + 10, cy - 24, cx + 30, cy - 4, kGold);
    }

    // Paints from the bottom up: paper, corner indices, then the middle, which depends on the
    // value. Suit must be 0 to 3 and value 0 to 12, as both index the tables above unchecked.
    Canvas Face(Fonts& fonts, const Palette& palette, int suit, int value)
    {
        Canvas c = Blank();
        Paper(c, kPaper);
        const Colour& ink = palette.suits[suit];
        Indices(c, fonts, suit, value, ink);
        // Value 0 gets one large pip, 1 to 9 the grid, 10 to 12 a panel. Grid columns fall at x
        // 52, 82.5 and 113, so column 1 is exactly W / 2. Rows run from y 46 to 193 in steps of
        // 24.5, and row 3, at 119.5, lies half a texel above the middle.
        if (value == 0)
            fonts.Draw(c, false, kSuitPips[suit], 96, W / 2, H / 2, ink);
        else if (value < 10)
            for (const Pip& pip : kPipGrid[value + 1])
                fonts.Draw(c, false, kSuitPips[suit], 36, 52.0f + 30.5f * static_cast<float>(pip.column),
                           46.0f + 24.5f * static_cast<float>(pip.row), ink);
        else
        {
            // A framed panel of the house's own: the letter, a large pip and an emblem.
            const Colour panel = Mix(kPaper, ink, 0.12f);
            // The panel spans x 36 to 129 and y 36 to 204. Letter, pip and emblem are stacked
            // inside it at y 68, 120 and 176, and have to follow the fill.
            c.Fill(RoundRect(36, 36, W - 36, H - 36, 8), 30, 30, W - 30, H - 30, panel);
            c.Fill(Frame(36, 36, W - 36, H - 36, 8, 3), 30, 30, W - 30, H - 30, ink);
            fonts.DrawText(c, true, kRankText[value], 44, W / 2, 68, ink);
            fonts.Draw(c, false, kSuitPips[suit], 58, W / 2, H / 2, ink);
            // 12 is KOENIG and 11 is DAME, which leaves 10, BUBE, for the staff.
            if (value == 12)
                Crown(c, W / 2, 176, ink);
            else if (value == 11)
                Circlet(c, W / 2, 176, ink);
            else
                Staff(c, W / 2, 176, ink);
        }
        return c;
    }

    // A back: the ground, the pattern inside a white inner frame, the card's edge.
    Canvas Back(const Colour& ground, const Colour& line, const Distance& pattern)
    {
        Canvas c = Blank();
        c.Fill(RoundRect(0.5f, 0.5f, W - 0.5f, H - 0.5f, kCorner), 0, 0, W, H, ground);
        const Distance inner = RoundRect(10, 10, W - 10, H - 10, 6);
        // A distance is negative inside a shape, so the larger of two is negative only where both
        // shapes cover the point. This cuts the pattern to the inner rectangle; the white frame
        // drawn next covers the cut.
        c.Fill([&](float x, float y) { return std::max(inner(x, y), pattern(x, y)); }, 0, 0, W, H, line);
        c.Fill(Frame(10, 10, W - 10, H - 10, 6, 2.5f), 0, 0, W, H, kWhite);
        c.Fill(Frame(0.5f, 0.5f, W - 0.5f, H - 0.5f, kCorner, 2.0f), 0, 0, W, H, kEdge);
        return c;
    }

    // Blue, with a lattice of two families of diagonals.
    Canvas BackLattice()
    {
        // Each family of lines repeats every 18 units, and subtracting 9 puts a line in the middle
        // of each period: x + y = 27 leaves 9, so a is 0 and the result -1.2, inside the line. The
        // smaller of a and b joins both families. As fmod keeps the sign of its argument, 1800 is
        // added to keep x - y positive; being 100 periods, it does not shift the pattern.
        return Back(Rgb(0x1D4F9E), Rgb(0x9DC1F0), [](float x, float y) {
            const float a = std::fabs(std::fmod(x + y, 18.0f) - 9.0f);
            const float b = std::fabs(std::fmod(x - y + 1800.0f, 18.0f) - 9.0f);
            return std::min(a, b) - 1.2f;
        });
    }

    // Red, with rows of waves.
    Canvas BackWave()
    {
        // The sine moves each row up and down by 5 units, once in about 25 units of x. Rows are 12
        // apart and reach 1.6 to either side of their centre. Adding 1000 keeps the argument of
        // fmod positive near the top edge, where phase can fall below zero; it also fixes where
        // the rows lie, with centres at phase 2, 14, 26 and so on.
        return Back(Rgb(0xA3192B), Rgb(0xF2A7B0), [](float x, float y) {
            const float phase = y + 5.0f * std::sin(x * 0.25f);
            return std::fabs(std::fmod(phase + 1000.0f, 12.0f) - 6.0f) - 1.6f;
        });
    }

    Canvas Extra(Fonts& fonts)
    {
        Canvas c = Blank();
        Paper(c, Rgb(0xF3D37A));
        c.Fill(Frame(8, 8, W - 8, H - 8, 8, 3), 0, 0, W, H, Rgb(0x9C7410));
        fonts.Draw(c, false, U'\u2605', 90, W / 2, H / 2 - 14, Rgb(0x9C7410));
        fonts.DrawText(c, true, U"0", 36, W / 2, H - 48, kDark);
        return c;
    }

    // Takes the canvas by value and returns it, so a caller moves its canvas in and uses the
    // result. The number must be a single digit, because it is added to the character '0': 3 gives
    // "3", but 10 would give a colon.
    Canvas Coin(Fonts& fonts, int number, float cx, float cy, float r, Canvas c)
    {
        c.Fill(Disc(cx, cy, r), cx - r - 2, cy - r - 2, cx + r + 2, cy + r + 2, kGold);
        c.Fill(Ring(cx, cy, r * 0.8f, 3.0f), cx - r, cy - r, cx + r, cy + r, Rgb(0x9C7410));
        fonts.DrawText(c, true, std::u32string(1, static_cast<char32_t>(U'0' + number)), static_cast<int>(r), cx, cy,
                       Rgb(0x5A4008));
        return c;
    }

    Canvas Bonus(Fonts& fonts, int number)
    {
        Canvas c = Blank();
        Paper(c, Rgb(0xE8F1E4));
        return Coin(fonts, number, W / 2, H / 2, 56, std::move(c));
    }

    // The smaller gold star shares its centre with the violet one and must follow it. Both sit 16
    // above the middle, to leave room for the word at y 200.
    Canvas Joker(Fonts& fonts)
    {
        Canvas c = Blank();
        Paper(c, kPaper);
        c.Fill(Polygon(StarPoints(W / 2, H / 2 - 16, 70, 30, 12)), 0, 0, W, H, Rgb(0x6A3FA0));
        c.Fill(Polygon(StarPoints(W / 2, H / 2 - 16, 40, 18, 8)), 0, 0, W, H, kGold);
        fonts.DrawText(c, true, U"JOKER", 26, W / 2, H - 40, kDark);
        return c;
    }

    // Unlike the other special cards this one lays no paper, so the cell outside the disc stays as
    // Blank made it.
    Canvas Wildcard(Fonts& fonts)
    {
        Canvas c = Blank();
        c.Fill(Disc(W / 2, H / 2, 40), 0, 0, W, H, Rgb(0x2B8FC7));
        c.Fill(Ring(W / 2, H / 2, 36, 3), 0, 0, W, H, kWhite);
        fonts.DrawText(c, true, U"W", 40, W / 2, H / 2, kWhite);
        return c;
    }

    Canvas Outline(float width, const Colour& colour)
    {
        Canvas c = Blank();
        c.Fill(Frame(1, 1, W - 1, H - 1, kCorner, width), 0, 0, W, H, colour);
        return c;
    }

    // A larger inset gives a smaller shape, which leaves the blur of a shadow room to spread
    // inside the cell.
    Canvas Silhouette(float inset, const Colour& colour)
    {
        Canvas c = Blank();
        c.Fill(RoundRect(inset, inset, W - inset, H - inset, kCorner), 0, 0, W, H, colour);
        return c;
    }

    // Spreads the canvas's alpha with a box blur of the given radius, run twice.
    Canvas Blurred(const Canvas& source, int radius)
    {
        Canvas c = Blank();
        // Only the alpha of the source is read; its colour is dropped and the result is black. The
        // source must have the size of a card face, since the loops and the index x + y *
        // kFaceWidth assume it.
        std::vector<float> alpha(static_cast<size_t>(kFaceWidth * kFaceHeight));
        for (int y = 0; y < kFaceHeight; ++y)
            for (int x = 0; x < kFaceWidth; ++x)
                alpha[static_cast<size_t>(x + y * kFaceWidth)] = source.At(x, y).a;
        // A box blur splits into a horizontal and a vertical pass, so running it twice takes four:
        // even passes go along x, odd ones along y.
        for (int pass = 0; pass < 4; ++pass)
        {
            // Results go to a second buffer, because every sum needs neighbours that this pass has
            // not changed yet.
            std::vector<float> next(alpha.size(), 0.0f);
            const bool horizontal = pass % 2 == 0;
            for (int y = 0; y < kFaceHeight; ++y)
                for (int x = 0; x < kFaceWidth; ++x)
                {
                    float sum = 0.0f;
                    for (int d = -radius; d <= radius; ++d)
                    {
                        const int sx = horizontal ? x + d : x;
                        const int sy = horizontal ? y : y + d;
                        if (sx >= 0 && sy >= 0 && sx < kFaceWidth && sy < kFaceHeight)
                            sum += alpha[static_cast<size_t>(sx + sy * kFaceWidth)];
                    }
                    // The divisor stays the full window even where samples fall outside the cell,
                    // so those count as transparent. With radius 3, a horizontal pass over full
                    // alpha at x = 0 finds 4 of 7 samples and yields 4/7, a fade towards the
                    // border.
                    next[static_cast<size_t>(x + y * kFaceWidth)] = sum / static_cast<float>(2 * radius + 1);
                }
            alpha.swap(next);
        }
        for (int y = 0; y < kFaceHeight; ++y)
            for (int x = 0; x < kFaceWidth; ++x)
                c.Blend(x, y, Colour{0, 0, 0, 1}, alpha[static_cast<size_t>(x + y * kFaceWidth)]);
        return c;
    }

    Canvas Invalid()
    {
        Canvas c = Blank();
        const Colour red = Rgb(0xD0201A, 0.9f);
        c.Fill(Capsule(30, 50, W - 30, H - 50, 9), 0, 0, W, H, red);
        c.Fill(Capsule(W - 30, 50, 30, H - 50, 9), 0, 0, W, H, red);
        return c;
    }

    // Shared by Lock and Key, so that LOCK_n and KEY_n have the same colour. DrawSet counts both
    // up to 4, the size of this table.
    const Colour kLockColours[4] = {Rgb(0xD4A21A), Rgb(0xA8B0B8), Rgb(0xC23126), Rgb(0x2B6FC7)};

    Canvas Lock(int index)
    {
        Canvas c = Blank();
        const Colour& colour = kLockColours[index];
        const float cx = W / 2;
        const float cy = H / 2;
        const Distance ring = Ring(cx, cy - 10, 22, 8);
        // Reports everything below cy - 4 as outside, which leaves the upper part of the ring as
        // the shackle. The body drawn next starts at cy - 6 and so overlaps the cut by 2, leaving
        // no gap.
        c.Fill([&](float x, float y) { return y > cy - 4 ? 1.0f : ring(x, y); }, 0, 0, W, H, Mix(colour, kDark, 0.35f));
        c.Fill(RoundRect(cx - 34, cy - 6, cx + 34, cy + 44, 6), 0, 0, W, H, colour);
        // The disc and the short bar below it form the keyhole, so both must come after the body.
        c.Fill(Disc(cx, cy + 14, 6), 0, 0, W, H, kDark);
        c.Fill(Capsule(cx, cy + 16, cx, cy + 30, 3), 0, 0, W, H, kDark);
        return c;
    }

    Canvas Key(int index)
    {
        Canvas c = Blank();
        const Colour& colour = kLockColours[index];
        const float cy = H / 2;
        c.Fill(Ring(46, cy, 18, 9), 0, 0, W, H, colour);
        // The shaft starts at x 64, on the ring's radius (46 + 18), so the parts join. The two
        // teeth hang from the shaft's centre line.
        c.Fill(Capsule(64, cy, 130, cy, 5), 0, 0, W, H, colour);
        c.Fill(Capsule(112, cy, 112, cy + 18, 4.5f), 0, 0, W, H, colour);
        c.Fill(Capsule(126, cy, 126, cy + 14, 4.5f), 0, 0, W, H, colour);
        return c;
    }

    // ---- the pile page ----

    Canvas PilePicture(Fonts& fonts, const std::string& kind)
    {
        // Every kind gets the dark ground and a frame; kinds that match no test below, such as
        // MUELL or BASIS, get nothing more.
        Canvas c = Blank();
        const Colour line = Rgb(0xFFFFFF, 0.75f);
        c.Fill(RoundRect(1, 1, W - 1, H - 1, kCorner), 0, 0, W, H, Rgb(0x000000, 0.18f));
        const Distance frame = Frame(2, 2, W - 2, H - 2, kCorner, 3);
        // Breaks the frame into dashes: along x + y, 9 of every 16 units keep the frame's
        // distance, and the other 7 return 1, which counts as outside.
        if (kind == "RESERVE")
            c.Fill([&](float x, float y) { return std::fmod(x + y, 16.0f) < 9.0f ? frame(x, y) : 1.0f; }, 0, 0, W, H,
                   line);
        else
            c.Fill(frame, 0, 0, W, H, line);
        if (kind == "VORRAT")
            fonts.Draw(c, false, U'\u21BB', 80, W / 2, H / 2, line);
        else if (kind == "WILDCARD" || kind == "WILDCARD_JOKER")
            fonts.DrawText(c, true, U"W", 60, W / 2, kind == "WILDCARD" ? H / 2 : H / 2 - 36, line);
        // A separate test rather than a further branch of the one above, because WILDCARD_JOKER
        // takes part in both: its W stands at y 84 and its star at y 156. Alone, each sits in the
        // middle.
        if (kind == "JOKER" || kind == "WILDCARD_JOKER")
            c.Fill(Polygon(StarPoints(W / 2, kind == "JOKER" ? H / 2 : H / 2 + 36, 34, 15, 12)), 0, 0, W, H, line);
        else if (kind == "BONUS")
            c = Coin(fonts, 0, W / 2, H / 2, 40, std::move(c));
        return c;
    }

    struct Symbol
    {
        std::string name;
        std::u32string glyphs; // the outlines, or the text of a value rule
        int kind;              // 0 one or more pip outlines, 1 text
        Colour colour;
    };

    // The suit symbols follow kSuitNames and take their ink from the palette, so each set has its
    // own. ROT uses the ink of HERZ and SCHWARZ that of PIK: in the second palette, where KARO is
    // blue and KREUZ green, the pairs still come out red and black.
    std::vector<Symbol> Symbols(const Palette& p)
    {
        const Colour neutral = Rgb(0xFFFFFF, 0.85f);
        std::vector<Symbol> symbols;
        for (int suit = 0; suit < 4; ++suit)
            symbols.push_back({std::string("ACCEPTS_FARBE_") + kSuitNames[suit], std::u32string(1, kSuitOutlines[suit]),
                               0, Mix(p.suits[suit], kWhite, 0.55f)});
        symbols.push_back({"ACCEPTS_FARBE_ROT", U"\u2661\u2662", 0, Mix(p.suits[3], kWhite, 0.55f)});
        symbols.push_back({"ACCEPTS_FARBE_SCHWARZ", U"\u2667\u2664", 0, Mix(p.suits[2], kWhite, 0.55f)});
        symbols.push_back({"ACCEPTS_FARBE_ALLES", U"\u2667\u2662\u2664\u2661", 0, neutral});
        symbols.push_back({"ACCEPTS_WERT_ASS", U"A", 1, neutral});
        symbols.push_back({"ACCEPTS_WERT_KOENIG", U"K", 1, neutral});
        symbols.push_back({"ACCEPTS_WERT_ALLES", U"\u2605", 1, neutral});
        return symbols;
    }

    Canvas SymbolPicture(Fonts& fonts, const Symbol& symbol)
    {
        Canvas c(kSymbolSize, kSymbolSize);
        // The text branch passes false for the star, as is done for the suit pips, and true for
        // the letters, as for the card ranks.
        const float mid = kSymbolSize / 2.0f;
        if (symbol.kind == 1)
            fonts.DrawText(c, symbol.glyphs != U"\u2605", symbol.glyphs, 56, mid, mid, symbol.colour);
        else if (symbol.glyphs.size() == 1)
            fonts.Draw(c, false, symbol.glyphs[0], 72, mid, mid, symbol.colour);
        else
        {
            const size_t n = symbol.glyphs.size();
            for (size_t i = 0; i < n; ++i)
            {
                // With the middle at 48, two glyphs stand side by side at x 28 and 68. Four fill a
                // square row by row: glyph 0 at (28, 28), 1 at (68, 28), 2 at (28, 68), 3 at (68,
                // 68).
                const float x = n == 2 ? mid + (i == 0 ? -20.0f : 20.0f) : mid + (i % 2 == 0 ? -20.0f : 20.0f);
                const float y = n == 2 ? mid : mid + (i < 2 ? -20.0f : 20.0f);
                fonts.Draw(c, false, symbol.glyphs[i], 40, x, y, symbol.colour);
            }
        }
        return c;
    }

    // ---- pages and definitions ----

    struct Placed
    {
        std::string name;
        // The rectangle of the picture alone, without the gutter around its cell.
        int left, top, width, height;
    };

    // R and B are the edges just past the last texel: the first card has L 1, T 1, R 166, B 241.
    // Names are written unescaped, so they must not contain quotes, ampersands or angle brackets.
    void TexParts(std::ostringstream& text, const std::vector<Placed>& placed)
    {
        for (const Placed& p : placed)
            text << "    <TEX_PART NAME=\"" << p.name << "\" L=\"" << p.left << "\" T=\"" << p.top << "\" R=\""
                 << p.left + p.width << "\" B=\"" << p.top + p.height << "\" CREATE_DEFAULT_ANIMATION=\"1\"/>\n";
    }

    // Collects the card pictures with their names, copies them and the pile pictures onto two
    // pages, and notes each rectangle as it is placed. The definitions are then written from those
    // notes, so picture and rectangle cannot drift apart.
    bool DrawSet(const SetName& set, const Palette& palette, Fonts& fonts, const std::string& out)
    {
        std::vector<std::pair<std::string, Canvas>> cards;
        for (int suit = 0; suit < 4; ++suit)
            for (int value = 0; value < 13; ++value)
                cards.emplace_back(std::string(kSuitNames[suit]) + "_" + kValueNames[value],
                                   Face(fonts, palette, suit, value));
        // Both backs go into every set and take nothing from the palette, so they look the same in
        // each.
        cards.emplace_back("BACK_BLUE", BackLattice());
        cards.emplace_back("BACK_RED", BackWave());
        cards.emplace_back("EXTRA_0", Extra(fonts));
        for (int number = 0; number < 4; ++number)
            cards.emplace_back("BONUS_" + std::to_string(number), Bonus(fonts, number));
        cards.emplace_back("JOKER", Joker(fonts));
        cards.emplace_back("WILDCARD", Wildcard(fonts));
        cards.emplace_back("MARK", Outline(5.0f, kWhite));
        // Four passes of radius 3, two along each axis, spread the alpha by up to 6 texels, which
        // stays within the inset of 8.
        cards.emplace_back("SHADOW_0", Blurred(Silhouette(8.0f, Colour{0, 0, 0, 0.55f}), 3));
        cards.emplace_back("SHADOW_1", Blurred(Silhouette(4.0f, Colour{0, 0, 0, 0.45f}), 6));
        // The inset of 0.5 gives the same outline as Paper.
        cards.emplace_back("SHAPE", Silhouette(0.5f, kWhite));
        cards.emplace_back("INVALID", Invalid());
        for (int index = 0; index < 4; ++index)
            cards.emplace_back("LOCK_" + std::to_string(index), Lock(index));
        for (int index = 0; index < 4; ++index)
            cards.emplace_back("KEY_" + std::to_string(index), Key(index));

        // The position in the list decides the cell, so the order above is the order on the page.
        // The 74 pictures fill seven rows of 12 columns, 1694 of 2048 texels; eight rows, or 96
        // pictures, would be the limit.
        Canvas cardPage(kCardPageSize, kCardPageSize);
        std::vector<Placed> cardParts;
        for (size_t i = 0; i < cards.size(); ++i)
        {
            // Picture 13, KARO_ASS, falls in column 1 of row 1, so left is 167 + 1 = 168 and top
            // 242 + 1 = 243.
            const int left = static_cast<int>(i % kCardColumns) * kPitchX + kGutter;
            const int top = static_cast<int>(i / kCardColumns) * kPitchY + kGutter;
            cardPage.Copy(cards[i].second, left, top);
            cardParts.push_back({cards[i].first, left, top, kFaceWidth, kFaceHeight});
        }

        Canvas pilePage(kPilePageWidth, kPilePageHeight);
        std::vector<Placed> pileParts;
        int column = 0;
        for (const char* kind : kPileKinds)
        {
            const int left = column++ * kPitchX + kGutter;
            pilePage.Copy(PilePicture(fonts, kind), left, kGutter);
            pileParts.push_back({std::string("PILE_") + kind, left, kGutter, kFaceWidth, kFaceHeight});
        }
        const std::vector<Symbol> symbols = Symbols(palette);
        for (size_t i = 0; i < symbols.size(); ++i)
        {
            // Symbols start below the row of piles, at y 243, with 20 columns at a pitch of 98.
            // The ten of them use half a row; a page height of 512 holds two rows.
            const int left = static_cast<int>(i % kSymbolColumns) * kSymbolPitch + kGutter;
            const int top = kPitchY + static_cast<int>(i / kSymbolColumns) * kSymbolPitch + kGutter;
            pilePage.Copy(SymbolPicture(fonts, symbols[i]), left, top);
            pileParts.push_back({symbols[i].name, left, top, kSymbolSize, kSymbolSize});
        }

        const std::string prefix = set.prefix;
        std::ostringstream tex;
        tex << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- Written by tools/cardgen. -->\n<TEXTURES>\n";
        // FILE_NAME is a fixed path that does not follow the output argument, so the pages are
        // found under it only if that argument is the Solitaire/Cards folder.
        tex << "  <TEXTUR2D NAME=\"" << prefix << "_cards\" FILE_NAME=\"Solitaire\\Cards\\" << prefix
            << "_cards.png\">\n";
        TexParts(tex, cardParts);
        tex << "  </TEXTUR2D>\n  <TEXTUR2D NAME=\"" << prefix << "_piles\" FILE_NAME=\"Solitaire\\Cards\\" << prefix
            << "_piles.png\">\n";
        TexParts(tex, pileParts);
        tex << "  </TEXTUR2D>\n</TEXTURES>\n";

        // Binary mode keeps the line ends as written, so Windows does not turn them into CR LF.
        std::ofstream file(out + "/" + prefix + ".tex", std::ios::binary);
        file << tex.str();
        // The chain stops at the first failure: no page is written if the definitions failed, and
        // no pile page if the card page did.
        return file.good() && cardPage.SavePng(out + "/" + prefix + "_cards.png") &&
               pilePage.SavePng(out + "/" + prefix + "_piles.png");
    }
}

int main(int argc, char** argv)
{
    // Exit code 2 stands for wrong usage, 1 for a failed run and 0 for success.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: cardgen <Fonts folder> <output Solitaire/Cards folder>\n");
        return 2;
    }
    try
    {
        FreeImage_Initialise(FALSE);
        Fonts fonts(argv[1]);
        bool ok = true;
        // DrawSet stands on the left of && so that a later set is still drawn after an earlier one
        // failed; ok then stays false.
        for (size_t i = 0; i < std::size(kSets); ++i)
            ok = DrawSet(kSets[i], kPalettes[i], fonts, argv[2]) && ok;
        FreeImage_DeInitialise();
        if (!ok)
        {
            std::fprintf(stderr, "cardgen: a page could not be written to %s\n", argv[2]);
            return 1;
        }
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "cardgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
