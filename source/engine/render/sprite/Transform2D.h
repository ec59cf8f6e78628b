#pragma once

#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/math/Matrix.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"

#include <cstdint>

namespace Engine
{
    namespace MyMath
    {
        // Row vectors, p' = p x M: a point is skewed (y by skew.x * x, then x by skew.y * y),
        // scaled, rotated by angle about centre, then moved by translation. Every pointer may be
        // null; centre only matters when the angle is not 0.
        void MakeTransform2D(Matrix33& out, const cml::vector2f* scale, const float& angle, const cml::vector2f* centre,
                             const cml::vector2f* translation, const cml::vector2f* skew);
    }

    // Where a rectangle goes: position, size, rotation angle and rotation centre. The centre is
    // read through the flags (Transform2DFlags): as a fraction of the size, in destination
    // coordinates instead of relative to the position, and whether the rectangle moves so that
    // the centre lands on the position.
    struct Transform2D
    {
        Transform2D() = default;
        Transform2D(const cml::vector2f& position, const cml::vector2f& size, const float& angle = 0.0f,
                    const cml::vector2f& centre = cml::vector2f(), const uint32_t& flags = 0)
            : position(position), size(size), centre(centre), angle(angle), flags(flags)
        {
        }
        // Position (left, top), size (right - left, bottom - top).
        Transform2D(const RECTANGLE<float>& rect, const float& angle = 0.0f,
                    const cml::vector2f& centre = cml::vector2f(), const uint32_t& flags = 0)
            : position(rect.left, rect.top), size(rect.right - rect.left, rect.bottom - rect.top), centre(centre),
              angle(angle), flags(flags)
        {
        }

        // The unit square's corners (0,0), (1,0), (1,1), (0,1) under GetMatrix.
        QUAD<float> GetQuad() const;
        // Scale = size, the angle about the resolved centre, then the resolved translation.
        MyMath::Matrix33 GetMatrix() const;

        // The centre relative to the position (flags applied) and where the unit square's origin goes.
        cml::vector2f GetRelativeCentre() const;
        cml::vector2f GetTranslation() const;

        cml::vector2f position;
        cml::vector2f size;
        cml::vector2f centre;
        float angle = 0.0f;
        uint32_t flags = 0;
    };

    // A point p of the plane under M (row vector).
    inline cml::vector2f TransformPoint(const MyMath::Matrix33& m, const cml::vector2f& p)
    {
        return cml::vector2f(p[0] * m(0, 0) + p[1] * m(1, 0) + m(2, 0), p[0] * m(0, 1) + p[1] * m(1, 1) + m(2, 1));
    }
}
