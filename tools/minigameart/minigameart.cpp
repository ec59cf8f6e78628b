// Draws the minigames' pictures: the study at dusk with its hidden objects (each in a look that
// blends into the room and a found look with a glowing outline, and an icon for the list), the
// sleeping cat and the banner of a won picture; and, given the font folder, the picture
// minigames' pictures.
#include "../drawkit/DrawKit.h"
#include "CardsAndCups.h"
#include "PictureKinds.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
    using namespace DrawKit;

    // A shape made of parts, each with its own colour; the outline of the union glows.
    struct Part
    {
        Distance distance;
        Colour colour;
    };
    using Shape = std::vector<Part>;

    Distance Union(const Shape& shape)
    {
        return [shape](float x, float y) {
            float d = 1e9f;
            for (const Part& part : shape)
                d = std::min(d, part.distance(x, y));
            return d;
        };
    }

    Distance Grown(const Distance& distance, float by)
    {
        return [distance, by](float x, float y) { return distance(x, y) - by; };
    }

    // The eight objects in a cell of 128 texels whose top left is (x, y); light and dark are the
    // two colours of the look.
    Shape Object(int which, float x, float y, const Colour& light, const Colour& dark)
    {
        const float cx = x + 64.0f;
        const float cy = y + 64.0f;
        switch (which)
        {
        case 0: // key
            return {{Ring(cx - 28, cy, 16, 9), light},
                    {Capsule(cx - 12, cy, cx + 40, cy, 5), light},
                    {RoundRect(cx + 22, cy, cx + 30, cy + 16, 2), dark},
                    {RoundRect(cx + 34, cy, cx + 42, cy + 12, 2), dark}};
        case 1: // quill
            return {{Polygon({{cx - 34, cy + 36},
                              {cx + 10, cy - 30},
                              {cx + 36, cy - 44},
                              {cx + 24, cy - 14},
                              {cx - 26, cy + 40}}),
                     light},
                    {Capsule(cx - 40, cy + 46, cx + 28, cy - 38, 2.5f), dark}};
        case 2: // pocket watch
            return {{Ring(cx, cy - 44, 8, 4), dark},
                    {Disc(cx, cy + 6, 38), dark},
                    {Disc(cx, cy + 6, 31), light},
                    {Capsule(cx, cy + 6, cx, cy - 16, 2.5f), dark},
                    {Capsule(cx, cy + 6, cx + 16, cy + 12, 2.5f), dark}};
        case 3: // teacup
            return {{Ellipse(cx, cy + 34, 50, 9), dark},
                    {Polygon({{cx - 38, cy - 18}, {cx + 30, cy - 18}, {cx + 20, cy + 30}, {cx - 28, cy + 30}}), light},
                    {Ring(cx + 34, cy, 12, 6), light},
                    {Ellipse(cx - 4, cy - 18, 34, 5), dark}};
        case 4: // magnifier
            return {{Capsule(cx + 16, cy + 16, cx + 46, cy + 46, 7), dark},
                    {Ring(cx - 10, cy - 10, 30, 8), light},
                    {Disc(cx - 10, cy - 10, 26), Colour{light.r, light.g, light.b, 0.35f}}};
        case 5: // candle
            return {{Ellipse(cx, cy + 46, 34, 8), dark},
                    {RoundRect(cx - 14, cy - 24, cx + 14, cy + 46, 4), light},
                    {Capsule(cx, cy - 30, cx, cy - 24, 1.5f), dark},
                    {Polygon({{cx, cy - 58}, {cx + 9, cy - 38}, {cx, cy - 30}, {cx - 9, cy - 38}}), light}};
        case 6: // compass
            return {{Disc(cx, cy, 44), dark},
                    {Disc(cx, cy, 37), light},
                    {Polygon({{cx, cy - 32}, {cx + 7, cy}, {cx, cy + 32}, {cx - 7, cy}}), dark},
                    {Disc(cx, cy, 4), light}};
        default: // coin
            return {{Disc(cx, cy, 36), dark}, {Disc(cx, cy, 30), light}, {Ring(cx, cy, 20, 3), dark}};
        }
    }

    void Draw(Canvas& canvas, const Shape& shape, float x, float y)
    {
        for (const Part& part : shape)
            canvas.Fill(part.distance, x, y, x + 128, y + 128, part.colour);
    }

    struct Look
    {
        Colour light;
        Colour dark;
    };

    // The found looks: each object in its own clear colours.
    const Look kFound[8] = {{Rgb(0xE8C15A), Rgb(0x8A6A1E)}, {Rgb(0xF2F0E6), Rgb(0x3C5A8C)},
                            {Rgb(0xF6E7B0), Rgb(0xB08A2E)}, {Rgb(0xF4F4FA), Rgb(0x5A7FC0)},
                            {Rgb(0xBFE3F2), Rgb(0x6B4A2A)}, {Rgb(0xFFF1D0), Rgb(0xC0602A)},
                            {Rgb(0xE9DFC8), Rgb(0xA03030)}, {Rgb(0xF0C850), Rgb(0x9A7420)}};

    // The hidden looks: the room's own dusky browns and violets, a shade apart from where the
    // object lies.
    const Look kHidden[8] = {{Rgb(0x6A5048, 0.9f), Rgb(0x4C3A36, 0.9f)}, {Rgb(0x7A6A72, 0.9f), Rgb(0x54464E, 0.9f)},
                             {Rgb(0x6E5A50, 0.9f), Rgb(0x4E3E38, 0.9f)}, {Rgb(0x7C6E78, 0.9f), Rgb(0x5A4C58, 0.9f)},
                             {Rgb(0x5E5668, 0.8f), Rgb(0x443C4C, 0.9f)}, {Rgb(0x8A7060, 0.9f), Rgb(0x5C4636, 0.9f)},
                             {Rgb(0x6C5A54, 0.9f), Rgb(0x4A3A36, 0.9f)}, {Rgb(0x7A6248, 0.9f), Rgb(0x544230, 0.9f)}};

    // Row 0 hidden, row 1 found with a glow, row 2 the list's icons (pale silhouettes).
    Canvas Objects()
    {
        Canvas canvas(1024, 384);
        for (int i = 0; i < 8; ++i)
        {
            const float x = static_cast<float>(i * 128);
            Draw(canvas, Object(i, x, 0, kHidden[i].light, kHidden[i].dark), x, 0);
            const Shape found = Object(i, x, 128, kFound[i].light, kFound[i].dark);
            const Distance outline = Union(found);
            canvas.Fill(Grown(outline, 9), x, 128, x + 128, 256, Rgb(0xFFE680, 0.35f));
            canvas.Fill(Grown(outline, 4), x, 128, x + 128, 256, Rgb(0xFFF2B0, 0.9f));
            Draw(canvas, found, x, 128);
            const Shape icon = Object(i, x, 256, Rgb(0xF4EBD8), Rgb(0xF4EBD8));
            canvas.Fill(Grown(Union(icon), 3), x, 256, x + 128, 384, Rgb(0x2A2030, 0.8f));
            canvas.Fill(Union(icon), x, 256, x + 128, 384, Rgb(0xF4EBD8));
        }
        return canvas;
    }

    // The study at dusk: a violet wall, a window on the sunset above a desk, shelves of books on
    // both sides, a rug on the boards.
    Canvas Study()
    {
        constexpr int w = 1024;
        constexpr int h = 640;
        Canvas canvas(w, h);
        const auto all = [](float, float) { return -1.0f; };
        canvas.Fill(all, 0, 0, w, h, [](float, float y) {
            return Mix(Rgb(0x3A2C48), Rgb(0x5A3E4E), std::clamp(y / (h * 0.7f), 0.0f, 1.0f));
        });
        // The floor boards.
        canvas.Fill(RoundRect(-10, 460, w + 10, h + 10, 0), 0, 460, w, h,
                    [](float, float y) { return Mix(Rgb(0x4A3226), Rgb(0x2E1E18), (y - 460) / 180.0f); });
        for (int i = 0; i < 9; ++i)
            canvas.Fill(Capsule(0, 480.0f + i * 20.0f, w, 480.0f + i * 20.0f, 0.8f), 0, 470, w, h, Rgb(0x20140E, 0.5f));
        // The window with the sunset and its cross.
        canvas.Fill(RoundRect(372, 60, 652, 300, 8), 360, 50, 664, 310, Rgb(0x2A1E28));
        canvas.Fill(RoundRect(384, 72, 640, 288, 4), 384, 72, 640, 288, [](float, float y) {
            return Mix(Mix(Rgb(0x30406E), Rgb(0xE07A50), (y - 72) / 216.0f), Rgb(0xF4B860),
                       std::clamp((y - 200) / 88.0f, 0.0f, 1.0f));
        });
        canvas.Fill(Disc(560, 250, 30), 520, 210, 600, 290, Rgb(0xFFD890, 0.8f));
        canvas.Fill(RoundRect(506, 72, 518, 288, 0), 500, 72, 520, 288, Rgb(0x2A1E28));
        canvas.Fill(RoundRect(384, 174, 640, 186, 0), 384, 170, 640, 190, Rgb(0x2A1E28));
        // The desk under it.
        canvas.Fill(RoundRect(330, 340, 694, 364, 4), 320, 330, 700, 370, Rgb(0x6A4630));
        canvas.Fill(RoundRect(350, 364, 380, 500, 2), 340, 360, 390, 510, Rgb(0x553826));
        canvas.Fill(RoundRect(644, 364, 674, 500, 2), 640, 360, 680, 510, Rgb(0x553826));
        // Shelves with books on both sides.
        for (const float left : {40.0f, 780.0f})
        {
            canvas.Fill(RoundRect(left, 40, left + 204, 440, 4), left - 4, 36, left + 208, 444, Rgb(0x3E2A22));
            for (int shelf = 0; shelf < 4; ++shelf)
            {
                const float y = 130.0f + shelf * 100.0f;
                canvas.Fill(RoundRect(left, y, left + 204, y + 10, 1), left, y, left + 204, y + 10, Rgb(0x5A3C2C));
                float x = left + 10;
                for (int book = 0; x < left + 180; ++book)
                {
                    const float bw = 12.0f + static_cast<float>((book * 7 + shelf * 5) % 11);
                    const float bh = 60.0f + static_cast<float>((book * 13 + shelf * 3) % 25);
                    const uint32_t colours[5] = {0x6E3A3A, 0x3A4E6E, 0x5A6A3A, 0x7A5A2A, 0x4E3A5E};
                    canvas.Fill(RoundRect(x, y - bh, x + bw, y, 1.5f), x, y - bh, x + bw, y,
                                Rgb(colours[(book + shelf) % 5], 0.85f));
                    x += bw + 3.0f;
                }
            }
        }
        // The rug.
        canvas.Fill(Ellipse(512, 560, 300, 60), 200, 490, 824, 630, Rgb(0x7A3040));
        canvas.Fill(Ellipse(512, 560, 270, 48), 230, 500, 794, 620, Rgb(0x9A5048));
        canvas.Fill(Ellipse(512, 560, 180, 28), 320, 520, 704, 600, Rgb(0x7A3040));
        return canvas;
    }

    // The cat curled up asleep (top), and with an eye open (bottom).
    Canvas Cat()
    {
        Canvas canvas(256, 256);
        for (int row = 0; row < 2; ++row)
        {
            const float y = row * 128.0f;
            const Colour fur = Rgb(0x8A6A5A);
            canvas.Fill(Capsule(40, y + 100, 200, y + 104, 10), 0, y, 256, y + 128, Rgb(0x6A4E42));
            canvas.Fill(Ellipse(120, y + 84, 84, 36), 30, y + 40, 210, y + 128, fur);
            canvas.Fill(Disc(186, y + 70, 28), 150, y + 36, 220, y + 104, fur);
            canvas.Fill(Polygon({{166, y + 54}, {172, y + 30}, {184, y + 48}}), 160, y + 26, 190, y + 60, fur);
            canvas.Fill(Polygon({{192, y + 46}, {206, y + 28}, {210, y + 54}}), 186, y + 26, 214, y + 60, fur);
            if (row == 0)
            {
                canvas.Fill(Capsule(174, y + 70, 182, y + 72, 1.5f), 170, y + 64, 186, y + 78, Rgb(0x2A1E1A));
                canvas.Fill(Capsule(192, y + 72, 200, y + 70, 1.5f), 188, y + 64, 204, y + 78, Rgb(0x2A1E1A));
            }
            else
            {
                canvas.Fill(Ellipse(178, y + 70, 5, 4), 170, y + 64, 186, y + 78, Rgb(0xC8E070));
                canvas.Fill(Capsule(192, y + 72, 200, y + 70, 1.5f), 188, y + 64, 204, y + 78, Rgb(0x2A1E1A));
            }
        }
        return canvas;
    }

    // A ribbon with folded ends for the won picture's text.
    Canvas Banner()
    {
        Canvas canvas(512, 128);
        canvas.Fill(Polygon({{0, 40}, {60, 40}, {60, 110}, {0, 110}, {24, 75}}), 0, 30, 70, 120, Rgb(0x8A2A2A));
        canvas.Fill(Polygon({{512, 40}, {452, 40}, {452, 110}, {512, 110}, {488, 75}}), 440, 30, 512, 120,
                    Rgb(0x8A2A2A));
        canvas.Fill(RoundRect(40, 18, 472, 98, 10), 36, 14, 476, 102,
                    [](float, float y) { return Mix(Rgb(0xD04A3A), Rgb(0xA02C2C), (y - 18) / 80.0f); });
        canvas.Fill(Frame(48, 26, 464, 90, 6, 3), 44, 22, 468, 94, Rgb(0xF4D27A));
        return canvas;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: minigameart <folder> [<font folder>]\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    bool ok = Study().SavePng(folder + "study.png");
    ok = Objects().SavePng(folder + "study_objects.png") && ok;
    ok = Cat().SavePng(folder + "study_cat.png") && ok;
    ok = Banner().SavePng(folder + "study_banner.png") && ok;
    ok = DrawCardsAndCups(folder) && ok;
    if (argc > 2)
        ok = DrawPictureKinds(folder, argv[2]) && ok;
    if (!ok)
        std::fprintf(stderr, "minigameart: could not write the pictures\n");
    return ok ? 0 : 1;
}
