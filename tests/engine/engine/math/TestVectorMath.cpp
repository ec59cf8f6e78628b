/*
 * Checks the 2D vector and matrix maths: basic arithmetic, the 3x3 transforms assembled by
 * BuildTransform and applied by TransformPoint, and the segment, side and interpolation helpers.
 * The 3x3 matrices treat points as rows, with the translation in the last row, while the 2x2
 * matrix multiplies column vectors. Float rotations and the matrix inverse are compared within a
 * tolerance; whole-number results are mostly compared exactly. Integer forms have their own cases
 * because truncation and wrapping change what they return.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "engine/engine/math/VectorMath.h"

using cml::vector2f;
using cml::vector2i;
using Engine::MyMath::BuildTransform;
using Engine::MyMath::Matrix22;
using Engine::MyMath::Matrix33;
using Engine::MyMath::Matrix33i;
using Engine::MyMath::TransformPoint;

namespace
{
    // The cosine of this float is not exactly zero, so results of a quarter turn need a tolerance.
    constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

    void ExpectVectorNear(const vector2f& expected, const vector2f& actual, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(expected[0], actual[0], tolerance) << "x";
        EXPECT_NEAR(expected[1], actual[1], tolerance) << "y";
    }
}

TEST(Vector, ArithmeticAndExactEquality)
{
    const vector2f a(1.0f, 2.0f);
    const vector2f b(3.0f, -4.0f);
    EXPECT_EQ(vector2f(4.0f, -2.0f), a + b);
    EXPECT_EQ(vector2f(-2.0f, 6.0f), a - b);
    EXPECT_EQ(vector2f(-1.0f, -2.0f), -a);
    EXPECT_EQ(vector2f(2.0f, 4.0f), a * 2.0f);
    EXPECT_EQ(vector2f(2.0f, 4.0f), 2.0f * a);
    EXPECT_FLOAT_EQ(-5.0f, cml::dot(a, b));
    EXPECT_FLOAT_EQ(5.0f, b.length());
    EXPECT_FLOAT_EQ(25.0f, b.length_squared());
    // The very next float after 2 must already count as different, because vector equality has no
    // tolerance of its own.
    EXPECT_NE(a, vector2f(1.0f, std::nextafter(2.0f, 3.0f)));

    vector2f c = a;
    // (1, 2) becomes (4, -2) and then (3, -4); small whole numbers do not round in float, so the
    // exact comparison holds.
    c += b;
    c -= a;
    EXPECT_EQ(b, c);
    EXPECT_EQ(3.0f, c.x());
    EXPECT_EQ(-4.0f, c.y());

    const cml::vector3f x(1.0f, 0.0f, 0.0f);
    const cml::vector3f y(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(cml::vector3f(0.0f, 0.0f, 1.0f), cml::cross(x, y));
    EXPECT_EQ(0, vector2i().x());
}

TEST(Matrix, StoredRowByRowAndMultipliedAsRows)
{
    Matrix33 m;
    Engine::MyMath::MakeTranslation(m, vector2f(5.0f, 7.0f));
    // The translation sits in the last row: elements 6 and 7 of the row-by-row storage.
    EXPECT_EQ(5.0f, m.data()[6]);
    EXPECT_EQ(7.0f, m.data()[7]);
    EXPECT_EQ(1.0f, m.data()[8]);
    // The point is the row (1, 2, 1), so the last matrix row is added once: 1 + 5 and 2 + 7.
    EXPECT_EQ(vector2f(6.0f, 9.0f), TransformPoint(m, vector2f(1.0f, 2.0f)));

    Matrix33 negative;
    Engine::MyMath::MakeTranslation(negative, -vector2f(5.0f, 7.0f));
    EXPECT_EQ(Matrix33::Identity(), m * negative);
}

TEST(Matrix, TwoByTwoInverseAndColumnVectors)
{
    Matrix22 m;
    m(0, 0) = 2.0f;
    m(0, 1) = 1.0f;
    m(1, 0) = 1.0f;
    m(1, 1) = 3.0f;
    // Column vectors: v'x = m00 x + m01 y.
    EXPECT_EQ(vector2f(4.0f, 7.0f), m * vector2f(1.0f, 2.0f));

    // The determinant is 2 * 3 - 1 * 1 = 5, so the inverse holds 0.6, -0.2, -0.2 and 0.4. A float
    // holds none of these exactly, hence the tolerance.
    const Matrix22 product = Engine::MyMath::Inverse(m) * m;
    EXPECT_NEAR(1.0f, product(0, 0), 1e-6f);
    EXPECT_NEAR(0.0f, product(0, 1), 1e-6f);
    EXPECT_NEAR(0.0f, product(1, 0), 1e-6f);
    EXPECT_NEAR(1.0f, product(1, 1), 1e-6f);
}

TEST(BuildTransform, NoStepsIsTheIdentity)
{
    Matrix33 m;
    // The arguments are scale, rotation centre, angle and translation. A null pointer or a zero
    // angle leaves its step out, yet the matrix is still filled, here with the identity.
    BuildTransform(m, nullptr, nullptr, 0.0f, nullptr);
    EXPECT_EQ(Matrix33::Identity(), m);

    const vector2f centre(3.0f, 4.0f);
    BuildTransform(m, nullptr, &centre, 0.0f, nullptr);
    EXPECT_EQ(Matrix33::Identity(), m) << "a rotation centre without an angle does nothing";
}

TEST(BuildTransform, RotatesAboutTheCentreTowardsPositiveY)
{
    const vector2f centre(1.0f, 0.0f);
    Matrix33 m;
    BuildTransform(m, nullptr, &centre, kHalfPi, nullptr);
    // The centre itself must not move. The point one unit to its right ends up one unit above it
    // in y.
    ExpectVectorNear(vector2f(1.0f, 0.0f), TransformPoint(m, vector2f(1.0f, 0.0f)));
    ExpectVectorNear(vector2f(1.0f, 1.0f), TransformPoint(m, vector2f(2.0f, 0.0f)));
}

TEST(BuildTransform, ScalesThenRotatesThenTranslates)
{
    const vector2f scale(2.0f, 3.0f);
    const vector2f translation(10.0f, 0.0f);
    Matrix33 m;
    BuildTransform(m, &scale, nullptr, 0.0f, &translation);
    // (1, 1) scales to (2, 3) and then moves to (12, 3). Translating before scaling would give x =
    // 22 instead.
    EXPECT_EQ(vector2f(12.0f, 3.0f), TransformPoint(m, vector2f(1.0f, 1.0f)));

    // (1, 0) scaled to (2, 0), turned a quarter about (1, 0) to (1, 1), moved to (11, 1).
    const vector2f centre(1.0f, 0.0f);
    BuildTransform(m, &scale, &centre, kHalfPi, &translation);
    ExpectVectorNear(vector2f(11.0f, 1.0f), TransformPoint(m, vector2f(1.0f, 0.0f)));
}

TEST(BuildTransform, ScaleCentreForm)
{
    const vector2f scaleCentre(1.0f, 1.0f);
    const vector2f scale(2.0f, 2.0f);
    Matrix33 m;
    // The extra leading pointer is the fixed point of the scaling: x = 2 lies 1 from the centre,
    // so it goes to 1 + 1 * 2 = 3, while y = 1 stays.
    BuildTransform(m, &scaleCentre, &scale, nullptr, 0.0f, nullptr);
    EXPECT_EQ(vector2f(1.0f, 1.0f), TransformPoint(m, vector2f(1.0f, 1.0f)));
    EXPECT_EQ(vector2f(3.0f, 1.0f), TransformPoint(m, vector2f(2.0f, 1.0f)));

    // A scale centre without a scale has no effect, just as a rotation centre without an angle has
    // none.
    BuildTransform(m, &scaleCentre, nullptr, nullptr, 0.0f, nullptr);
    EXPECT_EQ(Matrix33::Identity(), m);

    // Scaled about (1, 1), then turned a quarter about the origin, then moved.
    const vector2f translation(0.0f, 5.0f);
    BuildTransform(m, &scaleCentre, &scale, nullptr, kHalfPi, &translation);
    // (2, 1) scales to (3, 1), turns about the origin to (-1, 3) and moves up by 5 to (-1, 8).
    ExpectVectorNear(vector2f(-1.0f, 8.0f), TransformPoint(m, vector2f(2.0f, 1.0f)));
}

TEST(BuildTransform, IntegerFormsTruncateSineAndCosine)
{
    Matrix33i m;
    // The angle is one radian. Its sine, about 0.84, and cosine, about 0.54, both truncate to 0,
    // so the whole rotation part vanishes instead of becoming the identity.
    BuildTransform(m, nullptr, nullptr, 1, nullptr);
    EXPECT_EQ(0, m(0, 0));
    EXPECT_EQ(0, m(0, 1));
    EXPECT_EQ(0, m(1, 0));
    EXPECT_EQ(0, m(1, 1));
    EXPECT_EQ(1, m(2, 2));

    const vector2i scale(2, 3);
    const vector2i translation(10, -1);
    BuildTransform(m, &scale, nullptr, 0, &translation);
    // The scale gives (2, 3), and adding (10, -1) gives (12, 2).
    EXPECT_EQ(vector2i(12, 2), TransformPoint(m, vector2i(1, 1)));
}

TEST(DistanceToSegment, DegenerateSegment)
{
    const vector2f a(1.0f, 1.0f);
    const vector2f p(4.0f, 5.0f);
    float t = -7.0f;
    // With both ends equal there is no direction to project on, so the result is the plain
    // distance to that point, 5 for offsets 3 and 4. The parameter differs by mode: 0 when
    // clamped, 1 when not.
    EXPECT_FLOAT_EQ(5.0f, Engine::MyMath::DistanceToSegment(t, p, a, a, true));
    EXPECT_EQ(0.0f, t);
    EXPECT_FLOAT_EQ(5.0f, Engine::MyMath::DistanceToSegment(t, p, a, a, false));
    EXPECT_EQ(1.0f, t);
}

TEST(DistanceToSegment, ClampOnlyDecidesTheParameter)
{
    const vector2f a(0.0f, 0.0f);
    const vector2f b(10.0f, 0.0f);
    float t = 0.0f;

    // The point lies 5 past the end. Its projection is 15 / 10 = 1.5, which clamping cuts to 1,
    // but the distance is 5 in both modes.
    EXPECT_FLOAT_EQ(5.0f, Engine::MyMath::DistanceToSegment(t, vector2f(15.0f, 0.0f), a, b, true));
    EXPECT_EQ(1.0f, t);
    EXPECT_FLOAT_EQ(5.0f, Engine::MyMath::DistanceToSegment(t, vector2f(15.0f, 0.0f), a, b, false));
    EXPECT_FLOAT_EQ(1.5f, t);

    // Even without clamping the distance goes to the nearest end, 5 for offsets 3 and 4; the
    // distance to the infinite line would be 4.
    EXPECT_FLOAT_EQ(5.0f, Engine::MyMath::DistanceToSegment(t, vector2f(-3.0f, 4.0f), a, b, false));
    EXPECT_FLOAT_EQ(-0.3f, t);

    EXPECT_FLOAT_EQ(2.0f, Engine::MyMath::DistanceToSegment(t, vector2f(4.0f, 2.0f), a, b, true));
    EXPECT_FLOAT_EQ(0.4f, t);
}

TEST(DistanceToSegment, IntegerFormMeasuresToTheSegmentNotItsStart)
{
    int t = -1;
    // The parameter is 5000 / 10000, which integer division makes 0. The distance still uses the
    // true foot of the perpendicular at (50, 0); measured from the start it would be about 50.
    EXPECT_EQ(1, Engine::MyMath::DistanceToSegment(t, vector2i(50, 1), vector2i(0, 0), vector2i(100, 0), true));
    EXPECT_EQ(0, t) << "the parameter stays the integer quotient";
}

TEST(SameSide, PointOnTheLineIsOnEverySide)
{
    const vector2f a(0.0f, 0.0f);
    const vector2f b(10.0f, 0.0f);
    EXPECT_TRUE(Engine::MyMath::SameSide(vector2f(5.0f, 0.0f), vector2f(1.0f, -3.0f), a, b));
    EXPECT_TRUE(Engine::MyMath::SameSide(vector2f(5.0f, 0.0f), vector2f(1.0f, 3.0f), a, b));
    EXPECT_TRUE(Engine::MyMath::SameSide(vector2f(5.0f, 2.0f), vector2f(1.0f, 3.0f), a, b));
    EXPECT_FALSE(Engine::MyMath::SameSide(vector2f(5.0f, -2.0f), vector2f(1.0f, 3.0f), a, b));

    // The points lie below and above y = 5. In unsigned arithmetic 0 - 5 wraps to a large positive
    // number, which would put both on one side, so the sign has to survive the subtraction.
    EXPECT_FALSE(Engine::MyMath::SameSide(cml::vector2u(5u, 0u), cml::vector2u(5u, 10u), cml::vector2u(0u, 5u),
                                          cml::vector2u(10u, 5u)));
}

TEST(MyMath, DegToRadAndLerp)
{
    // Compares the bit pattern, so even a change in the last bit of the conversion factor is
    // caught.
    EXPECT_EQ(0x3C8EFA35u, std::bit_cast<uint32_t>(Engine::MyMath::DegToRad(1.0f)));
    EXPECT_FLOAT_EQ(std::numbers::pi_v<float>, Engine::MyMath::DegToRad(180.0f));
    // The factor is the middle argument and is not clamped: 2 runs past the end point to twice its
    // distance from the start.
    EXPECT_EQ(vector2f(4.0f, -2.0f), Engine::MyMath::Lerp(vector2f(0.0f, 0.0f), 2.0f, vector2f(2.0f, -1.0f)));
    EXPECT_EQ(vector2f(1.0f, -0.5f), Engine::MyMath::Lerp(vector2f(0.0f, 0.0f), 0.5f, vector2f(2.0f, -1.0f)));
}
