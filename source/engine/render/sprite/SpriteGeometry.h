#pragma once

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "engine/render/sprite/Transform2D.h"

#include <memory>
#include <vector>

namespace Engine
{
    class Texture2D;

    // The pieces of one draw request, appended to out (never cleared): framed requests (FRAME
    // on either axis) go to BuildFramedSprite, the others to BuildTiledSprite. A request whose
    // source extent or count is zero or not finite, or that would make more than
    // kMaxSpritePieces pieces, appends nothing and is logged.
    void BuildSpriteQuads(std::vector<SpriteDraw>& out, const Transform2D& transform, const SpriteDrawParams& params,
                          const RECTANGLE<float>& source, std::shared_ptr<Texture2D> texture);
    // Stretched, repeated, mirrored, clamped, bordered and subdivided pieces under one rotation.
    void BuildTiledSprite(std::vector<SpriteDraw>& out, const Transform2D& transform, const SpriteDrawParams& params,
                          const RECTANGLE<float>& source, std::shared_ptr<Texture2D> texture);
    // Nine (or three) slices whose corners keep their size; every piece turns about one point.
    void BuildFramedSprite(std::vector<SpriteDraw>& out, const Transform2D& transform, const SpriteDrawParams& params,
                           const RECTANGLE<float>& source, std::shared_ptr<Texture2D> texture);
    // BuildSpriteQuads, kept as vertex quads.
    void BuildSpriteVertexQuads(const Transform2D& transform, const SpriteDrawParams& params,
                                const RECTANGLE<float>& source, std::shared_ptr<Texture2D> texture,
                                std::vector<SpriteQuad>& out);

    // A square of size x size centred on the vertex; nothing without a texture.
    void PointToSpriteQuads(std::vector<SpriteQuad>& out, const SpriteVertex& vertex, const float& size,
                            std::shared_ptr<Texture2D> texture);
    // The rectangle from a to b, startWidth thick, in a's colour; nothing without a texture.
    void LineToSpriteQuads(std::vector<SpriteQuad>& out, const SpriteVertex& a, const SpriteVertex& b,
                           const float& startWidth, std::shared_ptr<Texture2D> texture, const float& endWidth = -1.0f);

    // The placements points and segments are drawn with.
    Transform2D PointTransform(const cml::vector2f& position, const float& size);
    Transform2D SegmentTransform(const cml::vector2f& a, const cml::vector2f& b, const float& width);
    // The texture's image rectangle in float texel units.
    RECTANGLE<float> ImageRectOf(const Texture2D& texture);
    // Default parameters in a colour: what points and segments are drawn with.
    SpriteDrawParams ColouredSpriteParams(const ColorRGBA& color);

    // Radians from the x axis towards the y axis (-pi / 2 to 3 pi / 2); pi / 2 for a zero vector.
    float DirectionAngle(const cml::vector2f& direction);

    // "SPRITE": requests the geometry refuses.
    const UnitLog& SpriteLog();

    // The most pieces one request may make; more is a data error.
    constexpr size_t kMaxSpritePieces = 65536;
}
