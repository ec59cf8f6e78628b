/*
 * Reads a texture's description from XML attributes and writes it back. Load changes a field only
 * when its attribute is present, so it can be laid over the defaults or over values set earlier,
 * while Save leaves out fields that still hold their default. The two-dimensional description runs
 * the base part first in both directions and then deals with its size.
 */
#include "engine/render/texture/TextureInfo.h"

#include "engine/engine/xml/XMLNode.h"

#include <sstream>

namespace Engine
{
    namespace
    {
        // A blank-separated list of names; "!" before a name clears its bits.
        template <typename Enum>
        void readFlags(const XML::Node& node, const wchar_t* key, uint32_t& flags)
        {
            std::wstring text;
            if (!node.GetAttributeValue(text, key))
                return;
            // Words apply from left to right, so a later one wins: a name followed by the same
            // name with "!" ends with its bits cleared. Bits already in flags stay unless a word
            // clears them, so a list that adds one name to the default usage keeps GPU_READ and
            // CPU_WRITE.
            std::wistringstream words(text);
            std::wstring word;
            while (words >> word)
            {
                if (word[0] == L'!')
                    flags &= ~static_cast<uint32_t>(Enum::FromString(word.substr(1)));
                else
                    flags |= static_cast<uint32_t>(Enum::FromString(word));
            }
        }

        template <typename Enum>
        void readFlagsInto(const XML::Node& node, const wchar_t* key, typename Enum::Enumeration& value)
        {
            // An enumeration cannot bind to the uint32_t reference readFlags takes, so the value
            // goes through a local copy. Without the attribute the copy comes back unchanged.
            auto flags = static_cast<uint32_t>(value);
            readFlags<Enum>(node, key, flags);
            value = typename Enum::Enumeration(static_cast<int32_t>(flags));
        }

        template <typename Enum>
        void writeFlags(XML::Node& node, const wchar_t* key, uint32_t flags, uint32_t defaultFlags)
        {
            if (flags != defaultFlags)
                node.AddAttribute(
                    XML::Attribute(key, Enum::FlagsToString(typename Enum::Enumeration(static_cast<int32_t>(flags)))));
        }
    }

    BaseTextureInfo::BaseTextureInfo(const XML::Node& node)
    {
        BaseTextureInfo::Load(node);
    }

    void BaseTextureInfo::Load(const XML::Node& node)
    {
        node.GetAttributeValue(mipLevels, L"MIPLEVELS");
        readFlags<TextureUsage>(node, L"USAGE", usage);
        readFlags<CpuAccess>(node, L"CPU_ACCESS", cpuAccess);
        readFlags<ResourceFlags>(node, L"RESOURCE_FLAGS", resourceFlags);
        readFlags<BindFlags>(node, L"BIND_FLAGS", bindFlags);
        readFlagsInto<TextureFilter>(node, L"MIPFILTER", mipFilter);
        readFlagsInto<TextureFilter>(node, L"FILTER", filter);
        // The key is hexadecimal text without regard to its look: "10" is read as 16. Save writes
        // it with the same base.
        if (const XML::Attribute* key = node.GetAttribute(L"COLORKEY"))
            colorKey = key->GetULong(16);
        std::wstring formatName;
        // The wish is kept apart from format, which the creation paths fill in, so Save writes
        // what was asked for and not what the device gave.
        if (node.GetAttributeValue(formatName, L"FORMAT"))
            requestedFormat = DisplayFormat::FromString(formatName);
    }

    void BaseTextureInfo::Save(XML::Node& node) const
    {
        // The flag fields are compared with a default object and follow the initialisers in the
        // header; the literals for mip levels, filters, colour key and format must be changed by
        // hand along with them.
        const BaseTextureInfo defaults;
        if (mipLevels != 1)
            node.AddAttribute(XML::Attribute(L"MIPLEVELS", mipLevels));
        if (mipFilter != TextureFilter::NONE)
            node.AddAttribute(XML::Attribute(L"MIPFILTER", static_cast<int32_t>(mipFilter)));
        if (filter != TextureFilter::NONE)
            node.AddAttribute(XML::Attribute(L"FILTER", static_cast<int32_t>(filter)));
        if (colorKey != 0)
        {
            XML::Attribute key(L"COLORKEY");
            key.SetULong(colorKey, 16);
            node.AddAttribute(key);
        }
        if (requestedFormat != DisplayFormat::UNKNOWN)
            node.AddAttribute(XML::Attribute(L"FORMAT", DisplayFormat::ToString(requestedFormat)));
        writeFlags<TextureUsage>(node, L"USAGE", usage, defaults.usage);
        writeFlags<CpuAccess>(node, L"CPU_ACCESS", cpuAccess, defaults.cpuAccess);
        writeFlags<ResourceFlags>(node, L"RESOURCE_FLAGS", resourceFlags, defaults.resourceFlags);
        writeFlags<BindFlags>(node, L"BIND_FLAGS", bindFlags, defaults.bindFlags);
    }

    Texture2DInfo::Texture2DInfo(const XML::Node& node)
    {
        // The base is default-constructed here and its Load runs once, from inside this call.
        Texture2DInfo::Load(node);
    }

    void Texture2DInfo::Load(const XML::Node& node)
    {
        BaseTextureInfo::Load(node);
        std::wstring size;
        if (node.GetAttributeValue(size, L"SIZE"))
        {
            std::wistringstream words(size);
            // A lone number sets the width and leaves the height as it was. With SIZE "256 128"
            // and WIDTH "512" the result is 512 x 128.
            words >> width >> height;
        }
        node.GetAttributeValue(width, L"WIDTH");
        node.GetAttributeValue(height, L"HEIGHT");
    }

    void Texture2DInfo::Save(XML::Node& node) const
    {
        BaseTextureInfo::Save(node);
        // A size equal to the loaded one is not written, so the element does not pin a size that
        // the image itself supplies.
        if (width != INT_MAX && width != loadedWidth)
            node.AddAttribute(XML::Attribute(L"WIDTH", width));
        if (height != INT_MAX && height != loadedHeight)
            node.AddAttribute(XML::Attribute(L"HEIGHT", height));
    }
}
