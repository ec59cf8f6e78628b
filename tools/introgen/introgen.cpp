// Makes the intro video "intro.wmv": about three seconds at 25 frames a second, 640 x 480. Tiles of
// the classic set fall onto a dark green cloth, column by column, and settle into the letters of the
// product name (DejaVu Sans Bold); a light runs once across them, and a chime of three tones rings
// as they settle.
//
//   introgen FONTS_FOLDER OUTPUT_FILE PRODUCT_NAME
//
// With --fixture it writes the small red-then-blue video the tests play instead (the fuzz seeds).
#include "AsfWriter.h"

#include "../drawkit/DrawKit.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace
{
    using DrawKit::Canvas;
    using DrawKit::Colour;
    using DrawKit::Rgb;

    constexpr int kWidth = 640;
    constexpr int kHeight = 480;
    constexpr int kFramesPerSecond = 25;
    // 75 pictures at 25 a second make three seconds.
    constexpr int kFrames = 75;
    // Divides evenly by the picture rate, 1764 samples a picture, so main can cut the chime
    // without a remainder.
    constexpr int kSampleRate = 44100;

    // A tile's cell in the letters.
    constexpr float kCellWidth = 10.0f;
    constexpr float kCellHeight = 13.0f;
    // The last tile starts before 1.6 s, so it lands before 2.15 s and has finished its bounce
    // before 2.25 s. Longer times here, or later starts in letterTiles, would run into the shine
    // and the chime.
    constexpr float kFallSeconds = 0.55f;
    constexpr float kBounceSeconds = 0.1f;
    constexpr float kShineStart = 2.2f;
    constexpr float kShineSeconds = 0.5f;
    // The chime's tones (C6, E6, G6) and when each rings.
    constexpr float kTones[3][2] = {{1046.5f, 2.05f}, {1318.5f, 2.2f}, {1568.0f, 2.35f}};

    // The classic set's colours.
    const Colour kBodyTop = Rgb(0xFBF5E4);
    const Colour kBodyBottom = Rgb(0xE9DCBC);
    const Colour kBorder = Rgb(0x8A7651);
    const Colour kSide = Rgb(0xD8C8A0);
    // Tile::mark indexes this array; letterTiles picks from 0 to 3, so a change in its length
    // needs a change there too.
    const Colour kMarks[] = {Rgb(0xC23126), Rgb(0x23804B), Rgb(0x1D4F9E), Rgb(0xD4A21A)};

    // The same numbers on every build.
    float hashed(uint32_t seed)
    {
        // Shifts and multiplications spread each seed bit over the whole word; unsigned overflow
        // simply wraps. A seed of 0 would stay 0, but letterTiles starts at 1.
        seed ^= seed >> 16;
        seed *= 0x7feb352dU;
        seed ^= seed >> 15;
        seed *= 0x846ca68bU;
        seed ^= seed >> 16;
        // 24 bits fit a float exactly. The result runs from 0 to 1 with both ends included, which
        // callers that turn it into an index must allow for.
        return static_cast<float>(seed & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
    }

    struct Tile
    {
        float x, y;      // the settled top-left corner
        float startY;    // where it enters
        float startTime; // when it starts to fall
        int mark;
    };

    Canvas cloth()
    {
        Canvas canvas(kWidth, kHeight);
        const Colour middle = Rgb(0x1F5E36);
        const Colour edge = Rgb(0x0B2615);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const float dx = (static_cast<float>(x) - kWidth / 2.0f) / (kWidth / 2.0f);
                const float dy = (static_cast<float>(y) - kHeight / 2.0f) / (kHeight / 2.0f);
                // The middle of a side has a squared distance of 1 and gets 0.55 of the edge
                // colour; a corner has 2, which gives 1.1 and is capped at 1.
                const float fade = std::min(1.0f, 0.55f * (dx * dx + dy * dy));
                Colour colour = DrawKit::Mix(middle, edge, fade);
                // The weave: a faint cross-hatch.
                const float weave = ((x + y) % 4 == 0 ? 0.03f : 0.0f) + ((x - y + 4096) % 4 == 0 ? 0.03f : 0.0f);
                // Where both diagonals meet, weave is 0.06: green rises by that much, red and blue
                // by half, so the threads stay greenish.
                colour.r += weave * 0.5f;
                colour.g += weave;
                colour.b += weave * 0.5f;
                canvas.Blend(x, y, colour, 1.0f);
            }
        return canvas;
    }

    // The cells of the letters: the product name drawn as large as fits, sampled on the tile grid.
    std::vector<Tile> letterTiles(DrawKit::Fonts& fonts, const std::u32string& name)
    {
        // Tries sizes from large to small and returns at the first that fits, with a fresh mask
        // each time.
        for (int pixels = 190; pixels >= 40; pixels -= 10)
        {
            Canvas mask(kWidth, kHeight);
            fonts.DrawText(mask, true, name, pixels, kWidth / 2.0f, kHeight / 2.0f - 10.0f, Rgb(0xFFFFFF));
            // Starts inverted, so that the first inked pixel sets both ends; right stays at -1
            // when nothing was drawn.
            int left = kWidth, right = -1;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (mask.At(x, y).a > 0.0f)
                    {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            // Ink may span at most 580 of the 640 pixels, about 30 free on each side when centred.
            // Otherwise the next smaller size is tried.
            if (right < 0 || right - left > kWidth - 60)
                continue;
            std::vector<Tile> tiles;
            for (float y = 0.0f; y + kCellHeight <= kHeight; y += kCellHeight)
                for (float x = 0.0f; x + kCellWidth <= kWidth; x += kCellWidth)
                {
                    // A cell becomes a tile when its middle pixel is at least half covered. The
                    // first cell looks at pixel (5, 6), as 6.5 is cut to 6.
                    const auto cx = static_cast<int>(x + kCellWidth / 2.0f);
                    const auto cy = static_cast<int>(y + kCellHeight / 2.0f);
                    if (mask.At(cx, cy).a < 0.5f)
                        continue;
                    // Counts only accepted cells. Each tile uses three seeds of its own: 1 to 3
                    // for the first, 4 to 6 for the second.
                    const auto index = static_cast<uint32_t>(tiles.size());
                    const float across = (x - static_cast<float>(left)) / static_cast<float>(right - left + 1);
                    // Starts 20 to 160 pixels above the picture, more than a tile's height, so it
                    // enters from out of sight. The start time grows from about 0.1 s at the left
                    // by up to 1.25 s, plus up to 0.25 s of scatter. The last % 4 matters when
                    // hashed gives exactly 1, which would otherwise make mark 4.
                    tiles.push_back({x, y, -20.0f - 140.0f * hashed(index * 3 + 1),
                                     0.1f + 1.25f * across + 0.25f * hashed(index * 3 + 2),
                                     static_cast<int>(hashed(index * 3 + 3) * 4.0f) % 4});
                }
            if (!tiles.empty())
                return tiles;
        }
        throw std::runtime_error("the product name does not fit the picture");
    }

    // Where a tile's top edge is at a time, or nothing before it enters.
    bool tileTop(const Tile& tile, float time, float& top)
    {
        // A negative value means the tile has not started; top is then left untouched, so callers
        // must check the result first.
        const float since = time - tile.startTime;
        if (since < 0.0f)
            return false;
        // The phases join without a jump: the fall ends at tile.y, and the bounce is half a sine
        // wave that leaves tile.y, rises 3 pixels after 0.05 s and comes back.
        if (since < kFallSeconds)
        {
            const float u = since / kFallSeconds;
            // Squaring u makes the fall speed up: from -100 to 200, the tile is only at -25 after
            // half the time.
            top = tile.startY + (tile.y - tile.startY) * u * u;
        }
        else if (since < kFallSeconds + kBounceSeconds)
            top = tile.y - 3.0f * std::sin(std::numbers::pi_v<float> * (since - kFallSeconds) / kBounceSeconds);
        else
            top = tile.y;
        return true;
    }

    void drawTile(Canvas& canvas, const Tile& tile, float top, float shine)
    {
        // The body is 8 by 11 in a cell of 10 by 13. The rest leaves room for the side, shifted by
        // 1, and the shadow, shifted by 2.
        const float x0 = tile.x + 0.5f;
        const float y0 = top + 0.5f;
        const float x1 = tile.x + kCellWidth - 1.5f;
        const float y1 = top + kCellHeight - 1.5f;
        // Painted from back to front: shadow, side, body, border, mark. Each covers part of the
        // one before, so the order matters.
        canvas.Fill(DrawKit::RoundRect(x0 + 2.0f, y0 + 2.0f, x1 + 2.0f, y1 + 2.0f, 1.5f), x0, y0, x1 + 3.0f, y1 + 3.0f,
                    Rgb(0x000000, 0.35f));
        canvas.Fill(DrawKit::RoundRect(x0 + 1.0f, y0 + 1.0f, x1 + 1.0f, y1 + 1.0f, 1.5f), x0, y0, x1 + 2.0f, y1 + 2.0f,
                    kSide);
        canvas.Fill(DrawKit::RoundRect(x0, y0, x1, y1, 1.5f), x0, y0, x1, y1, [&](float, float y) {
            // The share of the lower colour goes from 0 at the top edge to 1 at the bottom.
            const Colour body = DrawKit::Mix(kBodyTop, kBodyBottom, (y - y0) / (y1 - y0));
            return DrawKit::Mix(body, Rgb(0xFFFFFF), shine);
        });
        canvas.Fill(DrawKit::Frame(x0, y0, x1, y1, 1.5f, 0.8f), x0, y0, x1, y1, kBorder);
        const float cx = (x0 + x1) / 2.0f;
        const float cy = (y0 + y1) / 2.0f;
        // The mark takes only 0.6 of the shine, at most 0.39, so its colour still shows under the
        // light.
        canvas.Fill(DrawKit::Disc(cx, cy, 1.6f), cx - 2.0f, cy - 2.0f, cx + 2.0f, cy + 2.0f,
                    DrawKit::Mix(kMarks[tile.mark], Rgb(0xFFFFFF), shine * 0.6f));
    }

    // How much the light running over the letters brightens a tile at a time.
    float shineAt(float x, float left, float right, float time)
    {
        const float u = (time - kShineStart) / kShineSeconds;
        if (u < 0.0f || u > 1.0f)
            return 0.0f;
        // The band starts 60 pixels before the letters and ends 60 past them. As its light reaches
        // only 40, no tile is lit at either end and the shine neither pops in nor cuts off.
        const float band = left - 60.0f + (right - left + 120.0f) * u;
        const float distance = std::fabs(x - band);
        // Falls off evenly from 0.65 in the band's middle; 20 pixels away it is 0.325.
        return distance > 40.0f ? 0.0f : 0.65f * (1.0f - distance / 40.0f);
    }

    std::vector<float> chime()
    {
        // 132,300 samples, the length of all the pictures. Multiplying before dividing keeps the
        // count exact.
        std::vector<float> samples(static_cast<size_t>(kSampleRate) * kFrames / kFramesPerSecond, 0.0f);
        for (const auto& [frequency, at] : kTones)
        {
            const auto first = static_cast<size_t>(at * kSampleRate);
            // Each tone rings on to the end and is added to those before it; encodeSound limits
            // the sum.
            for (size_t i = first; i < samples.size(); ++i)
            {
                const float t = static_cast<float>(i - first) / kSampleRate;
                // Rises over 5 ms to soften the strike, then dies away, halving about every 0.2 s.
                const float envelope = std::min(1.0f, t / 0.005f) * std::exp(-3.5f * t);
                const float phase = 2.0f * std::numbers::pi_v<float> * frequency * t;
                // A bell's partials, the higher ones dying sooner.
                samples[i] += 0.22f * envelope *
                              (std::sin(phase) + 0.4f * std::exp(-6.0f * t) * std::sin(2.76f * phase) +
                               0.2f * std::exp(-10.0f * t) * std::sin(5.4f * phase));
            }
        }
        return samples;
    }
}

int main(int argc, char** argv)
{
    // Checked before the argument count, because this form has one argument fewer than the usual
    // one.
    if (argc == 3 && std::string(argv[1]) == "--fixture")
    {
        try
        {
            IntroGen::WriteFixtureVideo(argv[2]);
            return 0;
        }
        catch (const std::exception& failure)
        {
            std::fprintf(stderr, "introgen: %s\n", failure.what());
            return 1;
        }
    }
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: introgen FONTS_FOLDER OUTPUT_FILE PRODUCT_NAME\n"
                             "       introgen --fixture OUTPUT_FILE\n");
        // Wrong usage exits with 2, a failure while working with 1.
        return 2;
    }
    try
    {
        DrawKit::Fonts fonts(argv[1]);
        const std::string product = argv[3];
        // Widens byte by byte, one character for each byte, so the name is expected in plain
        // ASCII.
        const std::u32string name(product.begin(), product.end());
        const std::vector<Tile> tiles = letterTiles(fonts, name);
        // The outer edges of the tiles, not of the drawn text, bound the path of the shine.
        float left = kWidth, right = 0.0f;
        for (const Tile& tile : tiles)
        {
            left = std::min(left, tile.x);
            right = std::max(right, tile.x + kCellWidth);
        }

        // Opens the output file, so it comes after letterTiles: a name that does not fit throws
        // before the file is touched.
        IntroGen::AsfWriter writer(argv[2], kWidth, kHeight, kFramesPerSecond, kSampleRate);
        const Canvas background = cloth();
        const std::vector<float> sound = chime();
        const size_t samplesPerFrame = sound.size() / kFrames;
        std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const float time = static_cast<float>(frame) / kFramesPerSecond;
            // The cloth is computed once and copied for each picture, which also wipes the tiles
            // of the picture before.
            Canvas canvas = background;
            // The lower ones first, so that a falling tile passes in front of the settled ones.
            for (const Tile& tile : tiles)
            {
                float top = 0.0f;
                // Half a pixel of tolerance counts as settled. A tile high in its bounce fails
                // this and is drawn in the second pass; the two tests are opposites, so each
                // entered tile is drawn once.
                if (tileTop(tile, time, top) && top >= tile.y - 0.5f)
                    drawTile(canvas, tile, top, shineAt(tile.x, left, right, time));
            }
            for (const Tile& tile : tiles)
            {
                float top = 0.0f;
                // Moving tiles get no shine, even if the light is already passing.
                if (tileTop(tile, time, top) && top < tile.y - 0.5f)
                    drawTile(canvas, tile, top, 0.0f);
            }
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const Colour& c = canvas.At(x, y);
                    uint8_t* out = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
                    // Limited first, since a value outside 0 to 255 would wrap around in a byte;
                    // lround takes the nearest step instead of cutting down.
                    out[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
                    out[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
                    out[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
                }
            writer.AddPicture(rgb.data());
            // Each picture brings its own 1764 samples, which keeps both streams level in the
            // muxer.
            writer.AddSound(sound.data() + samplesPerFrame * static_cast<size_t>(frame), samplesPerFrame);
        }
        // Called inside the try, so that a failure while draining or writing the index is reported
        // and gives exit code 1.
        writer.Finish();
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "introgen: %s\n", failure.what());
        return 1;
    }
    return 0;
}
