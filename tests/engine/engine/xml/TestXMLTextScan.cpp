// The block scans of the XML reader against plain ones, character by character.
#include "engine/engine/xml/XMLTextScan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Engine::XML;

namespace
{
    template <typename Char>
    std::string DescribedScan(const TokenSpans<Char>& cut)
    {
        std::string out;
        for (const TokenSpan& span : cut.spans)
        {
            out += std::to_string(span.kind) + (span.inSide ? "s" : "t") + std::to_string(span.start) + "+" +
                   std::to_string(span.length) + "/" + std::to_string(span.children) + " ";
        }
        for (const Char c : cut.side)
            out += std::to_string(static_cast<uint32_t>(c)) + ",";
        return out;
    }

    // Every character of the text is placed at every offset from a 16-byte boundary, so that
    // both the blocks and the text's end fall everywhere.
    template <typename Char>
    void ExpectSameTokens(const std::basic_string<Char>& text)
    {
        for (size_t shift = 0; shift < 16; ++shift)
        {
            std::basic_string<Char> held(shift, Char('x'));
            held += text;
            const std::basic_string_view<Char> view = std::basic_string_view<Char>(held).substr(shift);
            TokenSpans<Char> blocks;
            TokenSpans<Char> plain;
            CutIntoTokens(view, blocks);
            ScanDetail::CutWith<Char, ScanDetail::PlainScan<Char>>(view, plain);
            ASSERT_EQ(DescribedScan(blocks), DescribedScan(plain)) << "shift " << shift;
            ASSERT_EQ(ScanDetail::Scan<Char>(view).CountTokenMarks(),
                      ScanDetail::PlainScan<Char>(view).CountTokenMarks());
        }
    }

    // Bytes from 0x80 on become wide units that are no mark but hold the byte of "<" or of the
    // double quote, low and high: narrowing them must not make them one.
    template <typename Char>
    std::basic_string<Char> Widened(const std::string& bytes, uint32_t high)
    {
        std::basic_string<Char> out;
        for (const char c : bytes)
        {
            const auto byte = static_cast<unsigned char>(c);
            const uint32_t mark = byte == 0x80 ? '<' : '"';
            out.push_back(static_cast<Char>(byte >= 0x80 ? high | mark : byte));
        }
        return out;
    }
}

TEST(XMLTextScan, BlockScanCutsAsThePlainScan)
{
    const std::string samples[] = {
        "<LEVEL NAME=\"a > b\" CATEGORY=\"Brücke\" TIME_LIMIT=\"120\" BACKGROUND=\"Backgrounds\\Tempel_1.png\">",
        "<A%&B C=\"1\"/><X=\"1\" Y=\"2\"> \"|a|b||\" \"<A><B /\t></A%&B> <C D=\"\\\">\"/>",
        "<A B=\"1 C=\"2\"> <A  =\"1\" <",
    };
    // Enough marks for the counts of each byte to be summed up more than once, in one long tag.
    const std::string many = std::string(4100, '<') + samples[0];
    for (const std::string& sample : {samples[0], samples[1], samples[2], many})
    {
        ExpectSameTokens(sample);
        ExpectSameTokens(Widened<char16_t>(sample, 0x3C00));
        ExpectSameTokens(Widened<wchar_t>(sample, 0x223C00));
    }

    // Mostly short tags, and now and then a long one spread over several 64-character words.
    std::mt19937 random(7);
    const std::string alphabet = "<>\"\"|= =  /%&\tAbc\x80\xFF";
    for (int round = 0; round < 400; ++round)
    {
        const bool longTags = round % 4 == 0;
        std::string text;
        const size_t length = random() % (longTags ? 400 : 90);
        for (size_t i = 0; i < length; ++i)
        {
            const char c = alphabet[random() % alphabet.size()];
            text.push_back(longTags && c == '>' && random() % 8 != 0 ? 'z' : c);
        }
        ExpectSameTokens(text);
        ExpectSameTokens(Widened<char16_t>(text, round % 2 == 0 ? 0x3C00 : 0xFF00));
        ExpectSameTokens(Widened<wchar_t>(text, 0x3E3C00));
    }
}

TEST(XMLTextScan, BlockSearchFindsWhatTheLibraryFinds)
{
    const std::string patterns[] = {"<!--", "-->", "<?xml", "?>", "|\"", "<"};
    std::mt19937 random(11);
    const std::string alphabet = "<!--?xml>|\" \x80";
    for (int round = 0; round < 300; ++round)
    {
        std::string text;
        const size_t length = random() % 70;
        for (size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        const std::u16string wide = Widened<char16_t>(text, 0x2D00);
        for (const std::string& pattern : patterns)
        {
            const std::u16string widePattern(pattern.begin(), pattern.end());
            for (size_t from = 0; from <= text.size() + 1; ++from)
            {
                ASSERT_EQ(ScanDetail::Find<char>(text, pattern, from), text.find(pattern, from)) << text;
                ASSERT_EQ(ScanDetail::Find<char16_t>(wide, widePattern, from), wide.find(widePattern, from)) << text;
            }
        }
    }
}

TEST(XMLTextScan, LineFeedBitsMarkWhatThePlainSearchFinds)
{
    // Wide units that hold the byte of a line feed, low or high, are none.
    std::mt19937 random(12);
    const std::string alphabet = "\n\n<a \x80";
    for (int round = 0; round < 300; ++round)
    {
        std::string text;
        const size_t length = random() % 200;
        for (size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        std::u16string wide;
        std::wstring wider;
        for (const char c : text)
        {
            wide.push_back(c == '\x80' ? u'\x0A0A' : static_cast<char16_t>(c));
            wider.push_back(c == '\x80' ? L'\x010A' : static_cast<wchar_t>(c));
        }
        for (size_t at = 0; at <= text.size(); ++at)
        {
            uint64_t expected = 0;
            for (size_t i = at; i < text.size() && i < at + 64; ++i)
            {
                if (text[i] == '\n')
                    expected |= uint64_t{1} << (i - at);
            }
            ASSERT_EQ(ScanDetail::LineFeedBits<char>(text, at), expected) << text << " at " << at;
            ASSERT_EQ(ScanDetail::LineFeedBits<char16_t>(wide, at), expected) << text << " at " << at;
            ASSERT_EQ(ScanDetail::LineFeedBits<wchar_t>(wider, at), expected) << text << " at " << at;
        }
    }
}
