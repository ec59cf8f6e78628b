#pragma once

#include "engine/engine/enums/RenderingEnums.h"

#include <climits>
#include <cstdint>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // How a device texture is made: mip levels, usage and access flags, format and filters.
    // Read from and written to the attributes of a texture's FILE_INFO element.
    class BaseTextureInfo
    {
    public:
        BaseTextureInfo() = default;
        // The defaults, then Load.
        explicit BaseTextureInfo(const XML::Node& node);
        BaseTextureInfo(const BaseTextureInfo&) = default;
        BaseTextureInfo& operator=(const BaseTextureInfo&) = default;
        virtual ~BaseTextureInfo() = default;

        // Writes only what differs from the defaults.
        virtual void Save(XML::Node& node) const;
        // Absent attributes leave their fields as they are; flag lists add names and clear "!name".
        virtual void Load(const XML::Node& node);

        int32_t mipLevels = 1;
        uint32_t usage = TextureUsage::GPU_READ | TextureUsage::CPU_WRITE;
        uint32_t bindFlags = BindFlags::SHADER_RESOURCE;
        uint32_t resourceFlags = ResourceFlags::NONE;
        uint32_t cpuAccess = CpuAccess::CPU_WRITE;
        // What the device texture has; the creation paths fill it in.
        DisplayFormat::Enumeration format = DisplayFormat::UNKNOWN;
        TextureFilter::Enumeration filter = TextureFilter::NONE;
        TextureFilter::Enumeration mipFilter = TextureFilter::NONE;
        uint32_t colorKey = 0;
        // What FORMAT asked for.
        DisplayFormat::Enumeration requestedFormat = DisplayFormat::UNKNOWN;
    };

    // A two-dimensional description: INT_MAX means "not set".
    class Texture2DInfo : public BaseTextureInfo
    {
    public:
        Texture2DInfo() = default;
        explicit Texture2DInfo(const XML::Node& node);

        // WIDTH and HEIGHT only where they differ from what the image gave.
        void Save(XML::Node& node) const override;
        // SIZE, then WIDTH and HEIGHT over it.
        void Load(const XML::Node& node) override;

        int32_t width = INT_MAX;
        int32_t height = INT_MAX;
        // The size as last loaded or created.
        int32_t loadedWidth = INT_MAX;
        int32_t loadedHeight = INT_MAX;
    };
}
