/*
 * Checks how a card set is read from XML: sizes, colours, emitter names and families first, then
 * the drawing parameters of cards and piles. The plain tests parse a short text or start from an
 * empty node. Those on the CardFolder fixture name pictures such as HERZ_DAME, BACK, LOCK and
 * PILE, and check which picture ends up in which slot. Templates are placed behind the entries
 * that use them, so these tests fail if reading depends on the order of the elements.
 */
#include "game/solitaire/table/Kartenset.h"

#include "CardSetFixture.h"
#include "engine/anim/sprite/Animation2D.h"
#include "game/misc/particles/PartikelSpawnObject.h"

#include <gtest/gtest.h>

using CardSetTest::CardFolder;
using CardSetTest::Parse;

// One number fills a whole end and two numbers serve both ends. With three, the third becomes
// width and height of the large end.
TEST(Kartenset, DefaultSizeFillsBothEndsFromUpToFourNumbers)
{
    struct Case
    {
        const wchar_t* text;
        float small[2];
        float large[2];
        // Whether a line naming DEFAULT_SIZE is expected in the debug output.
        bool warns;
    } const cases[] = {
        {L"100 140", {100, 140}, {100, 140}, false},
        {L"80 120 100 150", {80, 120}, {100, 150}, false},
        {L"90", {90, 90}, {90, 90}, false},
        {L"80 120 100", {80, 120}, {100, 100}, false},
        // The piles divide by the card size: an end not above 0 keeps 88 x 128.
        {L"0 140 100 150", {88, 128}, {100, 150}, true},
        {L"80 120 -5", {80, 120}, {88, 128}, true},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case keeps one case's warning from counting for the next.
        TestSupport::DebugLines lines;
        const Solitaire::Kartenset set(Parse(std::wstring(L"<KARTENSET DEFAULT_SIZE=\"") + c.text + L"\"/>"));
        // Narrows the text character by character, which works because the cases hold ASCII only.
        const std::string label(c.text, c.text + wcslen(c.text));
        EXPECT_EQ(set.smallSize, cml::vector2f(c.small[0], c.small[1])) << label;
        EXPECT_EQ(set.largeSize, cml::vector2f(c.large[0], c.large[1])) << label;
        EXPECT_EQ(lines.Has("DEFAULT_SIZE"), c.warns) << label << lines.text;
    }
}

TEST(Kartenset, AnEmptyRootGivesEveryDefault)
{
    const Solitaire::Kartenset set{Engine::XML::Node()};
    EXPECT_EQ(set.smallSize, cml::vector2f(88, 128));
    EXPECT_EQ(set.offsetMultiplier, cml::vector2f(1, 1));
    EXPECT_EQ(set.markColor, Engine::ColorRGBA(1.0f, 1.0f, 0.0f, 1.0f));
    // The default selection colour is about half transparent: an alpha byte of 128 out of 255.
    EXPECT_FLOAT_EQ(set.selectColor1.a, 128.0f / 255.0f);
    EXPECT_TRUE(set.families.empty());
    EXPECT_TRUE(set.cardParams.empty());
    EXPECT_FALSE(set.useTextureCheck);
    EXPECT_EQ(set.emitterNames[Solitaire::Kartenset::TIP], L"TIPP_EMITTER");
    EXPECT_EQ(set.emitterNames[Solitaire::Kartenset::REMOVE_STAPEL], L"REMOVE_STAPEL_EMITTER");
}

TEST(Kartenset, AttributesSetEmittersColoursFamiliesAndTheTextureCheck)
{
    const Solitaire::Kartenset set(Parse(
        L"<KARTENSET VERSCHIEBUNG_MULT=\"2 3\" COLOR_MARK=\"80102030\" TIP_EMITTER=\"HINT\" UNKEYED_EMITTER=\"OPEN\" "
        L"USE_TEXTURE_CHECK=\"1\"><KARTENSET_SETS A=\"STANDARD\" B=\"CLASSIC\" C=\"ODD\"/></KARTENSET>"));
    EXPECT_EQ(set.offsetMultiplier, cml::vector2f(2, 3));
    // The text is read as hexadecimal digits, so "80102030" equals 0x80102030.
    EXPECT_EQ(set.markColor, Engine::ColorRGBA(0x80102030u));
    EXPECT_EQ(set.emitterNames[Solitaire::Kartenset::TIP], L"HINT");
    EXPECT_EQ(set.emitterNames[Solitaire::Kartenset::UNKEYED], L"OPEN");
    // An emitter that is not named in the element keeps its default name.
    EXPECT_EQ(set.emitterNames[Solitaire::Kartenset::UNLOCKED], L"UNLOCKED_EMITTER");
    // The attributes are taken in pairs: A and B form one family, while C has no partner and adds
    // none.
    ASSERT_EQ(set.families.size(), 1u);
    EXPECT_EQ(set.families[0].first, L"STANDARD");
    EXPECT_EQ(set.families[0].second, L"CLASSIC");
    EXPECT_TRUE(set.useTextureCheck);
}

TEST_F(CardFolder, CardEntriesNameTheirCardAndTakeTemplatesFromAnywhereInTheFile)
{
    TestSupport::DebugLines lines;
    const Solitaire::Kartenset set(CardSet(
        L"",
        L"<KARTEN_TEXTUR KARTEN_FARBE=\"HERZ\" KARTEN_WERT=\"DAME\" VORLAGE=\"LATE\" KARTEN_VERH=\"0.5\"/>"
        L"<KARTEN_TEXTUR KARTEN_FARBE=\"HERZ\" KARTEN_WERT=\"DAME\" VORLAGE=\"LATE\"/>"
        L"<KARTEN_TEXTUR KARTEN_FARBE=\"BONUS\" KARTEN_NR=\"2\" KARTEN_TEXTUR=\"BACK\" KARTEN_VERH=\"0.7\"/>"
        L"<KARTEN_TEXTUR KARTEN_FARBE=\"HERZ\"/>"
        L"<KARTEN_TEXTUR KARTEN_WERT=\"ASS\"/>"
        L"<KARTEN_TEXTUR KARTEN_FARBE=\"PIK\" KARTEN_WERT=\"ASS\" KARTEN_TEXTUR=\"HERZ_DAME\" MOTIONBLUR_BACK=\"BACK\" "
        L"LOCK_0=\"LOCK\" LOCK_2=\"LOCK\" KEY_0=\"NOWHERE\" SHADOW_0=\"NOWHERE\"><ADDITIONAL X=\"BACK\" Y=\"LOCK\"/>"
        L"</KARTEN_TEXTUR>"
        L"<KARTEN_TEXTUR_VORLAGE NAME=\"LATE\" KARTEN_FARBE=\"KARO\" KARTEN_WERT=\"ASS\" "
        L"KARTEN_TEXTUR=\"HERZ_DAME\" BACK=\"BACK\" MARK=\"LOCK\"><PARTIKEL_SPAWN_SHAPE/></KARTEN_TEXTUR_VORLAGE>"));

    // Six entries give three cards. The two for the queen share one key, and the entries with only
    // a colour or only a value are left out.
    ASSERT_EQ(set.cardParams.size(), 3u);
    const auto& queen = set.cardParams.at(L"HERZ_DAME");
    // The later entry of one card stays: its ratio is the face's own, 88 / 128.
    EXPECT_FLOAT_EQ(queen->aspectRatio, 0.6875f);
    ASSERT_TRUE(queen->front);
    EXPECT_EQ(queen->front->GetName(), L"HERZ_DAME");
    // Neither the entry nor its template names a blur picture, so the front serves for both sides.
    EXPECT_EQ(queen->motionBlur, queen->front);
    EXPECT_EQ(queen->motionBlurBack, queen->front);
    ASSERT_TRUE(queen->back);
    EXPECT_EQ(queen->back->GetName(), L"BACK");
    // Each entry owns its own copy of the template's spawn shape.
    const auto late = set.FindKartenDrawParamsVorlage(L"LATE");
    ASSERT_TRUE(late && late->spawnShape && queen->spawnShape);
    EXPECT_NE(queen->spawnShape, late->spawnShape);
    // Only a template with a card carries images of its own.
    EXPECT_EQ(late->cardName, L"KARO_ASS");
    // Template names are compared with their case.
    EXPECT_FALSE(set.FindKartenDrawParamsVorlage(L"late"));

    // A bonus card is keyed by its colour name and KARTEN_NR, here BONUS_2. Its KARTEN_VERH of 0.7
    // is used as the ratio.
    const auto& bonus = set.cardParams.at(L"BONUS_2");
    EXPECT_FLOAT_EQ(bonus->aspectRatio, 0.7f);
    EXPECT_EQ(bonus->front->GetName(), L"BACK");
    EXPECT_FALSE(bonus->back);

    const auto& ace = set.cardParams.at(L"PIK_ASS");
    EXPECT_EQ(ace->motionBlur, ace->front);
    EXPECT_EQ(ace->motionBlurBack->GetName(), L"BACK");
    // Numbered pictures are read up to the first gap: LOCK_1 is absent, so LOCK_2 is not reached.
    ASSERT_EQ(ace->locks.size(), 1u);
    EXPECT_TRUE(ace->locks.at(0));
    // A name without a picture still takes its number and holds an empty pointer, so the key
    // exists although nothing can be drawn for it.
    ASSERT_EQ(ace->keys.size(), 1u);
    EXPECT_FALSE(ace->keys.at(0));
    EXPECT_EQ(ace->additional.size(), 2u);
    // One line for the name in this set, however many entries name it.
    EXPECT_EQ(lines.Count("\"NOWHERE\""), 1u) << lines.text;
}

TEST_F(CardFolder, PileEntriesTakeTheirKindTheirSymbolsAndTheRatioOfTheirPicture)
{
    TestSupport::DebugLines lines;
    const Solitaire::Kartenset set(CardSet(
        L"",
        L"<STAPEL_TEXTUR STAPEL_TYP=\"NO_KIND\" STAPEL_TEXTUR=\"BACK\"/>"
        L"<STAPEL_TEXTUR STAPEL_TYP=\"VORRAT\" VORLAGE=\"FRAME\" ACCEPTS_FARBE_ALLE_SELBE_FARBE=\"LOCK\" "
        L"ACCEPTS_WERT_GROESSER_KOENIG=\"LOCK\" ACCEPTS_WERT_VORHERIGE=\"LOCK\"/>"
        L"<STAPEL_TEXTUR STAPEL_TYP=\"BASIS\" STAPEL_TEXTUR=\"BACK\" KARTEN_VERH=\"0.5\"/>"
        L"<STAPEL_TEXTUR STAPEL_TYP=\"ST_NULL\" STAPEL_TEXTUR=\"BACK\"/>"
        L"<STAPEL_TEXTUR_VORLAGE NAME=\"FRAME\" STAPEL_TYP=\"BASIS\" STAPEL_TEXTUR=\"PILE\"><PARTIKEL_SPAWN_SHAPE/></STAPEL_TEXTUR_VORLAGE>"));
    // Four entries give two piles: neither the unknown kind nor ST_NULL gets one.
    ASSERT_EQ(set.pileParams.size(), 2u);
    const auto& stock = set.pileParams.at(Solitaire::StapelTyp::VORRAT);
    ASSERT_TRUE(stock->pile);
    // The picture comes from the template, yet the entry keeps its own kind VORRAT over the
    // template's BASIS.
    EXPECT_EQ(stock->pile->GetName(), L"PILE");
    // Without KARTEN_VERH the ratio is that of the picture, 70 / 100.
    EXPECT_FLOAT_EQ(stock->aspectRatio, 0.7f);
    EXPECT_TRUE(stock->colourSymbols[Solitaire::AcceptFarbe::ALLE_SELBE_FARBE]);
    EXPECT_TRUE(stock->valueSymbols[Solitaire::AcceptWert::GROESSER_KOENIG]);
    // An alias never forms a key.
    EXPECT_FALSE(stock->valueSymbols[Solitaire::AcceptWert::WERT_TOP]);
    ASSERT_TRUE(stock->spawnShape);
    // As with cards, the spawn shape is a copy, so changing one pile's shape leaves the template
    // alone.
    EXPECT_NE(stock->spawnShape, set.FindKartenStapelDrawParamsVorlage(L"FRAME")->spawnShape);

    const auto& foundation = set.pileParams.at(Solitaire::StapelTyp::BASIS);
    // A ratio given in the entry wins over the one of the picture.
    EXPECT_FLOAT_EQ(foundation->aspectRatio, 0.5f);
    EXPECT_TRUE(lines.Has("NO_KIND")) << lines.text;
}
