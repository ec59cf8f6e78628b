#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Vector.h"

#include <memory>

namespace Engine
{
    class Texture2D;

    // One corner of a sprite primitive: sixteen floats, the first 64 bytes of every vertex the
    // back end writes.
    struct SpriteVertex
    {
        SpriteVertex() = default;
        SpriteVertex(const cml::vector2f& position, const ColorRGBA& color,
                     const cml::vector2f& texCoord = cml::vector2f(), const cml::vector4f& ffdParams = cml::vector4f(),
                     const cml::vector4f& userParams = cml::vector4f())
            : position(position), color(color), texCoord(texCoord), ffdParams(ffdParams), userParams(userParams)
        {
        }

        // Unless absolute, coord is in the texel units of the texture that holds the texels (see
        // TexelScale) and is turned into 0..1 coordinates; without a texture it is kept as is.
        void Set(const cml::vector2f& position, const cml::vector2f& coord, const ColorRGBA& color,
                 const bool& absolute, const cml::vector4f& ffdParams, const cml::vector4f& userParams,
                 const std::shared_ptr<Texture2D>& texture);

        // a + (b - a) * t on all sixteen floats.
        static SpriteVertex Lerp(const SpriteVertex& a, const SpriteVertex& b, const float& t);

        // The factors that turn texel units of texture into texture coordinates: the inverse
        // texture size of a cut power-of-two part that holds the texels, else the inverse image
        // size of the texture that does. (1, 1) without a texture.
        static cml::vector2f TexelScale(const Texture2D* texture);

        cml::vector2f position;
        ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
        cml::vector2f texCoord;
        cml::vector4f ffdParams;
        cml::vector4f userParams;
    };

    struct SpriteTriangle
    {
        SpriteVertex vertices[3];
        std::shared_ptr<Texture2D> texture;
    };

    // Corners top-left, top-right, bottom-left, bottom-right of the unrotated rectangle.
    struct SpriteQuad
    {
        // The positions in cyclic order: top-left, top-right, bottom-right, bottom-left.
        QUAD<float> GetPositionQuad() const
        {
            return QUAD<float>(vertices[0].position, vertices[1].position, vertices[3].position, vertices[2].position);
        }

        SpriteVertex vertices[4];
        std::shared_ptr<Texture2D> texture;
    };

    static_assert(sizeof(SpriteVertex) == 64, "the back end copies a vertex as 16 floats");
}
