// Draws the GUI's images as PNG files:
//   guiart <folder>
// One table below holds every image: name, cell size, number of cells (stacked from top to
// bottom), and the painter of a cell. Sheets are cut into their cells by the texture definitions.
#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

namespace
{
    struct Rgba
    {
        double r, g, b, a;
    };

    double Clamp01(double v)
    {
        return std::clamp(v, 0.0, 1.0);
    }

    Rgba Mix(const Rgba& a, const Rgba& b, double t)
    {
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }

    // Source over destination, both with straight alpha.
    Rgba Over(const Rgba& dst, const Rgba& src)
    {
        const double a = src.a + dst.a * (1.0 - src.a);
        if (a <= 0.0)
            return {0.0, 0.0, 0.0, 0.0};
        const auto channel = [&](double s, double d) { return (s * src.a + d * dst.a * (1.0 - src.a)) / a; };
        return {channel(src.r, dst.r), channel(src.g, dst.g), channel(src.b, dst.b), a};
    }

    // Signed distance in pixels from the edge of a rectangle of w x h with corners of radius r
    // (negative inside); x and y are pixel centres from the top left.
    double RoundedRect(double x, double y, double w, double h, double r)
    {
        const double qx = std::fabs(x - w / 2.0) - (w / 2.0 - r);
        const double qy = std::fabs(y - h / 2.0) - (h / 2.0 - r);
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - r;
    }

    // Coverage of a distance for a one-pixel anti-aliased edge.
    double Cover(double distance)
    {
        return Clamp01(0.5 - distance);
    }

    // A plate: a fill with a light border of the given width and a rounded anti-aliased edge.
    Rgba Plate(double x, double y, double w, double h, double radius, double border, const Rgba& top,
               const Rgba& bottom, const Rgba& rim)
    {
        const double d = RoundedRect(x, y, w, h, radius);
        Rgba fill = Mix(top, bottom, y / h);
        // The border lies inside the edge, as wide as asked.
        if (border > 0.0)
            fill = Mix(fill, rim, Clamp01(border + 0.5 + d));
        fill.a *= Cover(d);
        return fill;
    }

    using Painter = Rgba (*)(double x, double y, double w, double h, int cell);

    // Colours of the look, in one place.
    constexpr Rgba kDeepBlue{0.07, 0.11, 0.22, 1.0};
    constexpr Rgba kSeaBlue{0.16, 0.33, 0.45, 1.0};
    constexpr Rgba kPanelTop{0.10, 0.14, 0.24, 0.78};
    constexpr Rgba kPanelBottom{0.05, 0.07, 0.14, 0.82};
    constexpr Rgba kRim{0.86, 0.90, 0.96, 0.9};
    constexpr Rgba kGold{0.93, 0.76, 0.32, 1.0};
    constexpr Rgba kJade{0.22, 0.58, 0.44, 1.0};
    constexpr Rgba kWhite{1.0, 1.0, 1.0, 1.0};

    Rgba Backdrop(double x, double y, double w, double h, int)
    {
        Rgba colour = Mix(kDeepBlue, kSeaBlue, y / h);
        // A faint diagonal pattern that tiles with the image.
        const double stripe = 0.5 + 0.5 * std::sin((x + y) * 2.0 * 3.14159265358979 / (w / 8.0));
        return Mix(colour, kWhite, 0.04 * stripe);
    }

    // The card table's cloth: a deep green, lighter in the middle, woven of fine threads whose
    // shade wanders a little from crossing to crossing.
    Rgba Felt(double x, double y, double w, double h, int)
    {
        const double dx = x / w - 0.5;
        const double dy = y / h - 0.5;
        const double light = 1.0 - 1.2 * (dx * dx + dy * dy);
        const Rgba base = Mix({0.03, 0.20, 0.09, 1.0}, {0.08, 0.40, 0.18, 1.0}, Clamp01(light));
        const int ix = static_cast<int>(x);
        const int iy = static_cast<int>(y);
        uint32_t hash = static_cast<uint32_t>(ix) * 374761393u + static_cast<uint32_t>(iy) * 668265263u;
        hash = (hash ^ (hash >> 13)) * 1274126177u;
        const double grain = ((hash >> 8) & 0xFF) / 255.0 - 0.5;
        const double weave = ((ix + iy) % 2 == 0 ? 0.5 : -0.5) * ((ix / 2 + iy / 2) % 2 == 0 ? 1.0 : -1.0);
        const double shade = 1.0 + 0.05 * weave + 0.06 * grain;
        return {base.r * shade, base.g * shade, base.b * shade, 1.0};
    }

    Rgba Panel(double x, double y, double w, double h, int)
    {
        return Plate(x, y, w, h, 16.0, 2.0, kPanelTop, kPanelBottom, kRim);
    }

    // Normal, marked, pressed, disabled.
    Rgba Button(double x, double y, double w, double h, int cell)
    {
        static const Rgba kTops[] = {
            {0.28, 0.45, 0.62, 1.0}, {0.42, 0.62, 0.80, 1.0}, {0.16, 0.28, 0.42, 1.0}, {0.40, 0.40, 0.42, 0.8}};
        static const Rgba kBottoms[] = {
            {0.14, 0.24, 0.38, 1.0}, {0.24, 0.40, 0.58, 1.0}, {0.22, 0.36, 0.52, 1.0}, {0.28, 0.28, 0.30, 0.8}};
        const Rgba rim = cell == 1 ? kGold : cell == 3 ? Rgba{0.6, 0.6, 0.6, 0.8} : kRim;
        return Plate(x, y, w, h, h / 3.0, cell == 1 ? 3.0 : 2.0, kTops[cell], kBottoms[cell], rim);
    }

    Rgba TextField(double x, double y, double w, double h, int)
    {
        return Plate(x, y, w, h, 6.0, 1.5, {0.02, 0.03, 0.06, 0.85}, {0.06, 0.08, 0.12, 0.85}, {0.55, 0.62, 0.72, 1.0});
    }

    Rgba ToolTip(double x, double y, double w, double h, int)
    {
        // Dark, so that the light text of the tooltip reads on it.
        return Plate(x, y, w, h, 8.0, 1.5, {0.10, 0.12, 0.19, 0.96}, {0.05, 0.06, 0.10, 0.96}, {0.85, 0.72, 0.38, 1.0});
    }

    // Unchecked, checked.
    Rgba CheckBox(double x, double y, double w, double h, int cell)
    {
        Rgba box = Plate(x, y, w, h, 5.0, 2.0, {0.06, 0.08, 0.12, 0.9}, {0.10, 0.12, 0.18, 0.9}, kRim);
        if (cell == 1)
        {
            // A tick: two strokes, as distances to their segments.
            const auto segment = [](double px, double py, double ax, double ay, double bx, double by) {
                const double vx = bx - ax, vy = by - ay;
                const double t = Clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
                return std::hypot(px - ax - t * vx, py - ay - t * vy);
            };
            const double d = std::min(segment(x, y, w * 0.25, h * 0.5, w * 0.43, h * 0.7),
                                      segment(x, y, w * 0.43, h * 0.7, w * 0.75, h * 0.28));
            box = Over(box, {kGold.r, kGold.g, kGold.b, Cover(d - w * 0.07)});
        }
        return box;
    }

    Rgba SliderRail(double x, double y, double w, double h, int)
    {
        return Plate(x, y, w, h, h / 2.0, 1.0, {0.02, 0.03, 0.05, 0.9}, {0.12, 0.14, 0.18, 0.9},
                     {0.5, 0.55, 0.62, 1.0});
    }

    Rgba Disc(double x, double y, double w, double h, const Rgba& inner, const Rgba& outer, double border,
              const Rgba& rim)
    {
        const double r = std::min(w, h) / 2.0;
        const double d = std::hypot(x - w / 2.0, y - h / 2.0) - r + 0.5;
        Rgba colour = Mix(inner, outer, Clamp01((d + r) / r));
        colour = Mix(colour, rim, Clamp01(border + 0.5 + d));
        colour.a *= Cover(d);
        return colour;
    }

    Rgba SliderKnob(double x, double y, double w, double h, int)
    {
        return Disc(x, y, w, h, {0.95, 0.95, 0.98, 1.0}, {0.55, 0.62, 0.72, 1.0}, 1.5, {0.25, 0.3, 0.38, 1.0});
    }

    // A round button with a bar across, and one along for the plus.
    Rgba Sign(double x, double y, double w, double h, bool plus)
    {
        Rgba colour = Disc(x, y, w, h, {0.32, 0.5, 0.68, 1.0}, {0.14, 0.24, 0.38, 1.0}, 1.5, kRim);
        const double across = std::max(std::fabs(x - w / 2.0) - w * 0.28, std::fabs(y - h / 2.0) - h * 0.07);
        const double along = std::max(std::fabs(x - w / 2.0) - w * 0.07, std::fabs(y - h / 2.0) - h * 0.28);
        const double d = plus ? std::min(across, along) : across;
        return Over(colour, {1.0, 1.0, 1.0, Cover(d) * colour.a});
    }

    Rgba Minus(double x, double y, double w, double h, int)
    {
        return Sign(x, y, w, h, false);
    }

    Rgba Plus(double x, double y, double w, double h, int)
    {
        return Sign(x, y, w, h, true);
    }

    // A triangle pointing left, or right when mirrored.
    Rgba Arrow(double x, double y, double w, double h, bool right)
    {
        const double u = right ? w - x : x;
        const double tip = w * 0.2, back = w * 0.8;
        const double half = h * 0.35 * Clamp01((u - tip) / (back - tip));
        const double d = std::max({tip - u, u - back, std::fabs(y - h / 2.0) - half});
        return {kRim.r, kRim.g, kRim.b, Cover(d)};
    }

    Rgba ArrowLeft(double x, double y, double w, double h, int)
    {
        return Arrow(x, y, w, h, false);
    }

    Rgba ArrowRight(double x, double y, double w, double h, int)
    {
        return Arrow(x, y, w, h, true);
    }

    Rgba ProgressFrame(double x, double y, double w, double h, int)
    {
        return Plate(x, y, w, h, h / 2.0, 2.0, {0.02, 0.03, 0.05, 0.7}, {0.06, 0.08, 0.12, 0.7}, kRim);
    }

    Rgba ProgressFill(double x, double y, double w, double h, int)
    {
        return Plate(x, y, w, h, h / 2.0, 0.0, {0.55, 0.85, 0.60, 1.0}, kJade, kJade);
    }

    // Its alpha is its disc; a ring of gold about a jade face.
    Rgba Emblem(double x, double y, double w, double h, int)
    {
        Rgba colour = Disc(x, y, w, h, {0.40, 0.78, 0.60, 1.0}, kJade, w * 0.08, kGold);
        const double r = std::hypot(x - w / 2.0, y - h / 2.0);
        const double ring = std::fabs(r - w * 0.25) - w * 0.02;
        return Over(colour, {kGold.r, kGold.g, kGold.b, Cover(ring) * colour.a});
    }

    Rgba Stripes(double x, double y, double w, double h, int)
    {
        Rgba colour = Plate(x, y, w, h, 10.0, 1.5, {0.2, 0.24, 0.32, 0.85}, {0.12, 0.14, 0.2, 0.85}, kRim);
        if (static_cast<int>((x + y) / 8.0) % 2 == 0)
            colour = Mix(colour, {1.0, 1.0, 1.0, colour.a}, 0.08);
        return colour;
    }

    // The level's table: a felt green that darkens towards the edges, with a fine weave that tiles.
    Rgba LevelBackdrop(double x, double y, double w, double h, int)
    {
        const Rgba centre{0.10, 0.36, 0.24, 1.0};
        const Rgba edge{0.04, 0.17, 0.12, 1.0};
        const double r = std::hypot(x / w - 0.5, y / h - 0.5) / 0.7071;
        const Rgba colour = Mix(centre, edge, r * r);
        const double weave = 0.5 + 0.25 * std::sin(x * 2.0 * 3.14159265358979 / (w / 32.0)) +
                             0.25 * std::sin(y * 2.0 * 3.14159265358979 / (h / 32.0));
        return Mix(colour, kWhite, 0.03 * weave);
    }

    // The banner of the level's end and of a board without moves: a warm plate with a gold rim.
    Rgba Banner(double x, double y, double w, double h, int)
    {
        return Plate(x, y, w, h, 14.0, 3.0, {0.55, 0.16, 0.10, 0.92}, {0.32, 0.07, 0.05, 0.92}, kGold);
    }

    // The dragon's parts, one cell each, all facing right (the way the dragon walks): a whole
    // small dragon, the head with whiskers, a body ring with a claw below for the arm, a plain
    // body ring, a body ring with a claw for the leg, and a finned tail. A carried tile covers
    // the middle of its cell, so each part shows round the tile's edges.
    constexpr Rgba kScale{0.16, 0.52, 0.30, 1.0};
    constexpr Rgba kBelly{0.86, 0.74, 0.36, 1.0};
    constexpr Rgba kDark{0.05, 0.20, 0.10, 1.0};
    constexpr Rgba kRed{0.78, 0.16, 0.10, 1.0};

    double Segment(double px, double py, double ax, double ay, double bx, double by)
    {
        const double vx = bx - ax, vy = by - ay;
        const double t = Clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
        return std::hypot(px - ax - t * vx, py - ay - t * vy);
    }

    // An ellipse's approximate signed distance in pixels.
    double Ellipse(double x, double y, double cx, double cy, double rx, double ry)
    {
        const double k = std::hypot((x - cx) / rx, (y - cy) / ry);
        return (k - 1.0) * std::min(rx, ry);
    }

    // Scales: a body of rows of half discs, lighter towards the belly.
    Rgba Scaled(double x, double y, double w, double h, double d)
    {
        const double cell = w / 10.0;
        const double sx = std::fmod(x + (static_cast<int>(y / cell) % 2) * cell / 2.0, cell) - cell / 2.0;
        const double sy = std::fmod(y, cell) - cell * 0.1;
        const double scale = std::fabs(std::hypot(sx, sy) - cell * 0.45);
        Rgba colour = Mix(kScale, kBelly, Clamp01((y / h - 0.55) * 3.0));
        colour = Mix(colour, kDark, 0.35 * Cover(scale - 0.6));
        colour = Mix(colour, kDark, Clamp01(1.5 + d / 2.0));
        colour.a = Cover(d);
        return colour;
    }

    Rgba Claw(double x, double y, double w, double h, double reach)
    {
        const double d = std::min({Segment(x, y, w * 0.5, h * 0.7, w * (0.5 + reach), h * 0.95),
                                   Segment(x, y, w * (0.5 + reach), h * 0.95, w * (0.62 + reach), h * 0.97),
                                   Segment(x, y, w * (0.5 + reach), h * 0.95, w * (0.58 + reach), h * 0.9)}) -
                         w * 0.035;
        return {kDark.r, kDark.g, kDark.b, Cover(d)};
    }

    Rgba Ring(double x, double y, double w, double h)
    {
        return Scaled(x, y, w, h, Ellipse(x, y, w * 0.5, h * 0.5, w * 0.49, h * 0.36));
    }

    Rgba Head(double x, double y, double w, double h)
    {
        // The skull, a snout to the right, an eye, a horn and two whiskers.
        const double skull = std::min(Ellipse(x, y, w * 0.42, h * 0.5, w * 0.36, h * 0.34),
                                      Ellipse(x, y, w * 0.72, h * 0.56, w * 0.26, h * 0.18));
        Rgba colour = Scaled(x, y, w, h, skull);
        const double eye = std::hypot(x - w * 0.6, y - h * 0.38) - w * 0.05;
        colour = Over(colour, {kWhite.r, kWhite.g, kWhite.b, Cover(eye)});
        colour = Over(colour, {0.0, 0.0, 0.0, Cover(std::hypot(x - w * 0.62, y - h * 0.38) - w * 0.025)});
        const double horn = Segment(x, y, w * 0.35, h * 0.22, w * 0.15, h * 0.04) - w * 0.03;
        colour = Over(colour, {kBelly.r, kBelly.g, kBelly.b, Cover(horn)});
        const double whiskers = std::min(Segment(x, y, w * 0.9, h * 0.62, w * 0.99, h * 0.85),
                                         Segment(x, y, w * 0.86, h * 0.5, w * 0.99, h * 0.3)) -
                                w * 0.012;
        return Over(colour, {kRed.r, kRed.g, kRed.b, Cover(whiskers)});
    }

    Rgba Tail(double x, double y, double w, double h)
    {
        // Narrowing to the left, with a fin of three spikes at its end.
        const double taper = h * (0.08 + 0.28 * Clamp01(x / w));
        const double body = std::max(std::fabs(y - h * 0.5) - taper, std::max(w * 0.12 - x, x - w * 0.98));
        Rgba colour = Scaled(x, y, w, h, body);
        double fin = 1e9;
        for (int spike = -1; spike <= 1; ++spike)
            fin = std::min(fin, Segment(x, y, w * 0.16, h * 0.5, w * 0.01, h * (0.5 + 0.22 * spike)) - w * 0.03);
        return Over(colour, {kRed.r, kRed.g, kRed.b, Cover(fin)});
    }

    Rgba Dragon(double x, double y, double w, double h, int cell)
    {
        switch (cell)
        {
        case 0:
        {
            // The whole dragon in small: a head on a coiled body with a tail.
            const Rgba head = Head(x - w * 0.3, y, w * 0.7, h * 0.7);
            const double coil = std::fabs(std::hypot(x - w * 0.4, y - h * 0.6) - w * 0.24) - w * 0.09;
            const Rgba body = Scaled(x, y, w, h, coil);
            return Over(body, head);
        }
        case 1:
            return Head(x, y, w, h);
        case 2:
            return Over(Ring(x, y, w, h), Claw(x, y, w, h, 0.12));
        case 3:
            return Ring(x, y, w, h);
        case 4:
            return Over(Ring(x, y, w, h), Claw(x, y, w, h, -0.12));
        default:
            return Tail(x, y, w, h);
        }
    }

    // The band of clouds behind the dragon's path: soft white puffs on a faint blue that fades out
    // at the top and the bottom. It tiles sideways.
    Rgba Clouds(double x, double y, double w, double h, int)
    {
        const double pi = 3.14159265358979;
        const double puffs =
            0.5 + 0.25 * std::sin(x * 2.0 * pi / (w / 6.0)) + 0.25 * std::sin(x * 2.0 * pi / (w / 11.0));
        const double edge = std::fabs(y / h - 0.5) * 2.0;
        const double cloud = Clamp01((puffs * 0.9 + 0.35 - edge) * 4.0);
        Rgba colour = Mix({0.55, 0.70, 0.90, 0.35 * (1.0 - edge)}, {1.0, 1.0, 1.0, 0.85}, cloud);
        colour.a *= Clamp01((1.0 - edge) * 3.0);
        return colour;
    }

    // The pharaoh's portrait on a sandstone plate: a striped headdress about the face, eyes lined
    // dark, a plaited beard, the serpent on the brow and a broad collar of coloured bands.
    Rgba Pharao(double x, double y, double w, double h, int)
    {
        constexpr Rgba kLapis{0.12, 0.22, 0.58, 1.0};
        constexpr Rgba kSkin{0.74, 0.52, 0.32, 1.0};
        constexpr Rgba kKohl{0.06, 0.05, 0.05, 1.0};
        Rgba colour = Plate(x, y, w, h, 16.0, 3.0, {0.84, 0.70, 0.46, 0.95}, {0.62, 0.48, 0.28, 0.95}, kGold);
        const double u = (x - w / 2.0) / w;
        const double v = y / h;
        const auto paint = [&colour](const Rgba& ink, double coverage) {
            colour = Over(colour, {ink.r, ink.g, ink.b, ink.a * Clamp01(coverage) * colour.a});
        };
        const Rgba stripe = static_cast<int>(v * 24.0) % 2 == 0 ? kGold : kLapis;
        // The collar: bands of a ring below the face.
        const double ring = std::hypot(u, (v - 0.66) * 1.2);
        if (v > 0.70 && ring > 0.17 && ring < 0.33)
            paint(static_cast<int>(ring * 40.0) % 3 == 0 ? kJade
                                                         : (static_cast<int>(ring * 40.0) % 3 == 1 ? kGold : kLapis),
                  1.0);
        // The headdress: wide at the cheeks, falling in two lappets to the shoulders.
        const double half = v < 0.18 ? 0.0 : (v < 0.55 ? 0.16 + 0.22 * (v - 0.18) / 0.37 : 0.38 - 0.5 * (v - 0.55));
        if (v >= 0.18 && v <= 0.80 && std::fabs(u) < half)
            paint(stripe, (half - std::fabs(u)) * w);
        // The face and its eyes.
        const double face = std::hypot(u / 0.13, (v - 0.48) / 0.17);
        paint(kSkin, (1.0 - face) * 0.13 * w);
        for (const double side : {-1.0, 1.0})
        {
            const double eye = std::hypot((u - side * 0.052) / 0.035, (v - 0.45) / 0.014);
            paint(kKohl, (1.0 - eye) * 4.0);
        }
        // The beard.
        if (v > 0.62 && v < 0.80 && std::fabs(u) < 0.025)
            paint(stripe, (0.025 - std::fabs(u)) * w);
        // The serpent on the brow.
        const double brow = std::hypot(u / 0.025, (v - 0.24) / 0.03);
        paint(kGold, (1.0 - brow) * 6.0);
        return colour;
    }

    // ---- Board backgrounds, their thumbnails, the tile sets' thumbnails, goal marks and stars ----

    constexpr double kPi = 3.14159265358979;

    // Warm paper under a fine lattice of thin lines; it tiles.
    Rgba BackgroundPaper(double x, double y, double w, double h, int)
    {
        const Rgba colour = Mix({0.93, 0.88, 0.76, 1.0}, {0.84, 0.76, 0.60, 1.0}, y / h);
        const double cell = w / 8.0;
        const double u = std::fmod(x, cell);
        const double v = std::fmod(y, cell);
        const double line = std::min({u, cell - u, v, cell - v, std::fabs(u - v), std::fabs(u + v - cell)});
        return Mix(colour, {0.55, 0.38, 0.22, 1.0}, 0.35 * Cover(line - 0.6));
    }

    // An evening sky from violet to orange with soft banks of cloud.
    Rgba BackgroundDusk(double x, double y, double w, double h, int)
    {
        const double t = y / h;
        Rgba colour = t < 0.6 ? Mix({0.20, 0.12, 0.34, 1.0}, {0.72, 0.32, 0.38, 1.0}, t / 0.6)
                              : Mix({0.72, 0.32, 0.38, 1.0}, {0.96, 0.62, 0.30, 1.0}, (t - 0.6) / 0.4);
        const double u = x / w * 2.0 * kPi;
        const double cloud = 0.5 + 0.5 * std::sin(u * 2.0 + std::sin(u * 3.0) * 0.8) * std::cos(t * 9.0 + u);
        const double band =
            std::exp(-std::pow((t - 0.35) / 0.18, 2.0)) + 0.6 * std::exp(-std::pow((t - 0.7) / 0.1, 2.0));
        return Mix(colour, {1.0, 0.85, 0.80, 1.0}, 0.35 * cloud * band);
    }

    // Deep water with rows of crested waves.
    Rgba BackgroundRiver(double x, double y, double w, double h, int)
    {
        const Rgba colour = Mix({0.10, 0.32, 0.46, 1.0}, {0.04, 0.14, 0.26, 1.0}, y / h);
        const double row = h / 8.0;
        const double phase = std::floor(y / row);
        const double crest = row * 0.5 + row * 0.25 * std::sin(x / w * 4.0 * kPi + phase * 1.7);
        const double line = std::fabs(std::fmod(y, row) - crest);
        return Mix(colour, {0.70, 0.86, 0.94, 1.0}, 0.45 * Cover(line - 0.8));
    }

    // A night of deep red with rows of glowing lantern dots.
    Rgba BackgroundLanterns(double x, double y, double w, double h, int)
    {
        Rgba colour = Mix({0.30, 0.05, 0.06, 1.0}, {0.10, 0.02, 0.04, 1.0}, y / h);
        const double cell = w / 6.0;
        const double row = std::floor(y / cell);
        const double cx = (std::floor(x / cell - 0.5 * std::fmod(row, 2.0)) + 0.5 + 0.5 * std::fmod(row, 2.0)) * cell;
        const double cy = (row + 0.5) * cell;
        const double r = std::hypot(x - cx, (y - cy) * 0.8);
        const double glow = std::exp(-std::pow(r / (cell * 0.35), 2.0));
        colour = Mix(colour, {1.0, 0.66, 0.24, 1.0}, 0.6 * glow);
        return Mix(colour, {1.0, 0.90, 0.60, 1.0}, Cover(r - cell * 0.12));
    }

    // Three tiles side by side in the set's face and back colours.
    Rgba StonesThumb(double x, double y, double w, double h, const Rgba& face, const Rgba& back, const Rgba& mark)
    {
        Rgba colour{0.0, 0.0, 0.0, 0.0};
        for (int i = 0; i < 3; ++i)
        {
            const double left = w * (0.06 + 0.31 * i);
            const double tile = w * 0.27;
            const Rgba body = Plate(x - left - 2.0, y - h * 0.14, tile, h * 0.76, 3.0, 0.0, back, back, back);
            const Rgba top = Plate(x - left, y - h * 0.1, tile, h * 0.72, 3.0, 1.0, face, face, mark);
            colour = Over(Over(colour, body), top);
        }
        const double cx = w * 0.5;
        const double cy = h * 0.45;
        return Over(colour, {mark.r, mark.g, mark.b, 0.9 * Cover(std::hypot(x - cx, y - cy) - w * 0.05)});
    }

    Rgba StonesThumbClassic(double x, double y, double w, double h, int)
    {
        return StonesThumb(x, y, w, h, {0.96, 0.93, 0.84, 1.0}, {0.16, 0.46, 0.30, 1.0}, {0.70, 0.12, 0.10, 1.0});
    }

    Rgba StonesThumbJade(double x, double y, double w, double h, int)
    {
        return StonesThumb(x, y, w, h, {0.80, 0.92, 0.84, 1.0}, {0.50, 0.08, 0.10, 1.0}, {0.12, 0.40, 0.26, 1.0});
    }

    // The goal marks: met (a gold tick), met without being demanded (a pale tick), open (a ring)
    // and failed (a red cross), top to bottom.
    // Signed distance in pixels from the edge of a closed polygon (negative inside).
    template <size_t N>
    double Polygon(double x, double y, const double (&points)[N][2])
    {
        double nearest = 1e9;
        bool inside = false;
        for (size_t i = 0, j = N - 1; i < N; j = i++)
        {
            const double* a = points[j];
            const double* b = points[i];
            nearest = std::min(nearest, Segment(x, y, a[0], a[1], b[0], b[1]));
            if ((a[1] > y) != (b[1] > y) && x < a[0] + (y - a[1]) / (b[1] - a[1]) * (b[0] - a[0]))
                inside = !inside;
        }
        return inside ? -nearest : nearest;
    }

    // The pointer: a white arrow with a dark rim, its tip at the top left pixel, so that the
    // picture's corner is the point that clicks.
    Rgba Cursor(double x, double y, double, double, int)
    {
        static const double kArrow[][2] = {{1.0, 1.0},   {1.0, 24.0},  {7.0, 18.5}, {11.5, 28.0},
                                           {15.5, 26.0}, {11.0, 17.0}, {19.0, 17.0}};
        const double d = Polygon(x, y, kArrow);
        const Rgba rim{0.05, 0.06, 0.08, Cover(d)};
        const Rgba fill{0.98, 0.97, 0.92, Cover(d + 1.6)};
        return Over(rim, fill);
    }

    // The shuffle tool's pointer: two crossing arrows on a dark disc, the crossing at the centre,
    // which is where the tool acts.
    Rgba ShuffleCursor(double x, double y, double w, double h, int)
    {
        const double s = w / 48.0;
        const double disc = std::hypot(x - w / 2.0, y - h / 2.0) - 22.0 * s;
        const Rgba back{0.05, 0.06, 0.08, 0.55 * Cover(disc)};
        static const double kHeadA[][2] = {{38, 8}, {40, 20}, {28, 10}};
        static const double kHeadB[][2] = {{38, 40}, {28, 38}, {40, 28}};
        double d =
            std::min(Segment(x, y, 10 * s, 36 * s, 34 * s, 12 * s), Segment(x, y, 10 * s, 12 * s, 34 * s, 36 * s)) -
            2.2 * s;
        d = std::min({d, Polygon(x / s, y / s, kHeadA) * s, Polygon(x / s, y / s, kHeadB) * s});
        const Rgba rim{0.05, 0.06, 0.08, Cover(d - 1.4 * s)};
        const Rgba fill{0.98, 0.84, 0.30, Cover(d)};
        return Over(Over(back, rim), fill);
    }

    Rgba GoalMarks(double x, double y, double w, double h, int cell)
    {
        const double s = w / 32.0;
        const double ring = std::fabs(std::hypot(x - w / 2.0, y - h / 2.0) - 12.0 * s) - 1.5 * s;
        if (cell == 2)
            return {kRim.r, kRim.g, kRim.b, 0.8 * Cover(ring)};
        if (cell == 3)
        {
            const double cross =
                std::min(Segment(x, y, 9 * s, 9 * s, 23 * s, 23 * s), Segment(x, y, 23 * s, 9 * s, 9 * s, 23 * s)) -
                2.5 * s;
            return {0.86, 0.20, 0.16, Cover(cross)};
        }
        const double tick =
            std::min(Segment(x, y, 7 * s, 17 * s, 13 * s, 23 * s), Segment(x, y, 13 * s, 23 * s, 26 * s, 8 * s)) -
            2.5 * s;
        const Rgba colour = cell == 0 ? kGold : Rgba{0.80, 0.86, 0.80, 1.0};
        return {colour.r, colour.g, colour.b, Cover(tick) * (cell == 0 ? 1.0 : 0.7)};
    }

    // A five-pointed star: gold when earned, a dim outline when not (top to bottom).
    Rgba Stars(double x, double y, double w, double h, int cell)
    {
        const double cx = w / 2.0;
        const double cy = h * 0.53;
        const double angle = std::atan2(y - cy, x - cx) + kPi / 2.0;
        const double r = std::hypot(x - cx, y - cy);
        const double sector = std::fmod(angle + 2.0 * kPi, 2.0 * kPi / 5.0) / (2.0 * kPi / 5.0);
        const double outer = w * 0.46;
        const double inner = w * 0.19;
        const double edge = inner + (outer - inner) * std::fabs(1.0 - 2.0 * sector);
        const double d = (r - edge) * 0.8;
        if (cell == 0)
            return Mix({1.0, 0.92, 0.56, Cover(d)}, {kGold.r, kGold.g, kGold.b, Cover(d)}, r / outer);
        return {0.55, 0.58, 0.66, 0.8 * Cover(std::fabs(d + 1.5) - 1.2) + 0.2 * Cover(d)};
    }

    // The tutorial's arrow, pointing right over the whole cell: a rounded shaft and head in warm
    // white with a soft gold glow; a shine travels from tail to tip over the four cells.
    Rgba TutArrow(double x, double y, double w, double h, int cell)
    {
        const double m = h / 2.0;
        const double kShape[][2] = {{6.0, m - 4.5},       {w - 44.0, m - 4.5}, {w - 44.0, m - 12.5}, {w - 5.0, m},
                                    {w - 44.0, m + 12.5}, {w - 44.0, m + 4.5}, {6.0, m + 4.5}};
        const double d = Polygon(x, y, kShape) - 1.0;
        const double glow = 0.45 * std::exp(-std::max(d, 0.0) / 2.5) * Clamp01(d + 0.5);
        const double centre = (cell + 0.5) / 4.0 * w;
        const double shine = std::exp(-std::pow((x - centre) / 12.0, 2.0));
        const Rgba body = Mix({1.0, 0.95, 0.82, 1.0}, kWhite, shine);
        const Rgba halo{kGold.r, kGold.g, kGold.b, glow};
        return Over(halo, {body.r, body.g, body.b, Cover(d)});
    }

    // The darkening: plain black; the page's colour sets how dark.
    Rgba TutDark(double, double, double, double, int)
    {
        return {0.0, 0.0, 0.0, 1.0};
    }

    // A button's plate with a gold ring that swells and fades over the four cells: the button the
    // tutorial points at pulses.
    Rgba TutRing(double x, double y, double w, double h, int cell)
    {
        const double grow = cell / 3.0;
        const Rgba plate = Plate(x, y, w, h, h * 0.3, 1.5, kSeaBlue, kDeepBlue, kGold);
        const double d = std::fabs(RoundedRect(x, y, w, h, h * 0.3) + 4.0 + 2.0 * (1.0 - grow)) - 1.0 - grow;
        const double glow = 0.5 * std::exp(-std::max(d, 0.0) / 2.0);
        const Rgba ring{1.0, 0.86, 0.45, Clamp01(std::max(Cover(d), glow)) * (1.0 - 0.5 * grow)};
        return Over(plate, ring);
    }

    // The first chapter's map: a river town seen from above. A river winds from the top left to
    // the bottom right under a bridge, roofs stand in blocks on both banks, and a sandy path joins
    // the places of the levels.
    Rgba ChapterMap(double x, double y, double w, double h, int)
    {
        const double u = x / w;
        const double v = y / h;
        Rgba colour = Mix({0.42, 0.52, 0.30, 1.0}, {0.30, 0.40, 0.24, 1.0}, v);
        // The grass has a soft mottle.
        colour = Mix(colour, {0.50, 0.58, 0.34, 1.0}, 0.15 * (0.5 + 0.5 * std::sin(x * 0.11) * std::sin(y * 0.07)));
        // Roofs: a grid of blocks with streets between, thinned out by a fixed pattern.
        const double block = w / 16.0;
        const double bx = std::fmod(x, block);
        const double by = std::fmod(y, block * 0.8);
        const int ix = static_cast<int>(x / block);
        const int iy = static_cast<int>(y / (block * 0.8));
        if (((ix * 73856093) ^ (iy * 19349663)) % 7 < 3 && bx > block * 0.15 && bx < block * 0.85 &&
            by > block * 0.12 && by < block * 0.68)
        {
            const bool red = (ix * 3 + iy) % 3 == 0;
            const Rgba roof = red ? Rgba{0.62, 0.22, 0.16, 1.0} : Rgba{0.36, 0.30, 0.28, 1.0};
            colour = Mix(roof, {0.0, 0.0, 0.0, 1.0}, by < block * 0.4 ? 0.0 : 0.2);
        }
        // The path through the five places.
        const double pathY = 0.62 - 0.28 * std::sin(u * kPi * 1.2);
        const double path = std::fabs(v - pathY) * h;
        colour = Mix(colour, {0.80, 0.70, 0.48, 1.0}, Cover(path - h * 0.012));
        // The river, with a light rim and ripples.
        const double riverX = 0.15 + 0.7 * v + 0.06 * std::sin(v * kPi * 3.0);
        const double river = std::fabs(u - riverX) * w;
        const double half = w * 0.045;
        const Rgba water = Mix({0.16, 0.38, 0.56, 1.0}, {0.08, 0.22, 0.38, 1.0}, v);
        const double ripple = 0.5 + 0.5 * std::sin(y * 0.45 + x * 0.15);
        colour = Mix(colour, {0.62, 0.60, 0.50, 1.0}, Cover(river - half - 2.0));
        colour = Mix(colour, Mix(water, {0.6, 0.8, 0.9, 1.0}, 0.12 * ripple), Cover(river - half));
        // The bridge where the path crosses the river.
        const double crossV = 0.34;
        if (std::fabs(v - crossV) * h < h * 0.025 && river < half + 8.0)
            colour = Mix({0.46, 0.30, 0.18, 1.0}, {0.30, 0.18, 0.10, 1.0}, std::fmod(x, 6.0) < 3.0 ? 0.0 : 0.4);
        // A dark frame, as on an old print.
        const double edge = std::min(std::min(x, w - x), std::min(y, h - y));
        return Mix(colour, {0.16, 0.10, 0.06, 1.0}, Cover(edge - 6.0) * 0.8);
    }

    // The distance from (u, v) to the path through the lanterns' places, in the map's own units
    // (u and v scaled by the picture's size).
    double PathDistance(double x, double y, double w, double h, const double (*points)[2], int count)
    {
        double best = 1e9;
        for (int i = 0; i + 1 < count; ++i)
        {
            const double ax = points[i][0] * w, ay = points[i][1] * h;
            const double bx = points[i + 1][0] * w, by = points[i + 1][1] * h;
            const double dx = bx - ax, dy = by - ay;
            const double t = Clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
            best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
        }
        return best;
    }

    // A dark frame, as on an old print.
    Rgba PrintFrame(const Rgba& colour, double x, double y, double w, double h)
    {
        const double edge = std::min(std::min(x, w - x), std::min(y, h - y));
        return Mix(colour, {0.16, 0.10, 0.06, 1.0}, Cover(edge - 6.0) * 0.8);
    }

    // The second chapter's map: the Harbour. The sea fills the lower part, quays and piers reach
    // into it, warehouses stand along the shore, boats lie at anchor, and a lighthouse stands on
    // the mole to the right; a path of planks joins the places of the levels.
    Rgba HarbourMap(double x, double y, double w, double h, int)
    {
        static const double kPlaces[5][2] = {{0.12, 0.62}, {0.31, 0.49}, {0.50, 0.65}, {0.69, 0.52}, {0.88, 0.37}};
        const double u = x / w;
        const double v = y / h;
        const double shore = 0.72 + 0.05 * std::sin(u * kPi * 2.0);
        Rgba colour = Mix({0.62, 0.56, 0.44, 1.0}, {0.52, 0.46, 0.36, 1.0}, v);
        // Warehouses in a row along the top, their roofs in turn dark and red.
        const double block = w / 12.0;
        const int ix = static_cast<int>(x / block);
        if (v < 0.3 && std::fmod(x, block) > block * 0.1 && std::fmod(x, block) < block * 0.9 && v > 0.06)
            colour = (ix % 2 == 0) ? Rgba{0.55, 0.25, 0.18, 1.0} : Rgba{0.40, 0.34, 0.30, 1.0};
        if (v > shore)
        {
            const double ripple = 0.5 + 0.5 * std::sin(y * 0.5 + x * 0.12);
            colour = Mix(Mix({0.14, 0.36, 0.54, 1.0}, {0.06, 0.18, 0.34, 1.0}, (v - shore) * 3.0), {0.6, 0.8, 0.9, 1.0},
                         0.1 * ripple);
        }
        // Two piers.
        for (const double pier : {0.28, 0.62})
            if (std::fabs(u - pier) * w < w * 0.02 && v > shore - 0.02 && v < 0.95)
                colour = Mix({0.46, 0.30, 0.18, 1.0}, {0.30, 0.18, 0.10, 1.0}, std::fmod(y, 6.0) < 3.0 ? 0.0 : 0.4);
        // Boats: dark hulls with a light sail.
        for (const double boat : {0.42, 0.78})
        {
            const double bx = (u - boat) * w;
            const double by = (v - 0.86) * h;
            if (std::fabs(bx) < w * 0.05 - by * 0.6 && by > 0.0 && by < h * 0.035)
                colour = {0.28, 0.16, 0.10, 1.0};
            if (bx > 0.0 && bx < w * 0.035 && by < 0.0 && by > -h * 0.09 + bx * 1.2)
                colour = {0.94, 0.90, 0.80, 1.0};
        }
        // The lighthouse on the mole, red and white.
        const double lx = (u - 0.93) * w;
        if (std::fabs(lx) < w * 0.018 && v > 0.48 && v < 0.8)
            colour = std::fmod(v * 20.0, 2.0) < 1.0 ? Rgba{0.85, 0.20, 0.16, 1.0} : Rgba{0.95, 0.95, 0.92, 1.0};
        const double path = PathDistance(x, y, w, h, kPlaces, 5);
        colour = Mix(colour, {0.70, 0.52, 0.30, 1.0}, Cover(path - h * 0.014));
        return PrintFrame(colour, x, y, w, h);
    }

    // The third chapter's map: the Old Observatory on its hill under the night sky. Stars, the
    // hill's dark slopes, the dome with its telescope at the top right, and a winding stair of
    // stones joining the places of the levels up the hill.
    Rgba ObservatoryMap(double x, double y, double w, double h, int)
    {
        static const double kPlaces[5][2] = {{0.12, 0.77}, {0.31, 0.62}, {0.50, 0.49}, {0.69, 0.37}, {0.88, 0.25}};
        const double u = x / w;
        const double v = y / h;
        Rgba colour = Mix({0.06, 0.08, 0.20, 1.0}, {0.14, 0.16, 0.34, 1.0}, v);
        // Stars: a fixed scatter.
        const unsigned sx = static_cast<unsigned>(x / 9.0);
        const unsigned sy = static_cast<unsigned>(y / 9.0);
        if (((sx * 73856093u) ^ (sy * 19349663u)) % 53u == 0 && std::fmod(x, 9.0) < 1.5 && std::fmod(y, 9.0) < 1.5)
            colour = {1.0, 0.96, 0.8, 1.0};
        // The hill rises to the right.
        const double hill = 0.88 - 0.65 * u + 0.03 * std::sin(u * kPi * 4.0);
        if (v > hill)
            colour = Mix({0.20, 0.30, 0.18, 1.0}, {0.10, 0.16, 0.10, 1.0}, Clamp01((v - hill) * 3.0));
        // The dome with its slit and the telescope.
        const double dx = (u - 0.88) * w;
        const double dy = (v - 0.14) * h;
        if (std::hypot(dx, dy) < w * 0.07 && dy < 0.0)
            colour = std::fabs(dx) < w * 0.008 ? Rgba{0.10, 0.10, 0.14, 1.0} : Rgba{0.70, 0.70, 0.74, 1.0};
        if (dy >= 0.0 && dy < h * 0.06 && std::fabs(dx) < w * 0.07)
            colour = {0.62, 0.56, 0.50, 1.0};
        const double path = PathDistance(x, y, w, h, kPlaces, 5);
        colour = Mix(colour, {0.66, 0.62, 0.56, 1.0}, Cover(path - h * 0.012));
        return PrintFrame(colour, x, y, w, h);
    }

    // A paper lantern on a chapter map: cell 0 glows (the level can be played), cell 1 is dark.
    Rgba Lantern(double x, double y, double w, double h, int cell)
    {
        const double cx = w / 2.0;
        const double cy = h * 0.55;
        const double rx = w * 0.32;
        const double ry = h * 0.36;
        const double r = std::hypot((x - cx) / rx, (y - cy) / ry);
        const bool lit = cell == 0;
        Rgba colour{0.0, 0.0, 0.0, 0.0};
        if (lit)
        {
            // The glow fades out before the cell's edge, which would otherwise show as a square.
            const double edge = Clamp01(std::min({x, w - x, y, h - y}) / (0.25 * std::min(w, h)));
            colour = {1.0, 0.70, 0.30, 0.55 * std::exp(-std::pow(r / 1.5, 2.0)) * edge * edge * (3.0 - 2.0 * edge)};
        }
        const double d = (r - 1.0) * rx;
        const Rgba paper = lit ? Mix({1.0, 0.92, 0.55, 1.0}, {0.92, 0.30, 0.12, 1.0}, std::min(r, 1.0))
                               : Mix({0.45, 0.30, 0.26, 1.0}, {0.26, 0.16, 0.14, 1.0}, std::min(r, 1.0));
        // Ribs across the paper.
        const double rib = std::fabs(std::fmod(y - cy + ry, ry / 2.5) - ry / 5.0);
        Rgba body = Mix(paper, {0.0, 0.0, 0.0, 1.0}, 0.25 * Cover(rib - 0.6));
        body.a = Cover(d);
        colour = Over(colour, body);
        // Caps on top and bottom.
        const double capTop = std::max(std::fabs(x - cx) - w * 0.16, std::fabs(y - (cy - ry)) - h * 0.04);
        const double capBottom = std::max(std::fabs(x - cx) - w * 0.16, std::fabs(y - (cy + ry)) - h * 0.04);
        colour = Over(colour, {0.15, 0.10, 0.08, Cover(std::min(capTop, capBottom))});
        return colour;
    }

    // A level's mark on the map: cell 0 a lock, cells 1 to 3 a medal of bronze, silver and gold.
    Rgba Medals(double x, double y, double w, double h, int cell)
    {
        const double cx = w / 2.0;
        const double cy = h / 2.0;
        const double r = std::hypot(x - cx, y - cy);
        if (cell == 0)
        {
            const double body = std::max(std::fabs(x - cx) - w * 0.28, std::fabs(y - cy * 1.25) - h * 0.2);
            const double shackle = std::fabs(std::hypot(x - cx, y - cy * 0.9) - w * 0.18) - w * 0.05;
            const double shape = std::min(body, y < cy * 0.95 ? shackle : 1e9);
            return {0.20, 0.20, 0.24, 0.9 * Cover(shape)};
        }
        const Rgba metals[] = {{0.80, 0.50, 0.25, 1.0}, {0.82, 0.84, 0.90, 1.0}, kGold};
        const Rgba metal = metals[cell - 1];
        Rgba colour = Mix(Mix(metal, kWhite, 0.35), metal, r / (w * 0.45));
        colour = Mix(colour, Mix(metal, {0.0, 0.0, 0.0, 1.0}, 0.35), Cover(std::fabs(r - w * 0.34) - 1.0));
        colour.a = Cover(r - w * 0.45);
        return colour;
    }

    // The mana bottle, two cells of one shape: the glass (a round flask with a neck and a cork,
    // clear but for its rim and a shine) and the liquid that fills its body, drawn behind it.
    double FlaskDistance(double x, double y, double w, double h)
    {
        const double body = std::hypot(x - w / 2.0, y - h * 0.64) - w * 0.42;
        const double neck = RoundedRect(x - (w / 2.0 - w * 0.12), y - h * 0.08, w * 0.24, h * 0.36, 3.0);
        return std::min(body, neck);
    }

    Rgba ManaBottle(double x, double y, double w, double h, int cell)
    {
        const double d = FlaskDistance(x, y, w, h);
        if (cell == 1)
        {
            // The liquid: below the shoulder, a glowing blue that lightens towards its middle.
            const double surface = h * 0.42;
            const double inside = std::max(d + 3.0, surface - y);
            const double glow = 1.0 - Clamp01(std::hypot(x - w / 2.0, y - h * 0.66) / (w * 0.42));
            const Rgba colour = Mix({0.16, 0.30, 0.85, 1.0}, {0.55, 0.85, 1.0, 1.0}, glow * glow);
            return {colour.r, colour.g, colour.b, 0.92 * Cover(inside)};
        }
        const double rim = std::fabs(d + 1.5) - 1.5;
        Rgba colour{0.80, 0.90, 1.0, 0.18 * Cover(d)};
        colour = Over(colour, {kRim.r, kRim.g, kRim.b, 0.9 * Cover(rim)});
        // A shine on the upper left of the body.
        const double shine = std::hypot(x - w * 0.33, y - h * 0.55) - w * 0.08;
        colour = Over(colour, {1.0, 1.0, 1.0, 0.45 * Cover(shine) * Cover(d)});
        // The cork.
        const double cork = RoundedRect(x - (w / 2.0 - w * 0.15), y - h * 0.02, w * 0.30, h * 0.09, 2.0);
        return Over(colour, {0.62, 0.44, 0.25, Cover(cork)});
    }

    // The story's scenes, one picture per panel in the order of the story file: the intro (the
    // square with the stopped tower clock, the workshop, the open clockwork, the town's three
    // districts), the harbour (the pendulum, the harbour at night, the way there), the
    // observatory (the wheel, the dome under the stars, the hill path) and the outro (the last
    // part in place, the clock striking, lanterns rising, the festival).
    Rgba Silhouette(const Rgba& colour, double shape)
    {
        return {colour.r, colour.g, colour.b, Cover(shape)};
    }

    double Box(double x, double y, double left, double top, double right, double bottom)
    {
        return std::max(std::max(left - x, x - right), std::max(top - y, y - bottom));
    }

    // A clock face of radius r at (cx, cy) with its hands at the hour and minute given in turns.
    Rgba ClockFace(Rgba colour, double x, double y, double cx, double cy, double r, double hour, double minute)
    {
        const double d = std::hypot(x - cx, y - cy);
        colour = Over(colour, Silhouette({0.95, 0.90, 0.75, 1.0}, d - r));
        colour = Over(colour, Silhouette({0.35, 0.25, 0.15, 1.0}, std::fabs(d - r) - 1.5));
        const double kPi = 3.14159265358979;
        for (const auto& [turns, length, width] : {std::tuple{hour, 0.5, 2.0}, std::tuple{minute, 0.8, 1.2}})
        {
            const double a = turns * 2.0 * kPi;
            const double hx = std::sin(a), hy = -std::cos(a);
            const double along = (x - cx) * hx + (y - cy) * hy;
            const double across = std::fabs((x - cx) * hy - (y - cy) * hx);
            if (along > 0.0 && along < r * length)
                colour = Over(colour, Silhouette({0.15, 0.10, 0.05, 1.0}, across - width));
        }
        return colour;
    }

    // A lantern's glow of radius r at (cx, cy).
    Rgba Glow(Rgba colour, double x, double y, double cx, double cy, double r)
    {
        const double d = std::hypot(x - cx, (y - cy) * 0.8);
        colour = Mix(colour, {1.0, 0.70, 0.30, 1.0}, 0.55 * std::exp(-std::pow(d / (r * 2.2), 2.0)));
        return Over(colour, Silhouette({1.0, 0.85, 0.45, 1.0}, d - r));
    }

    // A gear of radius r with n teeth.
    double Gear(double x, double y, double cx, double cy, double r, int teeth)
    {
        const double a = std::atan2(y - cy, x - cx);
        const double tooth = std::cos(a * teeth) > 0.3 ? r * 0.15 : 0.0;
        const double d = std::hypot(x - cx, y - cy);
        return std::max(d - (r + tooth), r * 0.35 - d);
    }

    Rgba StoryPanel(double x, double y, double w, double h, int cell)
    {
        const bool night = cell == 5 || cell == 8 || cell == 9 || cell >= 12;
        Rgba colour = night ? Mix({0.05, 0.07, 0.20, 1.0}, {0.18, 0.12, 0.30, 1.0}, y / h)
                            : Mix({0.95, 0.62, 0.38, 1.0}, {0.40, 0.25, 0.45, 1.0}, y / h);
        if (night)
        {
            // Stars.
            const double sx = std::fmod(x * 7.31 + y * 3.17, 37.0), sy = std::fmod(x * 2.13 + y * 5.71, 41.0);
            if (sx < 0.9 && sy < 0.9 && y < h * 0.6)
                colour = Mix(colour, kWhite, 0.8);
        }
        const Rgba roof{0.16, 0.10, 0.16, 1.0};
        const double ground = h * 0.82;
        // Roofs along the bottom.
        const double house = std::fmod(x, w / 5.0);
        const double roofTop = ground - h * 0.16 - std::fabs(house - w / 10.0) * 0.6;
        const bool houses = cell != 1 && cell != 2 && cell != 4 && cell != 7 && cell != 10;
        if (houses)
            colour = Over(colour, Silhouette(roof, roofTop - y));
        switch (cell)
        {
        case 0:
        case 11:
        case 12:
        {
            // The tower with its clock: stopped at five to eight, then at eight.
            colour = Over(colour, Silhouette({0.25, 0.18, 0.22, 1.0}, Box(x, y, w * 0.42, h * 0.14, w * 0.58, ground)));
            colour = Over(colour, Silhouette({0.25, 0.18, 0.22, 1.0},
                                             std::max(std::fabs(x - w * 0.5) * 0.6 - (y - h * 0.04), y - h * 0.14)));
            colour = ClockFace(colour, x, y, w * 0.5, h * 0.32, w * 0.065, cell == 0 ? 7.92 / 12.0 : 8.0 / 12.0,
                               cell == 0 ? 55.0 / 60.0 : 0.0);
            if (cell == 12)
                for (int ring = 1; ring <= 2; ++ring)
                    colour =
                        Over(colour,
                             {1.0, 0.95, 0.7,
                              0.5 * Cover(std::fabs(std::hypot(x - w * 0.5, y - h * 0.32) - w * (0.09 + 0.05 * ring)) -
                                          1.0)});
            break;
        }
        case 1:
        case 2:
        case 4:
        case 7:
        case 10:
        {
            // The workshop bench with gears; the pendulum, the wheel and the hammer as the finds.
            colour = Mix({0.45, 0.30, 0.20, 1.0}, {0.25, 0.15, 0.10, 1.0}, y / h);
            colour = Over(colour, Silhouette({0.55, 0.38, 0.22, 1.0}, Box(x, y, 0.0, h * 0.75, w, h)));
            const Rgba brass{0.85, 0.66, 0.28, 1.0};
            if (cell == 1 || cell == 2)
            {
                colour = Over(colour, Silhouette(brass, Gear(x, y, w * 0.3, h * 0.45, h * 0.18, 10)));
                colour = Over(colour, Silhouette(Mix(brass, kWhite, 0.2), Gear(x, y, w * 0.62, h * 0.5, h * 0.12, 8)));
                if (cell == 2)
                    // Three empty places in the clockwork.
                    for (int i = 0; i < 3; ++i)
                        colour =
                            Over(colour,
                                 {0.05, 0.03, 0.02,
                                  0.8 * Cover(std::fabs(std::hypot(x - w * (0.2 + 0.3 * i), y - h * 0.82) - h * 0.06) -
                                              1.5)});
            }
            else if (cell == 4)
            {
                colour = Over(colour, Silhouette(brass, std::fabs(x - w * 0.5) - 2.0 + (y < h * 0.6 ? 0.0 : 1e9)));
                colour = Over(colour, Silhouette(brass, std::hypot(x - w * 0.5, y - h * 0.6) - h * 0.1));
            }
            else if (cell == 7)
                colour = Over(colour, Silhouette(brass, Gear(x, y, w * 0.5, h * 0.45, h * 0.2, 14)));
            else
            {
                colour = Over(colour, Silhouette(brass, Box(x, y, w * 0.47, h * 0.25, w * 0.53, h * 0.65)));
                colour = Over(colour, Silhouette(brass, Box(x, y, w * 0.38, h * 0.18, w * 0.62, h * 0.3)));
            }
            break;
        }
        case 3:
        {
            // The three districts: the market's stalls, the harbour's water, the observatory's hill.
            colour = Over(colour, Silhouette({0.75, 0.30, 0.25, 1.0}, Box(x, y, w * 0.05, h * 0.45, w * 0.3, h * 0.6)));
            colour = Over(colour, Silhouette({0.20, 0.35, 0.60, 1.0}, Box(x, y, w * 0.35, h * 0.6, w * 0.65, ground)));
            colour =
                Over(colour, Silhouette({0.30, 0.25, 0.35, 1.0}, std::hypot(x - w * 0.82, y - h * 0.75) - h * 0.25));
            colour = Over(colour, Silhouette({0.75, 0.75, 0.85, 1.0},
                                             std::max(std::hypot(x - w * 0.82, y - h * 0.5) - h * 0.08, y - h * 0.5)));
            break;
        }
        case 5:
        case 6:
        {
            // The harbour: water with boats and their lights.
            colour = Over(colour, Silhouette({0.08, 0.15, 0.30, 1.0}, h * 0.7 - y));
            for (int i = 0; i < 3; ++i)
            {
                const double bx = w * (0.2 + 0.3 * i);
                colour = Over(colour, Silhouette({0.30, 0.20, 0.15, 1.0},
                                                 std::max(std::fabs(x - bx) - w * 0.1 + (y - h * 0.7) * 0.8,
                                                          std::fabs(y - h * 0.72) - h * 0.04)));
                colour =
                    Over(colour, Silhouette({0.30, 0.20, 0.15, 1.0}, Box(x, y, bx - 1.5, h * 0.4, bx + 1.5, h * 0.7)));
                colour = Glow(colour, x, y, bx, h * 0.42, 3.0);
            }
            break;
        }
        case 8:
        case 9:
        {
            // The observatory's dome on its hill.
            colour = Over(colour, Silhouette({0.20, 0.18, 0.28, 1.0}, std::hypot(x - w * 0.5, y - h * 1.3) - h * 0.62));
            colour = Over(colour, Silhouette({0.70, 0.70, 0.80, 1.0},
                                             std::max(std::hypot(x - w * 0.5, y - h * 0.62) - h * 0.16, y - h * 0.62)));
            colour = Over(colour, Silhouette({0.30, 0.30, 0.40, 1.0}, std::max(std::fabs(x - w * 0.53) - 3.0,
                                                                               std::fabs(y - h * 0.53) - h * 0.07)));
            break;
        }
        default:
        {
            // Lanterns rising over the roofs.
            for (int i = 0; i < 6; ++i)
                colour = Glow(colour, x, y, w * (0.1 + 0.16 * i), h * (0.2 + 0.09 * ((i * 5) % 4)), 5.0);
            break;
        }
        }
        // A thin frame.
        const double edge = std::min(std::min(x, w - x), std::min(y, h - y));
        colour = Over(colour, Silhouette({0.93, 0.80, 0.50, 1.0}, edge - 2.0));
        return colour;
    }

    Rgba StoryPanelLate(double x, double y, double w, double h, int cell)
    {
        return StoryPanel(x, y, w, h, cell + 7);
    }

    struct Image
    {
        const char* name;
        int width;
        int height;
        int cells;
        Painter painter;
    };

    const Image kImages[] = {
        {"backdrop.png", 256, 256, 1, Backdrop},
        {"panel.png", 128, 128, 1, Panel},
        {"button.png", 192, 48, 4, Button},
        {"textfield.png", 192, 40, 1, TextField},
        {"tooltip.png", 128, 64, 1, ToolTip},
        {"checkbox.png", 32, 32, 2, CheckBox},
        {"slider_rail.png", 128, 16, 1, SliderRail},
        {"slider_knob.png", 32, 32, 1, SliderKnob},
        {"minus.png", 32, 32, 1, Minus},
        {"plus.png", 32, 32, 1, Plus},
        {"arrow_left.png", 32, 32, 1, ArrowLeft},
        {"arrow_right.png", 32, 32, 1, ArrowRight},
        {"progress_frame.png", 192, 24, 1, ProgressFrame},
        {"progress_fill.png", 192, 24, 1, ProgressFill},
        {"emblem.png", 128, 128, 1, Emblem},
        {"stripes.png", 128, 64, 1, Stripes},
        {"level_backdrop.png", 256, 256, 1, LevelBackdrop},
        {"banner.png", 256, 64, 1, Banner},
        {"dragon.png", 128, 128, 6, Dragon},
        {"dragon_clouds.png", 512, 64, 1, Clouds},
        {"pharao.png", 256, 256, 1, Pharao},
        // Board backgrounds and thumbnails, tile-set thumbnails, goal marks and stars.
        {"bg_paper.png", 256, 256, 1, BackgroundPaper},
        {"bg_dusk.png", 256, 256, 1, BackgroundDusk},
        {"bg_river.png", 256, 256, 1, BackgroundRiver},
        {"bg_lanterns.png", 256, 256, 1, BackgroundLanterns},
        {"bg_paper_thumb.png", 64, 48, 1, BackgroundPaper},
        {"bg_dusk_thumb.png", 64, 48, 1, BackgroundDusk},
        {"bg_river_thumb.png", 64, 48, 1, BackgroundRiver},
        {"bg_lanterns_thumb.png", 64, 48, 1, BackgroundLanterns},
        {"stones_classic_thumb.png", 64, 48, 1, StonesThumbClassic},
        {"stones_jade_thumb.png", 64, 48, 1, StonesThumbJade},
        {"goal_marks.png", 32, 32, 4, GoalMarks},
        {"stars.png", 64, 64, 2, Stars},
        {"cursor.png", 32, 32, 1, Cursor},
        {"cursor_shuffle.png", 48, 48, 1, ShuffleCursor},
        {"tut_arrow.png", 128, 32, 4, TutArrow},
        {"tut_dark.png", 8, 8, 1, TutDark},
        {"tut_ring.png", 192, 48, 4, TutRing},
        // The first chapter's map, its lanterns and the levels' medals.
        {"chapter_map.png", 512, 384, 1, ChapterMap},
        {"harbour_map.png", 512, 384, 1, HarbourMap},
        {"observatory_map.png", 512, 384, 1, ObservatoryMap},
        {"lantern.png", 64, 64, 2, Lantern},
        {"medals.png", 32, 32, 4, Medals},
        {"felt.png", 256, 256, 1, Felt},
        {"mana_bottle.png", 96, 128, 2, ManaBottle},
        // Two sheets of seven: one sheet of fourteen would be taller than a texture may be.
        {"story_panels_a.png", 256, 160, 7, StoryPanel},
        {"story_panels_b.png", 256, 160, 7, StoryPanelLate},
    };

    BYTE Byte(double v)
    {
        return static_cast<BYTE>(std::lround(255.0 * Clamp01(v)));
    }

    bool Draw(const std::string& folder, const Image& image)
    {
        const int height = image.height * image.cells;
        FIBITMAP* bitmap =
            FreeImage_Allocate(image.width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
        if (!bitmap)
            return false;
        for (int y = 0; y < height; ++y)
        {
            BYTE* row = FreeImage_GetScanLine(bitmap, height - 1 - y);
            const int cell = y / image.height;
            for (int x = 0; x < image.width; ++x)
            {
                const Rgba colour = image.painter(x + 0.5, (y % image.height) + 0.5, image.width, image.height, cell);
                BYTE* pixel = row + 4 * x;
                pixel[FI_RGBA_RED] = Byte(colour.r);
                pixel[FI_RGBA_GREEN] = Byte(colour.g);
                pixel[FI_RGBA_BLUE] = Byte(colour.b);
                pixel[FI_RGBA_ALPHA] = Byte(colour.a);
            }
        }
        const std::string path = folder + "/" + image.name;
        const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
        FreeImage_Unload(bitmap);
        if (!saved)
            std::fprintf(stderr, "guiart: could not write %s\n", path.c_str());
        return saved;
    }
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: guiart <folder>\n");
        return 2;
    }
    FreeImage_Initialise(FALSE);
    bool ok = true;
    for (const Image& image : kImages)
        ok = Draw(argv[1], image) && ok;
    FreeImage_DeInitialise();
    return ok ? 0 : 1;
}
