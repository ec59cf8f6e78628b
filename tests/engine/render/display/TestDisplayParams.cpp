/*
 * Checks how display settings travel between XML nodes and the engine's structures: display modes,
 * render target clearing and the whole display section. Nodes are built in memory and handed to
 * Load or a constructor, and the resulting fields are compared; the saving tests go through Save
 * and then read the attributes or Load into a second object. The full-screen mode tests also cover
 * the ratios between render, window and physical size, which must follow every change made through
 * the setters or Load.
 */
#include "engine/render/display/DisplayParams.h"

#include "engine/engine/xml/XMLNode.h"

#include "support/XMLElement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Engine::DisplayBaseParams;
using Engine::DisplayFormat;
using Engine::DisplayMode;
using Engine::DisplayModeFullscreen;
using Engine::RendererWindowDependency;
using Engine::RTClearParams;
using Engine::XML::Attribute;
using Engine::XML::Node;
using TestSupport::Element;

namespace
{
    // Gives an absent attribute a visible text instead of a null pointer, so a comparison fails
    // with a readable message and the remaining checks still run.
    std::wstring AttributeText(const Node& node, const std::wstring& key)
    {
        const Attribute* attribute = node.GetAttribute(key);
        return attribute ? attribute->GetValue() : L"<missing>";
    }

    // A window plug-in's settings: one number.
    class StyleParams : public Engine::IWindowParams
    {
    public:
        // The name handed to the base is also the name of the XML child that the last test here
        // loads from and finds after saving, so the two must stay equal.
        StyleParams() : IWindowParams(L"StyleParams") {}
        void Save(Node& node) const override
        {
            IWindowParams::Save(node);
            node.AddAttribute(Attribute(L"STYLE", style));
        }
        void Load(const Node& node) override
        {
            IWindowParams::Load(node);
            node.GetAttributeValue(style, L"STYLE");
        }
        uint32_t style = 7;
    };
}

TEST(DisplayMode, ResolutionTakesOneOrTwoNumbersAndFormatANameOrANumber)
{
    struct Case
    {
        std::wstring resolution;
        std::wstring format;
        int32_t width;
        int32_t height;
    };
    // A single number serves for both sides, so "800" gives 800x800, and a third number such as
    // the 32 in "800 600 32" changes neither side. The formats "3" and "XRGB8_U" must both come
    // out as XRGB8_U.
    const Case cases[] = {
        {L"800", L"3", 800, 800},
        {L"800 600 32", L"XRGB8_U", 800, 600},
        {L"1280 720", L"XRGB8_U", 1280, 720},
        // Nothing to read: the mode keeps its size.
        {L"", L"XRGB8_U", 1024, 768},
    };
    for (const Case& c : cases)
    {
        DisplayMode mode;
        mode.Load(Element(L"MODE", {{L"RESOLUTION", c.resolution}, {L"FORMAT", c.format}}));
        EXPECT_EQ(mode.width, c.width) << c.resolution;
        EXPECT_EQ(mode.height, c.height) << c.resolution;
        EXPECT_EQ(mode.format, DisplayFormat::XRGB8_U) << c.format;
    }
}

TEST(DisplayMode, EqualityComparesRefreshRatesExactly)
{
    const DisplayMode a(1920, 1080, DisplayFormat::ARGB8_U, 60.0);
    EXPECT_EQ(a, DisplayMode(1920, 1080, DisplayFormat::ARGB8_U, 60.0));
    EXPECT_FALSE(a == DisplayMode(1920, 1080, DisplayFormat::ARGB8_U, 59.94));
    EXPECT_FALSE(a == DisplayMode(1920, 1080, DisplayFormat::XRGB8_U, 60.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const DisplayMode b(1920, 1080, DisplayFormat::ARGB8_U, nan);
    // NaN never equals itself, and the comparison has no shortcut for the same object, so a mode
    // with such a rate cannot be found by looking for an equal one.
    EXPECT_FALSE(b == b);
}

TEST(DisplayMode, SaveReadsBackTheSameMode)
{
    DisplayModeFullscreen mode;
    mode.width = 1280;
    mode.height = 700;
    mode.format = DisplayFormat::R5G6B5_U;
    mode.refreshRate = 59.94;
    mode.fullscreen = false;
    mode.windowWidth = 640;
    mode.windowHeight = 350;
    mode.dependency = RendererWindowDependency::NONE;

    Node node(L"ACTUAL_MODE");
    mode.Save(node);
    EXPECT_EQ(AttributeText(node, L"RESOLUTION"), L"1280 700");
    EXPECT_EQ(AttributeText(node, L"FORMAT"), L"R5G6B5_U");
    EXPECT_EQ(AttributeText(node, L"FULLSCREEN"), L"0");
    EXPECT_EQ(AttributeText(node, L"RENDERER_WINDOW_DEPEDENCY"), L"NONE");

    DisplayModeFullscreen read;
    read.Load(node);
    // The cast picks the base comparison; members added by the full-screen type are checked one by
    // one below. As rates are compared exactly, 59.94 must be written with enough digits to parse
    // back to the same double.
    EXPECT_EQ(static_cast<const DisplayMode&>(read), static_cast<const DisplayMode&>(mode));
    EXPECT_FALSE(read.fullscreen);
    EXPECT_EQ(read.windowWidth, 640);
    EXPECT_EQ(read.windowHeight, 350);
    EXPECT_EQ(read.dependency, RendererWindowDependency::NONE);
    // Load has to work out the factors itself: window over render is 640 / 1280 = 0.5 across, and
    // render over window is 700 / 350 = 2 down.
    EXPECT_FLOAT_EQ(read.windowRenderFactorX, 0.5f);
    EXPECT_FLOAT_EQ(read.renderWindowFactorY, 2.0f);
}

// Each row starts from equal sizes, calls one setter and states both widths afterwards. NONE moves
// only the size that was set. With R_TAKE_W the render size follows the window, so setting the
// render size itself changes nothing; W_TAKE_R is the mirror image, and SYNC moves both from
// either side.
TEST(DisplayModeFullscreen, TheDependencyDecidesWhichSizeFollows)
{
    struct Case
    {
        RendererWindowDependency::Enumeration dependency;
        bool setWindow;
        int32_t renderWidth;
        int32_t windowWidth;
    };
    // Starting from render 1024 and window 1024, set 800.
    const Case cases[] = {
        {RendererWindowDependency::NONE, false, 800, 1024},     {RendererWindowDependency::R_TAKE_W, false, 1024, 1024},
        {RendererWindowDependency::W_TAKE_R, false, 800, 800},  {RendererWindowDependency::SYNC, false, 800, 800},
        {RendererWindowDependency::NONE, true, 1024, 800},      {RendererWindowDependency::R_TAKE_W, true, 800, 800},
        {RendererWindowDependency::W_TAKE_R, true, 1024, 1024}, {RendererWindowDependency::SYNC, true, 800, 800},
    };
    for (const Case& c : cases)
    {
        DisplayModeFullscreen mode;
        mode.dependency = c.dependency;
        if (c.setWindow)
            mode.SetWindowSize(800, 600);
        else
            mode.SetRenderResolution(800, 600);
        EXPECT_EQ(mode.width, c.renderWidth) << c.dependency << " " << c.setWindow;
        EXPECT_EQ(mode.windowWidth, c.windowWidth) << c.dependency << " " << c.setWindow;
        // The factors must match the final sizes: NONE with a new render width gives 1024 / 800 =
        // 1.28. Converting to float before dividing matters, because whole-number division would
        // turn 800 / 1024 into 0.
        EXPECT_FLOAT_EQ(mode.windowRenderFactorX, float(mode.windowWidth) / float(mode.width));
        EXPECT_FLOAT_EQ(mode.physicalRenderFactorX, 1024.0f / float(mode.width));
    }
}

TEST(DisplayModeFullscreen, AZeroSizeKeepsTheFactorsFinite)
{
    DisplayModeFullscreen mode;
    mode.dependency = RendererWindowDependency::NONE;
    // Must come before the zero size: it leaves renderPhysicalFactorX at 800 / 1024, the value
    // expected to survive.
    mode.SetRenderResolution(800, 600);
    mode.SetPhysicalSize(0, 0);
    // Zero over 800 is a valid 0, but the inverse would divide by zero. That factor keeps its
    // previous value, 800 / 1024 = 0.78125, instead of becoming infinite.
    EXPECT_FLOAT_EQ(mode.physicalRenderFactorX, 0.0f);
    EXPECT_TRUE(std::isfinite(mode.renderPhysicalFactorX));
    EXPECT_FLOAT_EQ(mode.renderPhysicalFactorX, 800.0f / 1024.0f);
}

TEST(DisplayModeFullscreen, ToStringShowsTheSizes)
{
    DisplayModeFullscreen mode;
    mode.format = DisplayFormat::ARGB8_U;
    mode.refreshRate = 60;
    mode.physicalWidth = 1000;
    EXPECT_EQ(mode.ToString(), L"Resolution: 1024x768\nFormat: ARGB8_U\nRefreshRate: 60\nWindowSize: 1024x768"
                               L"\nWindowSizePhysical: 1000x768\nFullscreen: 1");
}

TEST(RTClearParams, ValuesSwitchTheirClearingOnAndTheFlagsOverride)
{
    const RTClearParams defaults;
    EXPECT_TRUE(defaults.clearColor);
    EXPECT_FALSE(defaults.clearDepth);
    EXPECT_FALSE(defaults.clearStencil);
    EXPECT_EQ(defaults.color, Engine::ColorRGBA(1, 1, 1, 1));

    // Giving a value is enough to switch its clearing on, without any CLEAR_ flag. The highest
    // byte of the color is alpha, so 0xFF000000 is opaque black, (0, 0, 0, 1).
    const RTClearParams values(Element(L"CLEAR", {{L"COLOR", L"0xFF000000"}, {L"DEPTH", L"0.5"}, {L"STENCIL", L"3"}}));
    EXPECT_TRUE(values.clearColor);
    EXPECT_TRUE(values.clearDepth);
    EXPECT_TRUE(values.clearStencil);
    EXPECT_EQ(values.color, Engine::ColorRGBA(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(values.depth, 0.5f);
    EXPECT_EQ(values.stencil, 3);

    // An explicit flag wins over both the default and the switch implied by a value: CLEAR_DEPTH
    // turns off what DEPTH would turn on, and CLEAR_STENCIL works without a STENCIL value. The
    // depth itself is still read.
    const RTClearParams overridden(Element(
        L"CLEAR", {{L"DEPTH", L"0.5"}, {L"CLEAR_COLOR", L"0"}, {L"CLEAR_DEPTH", L"0"}, {L"CLEAR_STENCIL", L"1"}}));
    EXPECT_FALSE(overridden.clearColor);
    EXPECT_FALSE(overridden.clearDepth);
    EXPECT_TRUE(overridden.clearStencil);
    EXPECT_FLOAT_EQ(overridden.depth, 0.5f);
}

TEST(DisplayBaseParams, DefaultsSaveAsTheConfigurationExpects)
{
    const DisplayBaseParams params;
    Node display(L"DISPLAY");
    params.Save(display);

    const Node* mode = display.GetChild(L"ACTUAL_MODE", -1, false);
    // ASSERT and not EXPECT, since the next lines dereference the pointer.
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(AttributeText(*mode, L"RENDERER_WINDOW_DEPEDENCY"), L"SYNC");
    EXPECT_EQ(AttributeText(*mode, L"FULLSCREEN"), L"1");
    const Node* renderer = display.GetChild(L"RENDERER", -1, false);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(AttributeText(*renderer, L"FXCACHE_DIR"), L"FXCache\\");
    const Node* dimensions = display.GetChild(L"DIMENSIONS", -1, false);
    ASSERT_NE(dimensions, nullptr);
    EXPECT_EQ(dimensions->GetChildCount(L"RES_TO_USE", false), 6u);
    EXPECT_EQ(AttributeText(*dimensions->GetChild(L"RES_TO_USE", 1, false), L"RESOLUTION"), L"1280 700");
    EXPECT_EQ(AttributeText(*dimensions, L"MAX_WINDOWSIZE"), L"32768 32768");
    const Node* formats = display.GetChild(L"FORMAT", -1, false);
    ASSERT_NE(formats, nullptr);
    EXPECT_EQ(AttributeText(*formats, L"FORMAT_DEPTH_STENCIL"), L"D24S8_U");
    EXPECT_EQ(AttributeText(*formats->GetChild(L"FORMAT_ORDER", -1, false), L"FORMAT"), L"ARGB8_U");
}

TEST(DisplayBaseParams, ASavedSectionReadsBackIntoTheSameValues)
{
    DisplayBaseParams params;
    // The default dependency is SYNC, so this moves the render size to 1280x700 as well, and the
    // comparison of currentMode covers a size other than the default.
    params.currentMode.SetWindowSize(1280, 700);
    params.currentMode.fullscreen = false;
    params.onlyKnownResolutions = true;
    params.minWindowSize = {640, 480};
    params.maxResolution = {2560, 1440};
    // One entry against six in a new object: loading has to replace the list, as appending would
    // give seven.
    params.resolutionsToUse = {{800, 600}};
    params.resolutionsToAvoid = {{1024, 768}, {1600, 900}};
    params.useResolutionsToAvoid = true;
    params.greaterThanDesktop = true;
    params.formatOrder = {DisplayFormat::XRGB8_U, DisplayFormat::R5G6B5_U};
    params.breakAfter = {DisplayFormat::R5G6B5_U};
    params.depthStencilFormat = DisplayFormat::R32_D;
    params.useDepthStencil = false;
    params.loadEffectCache = false;
    params.effectCacheFolder = L"Cache\\";

    Node display(L"DISPLAY");
    params.Save(display);
    DisplayBaseParams read;
    read.Load(display);

    EXPECT_EQ(static_cast<const DisplayMode&>(read.currentMode), static_cast<const DisplayMode&>(params.currentMode));
    EXPECT_EQ(read.currentMode.windowWidth, 1280);
    EXPECT_FALSE(read.currentMode.fullscreen);
    EXPECT_TRUE(read.onlyKnownResolutions);
    EXPECT_EQ(read.minWindowSize, params.minWindowSize);
    EXPECT_EQ(read.maxResolution, params.maxResolution);
    EXPECT_EQ(read.resolutionsToUse, params.resolutionsToUse);
    EXPECT_EQ(read.resolutionsToAvoid, params.resolutionsToAvoid);
    EXPECT_TRUE(read.useResolutionsToAvoid);
    EXPECT_TRUE(read.greaterThanDesktop);
    EXPECT_EQ(read.formatOrder, params.formatOrder);
    EXPECT_EQ(read.breakAfter, params.breakAfter);
    EXPECT_EQ(read.depthStencilFormat, DisplayFormat::R32_D);
    EXPECT_FALSE(read.useDepthStencil);
    EXPECT_FALSE(read.loadEffectCache);
    EXPECT_TRUE(read.saveEffectCache);
    EXPECT_EQ(read.effectCacheFolder, L"Cache\\");
}

TEST(DisplayBaseParams, ListsAreReplacedOnlyByChildren)
{
    DisplayBaseParams params;
    Node display(L"DISPLAY");
    // The section has an attribute but no list entries: the attribute is taken over while the six
    // default resolutions stay. The empty FORMAT section likewise leaves the format order alone.
    display.AddChild(Element(L"DIMENSIONS", {{L"USE_RES_TO_AVOID", L"1"}}));
    display.AddChild(Element(L"FORMAT"));
    params.Load(display);
    EXPECT_EQ(params.resolutionsToUse.size(), 6u);
    EXPECT_EQ(params.formatOrder, std::vector<DisplayFormat::Enumeration>{DisplayFormat::ARGB8_U});
    EXPECT_TRUE(params.useResolutionsToAvoid);

    Node single(L"DISPLAY");
    // AddChild returns the node stored in the tree, so children added through this reference are
    // part of what Load sees.
    Node& dimensions = single.AddChild(Element(L"DIMENSIONS"));
    dimensions.AddChild(Element(L"RES_TO_USE", {{L"RESOLUTION", L"800 600"}}));
    Node& formats = single.AddChild(Element(L"FORMAT"));
    // A child without FORMAT adds nothing, but still replaces the list.
    formats.AddChild(Element(L"BREAK_AFTER"));
    params.Load(single);
    ASSERT_EQ(params.resolutionsToUse.size(), 1u);
    EXPECT_EQ(params.resolutionsToUse[0], cml::vector2i(800, 600));
    EXPECT_TRUE(params.breakAfter.empty());
}

TEST(DisplayBaseParams, WindowParamsReadTheirChildWhenRegisteredAndWithEveryLoad)
{
    DisplayBaseParams params;
    Node display(L"DISPLAY");
    display.AddChild(Element(L"StyleParams", {{L"STYLE", L"42"}}));
    // No plug-in is registered yet, so params has to keep the StyleParams child for later.
    // AddWindowParams below then loads from it at once, and style goes from 7 to 42 without
    // another Load.
    params.Load(display);

    auto style = std::make_shared<StyleParams>();
    params.AddWindowParams(style);
    EXPECT_EQ(style->style, 42u);

    display.GetChild(L"StyleParams", -1, false)->GetAttribute(L"STYLE")->SetValue(9);
    params.Load(display);
    EXPECT_EQ(style->style, 9u);

    Node saved(L"DISPLAY");
    params.Save(saved);
    const Node* child = saved.GetChild(L"StyleParams", -1, false);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(AttributeText(*child, L"STYLE"), L"9");

    // Removal goes by address; the local shared pointer still owns the object, so the address
    // stays valid during the call.
    params.RemoveWindowParams(style.get());
    EXPECT_TRUE(params.windowParams.empty());
}
