/*
 * Turns one textured piece into geometry. The constructors settle the source rectangle, GetMatrix
 * combines scale, angle, centre, position and skew into one transform, and the vertex and quad
 * getters push the corners of the source's extent through it. Nothing is cached, so a changed
 * field shows in the next call.
 */
#include "engine/render/sprite/SpriteDraw.h"

#include "engine/render/sprite/SpriteGeometry.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/sprite/Transform2D.h"

namespace Engine
{
    SpriteDraw::SpriteDraw(const cml::vector2f& position, const cml::vector2f& scale, const RECTANGLE<float>* source,
                           const float& angle, const cml::vector2f& centre, const ColorRGBA& color,
                           const cml::vector4f& ffdParams, const cml::vector4f& userParams, const cml::vector2f& skew,
                           std::shared_ptr<Texture2D> texture)
        : texture(std::move(texture)), angle(angle), centre(centre), scale(scale), position(position), skew(skew),
          color(color), ffdParams(ffdParams), userParams(userParams)
    {
        // The parameter was moved from in the initialiser list, so the member is tested here. With
        // neither a rectangle nor a texture the source keeps its default.
        if (source)
            this->source = *source;
        else if (this->texture)
            this->source = ImageRectOf(*this->texture);
    }

    SpriteDraw::SpriteDraw(std::shared_ptr<Texture2D> texture, const ColorRGBA& color)
        : texture(std::move(texture)), color(color)
    {
    }

    MyMath::Matrix33 SpriteDraw::GetMatrix() const
    {
        MyMath::Matrix33 m;
        MyMath::MakeTransform2D(m, &scale, angle, &centre, &position, &skew);
        return m;
    }

    std::array<SpriteVertex, 4> SpriteDraw::GetVertices() const
    {
        const MyMath::Matrix33 m = GetMatrix();
        const float w = source.right - source.left;
        const float h = source.bottom - source.top;
        // Corners start at 0, not at source.left: a source of 10..30 spans 0..20 before scaling,
        // so position says where its top left goes when nothing turns or skews it. The texture
        // coordinates keep 10..30.
        const cml::vector2f corners[4] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
        const cml::vector2f coords[4] = {{source.left, source.top},
                                         {source.right, source.top},
                                         {source.left, source.bottom},
                                         {source.right, source.bottom}};
        std::array<SpriteVertex, 4> vertices;
        for (int i = 0; i < 4; ++i)
            vertices[i].Set(TransformPoint(m, corners[i]), coords[i], color, false, ffdParams, userParams, texture);
        return vertices;
    }

    SpriteQuad SpriteDraw::GetQuad() const
    {
        const std::array<SpriteVertex, 4> vertices = GetVertices();
        SpriteQuad quad;
        for (int i = 0; i < 4; ++i)
            quad.vertices[i] = vertices[i];
        quad.texture = texture;
        return quad;
    }

    QUAD<float> SpriteDraw::GetPositionQuad() const
    {
        const MyMath::Matrix33 m = GetMatrix();
        const float w = source.right - source.left;
        const float h = source.bottom - source.top;
        // Runs round the outline, so the last two corners are swapped against GetVertices.
        return QUAD<float>(TransformPoint(m, cml::vector2f(0.0f, 0.0f)), TransformPoint(m, cml::vector2f(w, 0.0f)),
                           TransformPoint(m, cml::vector2f(w, h)), TransformPoint(m, cml::vector2f(0.0f, h)));
    }
}
