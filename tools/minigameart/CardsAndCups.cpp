// The memory cards: six faces on cream (a lantern, a fish, a kite, a moon, a teapot and a fan),
// each drawn twice in the game, and a patterned back. The shell game: a cloth on the table, a cup
// and a pearl.
#include "CardsAndCups.h"

#include "../drawkit/DrawKit.h"

#include <algorithm>
#include <cmath>

namespace
{
    using namespace DrawKit;

    constexpr int kCardW = 128;
    constexpr int kCardH = 160;

    // Draws one picture over a card that Cards has already laid. Values 0 to 4 have their own
    // cases and any other becomes the fan. Later fills cover earlier ones, so the order within a
    // case runs from back to front.
    void Face(Canvas& canvas, int which, float x)
    {
        const float cx = x + kCardW / 2.0f;
        const float cy = kCardH / 2.0f;
        // The box is the card's own column of the strip, so no shape can spill onto the card
        // beside it.
        const auto fill = [&](const Distance& d, uint32_t rgb, float a = 1.0f) {
            canvas.Fill(d, x, 0, x + kCardW, kCardH, Rgb(rgb, a));
        };
        switch (which)
        {
        case 0: // lantern
            fill(Capsule(cx, cy - 54, cx, cy - 40, 3), 0x5A3A20);
            fill(RoundRect(cx - 18, cy - 42, cx + 18, cy - 34, 2), 0x3A2A1A);
            fill(Ellipse(cx, cy, 34, 36), 0xD8402A);
            // As tall as the body but narrower, so the paler ellipse reads as a lit middle panel.
            fill(Ellipse(cx, cy, 20, 36), 0xE86A3A);
            fill(RoundRect(cx - 18, cy + 32, cx + 18, cy + 40, 2), 0x3A2A1A);
            fill(Capsule(cx, cy + 40, cx, cy + 58, 2), 0xE8B040);
            break;
        case 1: // fish
            fill(Ellipse(cx - 6, cy, 36, 20), 0xE88A2A);
            fill(Polygon({{cx + 24, cy}, {cx + 50, cy - 22}, {cx + 50, cy + 22}}), 0xD0601E);
            fill(Disc(cx - 26, cy - 5, 4), 0x1A1A2A);
            fill(Capsule(cx - 4, cy - 14, cx + 6, cy + 14, 2), 0xC05018);
            break;
        case 2: // kite
            fill(Polygon({{cx, cy - 52}, {cx + 32, cy - 8}, {cx, cy + 30}, {cx - 32, cy - 8}}), 0x3A7AC8);
            fill(Polygon({{cx, cy - 52}, {cx + 32, cy - 8}, {cx, cy - 8}}), 0xE8C040);
            fill(Polygon({{cx, cy - 8}, {cx - 32, cy - 8}, {cx, cy + 30}}), 0xE8C040);
            fill(Capsule(cx, cy + 30, cx - 10, cy + 60, 1.5f), 0x5A4A3A);
            fill(Disc(cx - 4, cy + 44, 4), 0xD8402A);
            fill(Disc(cx - 9, cy + 56, 4), 0x3A7AC8);
            break;
        case 3: // moon
        {
            const Distance disc = Disc(cx, cy, 38);
            const Distance cut = Disc(cx + 18, cy - 10, 34);
            // A distance is negative inside, so max keeps what is inside disc and outside cut. The
            // point (cx - 30, cy) lies 30 from the disc's centre, within 38, and about 49 from the
            // cut's, beyond 34, so it is painted.
            fill([disc, cut](float px, float py) { return std::max(disc(px, py), -cut(px, py)); }, 0xE8C850);
            fill(Polygon(StarPoints(cx + 28, cy + 26, 9, 4, 5)), 0xE8C850);
            break;
        }
        case 4: // teapot
            fill(Ellipse(cx, cy + 8, 38, 30), 0x4A8A6A);
            fill(Ring(cx + 40, cy + 6, 14, 5), 0x4A8A6A);
            fill(Capsule(cx - 34, cy + 10, cx - 54, cy - 12, 5), 0x4A8A6A);
            fill(Ellipse(cx, cy - 22, 22, 6), 0x2E6A4A);
            fill(Disc(cx, cy - 30, 6), 0x2E6A4A);
            fill(Capsule(cx - 20, cy + 10, cx + 20, cy + 10, 3), 0xE8E0C8);
            break;
        default: // fan
            for (int rib = 0; rib < 7; ++rib)
            {
                // y grows downwards, so angles from 1.1 to 1.9 pi open above the pivot: rib 0
                // rises 18 degrees above the horizontal on the left, rib 3 (1.5 pi) points
                // straight up and rib 6 mirrors rib 0.
                const float a = 3.14159f * (1.1f + 0.8f * static_cast<float>(rib) / 6.0f);
                fill(Capsule(cx, cy + 30, cx + 60 * std::cos(a), cy + 30 + 60 * std::sin(a), 2), 0x6A3A5A);
            }
            fill(
                [cx, cy](float px, float py) {
                    const float dx = px - cx;
                    const float dy = py - (cy + 30);
                    const float r = std::sqrt(dx * dx + dy * dy);
                    // The upper half ring between 18 and 58, opening 36 degrees either side of up.
                    const float angle = std::atan2(dx, -dy);
                    // With its arguments in this order atan2 gives 0 straight up. All three terms
                    // must be negative for a point to be inside; 1.26 radians is about 72 degrees,
                    // as far aside as the outermost ribs. The first two terms are in pixels, the
                    // last in radians.
                    return std::max({r - 58.0f, 18.0f - r, std::fabs(angle) - 1.26f});
                },
                0xC84A6A, 0.9f);
            fill(Disc(cx, cy + 30, 5), 0x3A2A1A);
            break;
        }
    }

    // A strip of 896 x 160: columns 0 to 5 hold the faces in the order of Face's cases, column 6
    // the back.
    Canvas Cards()
    {
        Canvas canvas(kCardW * 7, kCardH);
        for (int n = 0; n < 7; ++n)
        {
            const float x = static_cast<float>(n * kCardW);
            const Distance card = RoundRect(x + 4, 4, x + kCardW - 4, kCardH - 4, 10);
            // The dark card goes down first; the inner one, 4 further in on each side, leaves it
            // showing as a rim.
            canvas.Fill(card, x, 0, x + kCardW, kCardH, Rgb(0x3A2A22));
            const Distance inner = RoundRect(x + 8, 8, x + kCardW - 8, kCardH - 8, 8);
            if (n < 6)
            {
                canvas.Fill(inner, x, 0, x + kCardW, kCardH, Rgb(0xF4EBD2));
                Face(canvas, n, x);
                continue;
            }
            // The back: a dark red field with a lattice of gold diamonds.
            canvas.Fill(inner, x, 0, x + kCardW, kCardH, Rgb(0x7A2A30));
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                {
                    const float px = x + 20 + col * 22.0f;
                    const float py = 22 + row * 20.0f;
                    canvas.Fill(Polygon({{px, py - 7}, {px + 7, py}, {px, py + 7}, {px - 7, py}}), px - 8, py - 8,
                                px + 8, py + 8, Rgb(0xE0B050, 0.8f));
                }
            // Drawn after the lattice because the diamonds reach into it: the lowest row ends at
            // 142 + 7 = 149, past the frame's edge at 148.
            canvas.Fill(Frame(x + 12, 12, x + kCardW - 12, kCardH - 12, 6, 3), x, 0, x + kCardW, kCardH, Rgb(0xE0B050));
        }
        return canvas;
    }

    // The cloth: deep green felt with a lighter middle and a gold border.
    Canvas Cloth()
    {
        // These stay constexpr because the colour lambda below reads them without capturing them.
        constexpr int w = 1024;
        constexpr int h = 640;
        Canvas canvas(w, h);
        canvas.Fill([](float, float) { return -1.0f; }, 0, 0, w, h,
                    [](float x, float y) {
                        const float dx = (x - w / 2.0f) / w;
                        const float dy = (y - h / 2.0f) / h;
                        // dx and dy are fractions of the cloth's size, so the light is an ellipse.
                        // It is fully dark from 1 / 2.2 = 0.45 on, about 465 pixels to the side; a
                        // corner would give 1.56, hence the min.
                        return Mix(Rgb(0x2E6A46), Rgb(0x163A26), std::min(1.0f, 2.2f * std::sqrt(dx * dx + dy * dy)));
                    });
        canvas.Fill(Frame(24, 24, w - 24, h - 24, 20, 6), 0, 0, w, h, Rgb(0xC8A040));
        return canvas;
    }

    // A cup (left 256 x 256) and the pearl (right 128 x 128 at the top).
    Canvas CupAndPearl()
    {
        Canvas canvas(384, 256);
        canvas.Fill(Ellipse(128, 236, 100, 14), 0, 200, 256, 256, Rgb(0x000000, 0.35f));
        // The farthest edge from the light line at x = 110 is 226, which gives 116 / 120, so the
        // blend needs no clamp.
        canvas.Fill(Polygon({{60, 40}, {196, 40}, {226, 226}, {30, 226}}), 20, 30, 236, 236,
                    [](float x, float) { return Mix(Rgb(0xB06A3A), Rgb(0x6A3A1E), std::fabs(x - 110) / 120.0f); });
        canvas.Fill(Ellipse(128, 40, 68, 14), 56, 22, 200, 58, Rgb(0x8A4A26));
        canvas.Fill(RoundRect(26, 206, 230, 230, 8), 20, 200, 236, 236, Rgb(0x5A2E16));
        canvas.Fill(Capsule(80, 70, 70, 190, 6), 60, 60, 90, 200, Rgb(0xFFFFFF, 0.18f));
        canvas.Fill(Disc(320, 64, 40), 272, 16, 368, 112, [](float x, float y) {
            // The highlight sits up and left of the pearl's centre. The far rim is about 58 away
            // from it, more than 52, so the min is needed.
            const float d = std::sqrt((x - 308) * (x - 308) + (y - 50) * (y - 50)) / 52.0f;
            return Mix(Rgb(0xFFFFFF), Rgb(0xC8C0D8), std::min(1.0f, d));
        });
        return canvas;
    }
}

// The file names are appended directly, so folder must end with a separator. Each SavePng stands
// before "&& ok", so one failure does not keep the later pictures from being written.
bool DrawCardsAndCups(const std::string& folder)
{
    bool ok = Cards().SavePng(folder + "memory_cards.png");
    ok = Cloth().SavePng(folder + "shell_cloth.png") && ok;
    return CupAndPearl().SavePng(folder + "shell_cups.png") && ok;
}
