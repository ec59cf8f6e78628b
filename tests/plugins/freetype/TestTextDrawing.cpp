#include "engine/text/FormattedText.h"
#include "engine/text/TextDrawCache.h"
#include "plugins/freetype/TextDrawingFixture.h"

using namespace Engine;

namespace
{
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
    ASSERT_GE(image.width, 400);
    ASSERT_GE(image.height, 240);

    const auto& words = text.GetWords();
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[4].font.lock(), fonts->GetFont(L"BOLD").lock());
    // Centred: the line overhangs the rectangle on both sides by the same amount.
    EXPECT_NEAR(words[0].bounds.left - rect.left, rect.right - words[4].bounds.right, 1.0f);
    for (const auto& [index, channel] : {std::pair{0, 0}, std::pair{2, 1}, std::pair{4, 2}})
    {
        RECTANGLE<float> visible;
        ASSERT_TRUE(RECTANGLE<float>::Intersect(visible, words[index].bounds, rect)) << index;
        EXPECT_GT(Count(image, visible, [channel = channel](uint32_t rgb) { return Mostly(rgb, channel); }), 5) << index;
    }
    EXPECT_EQ(Count(image, RECTANGLE<float>(0, 0, static_cast<float>(image.width), static_cast<float>(image.height)), [](uint32_t rgb) { return rgb != kBackground; }),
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
    text.UpdateDrawCache(plain);
    for (const SpriteDraw& draw : plain.GetDraws())
        sprite->drawImpl(draw);
    const Platform::Image before = Frame();
    const RECTANGLE<float> area = text.GetBounds(false);
    EXPECT_EQ(Count(before, area, isBlack), 0);
    const int whiteBefore = Count(before, area, isWhite);
    EXPECT_GT(whiteBefore, 20);

    ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
    TextDrawCache outlined;
    outlined.SetFont(FontManager::GetDefaultFont());
    outlined.SetFontStyle(fonts->GetFontStyle(L"RAND"));
    text.UpdateDrawCache(outlined);
    EXPECT_EQ(outlined.GetDraws().size(), plain.GetDraws().size() * 9);
    for (const SpriteDraw& draw : outlined.GetDraws())
        sprite->drawImpl(draw);
    const Platform::Image after = Frame();
    RECTANGLE<float> around = area;
    around.Inflate(RECTANGLE<float>::point(2, 2));
    EXPECT_GT(Count(after, around, isBlack), 20);
    // The letters themselves are drawn over their rings.
    EXPECT_GT(Count(after, area, isWhite), whiteBefore / 2);
}
