/*
 * Fills sprite draw parameters from the attributes of an XML node and compares two sets of them.
 * Load works through small readers that look an attribute up and convert its text; an absent
 * attribute leaves its field alone, while a present vector attribute replaces the whole vector.
 * Order matters for USERPARAMS and USERPARAMS_COLOR, which write the same field.
 */
#include "engine/render/sprite/SpriteDrawParams.h"

#include "engine/engine/xml/XMLNode.h"

#include <sstream>

namespace Engine
{
    namespace
    {
        // Up to N blank-separated floats; missing items are 0.
        template <int N>
        cml::vector<float, cml::fixed<N>> ReadFloats(const std::wstring& text)
        {
            cml::vector<float, cml::fixed<N>> values;
            std::wistringstream in(text);
            for (int i = 0; i < N; ++i)
            {
                float value = 0.0f;
                // The first item that is not a number ends the reading: "2 x 5" gives 2 and counts
                // the rest as missing.
                if (!(in >> value))
                    break;
                values[i] = value;
            }
            return values;
        }

        template <int N>
        bool Read(cml::vector<float, cml::fixed<N>>& out, const XML::Node& node, const wchar_t* name)
        {
            std::wstring text;
            if (!node.GetAttributeValue(text, name))
                return false;
            // A short text does not keep the old tail: "3" read over (2, 2) gives (3, 0).
            out = ReadFloats<N>(text);
            return true;
        }

        template <typename Flags>
        void ReadFlags(uint32_t& out, const XML::Node& node, const wchar_t* name)
        {
            std::wstring text;
            if (node.GetAttributeValue(text, name))
                out = static_cast<uint32_t>(Flags::FlagsFromString(text));
        }
    }

    void SpriteDrawParams::Load(const XML::Node& node)
    {
        std::wstring text;
        if (node.GetAttributeValue(text, L"COLORKEY"))
            color.FromString(text);
        Read(number, node, L"NUMBER");
        Read(frames, node, L"NUMBER_FRAMES");
        Read(ffdParams, node, L"FFDPARAMS");
        Read(userParams, node, L"USERPARAMS");
        // Read after USERPARAMS, so it wins when the node has both.
        if (node.GetAttributeValue(text, L"USERPARAMS_COLOR"))
        {
            // Replaces USERPARAMS whole: channels the text does not name are 0.
            ColorRGBA c;
            c.FromString(text);
            userParams = cml::vector4f(c.r, c.g, c.b, c.a);
        }
        ReadFlags<SpriteDrawType>(drawTypeX, node, L"DRAWTYPE_X");
        ReadFlags<SpriteDrawType>(drawTypeY, node, L"DRAWTYPE_Y");
        ReadFlags<SpriteScaleOptions>(scaleOptions, node, L"SCALE_OPTIONS");
        Read(userScale, node, L"USERSCALE");
        if (node.GetAttributeValue(text, L"SUBDIVIDE"))
        {
            std::wistringstream in(text);
            long long x = 0;
            long long y = 0;
            in >> x;
            // One number serves both axes: "4" gives (4, 4), "4 2" gives (4, 2). Text without a
            // number gives (0, 0), which the tiling treats as one piece per repetition.
            if (!(in >> y))
                y = x;
            subdivide = cml::vector2u(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        }
    }

    bool SpriteDrawParams::operator==(const SpriteDrawParams& other) const
    {
        return drawTypeX == other.drawTypeX && drawTypeY == other.drawTypeY && number == other.number &&
               frames == other.frames && color == other.color && ffdParams == other.ffdParams &&
               userParams == other.userParams && scaleOptions == other.scaleOptions && userScale == other.userScale;
    }
}
