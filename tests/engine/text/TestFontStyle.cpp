/*
 * Checks how a font style is read from XML, how its passes choose colours and decide whether to
 * draw, and how two styles are blended, compared and assigned. Most styles come from ReadStyle,
 * which turns a text into a node and the node into a style; the test of the modes fills a pass by
 * hand instead. A pass answers in two steps: CombineColor joins the letter's colour with the
 * pass's own, and ShouldDraw then takes both the letter's and the combined colour.
 */
#include "engine/engine/xml/XMLNode.h"
#include "engine/text/FontStyle.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
    FontStyle ReadStyle(const std::wstring& text)
    {
        XML::Node node;
        // A failed parse is recorded but does not end the test here: the fatal ASSERT macros
        // return without a value, so they do not compile in a function that returns one.
        EXPECT_TRUE(node.Deserialize(text, false, true));
        return FontStyle(node);
    }

    const ColorRGBA kStyleWhite(1, 1, 1, 1);
    const ColorRGBA kStyleRed(1, 0, 0, 1);
    const ColorRGBA kStyleBlue(0, 0, 1, 1);
}

TEST(FontStyle, ReadsPassesSortedBySlotKeepingFileOrderWithinASlot)
{
    // Colours come in two notations. 0xFF0000FF starts with alpha, so it is opaque blue; G0B0 and
    // Rf0.5 name single channels, the latter as a fraction. The slots 1, 0, 1 bring the second
    // STYLE to the front, and the two of slot 1 follow as written.
    const FontStyle style = ReadStyle(LR"(<FONTSTYLE NAME="OUTLINE"><NAME_ALIASES>"|RAND|""|EDGE|"</NAME_ALIASES>
        <STYLE SLOT="1" COLOR="0xFF0000FF" SAMPLES="0"/>
        <STYLE SLOT="0" OFFSET="2" DRAWMODE="IF_FONT_COLOR_IS" DRAWMODECOLOR="G0B0"/>
        <STYLE SLOT="1" COLOR="Rf0.5" COLORMODE="USE_FONT_COLOR_IF_NOT_WHITE" RING="2" RADIUS="1.5" DRAW="0"/>
        </FONTSTYLE>)");
    EXPECT_EQ(style.GetName(), L"OUTLINE");
    EXPECT_EQ(style.GetAliases(), (std::set<std::wstring>{L"EDGE", L"RAND"}));
    // Ends the test on a wrong count, because GetPass gives a null pointer past the last pass and
    // the lines below dereference its result.
    ASSERT_EQ(style.GetPassCount(), 3u);
    EXPECT_EQ(style.GetPass(3), nullptr);

    const FontStyle::Pass& shifted = *style.GetPass(0);
    EXPECT_EQ(shifted.offsetX, 2.0f);
    EXPECT_EQ(shifted.offsetY, 0.0f);
    EXPECT_EQ(shifted.drawMode, FontStyleDrawMode::IF_FONT_COLOR_IS);
    EXPECT_EQ(shifted.drawModeColour, kStyleRed); // channels the text leaves out keep white's

    const FontStyle::Pass& blue = *style.GetPass(1);
    EXPECT_EQ(blue.colour, kStyleBlue);
    EXPECT_EQ(blue.samples, 1u); // SAMPLES 0 draws once

    const FontStyle::Pass& last = *style.GetPass(2);
    EXPECT_EQ(last.colour, ColorRGBA(0.5f, 1, 1, 1));
    // DRAW="0" only clears the flag; the pass stays in the style and in its count.
    EXPECT_FALSE(last.draw);
    EXPECT_EQ(last.rings, 2u);
    EXPECT_EQ(last.radius, 1.5f);
}

TEST(FontStyle, ColourModesAndDrawModes)
{
    FontStyle::Pass pass;
    pass.colour = kStyleBlue;
    struct Case
    {
        int32_t mode;
        ColorRGBA letter;
        ColorRGBA drawn;
    };
    // MODULATE multiplies channel by channel, alpha included: (1, 1, 0.5, 0.5) times blue (0, 0,
    // 1, 1) is (0, 0, 0.5, 0.5). A letter counts as white only at full alpha, so the
    // half-transparent white one keeps its own colour.
    const Case cases[] = {
        {FontStyleColorMode::FONT_COLOR, kStyleRed, kStyleRed},
        {FontStyleColorMode::STYLE_COLOR, kStyleRed, kStyleBlue},
        {FontStyleColorMode::MODULATE, ColorRGBA(1, 1, 0.5f, 0.5f), ColorRGBA(0, 0, 0.5f, 0.5f)},
        {FontStyleColorMode::USE_FONT_COLOR_IF_NOT_WHITE, kStyleWhite, kStyleBlue},
        {FontStyleColorMode::USE_FONT_COLOR_IF_NOT_WHITE, kStyleRed, kStyleRed},
        {FontStyleColorMode::USE_FONT_COLOR_IF_NOT_WHITE, ColorRGBA(1, 1, 1, 0.5f), ColorRGBA(1, 1, 1, 0.5f)},
        {17, kStyleWhite, kStyleBlue}, // an unknown mode acts as the last one
    };
    for (const Case& c : cases)
    {
        pass.colourMode = c.mode;
        EXPECT_EQ(pass.CombineColor(c.letter), c.drawn) << c.mode;
    }

    pass.drawModeColour = kStyleRed;
    struct DrawCase
    {
        int32_t mode;
        ColorRGBA letter;
        ColorRGBA combined;
        bool draws;
    };
    // The two IF_FONT_COLOR modes compare the letter's colour with drawModeColour, the two
    // IF_COLOR modes the combined one. Their rows give two different colours, so that taking the
    // wrong one changes the result. An unknown mode such as 9 draws.
    const DrawCase draws[] = {
        {FontStyleDrawMode::ALLWAYS, kStyleWhite, kStyleWhite, true},
        {FontStyleDrawMode::IF_FONT_COLOR_IS, kStyleRed, kStyleWhite, true},
        {FontStyleDrawMode::IF_FONT_COLOR_IS, kStyleWhite, kStyleRed, false},
        {FontStyleDrawMode::IF_FONT_COLOR_IS_NOT, kStyleRed, kStyleWhite, false},
        {FontStyleDrawMode::IF_COLOR_IS, kStyleWhite, kStyleRed, true},
        {FontStyleDrawMode::IF_COLOR_IS_NOT, kStyleWhite, kStyleRed, false},
        {9, kStyleWhite, kStyleWhite, true},
    };
    for (const DrawCase& c : draws)
    {
        pass.drawMode = c.mode;
        EXPECT_EQ(pass.ShouldDraw(c.letter, c.combined), c.draws) << c.mode;
    }
}

TEST(FontStyle, BlendInterpolatesSharedSlotsAndKeepsTheRest)
{
    const FontStyle a = ReadStyle(LR"(<FONTSTYLE NAME="A">
        <STYLE SLOT="0" COLOR="0xFF000000" COLORMODE="STYLE_COLOR" SAMPLES="4" RADIUS="0" OFFSET="0 0"/>
        <STYLE SLOT="1" COLOR="0xFFFF0000" RADIUS="3"/></FONTSTYLE>)");
    const FontStyle b = ReadStyle(LR"(<FONTSTYLE NAME="B">
        <STYLE SLOT="0" COLOR="0xFFFFFFFF" COLORMODE="FONT_COLOR" SAMPLES="8" RADIUS="4" OFFSET="4 8" DRAW="0"/>
        <STYLE SLOT="2" COLOR="0xFF00FF00"/></FONTSTYLE>)");

    // Passes are paired by slot. A weight of 0.25 goes a quarter of the way from a to b: samples 4
    // + 0.25 x (8 - 4) = 5, radius 1, offset 1 and 2. Modes have no value in between, so a's holds
    // at 0.25 and b's at 0.75.
    const std::shared_ptr<FontStyle> blended = FontStyle::Blend(a, b, 0.25f);
    ASSERT_EQ(blended->GetPassCount(), 3u);
    const FontStyle::Pass& shared = *blended->GetPass(0);
    EXPECT_EQ(shared.colour, ColorRGBA(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(shared.colourMode, FontStyleColorMode::STYLE_COLOR);
    EXPECT_EQ(shared.samples, 5u);
    EXPECT_EQ(shared.radius, 1.0f);
    EXPECT_EQ(shared.offsetX, 1.0f);
    EXPECT_EQ(shared.offsetY, 2.0f);
    EXPECT_TRUE(shared.draw); // a draws, and it is between the two
    EXPECT_EQ(*blended->GetPass(1), *a.GetPass(1));
    // Slot 2 is b's second pass, hence index 1 there but index 2 in the blend.
    EXPECT_EQ(*blended->GetPass(2), *b.GetPass(1));
    EXPECT_NE(blended->GetName(), L"A");

    EXPECT_EQ(FontStyle::Blend(a, b, 0.75f)->GetPass(0)->colourMode, FontStyleColorMode::FONT_COLOR);
    EXPECT_EQ(FontStyle::Blend(a, b, 0.0f)->GetName(), L"A");
    EXPECT_EQ(*FontStyle::Blend(a, b, 1.0f), b);
}

TEST(FontStyle, EqualityIgnoresNamesAndAssignmentCopiesEverything)
{
    const FontStyle a =
        ReadStyle(LR"(<FONTSTYLE NAME="A"><NAME_ALIASES>"|X|"</NAME_ALIASES><STYLE RADIUS="2"/></FONTSTYLE>)");
    FontStyle other = ReadStyle(LR"(<FONTSTYLE NAME="B"><STYLE RADIUS="2"/></FONTSTYLE>)");
    EXPECT_TRUE(a == other);
    other.AddPass(FontStyle::Pass());
    EXPECT_FALSE(a == other);

    // Assignment replaces the two passes instead of adding to them, or the last comparison would
    // fail.
    other = a;
    EXPECT_EQ(other.GetName(), L"A");
    EXPECT_EQ(other.GetAliases(), a.GetAliases());
    EXPECT_TRUE(other == a);
}
