/*
 * Sets up a windowed Direct3D 9 renderer with the font factory registered and a cleared back
 * buffer, so that tests can draw text and judge it by its pixels. SetUp prepares the mode, effect
 * root and mounted folders before it creates the display, then loads the font document through the
 * factory. A test draws through the sprite, calls Frame to get the image, and counts matching
 * pixels with Count and a test such as Mostly. TearDown undoes the shared changes before the base
 * fixture closes the renderer.
 */
#pragma once

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/text/FontManager.h"
#include "plugins/d3d9/RendererFixture.h"
#include "plugins/freetype/FontPlugin.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TextureSettingsScope.h"

#include <algorithm>
#include <functional>

// Holds RGB without alpha: SetUp adds the opaque alpha for the clear, and Count strips alpha from
// each pixel, so the two compare directly.
inline constexpr uint32_t kBackground = 0x203040u;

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
        // The root folder is reached by reference and outlives the test, so its old value is kept
        // for TearDown.
        savedRoot = Engine::EffectManager::GetEffectRootFolder();
        Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
        for (const char* folder : {MAHJONGG_DATA_DIR, MAHJONGG_CONTENT_DIR})
        {
            const std::string path = TestSupport::BesideTestExecutable(folder);
            TestSupport::MountList::MountFolder(std::wstring(path.begin(), path.end()), 0, true);
        }
        InitDisplay();
        sprite = renderer->GetSprite();
        // The factory has to be known to the manager before the font document is loaded.
        fonts->AddFontFactory(factory);
        Engine::XML::Node file;
        ASSERT_TRUE(file.Load(std::wstring(L"font.fnt")));
        fonts->Load(file);
        ASSERT_FALSE(Engine::FontManager::GetDefaultFont().expired());
        ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
    }

    void TearDown() override
    {
        fonts->RemoveFontFactory(factory);
        factory.reset();
        Engine::EffectManager::GetEffectRootFolder() = savedRoot;
        RendererFixture::TearDown();
    }

    Platform::Image Frame()
    {
        // Sprites still batched would be absent from the image, so they are flushed before the
        // read.
        EXPECT_TRUE(sprite->Flush());
        return Platform::ReadBackBuffer(Device());
    }

    // The pixels of the rectangle that pass the test.
    static int Count(const Platform::Image& image, const Engine::RECTANGLE<float>& area,
                     const std::function<bool(uint32_t)>& test)
    {
        int count = 0;
        // The edges are cut to whole pixels and clamped to the image, with right and bottom
        // excluded: left 10.7 and right 20.2 cover x from 10 to 19.
        for (int y = std::max(0, static_cast<int>(area.top)); y < std::min(image.height, static_cast<int>(area.bottom));
             ++y)
            for (int x = std::max(0, static_cast<int>(area.left));
                 x < std::min(image.width, static_cast<int>(area.right)); ++x)
                count += test(image.PixelARGB(x, y) & 0xFFFFFFu) ? 1 : 0;
        return count;
    }

    // The channel is 0 for red, 1 for green, 2 for blue. 0xC82010 splits into 200, 32 and 16 and
    // passes for red only; the background's 32, 48 and 64 pass for none.
    static bool Mostly(uint32_t rgb, int channel)
    {
        const int c[3] = {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                          static_cast<int>(rgb & 0xFF)};
        return c[channel] > 160 && c[(channel + 1) % 3] < 100 && c[(channel + 2) % 3] < 100;
    }

    std::wstring savedRoot;
    TestSupport::MountList mounts;
    TextureSettingsScope restore;
    Engine::ISprite* sprite = nullptr;
    Engine::FontManager* fonts = engine->GetFontManager();
    std::shared_ptr<Font::FreetypeFontFactory> factory = std::make_shared<Font::FreetypeFontFactory>();
};
