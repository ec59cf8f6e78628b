#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/engine/math/Matrix.h"
#include "engine/engine/math/Vector.h"

// The routines every 2D transform and shape query goes through. Conventions: points are row
// vectors (x, y, 1) multiplied from the left, angles are radians, a positive angle turns +x
// towards +y (downward on the screen).
namespace Engine::MyMath
{
    template <typename T>
    using Vec2 = cml::vector<T, cml::fixed<2>>;

    template <typename T>
    using Mat33 = cml::matrix<T, cml::fixed<3, 3>>;

    using Matrix33u = Mat33<uint32_t>;

    namespace detail
    {
        // Wide enough to hold a coordinate difference and the products of two of them without
        // overflow for the integer shapes.
        template <typename T>
        using Wide = std::conditional_t<std::is_floating_point_v<T>, T, int64_t>;

        // A coordinate difference as the signed number it represents: the 32-bit unsigned
        // coordinates (render resolutions) must not turn a small negative step into 4 billion.
        template <typename T>
        constexpr Wide<T> Diff(T a, T b)
        {
            if constexpr (std::is_floating_point_v<T>)
                return a - b;
            else if constexpr (std::is_unsigned_v<T>)
                return static_cast<int32_t>(static_cast<uint32_t>(a - b));
            else
                return static_cast<int64_t>(a) - static_cast<int64_t>(b);
        }

        // Lengths are computed in double and handed back as T: rounded for float, truncated
        // toward zero (and kept inside the type's range) for the integer forms.
        template <typename T>
        T FromDouble(double value)
        {
            if constexpr (std::is_floating_point_v<T>)
                return static_cast<T>(value);
            else
            {
                if (std::isnan(value))
                    return T();
                if (value <= static_cast<double>(std::numeric_limits<T>::min()))
                    return std::numeric_limits<T>::min();
                if (value >= static_cast<double>(std::numeric_limits<T>::max()))
                    return std::numeric_limits<T>::max();
                return static_cast<T>(value);
            }
        }

        template <typename T>
        double DistanceSquared(const Vec2<T>& a, const Vec2<T>& b)
        {
            const double dx = static_cast<double>(Diff(a[0], b[0]));
            const double dy = static_cast<double>(Diff(a[1], b[1]));
            return dx * dx + dy * dy;
        }

        template <typename T>
        double Distance(const Vec2<T>& a, const Vec2<T>& b)
        {
            return std::sqrt(DistanceSquared(a, b));
        }
    }

    // degrees * 0.017453292 (the float nearest pi / 180).
    constexpr float DegToRad(const float& degrees)
    {
        return degrees * 0.017453292f;
    }

    // Scale about the origin, then rotation about rotationCentre, then translation. A null
    // pointer skips its step; an angle of exactly 0 skips the rotation and its centre.
    Matrix33& BuildTransform(Matrix33& out, const cml::vector2f* scale, const cml::vector2f* rotationCentre,
                             float angle, const cml::vector2f* translation);

    // As above, with the scaling done about scaleCentre (which does nothing without a scale).
    Matrix33& BuildTransform(Matrix33& out, const cml::vector2f* scaleCentre, const cml::vector2f* scale,
                             const cml::vector2f* rotationCentre, float angle, const cml::vector2f* translation);

    // Integer forms: the angle is a whole number of radians and the rotation's sine and cosine
    // are truncated toward zero before they enter the matrix.
    Matrix33i& BuildTransform(Matrix33i& out, const cml::vector2i* scale, const cml::vector2i* rotationCentre,
                              int angle, const cml::vector2i* translation);
    Matrix33i& BuildTransform(Matrix33i& out, const cml::vector2i* scaleCentre, const cml::vector2i* scale,
                              const cml::vector2i* rotationCentre, int angle, const cml::vector2i* translation);
    Matrix33u& BuildTransform(Matrix33u& out, const cml::vector2u* scale, const cml::vector2u* rotationCentre,
                              uint32_t angle, const cml::vector2u* translation);
    Matrix33u& BuildTransform(Matrix33u& out, const cml::vector2u* scaleCentre, const cml::vector2u* scale,
                              const cml::vector2u* rotationCentre, uint32_t angle, const cml::vector2u* translation);

    // p x M for the row vector (x, y, 1); the last column is not used.
    template <typename T>
    constexpr Vec2<T> TransformPoint(const Mat33<T>& m, const Vec2<T>& p)
    {
        return Vec2<T>(p[0] * m(0, 0) + p[1] * m(1, 0) + m(2, 0), p[0] * m(0, 1) + p[1] * m(1, 1) + m(2, 1));
    }

    // The identity with v in the last row. (Pass -v for the opposite step.)
    template <typename T>
    constexpr Mat33<T>& MakeTranslation(Mat33<T>& out, const Vec2<T>& v)
    {
        out = Mat33<T>::Identity();
        out(2, 0) = v[0];
        out(2, 1) = v[1];
        return out;
    }

    // (1 - t) * a + t * b; t is not clamped, so t = 2 extrapolates past b.
    inline cml::vector2f Lerp(const cml::vector2f& a, float t, const cml::vector2f& b)
    {
        return cml::vector2f((1.0f - t) * a[0] + t * b[0], (1.0f - t) * a[1] + t * b[1]);
    }

    // The unit vector pointing from b to a; zero when the points coincide, so that callers that
    // score by direction get no NaNs.
    inline cml::vector2f NormalizedDirection(const cml::vector2f& a, const cml::vector2f& b)
    {
        cml::vector2f direction = a - b;
        return direction.normalize();
    }

    // Whether p1 and p2 lie on the same side of the line through a and b. A point on the line
    // counts as being on the side of any point.
    template <typename T>
    bool SameSide(const Vec2<T>& p1, const Vec2<T>& p2, const Vec2<T>& a, const Vec2<T>& b)
    {
        if constexpr (std::is_floating_point_v<T>)
        {
            const Vec2<T> d = b - a;
            const T c1 = d[0] * (p1[1] - a[1]) - d[1] * (p1[0] - a[0]);
            const T c2 = d[0] * (p2[1] - a[1]) - d[1] * (p2[0] - a[0]);
            return c1 * c2 >= 0;
        }
        else
        {
            // Exact: the sign of each cross product decides, without forming their product.
            using detail::Diff;
            const __int128 dx = Diff(b[0], a[0]);
            const __int128 dy = Diff(b[1], a[1]);
            const __int128 c1 = dx * Diff(p1[1], a[1]) - dy * Diff(p1[0], a[0]);
            const __int128 c2 = dx * Diff(p2[1], a[1]) - dy * Diff(p2[0], a[0]);
            return (c1 >= 0 && c2 >= 0) || (c1 <= 0 && c2 <= 0);
        }
    }

    // Distance from p to the segment a-b; t receives the parameter of the closest point. The
    // distance is always that to the segment: clamp only decides whether t may leave [0, 1].
    template <typename T>
    T DistanceToSegment(T& t, const Vec2<T>& p, const Vec2<T>& a, const Vec2<T>& b, const bool& clamp);

    template <>
    inline float DistanceToSegment(float& t, const cml::vector2f& p, const cml::vector2f& a, const cml::vector2f& b,
                                   const bool& clamp)
    {
        const cml::vector2f d = b - a;
        const float l = cml::dot(p - a, d);
        cml::vector2f closest = a;
        if (l <= 0.0f && clamp)
            t = 0.0f;
        else
        {
            const float o = cml::dot(d, d);
            if (o <= 0.0f)
            {
                t = 1.0f;
                closest = b;
            }
            else
            {
                t = l / o;
                if (t < 0.0f)
                {
                    closest = a;
                    if (clamp)
                        t = 0.0f;
                }
                else if (t > 1.0f)
                {
                    closest = b;
                    if (clamp)
                        t = 1.0f;
                }
                else
                    closest = a + d * t;
            }
        }
        return static_cast<float>(detail::Distance(p, closest));
    }

    // Integer forms: t is the integer quotient, as the integer shapes compute it, but the
    // distance comes from the exact projection, so that a point beside the middle of an edge
    // is near that edge and not as far as its first corner.
    template <typename T>
    T DistanceToSegment(T& t, const Vec2<T>& p, const Vec2<T>& a, const Vec2<T>& b, const bool& clamp)
    {
        static_assert(std::is_integral_v<T>);
        using detail::Diff;
        const double dx = static_cast<double>(Diff(b[0], a[0]));
        const double dy = static_cast<double>(Diff(b[1], a[1]));
        const double px = static_cast<double>(Diff(p[0], a[0]));
        const double py = static_cast<double>(Diff(p[1], a[1]));
        const double l = px * dx + py * dy;
        const double o = dx * dx + dy * dy;

        double s = 0.0;
        if (l <= 0.0 && clamp)
            t = T(0);
        else if (o <= 0.0)
        {
            t = T(1);
            s = 1.0;
        }
        else
        {
            const double q = std::trunc(l / o);
            t = detail::FromDouble<T>(q);
            if (clamp && q < 0.0)
                t = T(0);
            if (clamp && q > 1.0)
                t = T(1);
            s = std::clamp(l / o, 0.0, 1.0);
        }
        const double ex = px - dx * s;
        const double ey = py - dy * s;
        return detail::FromDouble<T>(std::sqrt(ex * ex + ey * ey));
    }

    // Inverse by the determinant; the caller passes only invertible matrices.
    inline Matrix22 Inverse(const Matrix22& m)
    {
        const float det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
        const float f = 1.0f / det;
        Matrix22 result;
        result(0, 0) = m(1, 1) * f;
        result(0, 1) = -m(0, 1) * f;
        result(1, 0) = -m(1, 0) * f;
        result(1, 1) = m(0, 0) * f;
        return result;
    }
}
