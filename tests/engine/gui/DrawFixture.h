#pragma once

#include "engine/gui/WindowTestSupport.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/text/FontManager.h"
#include "engine/text/GlyphFont.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "EffectsFixture.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace GUITest
{
    constexpr uint32_t kBlack = 0xFF000000u;
    constexpr uint32_t kRed = 0xFFFF0000u;
    constexpr uint32_t kGreen = 0xFF00FF00u;
    constexpr uint32_t kBlue = 0xFF0000FFu;

    inline Engine::ColorRGBA Colour(uint32_t argb)
    {
        return Engine::ColorRGBA(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                                 float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
    }

    // A GUI system drawing through the Direct3D 9 renderer over the software rasteriser on a
    // 160 x 120 display, with windows painted in flat colours and the frame read back.
    class GUIDrawFixture : public EffectsFixture
    {
    protected:
        void SetUp() override
        {
            // Tests after this one place windows on the display mode that was there before.
            savedParams = Engine::MyEngine::GetInstance()->GetDisplay()->GetParams();
            EffectsFixture::SetUp();
            gui = std::make_shared<Engine::GUISystem>();
            gui->SetSprite(renderer->GetSprite());
            gui->SetRenderer(renderer.get());
            gui->SetTickSource([this] { return tick; });
        }

        void TearDown() override
        {
            gui.reset();
            font.reset();
            EffectsFixture::TearDown();
            Engine::MyEngine::GetInstance()->GetDisplay()->GetParams() = savedParams;
        }

        Engine::DisplayBaseParams savedParams;

        // A window at the relative rectangle of its parent (the screen for a top-level window),
        // its NORMAL set a flat colour; colour 0 leaves it without a picture.
        std::shared_ptr<Engine::GUIWindow> Add(const std::shared_ptr<Engine::GUIWindow>& parent, float left, float top,
                                               float right, float bottom, uint32_t colour,
                                               const std::wstring& name = L"W")
        {
            auto window = MakeWindow(name, gui.get());
            window->GetCurrentState().shape.SetRelativ(Rect(left, top, right, bottom));
            if (colour)
                Paint(*window, Engine::GUITextureState::NORMAL, colour);
            if (parent)
                parent->AddSubWindow(window);
            else
                gui->AddTopLevelWindow(window);
            window->InvalidateFromState();
            return window;
        }

        void Paint(Engine::GUIWindow& window, const Engine::GUITextureState::Enumeration& state, uint32_t colour,
                   std::shared_ptr<Engine::Texture2D> texture = nullptr)
        {
            Engine::GUITextures& set = window.GetCurrentState().GetTextures(state);
            set.SetAnimation(std::make_shared<Engine::Animation2D>(
                L"flat", texture ? texture : renderer->GetSprite()->GetWhiteTexture(), nullptr));
            set.options[0].color = Colour(colour);
            set.options[1].color = Colour(colour);
            set.drawCache[0].dirty = true;
        }

        // The window shows text in white letters of a fixed-size font, whose cursor is 2 x 16.
        void GiveText(Engine::GUIWindow& window, const std::wstring& shown)
        {
            Engine::FontManager& fonts = *Engine::MyEngine::GetInstance()->GetFontManager();
            if (!fonts.GetFontStyles().Get(L"GUI_DRAW_WHITE"))
            {
                auto style = std::make_shared<Engine::FontStyle>();
                style->SetName(L"GUI_DRAW_WHITE");
                Engine::FontStyle::Pass pass;
                pass.colour = Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
                style->AddPass(pass);
                fonts.GetFontStyles().Add(style);
            }
            Engine::GUIText& text = window.GetTextObject();
            text.Load(Parse(L"<TEXT FONTSTYLE_NORMAL=\"GUI_DRAW_WHITE\" FONTSTYLE_MARK=\"GUI_DRAW_WHITE\"/>"));
            if (!font)
                font = std::make_shared<GlyphFont>(L"GUI_DRAW_GLYPHS", renderer->GetSprite()->GetWhiteTexture());
            text.SetFont(font);
            text.SetText(shown, false);
            window.GetCurrentState().options.SetDrawText(true);
        }

        // A texture of 8 x 8 texels: the left half opaque white, the right half transparent.
        std::shared_ptr<Engine::Texture2D> HalfTexture()
        {
            const std::shared_ptr<Engine::Texture2D> texture = renderer->GetTextureManager()->CreateTexture2D();
            Engine::Texture2DInfo info;
            info.width = 8;
            info.height = 8;
            EXPECT_TRUE(texture->CreateFromUserEingabe(info).ok);
            uint8_t texels[8 * 8 * 4] = {};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 4; ++x)
                    for (int c = 0; c < 4; ++c)
                        texels[(y * 8 + x) * 4 + c] = 0xFF;
            EXPECT_TRUE(texture->SetTexels(Engine::RECTANGLE<int>(0, 0, 8, 8), texels, 8 * 4, 0));
            return texture;
        }

        // Clears to black, draws the GUI and reads the frame.
        Platform::Image Frame()
        {
            Engine::RTClearParams clear;
            clear.color = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            clear.clearDepth = true;
            clear.clearStencil = true;
            renderer->Clear(clear);
            renderer->BeginScene();
            gui->Draw();
            renderer->EndScene();
            renderer->Present();
            return Platform::ReadBackBuffer(Device());
        }

        static bool Near(uint32_t a, uint32_t b)
        {
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3)
                    return false;
            return true;
        }

        std::shared_ptr<Engine::GUISystem> gui;
        // Texts hold their font weakly, as the font manager owns the program's.
        std::shared_ptr<GlyphFont> font;
        uint32_t tick = 0;
    };
}
