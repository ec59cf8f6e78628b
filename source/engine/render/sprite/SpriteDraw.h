#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Matrix.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Vector.h"
#include "engine/render/sprite/SpriteVertex.h"

#include <array>
#include <memory>

namespace Engine
{
    class Texture2D;

    // One piece handed to the drawer's back end: a source rectangle of a texture, scaled (a
    // negative scale flips that axis), skewed, rotated about centre (relative to the position)
    // and put at position.
    struct SpriteDraw
    {
        // Without a source rectangle the texture's image rectangle is used.
        SpriteDraw(const cml::vector2f& position, const cml::vector2f& scale, const RECTANGLE<float>* source,
                   const float& angle, const cml::vector2f& centre, const ColorRGBA& color,
                   const cml::vector4f& ffdParams, const cml::vector4f& userParams, const cml::vector2f& skew,
                   std::shared_ptr<Texture2D> texture);
        // Empty source rectangle, angle 0, scale (1, 1), everything else zero.
        SpriteDraw(std::shared_ptr<Texture2D> texture, const ColorRGBA& color);
        SpriteDraw(const SpriteDraw&) = default;
        SpriteDraw& operator=(const SpriteDraw&) = default;

        // MakeTransform2D(scale, angle, centre, position, skew).
        MyMath::Matrix33 GetMatrix() const;
        // Corners (0,0), (w,0), (0,h), (w,h) of the source's extent with their texture coordinates
        // (SpriteVertex::Set, texel units), colour and vectors.
        SpriteQuad GetQuad() const;
        std::array<SpriteVertex, 4> GetVertices() const;
        // Corners (0,0), (w,0), (w,h), (0,h).
        QUAD<float> GetPositionQuad() const;

        std::shared_ptr<Texture2D> texture;
        RECTANGLE<float> source;
        float angle = 0.0f;
        cml::vector2f centre;
        cml::vector2f scale{1.0f, 1.0f};
        cml::vector2f position;
        cml::vector2f skew;
        ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
        cml::vector4f ffdParams;
        cml::vector4f userParams;
    };
}
