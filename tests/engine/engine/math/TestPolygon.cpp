/*
 * Checks a polygon made of one contour and a list of holes: its triangles, area, containment,
 * parameter mapping, clipping, nearest edge, transforms and random points. Changing the outline
 * marks the polygon dirty, and GetTriangles is the call that rebuilds the cached triangles and
 * bounds and clears the mark. Other queries give correct answers on a dirty polygon without
 * touching the cache, so several cases look at the public fields directly. Holes are ignored by
 * area, containment and perimeter but take part in the nearest-edge search and in transforms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/engine/math/Polygon.h"

using cml::vector2f;
using Polygon = Engine::POLYGON<float>;
using Points = std::vector<vector2f>;

namespace
{
    // The corners start at left/top and go along the top edge first. The nearest-edge case relies
    // on this order when two edges are equally near.
    Polygon Square(float left, float top, float size)
    {
        Polygon p;
        p.SetContour({{left, top}, {left + size, top}, {left + size, top + size}, {left, top + size}});
        return p;
    }

    // An L: a 20 x 20 square without its top-right 10 x 10 quarter.
    Polygon LShape()
    {
        Polygon p;
        p.SetContour({{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {20.0f, 10.0f}, {20.0f, 20.0f}, {0.0f, 20.0f}});
        return p;
    }

    // Adds up a given triangle list, so a test can measure the cached triangles themselves.
    // GetArea would not do for that, because on a dirty polygon it ignores the cache.
    float TriangleArea(const std::vector<Engine::TRIANGLE<float>>& triangles)
    {
        float area = 0.0f;
        for (const auto& t : triangles)
            area += t.GetArea();
        return area;
    }
}

TEST(Polygon, FewerThanThreePointsHaveNoInside)
{
    Polygon p;
    p.AddPoint(vector2f(0.0f, 0.0f));
    p.AddPoint(vector2f(10.0f, 10.0f));
    EXPECT_TRUE(p.GetTriangles().empty());
    EXPECT_FALSE(p.Contains(vector2f(5.0f, 5.0f)));
    EXPECT_EQ(0.0f, p.GetArea());
    // With no triangle to draw from, the random point is the origin, which need not lie near the
    // given points.
    EXPECT_EQ(vector2f(0.0f, 0.0f), p.GetRandomPoint());
}

TEST(Polygon, TriangulatesTheContourOnly)
{
    Polygon p = LShape();
    // 20 * 20 minus the 10 * 10 notch gives 300.
    EXPECT_FLOAT_EQ(300.0f, p.GetArea());
    EXPECT_TRUE(p.Contains(vector2f(5.0f, 5.0f)));
    EXPECT_TRUE(p.Contains(vector2f(15.0f, 15.0f)));
    EXPECT_FALSE(p.Contains(vector2f(15.0f, 5.0f))) << "the notch is outside";
    EXPECT_FALSE(p.Contains(vector2f(25.0f, 15.0f)));

    // Holes take no part in containment or area.
    p.AddHole({{2.0f, 12.0f}, {8.0f, 12.0f}, {8.0f, 18.0f}, {2.0f, 18.0f}});
    // The point is the centre of the hole and still counts as inside. Subtracting the 6 x 6 hole
    // would have made the area 264.
    EXPECT_TRUE(p.Contains(vector2f(5.0f, 15.0f)));
    EXPECT_FLOAT_EQ(300.0f, p.GetArea());

    // The same outline in the other winding.
    Polygon reversed;
    // Reverse iterators copy the same corners backwards, so only the winding differs; neither the
    // area nor the notch may depend on it.
    reversed.SetContour(Points(p.contour.rbegin(), p.contour.rend()));
    EXPECT_FLOAT_EQ(300.0f, reversed.GetArea());
    EXPECT_FALSE(reversed.Contains(vector2f(15.0f, 5.0f)));
}

TEST(Polygon, CachesAreRebuiltOnlyByGetTriangles)
{
    Polygon p = Square(0.0f, 0.0f, 10.0f);
    EXPECT_TRUE(p.dirty);
    EXPECT_FLOAT_EQ(100.0f, p.GetArea());
    EXPECT_TRUE(p.dirty) << "a query on a dirty polygon answers from temporaries";
    EXPECT_TRUE(p.triangles.empty());

    EXPECT_FLOAT_EQ(100.0f, TriangleArea(p.GetTriangles()));
    EXPECT_FALSE(p.dirty);
    EXPECT_EQ(10.0f, p.bounds.right);

    // The new point closes the contour to the left of the edge x = 0 and adds a triangle of base
    // 10 and height 10, so the area grows by 50 to 150.
    p.AddPoint(vector2f(-10.0f, 5.0f));
    EXPECT_TRUE(p.dirty);
    EXPECT_FLOAT_EQ(100.0f, TriangleArea(p.triangles)) << "the stale cache is left alone";
    EXPECT_FLOAT_EQ(150.0f, p.GetArea());
    EXPECT_FLOAT_EQ(150.0f, TriangleArea(p.GetTriangles()));

    // The unary plus turns each captureless lambda into a plain function pointer; without it the
    // four have different types and the list cannot be deduced.
    for (const auto mutate : {+[](Polygon& q) { q.Clear(); }, +[](Polygon& q) { q.ClearContour(); },
                              +[](Polygon& q) { q.ClearHoles(); }, +[](Polygon& q) { q.AddHole({}); }})
    {
        Polygon q = Square(0.0f, 0.0f, 10.0f);
        // Clears the mark first. A new square is already dirty, so without this call the check
        // below would pass whatever the mutation did.
        q.GetTriangles();
        mutate(q);
        EXPECT_TRUE(q.dirty);
    }
}

TEST(Polygon, DegenerateContoursGiveNoTrianglesAndNoException)
{
    // In order: points on one line, a single point repeated, a coordinate that is not a number and
    // an infinite one. Each must end in an empty triangle list, not in an exception.
    const Points cases[] = {
        {{0.0f, 0.0f}, {5.0f, 5.0f}, {10.0f, 10.0f}},
        {{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}},
        {{0.0f, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}, {10.0f, 10.0f}},
        {{0.0f, 0.0f}, {std::numeric_limits<float>::infinity(), 0.0f}, {10.0f, 10.0f}},
    };
    for (const Points& contour : cases)
    {
        Polygon p;
        p.SetContour(contour);
        EXPECT_NO_THROW(EXPECT_TRUE(p.GetTriangles().empty()));
        EXPECT_EQ(0.0f, p.GetArea());
    }

    // Repeated points and a crossing contour are triangulated as far as they have an inside.
    Polygon repeated;
    repeated.SetContour({{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 10.0f}, {0.0f, 10.0f}, {0.0f, 0.0f}});
    EXPECT_FLOAT_EQ(100.0f, repeated.GetArea());

    Polygon bowTie;
    // The diagonals cross at (5, 5) and leave two triangles of base 10 and height 5, 25 each. A
    // signed area formula would let the two halves cancel to 0.
    bowTie.SetContour({{0.0f, 0.0f}, {10.0f, 10.0f}, {10.0f, 0.0f}, {0.0f, 10.0f}});
    EXPECT_NO_THROW(EXPECT_NEAR(50.0f, bowTie.GetArea(), 1e-3f));
}

TEST(Polygon, PerimeterOfTheContour)
{
    Polygon p;
    p.SetContour({{0.0f, 0.0f}, {3.0f, 4.0f}});
    // The perimeter includes the closing edge back to the first point, so the length 5 is counted
    // there and back.
    EXPECT_FLOAT_EQ(10.0f, p.GetPerimeter()) << "two points: the segment counts twice";
    p.SetContour({{0.0f, 0.0f}});
    EXPECT_EQ(0.0f, p.GetPerimeter());
    Polygon square = Square(0.0f, 0.0f, 10.0f);
    square.AddHole({{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}});
    EXPECT_FLOAT_EQ(40.0f, square.GetPerimeter());
}

TEST(Polygon, MapsParametersOnItsBounds)
{
    Polygon p;
    p.SetContour({{10.0f, 20.0f}, {30.0f, 25.0f}, {20.0f, 60.0f}});
    EXPECT_EQ(vector2f(10.0f, 20.0f), p.GetPoint(vector2f(0.0f, 0.0f)));
    EXPECT_EQ(vector2f(30.0f, 60.0f), p.GetPoint(vector2f(1.0f, 1.0f)));
    // Parameters are relative to the bounds 10..30 by 20..60: (20 - 10) / 20 = 0.5 and (30 - 20) /
    // 40 = 0.25.
    EXPECT_EQ(vector2f(0.5f, 0.25f), p.GetUV(vector2f(20.0f, 30.0f)));

    Polygon upright;
    upright.SetContour({{4.0f, 0.0f}, {4.0f, 10.0f}, {4.0f, 20.0f}});
    // All points share x = 4, so u is the plain distance (7 - 4) / 1 = 3, while v is still 10 /
    // 20.
    EXPECT_EQ(vector2f(3.0f, 0.5f), upright.GetUV(vector2f(7.0f, 10.0f))) << "a zero width divides by 1";

    // A contour corner and a point inside both give 9, the code a quad returns for a point
    // outside.
    EXPECT_EQ(9, p.Classify(vector2f(10.0f, 20.0f), 5.0f, 5.0f));
    EXPECT_EQ(9, p.Classify(vector2f(20.0f, 30.0f), 5.0f, 5.0f));

    const Engine::RECTANGLE<float> box = p.GetBoundingRect();
    EXPECT_EQ(10.0f, box.left);
    EXPECT_EQ(30.0f, box.right);
    EXPECT_EQ(20.0f, box.top);
    EXPECT_EQ(60.0f, box.bottom);
    EXPECT_EQ(0.0f, Polygon().GetBoundingRect().right);
}

TEST(Polygon, FromAQuad)
{
    const Engine::QUAD<float> quad(Engine::RECTANGLE<float>(0.0f, 0.0f, 100.0f, 50.0f));
    Polygon p(quad);
    ASSERT_EQ(4u, p.contour.size());
    EXPECT_EQ(quad.P2, p.contour[2]);
    EXPECT_FLOAT_EQ(5000.0f, p.GetArea());
}

TEST(Polygon, IntersectsContours)
{
    const Polygon a = Square(0.0f, 0.0f, 10.0f);
    const Polygon b = Square(5.0f, 2.5f, 10.0f);

    Polygon common;
    common.AddHole({{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}});
    // The squares overlap in x from 5 to 10 and in y from 2.5 to 10, which is 5 * 7.5 = 37.5. The
    // target's earlier hole must not survive the call.
    common.Intersect(a, b);
    EXPECT_TRUE(common.holes.empty());
    ASSERT_EQ(4u, common.contour.size());
    const Engine::RECTANGLE<float> box = common.GetBoundingRect();
    EXPECT_NEAR(5.0f, box.left, 1e-3f);
    EXPECT_NEAR(10.0f, box.right, 1e-3f);
    EXPECT_NEAR(2.5f, box.top, 1e-3f);
    EXPECT_NEAR(10.0f, box.bottom, 1e-3f);
    EXPECT_NEAR(37.5f, common.GetArea(), 1e-3f);
    EXPECT_TRUE(common.dirty);

    // Thousandths survive; finer detail is lost.
    Polygon fine;
    // The shift of 0.0005 is below the kept precision. The exact overlap is 0.9995 * 0.75, and the
    // tolerance accepts it with the shift rounded either way.
    fine.Intersect(Square(0.0f, 0.0f, 1.0f), Square(0.0005f, 0.25f, 1.0f));
    EXPECT_NEAR(0.75f, fine.GetArea(), 1e-3f);
}

TEST(Polygon, DisjointContoursIntersectToNothing)
{
    const Polygon a = Square(0.0f, 0.0f, 10.0f);
    const Polygon far = Square(50.0f, 50.0f, 10.0f);

    Polygon fresh;
    fresh.Intersect(a, far);
    EXPECT_TRUE(fresh.contour.empty());
    EXPECT_EQ(0.0f, fresh.GetArea());

    Polygon copy = a;
    copy.AddHole({{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}});
    // The holes go even when the contour stays, so a caller cannot recognise an empty intersection
    // by an empty contour unless the target started out empty.
    copy.Intersect(a, far);
    EXPECT_EQ(a.contour, copy.contour) << "an empty result leaves the contour";
    EXPECT_TRUE(copy.holes.empty());

    // Out-of-range coordinates are clamped instead of overflowing the integer conversion.
    Polygon huge;
    huge.SetContour({{-1e9f, -1e9f}, {1e9f, -1e9f}, {1e9f, 1e9f}, {-1e9f, 1e9f}});
    Polygon clipped;
    clipped.Intersect(huge, a);
    // The clamped outline still has to enclose the small square, so the whole 10 x 10 area
    // remains.
    EXPECT_NEAR(100.0f, clipped.GetArea(), 1e-3f);
}

TEST(Polygon, ClosestEdgePoint)
{
    Polygon p = Square(0.0f, 0.0f, 10.0f);
    vector2f offset;
    vector2f start;
    vector2f end;
    float t = -1.0f;

    // The return value is the squared distance, 2 * 2 = 4. The offset points from the nearest edge
    // point to the query, and t is 3 / 10 along the edge.
    EXPECT_FLOAT_EQ(4.0f, p.GetClosestEdgePoint(vector2f(3.0f, 2.0f), offset, start, end, t));
    EXPECT_EQ(vector2f(0.0f, 0.0f), start);
    EXPECT_EQ(vector2f(10.0f, 0.0f), end);
    EXPECT_FLOAT_EQ(0.3f, t);
    EXPECT_EQ(vector2f(0.0f, 2.0f), offset);

    // Equidistant from the top and the right edge: the earlier (top) edge wins.
    EXPECT_FLOAT_EQ(4.0f, p.GetClosestEdgePoint(vector2f(8.0f, 2.0f), offset, start, end, t));
    EXPECT_EQ(vector2f(0.0f, 0.0f), start);

    // Beyond a corner the parameter stops at the end.
    EXPECT_FLOAT_EQ(8.0f, p.GetClosestEdgePoint(vector2f(12.0f, -2.0f), offset, start, end, t));
    EXPECT_EQ(vector2f(2.0f, -2.0f), offset);

    // A hole edge as near as a contour edge loses to it; a nearer one wins.
    p.AddHole({{3.0f, 4.0f}, {7.0f, 4.0f}, {7.0f, 6.0f}});
    EXPECT_FLOAT_EQ(4.0f, p.GetClosestEdgePoint(vector2f(5.0f, 2.0f), offset, start, end, t));
    EXPECT_EQ(vector2f(0.0f, 0.0f), start);
    EXPECT_FLOAT_EQ(1.0f, p.GetClosestEdgePoint(vector2f(5.0f, 3.0f), offset, start, end, t));
    EXPECT_EQ(vector2f(3.0f, 4.0f), start);
    EXPECT_EQ(vector2f(0.0f, -1.0f), offset);

    // A single point is one edge of zero length; no points, no edge.
    Polygon single;
    single.AddPoint(vector2f(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(25.0f, single.GetClosestEdgePoint(vector2f(4.0f, 5.0f), offset, start, end, t));
    EXPECT_EQ(vector2f(3.0f, 4.0f), offset);

    start = vector2f(1.0f, 1.0f);
    end = vector2f(3.0f, 1.0f);
    t = 0.5f;
    // Without edges the caller's start, end and t are used as they are: the midpoint of (1, 1) and
    // (3, 1) is (2, 1), and (2, 5) minus that gives (0, 4).
    EXPECT_EQ(0.0f, Polygon().GetClosestEdgePoint(vector2f(2.0f, 5.0f), offset, start, end, t));
    EXPECT_EQ(vector2f(1.0f, 1.0f), start);
    EXPECT_EQ(vector2f(0.0f, 4.0f), offset);
}

TEST(Polygon, TransformTurnsAboutTheOrigin)
{
    Polygon p;
    p.SetContour({{1.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 1.0f}});
    p.AddHole({{0.0f, 2.0f}});
    // Makes the polygon clean, so that the dirty mark seen afterwards comes from Transform.
    p.GetTriangles();
    // A quarter turn maps (x, y) to (-y, x): (1, 0) becomes (0, 1) and the hole point (0, 2)
    // becomes (-2, 0). A null scale leaves the size alone.
    p.Transform(nullptr, std::numbers::pi_v<float> / 2.0f);
    EXPECT_TRUE(p.dirty);
    EXPECT_NEAR(0.0f, p.contour[0][0], 1e-6f);
    EXPECT_NEAR(1.0f, p.contour[0][1], 1e-6f);
    EXPECT_NEAR(-2.0f, p.holes[0][0][0], 1e-6f);
    EXPECT_NEAR(0.0f, p.holes[0][0][1], 1e-6f);

    const vector2f scale(2.0f, 3.0f);
    p.Transform(&scale, 0.0f);
    EXPECT_NEAR(3.0f, p.contour[0][1], 1e-6f);
}

TEST(Polygon, RandomPointsLieInsideAndReachEveryTriangle)
{
    Polygon p = LShape();
    const std::vector<Engine::TRIANGLE<float>> pieces = p.GetTriangles();
    // Cutting a contour of 6 corners without adding points takes 6 - 2 = 4 triangles.
    ASSERT_GE(pieces.size(), 4u);
    std::vector<int> hits(pieces.size(), 0);
    for (int i = 0; i < 2000; ++i)
    {
        const vector2f point = p.GetRandomPoint();
        ASSERT_TRUE(p.Contains(point)) << point[0] << ", " << point[1];
        // Triangles contain their own edges, so a point on a shared edge counts for both
        // neighbours. The hits may therefore add up to more than the number of draws.
        for (std::size_t k = 0; k < pieces.size(); ++k)
            if (pieces[k].Contains(point))
                ++hits[k];
    }
    for (std::size_t k = 0; k < pieces.size(); ++k)
        EXPECT_GT(hits[k], 0) << "triangle " << k;
}
