/*
 * Checks how SpriteDrawParams::Load turns XML attributes into fields, and what equality between
 * two parameter sets covers. The table test loads one element per row into fresh parameters and
 * hands them to the row's check function. The second test loads an element with only an unrelated
 * attribute into parameters that are already set and expects no change.
 */
#include "engine/render/sprite/SpriteDrawParams.h"

#include "support/XMLElement.h"

#include <gtest/gtest.h>

using namespace Engine;
using TestSupport::Element;

TEST(SpriteDrawParams, LoadReadsEachAttributeInItsFormat)
{
    struct Case
    {
        const char* name;
        TestSupport::Attributes attributes;
        void (*check)(const SpriteDrawParams&);
    };
    // The checks are lambdas that capture nothing, so they convert to the plain function pointer
    // in Case. Colours are read as ARGB: 0xFF0000FF has full alpha and full blue, which lands in
    // userParams as (0, 0, 1, 1).
    const Case cases[] = {
        {"a single NUMBER leaves y at 0",
         {{L"NUMBER", L"3"}},
         [](const SpriteDrawParams& p) { EXPECT_EQ(p.number, cml::vector2f(3, 0)); }},
        {"USERPARAMS_COLOR wins over USERPARAMS",
         {{L"USERPARAMS", L"1 2 3 4"}, {L"USERPARAMS_COLOR", L"0xFF0000FF"}},
         [](const SpriteDrawParams& p) { EXPECT_EQ(p.userParams, cml::vector4f(0, 0, 1, 1)); }},
        {"missing vector items are 0",
         {{L"NUMBER_FRAMES", L"8 6"}, {L"FFDPARAMS", L"0.5"}},
         [](const SpriteDrawParams& p) {
             EXPECT_EQ(p.frames, cml::vector4f(8, 6, 0, 0));
             EXPECT_EQ(p.ffdParams, cml::vector4f(0.5f, 0, 0, 0));
         }},
        {"flag lists OR names and clear !names",
         {{L"DRAWTYPE_X", L"USE_COUNT MIRROR"}, {L"SCALE_OPTIONS", L"SCALE_RECT !SCALE_RECT_POS"}},
         [](const SpriteDrawParams& p) {
             // 9 is the two named bits ORed. In SCALE_OPTIONS the ! clears its bit, so only the 8
             // of SCALE_RECT is left.
             EXPECT_EQ(p.drawTypeX, 9u);
             EXPECT_EQ(p.scaleOptions, 8u);
             EXPECT_EQ(p.drawTypeY, 0u);
         }},
        {"one SUBDIVIDE value serves both axes",
         {{L"SUBDIVIDE", L"4"}},
         [](const SpriteDrawParams& p) { EXPECT_EQ(p.subdivide, cml::vector2u(4, 4)); }},
        {"two SUBDIVIDE values",
         {{L"SUBDIVIDE", L"2 5"}, {L"USERSCALE", L"0.5 2"}},
         [](const SpriteDrawParams& p) {
             EXPECT_EQ(p.subdivide, cml::vector2u(2, 5));
             EXPECT_EQ(p.userScale, cml::vector2f(0.5f, 2));
         }},
        {"COLORKEY",
         {{L"COLORKEY", L"0x80FF0000"}},
         [](const SpriteDrawParams& p) { EXPECT_EQ(p.color.ToARGB(), 0x80FF0000u); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteDrawParams params;
        params.Load(Element(L"SPRITE", c.attributes));
        c.check(params);
    }
}

TEST(SpriteDrawParams, AbsentAttributesKeepTheFieldsAndSubdivideIsNotCompared)
{
    SpriteDrawParams set(ColorRGBA(0.5f, 0.25f, 1, 1), SpriteDrawType::FRAME, SpriteDrawType::USE_COUNT,
                         cml::vector2f(2, 3), cml::vector4f(1, 2, 3, 4), cml::vector4f(5, 6, 7, 8),
                         SpriteScaleOptions::SCALE_RECT, cml::vector2f(2, 2), cml::vector2u(3, 3),
                         cml::vector4f(9, 9, 9, 9));
    const SpriteDrawParams before = set;
    set.Load(Element(L"SPRITE", {{L"UNRELATED", L"1"}}));
    EXPECT_EQ(set, before);
    // Checked by itself because == leaves subdivide out, as the comparison with (1, 7) below
    // shows.
    EXPECT_EQ(set.subdivide, cml::vector2u(3, 3));

    SpriteDrawParams other = set;
    other.subdivide = cml::vector2u(1, 7);
    EXPECT_EQ(other, set);
    other.userScale = cml::vector2f(2, 2.5f);
    EXPECT_NE(other, set);
    // The default y is 1, so a NUMBER with a single value, which gives y = 0, does overwrite it.
    EXPECT_EQ(SpriteDrawParams().number, cml::vector2f(1, 1));
}
