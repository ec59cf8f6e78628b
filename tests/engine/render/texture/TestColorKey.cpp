/*
 * Checks how colour keys recolour transparent texels and how Texture2DVisibleTexels picks random
 * visible ones. Write fills a created texture row by row, and Read fetches single texels after the
 * keys are applied. The last test also follows the small cache of rectangles kept for repeated
 * picks.
 */
#include "engine/render/texture/ColorKey.h"
#include "support/XMLElement.h"
#include "engine/render/TextureTestRenderer.h"

using Engine::ColorRGBA;
using Engine::LockFlags;
using Engine::RECTANGLE;

namespace
{
    // Texels are given row by row: at width 4, index 6 lands at (2, 1). A failed ASSERT leaves
    // only this helper, not the test that called it.
    void Write(Engine::Texture2D& texture, const std::vector<ColorRGBA>& texels)
    {
        ASSERT_TRUE(texture.Lock(texture.GetImageRect(), LockFlags::WRITE, 0));
        for (int i = 0; i < static_cast<int>(texels.size()); ++i)
            ASSERT_TRUE(texture.SetLockedTexel(texels[static_cast<size_t>(i)], i % texture.GetImageWidth(),
                                               i / texture.GetImageWidth()));
        ASSERT_TRUE(texture.Unlock(0));
    }

    ColorRGBA Read(Engine::Texture2D& texture, int x, int y)
    {
        // Starts with values no test expects, so a failed read cannot pass as a match.
        ColorRGBA texel(-1, -1, -1, -1);
        EXPECT_TRUE(texture.GetTexel(texel, x, y));
        return texel;
    }
}

TEST_F(TextureTest, TransparentTexelTakesTheAverageOfItsVisibleNeighbours)
{
    const ColorRGBA red(1, 0, 0, 1);
    const ColorRGBA green(0, 1, 0, 1);
    // Its colour is not black, so a transparent neighbour that was wrongly counted would shift the
    // averages.
    const ColorRGBA clear(0.2f, 0.2f, 0.2f, 0);
    auto texture = MakeCreated(4, 3);
    // The transparent texel at (1, 1) has four red and four green neighbours; the one at (3, 1)
    // has only transparent ones beside the column it shares with them.
    Write(*texture, {red, green, red, clear, green, clear, green, clear, red, green, red, clear});
    Engine::ColorKey keys;
    keys.alphaRandColor = true;
    texture->ApplyColorKeys(keys);
    // Four red and four green neighbours average to 0.5 each; the alpha stays 0, so the texel
    // remains transparent.
    EXPECT_EQ(Read(*texture, 1, 1), ColorRGBA(0.5f, 0.5f, 0, 0));
    EXPECT_EQ(Read(*texture, 0, 0), red) << "visible texels stay";
    const ColorRGBA edge = Read(*texture, 3, 1);
    EXPECT_FLOAT_EQ(edge.r, 2.0f / 3.0f) << "red, green, red beside it; written texels never count";
    EXPECT_FLOAT_EQ(edge.a, 0.0f);
}

TEST_F(TextureTest, Alpha0ColorMakesTransparentTexelsOpaque)
{
    auto texture = MakeCreated(2, 1);
    Write(*texture, {ColorRGBA(0, 0, 0, 0), ColorRGBA(1, 0, 0, 0.5f)});
    Engine::ColorKey keys;
    // The colour is hexadecimal with alpha first, so FF00FF00 is opaque green. With both keys set,
    // the texel of alpha 0 takes this colour instead of an average.
    keys.Load(TestSupport::Element(L"TEXTUR2D", {{L"ALPHA0COLOR", L"FF00FF00"}, {L"ALPHARANDCOLOR", L"1"}}));
    texture->ApplyColorKeys(keys);
    EXPECT_EQ(Read(*texture, 0, 0), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(Read(*texture, 1, 0), ColorRGBA(1, 0, 0, 0.5f));

    Engine::XML::Node saved(L"TEXTUR2D");
    keys.Save(saved);
    Engine::ColorKey reread;
    reread.Load(saved);
    EXPECT_TRUE(reread.hasAlpha0Color);
    EXPECT_TRUE(reread.alphaRandColor);
    EXPECT_EQ(reread.alpha0Color, ColorRGBA(0, 1, 0, 1));
}

TEST_F(TextureTest, VisibleTexelsComeFromTheVisibleShapeAndRecentRectangles)
{
    auto texture = MakeCreated(16, 16);
    // Visible: the left half of row 2 and texel (15, 15).
    std::vector<ColorRGBA> texels(256, ColorRGBA(1, 1, 1, 0.005f));
    for (int x = 0; x < 8; ++x)
        texels[static_cast<size_t>(x + 2 * 16)] = ColorRGBA(1, 1, 1, 1);
    texels[255] = ColorRGBA(1, 1, 1, 1);
    Write(*texture, texels);

    Engine::Texture2DVisibleTexels visible(texture.get());
    // Eight texels in row 2 and one in the corner. The alpha of 0.005 elsewhere is not zero but
    // still too low to count as visible.
    EXPECT_EQ(visible.GetVisibleCount(), 9u);
    // The pick is random, so it is repeated and checked against the set of allowed texels.
    for (int i = 0; i < 20; ++i)
    {
        int32_t x = -1;
        int32_t y = -1;
        ASSERT_TRUE(visible.GetRandomVisibleTexel(x, y));
        EXPECT_TRUE((y == 2 && x < 8) || (x == 15 && y == 15)) << x << "," << y;
        // The right and bottom edges are exclusive. The rectangle cuts row 2 down to x from 4 to 7
        // and leaves out the corner texel.
        ASSERT_TRUE(visible.GetRandomVisibleTexel(x, y, RECTANGLE<int>(4, 0, 16, 4)));
        EXPECT_TRUE(y == 2 && x >= 4 && x < 8) << x << "," << y;
    }

    int32_t x = 0;
    int32_t y = 0;
    EXPECT_FALSE(visible.GetRandomVisibleTexel(x, y, RECTANGLE<int>(0, 5, 10, 10)));
    EXPECT_EQ(visible.GetCachedRectCount(), 1u) << "an empty rectangle is not cached";

    const RECTANGLE<int> first(0, 0, 1, 3);
    ASSERT_TRUE(visible.GetRandomVisibleTexel(x, y, first));
    // Ten more rectangles, with right edges from 2 to 11, push the first one out of the cache.
    for (int i = 1; i <= 10; ++i)
        ASSERT_TRUE(visible.GetRandomVisibleTexel(x, y, RECTANGLE<int>(0, 0, i + 1, 3)));
    EXPECT_EQ(visible.GetCachedRectCount(), Engine::Texture2DVisibleTexels::kMaxCachedRects);
    EXPECT_FALSE(visible.IsCached(first));
    ASSERT_TRUE(visible.GetRandomVisibleTexel(x, y, first));
    // Only one visible texel lies in this rectangle, so the random pick has a single possible
    // result.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 2);
    EXPECT_TRUE(visible.IsCached(first));

    auto uncreated = MakeTexture();
    Engine::Texture2DVisibleTexels none(uncreated.get());
    EXPECT_FALSE(none.GetRandomVisibleTexel(x, y));
}
