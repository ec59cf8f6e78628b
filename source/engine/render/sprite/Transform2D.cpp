/*
 * Builds the matrix and corner points that place a sprite's unit square on its destination. The
 * centre is resolved first, the translation follows from it, and both go with size and angle into
 * one matrix builder. Offsets sit in the bottom row, so each factor multiplied on the right acts
 * after those before it.
 */
#include "engine/render/sprite/Transform2D.h"

#include <cmath>

namespace Engine
{
    namespace MyMath
    {
        namespace
        {
            Matrix33 Translation(const float& x, const float& y)
            {
                Matrix33 m = Matrix33::Identity();
                m(2, 0) = x;
                m(2, 1) = y;
                return m;
            }
        }

        void MakeTransform2D(Matrix33& out, const cml::vector2f* scale, const float& angle, const cml::vector2f* centre,
                             const cml::vector2f* translation, const cml::vector2f* skew)
        {
            out = Matrix33::Identity();
            // Skew comes before scale, so it shears the shape while still unscaled.
            if (skew && (*skew)[0] != 0.0f)
            {
                Matrix33 m = Matrix33::Identity();
                m(0, 1) = (*skew)[0];
                out = out * m;
            }
            if (skew && (*skew)[1] != 0.0f)
            {
                Matrix33 m = Matrix33::Identity();
                m(1, 0) = (*skew)[1];
                out = out * m;
            }
            if (scale)
            {
                Matrix33 m = Matrix33::Identity();
                m(0, 0) = (*scale)[0];
                m(1, 1) = (*scale)[1];
                out = out * m;
            }
            if (angle != 0.0f)
            {
                // Moving the centre to the origin and back makes it the fixed point of the turn;
                // with a null centre the origin is fixed. At angle 0 the two moves would cancel,
                // so the whole step is skipped.
                if (centre)
                    out = out * Translation(-(*centre)[0], -(*centre)[1]);
                const float c = std::cos(angle);
                const float s = std::sin(angle);
                Matrix33 m = Matrix33::Identity();
                m(0, 0) = c;
                m(0, 1) = s;
                m(1, 0) = -s;
                m(1, 1) = c;
                out = out * m;
                if (centre)
                    out = out * Translation((*centre)[0], (*centre)[1]);
            }
            if (translation)
                out = out * Translation((*translation)[0], (*translation)[1]);
        }
    }

    cml::vector2f Transform2D::GetRelativeCentre() const
    {
        cml::vector2f c = centre;
        // With both flags set, the centre is scaled before position is subtracted. A centre of
        // (0.5, 0.5) and size (100, 50) give (50, 25).
        if (flags & Transform2DFlags::RELATIV_TO_SIZE)
            c = cml::vector2f(centre[0] * size[0], centre[1] * size[1]);
        if (flags & Transform2DFlags::FROM_SCREEN)
            c -= position;
        return c;
    }

    cml::vector2f Transform2D::GetTranslation() const
    {
        // Rotation leaves the centre in place, so shifting by position minus centre lands it on
        // position.
        if (flags & Transform2DFlags::MOVE_ROTCENTER_TO_POSITION)
            return position - GetRelativeCentre();
        return position;
    }

    MyMath::Matrix33 Transform2D::GetMatrix() const
    {
        // The unit square is scaled to the size first, so the centre is in destination units.
        const cml::vector2f c = GetRelativeCentre();
        const cml::vector2f t = GetTranslation();
        MyMath::Matrix33 m;
        MyMath::MakeTransform2D(m, &size, angle, &c, &t, nullptr);
        return m;
    }

    QUAD<float> Transform2D::GetQuad() const
    {
        const MyMath::Matrix33 m = GetMatrix();
        // Position (10, 20), size (100, 50), angle 0 and no flags give (10, 20), (110, 20), (110,
        // 70), (10, 70).
        return QUAD<float>(TransformPoint(m, cml::vector2f(0.0f, 0.0f)), TransformPoint(m, cml::vector2f(1.0f, 0.0f)),
                           TransformPoint(m, cml::vector2f(1.0f, 1.0f)), TransformPoint(m, cml::vector2f(0.0f, 1.0f)));
    }
}
