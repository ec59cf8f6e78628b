/*
 * Checks quads and triangles: the mapping between positions and parameters, containment,
 * classification by nearest feature, comparison, fitting and transforms. Classification answers
 * with a code: corners from 0, edges from 4, 8 for inside and 9 for outside. Most quad cases start
 * from one 100 x 50 rectangle, so the expected numbers can be read off directly, and bent or
 * collapsed shapes cover what a rectangle cannot show. The last case repeats the main operations
 * with signed and unsigned integers, where division truncates and differences can wrap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/engine/math/Quad.h"

using cml::vector2f;
using cml::vector2i;
using Engine::QUAD;
using Engine::RECTANGLE;
using Engine::TRIANGLE;

namespace
{
    // Compares x and y separately, so the tolerance bounds each component and not the distance
    // between the points.
    void ExpectQuadNear(const vector2f& expected, const vector2f& actual, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(expected[0], actual[0], tolerance) << "x";
        EXPECT_NEAR(expected[1], actual[1], tolerance) << "y";
    }

    // The quad of the rectangle left 0, top 0, right 100, bottom 50.
    QUAD<float> WideQuad()
    {
        return QUAD<float>(RECTANGLE<float>(0.0f, 0.0f, 100.0f, 50.0f));
    }

    // The point is a position for Classify and a parameter pair for ClassifyUV; expected is the
    // code to be returned.
    struct PointCase
    {
        vector2f point;
        int expected;
    };
}

TEST(Quad, FromRectangleRunsClockwiseFromTopLeft)
{
    const QUAD<float> q = WideQuad();
    EXPECT_EQ(vector2f(0.0f, 0.0f), q.P0);
    EXPECT_EQ(vector2f(100.0f, 0.0f), q.P1);
    EXPECT_EQ(vector2f(100.0f, 50.0f), q.P2);
    EXPECT_EQ(vector2f(0.0f, 50.0f), q.P3);
    EXPECT_FLOAT_EQ(5000.0f, q.GetArea());
    EXPECT_FLOAT_EQ(300.0f, q.GetPerimeter());
}

TEST(Quad, MapsParametersBothWays)
{
    const QUAD<float> q = WideQuad();
    EXPECT_EQ(vector2f(50.0f, 25.0f), q.GetPoint(vector2f(0.5f, 0.5f)));
    EXPECT_EQ(q.P2, q.GetPoint(vector2f(1.0f, 1.0f)));
    EXPECT_EQ(q.P3, q.GetPoint(vector2f(0.0f, 1.0f)));
    // 25 / 100 = 0.25 and 40 / 50 = 0.8.
    ExpectQuadNear(vector2f(0.25f, 0.8f), q.GetUV(vector2f(25.0f, 40.0f)), 1e-6f);
    // No clamping outside.
    ExpectQuadNear(vector2f(1.5f, -0.2f), q.GetUV(vector2f(150.0f, -10.0f)), 1e-5f);

    // A bent quad: the Newton steps still find the parameters of a point inside.
    const QUAD<float> bent(vector2f(0.0f, 0.0f), vector2f(100.0f, 10.0f), vector2f(90.0f, 80.0f),
                           vector2f(-5.0f, 60.0f));
    const vector2f uv(0.3f, 0.6f);
    // Going from parameters to a point and back checks the inverse without a hand-computed
    // position. Opposite sides are not parallel here, so no single affine mapping fits all four
    // corners, and the tolerance is wider than for the rectangle.
    ExpectQuadNear(uv, bent.GetUV(bent.GetPoint(uv)), 1e-3f);
}

TEST(Quad, ClassifiesCornersEdgesInsideAndOutside)
{
    const QUAD<float> q = WideQuad();
    // Corners win over edges: (2, 2) is within 5 of the top and left edges too, yet gives 0. The
    // last two points lie less than 2 from the diagonal, so they would get an edge code if the
    // line between the two halves counted as an edge.
    const PointCase cases[] = {
        {{2.0f, 2.0f}, 0},
        {{98.0f, 2.0f}, 1},
        {{98.0f, 48.0f}, 2},
        {{2.0f, 48.0f}, 3},
        {{50.0f, 1.0f}, 4},
        {{99.0f, 25.0f}, 5},
        {{50.0f, 49.0f}, 6},
        {{1.0f, 25.0f}, 7},
        {{50.0f, 25.0f}, 8},
        {{200.0f, 25.0f}, 9},
        // On and beside the diagonal P0-P2, far from every corner and edge: inside.
        {{60.0f, 30.0f}, 8},
        {{60.0f, 32.0f}, 8},
        {{40.0f, 18.5f}, 8},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(c.expected, q.Classify(c.point, 5.0f, 5.0f)) << c.point[0] << ", " << c.point[1];
}

TEST(Quad, ClassifiesParameters)
{
    // The margins are 0.05 for corners and 0.1 for edges, in parameter units. (0.93, 0.93) is 0.07
    // from both the right and the bottom edge, too far for the corner, and right is tested before
    // bottom.
    const PointCase cases[] = {
        {{0.01f, 0.5f}, 7},
        {{0.5f, 0.97f}, 6},
        {{0.02f, 0.02f}, 0},
        {{0.98f, 0.02f}, 1},
        {{0.98f, 0.98f}, 2},
        {{0.02f, 0.98f}, 3},
        {{0.97f, 0.5f}, 5},
        {{0.5f, 0.03f}, 4},
        {{0.5f, 0.5f}, 8},
        {{-0.1f, 0.5f}, 9},
        {{0.5f, 1.2f}, 9},
        // Outside the corner margin but inside both edge margins: left before top.
        {{0.07f, 0.07f}, 7},
        {{0.93f, 0.93f}, 5},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(c.expected, QUAD<float>::ClassifyUV(c.point, 0.05f, 0.1f)) << c.point[0] << ", " << c.point[1];
}

TEST(Quad, OneTriangleAnswersWhenTheOtherCollapses)
{
    // P0 and P1 coincide, so only the half P0, P2, P3 has an area. It covers the points with y
    // above x, which is why (2, 8) is inside and (8, 2) is not.
    const QUAD<float> q(vector2f(0.0f, 0.0f), vector2f(0.0f, 0.0f), vector2f(10.0f, 10.0f), vector2f(0.0f, 10.0f));
    EXPECT_TRUE(q.Contains(vector2f(2.0f, 8.0f)));
    EXPECT_FALSE(q.Contains(vector2f(8.0f, 2.0f)));
    EXPECT_FALSE(q.IsCollapsed());
    EXPECT_TRUE(QUAD<float>(q.P0, q.P0, q.P0, q.P0).IsCollapsed());
}

TEST(Quad, EdgesAndComparisons)
{
    const QUAD<float> q = WideQuad();
    EXPECT_FLOAT_EQ(100.0f, q.GetEdgeLength(0));
    EXPECT_FLOAT_EQ(50.0f, q.GetEdgeLength(1));
    EXPECT_FLOAT_EQ(100.0f, q.GetEdgeLength(2));
    EXPECT_FLOAT_EQ(50.0f, q.GetEdgeLength(3));
    EXPECT_FLOAT_EQ(100.0f, q.GetEdgeLength(7)) << "unknown edges fall back to edge 0";

    QUAD<float> moved = q;
    // The corner moves by (3, 4), a distance of 5. IsEqual compares that distance with the
    // tolerance and accepts equality, so 4.99 fails and 5 passes.
    moved.P2 += vector2f(3.0f, 4.0f);
    EXPECT_TRUE(q.IsEqual(q, 0.0f));
    EXPECT_FALSE(q.IsEqual(moved, 0.0f));
    EXPECT_FALSE(q.IsEqual(moved, 4.99f));
    EXPECT_TRUE(q.IsEqual(moved, 5.0f));
    EXPECT_NE(q, moved);
    EXPECT_EQ(q, QUAD<float>(q));

    const QUAD<float> doubled = q + q;
    // Exact comparison works because all coordinates are small whole numbers, which float holds
    // without rounding.
    EXPECT_EQ(q * 2.0f, doubled);
    EXPECT_EQ(q, doubled - q);
}

TEST(Quad, SubQuadsAndBoundingRectangles)
{
    const QUAD<float> q = WideQuad();
    // The right half of the upper half in parameters: (0.5, 0) maps to (50, 0) and (1, 0.5) to
    // (100, 25). GetUVQuad has to undo this.
    const QUAD<float> uvQuad(vector2f(0.5f, 0.0f), vector2f(1.0f, 0.0f), vector2f(1.0f, 0.5f), vector2f(0.5f, 0.5f));
    const QUAD<float> sub = q.GetSubQuad(uvQuad);
    EXPECT_EQ(vector2f(50.0f, 0.0f), sub.P0);
    EXPECT_EQ(vector2f(100.0f, 25.0f), sub.P2);
    EXPECT_TRUE(q.GetUVQuad(sub).IsEqual(uvQuad, 1e-5f));

    const QUAD<float> bent(vector2f(0.0f, 5.0f), vector2f(10.0f, -5.0f), vector2f(20.0f, 40.0f),
                           vector2f(-3.0f, 30.0f));
    const RECTANGLE<float> box = bent.GetBoundingRect();
    EXPECT_EQ(-3.0f, box.left);
    EXPECT_EQ(20.0f, box.right);
    EXPECT_EQ(-5.0f, box.top);
    EXPECT_EQ(40.0f, box.bottom);

    QUAD<float> fitted = bent;
    // The bounds -3..20 by -5..40 are 23 x 45, so both axes scale by 2. P0 at (0, 5) becomes ((0 +
    // 3) * 2, (5 + 5) * 2) = (6, 20).
    fitted.FitToRect(RECTANGLE<float>(0.0f, 0.0f, 46.0f, 90.0f));
    EXPECT_EQ(vector2f(6.0f, 20.0f), fitted.P0);
    EXPECT_EQ(vector2f(46.0f, 90.0f), fitted.P2);
    EXPECT_EQ(vector2f(0.0f, 70.0f), fitted.P3);

    // A collapsed quad divides by 1 instead of 0.
    QUAD<float> point(vector2f(2.0f, 3.0f), vector2f(2.0f, 3.0f), vector2f(2.0f, 3.0f), vector2f(2.0f, 3.0f));
    point.FitToRect(RECTANGLE<float>(10.0f, 10.0f, 20.0f, 20.0f));
    EXPECT_EQ(vector2f(10.0f, 10.0f), point.P0);
}

TEST(Quad, TransformsItsCorners)
{
    QUAD<float> q = WideQuad();
    const vector2f centre(50.0f, 25.0f);
    // Relative to the centre, P0 is (-50, -25). The quarter turn makes it (25, -50), and adding
    // the centre back gives (75, -25).
    q.Transform(nullptr, &centre, std::numbers::pi_v<float> / 2.0f, nullptr);
    ExpectQuadNear(vector2f(75.0f, -25.0f), q.P0);
    ExpectQuadNear(vector2f(75.0f, 75.0f), q.P1);

    // The scale-centre form takes the scale first, then its centre.
    QUAD<float> s = WideQuad();
    const vector2f scale(2.0f, 2.0f);
    const vector2f translation(1.0f, 0.0f);
    // The translation comes after the scaling: (0 - 50) * 2 + 50 + 1 = -49. Moving first would
    // give -48.
    s.Transform(&scale, &centre, nullptr, 0.0f, &translation);
    EXPECT_EQ(vector2f(-49.0f, -25.0f), s.P0);
    EXPECT_EQ(vector2f(151.0f, 75.0f), s.P2);
}

TEST(Triangle, ContainsEdgesButNothingWhenCornersCoincide)
{
    const TRIANGLE<float> t(vector2f(0.0f, 0.0f), vector2f(10.0f, 0.0f), vector2f(0.0f, 10.0f));
    EXPECT_TRUE(t.Contains(vector2f(5.0f, 0.0f)));
    EXPECT_TRUE(t.Contains(vector2f(5.0f, 5.0f)));
    EXPECT_TRUE(t.Contains(vector2f(1.0f, 1.0f)));
    EXPECT_FALSE(t.Contains(vector2f(6.0f, 6.0f)));
    EXPECT_FLOAT_EQ(50.0f, t.GetArea());

    // The point tested lies on the remaining segment, but with two equal corners the triangle
    // contains nothing at all.
    const TRIANGLE<float> coincident(vector2f(0.0f, 0.0f), vector2f(0.0f, 0.0f), vector2f(0.0f, 10.0f));
    EXPECT_TRUE(coincident.HasCoincidentCorners());
    EXPECT_FALSE(coincident.Contains(vector2f(0.0f, 5.0f)));

    // Three distinct corners on one line: every side test is zero, so everything is inside.
    const TRIANGLE<float> line(vector2f(0.0f, 0.0f), vector2f(1.0f, 1.0f), vector2f(2.0f, 2.0f));
    EXPECT_FALSE(line.HasCoincidentCorners());
    EXPECT_TRUE(line.Contains(vector2f(100.0f, -40.0f)));
}

TEST(Triangle, MapsParametersBothWays)
{
    const TRIANGLE<float> t(vector2f(1.0f, 2.0f), vector2f(7.0f, 3.0f), vector2f(2.0f, 9.0f));
    // u runs towards P2, v towards P1.
    EXPECT_EQ(t.P2, t.GetPoint(vector2f(1.0f, 0.0f)));
    // The two parameters are crossed compared with the corner numbers: (0.2, 0.3) is P0 + 0.2 *
    // (P2 - P0) + 0.3 * (P1 - P0) = (3, 3.7).
    EXPECT_EQ(t.P1, t.GetPoint(vector2f(0.0f, 1.0f)));
    ExpectQuadNear(vector2f(0.2f, 0.3f), t.GetUV(t.GetPoint(vector2f(0.2f, 0.3f))), 1e-5f);
    EXPECT_NEAR(std::hypot(5.0f, 6.0f) + std::hypot(6.0f, 1.0f) + std::hypot(1.0f, 7.0f), t.GetPerimeter(), 1e-4f);
}

TEST(Triangle, EqualNearestCornersHandTheChoiceToTheThird)
{
    const TRIANGLE<float> t(vector2f(0.0f, 0.0f), vector2f(10.0f, 0.0f), vector2f(5.0f, 20.0f));
    const vector2f p(5.0f, 0.0f);
    // Distances 5, 5 and 20: corner 2 is chosen and compared with the tolerance.
    EXPECT_EQ(4, t.Classify(p, 6.0f, 6.0f));
    EXPECT_EQ(2, t.Classify(p, 25.0f, 25.0f));
    // At y = 9 the left side runs through x = 2.25, so this point is just outside the triangle.
    // Being within 2 of the edge is enough for its code.
    EXPECT_EQ(6, t.Classify(vector2f(2.0f, 9.0f), 2.0f, 2.0f));
    EXPECT_EQ(8, t.Classify(vector2f(5.0f, 8.0f), 1.0f, 1.0f));
    EXPECT_EQ(9, t.Classify(vector2f(50.0f, 8.0f), 1.0f, 1.0f));
}

TEST(Quad, IntegerForms)
{
    const QUAD<int> q(RECTANGLE<int>(0, 0, 100, 50));
    EXPECT_EQ(5000, q.GetArea());
    EXPECT_EQ(300, q.GetPerimeter());
    EXPECT_EQ(vector2i(0, 0), q.GetUV(vector2i(25, 40))) << "starts at (0, 0) and cannot move";
    EXPECT_EQ(q.P2, q.GetPoint(vector2i(1, 1)));
    EXPECT_EQ(0, q.Classify(vector2i(2, 2), 5, 5));
    EXPECT_EQ(4, q.Classify(vector2i(50, 1), 5, 5));
    EXPECT_EQ(5, q.Classify(vector2i(99, 25), 5, 5));
    EXPECT_EQ(8, q.Classify(vector2i(50, 25), 5, 5));
    EXPECT_EQ(9, q.Classify(vector2i(200, 25), 5, 5));

    // Triangle area: the magnitude truncated, then halved.
    const TRIANGLE<int> odd(vector2i(0, 0), vector2i(3, 0), vector2i(0, 3));
    // The cross product is 9, and halving it as an integer drops the remainder of 4.5.
    EXPECT_EQ(4, odd.GetArea());

    // Parameters of degenerate integer shapes are free but must not fault.
    const TRIANGLE<int> flat(vector2i(0, 0), vector2i(1, 1), vector2i(2, 2));
    // All corners are on one line, so the two sides span no area and solving for the parameters
    // would divide by zero; the result is (0, 0) instead.
    EXPECT_EQ(vector2i(0, 0), flat.GetUV(vector2i(5, 5)));
    const QUAD<int> collapsed(vector2i(3, 3), vector2i(3, 3), vector2i(3, 3), vector2i(3, 3));
    EXPECT_EQ(vector2i(0, 0), collapsed.GetUV(vector2i(5, 5)));

    using vector2u = cml::vector2u;
    const QUAD<uint32_t> screen(RECTANGLE<uint32_t>(0u, 0u, 800u, 600u));
    EXPECT_EQ(480000u, screen.GetArea());
    EXPECT_EQ(2800u, screen.GetPerimeter());
    EXPECT_TRUE(screen.Contains(vector2u(400u, 300u)));
    // In uint32_t a difference such as 800 - 900 wraps to a huge positive number, so a point
    // beyond the right edge checks that containment copes with unsigned coordinates.
    EXPECT_FALSE(screen.Contains(vector2u(900u, 300u)));
    EXPECT_EQ(6, screen.Classify(vector2u(400u, 598u), 5u, 5u));
}
