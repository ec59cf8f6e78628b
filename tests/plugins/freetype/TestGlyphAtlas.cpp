/*
 * Checks how glyphs get from a font file into the factory's atlas textures, and when they are
 * dropped from there. Most tests make a font, look up characters with GetGlyph and compare the
 * entry and its texels with a reference: either RenderBare, which runs FreeType alone on the same
 * file, or the known diagonal of a generated bitmap font. The rest cover the state that fonts
 * share through the factory: its pages, its settings and the effect of a size or display mode
 * change on every font with glyphs on a page.
 */
#include "FreetypeFixture.h"

#include "engine/engine/math/ColorRGBA.h"
#include "engine/render/texture/Texture2D.h"
#include "support/DebugLines.h"
#include "support/TempFolder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

using namespace Engine;

namespace
{
    // What FreeType alone renders for one character at a pixel height.
    struct BareGlyph
    {
        int32_t width = 0;
        int32_t rows = 0;
        // Pixels from the pen position to the bitmap's left edge; top counts upwards from the
        // baseline to the bitmap's first row.
        int32_t left = 0;
        int32_t top = 0;
        float advance = 0;
        // One byte per pixel, row after row without padding, so pixel (x, y) is at y * width + x.
        std::vector<uint8_t> coverage;
        float lineHeight = 0; // (ascender - descender) / 64 at that size
    };

    // Opens the file in a FreeType library of its own, so the result owes nothing to the engine's
    // factory or its settings. Everything needed is copied into the returned struct before the
    // face and library are closed.
    BareGlyph RenderBare(const std::string& file, wchar_t character, float height)
    {
        std::ifstream in(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR) + "Fonts/" + file, std::ios::binary);
        // FT_New_Memory_Face does not copy the data, so bytes has to live until FT_Done_Face.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FT_Library library;
        FT_Init_FreeType(&library);
        FT_Face face;
        BareGlyph glyph;
        EXPECT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
        // Sizes are in 1/64 point. A width of 0 takes the height, and a resolution of 0 means 72
        // dpi, where a point is a pixel: a height of 20 is passed as 1280 and gives 20 pixels.
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(height * 64), 0, 0);
        // The descender is negative below the baseline, so subtracting it adds its depth to the
        // ascender.
        glyph.lineHeight = static_cast<float>(face->size->metrics.ascender - face->size->metrics.descender) / 64.0f;
        FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_DEFAULT);
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        glyph.width = static_cast<int32_t>(bitmap.width);
        glyph.rows = static_cast<int32_t>(bitmap.rows);
        glyph.left = face->glyph->bitmap_left;
        glyph.top = face->glyph->bitmap_top;
        glyph.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
        // Rows in FreeType's buffer are pitch bytes apart, which can be more than the width;
        // copying pixel by pixel drops that padding.
        for (int32_t y = 0; y < glyph.rows; ++y)
            for (int32_t x = 0; x < glyph.width; ++x)
                glyph.coverage.push_back(bitmap.buffer[y * bitmap.pitch + x]);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return glyph;
    }

    float AlphaAt(const std::shared_ptr<Texture2D>& texture, float x, float y)
    {
        // Texel channels lie between 0 and 1, so a start value of 9 cannot pass for a texel if
        // GetTexel leaves the colour untouched.
        ColorRGBA colour(9, 9, 9, 9);
        EXPECT_TRUE(texture->GetTexel(colour, static_cast<int32_t>(x), static_cast<int32_t>(y)));
        return colour.a;
    }

    // A BDF font of one 8 pixel strike whose letters A and B are the diagonal from the top left:
    // FreeType hands its glyphs as 1-bit bitmaps.
    std::string DiagonalBdf()
    {
        std::string font = "STARTFONT 2.1\nFONT -test-diagonal-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                           "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 4\nFONT_ASCENT 8\nFONT_DESCENT 0\n"
                           "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\nCHARS 2\n";
        for (const char* name : {"A", "B"})
        {
            // Each hex byte is one row with its highest bit at the left: 80 sets column 0 of the
            // first row, 01 column 7 of the last. ENCODING is the character code, 65 for A and 66
            // for B.
            font += std::string("STARTCHAR ") + name + "\nENCODING " + std::to_string(static_cast<int>(name[0])) +
                    "\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n80\n40\n20\n10\n08\n04\n02\n01\nENDCHAR\n";
        }
        return font + "ENDFONT\n";
    }
}

// Adds the generated diagonal font to the fixture as the face "Diagonal". The base constructor has
// run by then, so the factory is already registered when the extra font file is loaded.
class BitmapFontTest : public FreetypeTest
{
protected:
    BitmapFontTest()
    {
        // The file has to be written and its folder mounted before the load below, which refers to
        // it by its bare name.
        folder.Write("diagonal.bdf", DiagonalBdf());
        TestSupport::MountList::MountFolder(folder.Root(), 300, false);
        XML::Node file;
        EXPECT_TRUE(file.Deserialize(
            LR"(<FONTFILE><RESOURCES><FONT_RESOURCE NAME="Diagonal"><FILE FILE_NAME="diagonal.bdf"/></FONT_RESOURCE></RESOURCES></FONTFILE>)",
            false, true));
        fonts->Load(file);
    }

    TestSupport::TempFolder folder;
};

TEST_F(BitmapFontTest, AtItsOwnSizeItsOneBitGlyphsAreDrawnPixelForPixel)
{
    const auto font = MakeFont(L"BITMAP", L"Diagonal", 8);
    ASSERT_TRUE(font->HasFace());
    const auto glyph = font->GetGlyph(L'A');
    ASSERT_TRUE(glyph && glyph->hasBitmap && glyph->texture);
    ASSERT_EQ(glyph->width, 8u);
    ASSERT_EQ(glyph->height, 8u);
    const RECTANGLE<float>& r = glyph->textureRect;
    // A set bit must arrive as full alpha. If the 1-bit rows were read as 8-bit coverage, or a bit
    // copied as the value 1 of 255, the diagonal would not be 1.0.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(AlphaAt(glyph->texture, r.left + x, r.top + y), x == y ? 1.0f : 0.0f) << x << "," << y;
}

TEST_F(BitmapFontTest, ASizeTheFontDoesNotHaveIsGivenUpWithOneLineUntilTheSizeChanges)
{
    // Listening starts before the font is made, so lines written during its creation are counted
    // too.
    const TestSupport::DebugLines lines;
    // The font has only its 8 pixel strike and a bitmap strike is not scaled, so 15 pixels cannot
    // be set.
    const auto font = MakeFont(L"WRONG_SIZE", L"Diagonal", 15);
    const auto a = font->GetGlyph(L'A');
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->hasBitmap);
    // Giving up still yields an entry, only one without a bitmap; HasGivenUp tells it from a
    // character that simply has nothing to draw.
    EXPECT_TRUE(font->HasGivenUp(L'A'));
    // Asked again (every frame), the character is not rendered again, and B fails silently.
    EXPECT_EQ(font->GetGlyph(L'A'), a);
    EXPECT_FALSE(font->GetGlyph(L'B')->hasBitmap);
    // Two characters have failed by now, yet one line is expected: the report is made per font and
    // not per character.
    EXPECT_EQ(lines.Count("Font::FTFont::createGlyph WRONG_SIZE"), 1u) << lines.text;

    // A new height clears the record of failures, and 8 matches the strike, so the same character
    // now renders.
    font->SetHeight(8);
    EXPECT_FALSE(font->HasGivenUp(L'A'));
    EXPECT_TRUE(font->GetGlyph(L'A')->hasBitmap);
}

TEST_F(FreetypeTest, AFontWithoutResourceServesNothingUntilItsResourceExists)
{
    // No resource has this name, so MakeFont returns a registered font whose Create did not
    // succeed. Such a font returns null from GetGlyph, not an entry without a bitmap.
    const auto font = MakeFont(L"LATER", L"Later Face", 15);
    EXPECT_FALSE(font->IsCreated());
    EXPECT_FALSE(font->GetGlyph(L'A'));

    XML::Node file;
    ASSERT_TRUE(file.Deserialize(
        LR"(<FONTFILE><RESOURCES><FONT_RESOURCE NAME="Later Face"><FILE FILE_NAME="Fonts\DejaVuSans.ttf"/></FONT_RESOURCE></RESOURCES></FONTFILE>)",
        false, true));
    fonts->Load(file);
    // Create may be called again on the same object; this second call finds the resource loaded
    // just above.
    font->Create();
    ASSERT_TRUE(font->IsCreated());
    const auto glyph = font->GetGlyph(L'A');
    ASSERT_TRUE(glyph);
    EXPECT_TRUE(glyph->hasBitmap);
}

TEST_F(FreetypeTest, GlyphsAreRenderedAtTheMultiplierAndReduced)
{
    for (const uint32_t m : {1u, 2u})
    {
        SCOPED_TRACE(m);
        // The multiplier is set before the font is made, so its glyphs are rendered with it.
        Settings({{L"MULTIPLIKATOR", std::to_wstring(m)}});
        const auto font = MakeFont(L"M" + std::to_wstring(m), L"DejaVu Sans", 20);
        const auto glyph = font->GetGlyph(L'g');
        // With a multiplier of 2 the reference is rendered at 40 pixels, the size at which the
        // glyph should lie in the atlas.
        const BareGlyph bare = RenderBare("DejaVuSans.ttf", L'g', 20.0f * static_cast<float>(m));
        ASSERT_TRUE(glyph && glyph->hasBitmap && glyph->texture);

        // The region is the bitmap and a frame of one texel; the rectangle is the bitmap.
        EXPECT_EQ(glyph->textureRect.GetWidth(), static_cast<float>(bare.width));
        EXPECT_EQ(glyph->textureRect.GetHeight(), static_cast<float>(bare.rows));
        // Width and height are whole numbers and round down: a bitmap 23 texels wide at multiplier
        // 2 counts as 11. The texture rectangle above keeps the full 23.
        EXPECT_EQ(glyph->width, static_cast<uint32_t>(bare.width) / m);
        EXPECT_EQ(glyph->height, static_cast<uint32_t>(bare.rows) / m);
        EXPECT_EQ(glyph->texelScaleX, 1.0f / static_cast<float>(m));
        EXPECT_EQ(glyph->texelScaleY, 1.0f / static_cast<float>(m));
        EXPECT_FLOAT_EQ(glyph->advance, bare.advance / static_cast<float>(m));
        EXPECT_FLOAT_EQ(glyph->offsetX, static_cast<float>(bare.left) / static_cast<float>(m));
        // The distance from the top of the line down to the bitmap, scaled back. At multiplier 2,
        // a bitmap_top of 22 would give (40 - 22) / 2 = 9.
        EXPECT_FLOAT_EQ(glyph->offsetY,
                        (20.0f * static_cast<float>(m) - static_cast<float>(bare.top)) / static_cast<float>(m));

        // The texels hold the coverage; the frame keeps the cleared value.
        const RECTANGLE<float>& r = glyph->textureRect;
        for (int32_t y = 0; y < bare.rows; y += 3)
            for (int32_t x = 0; x < bare.width; x += 2)
                EXPECT_NEAR(AlphaAt(glyph->texture, r.left + x, r.top + y), bare.coverage[y * bare.width + x] / 255.0f,
                            1e-6f);
        // The right and bottom of the rectangle are exclusive, so these two reads hit the frame
        // diagonally outside the first and the last texel.
        EXPECT_EQ(AlphaAt(glyph->texture, r.left - 1, r.top - 1), 0.0f);
        EXPECT_EQ(AlphaAt(glyph->texture, r.right, r.bottom), 0.0f);
        fonts->RemoveFont(font);
    }
}

TEST_F(FreetypeTest, SpacesAndMissingCharactersHaveNoBitmap)
{
    const auto font = MakeFont(L"S", L"DejaVu Sans", 16);
    const auto space = font->GetGlyph(L' ');
    ASSERT_TRUE(space);
    EXPECT_FALSE(space->hasBitmap);
    EXPECT_FALSE(space->texture);
    EXPECT_EQ(space->offsetX, 0.0f);
    // For a font of height 16 the expected offset is 8, half the height.
    EXPECT_EQ(space->offsetY, 8.0f);
    EXPECT_GT(space->advance, 0.0f);

    // A private-use character and half of a surrogate pair: no glyph, no advance.
    for (const uint16_t missing : {uint16_t(0xE000), uint16_t(0xD83D)})
    {
        const auto glyph = font->GetGlyph(missing);
        ASSERT_TRUE(glyph);
        EXPECT_FALSE(glyph->hasBitmap);
        EXPECT_EQ(glyph->advance, 0.0f);
        // A character the face lacks is a valid answer and not a failed rendering, so it must not
        // be recorded as given up.
        EXPECT_FALSE(font->HasGivenUp(missing));
    }
}

TEST_F(FreetypeTest, LineHeightFromTheFaceThenFromTheHeight)
{
    const auto font = MakeFont(L"L", L"DejaVu Sans", 20);
    EXPECT_FLOAT_EQ(font->GetFontHeight(), RenderBare("DejaVuSans.ttf", L'x', 20.0f).lineHeight);
    // This lookup is made for its side effect: before it the height comes from the face's metrics,
    // after it from the requested height, 20 * 1.1 = 22. The order of the two checks therefore
    // matters.
    font->GetGlyph(L'x');
    EXPECT_FLOAT_EQ(font->GetFontHeight(), 20.0f * 1.1f);
}

TEST_F(FreetypeTest, AFullAtlasOpensANewTextureAndAGlyphLargerThanAnyNeverLoopsForEver)
{
    Settings({{L"TEXTURE_SIZE", L"64"}});
    const auto font = MakeFont(L"FULL", L"DejaVu Sans", 30);
    std::set<Texture2D*> textures;
    for (wchar_t c = L'A'; c <= L'L'; ++c)
    {
        const auto glyph = font->GetGlyph(c);
        ASSERT_TRUE(glyph && glyph->hasBitmap && glyph->texture) << static_cast<char>(c);
        textures.insert(glyph->texture.get());
        // A page is 64 texels wide and each glyph keeps a frame of one texel, so the exclusive
        // right and bottom edges may reach 63 at most.
        EXPECT_LE(glyph->textureRect.right, 63.0f);
        EXPECT_LE(glyph->textureRect.bottom, 63.0f);
    }
    EXPECT_GT(textures.size(), 1u);
    // This font is the only one to have asked for glyphs so far, so the factory's pages and the
    // font's own must be the same set in number.
    EXPECT_EQ(factory->GetAtlasTextures().size(), textures.size());
    EXPECT_EQ(font->GetOwnTextures().size(), textures.size());

    const auto huge = MakeFont(L"HUGE", L"DejaVu Sans", 200);
    // Counted after the font is made but before its first lookup, so that only a page opened for
    // the W could change it.
    const size_t before = factory->GetAtlasTextures().size();
    const auto glyph = huge->GetGlyph(L'W');
    ASSERT_TRUE(glyph);
    EXPECT_FALSE(glyph->hasBitmap);
    EXPECT_TRUE(huge->HasGivenUp(L'W'));
    // No texture is made for a region that cannot fit one, and later lookups do not try again
    // until the font changes.
    EXPECT_EQ(factory->GetAtlasTextures().size(), before);
    EXPECT_EQ(huge->GetGlyph(L'W'), glyph);
    EXPECT_TRUE(huge->GetGlyph(L'.')->hasBitmap); // small enough at 200 pixels
    huge->SetHeight(30);
    EXPECT_FALSE(huge->HasGivenUp(L'W'));
    EXPECT_TRUE(huge->GetGlyph(L'W')->hasBitmap);
}

TEST_F(FreetypeTest, ADisplayModeChangeDropsEveryGlyphAndTextureAndCanRenderThemAgain)
{
    for (const bool recreate : {false, true})
    {
        SCOPED_TRACE(recreate);
        Font::FreetypeFontFactory::RecreateAllGlyphs() = recreate;
        const auto a = MakeFont(L"A", L"DejaVu Sans", 15);
        const auto b = MakeFont(L"B", L"DejaVu Sans Bold", 15);
        const auto before = a->GetGlyph(L'x');
        b->GetGlyph(L'y');
        b->GetGlyph(L'z');
        const size_t texturesBefore = TexturesAlive();
        ASSERT_EQ(factory->GetAtlasTextures().size(), 1u);

        // Emitting the signal by hand triggers the factory's reaction without a real change of
        // mode.
        engine->GetDisplay()->modeChangedSignal.emit(engine->GetDisplay()->GetCurrentMode());
        if (!recreate)
        {
            EXPECT_TRUE(a->GetCachedCharacters().empty());
            EXPECT_TRUE(b->GetCachedCharacters().empty());
            EXPECT_TRUE(factory->GetAtlasTextures().empty());
            // Both fonts had their glyphs on one page, so exactly one texture goes.
            EXPECT_EQ(TexturesAlive(), texturesBefore - 1);
        }
        else
        {
            EXPECT_EQ(b->GetCachedCharacters(), (std::vector<uint16_t>{L'y', L'z'}));
            ASSERT_EQ(factory->GetAtlasTextures().size(), 1u);
            EXPECT_NE(a->GetGlyph(L'x')->texture, before->texture);
            EXPECT_EQ(a->GetGlyph(L'x')->texture, factory->GetAtlasTextures()[0]);
        }
        // The next pass registers fonts named A and B again, so these two leave the manager first.
        fonts->RemoveFont(a);
        fonts->RemoveFont(b);
    }
}

TEST_F(FreetypeTest, ASizeChangeDropsTheGlyphsOfEveryFontOnItsTextures)
{
    const auto a = MakeFont(L"A", L"DejaVu Sans", 15);
    const auto b = MakeFont(L"B", L"DejaVu Sans", 12);
    a->GetGlyph(L'a');
    b->GetGlyph(L'b');
    b->GetGlyph(L' ');
    // The rest of the test depends on both fonts sharing a page; on separate pages, resizing a
    // would not touch b.
    ASSERT_EQ(a->GetOwnTextures(), b->GetOwnTextures());
    const uint32_t changes = a->GetChangeCount();

    // The resize discards the page that holds a's glyph, and with it b's letter, although b's own
    // size has not changed.
    a->SetHeight(18);
    EXPECT_EQ(a->GetChangeCount(), changes + 1);
    EXPECT_TRUE(a->GetCachedCharacters().empty());
    // The space lies on no texture and stays.
    EXPECT_EQ(b->GetCachedCharacters(), std::vector<uint16_t>{L' '});
    EXPECT_TRUE(b->GetOwnTextures().empty());
    EXPECT_TRUE(factory->GetAtlasTextures().empty());
    EXPECT_EQ(a->GetGlyph(L'a')->height, RenderBare("DejaVuSans.ttf", L'a', 18.0f).rows);
    // b's glyph went with its page: asked again, it is drawn onto the page the factory has now.
    ASSERT_EQ(factory->GetAtlasTextures().size(), 1u);
    EXPECT_EQ(b->GetGlyph(L'b')->texture, factory->GetAtlasTextures()[0]);
}

// DistanceSample needs no font, so this runs without the fixture. With range 4, a pixel inside at
// distance d from the nearest outside one gives 0.5 + (d - 1) / 8, and one outside gives 0.5 - d /
// 8, both held within 0 and 1. So (2, 5) with d = 3 gives 0.75 and (-3, 5) with d = 3 gives 0.125.
TEST(DistanceField, SaturatesAtTheRangeOnBothSides)
{
    // A 10 x 12 block of inside pixels with its ring of outside pixels.
    Font::PointSet inside;
    Font::PointSet outside;
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 10; ++x)
            inside.emplace(x, y);
    // A ring one pixel thick is enough, as the outside pixel nearest to any point of the block
    // lies in it. Points further out, such as (-4, 5), are in neither set and must still count as
    // outside.
    for (int32_t y = -1; y <= 12; ++y)
        for (int32_t x = -1; x <= 10; ++x)
            if (x < 0 || y < 0 || x >= 10 || y >= 12)
                outside.emplace(x, y);
    struct Case
    {
        int32_t x, y;
        float value;
    };
    const Case cases[] = {
        {0, 5, 0.5f},    // inside, next to the outside
        {-1, 5, 0.375f}, // outside, next to the inside
        {5, 6, 1.0f},    // inside, five pixels from the outside
        {-4, 5, 0.0f},   // outside, four pixels from the inside
        {-3, 5, 0.125f}, {2, 5, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Font::FTFont::DistanceSample(c.x, c.y, inside, outside, 4.0f), c.value) << c.x << "," << c.y;
    // With nothing on the other side there is no distance to measure, and the sample saturates: 1
    // inside, 0 outside. The second call also has a range of 0, which must not turn the result
    // into NaN.
    EXPECT_EQ(Font::FTFont::DistanceSample(0, 0, inside, {}, 4.0f), 1.0f);
    EXPECT_EQ(Font::FTFont::DistanceSample(-1, 0, {}, outside, 0.0f), 0.0f);
}

TEST_F(FreetypeTest, DistanceFieldGlyphsCarryTheirMargin)
{
    // Rendered before the settings change, so this entry is the same letter without a distance
    // field.
    const auto plain = MakeFont(L"PLAIN", L"DejaVu Sans", 60)->GetGlyph(L'o');
    Settings({{L"CREATE_DISTFIELD", L"1"}, {L"DISTFIELD_SIZE", L"4"}});
    const auto font = MakeFont(L"FIELD", L"DejaVu Sans", 60);
    const auto glyph = font->GetGlyph(L'o');
    ASSERT_TRUE(glyph && glyph->texture);
    EXPECT_EQ(glyph->width, plain->width);
    // The margin of 4 texels lies on both sides, hence 8 more. The offsets move back by 4 to keep
    // the letter itself in place.
    EXPECT_EQ(glyph->textureRect.GetWidth(), static_cast<float>(glyph->width + 8));
    EXPECT_EQ(glyph->textureRect.GetHeight(), static_cast<float>(glyph->height + 8));
    EXPECT_EQ(glyph->offsetX, plain->offsetX - 4.0f);
    EXPECT_EQ(glyph->offsetY, plain->offsetY - 4.0f);
    EXPECT_EQ(glyph->texelScaleX, 1.0f);
    // The corner of the margin is far outside; across the middle row the field rises above the
    // outline on the ring of the 'o' and falls below it in the hole.
    EXPECT_EQ(AlphaAt(glyph->texture, glyph->textureRect.left, glyph->textureRect.top), 0.0f);
    // Skips the margin of 4 before going half the letter's height down, to cross the hole of the
    // 'o'.
    const float middle = glyph->textureRect.top + 4 + glyph->height / 2.0f;
    std::vector<float> row;
    for (float x = glyph->textureRect.left; x < glyph->textureRect.right; ++x)
        row.push_back(AlphaAt(glyph->texture, x, middle));
    // max_element returns the first of equal maxima, so for matching sides this is the left
    // stroke; from there to the middle of the row the field has to drop below 0.5, the value at
    // the outline.
    const auto peak = std::max_element(row.begin(), row.end());
    EXPECT_GT(*peak, 0.6f);
    EXPECT_LT(*std::min_element(peak, row.begin() + static_cast<long>(row.size() / 2)), 0.5f);

    // A space still takes its square of (2D + 2) texels, all empty.
    const auto space = font->GetGlyph(L' ');
    ASSERT_TRUE(space->texture);
    // With D = 4 the square is 10 texels wide; the rectangle leaves out the frame of one texel on
    // each side, which makes 8.
    EXPECT_EQ(space->textureRect.GetWidth(), 8.0f);
}

TEST_F(FreetypeTest, AFontThatOutlivesItsFactoryStillClosesItsFace)
{
    auto font = MakeFont(L"LAST", L"DejaVu Sans", 15);
    ASSERT_TRUE(font->GetGlyph(L'a'));
    ASSERT_TRUE(font->HasFace());
    // The manager and the fixture both hold the factory, so both references are dropped before the
    // font's. Nothing is asserted afterwards: the test is that this runs through. The fixture's
    // destructor then calls RemoveFontFactory with an empty pointer, which that method has to
    // accept.
    fonts->RemoveFontFactory(factory);
    factory.reset();
    font.reset();
}

TEST_F(BitmapFontTest, AMissingOrDamagedFontFileIsNamedInOneLine)
{
    // The length is given because the data begins with a NUL byte, where a plain C string would
    // end and leave the file empty.
    folder.Write("damaged.ttf", std::string("\0\1\0\0garbage, no tables", 20));
    const TestSupport::DebugLines lines;
    XML::Node file;
    ASSERT_TRUE(file.Deserialize(LR"(<FONTFILE><RESOURCES>
        <FONT_RESOURCE NAME="Missing"><FILE FILE_NAME="nowhere.ttf"/></FONT_RESOURCE>
        <FONT_RESOURCE NAME="Damaged"><FILE FILE_NAME="damaged.ttf"/></FONT_RESOURCE></RESOURCES></FONTFILE>)",
                                 false, true));
    fonts->Load(file);
    // A missing file is reported as soon as the resources are loaded, before any font asks for it;
    // a damaged one only when a font's Create tries to open it.
    EXPECT_EQ(lines.Count("Missing: font file nowhere.ttf not found!"), 1u) << lines.text;

    const auto damaged = MakeFont(L"DAMAGED", L"Damaged", 12);
    // Created means that the resource was found, not that FreeType could open it. Such a font
    // hands out entries without bitmaps, where one that is not created returns null.
    EXPECT_TRUE(damaged->IsCreated());
    EXPECT_FALSE(damaged->HasFace());
    EXPECT_EQ(lines.Count("Font::FTFont::Create DAMAGED: font file damaged.ttf is no font FreeType can open"), 1u)
        << lines.text;
    ASSERT_TRUE(damaged->GetGlyph(L'A'));
    EXPECT_FALSE(damaged->GetGlyph(L'A')->hasBitmap);
}
