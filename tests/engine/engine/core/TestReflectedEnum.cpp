/*
 * Exercises enums whose declaration also survives as text, from which tables of names and values
 * are built. ParseEnumEntry takes a single piece apart, and ParseEnumNameValues and
 * ParseEnumValueNames apply the same counting rule to a whole declaration, one keyed by name and
 * the other by value. On top of that, FromString, ToString and the flag functions convert between
 * text and values. The enums declared first supply shared values, prefixes, aliases and gaps,
 * where the modes and fallbacks make a difference.
 */
#include "engine/engine/core/ReflectedEnum.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{
    ENGINE_REFLECTED_ENUM(Buttons, Plain, LEFT = 0, RIGHT, MIDDLE, MB_4, MB_5, MB_6, MB_7, MB_8, END);
    // Counting goes on from WHEEL = 2, so W is 3 and D is 7. The last two names return to 0 and 1
    // and thereby share the values of X and Y.
    ENGINE_REFLECTED_ENUM(Axes, Plain, X,Y,Z = 2,WHEEL = 2,W,A,B,C,D,XBOX_LSTICK_X = 0,XBOX_LSTICK_Y = 1);
    ENGINE_REFLECTED_ENUM(FileSystems, Plain, NATIVE,GOB,ZIP,OTHER,END = 0xff);
    ENGINE_REFLECTED_ENUM(Culling, Plain, NONE = 1, FRONT = 2, BACK = 3);
    ENGINE_REFLECTED_ENUM(Tri, ShortNames, T_FALSE = -1, T_NONE = 0, T_TRUE = 1);
    ENGINE_REFLECTED_ENUM(Channels, ShortNames, POSITION_X = 1,POSITION_Y = 2,POSITION_Z = 4, POSITION = 7, DIRECTION_X = 8);
    ENGINE_REFLECTED_ENUM(Piles, Aliases, VORRAT, MUELL, BASIS, ST_NULL, STOCK = VORRAT, WASTE = MUELL);
    ENGINE_REFLECTED_ENUM(Usage, Plain, NONE = 0, GPU_READ = 1, GPU_WRITE = 2, GPU_READ_WRITE = 3, CPU_READ = 4, CPU_WRITE = 8, CPU_READ_WRITE = 12, DYNAMIC = 16);
    ENGINE_REFLECTED_ENUM(WriteMask, Plain, RED = 1,GREEN = 2,BLUE = 4,ALPHA = 8,ALL = 15);

    using Words = std::vector<std::wstring>;
}

TEST(ReflectedEnum, TheDeclarationGivesEnumeratorsAndText)
{
    static_assert(Buttons::END == 8);
    static_assert(Axes::W == 3 && Axes::A == 4);
    static_assert(FileSystems::END == 255);
    static_assert(Piles::STOCK == Piles::VORRAT);
    EXPECT_STREQ(FileSystems::DeclarationText, "NATIVE,GOB,ZIP,OTHER,END = 0xff");
    EXPECT_STREQ(Buttons::DeclarationText, "LEFT = 0, RIGHT, MIDDLE, MB_4, MB_5, MB_6, MB_7, MB_8, END");
}

TEST(ReflectedEnum, TablesFollowTheCounterRule)
{
    const Engine::EnumNameValues names =
        Engine::ParseEnumNameValues("LEFT = 0, RIGHT, MIDDLE, MB_4, END", false, false);
    EXPECT_EQ(names, (Engine::EnumNameValues{{L"LEFT", 0}, {L"RIGHT", 1}, {L"MIDDLE", 2}, {L"MB_4", 3}, {L"END", 4}}));
    // The counter continues from a hexadecimal value as well: 0x30, 0x31, 0x32.
    EXPECT_EQ(Engine::ParseEnumNameValues("VKC_0 = 0x30,VKC_1,VKC_2", false, false).at(L"VKC_2"), 0x32);
    EXPECT_EQ(Engine::ParseEnumNameValues("NEIN=0, ZIEL = 1,END = 2", false, false).at(L"NEIN"), 0);
}

TEST(ReflectedEnum, LastNameOfASharedValueIsWritten)
{
    // X and XBOX_LSTICK_X are both 0, and the one declared later is written. Reading accepts
    // either name, and an undeclared value such as 42 is written as an empty string.
    EXPECT_EQ(Axes::ToString(Axes::X), L"XBOX_LSTICK_X");
    EXPECT_EQ(Axes::ToString(Axes::Z), L"WHEEL");
    EXPECT_EQ(Axes::FromString(L"Y"), 1);
    EXPECT_EQ(Axes::ToString(Axes::Enumeration(42)), L"");
}

TEST(ReflectedEnum, ValueTextsAreDecimalHexadecimalOrAliases)
{
    const struct
    {
        const wchar_t* entry;
        int32_t expected;
        const wchar_t* name;
    } cases[] = {
        {L"A = -1", -1, L"A"},
        {L"B=4096", 4096, L"B"},
        {L"C = 0xff", 255, L"C"},
        {L"D = 0X0C", 12, L"D"},
        {L"E = 12x", 0x12, L"E"}, // an x anywhere means base 16
        {L"F = 0xFFFFFFFF", -1, L"F"},
        {L"G = junk", 0, L"G"},
        {L"H = 7abc", 7, L"H"},
        {L"I", 5, L"I"}, // no value: keeps the counter
        {L" = 3", 3, L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.entry)));
        std::wstring entry = c.entry;
        int32_t value = 5;
        // The value goes in as the running counter, here 5, and comes out as the entry's value,
        // while the entry itself is cut down to its name.
        EXPECT_TRUE(Engine::ParseEnumEntry(entry, value, nullptr));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(entry, c.name);
    }

    const Engine::EnumNameValues known = {{L"VORRAT", 0}};
    std::wstring entry = L"STOCK = VORRAT";
    int32_t value = 9;
    // VORRAT is found among the known names, so the value becomes 0 in place of the counter's 9,
    // and the false result marks the entry as an alias.
    EXPECT_FALSE(Engine::ParseEnumEntry(entry, value, &known));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(entry, L"STOCK");
}

TEST(ReflectedEnum, MalformedDeclarationsStillParse)
{
    // An empty piece is an entry with an empty name; a name given twice keeps its last value.
    const Engine::EnumNameValues names = Engine::ParseEnumNameValues("A,,B,A = 7,", false, false);
    // The pieces count as A 0, empty 1, B 2, A 7 and empty 8. Both empty pieces share one key, so
    // 8 replaces 1 just as 7 replaces 0 for A.
    EXPECT_EQ(names, (Engine::EnumNameValues{{L"", 8}, {L"A", 7}, {L"B", 2}}));
}

TEST(ReflectedEnum, TheCounterWrapsAtTheTopOfTheRange)
{
    // Counting on from the largest value must stay defined (the sanitizer tree checks it) in
    // both tables; a hexadecimal value at the top wraps the same way.
    const char* const declaration = "TOP = 2147483647, NEXT, HEX = 0xFFFFFFFF, AFTER";
    const Engine::EnumNameValues names = Engine::ParseEnumNameValues(declaration, false, false);
    EXPECT_EQ(names.at(L"NEXT"), INT32_MIN);
    // 0xFFFFFFFF is stored as -1, so the next name gets 0.
    EXPECT_EQ(names.at(L"AFTER"), 0);
    const Engine::EnumValueNames values = Engine::ParseEnumValueNames(declaration, nullptr);
    EXPECT_EQ(values.at(INT32_MIN), L"NEXT");
    EXPECT_EQ(values.at(INT32_MAX), L"TOP");
    EXPECT_EQ(values.at(0), L"AFTER");
}

TEST(ReflectedEnum, StripEnumPrefix)
{
    const struct
    {
        const wchar_t* name;
        bool result;
        const wchar_t* stripped;
    } cases[] = {
        {L"T_FALSE", true, L"FALSE"}, {L"VKC_OEM_PLUS", true, L"OEM_PLUS"}, {L"VKC_0", true, L"0"},
        {L"NONE", false, L"NONE"},    {L"TRAILING_", false, L""},
    };
    for (const auto& c : cases)
    {
        std::wstring name = c.name;
        // The name is cut in place behind its first underscore, and the result tells whether a
        // usable short name came out: NONE has no underscore and stays whole, TRAILING_ is cut to
        // nothing, and both give false.
        EXPECT_EQ(Engine::StripEnumPrefix(name), c.result) << c.name;
        EXPECT_EQ(name, c.stripped);
    }
}

TEST(ReflectedEnum, FromStringFallsBackToZeroOrTheLastName)
{
    // A declared name is matched first, then the text is read as a decimal number, which counts
    // only if some name has that value.
    EXPECT_EQ(FileSystems::FromString(L"GOB"), FileSystems::GOB);
    EXPECT_EQ(FileSystems::FromString(L"255"), FileSystems::END);
    EXPECT_EQ(FileSystems::FromString(L" 2"), FileSystems::ZIP);
    // Not declared: the name that sorts last, ZIP.
    EXPECT_EQ(FileSystems::FromString(L"7"), FileSystems::ZIP);
    // No number reads as 0, which is declared.
    EXPECT_EQ(FileSystems::FromString(L"bogus"), FileSystems::NATIVE);
    EXPECT_EQ(FileSystems::FromString(L"gob"), FileSystems::NATIVE);
    // Decimal reading stops at the x, so this yields 0 and not 16.
    EXPECT_EQ(FileSystems::FromString(L"0x10"), FileSystems::NATIVE);
    EXPECT_EQ(FileSystems::FromString(L""), FileSystems::NATIVE);
    // 0 is not declared: NONE sorts last.
    EXPECT_EQ(Culling::FromString(L"bogus"), Culling::NONE);
    EXPECT_EQ(Culling::FromString(L"3"), Culling::BACK);
    EXPECT_EQ(Usage::FromString(L" 12"), Usage::CPU_READ_WRITE);
}

TEST(ReflectedEnum, NumbersIgnoreTheUsersLocale)
{
    // A locale that groups every digit with commas would read "1,2" as 12.
    struct CommaGrouping : std::numpunct<wchar_t>
    {
        wchar_t do_thousands_sep() const override { return L','; }
        std::string do_grouping() const override { return "\1"; }
    };
    // The locale takes ownership of the facet, so nothing has to delete it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaGrouping));
    // Reading stops at the comma and gives 1; taken as 12 it would have been CPU_READ_WRITE.
    EXPECT_EQ(Usage::FromString(L"1,2"), Usage::GPU_READ);
    EXPECT_EQ(FileSystems::FromString(L"255"), FileSystems::END);
    // The global locale belongs to the whole process, so it is put back for the tests that follow.
    std::locale::global(previous);
}

TEST(ReflectedEnum, ShortNamesAreAlsoAccepted)
{
    EXPECT_EQ(Tri::FromString(L"TRUE"), Tri::T_TRUE);
    EXPECT_EQ(Tri::FromString(L"T_FALSE"), Tri::T_FALSE);
    EXPECT_EQ(Tri::FromString(L"NONE"), Tri::T_NONE);
    EXPECT_EQ(Tri::ToString(Tri::T_TRUE), L"T_TRUE");
    // The value 2 is not declared, so the name that sorts last, T_TRUE, supplies the result.
    EXPECT_EQ(Tri::FromString(L"2"), Tri::T_TRUE);
    // X is taken by POSITION_X; the later DIRECTION_X does not displace it.
    EXPECT_EQ(Channels::FromString(L"X"), Channels::POSITION_X);
    EXPECT_EQ(Channels::FromString(L"DIRECTION_X"), Channels::DIRECTION_X);
}

TEST(ReflectedEnum, AliasesAreReadButNeverWritten)
{
    EXPECT_EQ(Piles::FromString(L"STOCK"), Piles::VORRAT);
    EXPECT_EQ(Piles::FromString(L"WASTE"), Piles::MUELL);
    // STOCK has the same value and comes later, yet the original name is written, unlike in a
    // Plain enum, where the last name wins.
    EXPECT_EQ(Piles::ToString(Piles::VORRAT), L"VORRAT");
    EXPECT_EQ(Piles::ToString(Piles::ST_NULL), L"ST_NULL");
}

TEST(ReflectedEnum, FlagsAreWrittenAsNamesEachFollowedByABlank)
{
    // A name is written when all its bits are set: 5 is 1 + 4, so CPU_READ_WRITE, which is 12, is
    // left out. NONE has no bits and therefore always fits.
    EXPECT_EQ(Usage::FlagsToString(Usage::Enumeration(5)), L"NONE GPU_READ CPU_READ ");
    EXPECT_EQ(Usage::FlagsToList(Usage::Enumeration(3)),
              (Words{L"NONE", L"GPU_READ", L"GPU_WRITE", L"GPU_READ_WRITE"}));
    EXPECT_EQ(WriteMask::FlagsToString(WriteMask::Enumeration(0)), L"");
    EXPECT_EQ(WriteMask::FlagsToString(WriteMask::ALL), L"RED GREEN BLUE ALPHA ALL ");
}

TEST(ReflectedEnum, FlagListsSetAndClearInOrder)
{
    EXPECT_EQ(Usage::FlagsFromList({L"!GPU_READ"}), 0);
    // Words apply from left to right, starting at 0: 3 without bit 1 leaves 2. In the reverse
    // order below, clearing comes first and has nothing to clear, so 3 remains.
    EXPECT_EQ(Usage::FlagsFromList({L"GPU_READ_WRITE", L"!GPU_READ"}), Usage::GPU_WRITE);
    EXPECT_EQ(Usage::FlagsFromList({L"!GPU_READ", L"GPU_READ_WRITE"}), Usage::GPU_READ_WRITE);
    EXPECT_EQ(Usage::FlagsFromString(L"  CPU_READ  DYNAMIC "), Usage::CPU_READ | Usage::DYNAMIC);
    EXPECT_EQ(WriteMask::FlagsFromString(L"ALL !ALPHA"), WriteMask::RED | WriteMask::GREEN | WriteMask::BLUE);
    // An unknown word takes the same fallback: RED is the value of the last name in order.
    EXPECT_EQ(WriteMask::FlagsFromList({L"bogus"}), WriteMask::RED);
    EXPECT_EQ(WriteMask::FlagsFromString(L""), 0);
}

TEST(ReflectedEnum, FlagsRoundTripAsFarAsNamesCoverThem)
{
    // The five single-bit flags add up to 31, so the loop meets each combination. For 5 the text
    // holds NONE, GPU_READ and CPU_READ, which read back as 0 | 1 | 4.
    for (int32_t flags = 0; flags < 32; ++flags)
        EXPECT_EQ(Usage::FlagsFromString(Usage::FlagsToString(Usage::Enumeration(flags))), flags) << flags;
    // A bit no name covers is lost.
    EXPECT_EQ(Usage::FlagsFromString(Usage::FlagsToString(Usage::Enumeration(32 | 4))), 4);
}
