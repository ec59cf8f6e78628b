/*
 * Builds 3x3 matrices for 2D transforms out of optional steps. The public overloads pass their
 * arguments to one of two templates, with or without a scaling centre, and both finish with the
 * same rotation and translation code. Steps are appended by multiplying on the right, so the
 * factor written last acts last on a point. A null pointer leaves its step out.
 */
#include "engine/engine/math/VectorMath.h"

namespace Engine::MyMath
{
    namespace
    {
        template <typename T>
        Mat33<T> Scale(const Vec2<T>& s)
        {
            // Starting from the identity keeps the third row and column neutral.
            Mat33<T> m = Mat33<T>::Identity();
            m(0, 0) = s[0];
            m(1, 1) = s[1];
            return m;
        }

        template <typename T>
        Mat33<T> Translation(const Vec2<T>& v)
        {
            Mat33<T> m;
            return MakeTranslation(m, v);
        }

        // Sine and cosine in double precision; the float form rounds them, the integer forms
        // truncate them toward zero (so only multiples of pi / 2 survive as whole numbers).
        template <typename T>
        Mat33<T> Rotation(T angle)
        {
            const double a = static_cast<double>(angle);
            T c;
            T s;
            if constexpr (std::is_floating_point_v<T>)
            {
                c = static_cast<T>(std::cos(a));
                s = static_cast<T>(std::sin(a));
            }
            else
            {
                // Through int: a negative sine wraps into the unsigned form like int arithmetic.
                c = static_cast<T>(static_cast<int>(std::cos(a)));
                s = static_cast<T>(static_cast<int>(std::sin(a)));
            }
            Mat33<T> m = Mat33<T>::Identity();
            // The signs suit points multiplied as rows from the left: at a quarter turn c is 0 and
            // s is 1, so (1, 0) becomes (0, 1).
            m(0, 0) = c;
            m(0, 1) = s;
            m(1, 0) = T() - s;
            m(1, 1) = c;
            return m;
        }

        // Steps after the scaling: rotation about its centre, then translation.
        template <typename T>
        void RotateAndTranslate(Mat33<T>& m, const Vec2<T>* rotationCentre, T angle, const Vec2<T>* translation)
        {
            // At angle zero the centre has no effect either, because moving there and back would
            // cancel out.
            if (angle != T(0))
            {
                // Brings the centre to the origin, since the rotation matrix turns about the
                // origin; the opposite shift follows the rotation. Without a centre the origin
                // itself is the pivot.
                if (rotationCentre)
                    m = m * Translation(-*rotationCentre);
                m = m * Rotation(angle);
                if (rotationCentre)
                    m = m * Translation(*rotationCentre);
            }
            // Coming last, the offset is neither scaled nor turned: with scale 2 and translation
            // (10, 0), the point (1, 0) goes to (12, 0).
            if (translation)
                m = m * Translation(*translation);
        }

        template <typename T>
        Mat33<T>& Build(Mat33<T>& out, const Vec2<T>* scale, const Vec2<T>* rotationCentre, T angle,
                        const Vec2<T>* translation)
        {
            // Whatever the matrix held before is discarded, so the caller need not initialise it.
            out = Mat33<T>::Identity();
            if (scale)
                out = out * Scale(*scale);
            RotateAndTranslate(out, rotationCentre, angle, translation);
            return out;
        }

        template <typename T>
        Mat33<T>& Build(Mat33<T>& out, const Vec2<T>* scaleCentre, const Vec2<T>* scale, const Vec2<T>* rotationCentre,
                        T angle, const Vec2<T>* translation)
        {
            out = Mat33<T>::Identity();
            if (scale)
            {
                // The same shift and return as for the rotation keeps the scaling centre in place.
                // With centre (10, 10) and scale 2, the point (12, 10) becomes (2, 0), then (4,
                // 0), then (14, 10). A centre without a scale is ignored.
                if (scaleCentre)
                    out = out * Translation(-*scaleCentre);
                out = out * Scale(*scale);
                if (scaleCentre)
                    out = out * Translation(*scaleCentre);
            }
            RotateAndTranslate(out, rotationCentre, angle, translation);
            return out;
        }
    }

    // Scales about the origin; the overload with a scaling centre takes one more pointer, in
    // front. The returned reference is out itself, which allows use inside an expression.
    Matrix33& BuildTransform(Matrix33& out, const cml::vector2f* scale, const cml::vector2f* rotationCentre,
                             float angle, const cml::vector2f* translation)
    {
        return Build(out, scale, rotationCentre, angle, translation);
    }

    Matrix33& BuildTransform(Matrix33& out, const cml::vector2f* scaleCentre, const cml::vector2f* scale,
                             const cml::vector2f* rotationCentre, float angle, const cml::vector2f* translation)
    {
        return Build(out, scaleCentre, scale, rotationCentre, angle, translation);
    }

    // The integer overloads take the angle as a whole number of radians.
    Matrix33i& BuildTransform(Matrix33i& out, const cml::vector2i* scale, const cml::vector2i* rotationCentre,
                              int angle, const cml::vector2i* translation)
    {
        return Build(out, scale, rotationCentre, angle, translation);
    }

    Matrix33i& BuildTransform(Matrix33i& out, const cml::vector2i* scaleCentre, const cml::vector2i* scale,
                              const cml::vector2i* rotationCentre, int angle, const cml::vector2i* translation)
    {
        return Build(out, scaleCentre, scale, rotationCentre, angle, translation);
    }

    // In the unsigned form the negated centres wrap modulo 2^32, and the shift back wraps them
    // round again.
    Matrix33u& BuildTransform(Matrix33u& out, const cml::vector2u* scale, const cml::vector2u* rotationCentre,
                              uint32_t angle, const cml::vector2u* translation)
    {
        return Build(out, scale, rotationCentre, angle, translation);
    }

    Matrix33u& BuildTransform(Matrix33u& out, const cml::vector2u* scaleCentre, const cml::vector2u* scale,
                              const cml::vector2u* rotationCentre, uint32_t angle, const cml::vector2u* translation)
    {
        // The template reads the pointers only during the call and keeps none of them, so
        // addresses of temporaries in the caller's scope will do.
        return Build(out, scaleCentre, scale, rotationCentre, angle, translation);
    }
}
