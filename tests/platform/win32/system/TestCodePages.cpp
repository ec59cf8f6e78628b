/*
 * Checks the conversions between bytes and UTF-16 units for single-byte pages and UTF-8. Most
 * tests go through two helpers that ask for the size first and then convert into a string of just
 * that size; the others call the functions directly to see refusals, terminator counting and
 * writes into a larger buffer. Wide strings hold one UTF-16 unit per element, so a character
 * beyond U+FFFF takes two.
 */
#include "platform/win32/system/CodePages.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    std::wstring toWide(unsigned int codePage, const std::string& bytes)
    {
        // Without an output buffer the call only returns the number of units needed. A result of 0
        // gives an empty string, so a refused conversion looks the same as empty input.
        const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(needed), L'\0');
        if (needed > 0)
            MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), needed);
        return wide;
    }

    std::string toNarrow(unsigned int codePage, const std::wstring& wide, const char* defaultChar = nullptr,
                         bool* usedDefault = nullptr)
    {
        const int count = static_cast<int>(wide.size());
        // The flag goes to the size query as well as to the conversion, and the caller sees what
        // the last call made left in it.
        const int needed = WideCharToMultiByte(codePage, 0, wide.data(), count, nullptr, 0, defaultChar, usedDefault);
        std::string bytes(static_cast<size_t>(needed), '\0');
        if (needed > 0)
            WideCharToMultiByte(codePage, 0, wide.data(), count, bytes.data(), needed, defaultChar, usedDefault);
        return bytes;
    }

    std::string allBytes()
    {
        std::string bytes;
        // The counter is an int because an unsigned char would wrap before reaching 256. The
        // string starts with a zero byte, so it must be passed with its length.
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
        return bytes;
    }
}

TEST(CodePages, SingleBytePagesRoundTripEveryByte)
{
    // Page 0 is CP_ACP, the default ANSI page; the table test below expects a 1252 mapping from
    // it.
    for (const unsigned int codePage : {0u, 1252u, 850u, 28591u})
    {
        SCOPED_TRACE(codePage);
        const std::wstring wide = toWide(codePage, allBytes());
        // One unit per byte, and the zero byte at the front does not end the conversion.
        ASSERT_EQ(wide.size(), 256u);
        EXPECT_EQ(wide[0], L'\0');
        EXPECT_EQ(wide[0x41], L'A');
        EXPECT_EQ(toNarrow(codePage, wide), allBytes());
    }
}

TEST(CodePages, TablesMatchTheirPages)
{
    const struct
    {
        unsigned int codePage;
        unsigned char byte;
        wchar_t unit;
    } cases[] = {
        {1252, 0x80, 0x20AC},
        {1252, 0x9F, 0x0178},
        {1252, 0xE9, 0x00E9},
        {0, 0x8A, 0x0160},
        // The five bytes 1252 leaves undefined map to the C1 controls, as on Windows.
        {1252, 0x81, 0x0081},
        {1252, 0x8D, 0x008D},
        {1252, 0x8F, 0x008F},
        {1252, 0x90, 0x0090},
        {1252, 0x9D, 0x009D},
        {850, 0x81, 0x00FC},
        {850, 0x9F, 0x0192},
        {850, 0xB0, 0x2591},
        {850, 0xD5, 0x0131},
        {850, 0xFF, 0x00A0},
        {28591, 0x80, 0x0080},
        {28591, 0xFF, 0x00FF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.codePage << " byte " << int(c.byte));
        EXPECT_EQ(toWide(c.codePage, std::string(1, static_cast<char>(c.byte))), std::wstring(1, c.unit));
    }
}

TEST(CodePages, MissingCharactersTakeTheDefaultCharacter)
{
    bool usedDefault = false;
    const char blank = ' ';
    // U+0100 is in none of the pages; a surrogate pair is one missing character.
    const std::wstring text = {L'a', 0x0100, 0xD83D, 0xDE00, L'b'};
    // Five units give four bytes: one blank for U+0100 and one for the whole surrogate pair.
    EXPECT_EQ(toNarrow(1252, text, &blank, &usedDefault), "a  b");
    EXPECT_TRUE(usedDefault);
    // With no default given, the page's own question mark stands in.
    EXPECT_EQ(toNarrow(850, text), "a??b");

    // Starts out true so that the check below proves the call clears the flag when nothing was
    // replaced.
    usedDefault = true;
    EXPECT_EQ(toNarrow(1252, L"ab", &blank, &usedDefault), "ab");
    EXPECT_FALSE(usedDefault);
}

TEST(CodePages, Utf8DecodesToUtf16WithSurrogatePairs)
{
    EXPECT_EQ(toWide(CP_UTF8, "A\xC3\xA9\xE2\x82\xAC"), (std::wstring{L'A', 0x00E9, 0x20AC}));
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(toWide(CP_UTF8, "\xF0\x9F\x98\x80"), (std::wstring{0xD83D, 0xDE00}));
    // U+10FFFF, the highest code point, gives the last possible pair.
    EXPECT_EQ(toWide(CP_UTF8, "\xF4\x8F\xBF\xBF"), (std::wstring{0xDBFF, 0xDFFF}));
    EXPECT_EQ(toWide(CP_UTF8, std::string("a\0b", 3)), (std::wstring{L'a', L'\0', L'b'}));
}

TEST(CodePages, InvalidUtf8BecomesReplacementCharacters)
{
    // A sequence cut short after a valid start costs one replacement, while bytes that cannot
    // begin a valid sequence cost one each. So E2 82 gives one, but ED A0 80 gives three, because
    // A0 may not follow ED. The literals are split before "a" since a hex escape would take it as
    // another digit.
    const struct
    {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {"\xFF", {0xFFFD}}, // never a lead byte
        {"\x80"
         "a",
         {0xFFFD, L'a'}}, // stray continuation
        {"\xC3"
         "a",
         {0xFFFD, L'a'}},                                       // broken off, the next byte survives
        {"\xE2\x82", {0xFFFD}},                                 // truncated at the end: one replacement
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                         // overlong form
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},             // an encoded surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // beyond U+10FFFF
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(toWide(CP_UTF8, c.bytes), c.expected);
    }
}

TEST(CodePages, Utf8EncodesPairsAndReplacesLoneSurrogates)
{
    EXPECT_EQ(toNarrow(CP_UTF8, {L'A', 0x00E9, 0xD83D, 0xDE00}), "A\xC3\xA9\xF0\x9F\x98\x80");
    // A low surrogate with no high one before it becomes U+FFFD, EF BF BD in UTF-8, and the x
    // after it is kept.
    EXPECT_EQ(toNarrow(CP_UTF8, {0xDC00, L'x'}), "\xEF\xBF\xBDx");
}

TEST(CodePages, RefusesWhatWindowsRefuses)
{
    // Room for four units or bytes, so the five-character inputs below are one too long. A return
    // of 0 means refusal.
    wchar_t wide[4] = {};
    char bytes[4] = {};
    const char blank = ' ';
    EXPECT_EQ(MultiByteToWideChar(932, 0, "a", 1, wide, 4), 0);                        // unknown page
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a", 0, wide, 4), 0);                       // nothing to convert
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcde", 5, wide, 4), 0);                   // does not fit
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", 1, bytes, 4, &blank, nullptr), 0); // no default for UTF-8
    EXPECT_EQ(WideCharToMultiByte(1252, 0, L"abcde", 5, bytes, 4, nullptr, nullptr), 0);
}

TEST(CodePages, MinusOneCountsTheTerminatingZero)
{
    wchar_t wide[8] = {};
    // With -1 the length comes from the terminator, which is converted and counted too: two
    // letters and the zero make 3.
    ASSERT_EQ(MultiByteToWideChar(1252, 0, "ab", -1, wide, 8), 3);
    EXPECT_EQ(std::wstring(wide), L"ab");
    char bytes[8] = {};
    ASSERT_EQ(WideCharToMultiByte(1252, 0, L"ab", -1, bytes, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(bytes), "ab");
}

// A buffer with room for one unit per byte is decoded into directly; the result must be the one
// the size query promised, broken and four-byte sequences included.
TEST(CodePages, DecodingIntoARoomyBufferGivesWhatTheSizeQueryPromised)
{
    const std::string samples[] = {"plain", "Schildkr\xC3\xB6te \xE2\x80\x93 \xF0\x9F\x80\x84!", "cut \xE2\x80",
                                   "\xC0\xAF lone \x80 and \xED\xA0\x80", allBytes()};
    // 65001 is UTF-8. The single-byte pages read the same samples as one unit per byte, whatever
    // sequences they hold.
    for (const unsigned int codePage : {65001u, 1252u, 850u})
    {
        for (const std::string& bytes : samples)
        {
            // UTF-8 never yields more units than it has bytes, as even four bytes give only two.
            // The two spare units and the # filling make any write past the result visible.
            std::wstring roomy(bytes.size() + 2, L'#');
            const int written = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                    roomy.data(), static_cast<int>(roomy.size()));
            const std::wstring expected = toWide(codePage, bytes);
            EXPECT_EQ(roomy.substr(0, static_cast<size_t>(written)), expected) << codePage << " " << bytes;
            // Past the reported length only the filling may be left, so a decoder must not use the
            // spare room as scratch space.
            EXPECT_EQ(roomy.substr(static_cast<size_t>(written)).find_first_not_of(L'#'), std::wstring::npos);
        }
    }
}
