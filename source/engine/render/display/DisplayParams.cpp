/*
 * Loads and saves the display configuration as XML and keeps the sizes and scale factors of a mode
 * consistent. Load and Save mirror each other section by section, so a key changed on one side
 * must change on the other. Pairs, enums and lists that a node lacks keep their previous value,
 * which lets a partial node be loaded over the defaults. Window parameter objects may be added
 * after loading, because the last loaded node is kept for them. The size setters of a mode first
 * apply the dependency between render and window size and then recalculate the factors.
 */
#include "engine/render/display/DisplayParams.h"

#include <algorithm>
#include <charconv>
#include <locale>
#include <sstream>

namespace Engine
{
    namespace
    {
        // One factor of the rule; a divisor of 0 leaves the factor as it was.
        void setRatio(float& factor, int32_t numerator, int32_t denominator)
        {
            // Keeps the last usable factor instead of dividing by zero, for instance while a size
            // is 0 x 0.
            if (denominator == 0)
                return;
            // Both operands are converted first, since 1600 / 1920 in integers would give 0
            // instead of about 0.833.
            factor = static_cast<float>(numerator) / static_cast<float>(denominator);
        }

        // Writes the form that readPair splits at the space: 1920 and 1080 become "1920 1080".
        std::wstring pairText(int32_t first, int32_t second)
        {
            return std::to_wstring(first) + L" " + std::to_wstring(second);
        }

        // "w h": one number stands for both, further numbers are ignored. False, and the pair
        // untouched, without the attribute or without any number in it.
        bool readPair(const XML::Node& node, const std::wstring& key, int32_t& first, int32_t& second)
        {
            const XML::Attribute* attribute = node.GetAttribute(key);
            if (!attribute)
                return false;
            const XML::PropertyList list = attribute->GetValueList(L' ');
            if (list.GetItemCount() == 0)
                return false;
            int32_t values[2] = {0, 0};
            list.GetInt2(values, false);
            first = values[0];
            second = values[1];
            return true;
        }

        bool readPair(const XML::Node& node, const std::wstring& key, cml::vector2i& pair)
        {
            return readPair(node, key, pair[0], pair[1]);
        }

        // True means that the attribute exists, not that its text is a known name; what an unknown
        // name becomes is up to Enum::FromString. Enum cannot be deduced from the nested
        // Enumeration type, so callers must name it.
        template <typename Enum>
        bool readEnum(const XML::Node& node, const std::wstring& key, typename Enum::Enumeration& value)
        {
            std::wstring text;
            if (!node.GetAttributeValue(text, key))
                return false;
            value = Enum::FromString(text);
            return true;
        }

        // The shortest text that reads back to the same double.
        std::wstring doubleText(double value)
        {
            // The shortest form of a double takes at most 24 characters, so the buffer cannot run
            // out and the error code needs no check. No terminating zero is written, which is why
            // the text ends at result.ptr.
            char buffer[64];
            const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
            return std::wstring(buffer, result.ptr);
        }

        // Without such children the list keeps its content; a single one replaces the whole list.
        // One RES_TO_USE of "800 600" thus removes the six default resolutions. Children without a
        // readable RESOLUTION are skipped, so the result can be empty.
        void readResolutionList(const XML::Node& parent, const std::wstring& childName,
                                std::vector<cml::vector2i>& list)
        {
            const std::vector<const XML::Node*> children = parent.GetChildren(childName, false);
            if (children.empty())
                return;
            list.clear();
            for (const XML::Node* child : children)
            {
                cml::vector2i resolution;
                if (readPair(*child, L"RESOLUTION", resolution))
                    list.push_back(resolution);
            }
        }

        // Follows the same keep-or-replace rule as readResolutionList. The order of the children
        // becomes the order of the list, and a child without a FORMAT attribute is skipped.
        void readFormatList(const XML::Node& parent, const std::wstring& childName,
                            std::vector<DisplayFormat::Enumeration>& list)
        {
            const std::vector<const XML::Node*> children = parent.GetChildren(childName, false);
            if (children.empty())
                return;
            list.clear();
            for (const XML::Node* child : children)
            {
                DisplayFormat::Enumeration format = DisplayFormat::UNKNOWN;
                if (readEnum<DisplayFormat>(*child, L"FORMAT", format))
                    list.push_back(format);
            }
        }

        // Objects are matched to child nodes by GetName, so two objects with the same name would
        // read the same node. An object without a child node is not called and keeps its state.
        void loadParamObjects(const std::vector<std::shared_ptr<IWindowParams>>& objects, const XML::Node& node)
        {
            for (const auto& object : objects)
            {
                if (const XML::Node* child = node.FindChild(object->GetName()))
                    object->Load(*child);
            }
        }

        // Gives each object a child of its own under the name that loadParamObjects searches for.
        // The names share one level with ACTUAL_MODE, DIMENSIONS, FORMAT and RENDERER and must
        // differ from them.
        void saveParamObjects(const std::vector<std::shared_ptr<IWindowParams>>& objects, XML::Node& node)
        {
            for (const auto& object : objects)
            {
                XML::Node child(object->GetName());
                object->Save(child);
                node.AddChild(std::move(child));
            }
        }
    }

    // ---- DisplayMode ----

    void DisplayMode::Load(const XML::Node& node)
    {
        readPair(node, L"RESOLUTION", width, height);
        readEnum<DisplayFormat>(node, L"FORMAT", format);
        node.GetAttributeValue(refreshRate, L"REFRESH_RATE");
    }

    void DisplayMode::Save(XML::Node& node) const
    {
        node.AddAttribute(XML::Attribute(L"RESOLUTION", pairText(width, height)));
        node.AddAttribute(XML::Attribute(L"FORMAT", DisplayFormat::ToString(format)));
        // Written through doubleText so that the rate survives a save and load unchanged;
        // operator== compares it exactly.
        node.AddAttribute(XML::Attribute(L"REFRESH_RATE", doubleText(refreshRate)));
    }

    // The refresh rate is compared without tolerance: 1920 x 1080 at 59.94 and at 60 are different
    // modes. Window size and fullscreen state of a DisplayModeFullscreen do not count here.
    bool DisplayMode::operator==(const DisplayMode& other) const
    {
        return width == other.width && height == other.height && format == other.format &&
               refreshRate == other.refreshRate;
    }

    // ---- DisplayModeFullscreen ----

    void DisplayModeFullscreen::Load(const XML::Node& node)
    {
        DisplayMode::Load(node);
        readPair(node, L"WINDOW_SIZE", windowWidth, windowHeight);
        node.GetAttributeValue(fullscreen, L"FULLSCREEN");
        // The spelling of this key belongs to the stored format. Save writes the same one, and a
        // change here would make existing nodes lose the setting silently.
        readEnum<RendererWindowDependency>(node, L"RENDERER_WINDOW_DEPEDENCY", dependency);
        // Comes last because the factors derive from the sizes read above. The dependency is not
        // enforced on loaded sizes; that happens in the setters.
        ApplyFactors();
    }

    // The factors are left out because Load recalculates them. The physical size is not stored
    // either, so it has to be set again through SetPhysicalSize or its fields.
    void DisplayModeFullscreen::Save(XML::Node& node) const
    {
        DisplayMode::Save(node);
        node.AddAttribute(XML::Attribute(L"WINDOW_SIZE", pairText(windowWidth, windowHeight)));
        node.AddAttribute(XML::Attribute(L"FULLSCREEN", fullscreen));
        node.AddAttribute(XML::Attribute(L"RENDERER_WINDOW_DEPEDENCY", RendererWindowDependency::ToString(dependency)));
    }

    // With R_TAKE_W the render resolution follows the new window size. With W_TAKE_R alone the
    // request is dropped and the window returns to the render size: render 1920 x 1080 and a
    // request for 1600 x 900 end at 1920 x 1080 for both. With neither bit the two sizes stay
    // independent.
    void DisplayModeFullscreen::SetWindowSize(int32_t newWidth, int32_t newHeight)
    {
        windowWidth = newWidth;
        windowHeight = newHeight;
        if (dependency & RendererWindowDependency::R_TAKE_W)
        {
            width = windowWidth;
            height = windowHeight;
        }
        else if (dependency & RendererWindowDependency::W_TAKE_R)
        {
            windowWidth = width;
            windowHeight = height;
        }
        ApplyFactors();
    }

    // Mirrors SetWindowSize with the tests swapped. If both bits are set, the side just changed
    // wins in either setter; testing R_TAKE_W first here would discard the new resolution.
    void DisplayModeFullscreen::SetRenderResolution(int32_t newWidth, int32_t newHeight)
    {
        width = newWidth;
        height = newHeight;
        if (dependency & RendererWindowDependency::W_TAKE_R)
        {
            windowWidth = width;
            windowHeight = height;
        }
        else if (dependency & RendererWindowDependency::R_TAKE_W)
        {
            width = windowWidth;
            height = windowHeight;
        }
        ApplyFactors();
    }

    // The dependency plays no part for the physical size, so render and window size stay as they
    // are.
    void DisplayModeFullscreen::SetPhysicalSize(int32_t newWidth, int32_t newHeight)
    {
        physicalWidth = newWidth;
        physicalHeight = newHeight;
        ApplyFactors();
    }

    // Must run after any change of a size. The factors come in reciprocal pairs: render width 1920
    // and window width 1280 give about 0.667 for windowRenderFactorX and 1.5 for
    // renderWindowFactorX. With a window width of 0 the first becomes 0, while the second keeps
    // its last value.
    void DisplayModeFullscreen::ApplyFactors()
    {
        setRatio(windowRenderFactorX, windowWidth, width);
        setRatio(windowRenderFactorY, windowHeight, height);
        setRatio(renderWindowFactorX, width, windowWidth);
        setRatio(renderWindowFactorY, height, windowHeight);
        setRatio(physicalRenderFactorX, physicalWidth, width);
        setRatio(physicalRenderFactorY, physicalHeight, height);
        setRatio(renderPhysicalFactorX, width, physicalWidth);
        setRatio(renderPhysicalFactorY, height, physicalHeight);
    }

    std::wstring DisplayModeFullscreen::ToString() const
    {
        std::wostringstream text;
        // The classic locale keeps digit grouping and decimal commas out of the text, whatever the
        // global locale is. The rate is printed with the stream's six significant digits, so
        // 59.94006 appears as 59.9401.
        text.imbue(std::locale::classic());
        text << L"Resolution: " << width << L"x" << height << L"\nFormat: " << DisplayFormat::ToString(format)
             << L"\nRefreshRate: " << refreshRate << L"\nWindowSize: " << windowWidth << L"x" << windowHeight
             << L"\nWindowSizePhysical: " << physicalWidth << L"x" << physicalHeight << L"\nFullscreen: "
             << (fullscreen ? 1 : 0);
        return text.str();
    }

    // ---- RTClearParams ----

    RTClearParams::RTClearParams(const XML::Node& node)
    {
        Load(node);
    }

    void RTClearParams::Load(const XML::Node& node)
    {
        // Giving a value also switches on the clearing it belongs to, so COLOR alone is enough to
        // clear the colour.
        std::wstring colorText;
        if (node.GetAttributeValue(colorText, L"COLOR"))
        {
            color.FromString(colorText);
            clearColor = true;
        }
        if (node.GetAttributeValue(depth, L"DEPTH"))
            clearDepth = true;
        if (node.GetAttributeValue(stencil, L"STENCIL"))
            clearStencil = true;
        // Read after the values so that an explicit flag wins: DEPTH together with a false
        // CLEAR_DEPTH stores the depth but leaves clearing off.
        node.GetAttributeValue(clearColor, L"CLEAR_COLOR");
        node.GetAttributeValue(clearDepth, L"CLEAR_DEPTH");
        node.GetAttributeValue(clearStencil, L"CLEAR_STENCIL");
    }

    // ---- DisplayBaseParams ----

    DisplayBaseParams::DisplayBaseParams()
        : formatOrder{DisplayFormat::ARGB8_U}, breakAfter{DisplayFormat::ARGB8_U},
          modeSortKeys{DisplayModeField::FORMAT, DisplayModeField::RESOLUTION, DisplayModeField::REFRESH_RATE},
          minResolution(0, 0), maxResolution(32768, 32768), minWindowSize(0, 0),
          maxWindowSize(32768, 32768), resolutionsToUse{{1024, 768},  {1280, 700},  {1600, 900},
                                                        {1680, 1050}, {1920, 1080}, {1920, 1200}}
    {
    }

    // Works before and after Load: an object added later catches up from storedNode at once. An
    // empty pointer is ignored.
    void DisplayBaseParams::AddWindowParams(std::shared_ptr<IWindowParams> params)
    {
        if (!params)
            return;
        // Copied rather than moved, because the pointer is still used below.
        windowParams.push_back(params);
        if (const XML::Node* child = storedNode.FindChild(params->GetName()))
            params->Load(*child);
    }

    // Compares addresses, not names, and does nothing when the object is not listed. storedNode
    // stays as it is, so an object of the same name added later gets the values of the last Load,
    // not those changed since.
    void DisplayBaseParams::RemoveWindowParams(const IWindowParams* params)
    {
        std::erase_if(windowParams, [params](const auto& entry) { return entry.get() == params; });
    }

    void DisplayBaseParams::Load(const XML::Node& node)
    {
        loadParamObjects(windowParams, node);
        loadParamObjects(rendererParams, node);
        // Kept as a whole for AddWindowParams, including children that no registered object has
        // claimed yet.
        storedNode = node;

        if (const XML::Node* mode = node.FindChild(L"ACTUAL_MODE"))
            currentMode.Load(*mode);

        // A missing section leaves its whole group of settings untouched.
        if (const XML::Node* dimensions = node.FindChild(L"DIMENSIONS"))
        {
            dimensions->GetAttributeValue(onlyKnownResolutions, L"ONLY_KNOWN_RESOLUTIONS");
            readPair(*dimensions, L"MIN_RESOLUTION", minResolution);
            readPair(*dimensions, L"MAX_RESOLUTION", maxResolution);
            readPair(*dimensions, L"MIN_WINDOWSIZE", minWindowSize);
            readPair(*dimensions, L"MAX_WINDOWSIZE", maxWindowSize);
            dimensions->GetAttributeValue(useResolutionsToUse, L"USE_RES_TO_USE");
            dimensions->GetAttributeValue(useResolutionsToAvoid, L"USE_RES_TO_AVOID");
            dimensions->GetAttributeValue(greaterThanDesktop, L"GREATER_AS_DESKTOP");
            readResolutionList(*dimensions, L"RES_TO_USE", resolutionsToUse);
            readResolutionList(*dimensions, L"RES_TO_AVOID", resolutionsToAvoid);
        }

        if (const XML::Node* formats = node.FindChild(L"FORMAT"))
        {
            // Both lists hold children that carry a FORMAT attribute, inside a section that is
            // itself called FORMAT.
            readFormatList(*formats, L"FORMAT_ORDER", formatOrder);
            readFormatList(*formats, L"BREAK_AFTER", breakAfter);
            readEnum<DisplayFormat>(*formats, L"FORMAT_DEPTH_STENCIL", depthStencilFormat);
            formats->GetAttributeValue(useDepthStencil, L"USE_DEPTH_STENCIL");
        }

        if (const XML::Node* renderer = node.FindChild(L"RENDERER"))
        {
            renderer->GetAttributeValue(saveEffectCache, L"SAVE_FXCACHE");
            renderer->GetAttributeValue(loadEffectCache, L"LOAD_FXCACHE");
            renderer->GetAttributeValue(effectCacheFolder, L"FXCACHE_DIR");
        }
    }

    // Adds its sections to the node without removing any, so the node should not contain them
    // already; saving twice into one node would double them.
    void DisplayBaseParams::Save(XML::Node& node) const
    {
        saveParamObjects(windowParams, node);
        saveParamObjects(rendererParams, node);

        XML::Node mode(L"ACTUAL_MODE");
        currentMode.Save(mode);
        node.AddChild(std::move(mode));

        XML::Node dimensions(L"DIMENSIONS");
        dimensions.AddAttribute(XML::Attribute(L"MIN_WINDOWSIZE", pairText(minWindowSize[0], minWindowSize[1])));
        dimensions.AddAttribute(XML::Attribute(L"MAX_WINDOWSIZE", pairText(maxWindowSize[0], maxWindowSize[1])));
        dimensions.AddAttribute(XML::Attribute(L"MIN_RESOLUTION", pairText(minResolution[0], minResolution[1])));
        dimensions.AddAttribute(XML::Attribute(L"MAX_RESOLUTION", pairText(maxResolution[0], maxResolution[1])));
        dimensions.AddAttribute(XML::Attribute(L"ONLY_KNOWN_RESOLUTIONS", onlyKnownResolutions));
        dimensions.AddAttribute(XML::Attribute(L"USE_RES_TO_USE", useResolutionsToUse));
        dimensions.AddAttribute(XML::Attribute(L"USE_RES_TO_AVOID", useResolutionsToAvoid));
        dimensions.AddAttribute(XML::Attribute(L"GREATER_AS_DESKTOP", greaterThanDesktop));
        // AddChild returns the child it stored, so the attribute lands in the tree and not on the
        // temporary. One child per entry, in list order, is what readResolutionList expects.
        for (const cml::vector2i& resolution : resolutionsToUse)
            dimensions.AddChild(XML::Node(L"RES_TO_USE"))
                .AddAttribute(XML::Attribute(L"RESOLUTION", pairText(resolution[0], resolution[1])));
        for (const cml::vector2i& resolution : resolutionsToAvoid)
            dimensions.AddChild(XML::Node(L"RES_TO_AVOID"))
                .AddAttribute(XML::Attribute(L"RESOLUTION", pairText(resolution[0], resolution[1])));
        // Moved in once it is complete; the local node must not be used after this.
        node.AddChild(std::move(dimensions));

        XML::Node formats(L"FORMAT");
        // The order written here is the order readFormatList restores.
        for (const DisplayFormat::Enumeration format : formatOrder)
            formats.AddChild(XML::Node(L"FORMAT_ORDER"))
                .AddAttribute(XML::Attribute(L"FORMAT", DisplayFormat::ToString(format)));
        for (const DisplayFormat::Enumeration format : breakAfter)
            formats.AddChild(XML::Node(L"BREAK_AFTER"))
                .AddAttribute(XML::Attribute(L"FORMAT", DisplayFormat::ToString(format)));
        formats.AddAttribute(XML::Attribute(L"FORMAT_DEPTH_STENCIL", DisplayFormat::ToString(depthStencilFormat)));
        formats.AddAttribute(XML::Attribute(L"USE_DEPTH_STENCIL", useDepthStencil));
        node.AddChild(std::move(formats));

        XML::Node renderer(L"RENDERER");
        renderer.AddAttribute(XML::Attribute(L"SAVE_FXCACHE", saveEffectCache));
        renderer.AddAttribute(XML::Attribute(L"LOAD_FXCACHE", loadEffectCache));
        renderer.AddAttribute(XML::Attribute(L"FXCACHE_DIR", effectCacheFolder));
        node.AddChild(std::move(renderer));
    }
}
