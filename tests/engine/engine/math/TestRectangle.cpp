/*
 * Pins down the arithmetic of RECTANGLE: construction, containment, intersection, subtraction,
 * resizing, classification, text form and transforms. The tests use small rectangles whose results
 * can be worked out by hand, and compare edges mostly through ExpectRectangleEdges. The four-value
 * constructor takes left, top, right, bottom, while that helper takes left, right, top, bottom, so
 * the middle two numbers change places between a rectangle and its expectation. In normal form top
 * is the smaller y and bottom the larger.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"

using cml::vector2f;
using Engine::RECTANGLE;

namespace
{
    using RectF = RECTANGLE<float>;

    // Compares the edges given as left..right, top..bottom.
    void ExpectRectangleEdges(const RectF& r, float left, float right, float top, float bottom, float tolerance = 0.0f)
    {
        // With the default tolerance of 0 EXPECT_NEAR demands equal values; a rotated rectangle
        // needs a tolerance from the caller.
        EXPECT_NEAR(left, r.left, tolerance) << "left";
        EXPECT_NEAR(right, r.right, tolerance) << "right";
        EXPECT_NEAR(top, r.top, tolerance) << "top";
        EXPECT_NEAR(bottom, r.bottom, tolerance) << "bottom";
    }
}

TEST(Rectangle, ConstructorsKeepTheirArgumentOrders)
{
    // The second vector is a size, not a corner: right is 10 + 30 = 40 and bottom is 20 + 40 = 60.
    const RectF fromSize(vector2f(10.0f, 20.0f), vector2f(30.0f, 40.0f));
    ExpectRectangleEdges(fromSize, 10.0f, 40.0f, 20.0f, 60.0f);
    EXPECT_FLOAT_EQ(1200.0f, fromSize.GetArea());
    EXPECT_FLOAT_EQ(140.0f, fromSize.GetPerimeter());
    EXPECT_EQ(vector2f(30.0f, 40.0f), fromSize.GetSize());

    // Four values in the order left, top, right, bottom; stored left, right, top, bottom.
    const RectF fromEdges(1.0f, 2.0f, 3.0f, 4.0f);
    ExpectRectangleEdges(fromEdges, 1.0f, 3.0f, 2.0f, 4.0f);
    ExpectRectangleEdges(RectF(), 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST(Rectangle, ContainsItsEdgesAndCorners)
{
    const RectF r(0.0f, 0.0f, 10.0f, 20.0f);
    for (const vector2f p : {vector2f(0.0f, 0.0f), vector2f(10.0f, 0.0f), vector2f(10.0f, 20.0f), vector2f(0.0f, 20.0f),
                             vector2f(5.0f, 0.0f), vector2f(10.0f, 7.0f), vector2f(5.0f, 20.0f), vector2f(0.0f, 7.0f)})
        EXPECT_TRUE(r.Contains(p)) << p[0] << ", " << p[1];
    EXPECT_FALSE(r.Contains(vector2f(10.5f, 7.0f)));
    EXPECT_FALSE(r.Contains(vector2f(5.0f, -0.5f)));

    const RECTANGLE<uint32_t> screen(0u, 0u, 800u, 600u);
    EXPECT_TRUE(screen.Contains(cml::vector2u(800u, 600u)));
    // 0xFFFFFFFF is what -1 becomes as uint32_t; here it counts as a huge x far beyond the right
    // edge 800.
    EXPECT_FALSE(screen.Contains(cml::vector2u(0xFFFFFFFFu, 0u))) << "unsigned comparison";
}

TEST(Rectangle, TouchingRectanglesIntersectButDoNotOverlap)
{
    const RectF a(0.0f, 0.0f, 10.0f, 10.0f);
    const RectF b(10.0f, 0.0f, 20.0f, 10.0f);
    // Overlaps needs a common area, and these two share just the line x = 10.
    EXPECT_FALSE(a.Overlaps(b));
    EXPECT_TRUE(a.Overlaps(RectF(9.0f, 9.0f, 20.0f, 20.0f)));

    RectF out(-1.0f, -1.0f, -1.0f, -1.0f);
    // Intersect accepts that line: left = max(0, 10) = 10 and right = min(10, 20) = 10, a result
    // of width 0.
    ASSERT_TRUE(RectF::Intersect(out, a, b));
    ExpectRectangleEdges(out, 10.0f, 10.0f, 0.0f, 10.0f);

    // The -1 edges are markers: without a common part the output rectangle must keep what it held.
    RectF untouched(-1.0f, -1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(RectF::Intersect(untouched, a, RectF(11.0f, 0.0f, 20.0f, 10.0f)));
    ExpectRectangleEdges(untouched, -1.0f, -1.0f, -1.0f, -1.0f);
}

TEST(Rectangle, ReversedEdgesIntersectInNormalForm)
{
    RectF reversed;
    reversed.left = 10.0f;
    reversed.right = 0.0f;
    reversed.top = 10.0f;
    reversed.bottom = 0.0f;
    RectF out;
    // Each axis is put in order first: 10..0 counts as 0..10, which has 5..10 in common with
    // 5..20.
    ASSERT_TRUE(RectF::Intersect(out, reversed, RectF(5.0f, 5.0f, 20.0f, 20.0f)));
    ExpectRectangleEdges(out, 5.0f, 10.0f, 5.0f, 10.0f);
    EXPECT_TRUE(reversed.Overlaps(RectF(5.0f, 5.0f, 20.0f, 20.0f)));
}

TEST(Rectangle, SubtractAppendsBottomTopRightLeft)
{
    std::vector<RectF> pieces{RectF(100.0f, 100.0f, 101.0f, 101.0f)};
    // Bottom and top bands take the full width, right and left pieces just the height 2..8 of the
    // hole, so no area is counted twice: 20 + 20 + 12 + 12 = 64 = 100 - 36.
    ASSERT_TRUE(RectF::Subtract(pieces, RectF(0.0f, 0.0f, 10.0f, 10.0f), RectF(2.0f, 2.0f, 8.0f, 8.0f)));
    ASSERT_EQ(5u, pieces.size()) << "what was in the list stays";
    ExpectRectangleEdges(pieces[1], 0.0f, 10.0f, 8.0f, 10.0f);
    ExpectRectangleEdges(pieces[2], 0.0f, 10.0f, 0.0f, 2.0f);
    ExpectRectangleEdges(pieces[3], 8.0f, 10.0f, 2.0f, 8.0f);
    ExpectRectangleEdges(pieces[4], 0.0f, 2.0f, 2.0f, 8.0f);

    std::vector<RectF> none;
    // An empty list has two meanings, told apart by the return value: false when the rectangles do
    // not meet, true when the second one covers the first entirely.
    EXPECT_FALSE(RectF::Subtract(none, RectF(0.0f, 0.0f, 10.0f, 10.0f), RectF(20.0f, 20.0f, 30.0f, 30.0f)));
    EXPECT_TRUE(RectF::Subtract(none, RectF(2.0f, 2.0f, 8.0f, 8.0f), RectF(0.0f, 0.0f, 10.0f, 10.0f)));
    EXPECT_TRUE(none.empty());

    // A corner overlap leaves the bottom band and the left piece beside the common part.
    std::vector<RectF> corner;
    ASSERT_TRUE(RectF::Subtract(corner, RectF(0.0f, 0.0f, 10.0f, 10.0f), RectF(5.0f, -5.0f, 15.0f, 5.0f)));
    ASSERT_EQ(2u, corner.size());
    ExpectRectangleEdges(corner[0], 0.0f, 10.0f, 5.0f, 10.0f);
    ExpectRectangleEdges(corner[1], 0.0f, 5.0f, 0.0f, 5.0f);
}

TEST(Rectangle, SizesAndRelativePoints)
{
    RectF r(0.0f, 0.0f, 10.0f, 10.0f);
    // The second argument is the relative point that stays in place. With (0.5, 0.5) the centre 5
    // holds, giving 5 - 10 = -5 to 15; with (1, 0) below, the right edge 15 and the top edge -5
    // hold.
    r.SetSize(vector2f(20.0f, 20.0f), vector2f(0.5f, 0.5f));
    ExpectRectangleEdges(r, -5.0f, 15.0f, -5.0f, 15.0f);
    r.SetSize(vector2f(4.0f, 6.0f), vector2f(1.0f, 0.0f));
    ExpectRectangleEdges(r, 11.0f, 15.0f, -5.0f, 1.0f);

    // Without such a point, left and top stay and the opposite edges move.
    r.SetWidth(2.0f);
    r.SetHeight(3.0f);
    ExpectRectangleEdges(r, 11.0f, 13.0f, -5.0f, -2.0f);
    // The amount is added on both sides, so the width grows from 2 to 4 and the height from 3 to
    // 7.
    r.Inflate(vector2f(1.0f, 2.0f));
    ExpectRectangleEdges(r, 10.0f, 14.0f, -7.0f, 0.0f);
    r += vector2f(-10.0f, 7.0f);
    ExpectRectangleEdges(r, 0.0f, 4.0f, 0.0f, 7.0f);
    ExpectRectangleEdges(r + vector2f(1.0f, 1.0f), 1.0f, 5.0f, 1.0f, 8.0f);
    r.Unite(RectF(-2.0f, 3.0f, 1.0f, 9.0f));
    ExpectRectangleEdges(r, -2.0f, 4.0f, 0.0f, 9.0f);

    const RectF box(10.0f, 20.0f, 30.0f, 60.0f);
    EXPECT_EQ(vector2f(20.0f, 30.0f), box.GetPoint(vector2f(0.5f, 0.25f)));
    EXPECT_EQ(vector2f(0.5f, 0.25f), box.GetUV(vector2f(20.0f, 30.0f)));

    const RectF thin(3.0f, 0.0f, 3.0f, 10.0f);
    EXPECT_EQ(vector2f(4.0f, 0.5f), thin.GetUV(vector2f(7.0f, 5.0f))) << "a zero width divides by 1";
}

TEST(Rectangle, ClassifiesThroughItsQuad)
{
    const RectF r(0.0f, 0.0f, 100.0f, 50.0f);
    // (2, 2) is also close to two edges and lies inside, yet the corner code 0 comes out: corners
    // go before edges, and edges before the inside code 8.
    EXPECT_EQ(0, r.Classify(vector2f(2.0f, 2.0f), 5.0f, 5.0f));
    EXPECT_EQ(4, r.Classify(vector2f(50.0f, 1.0f), 5.0f, 5.0f));
    EXPECT_EQ(8, r.Classify(vector2f(50.0f, 25.0f), 5.0f, 5.0f));
    EXPECT_EQ(9, r.Classify(vector2f(200.0f, 25.0f), 5.0f, 5.0f));
    EXPECT_EQ(3, r.Classify(vector2f(1.0f, 49.0f), 5.0f, 5.0f));
}

TEST(Rectangle, TextForm)
{
    EXPECT_EQ(L"L: 0 T: 0 R: 0 B: 0", RectF().ToString());
    // Six significant digits are written, so 1234.5678 becomes 1234.57 and the text cannot restore
    // each float exactly.
    EXPECT_EQ(L"L: 3.5 T: 4 R: 10 B: 1234.57", RectF(3.5f, 4.0f, 10.0f, 1234.5678f).ToString());
    EXPECT_EQ(L"L: -1 T: 2 R: 3 B: 4", RECTANGLE<int>(-1, 2, 3, 4).ToString());
}

TEST(Rectangle, TransformKeepsTheBoundingRectangle)
{
    RectF r(0.0f, 0.0f, 100.0f, 50.0f);
    const vector2f centre(50.0f, 25.0f);
    // A quarter turn about (50, 25) swaps the half extents 50 and 25: x becomes 50 - 25 to 50 +
    // 25, y becomes 25 - 50 to 25 + 50.
    r.Transform(nullptr, &centre, std::numbers::pi_v<float> / 2.0f, nullptr);
    ExpectRectangleEdges(r, 25.0f, 75.0f, -25.0f, 75.0f, 1e-4f);

    RectF scaled(0.0f, 0.0f, 100.0f, 50.0f);
    const vector2f scale(0.5f, 2.0f);
    const vector2f translation(1.0f, 1.0f);
    // Scaling about the centre comes before the move: x shrinks to 25..75 and shifts to 26..76, y
    // grows to -25..75 and shifts to -24..76.
    scaled.Transform(&scale, &centre, nullptr, 0.0f, &translation);
    ExpectRectangleEdges(scaled, 26.0f, 76.0f, -24.0f, 76.0f);

    RECTANGLE<int> pixels(0, 0, 10, 20);
    const cml::vector2i move(3, 4);
    pixels.Transform(nullptr, nullptr, 0, &move);
    EXPECT_EQ(3, pixels.left);
    EXPECT_EQ(13, pixels.right);
    EXPECT_EQ(4, pixels.top);
    EXPECT_EQ(24, pixels.bottom);
}
