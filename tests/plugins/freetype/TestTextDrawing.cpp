/*
 * Checks drawn text by its pixels, from the markup to the Direct3D 9 device. The first two tests
 * draw through the sprite, directly or by replaying the draws of a TextDrawCache, then read the
 * frame back and count pixels of a colour in a rectangle. The last reads an atlas page back from
 * the device and compares it texel by texel with what FreeType renders alone. Counts are mostly
 * compared with loose limits, because the smoothed edges of letters blend with the background.
 */
#include "engine/text/FormattedText.h"
#include "engine/text/TextDrawCache.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "plugins/freetype/TextDrawingFixture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>
#include <iterator>

using namespace Engine;

namespace
{
    // The tags are opened inside one another and not closed, so each run overrides what it names.
    // Colours are alpha, red, green, blue: 0xFFFF0000 is opaque red.
    const wchar_t kCaption[] = L"<T COLOR=\"0xFFFF0000\">Rot <T COLOR=\"0xFF00FF00\" SIZE=\"2\">Grün "
                               L"<T FONT=\"BOLD\" SIZE=\"1\" COLOR=\"0xFF0000FF\">Blau";
}

TEST_F(TextDrawingTest, ACaptionWithMarkupShowsItsLettersInTheirColoursInsideItsRectangle)
{
    // The rectangle cuts through the big word: what lies outside it is not drawn.
    const RECTANGLE<float> rect(300, 200, 400, 230);
    FormattedText text(kCaption, rect, TextFlags::HCENTER | TextFlags::CLIP);
    text.SetFont(FontManager::GetDefaultFont().lock());
    text.Draw(*sprite);
    const Platform::Image image = Frame();
    // The counts below read pixels up to x = 400 and y = 230, so a smaller frame has to stop the
    // test here.
    ASSERT_GE(image.width, 400);
    ASSERT_GE(image.height, 240);

    const auto& words = text.GetWords();
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[4].font.lock(), fonts->GetFont(L"BOLD").lock());
    // Centred: the line overhangs the rectangle on both sides by the same amount.
    EXPECT_NEAR(words[0].bounds.left - rect.left, rect.right - words[4].bounds.right, 1.0f);
    // Pairs a word's index with the colour channel that must dominate it: 0 red, 1 green, 2 blue.
    // The coloured words are at the even indices.
    for (const auto& [index, channel] : {std::pair{0, 0}, std::pair{2, 1}, std::pair{4, 2}})
    {
        RECTANGLE<float> visible;
        ASSERT_TRUE(RECTANGLE<float>::Intersect(visible, words[index].bounds, rect)) << index;
        // The init-capture is needed because a structured binding cannot be captured directly
        // before C++20.
        EXPECT_GT(Count(image, visible, [channel = channel](uint32_t rgb) { return Mostly(rgb, channel); }), 5)
            << index;
    }
    // Equal counts for the whole frame and for the rectangle mean that no pixel was drawn outside
    // it. The check after this one rules out that both are zero.
    EXPECT_EQ(Count(image, RECTANGLE<float>(0, 0, static_cast<float>(image.width), static_cast<float>(image.height)),
                    [](uint32_t rgb) { return rgb != kBackground; }),
              Count(image, rect, [](uint32_t rgb) { return rgb != kBackground; }));
    EXPECT_GT(Count(image, rect, [](uint32_t rgb) { return rgb != kBackground; }), 50);
}

TEST_F(TextDrawingTest, AnOutlineStyleDrawsRingsBehindTheLetters)
{
    FormattedText text(L"Outline", RECTANGLE<float>(100, 100, 400, 140), 0);
    text.SetFont(FontManager::GetDefaultFont().lock());
    const auto isBlack = [](uint32_t rgb) { return rgb == 0; };
    const auto isWhite = [](uint32_t rgb) { return rgb == 0xFFFFFFu; };

    TextDrawCache plain;
    plain.SetFont(FontManager::GetDefaultFont());
    plain.SetFontStyle(fonts->GetFontStyle(L"PLAIN"));
    // The cache receives the text as a list of sprite draws; nothing reaches the screen until they
    // are replayed below.
    text.UpdateDrawCache(plain);
    for (const SpriteDraw& draw : plain.GetDraws())
        sprite->drawImpl(draw);
    const Platform::Image before = Frame();
    const RECTANGLE<float> area = text.GetBounds(false);
    EXPECT_EQ(Count(before, area, isBlack), 0);
    const int whiteBefore = Count(before, area, isWhite);
    EXPECT_GT(whiteBefore, 20);

    // Wipes the plain letters, which would otherwise be counted with the outlined ones.
    // kBackground holds only the colour, so full alpha is added.
    ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
    TextDrawCache outlined;
    outlined.SetFont(FontManager::GetDefaultFont());
    outlined.SetFontStyle(fonts->GetFontStyle(L"RAND"));
    text.UpdateDrawCache(outlined);
    // Each letter is drawn nine times: eight copies for the ring and the letter itself.
    EXPECT_EQ(outlined.GetDraws().size(), plain.GetDraws().size() * 9);
    for (const SpriteDraw& draw : outlined.GetDraws())
        sprite->drawImpl(draw);
    const Platform::Image after = Frame();
    RECTANGLE<float> around = area;
    // The rings reach beyond the bounds of the letters, so the search area grows by 2 pixels on
    // each side.
    around.Inflate(RECTANGLE<float>::point(2, 2));
    EXPECT_GT(Count(after, around, isBlack), 20);
    // The letters themselves are drawn over their rings.
    EXPECT_GT(Count(after, area, isWhite), whiteBefore / 2);
}

TEST_F(TextDrawingTest, GlyphsWrittenBeforeAndAfterTheirPageWasFirstUsedReachItOnTheDevice)
{
    const auto font = FontManager::GetDefaultFont().lock();
    ASSERT_TRUE(font);

    // FreeType alone, at the size the font renders at (the factory's multiplier is 1).
    const std::string path = TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR) + "Fonts/DejaVuSans.ttf";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    // Width and height are passed separately in 1/64 units, because a font may have a width that
    // differs from its height.
    FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(font->GetWidth(true) * 64.0f),
                     static_cast<FT_F26Dot6>(font->GetHeight(true) * 64.0f), 0, 0);

    // The texels the device has of the glyph's rectangle that differ from FreeType's rendering:
    // white carrying the coverage, in a frame of transparent black.
    const auto wrongTexels = [&](wchar_t character, const std::shared_ptr<IFontGlyphEntry>& glyph) {
        // Returns -1 if there is no device texture or the sizes differ, which can never equal the
        // expected 0 and so fails the check.
        const auto page = std::dynamic_pointer_cast<D3D9::D3DTexture2D>(glyph->texture);
        if (!page || !page->GetMainTexture())
            return -1;
        const Platform::TexelImage texels = Platform::ReadTexture(page->GetMainTexture(), 0);
        FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        if (static_cast<float>(bitmap.width) != glyph->textureRect.GetWidth() ||
            static_cast<float>(bitmap.rows) != glyph->textureRect.GetHeight())
            return -1;
        const int left = static_cast<int>(glyph->textureRect.left);
        const int top = static_cast<int>(glyph->textureRect.top);
        int wrong = 0;
        // Running from -1 up to and including the bitmap's size takes in the frame of one texel,
        // so a neighbour that spills over is noticed.
        for (int y = -1; y <= static_cast<int>(bitmap.rows); ++y)
            for (int x = -1; x <= static_cast<int>(bitmap.width); ++x)
            {
                const bool inside =
                    x >= 0 && y >= 0 && x < static_cast<int>(bitmap.width) && y < static_cast<int>(bitmap.rows);
                // Four floats per texel in rows of texels.width, so the index is (row * width +
                // column) * 4.
                const float* texel = &texels.rgba[static_cast<size_t>(((top + y) * texels.width + left + x) * 4)];
                const int alpha = inside ? bitmap.buffer[y * bitmap.pitch + x] : 0;
                // Inside the rectangle the colour is white even where the coverage is 0; only
                // alpha carries the shape. A texel can add 2 to the count, one for alpha and one
                // for colour.
                const int white = inside ? 255 : 0;
                wrong += std::lround(texel[3] * 255.0f) != alpha;
                wrong += std::lround(texel[0] * 255.0f) != white || std::lround(texel[1] * 255.0f) != white ||
                         std::lround(texel[2] * 255.0f) != white;
            }
        return wrong;
    };

    const auto first = font->GetGlyph(L'g');
    ASSERT_TRUE(first && first->hasBitmap);
    EXPECT_EQ(wrongTexels(L'g', first), 0);
    // The page is on the device now; glyphs written into it later go up when it is next used,
    // beside the ones already there.
    const auto later = font->GetGlyph(L'Q');
    const auto last = font->GetGlyph(L'&');
    ASSERT_TRUE(later && later->hasBitmap && last && last->hasBitmap);
    // On another page the later glyphs would not show that a page already in use is updated.
    ASSERT_EQ(later->texture, first->texture);
    EXPECT_EQ(wrongTexels(L'Q', later), 0);
    EXPECT_EQ(wrongTexels(L'&', last), 0);
    // The first glyph is compared again, since the upload of the later two must not disturb it.
    EXPECT_EQ(wrongTexels(L'g', first), 0);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
