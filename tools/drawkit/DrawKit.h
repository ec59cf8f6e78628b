/*
 * Shapes are plain functions from a point to a signed distance, and Canvas turns them into pixels.
 * Fill samples such a function within a box, and its coverage goes to Blend, the one place where
 * colours are composed. Glyph bitmaps from Fonts and halved canvases from DrawHalf reach the
 * texels through Blend too, while Copy overwrites them directly. Colours stay unrounded floats
 * until SavePng turns them into bytes. Coordinates are in texels with y growing downwards.
 */
#pragma once

// What the content generators draw with: straight-alpha float canvases filled through signed
// distances, anti-aliased by supersampling, saved as PNG; and the DejaVu faces of the build's Fonts
// folder through FreeType, failing with the code point when a face lacks a glyph.
#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace DrawKit
{
    // Samples per texel along each axis.
    constexpr int kSamples = 4;

    // Channels are meant to run from 0 to 1, but nothing enforces that before SavePng clamps them.
    // The default is opaque black, so a transparent start has to be asked for.
    struct Colour
    {
        float r = 0, g = 0, b = 0, a = 1;
    };

    // Takes 0xRRGGBB and ignores the top byte: 0xFF8000 gives r = 1, g = 128/255 (about 0.5) and b
    // = 0.
    constexpr Colour Rgb(uint32_t rgb, float a = 1.0f)
    {
        return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
                static_cast<float>(rgb & 255) / 255.0f, a};
    }

    // t is not clamped, so values outside 0 to 1 run on past a or b. Alpha is interpolated like
    // the other channels and does not weight them.
    inline Colour Mix(const Colour& a, const Colour& b, float t)
    {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    // ---- drawing ----

    using Distance = std::function<float(float, float)>;

    // A picture in straight-alpha floats, the top row first.
    class Canvas
    {
    public:
        // Fully transparent.
        Canvas(int width, int height)
            : width(width), height(height), texels(static_cast<size_t>(width * height), Colour{0, 0, 0, 0})
        {
        }

        int Width() const { return width; }
        int Height() const { return height; }
        // Unlike Blend, this has no bounds check; x and y must lie on the canvas.
        const Colour& At(int x, int y) const { return texels[static_cast<size_t>(x + y * width)]; }

        // Composes colour over one texel with the given coverage.
        void Blend(int x, int y, const Colour& colour, float coverage)
        {
            // Texels off the canvas are skipped silently, which lets glyphs and halved pictures
            // overhang its edges.
            if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0.0f)
                return;
            Colour& dst = texels[static_cast<size_t>(x + y * width)];
            // An opaque colour at coverage 0.5 over an opaque texel gives srcA 0.5, outA 1 and
            // keep 0.5, an even mix. Over a transparent texel keep is 0 and outA 0.5, so the
            // colour arrives undimmed with alpha 0.5.
            const float srcA = colour.a * coverage;
            const float outA = srcA + dst.a * (1.0f - srcA);
            if (outA <= 0.0f)
                return;
            // The sums below are weighted by alpha; dividing them by outA brings them back to
            // straight alpha. Without that, soft edges over transparency would turn dark.
            const float keep = dst.a * (1.0f - srcA);
            dst.r = (colour.r * srcA + dst.r * keep) / outA;
            dst.g = (colour.g * srcA + dst.g * keep) / outA;
            dst.b = (colour.b * srcA + dst.b * keep) / outA;
            dst.a = outA;
        }

        // Fills where the distance is at most 0, within the box, each texel by its share of
        // samples inside; paint gives the colour at a point.
        void Fill(const Distance& distance, float x0, float y0, float x1, float y1,
                  const std::function<Colour(float, float)>& paint)
        {
            // The box is widened by one texel and cut to the canvas; right and bottom are
            // exclusive. It limits the work as well as the shape: whatever part of the shape lies
            // further out is not drawn.
            const int left = std::max(0, static_cast<int>(std::floor(x0)) - 1);
            const int top = std::max(0, static_cast<int>(std::floor(y0)) - 1);
            const int right = std::min(width, static_cast<int>(std::ceil(x1)) + 1);
            const int bottom = std::min(height, static_cast<int>(std::ceil(y1)) + 1);
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                {
                    // With four samples per axis the points sit at 1/8, 3/8, 5/8 and 7/8 of the
                    // texel, so coverage moves in steps of 1/16. Eight samples inside give 0.5.
                    int inside = 0;
                    for (int sy = 0; sy < kSamples; ++sy)
                        for (int sx = 0; sx < kSamples; ++sx)
                            if (distance(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples,
                                         static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) <= 0.0f)
                                ++inside;
                    // paint is asked once per touched texel, at its centre, even where that centre
                    // lies just outside the shape.
                    if (inside > 0)
                        Blend(x, y, paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f),
                              static_cast<float>(inside) / (kSamples * kSamples));
                }
        }

        void Fill(const Distance& distance, float x0, float y0, float x1, float y1, const Colour& colour)
        {
            // Capturing by reference is enough, because the other Fill has finished with the
            // lambda before this call returns.
            Fill(distance, x0, y0, x1, y1, [&colour](float, float) { return colour; });
        }

        // The other canvas halved in both directions, drawn with its top left at (x, y).
        void DrawHalf(const Canvas& other, int x, int y)
        {
            // Each 2 x 2 block becomes one texel; an odd last row or column is left out.
            for (int oy = 0; oy + 1 < other.height; oy += 2)
                for (int ox = 0; ox + 1 < other.width; ox += 2)
                {
                    // Colours are summed weighted by alpha so that transparent texels do not tint
                    // the result. One opaque red texel and three clear ones give pure red at
                    // coverage 1/4.
                    Colour sum{0, 0, 0, 0};
                    for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
                    {
                        const Colour& c = other.At(ox + dx, oy + dy);
                        sum.r += c.r * c.a;
                        sum.g += c.g * c.a;
                        sum.b += c.b * c.a;
                        sum.a += c.a;
                    }
                    if (sum.a <= 0.0f)
                        continue;
                    Blend(x + ox / 2, y + oy / 2, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, 1.0f}, sum.a / 4.0f);
                }
        }

        // Replaces texels, alpha included, instead of blending. The other canvas must fit entirely
        // at (x, y), since nothing is clipped: a column past the right edge would land in the next
        // row.
        void Copy(const Canvas& other, int x, int y)
        {
            for (int oy = 0; oy < other.height; ++oy)
                for (int ox = 0; ox < other.width; ++ox)
                    texels[static_cast<size_t>(x + ox + (y + oy) * width)] = other.At(ox, oy);
        }

        bool SavePng(const std::string& path) const
        {
            FIBITMAP* bitmap =
                FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
            if (!bitmap)
                return false;
            // Clamping comes first, as a value beyond 1 would otherwise wrap round in a byte. 0.5
            // becomes 127.5 and rounds to 128.
            const auto byte = [](float v) {
                return static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            for (int y = 0; y < height; ++y)
            {
                // FreeImage keeps the bottom row first, so the rows are written in reverse.
                BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
                for (int x = 0; x < width; ++x, row += 4)
                {
                    const Colour& c = At(x, y);
                    row[FI_RGBA_RED] = byte(c.r);
                    row[FI_RGBA_GREEN] = byte(c.g);
                    row[FI_RGBA_BLUE] = byte(c.b);
                    row[FI_RGBA_ALPHA] = byte(c.a);
                }
            }
            const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
            FreeImage_Unload(bitmap);
            return saved;
        }

    private:
        int width;
        int height;
        // Row by row, width * height entries; the size is fixed at construction.
        std::vector<Colour> texels;
    };

    // Signed distances: negative inside.
    inline Distance Disc(float cx, float cy, float r)
    {
        return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
    }

    // A band of width w centred on radius r: r = 10 and w = 2 cover radii 9 to 11.
    inline Distance Ring(float cx, float cy, float r, float w)
    {
        return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - w / 2.0f; };
    }

    inline Distance RoundRect(float x0, float y0, float x1, float y1, float radius)
    {
        return [=](float x, float y) {
            const float cx = (x0 + x1) / 2.0f;
            const float cy = (y0 + y1) / 2.0f;
            // qx and qy are measured from the rectangle shrunk by radius. For a box from 0 to 10
            // with radius 2, the point (10, 5) gives qx = 2 and qy = -3, hence 2 + 0 - 2 = 0,
            // right on the edge.
            const float qx = std::fabs(x - cx) - ((x1 - x0) / 2.0f - radius);
            const float qy = std::fabs(y - cy) - ((y1 - y0) / 2.0f - radius);
            return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
        };
    }

    inline Distance Frame(float x0, float y0, float x1, float y1, float radius, float w)
    {
        const Distance outer = RoundRect(x0, y0, x1, y1, radius);
        // The band reaches from the outline inwards by w: the result is 0 where outer is 0 and
        // again where it is -w.
        return [=](float x, float y) { return std::fabs(outer(x, y) + w / 2.0f) - w / 2.0f; };
    }

    inline Distance Ellipse(float cx, float cy, float rx, float ry)
    {
        return [=](float x, float y) {
            const float dx = (x - cx) / rx;
            const float dy = (y - cy) / ry;
            // The sign is exact but the size only approximate when the radii differ. Fill needs no
            // more than the sign.
            return (std::sqrt(dx * dx + dy * dy) - 1.0f) * std::min(rx, ry);
        };
    }

    inline Distance Capsule(float ax, float ay, float bx, float by, float r)
    {
        return [=](float x, float y) {
            const float px = x - ax;
            const float py = y - ay;
            const float dx = bx - ax;
            const float dy = by - ay;
            // h is the nearest point's place along the segment; clamping it to the ends makes them
            // round. The two ends must differ, or this divides zero by zero.
            const float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            return std::hypot(px - dx * h, py - dy * h) - r;
        };
    }

    inline Distance Polygon(std::vector<std::pair<float, float>> points)
    {
        return [points = std::move(points)](float x, float y) {
            bool inside = false;
            float nearest = 1e9f;
            // j trails i and starts at the last point, so the outline closes without repeating the
            // first one.
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            {
                const auto [xi, yi] = points[i];
                const auto [xj, yj] = points[j];
                // Each edge crossed by a ray to the right flips inside. The first test also rules
                // out yi == yj, so the division never meets a level edge.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    inside = !inside;
                const float dx = xj - xi;
                const float dy = yj - yi;
                const float h = std::clamp(((x - xi) * dx + (y - yi) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
                nearest = std::min(nearest, std::hypot(x - xi - dx * h, y - yi - dy * h));
            }
            return inside ? -nearest : nearest;
        };
    }

    inline std::vector<std::pair<float, float>> StarPoints(float cx, float cy, float outer, float inner, int tips)
    {
        std::vector<std::pair<float, float>> points;
        for (int i = 0; i < 2 * tips; ++i)
        {
            // Starts straight up, as y grows downwards, and alternates outer and inner points.
            // Five tips give ten points, 36 degrees apart.
            const float angle =
                -std::numbers::pi_v<float> / 2.0f + static_cast<float>(i) * std::numbers::pi_v<float> / tips;
            const float r = i % 2 == 0 ? outer : inner;
            points.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle));
        }
        return points;
    }

    // ---- glyphs ----

    class Fonts
    {
    public:
        explicit Fonts(const std::string& folder)
        {
            if (FT_Init_FreeType(&library))
                throw std::runtime_error("FreeType could not be started");
            regular = open(folder + "/DejaVuSans.ttf");
            bold = open(folder + "/DejaVuSans-Bold.ttf");
        }
        ~Fonts()
        {
            // The faces belong to the library and have to be released before it.
            FT_Done_Face(regular);
            FT_Done_Face(bold);
            FT_Done_FreeType(library);
        }
        // A copy would release the same FreeType handles a second time.
        Fonts(const Fonts&) = delete;
        Fonts& operator=(const Fonts&) = delete;

        // The glyph's picture centred on (cx, cy), tinted.
        void Draw(Canvas& canvas, bool heavy, char32_t character, int pixels, float cx, float cy, const Colour& colour)
        {
            FT_Face face = heavy ? bold : regular;
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
            load(face, heavy, character);
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            // Centres the bitmap itself, ignoring baseline and bearings, which suits single
            // symbols; DrawText places by the baseline instead.
            const int left = static_cast<int>(std::lround(cx - static_cast<float>(bitmap.width) / 2.0f));
            const int top = static_cast<int>(std::lround(cy - static_cast<float>(bitmap.rows) / 2.0f));
            for (unsigned y = 0; y < bitmap.rows; ++y)
                for (unsigned x = 0; x < bitmap.width; ++x)
                {
                    // The rendered bitmap holds one coverage byte per pixel. Rows are pitch bytes
                    // apart, which may be more than width.
                    const float coverage =
                        static_cast<float>(bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x]) / 255.0f;
                    canvas.Blend(left + static_cast<int>(x), top + static_cast<int>(y), colour, coverage);
                }
        }

        // A line of text centred on (cx, cy): the glyphs by their advances on one baseline a little
        // below the centre, as capitals and figures stand.
        void DrawText(Canvas& canvas, bool heavy, const std::u32string& text, int pixels, float cx, float cy,
                      const Colour& colour)
        {
            FT_Face face = heavy ? bold : regular;
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
            float width = 0.0f;
            // The first pass only measures. It also loads every glyph, so a missing one throws
            // before anything is drawn.
            for (const char32_t character : text)
            {
                load(face, heavy, character);
                // Advances come in 1/64 pixels: 640 means 10 pixels.
                width += static_cast<float>(face->glyph->advance.x) / 64.0f;
            }
            float pen = cx - width / 2.0f;
            const float baseline = cy + 0.36f * static_cast<float>(pixels);
            for (const char32_t character : text)
            {
                // A face has a single glyph slot that each load overwrites, so the glyph must be
                // loaded again here.
                load(face, heavy, character);
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                // The pen keeps its fraction and is rounded only for placing, so rounding errors
                // do not add up along the line. bitmap_top counts upwards from the baseline and is
                // therefore subtracted.
                const int left = static_cast<int>(std::lround(pen)) + face->glyph->bitmap_left;
                const int top = static_cast<int>(std::lround(baseline)) - face->glyph->bitmap_top;
                for (unsigned y = 0; y < bitmap.rows; ++y)
                    for (unsigned x = 0; x < bitmap.width; ++x)
                        canvas.Blend(left + static_cast<int>(x), top + static_cast<int>(y), colour,
                                     static_cast<float>(bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x]) /
                                         255.0f);
                pen += static_cast<float>(face->glyph->advance.x) / 64.0f;
            }
        }

    private:
        static void load(FT_Face face, bool heavy, char32_t character)
        {
            const FT_UInt index = FT_Get_Char_Index(face, character);
            // Index 0 is FreeType's answer for a character the face lacks; loading it would draw
            // the placeholder glyph.
            if (index == 0)
            {
                char message[160];
                std::snprintf(message, sizeof message, "%s has no glyph for U+%04X",
                              heavy ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf", static_cast<unsigned>(character));
                throw std::runtime_error(message);
            }
            // FT_LOAD_RENDER also rasterises the glyph, leaving in the face's slot the bitmap that
            // Draw and DrawText read.
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER))
                throw std::runtime_error("a glyph could not be rendered");
        }

        FT_Face open(const std::string& path)
        {
            FT_Face face = nullptr;
            if (FT_New_Face(library, path.c_str(), 0, &face))
                throw std::runtime_error("the font " + path + " could not be opened");
            return face;
        }

        FT_Library library = nullptr;
        FT_Face regular = nullptr;
        FT_Face bold = nullptr;
    };

}
