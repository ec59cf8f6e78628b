#pragma once

#include "engine/engine/XMLNode.h"
#include "engine/engine/enums/EngineCoreEnums.h"
#include "engine/engine/enums/RenderingEnums.h"

#include <cstdint>
#include <string>

namespace Engine
{
    // A display mode: the render resolution, pixel format and refresh rate (0: any rate).
    class DisplayMode
    {
    public:
        DisplayMode() = default;
        DisplayMode(int32_t width, int32_t height, DisplayFormat::Enumeration format, double refreshRate)
            : width(width), height(height), format(format), refreshRate(refreshRate)
        {
        }
        virtual ~DisplayMode() = default;

        int32_t width = 1024;
        int32_t height = 768;
        DisplayFormat::Enumeration format = DisplayFormat::UNKNOWN;
        double refreshRate = 0.0;
    };

    // A display mode with its window: full screen or not, the asked-for and the real client
    // size, and the size factors between render, window and physical pixels.
    class DisplayModeFullscreen : public DisplayMode
    {
    public:
        DisplayModeFullscreen() = default;

        // Recomputes the eight factors from the three sizes.
        void ApplyFactors();

        bool fullscreen = true;
        int32_t windowWidth = 1024;
        int32_t windowHeight = 768;
        float windowRenderFactorX = 1.0f;
        float windowRenderFactorY = 1.0f;
        float renderWindowFactorX = 1.0f;
        float renderWindowFactorY = 1.0f;
        int32_t physicalWidth = 1024;
        int32_t physicalHeight = 768;
        float physicalRenderFactorX = 1.0f;
        float physicalRenderFactorY = 1.0f;
        float renderPhysicalFactorX = 1.0f;
        float renderPhysicalFactorY = 1.0f;
        RendererWindowDependency::Enumeration dependency = RendererWindowDependency::SYNC;
    };

    // The display's configuration: the DISPLAY section of "config.cfg".
    class DisplayBaseParams
    {
    public:
        DisplayBaseParams() = default;
        virtual ~DisplayBaseParams() = default;

        // The section is kept as read and written back as it was.
        virtual void Load(const XML::Node& node);
        virtual void Save(XML::Node& node) const;

        // The window title; the window resolves environment variables in it.
        std::wstring title;
        DisplayModeFullscreen currentMode;
        // True while the display applies a mode; the window then ignores size and focus messages.
        bool changingMode = false;
        XML::Node storedNode;
    };
}
