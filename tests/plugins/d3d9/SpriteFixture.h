/*
 * Lets sprite tests draw into a cleared back buffer and compare single pixels. A test makes
 * textures with Texture() or Solid(), chooses the drawing state with Set() or AlphaBlending(),
 * draws through sprite or Triangle(), and takes the picture with Frame(). Colours are compared as
 * 24-bit values, the expected one from RGB() and the drawn one from At().
 */
#pragma once

#include "engine/engine/app/FrameStatistics.h"
#include "engine/render/state/RenderStates.h"
#include "plugins/d3d9/D3DSprite.h"
#include "plugins/d3d9/D3DTexture2D.h"
#include "EffectsFixture.h"
#include "support/XMLElement.h"

#include <functional>
#include <memory>
#include <vector>

namespace SpriteTesting
{
    using Engine::ColorRGBA;
    using Engine::FrameStatistics;
    using Engine::SpriteParam;
    using Engine::SpriteShader;
    using Engine::SpriteVertex;
    using cml::vector2f;

    // Red, green and blue without alpha, in the layout of RGB() and At(), so an untouched pixel
    // compares equal to it.
    constexpr uint32_t kBackground = 0x203040u;

    // The renderer started on the project's own effects; its drawer draws into the cleared back buffer.
    class SpriteTest : public EffectsFixture
    {
    protected:
        void SetUp() override
        {
            EffectsFixture::SetUp();
            sprite = dynamic_cast<D3D9::D3DSprite*>(renderer->GetSprite());
            ASSERT_NE(sprite, nullptr);
            ASSERT_NE(sprite->GetCurrentEffect(), nullptr);
            // Clear takes a colour with alpha, so opaque alpha is added in front: 0xFF203040.
            ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
            // Comes after the start-up work, so that the statistics count only what the test
            // draws.
            FrameStatistics::ResetRender();
        }

        void TearDown() override
        {
            // The textures were given a bare pointer to the renderer, so they are let go before
            // the base class releases it.
            textures.clear();
            EffectsFixture::TearDown();
        }

        // Fills the texture row by row with texel(x, y) while it is locked. The fixture keeps a
        // pointer too, so the texture lives until TearDown even if the test drops its own.
        std::shared_ptr<D3D9::D3DTexture2D> Texture(int width, int height,
                                                    const std::function<ColorRGBA(int, int)>& texel)
        {
            Engine::Texture2DInfo info(TestSupport::Element(L"FILE_INFO"));
            info.width = width;
            info.height = height;
            auto texture = std::make_shared<D3D9::D3DTexture2D>(renderer.get());
            EXPECT_TRUE(texture->CreateFromUserEingabe(info).ok);
            EXPECT_TRUE(texture->Lock(texture->GetImageRect(), Engine::LockFlags::READ_WRITE, 0));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    texture->SetLockedTexel(texel(x, y), x, y);
            EXPECT_TRUE(texture->Unlock(0));
            textures.push_back(texture);
            return texture;
        }

        std::shared_ptr<D3D9::D3DTexture2D> Solid(const ColorRGBA& colour, int size = 4)
        {
            return Texture(size, size, [colour](int, int) { return colour; });
        }

        // Encodes the position in the colour, so a shifted or flipped texture shows. Texel (3, 2)
        // gives red 24, green 16 and blue 25, which RGB() turns into 0x181019. Channels stay
        // within 255 as long as x and y are at most 31 and their sum is at most 51.
        static ColorRGBA Pattern(int x, int y)
        {
            return ColorRGBA(static_cast<float>(x * 8) / 255.0f, static_cast<float>(y * 8) / 255.0f,
                             static_cast<float>((x + y) * 5) / 255.0f, 1.0f);
        }

        static uint32_t RGB(const ColorRGBA& c)
        {
            // Adding 0.5 rounds to the nearest step, so 0.5 becomes 128 and not 127. There is no
            // clamping: channels must lie between 0 and 1, or they spill into their neighbour.
            const auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
            return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        }

        void AlphaBlending()
        {
            // The renderer hands out a weak pointer, so the lock can come back empty and is
            // checked before use.
            std::shared_ptr<Engine::BlendState> blend = renderer->CreateBlendState().lock();
            ASSERT_TRUE(blend);
            blend->renderTargets[0].blendEnable = true;
            // Source times alpha plus target times one minus alpha: at alpha 0.25, a quarter of
            // the sprite's colour and three quarters of what was there.
            blend->renderTargets[0].srcBlend = Engine::BlendFactor::SRC_ALPHA;
            blend->renderTargets[0].destBlend = Engine::BlendFactor::INV_SRC_ALPHA;
            renderer->SetBlendState(blend);
        }

        void Set(uint32_t flags, int shader = SpriteShader::NORMAL_TEX_1to8,
                 const ColorRGBA& extra = ColorRGBA(1, 1, 1, 1))
        {
            SpriteParam previous;
            sprite->SetSpriteParam(previous, SpriteParam(flags, static_cast<SpriteShader::Enumeration>(shader), extra));
        }

        Platform::Image Frame()
        {
            // Draws the sprite has collected must reach the device before the back buffer is read,
            // or they would be absent from the picture.
            EXPECT_TRUE(sprite->Flush());
            return Platform::ReadBackBuffer(Device());
        }

        // Drops the alpha byte, as the values compared with it have none.
        static uint32_t At(const Platform::Image& image, int x, int y) { return image.PixelARGB(x, y) & 0xFFFFFFu; }

        // A triangle with the texture drawn where it shows on the screen.
        void Triangle(std::shared_ptr<Engine::Texture2D> texture, float x = 0.0f)
        {
            const ColorRGBA white(1, 1, 1, 1);
            // The legs are 4 pixels long, the default size of Solid(). With x = 10 the corners are
            // (10, 0), (14, 0) and (10, 4), so several triangles fit side by side.
            sprite->DrawTriangle(SpriteVertex(vector2f(x, 0), white), SpriteVertex(vector2f(x + 4, 0), white),
                                 SpriteVertex(vector2f(x, 4), white), std::move(texture), 0);
        }

        D3D9::D3DSprite* sprite = nullptr;
        std::vector<std::shared_ptr<D3D9::D3DTexture2D>> textures;
    };
}
