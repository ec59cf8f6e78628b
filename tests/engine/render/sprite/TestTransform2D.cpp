/*
 * Checks the corners of rotated and shifted rectangles, and the matrix built from optional skew,
 * scale, turn and move steps. Inputs and expected points are mostly kept in tables, one row for
 * each flag combination or set of steps, and the results are compared with a small tolerance.
 * Positive angles take (x, y) to (-y, x) at a quarter turn.
 */
#include "engine/render/sprite/Transform2D.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;
using cml::vector2f;

namespace
{
    constexpr float kHalfPi = 1.5707964f;

    void ExpectTransformNear(const vector2f& actual, const vector2f& expected, const char* what)
    {
        // The tolerance is needed because the float value of half pi is not exact: its cosine is a
        // tiny number rather than 0, so turned corners miss the round figures slightly.
        EXPECT_NEAR(actual[0], expected[0], 1e-4f) << what;
        EXPECT_NEAR(actual[1], expected[1], 1e-4f) << what;
    }
}

TEST(Transform2D, WithoutAngleTheCentreOnlyMattersForMovingTheRectangle)
{
    struct Case
    {
        uint32_t flags;
        // Expected P0. Without an angle the opposite corner P2 must lie exactly one size, (30,
        // 40), further on.
        vector2f topLeft;
    };
    // Centre (5, 5) of a 30 x 40 rectangle at (10, 20).
    const Case cases[] = {
        {0, {10, 20}},
        {Transform2DFlags::RELATIV_TO_SIZE, {10, 20}},
        {Transform2DFlags::FROM_SCREEN, {10, 20}},
        {Transform2DFlags::MOVE_ROTCENTER_TO_POSITION, {5, 15}},
        // Relative to the size the centre is (150, 200); from the screen (-5, -15) of the position.
        {Transform2DFlags::MOVE_ROTCENTER_TO_POSITION | Transform2DFlags::RELATIV_TO_SIZE, {-140, -180}},
        {Transform2DFlags::MOVE_ROTCENTER_TO_POSITION | Transform2DFlags::FROM_SCREEN, {15, 35}},
    };
    for (const Case& c : cases)
    {
        // Adds the flag value to any failure below, since the corner labels are the same for all
        // cases.
        SCOPED_TRACE(c.flags);
        const QUAD<float> quad =
            Transform2D(vector2f(10, 20), vector2f(30, 40), 0.0f, vector2f(5, 5), c.flags).GetQuad();
        ExpectTransformNear(quad.P0, c.topLeft, "top-left");
        ExpectTransformNear(quad.P2, c.topLeft + vector2f(30, 40), "bottom-right");
    }
}

TEST(Transform2D, HalfCentreWithMoveCentresOnThePositionAndTurnsAboutIt)
{
    const uint32_t flags = Transform2DFlags::RELATIV_TO_SIZE | Transform2DFlags::MOVE_ROTCENTER_TO_POSITION;
    // Pins the combined numeric value of the two flags. ASSERT ends the test here if it changes,
    // before any corner is compared.
    ASSERT_EQ(flags, 5u);
    const QUAD<float> still =
        Transform2D(vector2f(100, 100), vector2f(20, 10), 0.0f, vector2f(0.5f, 0.5f), flags).GetQuad();
    ExpectTransformNear(still.P0, {90, 95}, "top-left");
    ExpectTransformNear(still.P1, {110, 95}, "top-right");
    ExpectTransformNear(still.P2, {110, 105}, "bottom-right");
    ExpectTransformNear(still.P3, {90, 105}, "bottom-left");

    // A quarter turn about the position: the top-left corner (-10, -5) from it goes to (5, -10).
    const QUAD<float> turned =
        Transform2D(vector2f(100, 100), vector2f(20, 10), kHalfPi, vector2f(0.5f, 0.5f), flags).GetQuad();
    ExpectTransformNear(turned.P0, {105, 90}, "turned top-left");
    ExpectTransformNear(turned.P2, {95, 110}, "turned bottom-right");

    // The same built from a rectangle.
    const QUAD<float> fromRect =
        Transform2D(RECTANGLE<float>(100, 100, 120, 110), kHalfPi, vector2f(0.5f, 0.5f), flags).GetQuad();
    // The rectangle runs from (100, 100) to (120, 110), which gives the same position and the same
    // size of 20 x 10 as above.
    ExpectTransformNear(fromRect.P0, turned.P0, "from a rectangle");
}

TEST(MakeTransform2D, SkewsThenScalesThenTurnsAboutTheCentreThenMoves)
{
    const vector2f scale(2, 3);
    const vector2f centre(1, 0);
    const vector2f move(10, 20);
    const vector2f skewX(0.5f, 0);
    const vector2f skewY(0, 0.5f);
    struct Case
    {
        const char* name;
        // The steps are passed as pointers so that a case can leave one out with null. The angle
        // has no such form and uses 0 for no turn.
        const vector2f* scale;
        float angle;
        const vector2f* centre;
        const vector2f* move;
        const vector2f* skew;
        vector2f expected; // of the point (1, 1)
    };
    // The centre serves the turn alone. In the last case scaling works from the origin; scaling
    // about (1, 0) would end at (6.5, 20) instead of (6.5, 21).
    const Case cases[] = {
        {"nothing", nullptr, 0.0f, &centre, nullptr, nullptr, {1, 1}},
        {"move", nullptr, 0.0f, nullptr, &move, nullptr, {11, 21}},
        {"scale then move", &scale, 0.0f, nullptr, &move, nullptr, {12, 23}},
        {"skew x moves y", nullptr, 0.0f, nullptr, nullptr, &skewX, {1, 1.5f}},
        {"skew y moves x", nullptr, 0.0f, nullptr, nullptr, &skewY, {1.5f, 1}},
        {"turn about the origin", nullptr, kHalfPi, nullptr, nullptr, nullptr, {-1, 1}},
        // (1, 1) -> skew (1, 1.5) -> scale (2, 4.5) -> about (1, 0): (1, 4.5) turns to (-4.5, 1) -> (-3.5, 1) -> move.
        {"all", &scale, kHalfPi, &centre, &move, &skewX, {6.5f, 21}},
    };
    for (const Case& c : cases)
    {
        // A new matrix for each case, so no step carries over from the case before.
        MyMath::Matrix33 m;
        MyMath::MakeTransform2D(m, c.scale, c.angle, c.centre, c.move, c.skew);
        ExpectTransformNear(TransformPoint(m, vector2f(1, 1)), c.expected, c.name);
    }
}
