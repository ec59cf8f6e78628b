#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/EffectManager.h"
#include "engine/render/ISprite.h"
#include "engine/text/FontManager.h"
#include "engine/text/FormattedText.h"
#include "engine/text/TextDrawCache.h"
#include "plugins/d3d9/RendererFixture.h"
#include "plugins/freetype/FontPlugin.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TextureSettingsScope.h"

#include <algorithm>
#include <functional>

using namespace Engine;

namespace
{
    constexpr uint32_t kBackground = 0x203040u;

    // Captions drawn with the game's font file by the Direct3D 9 sprite drawer, read back from the
    // frame: the window is about the 1024 x 768 reference screen (as far as the desktop lets it),
    // so the fonts have about their nominal sizes.
    class TextDrawingTest : public RendererFixture
    {
    protected:
        void SetUp() override
        {
            RendererFixture::SetUp();
            display->GetParams().currentMode = Windowed(1024, 768);
            savedRoot = EffectManager::GetEffectRootFolder();
            EffectManager::GetEffectRootFolder() = L"Effects\\";
            for (const char* folder : {MAHJONGG_DATA_DIR, MAHJONGG_CONTENT_DIR})
            {
                const std::string path = TestSupport::BesideTestExecutable(folder);
                TestSupport::MountList::MountFolder(std::wstring(path.begin(), path.end()), 0, true);
            }
            InitDisplay();
            sprite = renderer->GetSprite();
            fonts->AddFontFactory(factory);
            XML::Node file;
            ASSERT_TRUE(file.Load(std::wstring(L"font.fnt")));
            fonts->Load(file);
            ASSERT_FALSE(FontManager::GetDefaultFont().expired());
            ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
        }

        void TearDown() override
        {
            fonts->RemoveFontFactory(factory);
            factory.reset();
            EffectManager::GetEffectRootFolder() = savedRoot;
            RendererFixture::TearDown();
        }

        Platform::Image Frame()
        {
            EXPECT_TRUE(sprite->Flush());
            return Platform::ReadBackBuffer(Device());
        }

        // The pixels of the rectangle that pass the test.
        static int Count(const Platform::Image& image, const RECTANGLE<float>& area, const std::function<bool(uint32_t)>& test)
        {
            int count = 0;
            for (int y = std::max(0, static_cast<int>(area.top)); y < std::min(image.height, static_cast<int>(area.bottom)); ++y)
                for (int x = std::max(0, static_cast<int>(area.left)); x < std::min(image.width, static_cast<int>(area.right)); ++x)
                    count += test(image.PixelARGB(x, y) & 0xFFFFFFu) ? 1 : 0;
            return count;
        }

        static bool Mostly(uint32_t rgb, int channel)
        {
            const int c[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
            return c[channel] > 160 && c[(channel + 1) % 3] < 100 && c[(channel + 2) % 3] < 100;
        }

        std::wstring savedRoot;
        TestSupport::MountList mounts;
        TextureSettingsScope restore;
        ISprite* sprite = nullptr;
        FontManager* fonts = engine->GetFontManager();
        std::shared_ptr<Font::FreetypeFontFactory> factory = std::make_shared<Font::FreetypeFontFactory>();
    };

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
        EXPECT_GT(Count(image, visible, [channel](uint32_t rgb) { return Mostly(rgb, channel); }), 5) << index;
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
