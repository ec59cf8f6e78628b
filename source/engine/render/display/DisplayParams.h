#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/math/Vector.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/enums/EngineCoreEnums.h"
#include "engine/engine/enums/RenderingEnums.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
        DisplayMode(const DisplayMode&) = default;
        DisplayMode& operator=(const DisplayMode&) = default;
        virtual ~DisplayMode() = default;

        virtual DisplayMode* Clone() const { return new DisplayMode(*this); }
        // RESOLUTION ("w h", one number for both), FORMAT (name or number), REFRESH_RATE; absent
        // keys leave their fields alone.
        virtual void Load(const XML::Node& node);
        virtual void Save(XML::Node& node) const;

        // The refresh rates compare exactly: 60 and 59.94 are two modes.
        bool operator==(const DisplayMode& other) const;

        int32_t width = 1024;
        int32_t height = 768;
        DisplayFormat::Enumeration format = DisplayFormat::UNKNOWN;
        double refreshRate = 0.0;
    };

    // A display mode with its window: full screen or not, the asked-for (window) and the real
    // (physical) client size, and the size factors between render, window and physical pixels that
    // input and GUI use to turn window pixels into render coordinates.
    class DisplayModeFullscreen : public DisplayMode
    {
    public:
        DisplayModeFullscreen() = default;
        DisplayModeFullscreen(const DisplayModeFullscreen&) = default;
        DisplayModeFullscreen& operator=(const DisplayModeFullscreen&) = default;

        DisplayModeFullscreen* Clone() const override { return new DisplayModeFullscreen(*this); }
        // The mode's keys, then WINDOW_SIZE, FULLSCREEN and RENDERER_WINDOW_DEPEDENCY; the factors
        // follow the sizes read.
        void Load(const XML::Node& node) override;
        void Save(XML::Node& node) const override;

        // The dependency decides which size follows the other (R_TAKE_W first for the window size,
        // W_TAKE_R first for the render size); the factors follow.
        void SetWindowSize(int32_t newWidth, int32_t newHeight);
        void SetRenderResolution(int32_t newWidth, int32_t newHeight);
        void SetPhysicalSize(int32_t newWidth, int32_t newHeight);

        // Recomputes the eight factors from the three sizes. A factor whose divisor is 0 (a
        // minimised window reports a client area of 0 x 0) keeps its last value.
        void ApplyFactors();

        // The mode as the display's log shows it.
        std::wstring ToString() const;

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

    // What a render target clears before it is drawn into, and with which values.
    struct RTClearParams
    {
        RTClearParams() = default;
        // The defaults, then whatever the node says.
        explicit RTClearParams(const XML::Node& node);

        // COLOR, DEPTH and STENCIL set a value and switch its clearing on; CLEAR_COLOR,
        // CLEAR_DEPTH and CLEAR_STENCIL then override the three switches.
        void Load(const XML::Node& node);

        bool clearColor = true;
        bool clearDepth = false;
        bool clearStencil = false;
        ColorRGBA color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        float depth = 1.0f;
        int32_t stencil = 0;
    };

    // The settings object of a window (or renderer) plug-in. It lives in the DISPLAY section as the
    // child element named like the object.
    class IWindowParams : public NamedObject
    {
    public:
        explicit IWindowParams(const std::wstring& name) : NamedObject(name) {}
    };

    // The display's configuration: the DISPLAY section of "config.cfg". The display owns it; the
    // window and the renderer plug-ins keep a pointer to it.
    class DisplayBaseParams
    {
    public:
        DisplayBaseParams();
        DisplayBaseParams(const DisplayBaseParams&) = default;
        DisplayBaseParams& operator=(const DisplayBaseParams&) = default;
        virtual ~DisplayBaseParams() = default;

        // Only what the section holds is changed; registered parameter objects read their own
        // child, and the section is kept for objects that register later.
        virtual void Load(const XML::Node& node);
        virtual void Save(XML::Node& node) const;

        // A plug-in registers its settings object from its constructor; it reads its child of the
        // section loaded so far at once.
        void AddWindowParams(std::shared_ptr<IWindowParams> params);
        void RemoveWindowParams(const IWindowParams* params);

        bool confirmModeChange = true;
        // A windowed window never grows past the net desktop size.
        bool fitWindowToDesktop = true;
        float confirmationTime = 15.0f;
        // The window title; the window resolves environment variables in it.
        std::wstring title;
        DisplayModeFullscreen currentMode;
        // Windowed modes too are snapped to the listed display modes.
        bool onlyKnownResolutions = false;
        bool useDepthStencil = true;
        DisplayFormat::Enumeration depthStencilFormat = DisplayFormat::D24S8_U;
        // The formats the renderer lists modes for, in this order; it stops after the first format
        // of breakAfter that gave modes.
        std::vector<DisplayFormat::Enumeration> formatOrder;
        std::vector<DisplayFormat::Enumeration> breakAfter;
        // DisplayModeField values: which key sorts the mode list first. Not in the file.
        std::vector<int32_t> modeSortKeys;
        cml::vector2i minResolution;
        cml::vector2i maxResolution;
        cml::vector2i minWindowSize;
        cml::vector2i maxWindowSize;
        std::vector<cml::vector2i> resolutionsToUse;
        std::vector<cml::vector2i> resolutionsToAvoid;
        bool useResolutionsToUse = true;
        bool useResolutionsToAvoid = false;
        // Resolutions at least as large as the desktop in both directions are offered.
        bool greaterThanDesktop = false;
        // True while the display applies a mode; the window then ignores size and focus messages.
        bool changingMode = false;
        // A full-screen window always covers the whole screen. Not in the file.
        bool useScreenSize = false;
        bool loadEffectCache = true;
        bool saveEffectCache = true;
        std::wstring effectCacheFolder = L"FXCache\\";
        std::vector<std::shared_ptr<IWindowParams>> windowParams;
        std::vector<std::shared_ptr<IWindowParams>> rendererParams;
        // The section as last loaded.
        XML::Node storedNode;
        // The mode before the last change, which an unconfirmed change returns to.
        DisplayModeFullscreen previousMode;
        // The last windowed mode that was left for full screen.
        DisplayModeFullscreen lastWindowedMode;
    };
}
