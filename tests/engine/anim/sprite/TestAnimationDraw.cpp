/*
 * Draws two cloned animations into a cleared Direct3D 9 back buffer and checks single pixels of
 * the result. SetUp mounts the data folders, opens the display and loads the example animations;
 * the test draws through the shared sprite, and Frame flushes it and reads the buffer back. The
 * checked pixels lie a few pixels inside a drawn cell or just outside one, so they tell which cell
 * was shown and where it ended.
 */
#include "engine/anim/AnimationFixture.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/Transform2D.h"
#include "plugins/d3d9/RendererFixture.h"
#include "support/BuildPaths.h"
#include "support/ImageFixtures.h"
#include "support/MountList.h"

#include <fstream>

using Engine::Animation2D;
using Engine::Transform2D;
using cml::vector2f;

namespace
{
    // No alpha here: the clear adds 0xFF000000 and At masks the alpha off again, so a pixel can be
    // compared with this value directly.
    constexpr uint32_t kBackground = 0x203040u;

    std::wstring AnimationDrawWide(const std::string& path)
    {
        // Each char becomes one wchar_t without decoding, so only plain ASCII paths are sure to
        // come through unchanged.
        return std::wstring(path.begin(), path.end());
    }

    // The example animations drawn by the Direct3D 9 sprite drawer into a cleared back buffer.
    class AnimationDrawTest : public RendererFixture
    {
    protected:
        void SetUp() override
        {
            RendererFixture::SetUp();
            // GetEffectRootFolder hands out a reference to shared state, so the old value is kept
            // for TearDown to put back.
            savedRoot = Engine::EffectManager::GetEffectRootFolder();
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            TestSupport::MountList::MountFolder(AnimationDrawWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)),
                                                200, true);
            TestSupport::MountList::MountFolder(
                AnimationDrawWide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 100, true);
            InitDisplay();
            sprite = renderer->GetSprite();
            ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
            manager = std::make_unique<Engine::AnimationManager>();
            Engine::XML::Node file;
            ASSERT_TRUE(file.Load(std::wstring(L"Animations/example.anim")));
            manager->Load(file);
        }

        void TearDown() override
        {
            manager.reset();
            Engine::EffectManager::GetEffectRootFolder() = savedRoot;
            RendererFixture::TearDown();
        }

        // The back buffer as drawn, also kept beside the test as a PNG to look at.
        Platform::Image Frame(const char* keep)
        {
            // Flushing first makes sure that draws the sprite still holds are in the buffer when
            // it is read.
            EXPECT_TRUE(sprite->Flush());
            Platform::Image image = Platform::ReadBackBuffer(Device());
            std::ofstream(keep, std::ios::binary)
                << TestSupport::EncodeRGBA(image.width, image.height, image.rgba, FIF_PNG);
            return image;
        }

        static uint32_t At(const Platform::Image& image, int x, int y) { return image.PixelARGB(x, y) & 0xFFFFFFu; }

        std::wstring savedRoot;
        TestSupport::MountList mounts;
        std::unique_ptr<Engine::AnimationManager> manager;
        Engine::ISprite* sprite = nullptr;
    };
}

TEST_F(AnimationDrawTest, CurrentAndExplicitStepsShowTheirCells)
{
    const std::shared_ptr<Animation2D> counter = manager->CloneAnimation2D(L"counter");
    ASSERT_NE(counter, nullptr);
    counter->Pause(true);
    // The fraction is dropped: position 2.5 shows step 2.
    counter->position = 2.5f;
    const Engine::SpriteDrawParams plain;
    counter->Draw(*sprite, Transform2D(vector2f(4, 4), vector2f(50, 30)), plain, Animation2D::kCurrentStep);
    // Five steps looped: step 8 shows step 3.
    counter->Draw(*sprite, Transform2D(vector2f(60, 4), vector2f(50, 30)), plain, 8);
    // Two parts from two sheets: cell 0 of the sheet on the left, cell 1 of the strip on the right.
    const std::shared_ptr<Animation2D> pair = manager->CloneAnimation2D(L"pair");
    ASSERT_NE(pair, nullptr);
    pair->Draw(*sprite, Transform2D(vector2f(4, 50), vector2f(64, 32)), plain, Animation2D::kCurrentStep);

    const Platform::Image image = Frame("animation_draw.png");
    EXPECT_EQ(At(image, 7, 7), AnimSheets::CellRGB(2)) << "the current step";
    EXPECT_EQ(At(image, 51, 31), AnimSheets::CellRGB(2));
    EXPECT_EQ(At(image, 63, 7), AnimSheets::CellRGB(3)) << "the explicit step, wrapped";
    // The first box ends at x = 4 + 50 = 54 and the second starts at 60, so 56 falls in the gap.
    EXPECT_EQ(At(image, 56, 7), kBackground);
    EXPECT_EQ(At(image, 7, 53), AnimSheets::CellRGB(0));
    // The 64 wide box starts at x = 4, so its right half begins at 36 and the box ends at 68.
    EXPECT_EQ(At(image, 38, 53), AnimSheets::CellRGB(1)) << "the strip's part";
    EXPECT_EQ(At(image, 69, 53), kBackground);
}
