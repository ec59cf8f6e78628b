#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Rectangle.h"

#include <cstdint>
#include <set>
#include <vector>

namespace Engine
{
    class Texture2D;

    // What happens to the fully transparent texels of a freshly created texture: a fixed colour
    // (ALPHA0COLOR) and/or the average colour of their visible neighbours (ALPHARANDCOLOR), so
    // that filtering at the edges of cut-out images pulls in no dark fringe.
    struct ColorKey
    {
        void Load(const XML::Node& node);
        void Save(XML::Node& node) const;

        bool alphaRandColor = false;
        bool hasAlpha0Color = false;
        ColorRGBA alpha0Color;
    };

    // Collects a texture's visible texels once and hands out random ones, over the whole texture
    // or inside a rectangle (the last ten rectangles asked for keep their lists).
    class Texture2DVisibleTexels : public IComponent
    {
    public:
        // Collects from the owner when it is a Texture2D; any other owner gives an empty component.
        explicit Texture2DVisibleTexels(Object* owner);
        Texture2DVisibleTexels* Clone(Object* newOwner) const override;

        bool GetRandomVisibleTexel(int32_t& x, int32_t& y);
        bool GetRandomVisibleTexel(int32_t& x, int32_t& y, const RECTANGLE<int>& rect);

        size_t GetVisibleCount() const { return visibleList.size(); }
        size_t GetCachedRectCount() const { return cache.size(); }
        bool IsCached(const RECTANGLE<int>& rect) const;

        static constexpr size_t kMaxCachedRects = 10;

    private:
        struct CacheEntry
        {
            RECTANGLE<int> rect;
            std::vector<uint32_t> indices;
        };

        void collect(Texture2D* texture);
        bool pick(const std::vector<uint32_t>& indices, int32_t& x, int32_t& y) const;

        std::set<uint32_t> visible;
        std::vector<uint32_t> visibleList;
        std::vector<CacheEntry> cache;
        int32_t width = 0;
        RECTANGLE<int> fullRect;
    };
}
