/*
 * Checks the plain options of a window: their defaults, which setters raise a change flag, and how
 * Blend mixes two sets over t. Numbers are mixed, while switches, names and texts change over at
 * points of their own. Blend may read from the object it writes to, so the order of its reads and
 * writes matters, and it changes a window's text only through the text object passed to it.
 */
#include "engine/gui/GUITestSupport.h"

#include "engine/render/display/Display.h"
#include "engine/render/display/DisplayParams.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/gui/elements/GUIOptions.h"
#include "engine/gui/window/GUIWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Engine;

namespace
{
    // The getters take a depth, which these tests keep at 0 throughout.
    const uint8_t kDepth = 0;

    // Looks at "changed" only; "dirty" is a separate state that new options start with.
    bool AnyChanged(const GUIOptions& o)
    {
        return o.colorFlag.changed || o.alphaFlag.changed || o.orderFlag.changed || o.enabledFlag.changed ||
               o.textFlag.changed;
    }
}

TEST(Options, Defaults)
{
    const GUIOptions o;
    for (const bool& on :
         {o.GetVisible(kDepth), o.GetEnabled(kDepth), o.GetDrawSubwindows(kDepth), o.GetModulateAlphaFromParent(kDepth),
          o.GetModulateTextColor(kDepth), o.GetUseFFD(kDepth), o.GetUseFFDHQ(kDepth)})
        EXPECT_TRUE(on);
    for (const bool& off :
         {o.GetVisibleOnMoving(kDepth), o.GetCheckPixels(kDepth), o.GetCanBringToFront(kDepth), o.GetMouseMove(kDepth),
          o.GetMouseSize(kDepth), o.GetFreeMouseSize(kDepth), o.GetDrawInClientAreaOnly(kDepth),
          o.GetModulateColorFromParent(kDepth), o.GetDrawText(kDepth), o.GetInterpolateText(kDepth),
          o.GetUseTextScaleRefSize(kDepth), o.GetPropagateBlendGoalsToSubs(kDepth)})
        EXPECT_FALSE(off);
    EXPECT_EQ(o.GetInputFlags(kDepth), GUIInputFlags::IGNORE_THIS);
    EXPECT_EQ(o.GetFocusFlags(kDepth), GUIInputFlags::IGNORE_THIS);
    EXPECT_EQ(o.GetActivateStencil(kDepth), 3584);
    // Written as raw values, so that the test fails if an enumerator is renumbered, which names
    // would hide.
    const GUIOptions::DrawSteps steps{
        GUIDrawStep::Enumeration(1),   GUIDrawStep::Enumeration(2),    GUIDrawStep::Enumeration(4),
        GUIDrawStep::Enumeration(8),   GUIDrawStep::Enumeration(16),   GUIDrawStep::Enumeration(32),
        GUIDrawStep::Enumeration(64),  GUIDrawStep::Enumeration(128),  GUIDrawStep::Enumeration(256),
        GUIDrawStep::Enumeration(512), GUIDrawStep::Enumeration(1024), GUIDrawStep::Enumeration(2048)};
    EXPECT_EQ(o.GetDrawSteps(kDepth), steps);
    EXPECT_EQ(o.GetEbeneInput(kDepth), -1.0f);
    EXPECT_EQ(o.GetTextAreaRel(kDepth), GUITest::Rect(0, 0, 1, 1));
    // New options are dirty without counting as changed.
    EXPECT_TRUE(o.colorFlag.dirty && o.textFlag.dirty);
    EXPECT_FALSE(AnyChanged(o));
}

// The setters differ: those for alpha, its modulation, colour and layer raise their flag even for
// the same value, those for colour modulation and text scale mode only for a new one. SetEnabled
// stores the value and leaves its flag alone.
TEST(Options, SettersRaiseTheirChangeFlags)
{
    struct Case
    {
        const char* what;
        std::function<void(GUIOptions&)> set;
        // A pointer to member, so that each row can name the flag it checks.
        GUIOptions::ChangeFlag GUIOptions::*flag;
        bool raised;
    };
    const Case cases[] = {
        {"alpha, same value", [](GUIOptions& o) { o.SetAlpha(1.0f); }, &GUIOptions::alphaFlag, true},
        {"alpha modulation, same", [](GUIOptions& o) { o.SetModulateAlphaFromParent(true); }, &GUIOptions::alphaFlag,
         true},
        {"colour, same", [](GUIOptions& o) { o.SetColor(ColorRGBA(1, 1, 1, 1)); }, &GUIOptions::colorFlag, true},
        {"colour modulation, same", [](GUIOptions& o) { o.SetModulateColorFromParent(false); }, &GUIOptions::colorFlag,
         false},
        {"colour modulation, new", [](GUIOptions& o) { o.SetModulateColorFromParent(true); }, &GUIOptions::colorFlag,
         true},
        {"layer, same", [](GUIOptions& o) { o.SetEbene(0.0f); }, &GUIOptions::orderFlag, true},
        {"input layer", [](GUIOptions& o) { o.SetEbeneInput(2.0f); }, &GUIOptions::orderFlag, true},
        {"scale mode, same", [](GUIOptions& o) { o.SetTextScaleMode(GUITextScaleMode::NONE); }, &GUIOptions::textFlag,
         false},
        {"scale mode, new", [](GUIOptions& o) { o.SetTextScaleMode(GUITextScaleMode::FIT); }, &GUIOptions::textFlag,
         true},
        {"reference size, one component", [](GUIOptions& o) { o.SetTextScaleRefSize(cml::vector2f(0, 1)); },
         &GUIOptions::textFlag, true},
        {"enabled only stores", [](GUIOptions& o) { o.SetEnabled(false); }, &GUIOptions::enabledFlag, false},
    };
    for (const Case& c : cases)
    {
        // New options for each row, since a flag raised by one setter would stay up for the next.
        GUIOptions o;
        c.set(o);
        EXPECT_EQ((o.*c.flag).changed, c.raised) << c.what;
    }
}

TEST(Options, TheReferenceSizeIsTheDisplaysWhileSwitchedOff)
{
    const DisplayModeFullscreen& mode = MyEngine::GetInstance()->GetDisplay()->GetCurrentMode();
    const cml::vector2f display(float(mode.width), float(mode.height));
    GUIOptions o;
    // The size is stored but hidden while its switch is off; switching on brings back 10 x 20
    // without setting it again.
    o.SetTextScaleRefSize(cml::vector2f(10, 20));
    cml::vector2f out;
    EXPECT_EQ(o.GetTextScaleRefSize(out, kDepth), display);
    o.SetUseTextScaleRefSize(true);
    EXPECT_EQ(o.GetTextScaleRefSize(out, kDepth), cml::vector2f(10, 20));
}

TEST(OptionsBlend, SwitchRulesOverT)
{
    // The two sides differ in each option checked below, either by a setter here or by a default,
    // such as the start being visible and the target enabled.
    GUIOptions from, to;
    from.SetEnabled(false);
    to.SetVisible(false);
    to.SetInputFlags(GUIInputFlags::IGNORE_THIS);
    from.SetInputFlags(GUIInputFlags::NORMAL);
    from.SetTime(L"FROM");
    to.SetTime(L"TO");
    from.SetEbene(2.0f);
    to.SetEbene(4.0f);
    to.SetDrawText(true);
    from.SetName(L"FROM");
    to.SetName(L"TO");

    struct Case
    {
        float t;
        bool visible;
        bool enabled;
        GUIInputFlags::Enumeration input;
        float ebeneInput;
        bool drawText;
        const wchar_t* name;
    };
    // Visible, enabled and input flags keep the start's value up to 0.99 and change only at 1.
    // Draw text is already on at 0.5, the time is the target's from the beginning, and the name
    // changes somewhere after 0.5. The layer is mixed, and the input layer comes out equal to it:
    // 2 + 0.99 * (4 - 2) = 3.98.
    const Case cases[] = {
        {0.0f, true, false, GUIInputFlags::NORMAL, 2.0f, false, L"FROM"},
        {0.5f, true, false, GUIInputFlags::NORMAL, 3.0f, true, L"FROM"},
        {0.99f, true, false, GUIInputFlags::NORMAL, 3.98f, true, L"TO"},
        {1.0f, false, true, GUIInputFlags::IGNORE_THIS, 4.0f, true, L"TO"},
    };
    for (const Case& c : cases)
    {
        // A new target is enabled, so its flag rises exactly when the blend switches it off.
        GUIOptions target;
        target.Blend(from, to, c.t, nullptr);
        EXPECT_EQ(target.GetVisible(kDepth), c.visible) << c.t;
        EXPECT_EQ(target.GetEnabled(kDepth), c.enabled) << c.t;
        EXPECT_EQ(target.GetInputFlags(kDepth), c.input) << c.t;
        EXPECT_NEAR(target.GetEbeneInput(kDepth), c.ebeneInput, 1e-4f) << c.t;
        EXPECT_EQ(target.GetDrawText(kDepth), c.drawText) << c.t;
        EXPECT_EQ(target.GetTime(kDepth), L"TO") << c.t;
        EXPECT_EQ(target.GetName(), c.name) << c.t;
        // The target was enabled and the layers differ.
        EXPECT_EQ(target.enabledFlag.changed, !c.enabled) << c.t;
        EXPECT_TRUE(target.orderFlag.changed);
    }
}

TEST(OptionsBlend, EqualValuesLeaveTheFlagsAndFromMayBeTheTarget)
{
    GUIOptions target, to;
    // The target is its own start. SetAlpha and SetColor raise their flags even for equal values,
    // so a blend that finds no difference must not leave flags up the way those setters would.
    target.Blend(target, to, 0.5f, nullptr);
    EXPECT_FALSE(target.colorFlag.changed || target.alphaFlag.changed || target.orderFlag.changed ||
                 target.enabledFlag.changed);

    to.SetColor(ColorRGBA(0, 0, 0, 1));
    // Cleared in the source, so the flag seen later in the target must have been raised by the
    // blend itself.
    to.colorFlag.changed = false;
    target.Blend(target, to, 0.5f, nullptr);
    EXPECT_TRUE(target.colorFlag.changed);
    // Halfway from 1 to 0. The start is the target itself, so its old red must be read before the
    // new one is stored.
    EXPECT_FLOAT_EQ(target.GetColor(kDepth).r, 0.5f);
}

// Blending from the target itself, the reference size switch is written before the sizes are
// read, so the target's stored size (not the display's) starts the mix.
TEST(OptionsBlend, TheReferenceSizeFollowsTheSwitchWrittenBeforeIt)
{
    GUIOptions target, to;
    target.SetTextScaleRefSize(cml::vector2f(100, 50));
    to.SetUseTextScaleRefSize(true);
    to.SetTextScaleRefSize(cml::vector2f(200, 100));
    // Both stored sizes count, since the switch is already on when they are read: (100 + 200) / 2
    // = 150 and (50 + 100) / 2 = 75. With the switch still off the start would have been the
    // display's size.
    target.Blend(target, to, 0.5f, nullptr);
    cml::vector2f out;
    EXPECT_TRUE(target.GetUseTextScaleRefSize(kDepth));
    EXPECT_EQ(target.GetTextScaleRefSize(out, kDepth), cml::vector2f(150, 75));
    EXPECT_TRUE(target.textFlag.changed);
}

TEST(OptionsBlend, TextOptionsActOnTheTextObject)
{
    GUIWindow window;
    GUIText& text = window.GetTextObject();
    text.SetText(L"abc", false);

    GUIOptions current, to;
    current.SetInterpolateText(true);
    to.SetSetTextOnInterpolate(true);
    to.SetText(L"XYZ");
    // Text is exchanged letter by letter from the left: 0.34 of three letters is 1.02, enough for
    // one whole letter.
    current.Blend(current, to, 0.34f, &text);
    std::wstring out;
    EXPECT_EQ(text.GetText(out), L"Xbc");

    // Without a text object the window's text stays.
    GUIOptions other;
    // The two calls on this target differ only in the text object, so the change of text in the
    // second comes from that argument alone.
    other.Blend(current, to, 1.0f, nullptr);
    EXPECT_EQ(text.GetText(out), L"Xbc");
    // At the end the target's own switch sets the whole text.
    other.Blend(current, to, 1.0f, &text);
    EXPECT_EQ(text.GetText(out), L"XYZ");
}
