/*
 * Reads and writes the colour key settings as XML, applies them to a texture's texels of alpha 0,
 * and hands out random visible texels. The fixed colour is written before the neighbour average,
 * each under a lock of its own. The visible texels are collected once, at construction, as
 * row-major indices; whole-texture picks use that list directly, while picks in a rectangle filter
 * it into a small cache ordered by last use. Both kinds of pick end in the same helper, which
 * turns an index back into x and y.
 */
#include "engine/render/texture/ColorKey.h"

#include "engine/engine/math/Randomizer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/Texture2D.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        // With 8-bit alpha, 2 (2/255, about 0.0078) does not count as visible and 3 (about 0.0118)
        // does.
        constexpr float kVisibleAlpha = 0.01f;

        // One generator for every component, never seeded: the picks repeat from run to run.
        MyMath::RandomizerKISS& generator()
        {
            static MyMath::RandomizerKISS randomizer;
            return randomizer;
        }

        bool sameRect(const RECTANGLE<int>& a, const RECTANGLE<int>& b)
        {
            return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
        }
    }

    void ColorKey::Load(const XML::Node& node)
    {
        // hasAlpha0Color is only set here, not cleared: a node without ALPHA0COLOR leaves an
        // earlier colour in force.
        node.GetAttributeValue(alphaRandColor, L"ALPHARANDCOLOR");
        if (const XML::Attribute* colour = node.GetAttribute(L"ALPHA0COLOR"))
        {
            alpha0Color.SetARGB(colour->GetULong(16));
            hasAlpha0Color = true;
        }
    }

    void ColorKey::Save(XML::Node& node) const
    {
        // Only settings that are on are written, so a default key adds no attributes. The colour
        // is written in base 16 because Load parses it in base 16.
        if (alphaRandColor)
            node.AddAttribute(XML::Attribute(L"ALPHARANDCOLOR", true));
        if (hasAlpha0Color)
        {
            XML::Attribute colour(L"ALPHA0COLOR");
            colour.SetULong(alpha0Color.ToARGB(), 16);
            node.AddAttribute(colour);
        }
    }

    // The second pass tests alpha again, after the first has written. If alpha0Color itself has
    // alpha 0, the average replaces it beside visible texels and the fixed colour remains
    // elsewhere; with any other stored alpha the filled texels now count as visible neighbours.
    void Texture2D::ApplyColorKeys(const ColorKey& keys)
    {
        const int32_t width = info.width;
        const int32_t height = info.height;
        if (keys.hasAlpha0Color && Lock(imageRect, LockFlags::READ_WRITE, 0))
        {
            ColorRGBA texel;
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    if (GetLockedTexel(texel, x, y) && texel.a == 0.0f)
                        SetLockedTexel(keys.alpha0Color, x, y);
            Unlock(0);
        }
        if (keys.alphaRandColor && Lock(imageRect, LockFlags::READ_WRITE, 0))
        {
            ColorRGBA texel;
            ColorRGBA neighbour;
            for (int32_t y = 0; y < height; ++y)
            {
                for (int32_t x = 0; x < width; ++x)
                {
                    if (!GetLockedTexel(texel, x, y) || texel.a != 0.0f)
                        continue;
                    float r = 0.0f;
                    float g = 0.0f;
                    float b = 0.0f;
                    int count = 0;
                    for (int32_t dy = -1; dy <= 1; ++dy)
                    {
                        for (int32_t dx = -1; dx <= 1; ++dx)
                        {
                            // At the border x + dx or y + dy is -1 or one past the end; a
                            // neighbour that GetLockedTexel refuses is left out of the sum and the
                            // count.
                            if ((dx == 0 && dy == 0) || !GetLockedTexel(neighbour, x + dx, y + dy) ||
                                neighbour.a == 0.0f)
                                continue;
                            r += neighbour.r;
                            g += neighbour.g;
                            b += neighbour.b;
                            ++count;
                        }
                    }
                    // Red values of 1.0 and 0.5 from two neighbours give 0.75. Alpha stays 0, so a
                    // texel filled here is not taken as a neighbour by later ones and the colour
                    // spreads one texel only. With no visible neighbour there is nothing to divide
                    // by, and the texel stays.
                    if (count > 0)
                        SetLockedTexel(ColorRGBA(r / static_cast<float>(count), g / static_cast<float>(count),
                                                 b / static_cast<float>(count), 0.0f),
                                       x, y);
                }
            }
            Unlock(0);
        }
    }

    Texture2DVisibleTexels::Texture2DVisibleTexels(Object* owner) : IComponent(owner)
    {
        collect(dynamic_cast<Texture2D*>(owner));
    }

    // The new component collects afresh from newOwner; neither the visible list nor the cached
    // rectangles are carried over.
    Texture2DVisibleTexels* Texture2DVisibleTexels::Clone(Object* newOwner) const
    {
        return new Texture2DVisibleTexels(newOwner);
    }

    void Texture2DVisibleTexels::collect(Texture2D* texture)
    {
        // Returning here leaves width at 0 and the lists empty, which makes later picks return
        // false.
        if (!texture || !texture->Lock(texture->GetImageRect(), LockFlags::READ, 0))
            return;
        width = texture->GetImageWidth();
        const int32_t height = texture->GetImageHeight();
        fullRect = RECTANGLE<int>(0, 0, width, height);
        ColorRGBA texel;
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                if (texture->GetLockedTexel(texel, x, y) && texel.a > kVisibleAlpha)
                {
                    // Row-major: in a texture 10 wide, x 3 and y 2 give 23. The set answers
                    // membership tests for rectangles, the vector gives a random element by
                    // position.
                    const auto index = static_cast<uint32_t>(x + y * width);
                    visible.insert(index);
                    visibleList.push_back(index);
                }
            }
        }
        texture->Unlock(0);
    }

    // Undoes the index made in collect: 23 at width 10 gives x = 23 % 10 = 3 and y = 23 / 10 = 2.
    // On false, x and y are left untouched.
    bool Texture2DVisibleTexels::pick(const std::vector<uint32_t>& indices, int32_t& x, int32_t& y) const
    {
        if (indices.empty() || width <= 0)
            return false;
        const uint32_t index = indices[generator().Next() % indices.size()];
        x = static_cast<int32_t>(index % static_cast<uint32_t>(width));
        y = static_cast<int32_t>(index / static_cast<uint32_t>(width));
        return true;
    }

    bool Texture2DVisibleTexels::GetRandomVisibleTexel(int32_t& x, int32_t& y)
    {
        return pick(visibleList, x, y);
    }

    // Does not count as a use: the order of the cache stays. The full rectangle is not found here,
    // since picks over it bypass the cache.
    bool Texture2DVisibleTexels::IsCached(const RECTANGLE<int>& rect) const
    {
        return std::any_of(cache.begin(), cache.end(),
                           [&rect](const CacheEntry& entry) { return sameRect(entry.rect, rect); });
    }

    bool Texture2DVisibleTexels::GetRandomVisibleTexel(int32_t& x, int32_t& y, const RECTANGLE<int>& rect)
    {
        if (sameRect(rect, fullRect))
            return GetRandomVisibleTexel(x, y);
        for (auto entry = cache.begin(); entry != cache.end(); ++entry)
        {
            if (!sameRect(entry->rect, rect))
                continue;
            // Moves the hit to the front and keeps the order of the rest: A, B, C with a hit on C
            // becomes C, A, B. The entry last in line is thus the least recently used.
            std::rotate(cache.begin(), entry, entry + 1);
            return pick(cache.front().indices, x, y);
        }
        std::vector<uint32_t> indices;
        for (int32_t row = rect.top; row < rect.bottom; ++row)
        {
            for (int32_t column = rect.left; column < rect.right; ++column)
            {
                const auto index = static_cast<uint32_t>(column + row * width);
                // The column test keeps a rectangle that sticks out sideways from wrapping into
                // another row: at width 10, column 12 of row 0 would give index 12, which is x 2,
                // y 1. Rows below the texture give indices the set does not hold.
                if (column >= 0 && row >= 0 && column < width && visible.count(index))
                    indices.push_back(index);
            }
        }
        // An empty result is not cached, so it pushes no useful list out, but the same rectangle
        // is scanned again next time.
        if (indices.empty())
            return false;
        cache.insert(cache.begin(), CacheEntry{rect, std::move(indices)});
        while (cache.size() > kMaxCachedRects)
            cache.pop_back();
        return pick(cache.front().indices, x, y);
    }
}
