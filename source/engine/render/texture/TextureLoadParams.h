#pragma once

#include <cstdint>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // Limits on the size an image is loaded at: process-wide, per definition file and per texture.
    struct TextureLoadParams
    {
        // MIN_SIZE and MAX_SIZE take a number and an optional use flag; SIZE_VERH the ratio;
        // USE_MIN_SIZE, USE_MAX_SIZE and USE_SIZE_VERH win over everything else.
        void Load(const XML::Node& node);
        bool UsesAnyLimit() const { return useMinSize || useMaxSize || useSizeVerh; }

        int32_t minSize = 0;
        int32_t maxSize = 2147483647;
        bool useMinSize = false;
        bool useMaxSize = false;
        // The factor by which images are scaled down.
        float sizeVerh = 1.0f;
        bool useSizeVerh = false;
    };

    // The quality limits of one texture (its QUALTIY element).
    struct TextureQuality
    {
        // The record of a texture without QUALTIY.
        TextureQuality() = default;
        // The record of a QUALTIY element: the element's defaults (no maximum), then its keys.
        explicit TextureQuality(const XML::Node& node);

        // The size rule: shrinks size (width, height) as the limits ask, never growing it, and
        // gives the resulting scale of each dimension. Keeps the aspect ratio when keepSizeVerh.
        void Apply(int32_t size[2], float scale[2], const TextureLoadParams& params) const;

        int32_t minSize = 0;
        int32_t maxSize = 2147483647;
        bool useMinSize = true;
        bool useMaxSize = true;
        bool keepSizeVerh = true;
    };
}
