/*
 * Checks the enumerations of the table files: that their declarations parse, and how names,
 * aliases, numbers and flag lists are read and written. Two helpers wrap a text in an element and
 * read it back, so that a whole conversion fits into one table row. The last test reads from a
 * parsed document instead, because it also checks the line number in the warnings.
 */
#include "game/solitaire/table/SolitaireTableEnums.h"
#include "game/solitaire/table/TableFileValues.h"

#include "support/DebugLines.h"
#include "support/EnumTableCheck.h"
#include "support/XMLElement.h"

#include <gtest/gtest.h>

namespace
{
    using TableEnumerations =
        std::tuple<Solitaire::StapelCheck, Solitaire::ZielStapel, Solitaire::StapelTyp, Solitaire::KartenStatus,
                   Solitaire::KartenWert, Solitaire::KartenFarbe, Solitaire::AcceptFarbe, Solitaire::AcceptWert,
                   Solitaire::WrapWert, Solitaire::ClickFlags, Solitaire::RestHolen, Solitaire::SoundEvent,
                   Solitaire::ScoreEvent, Solitaire::BonusType, Solitaire::ClickMode, Solitaire::AnordnungUse,
                   Solitaire::KartenChange, Solitaire::MarkFlags>;

    // Returns the number behind the value, so that rows for different enumerations fit one table.
    template <typename E>
    int32_t readEnum(const std::wstring& text)
    {
        typename E::Enumeration value{};
        Solitaire::TableFile::ReadEnum<E>(TestSupport::Element(L"STAPEL", {{L"KEY", text}}), L"KEY", value);
        return value;
    }

    template <typename E>
    int32_t readFlags(const std::wstring& text)
    {
        // Starts with every bit set, so a reader that only added flags to the old value would be
        // caught; "!MOVEABLE" has to give 0.
        typename E::Enumeration value = typename E::Enumeration(-1);
        Solitaire::TableFile::ReadFlags<E>(TestSupport::Element(L"STAPEL", {{L"KEY", text}}), L"KEY", value);
        return value;
    }
}

TEST(SolitaireTableEnums, EveryDeclarationParsesAndRoundTrips)
{
    // The count guards the list above: adding or removing an enumeration there means changing this
    // number too.
    static_assert(std::tuple_size_v<TableEnumerations> == 18);
    // The null pointer only carries the tuple type, from which the check takes its list of
    // enumerations.
    EnumTableCheck::CheckAll(static_cast<TableEnumerations*>(nullptr));
    static_assert(Solitaire::AcceptWert::KLEINER_ASS == 23 && Solitaire::AcceptWert::GROESSER_KOENIG == 48);
    static_assert(Solitaire::AcceptWert::AW_NULL == 49 && Solitaire::AcceptWert::VORHERIGE == 19);
    static_assert(Solitaire::SoundEvent::NONE == 37 && Solitaire::ScoreEvent::ENDE == 17);
    EXPECT_STREQ(Solitaire::ZielStapel::DeclarationText, "NEIN=0, ZIEL = 1,END = 2");
}

TEST(SolitaireTableEnums, FilesReadNamesAliasesNumbersAndFlagListsAsWritten)
{
    // Flag words apply from left to right. CARD_COLOR_VALUE is 1 and ACCEPTS is 4, which make 5; a
    // following !CARD_COLOR_VALUE takes the 1 away again and leaves 4. Extra blanks do no harm,
    // and the unknown NOPE adds 16 to the 2 of MOVEABLE.
    const struct
    {
        int32_t read;
        int32_t expected;
    } cases[] = {
        {readEnum<Solitaire::StapelTyp>(L"WASTE"), 1},
        {readEnum<Solitaire::StapelTyp>(L"STOCK"), 0},
        {readEnum<Solitaire::StapelTyp>(L"DISCARD"), 5},
        {readEnum<Solitaire::AcceptFarbe>(L"ALLE_WECHSEL"), 9},
        {readEnum<Solitaire::AcceptFarbe>(L"ALLE_WECHSEL_FARBE"), 9},
        {readEnum<Solitaire::AcceptWert>(L"VORHERIGE"), 19},
        {readEnum<Solitaire::AcceptWert>(L"STAPEL_MINUS"), 16},
        // A declared number is taken; any other falls back to the name that sorts last.
        {readEnum<Solitaire::StapelTyp>(L"7"), 7},
        {readEnum<Solitaire::StapelTyp>(L"99"), 9},
        {readEnum<Solitaire::ClickFlags>(L"99"), 8},
        {readFlags<Solitaire::ClickFlags>(L"AUFDECKEN MAKE_AUTOTIP"), 33},
        {readFlags<Solitaire::TooltipStyle>(L"CARD_COLOR_VALUE  ACCEPTS"), 5},
        {readFlags<Solitaire::TooltipStyle>(L"CARD_COLOR_VALUE ACCEPTS !CARD_COLOR_VALUE"), 4},
        {readFlags<Solitaire::TooltipStyle>(L"!ACCEPTS MOVEABLE"), 2},
        {readFlags<Solitaire::TooltipStyle>(L"!MOVEABLE"), 0},
        {readFlags<Solitaire::TooltipStyle>(L"MOVEABLE NOPE"), 2 | 16},
        {readFlags<Solitaire::KartenStatus>(L"NONE VERSTECKT "), 1},
    };
    // The index identifies a failing row, as the rows hold no text of their own.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].read, cases[i].expected) << "case " << i;
}

TEST(SolitaireTableEnums, WrittenNamesSkipAliasesAndTakeTheLastOfSharedValues)
{
    // An alias is good for reading only: WASTE and MUELL share one value, and MUELL is the name
    // written.
    EXPECT_EQ(Solitaire::StapelTyp::ToString(Solitaire::StapelTyp::WASTE), L"MUELL");
    EXPECT_EQ(Solitaire::StapelTyp::ToString(Solitaire::StapelTyp::STOCK), L"VORRAT");
    EXPECT_EQ(Solitaire::AcceptFarbe::ToString(Solitaire::AcceptFarbe::FARBE_TOP), L"FARBE_TOP");
    EXPECT_EQ(Solitaire::AcceptWert::ToString(Solitaire::AcceptWert::WERT_TOP), L"WERT_TOP");
    EXPECT_EQ(Solitaire::KartenStatus::ToString(Solitaire::KartenStatus::VERDECKT), L"VERSTECKT");
    // The written list ends with a blank and includes the name for 0. The reading test above takes
    // this very text back as 1.
    EXPECT_EQ(Solitaire::KartenStatus::FlagsToString(Solitaire::KartenStatus::VERDECKT), L"NONE VERSTECKT ");
}

TEST(SolitaireTableEnums, OnlyAnUnknownWordIsReportedWithFileLineKeyAndText)
{
    Engine::XML::Node document;
    ASSERT_TRUE(document.Deserialize(L"<ROOT>\n<STAPEL A=\"WASTE\" B=\"5\" C=\"MUELLL\" D=\"AUFDECKEN !xMULT\" "
                                     L"E=\"AUFDECKEN BOGUS\"/>\n</ROOT>",
                                     false, true));
    // The element stands on the second line of the text, which the warnings have to name.
    const Engine::XML::Node& pile = *document.FindChild(L"STAPEL");
    TestSupport::DebugLines lines;
    Solitaire::StapelTyp::Enumeration type{};
    Solitaire::ClickFlags::Enumeration flags{};
    // An alias, a declared number and a negated flag are all valid input and must leave the output
    // empty.
    Solitaire::TableFile::ReadEnum<Solitaire::StapelTyp>(pile, L"A", type);
    Solitaire::TableFile::ReadEnum<Solitaire::StapelTyp>(pile, L"B", type);
    Solitaire::TableFile::ReadFlags<Solitaire::ClickFlags>(pile, L"D", flags);
    EXPECT_TRUE(lines.text.empty()) << lines.text;

    // A word that is no number reads as 0, which both declare.
    type = Solitaire::StapelTyp::BONUS;
    // The result tells whether the key is present, not whether its word is known. Starting from
    // BONUS shows that the value is really overwritten.
    EXPECT_TRUE(Solitaire::TableFile::ReadEnum<Solitaire::StapelTyp>(pile, L"C", type));
    EXPECT_EQ(type, Solitaire::StapelTyp::VORRAT);
    EXPECT_TRUE(Solitaire::TableFile::ReadFlags<Solitaire::ClickFlags>(pile, L"E", flags));
    EXPECT_EQ(flags, Solitaire::ClickFlags::AUFDECKEN);
    // One line for each of the two attributes with an unknown word.
    EXPECT_EQ(lines.Count("WAR"), 2u) << lines.text;
    EXPECT_TRUE(lines.Has("C \"MUELLL\"")) << lines.text;
    EXPECT_TRUE(lines.Has("E \"AUFDECKEN BOGUS\"")) << lines.text;
    EXPECT_TRUE(lines.Has("line 2")) << lines.text;

    type = Solitaire::StapelTyp::BONUS;
    // A missing key returns false and leaves the value as it was, so a caller can set its default
    // beforehand.
    EXPECT_FALSE(Solitaire::TableFile::ReadEnum<Solitaire::StapelTyp>(pile, L"MISSING", type));
    EXPECT_EQ(type, Solitaire::StapelTyp::BONUS);
}
