/*
 * Paints the pictures of four picture puzzles (a jigsaw, turning medallions, a pair of market
 * scenes and a lantern) and saves them as eight PNG files. Shapes are functions that give a
 * negative number inside and a positive one outside; Fill paints one within a box, and later fills
 * cover earlier ones, so the order of the calls is the order from back to front. Each picture
 * function returns its own Canvas, and DrawPictureKinds saves them one after another. The harbour
 * has to be painted first, because the jigsaw atlas copies its pieces and its board from it. The
 * pieces and the cuts on the board come from the same outline function, which keeps them matching.
 */
#include "PictureKinds.h"

#include "../drawkit/DrawKit.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
    using namespace DrawKit;

    // Negative at every point, so a Fill with it paints its whole box and the box alone sets the
    // form.
    const auto kEverywhere = [](float, float) { return -1.0f; };
    constexpr float kPi = std::numbers::pi_v<float>;

    // The union of two distances, and the first without the second.
    Distance Joined(Distance a, Distance b)
    {
        // The smaller value is negative as soon as one of the two is. Both parts are moved into
        // the closure, so the result owns them and may outlive the caller's locals.
        return [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
    }

    Distance Without(Distance a, Distance b)
    {
        // Negating b swaps its inside and outside. With a = -3 and b = -4 the result is max(-3, 4)
        // = 4, so a point in both shapes is cut away.
        return [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), -b(x, y)); };
    }

    // Blends from high at top to low at bottom over the full width. The two heights must differ,
    // since their difference is the divisor.
    void Sky(Canvas& canvas, float top, float bottom, const Colour& high, const Colour& low)
    {
        canvas.Fill(kEverywhere, 0, top, static_cast<float>(canvas.Width()), bottom,
                    [=](float, float y) { return Mix(high, low, std::clamp((y - top) / (bottom - top), 0.0f, 1.0f)); });
    }

    // ---- the harbour jigsaw ----

    constexpr int kColumns = 4;
    constexpr int kRows = 3;
    constexpr float kCell = 192.0f;  // a piece's square in the picture
    constexpr float kMargin = 48.0f; // room for the tabs around it
    // Written out as a whole number, so it must be changed by hand together with kCell and
    // kMargin: 192 + 2 * 48 = 288.
    constexpr int kPieceCell = 288;  // kCell + 2 kMargin: a piece's square in the atlas
    // A tab reaches 18 + 28 = 46 beyond its edge and so fits the margin of 48. Because the centre
    // lies outside the edge, the neck is only about 43 wide against the disc's 56, which gives the
    // knob its locking form.
    constexpr float kTabOut = 18.0f; // a tab's centre beyond its edge
    constexpr float kTabRadius = 28.0f;

    // A harbour at sunrise: the sun on the sea, hills, a pier with a boat, a lighthouse, gulls.
    Canvas Harbour()
    {
        // The picture is 768 x 576, exactly the grid of pieces without margins.
        const float w = kColumns * kCell;
        const float h = kRows * kCell;
        Canvas canvas(static_cast<int>(w), static_cast<int>(h));
        const float horizon = 300.0f;
        canvas.Fill(kEverywhere, 0, 0, w, horizon, [=](float, float y) {
            const float t = y / horizon;
            // Both blends give the same rose at t = 0.55 (y = 165), so the sky has no seam there.
            return t < 0.55f ? Mix(Rgb(0x2A3A78), Rgb(0xC86A7A), t / 0.55f)
                             : Mix(Rgb(0xC86A7A), Rgb(0xFFC070), (t - 0.55f) / 0.45f);
        });
        // The sun's centre lies on the horizon and the box ends there, so only its upper half is
        // painted.
        canvas.Fill(Disc(470, horizon, 120), 350, 180, 590, horizon, Rgb(0xFFD890, 0.25f));
        canvas.Fill(Disc(470, horizon, 52), 418, 240, 522, horizon, Rgb(0xFFE8A0));
        // Far hills on both sides of the bay.
        canvas.Fill(Ellipse(90, horizon + 10, 220, 70), 0, 220, 320, horizon, Rgb(0x5A4A6E));
        canvas.Fill(Ellipse(700, horizon + 20, 180, 60), 520, 240, w, horizon, Rgb(0x4E4466));
        // The sea with the sun's path.
        canvas.Fill(kEverywhere, 0, horizon, w, h, [=](float, float y) {
            return Mix(Rgb(0xE09A70), Rgb(0x20406A), std::clamp((y - horizon) / (h - horizon), 0.0f, 1.0f));
        });
        for (int i = 0; i < 14; ++i)
        {
            // The square widens the gaps towards the viewer (1.5, 4.5, 7.5 and so on), which lays
            // the glints flat on the water. The last one, at i = 13, is at 563.5, still above the
            // lower edge at 576.
            const float y = horizon + 10.0f + static_cast<float>(i * i) * 1.5f;
            const float half = 50.0f + static_cast<float>(i) * 8.0f;
            // A fixed scatter from -11 to 11 that comes out the same on every run; i = 1 gives 37
            // % 23 - 11 = 3.
            const float shift = static_cast<float>((i * 37) % 23) - 11.0f;
            // The opacity falls from 0.7 to 0.18 at i = 13; with more than 17 glints it would drop
            // below zero.
            canvas.Fill(Capsule(470 - half + shift, y, 470 + half * 0.6f + shift, y, 1.6f), 0, y - 3, w, y + 3,
                        Rgb(0xFFE0A0, 0.7f - static_cast<float>(i) * 0.04f));
        }
        // The lighthouse on its rock, right.
        canvas.Fill(Ellipse(660, 470, 120, 40), 540, 420, w, 520, Rgb(0x3A3040));
        canvas.Fill(Polygon({{640, 460}, {680, 460}, {672, 250}, {648, 250}}), 630, 240, 690, 470, Rgb(0xF2EAE0));
        for (const float y : {300.0f, 370.0f, 430.0f})
            canvas.Fill(RoundRect(630, y, 690, y + 26, 0), 630, y, 690, y + 26, Rgb(0xC03A3A));
        canvas.Fill(RoundRect(642, 224, 678, 252, 3), 640, 220, 680, 255, Rgb(0xFFE890));
        canvas.Fill(Polygon({{636, 226}, {684, 226}, {660, 198}}), 630, 195, 690, 230, Rgb(0x4A3030));
        canvas.Fill(Polygon({{678, 232}, {768, 200}, {768, 270}}), 676, 195, w, 275, Rgb(0xFFF0B0, 0.25f));
        // The pier, left, with its posts.
        canvas.Fill(Polygon({{0, 430}, {300, 452}, {300, 470}, {0, 470}}), 0, 425, 305, 475, Rgb(0x6A4A32));
        // The posts come after the deck and before the boat, so they stand in front of the planks
        // while the hull hides the parts behind it.
        for (int i = 0; i < 6; ++i)
        {
            const float x = 20.0f + static_cast<float>(i) * 55.0f;
            canvas.Fill(RoundRect(x, 440, x + 12, 560, 2), x - 2, 436, x + 14, 562, Rgb(0x4A3222));
        }
        // A sailing boat at the pier's end.
        canvas.Fill(Polygon({{250, 490}, {420, 490}, {395, 525}, {272, 525}}), 245, 485, 425, 530, Rgb(0x8A3A2A));
        canvas.Fill(Capsule(330, 490, 330, 340, 3), 325, 335, 335, 495, Rgb(0x3A2A22));
        canvas.Fill(Polygon({{336, 350}, {336, 482}, {410, 482}}), 334, 345, 412, 485, Rgb(0xF6EEDA));
        canvas.Fill(Polygon({{324, 360}, {324, 482}, {268, 482}}), 264, 355, 326, 485, Rgb(0xE8D8B8));
        // A small boat out on the water.
        canvas.Fill(Polygon({{520, 400}, {580, 400}, {572, 412}, {528, 412}}), 515, 395, 585, 415, Rgb(0x2A2A3A));
        canvas.Fill(Polygon({{552, 398}, {552, 356}, {574, 398}}), 548, 350, 578, 400, Rgb(0xF0E0C8));
        // Gulls.
        for (const auto& [x, y] : std::vector<std::pair<float, float>>{{180, 120}, {230, 90}, {560, 140}, {610, 110}})
        {
            canvas.Fill(Capsule(x - 14, y - 4, x, y + 3, 1.8f), x - 16, y - 8, x + 2, y + 6, Rgb(0x2A2030));
            canvas.Fill(Capsule(x, y + 3, x + 14, y - 4, 1.8f), x - 2, y - 8, x + 16, y + 6, Rgb(0x2A2030));
        }
        return canvas;
    }

    // The tab of an edge: +1 the piece on the left (above) has it, -1 the one on the right (below).
    int VerticalTab(int column, int row)
    {
        // The edge to the right of column 0 or 2 gives 1, that of column 1 gives -1. PieceShape
        // asks only about edges between two pieces, never about the picture's border.
        return (column + 2 * row) % 2 == 0 ? 1 : -1;
    }

    int HorizontalTab(int column, int row)
    {
        // Below row 0 each column gives 1. Below row 1 the sign alternates: column 0 gives 2 * 0 +
        // 1 + 0 = 1, which is odd, so -1, and column 1 gives 2 + 1 + 1 = 4, so 1.
        return (2 * column + row + column * row) % 2 == 0 ? 1 : -1;
    }

    // The outline of piece (column, row) in its atlas cell, (0, 0) the cell's top left.
    Distance PieceShape(int column, int row)
    {
        // The body fills 48 to 240 of the 288 cell; the margin around it holds the tabs.
        const float inner = kMargin;
        const float outer = kMargin + kCell;
        const float middle = kMargin + kCell * 0.5f;
        Distance shape = RoundRect(inner, inner, outer, outer, 0.0f);
        // sign > 0: the tab sticks out of this piece; < 0: the neighbour's tab cuts into it.
        const auto edge = [&shape](int sign, float edgeX, float edgeY, float outX, float outY) {
            // (outX, outY) points away from the piece, so a positive sign puts the disc beyond the
            // edge and a negative one inside it. Piece (0, 0) has its right tab at 240 + 18 = 258
            // in its cell, which is 210 in the picture; piece (1, 0) cuts its hole at 48 + 18 =
            // 66, which is 192 + 66 - 48 = 210 too.
            const Distance tab = Disc(edgeX + outX * kTabOut * static_cast<float>(sign),
                                      edgeY + outY * kTabOut * static_cast<float>(sign), kTabRadius);
            // The old shape is copied into the new one, so each edge adds to what the earlier
            // edges made.
            shape = sign > 0 ? Joined(shape, tab) : Without(shape, tab);
        };
        // Edges on the border of the picture get no call and stay straight.
        if (column + 1 < kColumns)
            edge(VerticalTab(column, row), outer, middle, 1, 0);
        // The left and upper edges belong to the neighbour's right and lower ones. Asking with the
        // neighbour's indices and turning the sign gives each tab exactly one matching hole.
        if (column > 0)
            edge(-VerticalTab(column - 1, row), inner, middle, -1, 0);
        if (row + 1 < kRows)
            edge(HorizontalTab(column, row), middle, outer, 0, 1);
        if (row > 0)
            edge(-HorizontalTab(column, row - 1), middle, inner, 0, -1);
        return shape;
    }

    // Twelve pieces in a four by three grid of cells, the board's outline to their right: the
    // picture as a faint ghost inside a wooden frame, the cuts drawn over it.
    Canvas JigsawAtlas(const Canvas& picture)
    {
        // The pieces take 1152 x 864 and the framed board 800 x 608 beside them, so both fit.
        Canvas atlas(2048, 1024);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                const float left = static_cast<float>(column * kPieceCell);
                const float top = static_cast<float>(row * kPieceCell);
                const Distance shape = PieceShape(column, row);
                // Moves the outline from its cell to its place in the atlas. It captures by value,
                // so it does not depend on the loop's variables.
                const Distance placed = [shape, left, top](float x, float y) { return shape(x - left, y - top); };
                // Added to an atlas position this gives the picture position. For column 1 it is
                // 192 - 48 - 288 = -144, so the body's left edge at atlas x 336 reads picture x
                // 192.
                const float fromX = static_cast<float>(column) * kCell - kMargin - left;
                const float fromY = static_cast<float>(row) * kCell - kMargin - top;
                atlas.Fill(placed, left, top, left + kPieceCell, top + kPieceCell, [&](float x, float y) {
                    // The margin of a border piece lies outside the picture: in column 0 the
                    // cell's left edge would read x = -48. Clamping keeps such reads on the edge
                    // pixels.
                    const int px = std::clamp(static_cast<int>(x + fromX), 0, picture.Width() - 1);
                    const int py = std::clamp(static_cast<int>(y + fromY), 0, picture.Height() - 1);
                    return picture.At(px, py);
                });
                // A thin dark edge shows the cut.
                atlas.Fill([placed](float x, float y) { return std::fabs(placed(x, y) + 1.0f) - 1.0f; }, left, top,
                           left + kPieceCell, top + kPieceCell, Rgb(0x20141A, 0.55f));
            }
        // Just right of the four columns of cells, 4 * 288; it must move along if the columns or
        // the cell size change.
        const float boardLeft = 1152.0f;
        const float frame = 16.0f;
        const float pw = kColumns * kCell;
        const float ph = kRows * kCell;
        // The wood is painted as a full slab and the ghost picture over its middle, which leaves a
        // frame 16 wide.
        atlas.Fill(RoundRect(boardLeft, 0, boardLeft + pw + 2 * frame, ph + 2 * frame, 6), boardLeft, 0,
                   boardLeft + pw + 2 * frame, ph + 2 * frame, Rgb(0x5A3A24));
        atlas.Fill(RoundRect(boardLeft + frame, frame, boardLeft + frame + pw, frame + ph, 0), boardLeft, 0,
                   boardLeft + pw + 2 * frame, ph + 2 * frame, [&](float x, float y) {
                       // The box takes in the wooden frame as well, so positions left of the
                       // picture come out negative before the clamp.
                       const int px = std::clamp(static_cast<int>(x - boardLeft - frame), 0, picture.Width() - 1);
                       const int py = std::clamp(static_cast<int>(y - frame), 0, picture.Height() - 1);
                       const Colour c = picture.At(px, py);
                       const float grey = (c.r + c.g + c.b) / 3.0f;
                       // Only a quarter of the grey picture is mixed into the dark ground, so the
                       // ghost stays far fainter than the pieces laid on it.
                       return Mix(Rgb(0x2E2A30), Colour{grey, grey, grey, 1.0f}, 0.25f);
                   });
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
            {
                // The margin is taken off so that the body of the piece, not its cell, lands on
                // its square of the board. For column 0 the body starts at left + 48 = 1168, where
                // the ghost picture starts.
                const float left = boardLeft + frame + static_cast<float>(column) * kCell - kMargin;
                const float top = frame + static_cast<float>(row) * kCell - kMargin;
                const Distance shape = PieceShape(column, row);
                // Turns an area into a line along its inner side: the value is negative only where
                // the shape's own distance is between -1.6 and 0. A distance of -0.5 gives 0.3 -
                // 0.8 = -0.5, painted; 0.5 gives 0.5, not painted. Neighbours each draw their side
                // of a shared cut. The box keeps the lines off the wooden frame.
                atlas.Fill(
                    [shape, left, top](float x, float y) { return std::fabs(shape(x - left, y - top) + 0.8f) - 0.8f; },
                    boardLeft + frame, frame, boardLeft + frame + pw, frame + ph, Rgb(0xE8D8C0, 0.35f));
            }
        return atlas;
    }

    // The table the board lies on: dark boards with a lamp's light in the middle.
    Canvas Table()
    {
        Canvas canvas(1024, 640);
        canvas.Fill(kEverywhere, 0, 0, 1024, 640, [](float x, float y) {
            // A dark seam 2 high at the top of each board of 80.
            const float plank = std::fmod(y, 80.0f) < 2.0f ? 0.6f : 1.0f;
            const float grain = 0.92f + 0.08f * std::sin(x * 0.05f + std::sin(y * 0.11f) * 3.0f);
            // Full light in the middle; a corner, about 604 away, still keeps 0.56 of it.
            const float light = 1.0f - 0.45f * std::clamp(std::hypot(x - 512.0f, y - 320.0f) / 620.0f, 0.0f, 1.0f);
            const Colour wood = Rgb(0x7A5238);
            const float k = plank * grain * light;
            // The factors are at most 1, so the product never brightens the wood. Alpha is left
            // out of it to keep the table opaque.
            return Colour{wood.r * k, wood.g * k, wood.b * k, 1.0f};
        });
        return canvas;
    }

    // ---- the medallion discs ----

    Distance Petal(float cx, float cy, float angle, float length, float width)
    {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        return [=](float x, float y) {
            const float dx = x - cx;
            const float dy = y - cy;
            // The point is turned into the petal's own axes, then moved by half the length, so the
            // petal starts at (cx, cy) and ends length away from it.
            const float along = dx * c + dy * s - length * 0.5f;
            const float across = -dx * s + dy * c;
            const float ex = along / (length * 0.5f);
            const float ey = across / width;
            // Zero on the outline, but only roughly a distance elsewhere. With length 96 and width
            // 24, a point 100 out along the axis gives (52 / 48 - 1) * 24 = 2 although the tip is
            // 4 away. width is half the petal's breadth.
            return (std::sqrt(ex * ex + ey * ey) - 1.0f) * width;
        };
    }

    // One medallion in a 256 square whose left is x: a rim, a face and the mark at its top.
    void Medallion(Canvas& canvas, int which, float x)
    {
        const float cx = x + 128.0f;
        const float cy = 128.0f;
        // Both tables are indexed by which, so it must be 0 to 3, in the same order as the cases
        // below.
        const Colour rims[4] = {Rgb(0xB08A3A), Rgb(0x7A8A9A), Rgb(0xC8702A), Rgb(0x8A5A8A)};
        const Colour faces[4] = {Rgb(0xF4ECD8), Rgb(0x2A4A6A), Rgb(0xF8D060), Rgb(0xE8F0D8)};
        canvas.Fill(Disc(cx, cy, 124), x, 0, x + 256, 256, rims[which]);
        canvas.Fill(Disc(cx, cy, 110), x, 0, x + 256, 256, faces[which]);
        // Radius 117 lies halfway across the rim left between the discs of 110 and 124.
        canvas.Fill(Ring(cx, cy, 117, 3), x, 0, x + 256, 256, Rgb(0xFFF0C0, 0.6f));
        switch (which)
        {
        case 0: // a clock face
            for (int hour = 0; hour < 12; ++hour)
            {
                // Sine for x and minus cosine for y put hour 0 at the top and run clockwise, as y
                // grows downwards: hour 3 lands at (cx + r0, cy).
                const float a = static_cast<float>(hour) * kPi / 6.0f;
                const float r0 = hour % 3 == 0 ? 78.0f : 88.0f;
                canvas.Fill(Capsule(cx + r0 * std::sin(a), cy - r0 * std::cos(a), cx + 100 * std::sin(a),
                                    cy - 100 * std::cos(a), hour % 3 == 0 ? 4.0f : 2.5f),
                            x, 0, x + 256, 256, Rgb(0x3A2A1A));
            }
            // The short hand stands about 119 degrees from the top and the long one about 343, so
            // both agree on roughly 3:57.
            canvas.Fill(Capsule(cx, cy, cx + 40, cy + 22, 5), x, 0, x + 256, 256, Rgb(0x3A2A1A));
            canvas.Fill(Capsule(cx, cy, cx - 20, cy - 66, 3.5f), x, 0, x + 256, 256, Rgb(0x3A2A1A));
            canvas.Fill(Disc(cx, cy, 7), x, 0, x + 256, 256, Rgb(0xB08A3A));
            break;
        case 1: // a compass rose
            canvas.Fill(Polygon(StarPoints(cx, cy, 100, 22, 4)), x, 0, x + 256, 256, Rgb(0xE8E0C8));
            canvas.Fill(Polygon(StarPoints(cx, cy, 64, 16, 8)), x, 0, x + 256, 256, Rgb(0xA8B8C8, 0.8f));
            // Covers the upward point in red, so the rose, otherwise alike on its four sides,
            // shows which way is up.
            canvas.Fill(Polygon({{cx, cy - 100}, {cx + 14, cy}, {cx - 14, cy}}), x, 0, x + 256, 256, Rgb(0xC03030));
            canvas.Fill(Disc(cx, cy, 9), x, 0, x + 256, 256, Rgb(0x2A4A6A));
            break;
        case 2: // a sun with a face
            for (int ray = 0; ray < 16; ++ray)
            {
                // Rays stand 22.5 degrees apart and each base spreads 0.16 radians, about 9
                // degrees, to either side, which leaves gaps between them. The disc that follows
                // has the radius of the bases and hides them.
                const float a = static_cast<float>(ray) * kPi / 8.0f;
                canvas.Fill(Polygon({{cx + 100 * std::sin(a), cy - 100 * std::cos(a)},
                                     {cx + 62 * std::sin(a + 0.16f), cy - 62 * std::cos(a + 0.16f)},
                                     {cx + 62 * std::sin(a - 0.16f), cy - 62 * std::cos(a - 0.16f)}}),
                            x, 0, x + 256, 256, Rgb(0xE08A20));
            }
            canvas.Fill(Disc(cx, cy, 62), x, 0, x + 256, 256, Rgb(0xFFB830));
            canvas.Fill(Disc(cx - 22, cy - 12, 7), x, 0, x + 256, 256, Rgb(0x6A3A10));
            canvas.Fill(Disc(cx + 22, cy - 12, 7), x, 0, x + 256, 256, Rgb(0x6A3A10));
            // The rectangle removes all of the ring above cy + 14, and the arc left below it is
            // the smile.
            canvas.Fill(Without(Ring(cx, cy + 4, 30, 6), RoundRect(cx - 40, cy - 40, cx + 40, cy + 14, 0)), x, 0,
                        x + 256, 256, Rgb(0x6A3A10));
            break;
        default: // a flower
            for (int petal = 0; petal < 8; ++petal)
            {
                // The quarter turn back makes petal 0 point straight up; it alone gets the darker
                // pink, so the flower has a top.
                const float a = static_cast<float>(petal) * kPi / 4.0f - kPi / 2.0f;
                canvas.Fill(Petal(cx, cy, a, 96, 24), x, 0, x + 256, 256, petal == 0 ? Rgb(0xD04A6A) : Rgb(0xE88AA8));
            }
            canvas.Fill(Disc(cx, cy, 24), x, 0, x + 256, 256, Rgb(0xF0C040));
            break;
        }
        // The mark at the top: upright when it points at the wall's notch.
        canvas.Fill(Polygon({{cx, cy - 122}, {cx + 11, cy - 104}, {cx - 11, cy - 104}}), x, 0, x + 256, 256,
                    Rgb(0xFFF4C0));
        // Outside the switch, so the mark lies over each face at the same place and its turn can
        // be compared between discs.
        canvas.Fill(Ring(cx, cy - 110, 5, 2), x, 0, x + 256, 256, Rgb(0x3A2A1A, 0.7f));
    }

    Canvas Medallions()
    {
        Canvas canvas(1024, 256);
        // Disc i fills the square from i * 256, in the order of Medallion's cases.
        for (int i = 0; i < 4; ++i)
            Medallion(canvas, i, static_cast<float>(i * 256));
        return canvas;
    }

    // The stone wall the discs hang in: four round recesses in a two by two grid, each with a
    // golden notch above that shows where the mark belongs.
    Canvas MedallionWall()
    {
        Canvas canvas(1024, 640);
        canvas.Fill(kEverywhere, 0, 0, 1024, 640, [](float x, float y) {
            const float row = std::floor(y / 64.0f);
            // Every second row moves by 48, half a stone, so upright joints never line up with
            // those of the row above.
            const float offset = std::fmod(row, 2.0f) * 48.0f;
            const bool joint = std::fmod(y, 64.0f) < 3.0f || std::fmod(x + offset, 96.0f) < 3.0f;
            const float shade = 0.85f + 0.15f * std::sin(x * 0.013f + y * 0.021f);
            const Colour stone = joint ? Rgb(0x4A4040) : Rgb(0x8A7E74);
            return Colour{stone.r * shade, stone.g * shade, stone.b * shade, 1.0f};
        });
        // The fractions mirror each other about the middle of the wall. The centres are about 307
        // apart across and 294 down, just enough to keep discs of radius 142 from touching.
        for (const float cx : {0.35f * 1024.0f, 0.65f * 1024.0f})
            for (const float cy : {0.27f * 640.0f, 0.73f * 640.0f})
            {
                canvas.Fill(Disc(cx, cy, 142), cx - 150, cy - 150, cx + 150, cy + 150, Rgb(0x2A2226, 0.85f));
                canvas.Fill(Ring(cx, cy, 140, 4), cx - 150, cy - 150, cx + 150, cy + 150, Rgb(0xC8A050));
                // The tip points down into the recess. For the lower row the notch starts at 467.2
                // - 152 = 315.2, right below the upper recess, which ends at 314.8.
                canvas.Fill(Polygon({{cx, cy - 134}, {cx - 12, cy - 152}, {cx + 12, cy - 152}}), cx - 14, cy - 156,
                            cx + 14, cy - 130, Rgb(0xF0C850));
            }
        return canvas;
    }

    // ---- the market pictures ----

    // A market stall under a striped awning; "second" is the copy with its six differences: the
    // awning green instead of red, one apple gone, the cat without its raised tail, the sign's
    // last letter changed, the lantern gone and the bird flown.
    Canvas Market(bool second, Fonts& fonts)
    {
        // Both copies run through the same calls with fixed numbers, so they agree everywhere
        // except where second is tested. Anything random added here would create further
        // differences.
        Canvas canvas(500, 640);
        Sky(canvas, 0, 520, Rgb(0xE8D8B8), Rgb(0xC8A888));
        // The house wall behind, with a window.
        canvas.Fill(RoundRect(300, 190, 420, 300, 4), 295, 185, 425, 305, Rgb(0x5A4A5A));
        canvas.Fill(RoundRect(310, 200, 410, 290, 2), 305, 195, 415, 295, Rgb(0x8AB0C8));
        canvas.Fill(RoundRect(356, 200, 364, 290, 0), 350, 195, 370, 295, Rgb(0x5A4A5A));
        // Cobbles.
        canvas.Fill(kEverywhere, 0, 520, 500, 640, [](float x, float y) {
            const bool joint = std::fmod(x + std::floor(y / 24.0f) * 14.0f, 36.0f) < 2.5f || std::fmod(y, 24.0f) < 2.5f;
            return joint ? Rgb(0x5A5048) : Rgb(0x8A8070);
        });
        // The posts and the awning with its scalloped edge.
        canvas.Fill(RoundRect(30, 100, 44, 520, 2), 28, 98, 46, 522, Rgb(0x5A3A24));
        canvas.Fill(RoundRect(456, 100, 470, 520, 2), 454, 98, 472, 522, Rgb(0x5A3A24));
        // Shared by the awning and its scallops, so both change together and count as one
        // difference.
        const Colour stripe = second ? Rgb(0x3A8A4A) : Rgb(0xC83A3A);
        canvas.Fill(RoundRect(20, 100, 480, 168, 4), 18, 98, 482, 170,
                    [stripe](float x, float) { return std::fmod(x - 20.0f, 58.0f) < 29.0f ? stripe : Rgb(0xF4ECD8); });
        for (int i = 0; i < 8; ++i)
        {
            // The scallops are 58 apart with radius 29, so they touch, and each hangs under one
            // coloured stripe and the pale one beside it. The part above 168 is cut off where the
            // awning begins.
            const float cx = 20.0f + 29.0f + static_cast<float>(i) * 58.0f;
            canvas.Fill(Without(Disc(cx, 168, 29), RoundRect(0, 100, 500, 168, 0)), cx - 30, 168, cx + 30, 200, stripe);
        }
        // The sign above, on two strings.
        canvas.Fill(Capsule(170, 0, 170, 24, 1.5f), 166, 0, 174, 26, Rgb(0x3A2A22));
        canvas.Fill(Capsule(330, 0, 330, 24, 1.5f), 326, 0, 334, 26, Rgb(0x3A2A22));
        canvas.Fill(RoundRect(150, 22, 350, 82, 6), 148, 20, 352, 84, Rgb(0x6A4A2A));
        canvas.Fill(RoundRect(156, 28, 344, 76, 4), 154, 26, 346, 78, Rgb(0xF0E0B0));
        fonts.DrawText(canvas, true, second ? U"MARKE" : U"MARKT", 40, 250, 50, Rgb(0x6A2A1A));
        // The bird on the awning.
        if (!second)
        {
            canvas.Fill(Ellipse(405, 88, 16, 10), 385, 74, 425, 100, Rgb(0x5A6A8A));
            canvas.Fill(Disc(420, 78, 7), 410, 68, 430, 88, Rgb(0x5A6A8A));
            canvas.Fill(Polygon({{426, 76}, {436, 79}, {426, 82}}), 424, 72, 438, 86, Rgb(0xE0A030));
            canvas.Fill(Polygon({{390, 86}, {376, 80}, {380, 94}}), 372, 76, 394, 98, Rgb(0x4A5A7A));
        }
        // The lantern on the left post.
        if (!second)
        {
            canvas.Fill(Capsule(44, 196, 64, 196, 2), 40, 190, 68, 202, Rgb(0x2A2222));
            canvas.Fill(Capsule(64, 196, 64, 206, 1.5f), 60, 194, 68, 210, Rgb(0x2A2222));
            canvas.Fill(Disc(64, 232, 26), 36, 204, 92, 260, Rgb(0xFFD870, 0.3f));
            canvas.Fill(RoundRect(52, 206, 76, 254, 4), 50, 204, 78, 256, Rgb(0x2A2222));
            canvas.Fill(RoundRect(56, 212, 72, 248, 2), 54, 210, 74, 250, Rgb(0xFFD870));
        }
        // The counter with its crates.
        canvas.Fill(RoundRect(40, 400, 460, 520, 3), 38, 398, 462, 522, Rgb(0x8A5A36));
        for (int i = 0; i < 5; ++i)
            canvas.Fill(RoundRect(40, 412.0f + i * 22.0f, 460, 414.0f + i * 22.0f, 0), 40, 410, 460, 520,
                        Rgb(0x5A3A24));
        canvas.Fill(RoundRect(60, 356, 210, 400, 3), 58, 354, 212, 402, Rgb(0xB08050));
        canvas.Fill(RoundRect(280, 356, 440, 400, 3), 278, 354, 442, 402, Rgb(0xB08050));
        // The upper two sit between the lower ones: 101 is midway between 85 and 117, 133 between
        // 117 and 149.
        const std::vector<std::pair<float, float>> apples{{85, 350},  {117, 350}, {149, 350},
                                                          {181, 350}, {101, 327}, {133, 327}};
        for (size_t i = 0; i < apples.size(); ++i)
        {
            // Index 3 is the apple at (181, 350), which carries no other, so the pile still looks
            // right without it. Reordering the list would take away another one.
            if (second && i == 3)
                continue;
            const auto [x, y] = apples[i];
            canvas.Fill(Disc(x, y, 15), x - 16, y - 16, x + 16, y + 16, Rgb(0xC8302A));
            canvas.Fill(Disc(x - 5, y - 5, 4), x - 10, y - 10, x, y, Rgb(0xF08070, 0.8f));
            canvas.Fill(Capsule(x, y - 14, x + 3, y - 20, 1.5f), x - 2, y - 22, x + 5, y - 12, Rgb(0x4A3A1A));
        }
        for (int i = 0; i < 5; ++i)
        {
            const float x = 300.0f + static_cast<float>(i) * 30.0f;
            canvas.Fill(Disc(x, 348, 14), x - 15, 333, x + 15, 363, Rgb(0xF0A030));
        }
        for (int i = 0; i < 3; ++i)
        {
            const float x = 330.0f + static_cast<float>(i) * 30.0f;
            canvas.Fill(Disc(x, 326, 14), x - 15, 311, x + 15, 341, Rgb(0xF0A030));
        }
        // The cat in front, its tail raised in the first picture.
        const Colour fur = Rgb(0x4A3A3A);
        canvas.Fill(Ellipse(395, 585, 34, 38), 360, 545, 430, 625, fur);
        canvas.Fill(Disc(395, 540, 20), 374, 518, 416, 562, fur);
        canvas.Fill(Polygon({{378, 530}, {382, 508}, {392, 524}}), 376, 506, 394, 532, fur);
        canvas.Fill(Polygon({{398, 524}, {408, 508}, {412, 530}}), 396, 506, 414, 532, fur);
        canvas.Fill(Disc(388, 538, 3), 384, 534, 392, 542, Rgb(0xC8E070));
        canvas.Fill(Disc(402, 538, 3), 398, 534, 406, 542, Rgb(0xC8E070));
        if (!second)
        {
            // Each piece starts where the last one ended, so the round ends join into one bent
            // tail.
            canvas.Fill(Capsule(425, 610, 452, 596, 6), 418, 588, 460, 618, fur);
            canvas.Fill(Capsule(452, 596, 466, 566, 6), 444, 558, 474, 604, fur);
            canvas.Fill(Capsule(466, 566, 458, 548, 6), 450, 540, 474, 574, fur);
        }
        return canvas;
    }

    // The red ring around a found difference.
    Canvas DifferenceRing()
    {
        Canvas canvas(128, 128);
        // The wider pale ring goes first and stays visible as a halo on both sides of the red one.
        canvas.Fill(Ring(64, 64, 56, 9), 0, 0, 128, 128, Rgb(0xFFFFFF, 0.35f));
        canvas.Fill(Ring(64, 64, 56, 6), 0, 0, 128, 128, Rgb(0xE02020));
        return canvas;
    }

    // ---- the lantern picture ----

    // A paper lantern glowing at night, 384 square, cut by the game into a three by three grid.
    Canvas Lantern()
    {
        Canvas canvas(384, 384);
        Sky(canvas, 0, 384, Rgb(0x141C3A), Rgb(0x2A2450));
        for (const auto& [x, y] : std::vector<std::pair<float, float>>{
                 {40, 40}, {320, 30}, {350, 120}, {60, 300}, {20, 180}, {330, 330}, {250, 60}, {100, 110}})
            canvas.Fill(Disc(x, y, 2.2f), x - 3, y - 3, x + 3, y + 3, Rgb(0xF0F0FF));
        // The second disc, moved right and up, bites into the first and leaves a crescent that is
        // thickest at the lower left.
        canvas.Fill(Without(Disc(62, 62, 30), Disc(76, 52, 26)), 30, 30, 94, 94, Rgb(0xF4F0D0));
        // Two translucent discs overlap, so the glow is stronger near the lantern and fades in
        // steps.
        canvas.Fill(Disc(192, 210, 150), 30, 50, 354, 370, Rgb(0xC86A3A, 0.35f));
        canvas.Fill(Disc(192, 210, 128), 60, 80, 324, 340, Rgb(0xE08A40, 0.35f));
        // The hanger and the top cap.
        canvas.Fill(Capsule(192, 0, 192, 70, 3), 186, 0, 198, 74, Rgb(0x3A2A22));
        canvas.Fill(Ring(192, 72, 10, 4), 178, 58, 206, 86, Rgb(0x3A2A22));
        canvas.Fill(RoundRect(140, 80, 244, 104, 6), 138, 78, 246, 106, Rgb(0x2A1A1A));
        // The paper body with its ribs.
        const Distance body = Ellipse(192, 210, 112, 110);
        canvas.Fill(body, 78, 98, 306, 322, [](float x, float y) {
            const float d = std::hypot((x - 192.0f) / 112.0f, (y - 210.0f) / 110.0f);
            // d is 0 in the middle and 1 on the outline, so the full red is reached at d = 0.91, a
            // little inside the edge.
            return Mix(Rgb(0xFFE890), Rgb(0xD83A2A), std::clamp(d * 1.1f, 0.0f, 1.0f));
        });
        for (int rib = 0; rib < 7; ++rib)
        {
            const float y = 132.0f + static_cast<float>(rib) * 26.0f;
            // Half the body's width at height y, from the ellipse's equation, so each rib ends on
            // the outline: the first, 78 above the middle, gives 112 * 0.705 = 79. The max keeps
            // the root from a negative number if a rib were placed beyond the body.
            const float half =
                112.0f * std::sqrt(std::max(0.0f, 1.0f - ((y - 210.0f) / 110.0f) * ((y - 210.0f) / 110.0f)));
            canvas.Fill(Capsule(192 - half, y, 192 + half, y, 1.5f), 70, y - 3, 314, y + 3, Rgb(0x8A2A1A, 0.6f));
        }
        // A sign painted on it that reads only one way up: a hook over a bar with a dot beside,
        // and the bottom cap with its tassel.
        const Colour ink = Rgb(0x2A1A1A, 0.85f);
        // The sign lies wholly between 128 and 256 both ways, so the middle piece of the grid
        // carries all of it.
        canvas.Fill(Capsule(170, 180, 214, 180, 5), 160, 170, 224, 190, ink);
        canvas.Fill(Capsule(206, 180, 196, 236, 5), 186, 170, 216, 246, ink);
        canvas.Fill(Capsule(196, 236, 172, 226, 5), 162, 216, 206, 246, ink);
        canvas.Fill(Disc(226, 222, 6), 218, 214, 234, 230, ink);
        canvas.Fill(RoundRect(150, 314, 234, 334, 6), 148, 312, 236, 336, Rgb(0x2A1A1A));
        canvas.Fill(Capsule(192, 334, 192, 372, 5), 184, 330, 200, 378, Rgb(0xD8A030));
        canvas.Fill(Polygon({{182, 360}, {202, 360}, {208, 384}, {176, 384}}), 174, 356, 210, 384, Rgb(0xD8A030));
        return canvas;
    }
}

// The names are appended directly, so folder must end with a separator. Every picture is tried
// even after a failure, because SavePng stands before "&& ok"; the result is true only if all were
// saved.
bool DrawPictureKinds(const std::string& folder, const std::string& fontFolder)
{
    // Loaded once and lent to both market pictures, so their signs are set in the same type.
    Fonts fonts(fontFolder);
    const Canvas harbour = Harbour();
    bool ok = JigsawAtlas(harbour).SavePng(folder + "jigsaw_harbour.png");
    ok = Table().SavePng(folder + "jigsaw_table.png") && ok;
    ok = Medallions().SavePng(folder + "medallions.png") && ok;
    ok = MedallionWall().SavePng(folder + "medallion_wall.png") && ok;
    ok = Market(false, fonts).SavePng(folder + "market_a.png") && ok;
    ok = Market(true, fonts).SavePng(folder + "market_b.png") && ok;
    ok = DifferenceRing().SavePng(folder + "difference_ring.png") && ok;
    ok = Lantern().SavePng(folder + "lantern.png") && ok;
    return ok;
}
