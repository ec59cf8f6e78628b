#pragma once

#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Vector.h"

#include <cstdint>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // How a texture rectangle fills a placed rectangle: stretched, repeated, mirrored, clamped,
    // framed or subdivided per axis (SpriteDrawType bits), with a colour, two vectors every
    // vertex carries and the scale options. Game and GUI data set it as attributes.
    struct SpriteDrawParams
    {
        SpriteDrawParams() = default;
        SpriteDrawParams(const ColorRGBA& color, const uint32_t& drawTypeX, const uint32_t& drawTypeY,
                         const cml::vector2f& number, const cml::vector4f& frames, const cml::vector4f& ffdParams,
                         const uint32_t& scaleOptions, const cml::vector2f& userScale, const cml::vector2u& subdivide,
                         const cml::vector4f& userParams)
            : drawTypeX(drawTypeX), drawTypeY(drawTypeY), number(number), frames(frames), color(color),
              ffdParams(ffdParams), userParams(userParams), scaleOptions(scaleOptions), userScale(userScale),
              subdivide(subdivide)
        {
        }

        // Overwrites the fields whose attributes the node carries (COLORKEY, NUMBER,
        // NUMBER_FRAMES, FFDPARAMS, USERPARAMS, USERPARAMS_COLOR, DRAWTYPE_X, DRAWTYPE_Y,
        // SCALE_OPTIONS, USERSCALE, SUBDIVIDE); the others keep their values.
        void Load(const XML::Node& node);

        // Every field but subdivide.
        bool operator==(const SpriteDrawParams& other) const;
        bool operator!=(const SpriteDrawParams& other) const { return !(*this == other); }

        uint32_t drawTypeX = SpriteDrawType::DEFAULT;
        uint32_t drawTypeY = SpriteDrawType::DEFAULT;
        // Repetition count or scale per axis, as the draw type says.
        cml::vector2f number{1.0f, 1.0f};
        // Destination border width and height (negative: a fraction of the destination size,
        // both axes framed only), source border width and height.
        cml::vector4f frames;
        ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
        cml::vector4f ffdParams;
        cml::vector4f userParams;
        uint32_t scaleOptions = SpriteScaleOptions::NONE;
        cml::vector2f userScale{1.0f, 1.0f};
        // Pieces per repetition along x and y.
        cml::vector2u subdivide{1u, 1u};
    };
}
