/*
 * Reads size limits from XML and works out the size at which an image is loaded. A texture's own
 * quality record is combined with the load parameters handed to Apply, which limits each dimension
 * by itself, then evens out the two scales if the aspect ratio is to be kept, and last lifts
 * anything below one texel.
 */
#include "engine/render/texture/TextureLoadParams.h"

#include "engine/engine/xml/XMLNode.h"

#include <algorithm>
#include <sstream>

namespace Engine
{
    namespace
    {
        constexpr int32_t kNoLimit = 2147483647;

        // "number [flag]": the number sets the value and turns its use on; a second word sets
        // the use flag. Returns whether the attribute was there.
        template <typename Number>
        bool readLimit(const XML::Node& node, const wchar_t* key, int32_t& value, bool& use)
        {
            std::wstring text;
            if (!node.GetAttributeValue(text, key))
                return false;
            std::wistringstream words(text);
            // A stream starts with the global locale, whose digit grouping could change how a
            // number is read.
            words.imbue(std::locale::classic());
            Number number{};
            // "256" gives 256 and turns the limit on, "256 0" stores 256 but turns it off. If the
            // first word is no number the stream has failed, the second read fails too, and value
            // and use both stay as they were.
            if (words >> number)
            {
                value = static_cast<int32_t>(number);
                use = true;
            }
            int flag = 0;
            if (words >> flag)
                use = flag != 0;
            return true;
        }
    }

    void TextureLoadParams::Load(const XML::Node& node)
    {
        readLimit<uint32_t>(node, L"MIN_SIZE", minSize, useMinSize);
        readLimit<uint32_t>(node, L"MAX_SIZE", maxSize, useMaxSize);
        node.GetAttributeValue(sizeVerh, L"SIZE_VERH");
        // These come after the limits because a limit's number turns its use on; read earlier, an
        // explicit USE_ key would be overwritten.
        node.GetAttributeValue(useMinSize, L"USE_MIN_SIZE");
        node.GetAttributeValue(useMaxSize, L"USE_MAX_SIZE");
        node.GetAttributeValue(useSizeVerh, L"USE_SIZE_VERH");
    }

    TextureQuality::TextureQuality(const XML::Node& node)
    {
        // Only a maximum never given is no bound at all (a limit of 1 x 1 for every texture is
        // never what a file means): maxSize keeps its unbounded default until MAX_SIZE names one.
        readLimit<int32_t>(node, L"MIN_SIZE", minSize, useMinSize);
        readLimit<int32_t>(node, L"MAX_SIZE", maxSize, useMaxSize);
        node.GetAttributeValue(useMinSize, L"USE_MIN_SIZE");
        node.GetAttributeValue(useMaxSize, L"USE_MAX_SIZE");
        node.GetAttributeValue(keepSizeVerh, L"KEEP_SIZE_VERH");
    }

    void TextureQuality::Apply(int32_t size[2], float scale[2], const TextureLoadParams& params) const
    {
        const int32_t original[2] = {size[0], size[1]};
        const int32_t paramMax = params.useMaxSize ? params.maxSize : kNoLimit;
        for (int i = 0; i < 2; ++i)
        {
            const int32_t o = original[i];
            int32_t t = o;
            if (params.useSizeVerh)
                t = static_cast<int32_t>(static_cast<float>(o) * params.sizeVerh);
            const int32_t lower = !useMinSize
                                      ? kNoLimit
                                      : std::max(minSize, params.useMinSize && params.minSize > 0 ? params.minSize : 0);
            // The stricter of the two maxima counts, but with the texture's own useMaxSize off the
            // one from params is ignored as well.
            const int32_t upper = !useMaxSize ? kNoLimit : std::min(maxSize, paramMax);
            // The minimum beats the maximum: 1024 with a minimum of 300 and a maximum of 256 gives
            // 300. A dimension already below the minimum stays as it is, since both sides are
            // capped by the original.
            size[i] = std::max(std::min(o, lower), std::min({t, o, upper}));
            scale[i] = o != 0 ? static_cast<float>(size[i]) / static_cast<float>(o) : 1.0f;
        }
        if (keepSizeVerh && scale[0] != scale[1])
        {
            // The less reduced side follows the other. 1024 x 512 with a maximum of 256 is first
            // 256 x 256 with scales 0.25 and 0.5; the height then becomes 512 * 0.25 = 128. This
            // step does not look at the minimum again.
            const int larger = scale[0] > scale[1] ? 0 : 1;
            const float smaller = scale[1 - larger];
            size[larger] = static_cast<int32_t>(static_cast<float>(original[larger]) * smaller);
            scale[larger] =
                original[larger] != 0 ? static_cast<float>(size[larger]) / static_cast<float>(original[larger]) : 1.0f;
        }
        for (int i = 0; i < 2; ++i)
        {
            // Truncation can reach zero: 2048 x 4 with a maximum of 256 has a scale of 0.125,
            // which makes the height 0. It becomes 1 with scale 0.25. An original extent of zero
            // also ends as 1, with scale 1.
            if (size[i] < 1)
            {
                size[i] = 1;
                scale[i] = original[i] != 0 ? 1.0f / static_cast<float>(original[i]) : 1.0f;
            }
        }
    }
}
