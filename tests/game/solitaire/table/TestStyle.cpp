/*
 * Checks how Solitaire::Style turns a STYLE element into field values, and ends with the styles
 * the game ships. Most tests build the element in memory, hand it to the constructor and compare
 * public fields, so the constructor does the parsing and ApplyStyleParam is called only where a
 * blend between minimum and maximum is tested. The malformed case parses real text instead,
 * because its warnings must name a line. The last test mounts the data folder, builds every STYLE
 * and GAMESTYLE from it and requires that nothing is logged while doing so.
 */
#include "game/solitaire/table/Style.h"

#include "game/solitaire/table/GameStyle.h"

#include "support/BuildPaths.h"
#include "support/DebugLines.h"
#include "support/MountList.h"
#include "support/XMLElement.h"

#include <gtest/gtest.h>

namespace
{
    using TestSupport::Element;

    // Wraps a single child in a STYLE element, so everything the test does not name keeps its
    // default.
    Solitaire::Style StyleWith(const std::wstring& child, const TestSupport::Attributes& attributes)
    {
        Engine::XML::Node element = Element(L"STYLE");
        element.AddChild(Element(child, attributes));
        return Solitaire::Style(element);
    }

    ::testing::AssertionResult Near(const cml::vector2f& actual, float x, float y)
    {
        // The tolerance is absolute, 1e-6 for each component. It suits the small offsets compared
        // here, but it would be stricter than float precision for values in the hundreds.
        if (std::abs(actual[0] - x) < 1e-6f && std::abs(actual[1] - y) < 1e-6f)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "(" << actual[0] << ", " << actual[1] << ") instead of (" << x << ", " << y << ")";
    }

    // Widens character by character without decoding, so the result is right for plain ASCII paths
    // only.
    std::wstring SolitaireStyleWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }
}

TEST(Style, ListRulesFillTheirComponentsFromTheFirstNumberOn)
{
    // The parameter blends from minimum to maximum: at 0.5 the y value is 0.3 + (0.15 - 0.3) * 0.5
    // = 0.225. The minimum itself stays as it was read.
    Solitaire::Style pair = StyleWith(L"STAPEL", {{L"VERSCHIEBUNG", L"0 0.3"}, {L"VERSCHIEBUNG_MAX", L"0 0.15"}});
    pair.ApplyStyleParam(0.5f);
    EXPECT_TRUE(Near(pair.pileOffset.current, 0.0f, 0.225f));
    EXPECT_TRUE(Near(pair.pileOffset.minimum, 0.0f, 0.3f));
    // ApplyStyleParam changes the current values but does not store its argument, so param still
    // has the 0 it got on construction.
    EXPECT_FLOAT_EQ(pair.param, 0.0f);

    // With no maximum given, the maximum follows the minimum. Blending 5 to 5 at 0.7 therefore
    // still gives 5.
    Solitaire::Style rotation = StyleWith(L"STAPEL", {{L"RAND_ROTATION", L"5"}});
    rotation.ApplyStyleParam(0.7f);
    EXPECT_FLOAT_EQ(rotation.randomRotation.current, 5.0f);

    // The reverse does not hold: a maximum alone leaves the minimum at 0. Its single number fills
    // both x and y.
    const Solitaire::Style maxOnly = StyleWith(L"STAPEL", {{L"RAND_VERSCHIEBUNG_MAX", L"0.4"}});
    EXPECT_TRUE(Near(maxOnly.randomOffset.minimum, 0.0f, 0.0f));
    EXPECT_TRUE(Near(maxOnly.randomOffset.maximum, 0.4f, 0.4f));

    // Numbers fill the lying pair first, then the lifted pair. With two numbers the lifted pair
    // repeats the lying one, with three the last fills both lifted components, and a fifth number
    // is ignored.
    const struct
    {
        const wchar_t* text;
        float lying[2];
        float lifted[2];
    } quads[] = {{L"1 2", {1, 2}, {1, 2}}, {L"1 2 3", {1, 2}, {3, 3}}, {L"1 2 3 4 5", {1, 2}, {3, 4}}};
    for (const auto& quad : quads)
    {
        const Solitaire::Style style = StyleWith(L"KARTEN", {{L"SHADOW_DIST", quad.text}});
        EXPECT_TRUE(Near(style.shadowOffset[0], quad.lying[0], quad.lying[1]));
        EXPECT_TRUE(Near(style.shadowOffset[1], quad.lifted[0], quad.lifted[1]));
    }

    // Each attribute here fills a pair, index 0 for a lying card and 1 for a lifted one, or the x
    // and y of a position. Where one number is given for a lying and lifted pair, both get it.
    const Solitaire::Style pairs = StyleWith(L"KARTEN", {{L"SHADOW_BLUR", L"5"},
                                                         {L"SHADOW_RINGS", L"2 3"},
                                                         {L"SHADOW_TEXTUR_TYP", L"7"},
                                                         {L"SHADOW_TEXTUR_SCALE", L"0.5 2"},
                                                         {L"SHADOW_COLOR", L"80FF0000"},
                                                         {L"ABSCHATTUNG", L"FF000000 0000FF00"},
                                                         {L"ADDCARDS_START_POSITION_RELATIV", L"0.25"},
                                                         {L"BONUS_FOUND_POSITION", L"0.25"}});
    EXPECT_EQ(pairs.shadowBlur, (std::array<float, 2>{5.0f, 5.0f}));
    EXPECT_EQ(pairs.shadowRings, (std::array<uint32_t, 2>{2, 3}));
    // No attribute above sets the samples, so both stay at 8 although the two ring counts differ.
    EXPECT_EQ(pairs.shadowSamples, (std::array<uint32_t, 2>{8, 8}));
    // Type 7 ends as 4 in both places, while the 2 and 3 tested further down are kept as written.
    EXPECT_EQ(pairs.shadowImage, (std::array<int32_t, 2>{4, 4}));
    EXPECT_EQ(pairs.shadowImageScale, (std::array<float, 2>{0.5f, 2.0f}));
    // Colours are hexadecimal with alpha first: 80FF0000 is alpha 0x80 = 128 of 255 and full red,
    // and one colour serves both cards.
    for (const Engine::ColorRGBA& colour : pairs.shadowColor)
    {
        EXPECT_FLOAT_EQ(colour.r, 1.0f);
        EXPECT_FLOAT_EQ(colour.a, 128.0f / 255.0f);
    }
    // Two colours are kept apart: FF000000 is opaque black, and 0000FF00 is full green with alpha
    // 0.
    EXPECT_FLOAT_EQ(pairs.shading[0].a, 1.0f);
    EXPECT_FLOAT_EQ(pairs.shading[1].g, 1.0f);
    EXPECT_FLOAT_EQ(pairs.shading[1].a, 0.0f);
    // The two positions treat a lone number differently. The start position for added cards leaves
    // y at 0, whereas the bonus position copies the number to y.
    EXPECT_TRUE(Near(pairs.addCardsStartPosition, 0.25f, 0.0f));
    EXPECT_TRUE(Near(pairs.bonusFoundPosition, 0.25f, 0.25f));

    EXPECT_EQ(StyleWith(L"KARTEN", {{L"SHADOW_TEXTUR_TYP", L"2 3"}}).shadowImage, (std::array<int32_t, 2>{2, 3}));
    // Names between spaces are joined as bit flags, and 33 is 32 + 1.
    EXPECT_EQ(StyleWith(L"KARTEN", {{L"TOOLTIP_STYLE", L"CARD_COLOR_VALUE STAPEL_SIZE"}}).tooltipStyle, 33);
    // A negated name on its own gives 0, which differs from the -1 of a style without the
    // attribute.
    EXPECT_EQ(StyleWith(L"KARTEN", {{L"TOOLTIP_STYLE", L"!MOVEABLE"}}).tooltipStyle, 0);
}

TEST(Style, TheTipRangesAndHighlightsFollowTheirElements)
{
    // PARAM 1 makes the constructor itself blend to the maximum, which is why no ApplyStyleParam
    // call follows.
    Engine::XML::Node element = Element(L"STYLE", {{L"PARAM", L"1"}, {L"FLY_ANI_SHUFFLE_MODE", L"MIX"}});
    element.AddChild(
        Element(L"TIP", {{L"VERSCHIEBUNG", L"1 2"}, {L"VERSCHIEBUNG_MAX", L"3"}, {L"ROTATION_MAX", L"4"}}));
    element.AddChild(Element(L"SELECT_NACCEPT", {{L"VERSCHIEBUNG", L"0.5"}, {L"SPEED", L"9"}}));
    element.AddChild(Element(L"SELECT_HASGOALMOVE", {{L"VERSCHIEBUNG", L"0.5 0.25"}, {L"ROTATION", L"3"}}));
    const Solitaire::Style style(element);
    // At parameter 1 the current offset is the maximum, and its single 3 fills both components.
    // The rotation has only a maximum, so it ends at 4 above a minimum of 0.
    EXPECT_TRUE(Near(style.hintOffset.current, 3.0f, 3.0f));
    EXPECT_TRUE(Near(style.hintOffset.minimum, 1.0f, 2.0f));
    EXPECT_FLOAT_EQ(style.hintRotation.current, 4.0f);
    EXPECT_FLOAT_EQ(style.hintRotation.minimum, 0.0f);
    EXPECT_EQ(style.clickModeFlyAnimations[Solitaire::ClickMode::SHUFFLE], L"MIX");

    const Solitaire::StyleHighlight* notAccepting = style.GetHighlight(Solitaire::MarkFlags::DONT_ACCEPT);
    // The pointer is dereferenced below, and GetHighlight can return null, as the last check of
    // this test shows.
    ASSERT_TRUE(notAccepting);
    EXPECT_TRUE(Near(notAccepting->offset, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(notAccepting->speed, 9.0f);
    const Solitaire::StyleHighlight* goal = style.GetHighlight(Solitaire::MarkFlags::HAS_GOAL_MOVE);
    EXPECT_TRUE(Near(goal->offset, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(goal->rotation, 3.0f);
    // ERROR_ has no element above but still yields a highlight with zero values. TIPP1 has no
    // highlight at all, so a caller must check for null.
    const Solitaire::StyleHighlight* error = style.GetHighlight(Solitaire::MarkFlags::ERROR_);
    EXPECT_TRUE(Near(error->offset, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(error->speed, 0.0f);
    EXPECT_EQ(style.GetHighlight(Solitaire::MarkFlags::TIPP1), nullptr);
}

TEST(Style, AnEmptyStyleHasEveryDefault)
{
    const Solitaire::Style style(Element(L"STYLE"));
    // Defaults are not all zero: offsets start at 1 for piles and 2 for hints, so leaving out an
    // element still moves cards.
    EXPECT_TRUE(Near(style.pileOffset.current, 1.0f, 1.0f));
    EXPECT_TRUE(Near(style.hintOffset.current, 2.0f, 2.0f));
    EXPECT_EQ(style.endFlyAnimations, (std::array<std::wstring, 4>{L"KARTEN_FLY_LOSE", L"KARTEN_FLY_STAR1",
                                                                   L"KARTEN_FLY_STAR2", L"KARTEN_FLY_STAR3"}));
    for (const std::wstring& name : style.clickModeFlyAnimations)
        EXPECT_EQ(name, L"");
    EXPECT_EQ(style.turnUpWait2, 0.0f);
    EXPECT_EQ(style.shadowImage, (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(style.shadowImageScale, (std::array<float, 2>{1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(style.shadowColor[1].a, 64.0f / 255.0f);
    EXPECT_EQ(style.tooltipStyle, -1);
    EXPECT_TRUE(style.hideExtraCards);
    EXPECT_FLOAT_EQ(style.undoVisibilitySpeed, 4.0f);
    EXPECT_FLOAT_EQ(style.undoAlphaSpeed, 4.0f);
    EXPECT_TRUE(style.bonusEntries.empty());

    // One attribute of SPEEDS changes only its own field, and the other speed keeps its default of
    // 4.
    Solitaire::Style changed = StyleWith(L"SPEEDS", {{L"UNDO_VISIBILITY_SPEED", L"7"}});
    EXPECT_FLOAT_EQ(changed.undoVisibilitySpeed, 7.0f);
    EXPECT_FLOAT_EQ(changed.undoAlphaSpeed, 4.0f);
    // SetDefaults must also reset a style that has already been read, not just a fresh one.
    changed.SetDefaults();
    EXPECT_FLOAT_EQ(changed.undoVisibilitySpeed, 4.0f);
}

TEST(Style, ALaterBonusOfTheSameNumberReplacesTheEarlier)
{
    Engine::XML::Node mapping = Element(L"BONUS_MAPPING");
    // Entries are keyed by the BONUS number, so the two with 3 collide and the one with 4 stands
    // beside them.
    mapping.AddChild(Element(L"BONUS", {{L"BONUS", L"3"}, {L"STR_PARAM", L"first"}}));
    mapping.AddChild(Element(L"BONUS", {{L"BONUS", L"3"}, {L"STR_PARAM", L"second"}, {L"TYPE", L"TOOLCARD"}}));
    mapping.AddChild(Element(L"BONUS", {{L"BONUS", L"4"}, {L"DBL_PARAM", L"2.5"}}));
    Engine::XML::Node element = Element(L"STYLE");
    element.AddChild(mapping);
    const Solitaire::Style style(element);
    ASSERT_EQ(style.bonusEntries.size(), 2u);
    // Text and type both come from the second element, and the map holds two entries for three
    // elements.
    EXPECT_EQ(style.bonusEntries.at(3)->textParam, L"second");
    EXPECT_EQ(style.bonusEntries.at(3)->type, Solitaire::BonusType::TOOLCARD);
    EXPECT_EQ(style.bonusEntries.at(4)->numberParam, 2.5);
}

TEST(Style, BadNumbersAndColoursKeepWhatTheyReadWithOneLineEach)
{
    Engine::XML::Node document;
    ASSERT_TRUE(
        document.Deserialize(L"<STYLE>\n<KARTEN SHADOW_COLOR=\"FF00GG00 80000000\" SHADOW_DIST=\"1 x 3\" "
                             L"SCALE_ON_HAND=\"big\" SHADOW_RINGS=\"-1\" TOOLTIP_STYLE=\"MOVEABLE NOPE\"/>\n</STYLE>",
                             false, true));
    // Capturing starts after the parse, so the count below covers what the Style constructor logs.
    TestSupport::DebugLines lines;
    const Solitaire::Style style(document);
    // Four of the five attributes warn once each. SHADOW_RINGS "-1" does not, because it is
    // accepted as a number.
    EXPECT_EQ(lines.Count("WAR"), 4u) << lines.text;
    EXPECT_TRUE(lines.Has("SHADOW_COLOR \"FF00GG00 80000000\"")) << lines.text;
    EXPECT_TRUE(lines.Has("SHADOW_DIST \"1 x 3\"")) << lines.text;
    EXPECT_TRUE(lines.Has("SCALE_ON_HAND \"big\"")) << lines.text;
    EXPECT_TRUE(lines.Has("TOOLTIP_STYLE \"MOVEABLE NOPE\"")) << lines.text;
    EXPECT_TRUE(lines.Has("line 2")) << lines.text;
    // The reader stops at the first digit it cannot take: FF00 is an opaque-less green.
    EXPECT_FLOAT_EQ(style.shadowColor[0].a, 0.0f);
    EXPECT_FLOAT_EQ(style.shadowColor[0].g, 1.0f);
    // A bad first colour does not stop the reading: the second is still taken, with alpha 0x80 =
    // 128.
    EXPECT_FLOAT_EQ(style.shadowColor[1].a, 128.0f / 255.0f);
    // The unreadable x keeps its place in the list. The text counts as three numbers, so 3 fills
    // both lifted components; if x were dropped, "1 3" would give (1, 3).
    EXPECT_TRUE(Near(style.shadowOffset[1], 3.0f, 3.0f));
    // -1 wraps to the largest unsigned 32-bit value, and the single number fills both entries.
    EXPECT_EQ(style.shadowRings, (std::array<uint32_t, 2>{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST(ShippedStyles, TheStyleFileLoadsWithoutALineAndWithItsValues)
{
    // The list is declared first, so it outlives everything that reads from the mounted folder.
    TestSupport::MountList mounts;
    TestSupport::MountList::MountFolder(SolitaireStyleWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 2,
                                        true);
    Engine::XML::Node root;
    ASSERT_TRUE(root.Load(L"Solitaire\\style.xml"));
    // Capturing starts once the file is loaded, so the check for an empty log covers the
    // constructors of both kinds of style.
    TestSupport::DebugLines lines;
    std::map<std::wstring, std::shared_ptr<Solitaire::Style>> styles;
    // Each element needs a NAME, as it becomes the key. A repeated name would overwrite its entry,
    // so the sizes checked below count distinct names.
    for (const Engine::XML::Node* element : root.GetChildren(L"STYLE", false))
        styles[element->GetAttribute(L"NAME")->GetValue()] = std::make_shared<Solitaire::Style>(*element);
    std::map<std::wstring, std::shared_ptr<Solitaire::GameStyle>> gameStyles;
    for (const Engine::XML::Node* element : root.GetChildren(L"GAMESTYLE", false))
        gameStyles[element->GetAttribute(L"NAME")->GetValue()] = std::make_shared<Solitaire::GameStyle>(*element);
    EXPECT_TRUE(lines.text.empty()) << lines.text;
    ASSERT_EQ(styles.size(), 2u);
    ASSERT_EQ(gameStyles.size(), 2u);

    Solitaire::Style& classic = *styles.at(L"CLASSIC");
    EXPECT_EQ(classic.GetName(), L"CLASSIC");
    EXPECT_TRUE(Near(classic.pileOffset.minimum, 1.0f, 1.0f));
    EXPECT_TRUE(Near(classic.pileOffset.maximum, 1.0f, 0.75f));
    EXPECT_TRUE(classic.newShadowMode);
    EXPECT_EQ(classic.shadowImage, (std::array<int32_t, 2>{0, 1}));
    EXPECT_FLOAT_EQ(classic.handScale, 1.06f);
    // 63 is 1 + 2 + 4 + 8 + 16 + 32, so the six lowest flags are set.
    EXPECT_EQ(classic.tooltipStyle, 63);
    // The map is keyed by the mode's name in the file, while the entry holds the parsed enum
    // value.
    EXPECT_EQ(classic.bonusClickModes.at(L"SHUFFLE")->mode, Solitaire::ClickMode::SHUFFLE);
    const Solitaire::Style& calm = *styles.at(L"CALM");
    EXPECT_FALSE(calm.newShadowMode);
    EXPECT_FALSE(calm.scaleOnMoving);
    EXPECT_FALSE(calm.rotateOnMoving);

    Solitaire::GameStyle& standard = *gameStyles.at(L"STANDARD");
    // Points are signed. Moving a card onto a goal pile and off again gives 10 - 15 = -5, so
    // shuttling one card back and forth cannot raise the score.
    EXPECT_FLOAT_EQ(standard.GetPoints(Solitaire::ScoreEvent::MOVE_ON_ZIEL), 10.0f);
    EXPECT_FLOAT_EQ(standard.GetPoints(Solitaire::ScoreEvent::MOVE_FROM_ZIEL), -15.0f);
    EXPECT_FLOAT_EQ(standard.GetPoints(Solitaire::ScoreEvent::TIME), -0.2f);
    EXPECT_FLOAT_EQ(standard.GetPoints(Solitaire::ScoreEvent::WIN), 250.0f);
    EXPECT_EQ(standard.GetMinMultipliersForBonus(), 2u);
    EXPECT_EQ(standard.GetComboSoundsStart(), 2u);
    EXPECT_EQ(standard.GetSoundCues(Solitaire::SoundEvent::TO_ZIEL).first, L"CARD_TO_GOAL");
    EXPECT_EQ(standard.GetSoundCues(Solitaire::SoundEvent::TO_ZIEL).second, L"CARD_PLACE");
    const Solitaire::GameStyle& relaxed = *gameStyles.at(L"RELAXED");
    EXPECT_FALSE(relaxed.GetAutoMultiplier());
    EXPECT_FLOAT_EQ(relaxed.GetPoints(Solitaire::ScoreEvent::TIME), 0.0f);
}
