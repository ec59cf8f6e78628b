/*
 * Checks how a formatted text fills a TextDrawCache with sprite draws. UpdateDrawCache lays the
 * text out in the cache's font, then goes through the style's passes and, within a pass, through
 * the letters and their samples; without a style a letter is drawn once. Draws and letter infos
 * run in parallel, so whatever leaves out a draw must leave out its info too. A further update
 * does nothing unless the layout, the font or the passes changed. Expected positions rest on the
 * test font, whose glyphs sit 1 right of the pen and 5 below the line's top.
 */
#include "GlyphFont.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/text/FormattedText.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/text/TextDrawCache.h"
#include "support/FakeRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace Engine;

namespace
{
    // The name plays no part when styles are compared, so a test can set it to see which of two
    // equal styles the cache kept.
    std::shared_ptr<FontStyle> Style(const std::wstring& passes, const std::wstring& name = L"S")
    {
        XML::Node node;
        EXPECT_TRUE(node.Deserialize(L"<FONTSTYLE NAME=\"" + name + L"\">" + passes + L"</FONTSTYLE>", false, true));
        return std::make_shared<FontStyle>(node);
    }

    class TextDrawCacheTest : public ::testing::Test
    {
    protected:
        // A cache of the text in the style, built once.
        const TextDrawCache& Build(const std::wstring& content, const std::shared_ptr<FontStyle>& style,
                                   const RECTANGLE<float>& rect = RECTANGLE<float>(0, 0, 200, 100), int32_t flags = 0)
        {
            text = std::make_unique<FormattedText>(content, rect, flags);
            // Starts from a new cache, so nothing built earlier can hide a mistake. A reference
            // returned by an earlier call is no longer valid after this.
            cache.emplace();
            cache->SetFont(font);
            cache->SetFontStyle(style);
            // Only the cache was given a font; the update hands it on to the text, which could not
            // be laid out without one.
            EXPECT_TRUE(text->UpdateDrawCache(*cache));
            EXPECT_EQ(cache->GetDraws().size(), cache->GetLetterInfos().size());
            return *cache;
        }

        // The order matters: the renderer takes the address of params, and the font's texture that
        // of the renderer, so each is built before its user and destroyed after it.
        Engine::DisplayBaseParams params;
        Fakes::Renderer renderer{&params};
        std::shared_ptr<GlyphFont> font =
            std::make_shared<GlyphFont>(L"CACHE_TEST", std::make_shared<Fakes::MemoryTexture2D>(&renderer));
        std::unique_ptr<FormattedText> text;
        std::optional<TextDrawCache> cache;
    };
}

TEST_F(TextDrawCacheTest, WithoutPassesEachLetterIsDrawnOnceInItsColour)
{
    // The blank gives no draw, so four characters make three draws. It still counts as word 1,
    // which makes c word 2.
    const TextDrawCache& built = Build(L"ab <T COLOR=\"0xFFFF0000\" OFFSET=\"0 3\">c", nullptr);
    ASSERT_EQ(built.GetDraws().size(), 3u);
    const SpriteDraw& c = built.GetDraws()[2];
    EXPECT_EQ(c.position[0], 26.0f); // pen 25, glyph 1 right of it
    EXPECT_EQ(c.position[1], 8.0f);  // 5 below the top, shifted by 3
    EXPECT_EQ(c.color, ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(c.scale[0], 1.0f);
    // With 32 glyphs to a row, 16 texels apart, c (99) is in column 99 % 32 = 3 and starts at 48.
    EXPECT_EQ(c.source.left, static_cast<float>((L'c' % 32) * 16));
    EXPECT_EQ(c.texture, font->GetGlyph(L'c')->texture);
    EXPECT_EQ(built.GetDraws()[0].color, ColorRGBA(1, 1, 1, 1));

    const TextDrawCache::LetterInfo& b = built.GetLetterInfos()[1];
    EXPECT_EQ(b.wordIndex, 0);
    EXPECT_EQ(b.indexInWord, 1);
    EXPECT_EQ(b.letterNumber, 1);
    EXPECT_EQ(b.rawIndex, 1);
    EXPECT_EQ(b.character, L'b');
    EXPECT_EQ(b.WordText(), L"ab");
    EXPECT_EQ(built.GetLetterInfos()[2].wordIndex, 2);
}

TEST_F(TextDrawCacheTest, PassesDrawRingsOfSamplesInSlotOrder)
{
    struct Case
    {
        const wchar_t* passes;
        std::vector<float> radii; // distance of each draw of one letter from the base point
    };
    // RING="2" gives three rings, from the centre outwards at 0, 4 x 1 / 2 = 2 and 4 x 2 / 2 = 4,
    // each with its full number of samples, even the one of radius 0. Without RING there is one
    // ring at the full radius.
    const Case cases[] = {
        {L"<STYLE SAMPLES=\"8\" RADIUS=\"2\"/>", std::vector<float>(8, 2.0f)},
        {L"<STYLE RING=\"2\" SAMPLES=\"4\" RADIUS=\"4\"/>", {0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4}},
        {L"<STYLE RADIUS=\"3\"/>", {3}},
        {L"<STYLE DRAW=\"0\" SAMPLES=\"8\"/>", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.passes)));
        const TextDrawCache& built = Build(L"a", Style(c.passes));
        ASSERT_EQ(built.GetDraws().size(), c.radii.size());
        for (size_t i = 0; i < c.radii.size(); ++i)
        {
            // The base point of the glyph is 1, 5: the pen stands at 0, 0 and no offset is set.
            const float dx = built.GetDraws()[i].position[0] - 1.0f;
            const float dy = built.GetDraws()[i].position[1] - 5.0f;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), c.radii[i], 1e-5f) << i;
        }
    }
    // One sample without rings lies below the letter; the last of eight at a full turn, too.
    EXPECT_NEAR(Build(L"a", Style(L"<STYLE RADIUS=\"3\"/>")).GetDraws()[0].position[1], 8.0f, 1e-5f);
    EXPECT_NEAR(Build(L"a", Style(L"<STYLE SAMPLES=\"8\" RADIUS=\"2\"/>")).GetDraws()[7].position[1], 7.0f, 1e-5f);

    // The pass of the lower slot comes first, whatever the file's order.
    const TextDrawCache& ordered = Build(
        L"ab", Style(L"<STYLE SLOT=\"1\" COLOR=\"0xFF00FF00\" COLORMODE=\"STYLE_COLOR\"/>"
                     L"<STYLE SLOT=\"0\" COLOR=\"0xFF0000FF\" COLORMODE=\"STYLE_COLOR\" SAMPLES=\"2\" RADIUS=\"1\"/>"));
    // Two letters with two samples make four blue draws, and two letters with one sample make two
    // green ones. The passes are the outer loop, so the whole blue layer lies before the green
    // one; within it a's two samples come before b's, which puts b at index 2.
    ASSERT_EQ(ordered.GetDraws().size(), 6u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ordered.GetDraws()[i].color, ColorRGBA(0, 0, 1, 1)) << i;
    EXPECT_EQ(ordered.GetDraws()[4].color, ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(ordered.GetLetterInfos()[2].character, L'b');
}

TEST_F(TextDrawCacheTest, TheCursorFollowsThePassesUnlessTheyDrawNothing)
{
    for (const auto& [passes, expected] :
         {std::pair{L"<STYLE SAMPLES=\"2\"/>", 4u}, std::pair{L"<STYLE DRAW=\"0\"/>", 0u}})
    {
        // Build is not used because it makes the text itself, and the cursor has to be set before
        // the update. The letter and the cursor have two samples each, hence 4 draws.
        text = std::make_unique<FormattedText>(L"a", RECTANGLE<float>(0, 0, 100, 100), 0);
        text->SetCursor(true, 1, 0);
        TextDrawCache withCursor;
        withCursor.SetFont(font);
        withCursor.SetFontStyle(Style(passes));
        text->UpdateDrawCache(withCursor);
        ASSERT_EQ(withCursor.GetDraws().size(), expected);
        if (expected)
        {
            EXPECT_EQ(withCursor.GetLetterInfos().back().character, L'|');
            // The cursor belongs to no word: its index is -1 and its word pointer is null, and
            // WordText has to cope with that by giving an empty text.
            EXPECT_EQ(withCursor.GetLetterInfos().back().wordIndex, -1);
            EXPECT_TRUE(withCursor.GetLetterInfos().back().WordText().empty());
            EXPECT_FALSE(withCursor.GetLetterInfos().back().word);
        }
    }
}

TEST_F(TextDrawCacheTest, DrawModesPickLettersByTheirMarkupColour)
{
    // The colours must match exactly: 0xFFFE0000 is one step of red below the wanted 0xFFFF0000,
    // so c is left out just like the white a.
    const TextDrawCache& built = Build(L"a<T COLOR=\"0xFFFF0000\">b<T COLOR=\"0xFFFE0000\">c",
                                       Style(L"<STYLE DRAWMODE=\"IF_FONT_COLOR_IS\" DRAWMODECOLOR=\"0xFFFF0000\"/>"));
    ASSERT_EQ(built.GetDraws().size(), 1u);
    EXPECT_EQ(built.GetLetterInfos()[0].character, L'b');
}

TEST_F(TextDrawCacheTest, ClippedDrawsGoWithTheirLetterInfos)
{
    const RECTANGLE<float> rect(0, 0, 18, 20);
    // The glyphs start at 1, 11 and 21. With a radius of 2 the leftmost sample of c is at 19,
    // beyond the width of 18, so its eight draws all go. More than 8 of the 24 have to remain,
    // which a alone could not supply.
    const TextDrawCache& built = Build(L"abc", Style(L"<STYLE SAMPLES=\"8\" RADIUS=\"2\"/>"), rect, TextFlags::CLIP);
    EXPECT_LT(built.GetDraws().size(), 24u);
    EXPECT_GT(built.GetDraws().size(), 8u);
    for (size_t i = 0; i < built.GetDraws().size(); ++i)
    {
        const SpriteDraw& draw = built.GetDraws()[i];
        EXPECT_NE(built.GetLetterInfos()[i].character, L'c');
        EXPECT_GE(draw.position[0], 0.0f);
        // The drawn width is the source width times the scale, so this fails if only the position
        // was clipped. The small tolerance allows for float rounding.
        EXPECT_LE(draw.position[0] + draw.source.GetWidth() * draw.scale[0], 18.0f + 1e-4f);
    }
}

TEST_F(TextDrawCacheTest, RebuildsOnlyWhenLayoutFontOrStyleChanged)
{
    Build(L"ab", Style(L"<STYLE SAMPLES=\"2\"/>", L"FIRST"));
    EXPECT_FALSE(text->UpdateDrawCache(*cache));

    // The passes are equal, so SetFontStyle keeps the style it has, as the name shows, and there
    // is nothing to rebuild.
    cache->SetFontStyle(Style(L"<STYLE SAMPLES=\"2\"/>", L"SAME_PASSES"));
    EXPECT_FALSE(text->UpdateDrawCache(*cache));
    EXPECT_EQ(cache->GetFontStyle().GetName(), L"FIRST");

    cache->SetFontStyle(Style(L"<STYLE SAMPLES=\"3\"/>"));
    EXPECT_TRUE(text->UpdateDrawCache(*cache));
    EXPECT_EQ(cache->GetDraws().size(), 6u);

    text->SetText(L"abc");
    EXPECT_TRUE(text->UpdateDrawCache(*cache));
    EXPECT_EQ(cache->GetDraws().size(), 9u);

    // The new font shares the old one's texture, so a rebuild here shows that the font itself is
    // compared.
    auto other = std::make_shared<GlyphFont>(L"OTHER", font->GetGlyph(L'a')->texture);
    cache->SetFont(other);
    EXPECT_TRUE(text->UpdateDrawCache(*cache));
    EXPECT_EQ(text->GetFont().lock(), other);

    // Without a style the three letters of "abc" are drawn once each.
    cache->SetFontStyle(nullptr);
    EXPECT_TRUE(text->UpdateDrawCache(*cache));
    EXPECT_EQ(cache->GetDraws().size(), 3u);

    // A copy keeps font, markers and style, not the draws.
    const TextDrawCache copy(*cache);
    EXPECT_TRUE(copy.GetDraws().empty());
    EXPECT_EQ(copy.GetFont().lock(), other);
}

TEST_F(TextDrawCacheTest, ALongWordIsSharedByItsLettersNotCopied)
{
    // Texts without blanks (a long address, a language without spaces) are one word.
    const std::wstring word(20000, L'w');
    // With a copy of the word in each letter info this would hold 20,000 x 20,000 = 400 million
    // characters. The infos point to one shared text instead, so the last check compares the
    // pointers and not the characters.
    const TextDrawCache& built = Build(word, nullptr, RECTANGLE<float>(0, 0, 300000, 100));
    ASSERT_EQ(built.GetLetterInfos().size(), word.size());
    const TextDrawCache::LetterInfo& first = built.GetLetterInfos().front();
    ASSERT_TRUE(first.word);
    EXPECT_EQ(first.WordText(), word);
    EXPECT_EQ(built.GetLetterInfos().back().word, first.word);
}

TEST_F(TextDrawCacheTest, RingsSamplesPassesAndDrawsAreBounded)
{
    using Pass = FontStyle::Pass;
    // One ring more than the count, as the ring of radius 0 is drawn too.
    const size_t mostPerLetter = (Pass::kMaxRings + 1) * Pass::kMaxSamples;
    // The largest counts once looped for ever (ring <= rings never ends at 2^32 - 1).
    EXPECT_EQ(Build(L"a", Style(L"<STYLE RING=\"4294967295\" SAMPLES=\"4294967295\" RADIUS=\"2\"/>")).GetDraws().size(),
              mostPerLetter);
    // Built by hand, this style never passes through the XML reader, so the limits have to hold
    // for it as well and not just for parsed numbers.
    FontStyle made;
    Pass endless;
    endless.rings = 0xFFFFFFFFu;
    endless.samples = 0xFFFFFFFFu;
    made.AddPass(endless);
    EXPECT_EQ(Build(L"a", std::make_shared<FontStyle>(made)).GetDraws().size(), mostPerLetter);

    std::wstring passes;
    for (int i = 0; i < 40; ++i)
        passes += L"<STYLE/>";
    EXPECT_EQ(Style(passes)->GetPassCount(), FontStyle::kMaxPasses);

    // Sixteen letters in the largest style would be 278,528 draws.
    std::wstring widest;
    // One letter in one of these passes takes (16 + 1) x 64 = 1,088 draws, and 16 letters in 16
    // passes make the total named above. The limit applies to the whole text, so the build ends
    // exactly at kMaxGlyphDraws although no single pass exceeds its own bounds.
    for (size_t i = 0; i < FontStyle::kMaxPasses; ++i)
        widest += L"<STYLE RING=\"16\" SAMPLES=\"64\"/>";
    EXPECT_EQ(Build(L"abcdefghijklmnop", Style(widest)).GetDraws().size(), FormattedText::kMaxGlyphDraws);
}
