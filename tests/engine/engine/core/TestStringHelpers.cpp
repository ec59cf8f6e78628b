/*
 * Feeds fixed texts to the engine's string helpers and compares the results: code page conversion,
 * trimming, splitting, searching, replacing, case mapping, blending and escaping for logs. The
 * tests are independent of each other and share no data. Wide texts are treated as UTF-16 units
 * throughout, so a character beyond U+FFFF is written as two surrogates whatever the size of
 * wchar_t. One test changes the process locale and puts it back.
 */
#include "engine/engine/core/PrintableExcerpt.h"
#include "engine/engine/core/StringHelpers.h"

#include <gtest/gtest.h>

#include <clocale>

using Engine::NoPieceLimit;
using Pieces = std::vector<std::wstring>;

TEST(StringHelpers, ToWideAndToNarrowRoundTripEachPage)
{
    // Uses letters that all the listed pages can represent; otherwise the round trip would lose
    // something.
    const std::wstring latin = L"Gr\u00FC\u00DFe \u00E9t\u00E9";
    for (const unsigned int codePage : {0u, 1252u, 850u, 28591u, 65001u})
    {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(Engine::ToWide(Engine::ToNarrow(latin, codePage), codePage), latin);
    }
    // The same letter becomes a different byte in each page, so a conversion that ignored its page
    // argument would fail here.
    EXPECT_EQ(Engine::ToNarrow(L"\u00E9", 1252), "\xE9");
    EXPECT_EQ(Engine::ToNarrow(L"\u00E9", 850), "\x82");
    // Page 0 reads byte 0x80 as the euro sign, just as 1252 does.
    EXPECT_EQ(Engine::ToWide("\x80", 0), L"\u20AC");
    // The length is given because a plain literal would end at the zero, which the conversion has
    // to carry through.
    EXPECT_EQ(Engine::ToWide(std::string("a\0b", 3), 0), std::wstring(L"a\0b", 3));
}

// Page 1252 assigns no character to these five bytes. They become code points of the same value,
// U+0081 and so on, and turn back into the same bytes.
TEST(StringHelpers, UndefinedBytesOf1252SurviveARoundTrip)
{
    const std::string undefined = "\x81\x8D\x8F\x90\x9D";
    const std::wstring wide = Engine::ToWide(undefined, 1252);
    EXPECT_EQ(wide, (std::wstring{0x81, 0x8D, 0x8F, 0x90, 0x9D}));
    EXPECT_EQ(Engine::ToNarrow(wide, 1252), undefined);
}

TEST(StringHelpers, ToNarrowWritesABlankForWhatThePageLacks)
{
    EXPECT_EQ(Engine::ToNarrow(L"a\u0100b", 1252), "a b");
    // A surrogate pair is one character and leaves one blank, not two.
    EXPECT_EQ(Engine::ToNarrow({L'x', 0xD83D, 0xDE00}, 0), "x ");
}

TEST(StringHelpers, ToNarrowProducesUtf8)
{
    // A long text whose every unit takes three bytes in UTF-8 outgrows "length + 64".
    const std::wstring euros(200, L'\u20AC');
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += "\xE2\x82\xAC";
    EXPECT_EQ(Engine::ToNarrow(euros, 65001), expected);
    // The pair has to be joined into one four-byte sequence instead of two sequences of three
    // bytes.
    EXPECT_EQ(Engine::ToNarrow({L'a', 0xD83D, 0xDE00}, 65001), "a\xF0\x9F\x98\x80");
}

TEST(StringHelpers, ToWideDecodesUtf8IntoSurrogatePairsAndReplacements)
{
    EXPECT_EQ(Engine::ToWide("\xF0\x9F\x98\x80!", 65001), (std::wstring{0xD83D, 0xDE00, L'!'}));
    // The literal is split because a hex escape takes in all hex digits that follow, and the b
    // would be read as one of them.
    EXPECT_EQ(Engine::ToWide("a\xFF"
                             "b",
                             65001),
              L"a\uFFFDb");
}

// A page the helpers do not know gives an empty text, the same result as empty input, so a caller
// can not tell the two apart by the result alone.
TEST(StringHelpers, ConversionsWithAnUnknownPageOrNoTextAreEmpty)
{
    EXPECT_EQ(Engine::ToWide("abc", 932), L"");
    EXPECT_EQ(Engine::ToNarrow(L"abc", 12345), "");
    EXPECT_EQ(Engine::ToWide("", 0), L"");
    EXPECT_EQ(Engine::ToNarrow(L"", 65001), "");
}

TEST(StringHelpers, TrimBlanksRemovesOnlyTheFourBlanks)
{
    std::wstring text = L" \t\r\n";
    Engine::TrimBlanks(text);
    EXPECT_EQ(text, L"");

    text = L"\n a b\t ";
    Engine::TrimBlanks(text);
    EXPECT_EQ(text, L"a b");

    // The no-break space and the form feed are not among the four blanks and stay; a general
    // whitespace test would remove the form feed.
    text = L"\u00A0a\f";
    Engine::TrimBlanks(text);
    EXPECT_EQ(text, L"\u00A0a\f");
}

TEST(StringHelpers, TrimCharTrimsTheChosenEnds)
{
    EXPECT_EQ(Engine::TrimChar(L"--a-b--", L'-', true, true), L"a-b");
    // The first flag is for the front and the second for the end.
    EXPECT_EQ(Engine::TrimChar(L"--a--", L'-', true, false), L"a--");
    EXPECT_EQ(Engine::TrimChar(L"--a--", L'-', false, true), L"--a");
    EXPECT_EQ(Engine::TrimChar(L"----", L'-', true, true), L"");
}

TEST(StringHelpers, SplitDropsEmptyPiecesAndKeepsDelimitersOnRequest)
{
    EXPECT_EQ(Engine::Split(L"|a||b|", L'|'), (Pieces{L"a", L"b"}));
    // Delimiters come back as pieces of their own, while the empty text between two neighbouring
    // ones is still dropped.
    EXPECT_EQ(Engine::Split(L"|a||b|", L'|', NoPieceLimit, true), (Pieces{L"|", L"a", L"|", L"|", L"b", L"|"}));
    EXPECT_EQ(Engine::Split(L"", L'|'), Pieces{});
    EXPECT_EQ(Engine::Split(L"abc", L'|'), Pieces{L"abc"});
}

TEST(StringHelpers, SplitMaximumCountsOnlyNonEmptyPieces)
{
    // Once the maximum is reached the rest stays whole, delimiters included, as one further piece.
    // A maximum of 0 therefore returns the entire text.
    EXPECT_EQ(Engine::Split(L"a|b|c", L'|', 1), (Pieces{L"a", L"b|c"}));
    EXPECT_EQ(Engine::Split(L"a|b|c", L'|', 0), (Pieces{L"a|b|c"}));
    // Leading delimiters split off nothing, so they do not use up the maximum.
    EXPECT_EQ(Engine::Split(L"||a|b|c", L'|', 1, true), (Pieces{L"|", L"|", L"a", L"|", L"b|c"}));
}

TEST(StringHelpers, SplitAtAnyOfTreatsTheSetAsSingleDelimiters)
{
    // The blank after the comma is not in the set and stays with its piece.
    EXPECT_EQ(Engine::SplitAtAnyOf(L"a, b;c", L",;"), (Pieces{L"a", L" b", L"c"}));
    EXPECT_EQ(Engine::SplitAtAnyOf(L"a,;b", L",;", NoPieceLimit, true), (Pieces{L"a", L",", L";", L"b"}));
    EXPECT_EQ(Engine::SplitAtAnyOf(L"a,b;c", L",;", 1), (Pieces{L"a", L"b;c"}));
    // An empty set splits nothing.
    EXPECT_EQ(Engine::SplitAtAnyOf(L"a,b", L""), (Pieces{L"a,b"}));
}

TEST(StringHelpers, FindFirstAndLastOf)
{
    // In "ab,c d" the separators stand at 2 and 4. The last argument is where the search starts:
    // forwards for FindFirstOf, backwards for FindLastOf. A start beyond the end finds nothing
    // forwards, but backwards it counts as the end. Position 0 is a hit; a miss is -1.
    const std::vector<wchar_t> separators = {L' ', L','};
    EXPECT_EQ(Engine::FindFirstOf(L"ab,c d", separators, 0), 2);
    EXPECT_EQ(Engine::FindFirstOf(L"ab,c d", separators, 3), 4);
    EXPECT_EQ(Engine::FindFirstOf(L"ab,c d", separators, 5), -1);
    EXPECT_EQ(Engine::FindFirstOf(L"ab,c d", separators, 99), -1);
    EXPECT_EQ(Engine::FindLastOf(L"ab,c d", separators, 3), 2);
    EXPECT_EQ(Engine::FindLastOf(L"ab,c d", separators, 99), 4);
    EXPECT_EQ(Engine::FindLastOf(L",abc", separators, 3), 0);
    EXPECT_EQ(Engine::FindLastOf(L"abc", separators, 2), -1);
    EXPECT_EQ(Engine::FindFirstOf(L"a b", {}, 0), -1);
    EXPECT_EQ(Engine::FindLastOf(L"a b", {}, 2), -1);
}

TEST(StringHelpers, ReplaceChar)
{
    EXPECT_EQ(Engine::ReplaceChar(L"a\\b\\c", L'\\', L'/'), L"a/b/c");
    // Replacing with 0 removes the character instead of writing a zero into the text.
    EXPECT_EQ(Engine::ReplaceChar(L"a-b-c", L'-', 0), L"abc");
}

TEST(StringHelpers, ReplaceAll)
{
    EXPECT_EQ(Engine::ReplaceAll(L"MY ELEMENT NAME", L" ", L"%&"), L"MY%&ELEMENT%&NAME");
    EXPECT_EQ(Engine::ReplaceAll(L"MY%&ELEMENT%&NAME", L"%&", L" "), L"MY ELEMENT NAME");
    EXPECT_EQ(Engine::ReplaceAll(L"one two one", L"one", L"three"), L"three two three");
    // A shorter replacement forming a new occurrence with the text before it is replaced again.
    EXPECT_EQ(Engine::ReplaceAll(L"aab", L"ab", L"b"), L"b");
    EXPECT_EQ(Engine::ReplaceAll(L"", L"a", L"b"), L"");
}

TEST(StringHelpers, ReplaceAllEndsWhenTheReplacementHoldsTheSearchText)
{
    // The inserted text is not searched again, otherwise each new a would be replaced without end.
    EXPECT_EQ(Engine::ReplaceAll(L"a-a", L"a", L"aa"), L"aa-aa");
    EXPECT_EQ(Engine::ReplaceAll(L"x", L"x", L"x"), L"x");
    EXPECT_EQ(Engine::ReplaceAll(L"abc", L"", L"-"), L"abc");
    // Not containing "ab", yet forming it anew with the text behind: must end all the same.
    EXPECT_EQ(Engine::ReplaceAll(L"aab", L"ab", L"bbaa"), L"abbaa");
}

TEST(StringHelpers, ReplaceAllOverLongTextsGivesWhatRestartingWouldGive)
{
    // Hundreds of thousands of replacements, each shortening the text or not, come out as
    // restarting from the front after each would have them (which took seconds).
    EXPECT_EQ(Engine::ReplaceAll(std::wstring(800000, L'\\'), L"\\\\", L"\\"), L"\\");
    // Each step uses up one a: the b left by a replacement forms the next "ab" with the a before
    // it, until only b remains.
    EXPECT_EQ(Engine::ReplaceAll(std::wstring(400000, L'a') + L"b", L"ab", L"b"), L"b");
    EXPECT_EQ(Engine::ReplaceAll(std::wstring(300000, L' '), L" ", L"%&").size(), 600000u);
    // A replacement that forms occurrences both with what stands before and behind it.
    EXPECT_EQ(Engine::ReplaceAll(L"xxyxyy", L"xy", L"y"), L"yyy");
}

TEST(StringHelpers, CaseMappingCoversAsciiAndTheNineAccentedLetters)
{
    EXPECT_EQ(Engine::ToLower(L"\u00C4\u00D6\u00DC"), L"\u00E4\u00F6\u00FC");
    // The sharp s has no single capital letter in this mapping and stays as it is.
    EXPECT_EQ(Engine::ToUpper(L"\u00E4\u00F6\u00FC\u00DF"), L"\u00C4\u00D6\u00DC\u00DF");
    EXPECT_EQ(Engine::ToUpper(L"\u00E0\u00E1\u00E8\u00E9\u00F2\u00F3"), L"\u00C0\u00C1\u00C8\u00C9\u00D2\u00D3");
    EXPECT_EQ(Engine::ToLower(L"\u00C0\u00C1\u00C8\u00C9\u00D2\u00D3"), L"\u00E0\u00E1\u00E8\u00E9\u00F2\u00F3");
    EXPECT_EQ(Engine::ToUpper(L"abc xyz 09_"), L"ABC XYZ 09_");
    EXPECT_EQ(Engine::ToLower(L"ABC XYZ 09_"), L"abc xyz 09_");
    // Other accented letters stay, whatever locale the process runs in.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8");
    // In a UTF-8 locale the C library's own mapping would change these letters, so the result
    // shows that the helpers do not follow it.
    EXPECT_EQ(Engine::ToUpper(L"\u00F1\u00E7\u00E2"), L"\u00F1\u00E7\u00E2");
    EXPECT_EQ(Engine::ToLower(L"\u00D1\u00C7\u00C2"), L"\u00D1\u00C7\u00C2");
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(StringHelpers, BlendTextTypesTheTargetOverTheCurrentText)
{
    // The result is as long as the longer text, and the blend counts characters of that length: 3
    // * 0.5 gives 1, so X is followed by "bc". The shorter text is filled up with blanks, and
    // factors outside 0 to 1 act like the nearer end.
    EXPECT_EQ(Engine::BlendText(L"abc", L"XY", 0.5f), L"Xbc");
    EXPECT_EQ(Engine::BlendText(L"abc", L"XY", 1.0f), L"XY ");
    EXPECT_EQ(Engine::BlendText(L"ab", L"WXYZ", 0.0f), L"ab  ");
    EXPECT_EQ(Engine::BlendText(L"ab", L"WXYZ", 0.5f), L"WX  ");
    EXPECT_EQ(Engine::BlendText(L"abc", L"XYZ", -1.0f), L"abc");
    EXPECT_EQ(Engine::BlendText(L"abc", L"XYZ", 2.0f), L"XYZ");
    EXPECT_EQ(Engine::BlendText(L"", L"", 0.5f), L"");
}

// Lines about a damaged file used to copy its raw bytes into the log.
TEST(StringHelpers, PrintableExcerptEscapesWhatALogLineCanNotShowAndStopsAtItsLength)
{
    const struct
    {
        std::wstring text;
        size_t most;
        std::wstring shown;
    } cases[] = {
        {L"PROFIL", 64, L"PROFIL"},
        {std::wstring(L"a\x01\tb\x7F", 5), 64, L"a\\x01\\x09b\\x7F"},
        {L"c:\\x", 64, L"c:\\\\x"},
        {L"\xFEFF\x0085\xD800z", 64, L"\\uFEFF\\u0085\\uD800z"},
        {L"\xD83D\xDE00 \x00E4\x4E2D", 64, L"\xD83D\xDE00 \x00E4\x4E2D"},
        {L"abcdef", 4, L"abcd..."},
        {L"", 64, L""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(Engine::PrintableExcerpt(each.text, each.most), each.shown);
    // Without a length the limit is 64 characters, and the three dots come on top of it.
    EXPECT_EQ(Engine::PrintableExcerpt(std::wstring(100000, L'x')).size(), 64u + 3u);
}
