/*
 * Drives the post-process renderer through draws on a live device, then reads back pixels, ring
 * state and resource counts. The fixture starts the effects, borrows the renderer's own
 * post-process object and lets it go before the base teardown. A test picks a pass with SetEffect,
 * hands it textures or vectors and draws; the pass stays selected for later draws. Expected
 * supplies both the texels written by Pattern and the colours compared afterwards, so no reference
 * image is needed. The last test builds a separate instance, since it needs an Init that fails
 * first.
 */
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/effect/EffectManager.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/Direct3DVertexBuffer9.h"
#include "plugins/d3d9/D3DPostProcessRenderer.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "EffectsFixture.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/TextureSettingsScope.h"
#include "support/XMLElement.h"

#include <filesystem>

using Engine::ColorRGBA;
using Engine::QUAD;
using Engine::RECTANGLE;

namespace
{
    // The renderer started on the project's own effects, with a writable save folder for the cache.
    class PostProcessTest : public EffectsFixture
    {
    protected:
        void SetUp() override
        {
            EffectsFixture::SetUp();
            pp = dynamic_cast<D3D9::D3DPostProcessRenderer*>(renderer->GetPostProcessRenderer());
            // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
            // use a null pp.
            ASSERT_NE(pp, nullptr);
        }

        void TearDown() override
        {
            // The textures were built on a raw pointer to the renderer, so they are released
            // before the base teardown runs.
            textures.clear();
            EffectsFixture::TearDown();
        }

        static QUAD<float> Rect(float l, float t, float r, float b)
        {
            return QUAD<float>(RECTANGLE<float>(l, t, r, b));
        }

        // Draws over the whole target and passes on Draw's result, which lets tests check refused
        // draws as well as good ones.
        bool DrawFull() { return pp->Draw(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1)); }

        // A screen-sized texture whose every texel differs from its neighbours.
        std::shared_ptr<D3D9::D3DTexture2D> Pattern()
        {
            Engine::Texture2DInfo info(TestSupport::Element(L"FILE_INFO"));
            info.width = kWidth;
            info.height = kHeight;
            auto texture = std::make_shared<D3D9::D3DTexture2D>(renderer.get());
            EXPECT_TRUE(texture->CreateFromUserEingabe(info).ok);
            // Texels can only be set between Lock and Unlock. The checks here are EXPECT because
            // ASSERT needs a function returning void.
            EXPECT_TRUE(texture->Lock(texture->GetImageRect(), Engine::LockFlags::READ_WRITE, 0));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    texture->SetLockedTexel(Expected(x, y), x, y);
            EXPECT_TRUE(texture->Unlock(0));
            // The fixture shares ownership because a caller may pass Pattern() straight on as a
            // temporary, and the texture must still be there when the draw comes.
            textures.push_back(texture);
            return texture;
        }

        // Every channel is a whole number of 255ths, so it survives 8-bit storage exactly. Texel
        // (3, 5) gets red 3, green 10 and blue 8.
        static ColorRGBA Expected(int x, int y)
        {
            return ColorRGBA(static_cast<float>(x % 256) / 255.0f, static_cast<float>(y * 2 % 256) / 255.0f,
                             static_cast<float>((x + y) % 256) / 255.0f, 1.0f);
        }

        // Packs a colour the way PixelARGB reports it: Expected(3, 5) becomes 0xFF030A08. Channels
        // must lie between 0 and 1, as a larger value would spill into the byte above.
        static uint32_t ARGB(const ColorRGBA& c)
        {
            // Adding a half rounds to nearest; plain truncation would turn 9.9999 into 9.
            const auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
            return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        }

        // Borrowed from the renderer and never deleted here.
        D3D9::D3DPostProcessRenderer* pp = nullptr;
        std::vector<std::shared_ptr<D3D9::D3DTexture2D>> textures;
    };
}

TEST_F(PostProcessTest, StartsWithEveryPassReadyAndItsCompiledFormCached)
{
    for (const wchar_t* name :
         {L"COPY", L"FILL", L"BLUR_H", L"BLUR_V", L"COLOR_GRADE", L"VIGNETTE", L"GRADE_AND_VIGNETTE"})
    {
        SCOPED_TRACE(std::wstring(name));
        const auto found = pp->GetRecords().find(name);
        ASSERT_NE(found, pp->GetRecords().end());
        EXPECT_NE(found->second->technique, nullptr);
        EXPECT_NE(found->second->declaration, nullptr);
    }
    size_t cached = 0;
    // The comparison adds 1 for a matching extension and 0 otherwise, so other files in the folder
    // do not count.
    for (const auto& entry : std::filesystem::directory_iterator(save.Path() / "FXCache"))
        cached += entry.path().extension() == ".fx9c";
    // The two blurs share their file but not their macros; the sprite drawer's three sub-effects
    // are cached beside them.
    EXPECT_EQ(cached, 7u + 3u);

    // Sizes nobody set are the back buffer's.
    EXPECT_EQ(pp->GetScreenSize(), cml::vector2i(kWidth, kHeight));

    // A second Init makes nothing new.
    IDirect3DVertexBuffer9* buffer = pp->GetVertexBuffer();
    // Holding the old record keeps its address from being reused, so an equal pointer after Init
    // really means the same object.
    const auto copy = pp->GetRecords().at(L"COPY");
    // The live count would also reveal a resource made in addition to the ones the pointers
    // compare.
    const int live = Platform::LiveDefaultPoolResources(Device());
    EXPECT_TRUE(pp->Init());
    EXPECT_EQ(pp->GetVertexBuffer(), buffer);
    EXPECT_EQ(pp->GetRecords().at(L"COPY"), copy);
    EXPECT_EQ(Platform::LiveDefaultPoolResources(Device()), live);
}

TEST_F(PostProcessTest, CopyAndFillReadBackExactly)
{
    pp->SetEffect(L"COPY");
    ASSERT_EQ(pp->GetEffectName(), L"COPY");
    // The texture has one texel per target pixel, which is what allows the exact comparison below
    // without any filtering tolerance.
    ASSERT_TRUE(pp->SetTexture(L"g_Texture0", Pattern(), false));
    ASSERT_TRUE(DrawFull());
    Platform::Image image = Platform::ReadBackBuffer(Device());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(image.PixelARGB(x, y), ARGB(Expected(x, y))) << x << "," << y;

    // There is no clear in between: the fill lands on top of the copied pattern, so pixels outside
    // the rectangle must still show it.
    pp->SetEffect(L"FILL");
    ASSERT_TRUE(pp->SetVector4(L"g_Colour", cml::vector4f(0.0f, 1.0f, 0.0f, 1.0f)));
    // Positions are fractions of the target: pixels 10 to 29 across, 20 to 24 down.
    ASSERT_TRUE(pp->Draw(Rect(10.0f / kWidth, 20.0f / kHeight, 30.0f / kWidth, 25.0f / kHeight), Rect(0, 0, 1, 1),
                         Rect(0, 0, 1, 1)));
    image = Platform::ReadBackBuffer(Device());
    // The left and top edges are inside, the right and bottom ones outside. Two opposite corners
    // are green, while column 30 and row 25 keep the pattern.
    EXPECT_EQ(image.PixelARGB(10, 20), 0xFF00FF00u);
    EXPECT_EQ(image.PixelARGB(29, 24), 0xFF00FF00u);
    EXPECT_EQ(image.PixelARGB(30, 24), ARGB(Expected(30, 24)));
    EXPECT_EQ(image.PixelARGB(29, 25), ARGB(Expected(29, 25)));
}

TEST_F(PostProcessTest, TheRingWrapsUnderADiscardLockAndFollowsTheDevice)
{
    pp->SetEffect(L"FILL");
    pp->SetVector4(L"g_Colour", cml::vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    // The counters are static, so what was drawn earlier has to be cleared for the totals of 65 to
    // hold.
    Engine::FrameStatistics::ResetRender();
    for (int draw = 1; draw <= 63; ++draw)
        ASSERT_TRUE(DrawFull());
    // Each quad takes 6 vertices, so 63 draws end at 378. Until the wrap, the no-overwrite lock
    // promises the driver that vertices already queued are left alone.
    EXPECT_EQ(pp->GetRingPosition(), 378u);
    EXPECT_EQ(pp->GetNextLockFlags(), static_cast<DWORD>(D3DLOCK_NOOVERWRITE));
    ASSERT_TRUE(DrawFull()); // the 64th writes 378 to 383
    EXPECT_EQ(pp->GetRingPosition(), 0u);
    // Position 384 wraps to 0, where earlier draws may still be reading. Discard gives the next
    // lock fresh memory instead of waiting for them.
    EXPECT_EQ(pp->GetNextLockFlags(), static_cast<DWORD>(D3DLOCK_DISCARD));
    ASSERT_TRUE(DrawFull());
    EXPECT_EQ(pp->GetRingPosition(), 6u);
    EXPECT_EQ(Engine::FrameStatistics::quads.load(), 65u);
    EXPECT_EQ(Engine::FrameStatistics::drawCalls.load(), 65u);

    // The buffer is let go with the device, as is every other default-pool holder of the renderer
    // (the sprite drawer's ring among them): the count shows nothing left for the reset.
    ASSERT_GT(Platform::LiveDefaultPoolResources(Device()), 0);
    // The signals are emitted by hand, so the listeners run without a mode change.
    renderer->LostDeviceSignal.emit();
    EXPECT_EQ(pp->GetVertexBuffer(), nullptr);
    EXPECT_EQ(Platform::LiveDefaultPoolResources(Device()), 0);
    EXPECT_FALSE(DrawFull());
    renderer->ResetDeviceSignal.emit();
    ASSERT_NE(pp->GetVertexBuffer(), nullptr);
    // The ring stood at 6 before the loss; a new buffer has to start from 0.
    EXPECT_EQ(pp->GetRingPosition(), 0u);
    EXPECT_TRUE(DrawFull());
}

TEST_F(PostProcessTest, ScreenSizesReachThePassAndUnknownNamesChangeNothing)
{
    pp->SetScreenSize(cml::vector2i(1920, 1080));
    pp->SetEffect(L"COPY");
    // An unknown name returns the pass still in force and leaves it selected.
    EXPECT_EQ(pp->SetEffect(L"NO_SUCH_PASS"), L"COPY");
    EXPECT_EQ(pp->GetEffectName(), L"COPY");
    ASSERT_TRUE(DrawFull());
    // The pass's effect holds the vector it was handed.
    Engine::Effect::Float4 size{};
    ASSERT_TRUE(pp->GetRecords().at(L"COPY")->effect->GetVector4(L"g_ScreenSize", size));
    // The first two components are the size in pixels, the last two the size of one pixel as a
    // fraction of the screen.
    EXPECT_EQ(size, (Engine::Effect::Float4{1920.0f, 1080.0f, 1.0f / 1920.0f, 1.0f / 1080.0f}));
}

TEST_F(PostProcessTest, APassWithoutTheTechniqueNeverDraws)
{
    auto record = std::make_shared<D3D9::D3DPostProcessRenderer::PPData>();
    // The effect is a working one borrowed from COPY, so the refusal comes from what the record
    // lacks and not from a missing effect.
    record->effect = pp->GetRecords().at(L"COPY")->effect;
    // GetRecords gives a const map; the cast lets the test plant an incomplete record under a name
    // SetEffect can find.
    const_cast<std::map<std::wstring, std::shared_ptr<D3D9::D3DPostProcessRenderer::PPData>>&>(
        pp->GetRecords())[L"BARE"] = record;
    pp->SetEffect(L"BARE");
    EXPECT_FALSE(DrawFull());
}

TEST_F(PostProcessTest, AFailedDeclarationLeavesTheRendererToInitialiseAgain)
{
    D3D9::D3DPostProcessRenderer fresh(renderer.get());
    // One failure is requested, so the first Init meets it and the second runs without.
    Platform::FailVertexDeclarations(Device(), 1);
    EXPECT_FALSE(fresh.Init());
    EXPECT_FALSE(fresh.IsInitialised());
    ASSERT_TRUE(fresh.Init());
    EXPECT_TRUE(fresh.IsInitialised());
    // Every record is checked, because one left half made by the failed Init would show up here
    // without its declaration.
    for (const auto& [name, record] : fresh.GetRecords())
        EXPECT_NE(record->declaration, nullptr) << std::string(name.begin(), name.end());
    EXPECT_NE(fresh.GetVertexBuffer(), nullptr);
}
