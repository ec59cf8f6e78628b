/*
 * Checks how FormattedText splits marked-up text into words and places them in a rectangle, with
 * the cursor and clipping besides. The fixture's Make sets the font and runs Layout, after which
 * the words hold their positions, colours, fonts and source indexes; Describe flattens them into
 * one line for comparison. The expected numbers rest on the test font: at size 1 a letter advances
 * 10, a blank 5, and a line is 20 high. Fonts named in tags are looked up by name, so the fixture
 * registers one with the engine's font manager.
 */
#include "GlyphFont.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/text/FontManager.h"
#include "engine/text/FormattedText.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Engine;

namespace
{
    const ColorRGBA kFormattedWhite(1, 1, 1, 1);
    const ColorRGBA kFormattedRed(1, 0, 0, 1);
    const ColorRGBA kFormattedGreen(0, 1, 0, 1);
    const ColorRGBA kFormattedBlue(0, 0, 1, 1);

    RECTANGLE<float> Box(float width, float height)
    {
        return RECTANGLE<float>(0.0f, 0.0f, width, height);
    }

    // Each word as its text (blanks as "_", line breaks as "/") "@" its left and top.
    std::string Describe(const FormattedText& text, bool wordsOnly)
    {
        std::ostringstream out;
        for (const FormattedText::Word& word : text.GetWords())
        {
            // Kind 0 is text; line breaks have kind 1 and blanks kind 2.
            if (wordsOnly && word.kind != 0)
                continue;
            std::string shown;
            // The cast to char suits ASCII characters, which the texts described here keep to.
            for (wchar_t c : word.text)
                shown += c == L' ' ? '_' : (c == L'\r' || c == L'\n') ? '/' : static_cast<char>(c);
            // tellp is 0 until the first word is written, so no blank leads the result.
            out << (out.tellp() > 0 ? " " : "") << shown << "@" << word.bounds.left << "," << word.bounds.top;
        }
        return out.str();
    }

    class FormattedTextTest : public ::testing::Test
    {
    protected:
        // The font manager belongs to the shared engine instance, so the destructor has to take
        // the font out again or later tests could still find it. bold exists already at this
        // point, as members are initialised before the constructor's body runs.
        FormattedTextTest() { MyEngine::GetInstance()->GetFontManager()->Add(bold); }
        ~FormattedTextTest() override { MyEngine::GetInstance()->GetFontManager()->RemoveFont(bold); }

        std::unique_ptr<FormattedText> Make(const std::wstring& content, const RECTANGLE<float>& rect, int32_t flags)
        {
            auto text = std::make_unique<FormattedText>(content, rect, flags);
            text->SetFont(font);
            // The font has to be set before this: without one Layout does no work and the text
            // stays dirty.
            text->Layout();
            return text;
        }

        // Words give their font as a weak pointer, so the fixture keeps both fonts alive. This one
        // is not registered and reaches a text only through SetFont.
        std::shared_ptr<GlyphFont> font = std::make_shared<GlyphFont>(L"PLAIN_TEST");
        std::shared_ptr<GlyphFont> bold = std::make_shared<GlyphFont>(L"BOLD_TEST");
    };
}

// A hyphen ends a word, so "well-" takes 50 and "known" starts there. Under HBLOCK the blank at
// the end of a line counts too: "aa bb cc " is 75 wide, and the spare 15 of 90 gives each of its
// three blanks 5 more, which moves bb from 25 to 30. The last line is stretched only with
// HBLOCK_IGNORE_NEWLINE, where ee moves from 25 to 70. A line without blanks stays at the left.
TEST_F(FormattedTextTest, ParsesAndPlacesWordsLinesAndBoxes)
{
    using F = TextFlags;
    struct Case
    {
        const wchar_t* text;
        int32_t flags;
        RECTANGLE<float> rect;
        bool wordsOnly;
        const char* expected;
    };
    // VBLOCK puts spare height between the lines: two lines in 100 leave 60, so b starts at 80. A
    // single line follows BOTTOM instead, and lines too high for the rectangle stay at 0 and 20.
    // VCENTER of 40 in 51 leaves 5.5, cut to 5 unless NO_PIXEL_ACC is set. In the width of 20 the
    // four blanks fill a line of their own, which TRIM_SPACE drops, so bb rises from 40 to 20.
    const Case cases[] = {
        {L"well-known words", 0, Box(200, 100), false, "well-@0,0 known@50,0 _@100,0 words@105,0"},
        {L"a\r\nb", 0, Box(200, 100), false, "a@0,0 /@0,20 b@0,20"},
        {L"x\"<y>z", 0, Box(200, 100), false, "x\"<y>z@0,0"},
        {L"a<b", 0, Box(200, 100), false, "a<b@0,0"},
        {L"a<T SIZE=\"2\">b", 0, Box(200, 100), false, "a@0,0 b@10,0"},
        // Differing tag flags always start a new line.
        {L"a<T FLAGS=\"HCENTER\">b", 0, Box(100, 100), false, "a@0,0 b@45,20"},
        // A word wider than the rectangle stays on its empty line.
        {L"abcdefgh ij", F::WORDBREAK, Box(30, 100), false, "abcdefgh@0,0 _@0,20 ij@5,20"},
        {L"aa bb cc dd ee", F::WORDBREAK | F::HBLOCK, Box(90, 100), false,
         "aa@0,0 _@20,0 bb@30,0 _@50,0 cc@60,0 _@80,0 dd@0,20 _@20,20 ee@25,20"},
        {L"aa bb cc dd ee", F::WORDBREAK | F::HBLOCK | F::HBLOCK_IGNORE_NEWLINE, Box(90, 100), true,
         "aa@0,0 bb@30,0 cc@60,0 dd@0,20 ee@70,20"},
        {L"aa", F::HBLOCK | F::HBLOCK_IGNORE_NEWLINE, Box(90, 100), true, "aa@0,0"},
        {L"a", F::VBLOCK | F::BOTTOM, Box(90, 100), true, "a@0,80"},
        {L"a\rb", F::VBLOCK, Box(90, 100), true, "a@0,0 b@0,80"},
        {L"a\rb", F::VBLOCK | F::VCENTER, Box(90, 30), true, "a@0,0 b@0,20"},
        {L"a\rb", F::VCENTER, Box(90, 51), true, "a@0,5 b@0,25"},
        {L"a\rb", F::VCENTER | F::NO_PIXEL_ACC, Box(90, 51), true, "a@0,5.5 b@0,25.5"},
        {L"ab", F::RIGHT, Box(90, 100), true, "ab@70,0"},
        // A line of blanks only goes away.
        {L"aa    bb", F::WORDBREAK | F::TRIM_SPACE, Box(20, 100), true, "aa@0,0 bb@0,20"},
        {L"aa    bb", F::WORDBREAK, Box(20, 100), true, "aa@0,0 bb@0,40"},
        {L"aa bb ", F::RIGHT | F::TRIM_SPACE, Box(100, 100), true, "aa@55,0 bb@80,0"},
    };
    for (const Case& c : cases)
    {
        const auto text = Make(c.text, c.rect, c.flags);
        EXPECT_EQ(Describe(*text, c.wordsOnly), c.expected) << "text: " << testing::PrintToString(std::wstring(c.text));
    }
}

TEST_F(FormattedTextTest, PlainTextWordIndexesAndSourceLines)
{
    // The tag fills the raw indexes 0 to 21, so "well-" has 22 to 26 and "known" 27 to 31; end is
    // the index of the last character, not one past it. Letter numbers skip the tag but count the
    // break: ten letters from 0, the break as 10, then the w as 11.
    const auto text = Make(L"<T COLOR=\"0xFFFF0000\">well-known\r\nwords", Box(200, 100), 0);
    EXPECT_EQ(text->GetPlainText(), L"well-known\rwords");
    const auto& words = text->GetWords();
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[1].start, 27);
    EXPECT_EQ(words[1].end, 31);
    EXPECT_EQ(words[1].letters[2].rawIndex, 29);
    EXPECT_EQ(words[1].letters[2].indexInWord, 2);
    EXPECT_EQ(words[3].wordIndex, 3);
    EXPECT_EQ(words[3].sourceLine, 1);
    EXPECT_EQ(words[3].letters[0].letterNumber, 11);
    EXPECT_EQ(words[2].kind, 1);
    EXPECT_FALSE(words[2].IsDrawn());
}

TEST_F(FormattedTextTest, TagsHoldUntilTheNextOneAndCanBeIgnored)
{
    // A tag changes only what it names, and channels missing from a colour keep their earlier
    // value: B255R0 turns red into blue, and G255B0 turns that blue into green. The tag with
    // IGNORE_TAGS="0" is obeyed itself, its colour included.
    const auto text =
        Make(L"<T COLOR=\"0xFFFF0000\">a b<T COLOR=\"B255R0\">c"
             L"<T IGNORE_TAGS=\"1\"><T COLOR=\"0xFF00FF00\" SIZE=\"3\">d<T IGNORE_TAGS=\"0\" COLOR=\"G255B0\">e"
             L"<T FONT=\"BOLD_TEST\" DRAW=\"0\" OFFSET=\"3\"> f<T FONT=\"NO_SUCH_FONT\">g",
             Box(300, 100), 0);
    EXPECT_EQ(text->GetPlainText(), L"a bcde fg");
    const auto& w = text->GetWords();
    // A tag ends the word before it: a, blank, b, c, d, e, blank, f, g.
    ASSERT_EQ(w.size(), 9u);
    EXPECT_EQ(w[0].colour, kFormattedRed);
    EXPECT_EQ(w[1].colour, kFormattedRed); // the blank too
    EXPECT_EQ(w[2].colour, kFormattedRed);
    EXPECT_EQ(w[3].colour, kFormattedBlue);
    EXPECT_EQ(w[4].colour, kFormattedBlue); // the ignored tag coloured nothing
    EXPECT_EQ(w[4].size, 1.0f);
    EXPECT_EQ(w[5].colour, kFormattedGreen);
    EXPECT_EQ(w[5].letters[0].colour, kFormattedGreen);

    EXPECT_EQ(w[6].kind, 2);
    EXPECT_FALSE(w[6].drawOverride); // the draw switch goes to words only
    // The unknown font name in the tag after this word goes back to the text's own font, not to
    // this one.
    EXPECT_EQ(w[7].font.lock(), bold);
    EXPECT_TRUE(w[7].drawOverride);
    EXPECT_FALSE(w[7].IsDrawn());
    EXPECT_EQ(w[7].letters[0].offsetX, 3.0f);
    EXPECT_EQ(w[7].letters[0].offsetY, 0.0f);
    // A font that is not there, with no default font either: the text's own.
    EXPECT_EQ(w[8].font.lock(), font);
    EXPECT_EQ(w[0].font.lock(), font);
}

TEST_F(FormattedTextTest, CaseConversionAndSmallCapitals)
{
    // The conversion covers the tags as well. The lower-case tag is still taken out, as its blank
    // would otherwise split the text into more words, but it sets no colour and the letters stay
    // white.
    const auto lower = Make(L"<T COLOR=\"0xFFFF0000\">AB", Box(100, 100), TextFlags::ALL_CHARS_TO_LOWERCASE);
    EXPECT_EQ(lower->GetRawText(), L"<t color=\"0xffff0000\">ab");
    ASSERT_EQ(lower->GetWords().size(), 1u);
    EXPECT_EQ(lower->GetWords()[0].colour, kFormattedWhite);

    // Only the capital A keeps its full size. The small letters and the digit get three quarters
    // of the size in force, so "1st" has 2 x 0.75 = 1.5.
    const auto capitals = Make(L"Abc <T SIZE=\"2\">1st", Box(200, 100), TextFlags::CAPITALS);
    const auto& w = capitals->GetWords();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].letters[0].scale, 1.0f);
    EXPECT_EQ(w[0].letters[1].scale, 0.75f);
    EXPECT_EQ(w[0].letters[2].scale, 0.75f);
    for (const auto& letter : w[2].letters)
        EXPECT_EQ(letter.scale, 1.5f);
    // Smaller letters sit on the line's bottom, without snapping.
    // The line is as high as its tallest letter (20 x 1.5).
    EXPECT_EQ(w[0].letters[1].box.top, 30.0f - 15.0f + 5.0f * 0.75f);
    // 10 for the A and 7.5 each for b and c.
    EXPECT_EQ(w[0].GetWidth(), 25.0f);
}

TEST_F(FormattedTextTest, NaturalBoundsLeaveTheTextToBeLaidOutAgain)
{
    const auto text = Make(L"ab cd", Box(100, 100), TextFlags::HCENTER | TextFlags::VCENTER);
    const uint32_t layouts = text->GetLayoutCount();
    // Natural bounds leave the alignment out: 20 + 5 + 20 = 45 wide, starting at 0, 0. This takes
    // a layout of its own, whose positions do not suit the flags, so the text is left dirty. The
    // next GetBounds(false) lays it out again, at (100 - 45) / 2 = 27.5 and (100 - 20) / 2 = 40,
    // which makes two further layouts.
    const RECTANGLE<float> natural = text->GetBounds(true);
    EXPECT_EQ(natural.left, 0.0f);
    EXPECT_EQ(natural.top, 0.0f);
    EXPECT_EQ(natural.right, 45.0f);
    EXPECT_TRUE(text->IsLayoutDirty());
    const RECTANGLE<float> real = text->GetBounds(false);
    EXPECT_EQ(real.left, 27.5f);
    EXPECT_EQ(real.top, 40.0f);
    EXPECT_EQ(text->GetLayoutCount(), layouts + 2);
    EXPECT_FALSE(text->IsLayoutDirty());

    // Without a font the text stays dirty.
    FormattedText orphan(L"ab", Box(100, 100), 0);
    orphan.Layout();
    EXPECT_TRUE(orphan.IsLayoutDirty());
    EXPECT_EQ(orphan.GetLayoutCount(), 0u);
}

TEST_F(FormattedTextTest, TheCursorStandsBeforeItsCharacter)
{
    struct Case
    {
        const wchar_t* text;
        int32_t position;
        int32_t flags;
        float left, top;
    };
    // An empty text still has a line for the cursor: centred in 100 x 100, the line is 20 high and
    // starts at 40, so the cursor is at 50 - 2 / 2 = 49 and 40 + 2 = 42.
    const Case cases[] = {
        {L"ab", 0, 0, 0.0f, 2.0f},   // centred on a's left edge (1 - 2/2)
        {L"ab", 1, 0, 9.0f, 2.0f},   // a's right edge
        {L"ab", 2, 0, 19.0f, 2.0f},  // b's right edge
        {L"ab ", 3, 0, 25.0f, 2.0f}, // after a blank: its advance
        {L"ab", 7, 0, 0.0f, 22.0f},  // far behind the text: below the last line
        {L"", 0, TextFlags::CENTER, 49.0f, 42.0f},
        {L"aa bb ", 6, TextFlags::RIGHT | TextFlags::TRIM_SPACE, 100.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        auto text = std::make_unique<FormattedText>(c.text, Box(100, 100), c.flags);
        text->SetFont(font);
        // Set before Layout, which places the cursor and spares a trailing blank from trimming
        // when the cursor stands behind it.
        text->SetCursor(true, c.position, 0);
        text->Layout();
        const FormattedText::Letter& cursor = text->GetCursor();
        EXPECT_TRUE(cursor.IsVisible());
        EXPECT_EQ(cursor.character, L'|');
        EXPECT_EQ(cursor.box.left, c.left) << testing::PrintToString(std::wstring(c.text)) << " at " << c.position;
        EXPECT_EQ(cursor.box.top, c.top) << testing::PrintToString(std::wstring(c.text)) << " at " << c.position;
        EXPECT_EQ(cursor.box.GetWidth(), 2.0f);
    }
    // The blank before the cursor stayed: the line is 50 wide.
    auto kept = std::make_unique<FormattedText>(L"aa bb ", Box(100, 100), TextFlags::RIGHT | TextFlags::TRIM_SPACE);
    kept->SetFont(font);
    kept->SetCursor(true, 6, 0);
    kept->Layout();
    // Without the cursor the same text starts at 55, because the blank's 5 is trimmed.
    EXPECT_EQ(Describe(*kept, true), "aa@50,0 bb@75,0");
}

TEST_F(FormattedTextTest, ClippingMovesTheTextureRectangleByTheDrawScale)
{
    // ClipLetter cuts against the text's rectangle, 10 to 50 both ways, and changes both arguments
    // in place. The box loses 10 at the left and 10 at the bottom; at a scale of 2 that is 5
    // texels each, so 100 becomes 105 and 20 becomes 15.
    const auto text = Make(L"", RECTANGLE<float>(10, 10, 50, 50), 0);
    RECTANGLE<float> box(0, 20, 20, 60);
    RECTANGLE<float> texels(100, 0, 110, 20);
    ASSERT_TRUE(text->ClipLetter(box, texels, 2.0f, 2.0f));
    EXPECT_EQ(box.left, 10.0f);
    EXPECT_EQ(box.bottom, 50.0f);
    EXPECT_EQ(texels.left, 105.0f);
    EXPECT_EQ(texels.bottom, 15.0f);
    // A box that begins exactly on the right edge has no area inside, so nothing is left to draw.
    RECTANGLE<float> touching(50, 20, 60, 30);
    EXPECT_FALSE(text->ClipLetter(touching, texels, 1.0f, 1.0f));
}
