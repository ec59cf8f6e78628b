/*
 * Gives tutorial tests a fixed stage on which drawn pieces can be compared by pixel. While the
 * fixture lives, the GUI draws through a recording sprite, the display mode has a known size and
 * two test animations are registered by name. The engine and its display are reached through a
 * global instance and outlast a test, so the destructor puts the former size and sprite back. A
 * test places windows, builds a page with Arrow, lets it draw and reads the recorded pieces.
 */
#pragma once

#include "TutorialFixture.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/math/Quad.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/render/display/Display.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/Transform2D.h"

#include "support/NullSprite.h"

#include <array>

// Pages that point and darken, on a known 1024 x 768 screen, with a sprite drawer that keeps
// where every piece it is handed lands on the screen.
namespace TutorialTest
{
    // Keeps where every piece lands on the screen and its colour.
    class RecordingSprite : public Fakes::NullSprite
    {
    public:
        struct Piece
        {
            Engine::QUAD<float> quad;
            Engine::ColorRGBA color;
        };

        // Draws nothing but reports success. Pieces gather in the order of the calls until the
        // test clears them.
        bool drawImpl(const Engine::SpriteDraw& draw) override
        {
            pieces.push_back({draw.GetPositionQuad(), draw.color});
            return true;
        }

        std::vector<Piece> pieces;
    };

    class DrawFixture : public TutorialFixture
    {
    protected:
        DrawFixture()
        {
            Engine::DisplayModeFullscreen& mode =
                Engine::MyEngine::GetInstance()->GetDisplay()->GetParams().currentMode;
            // Kept before the size is overwritten, as the destructor needs it.
            savedMode = {mode.width, mode.height};
            mode.width = 1024;
            mode.height = 768;
            // One frame of 64 x 32: an arrow twice as long as it is wide.
            static const std::shared_ptr<Engine::Texture2D> arrow = std::make_shared<Fakes::SizedTexture>(64, 32);
            // Static like the arrow, so that every test registers the same textures instead of
            // making new ones.
            static const std::shared_ptr<Engine::Texture2D> dark = std::make_shared<Fakes::SizedTexture>(4, 4);
            Engine::AnimationManager* animations = Engine::MyEngine::GetInstance()->GetAnimationManager();
            animations->AddDefaultAnimationFromTexture(L"TEST_ARROW", arrow);
            animations->AddDefaultAnimationFromTexture(L"TEST_DARK", dark);
            previousSprite = gui->GetSprite();
            // The GUI gets the address of a member, so it must let go of it before the fixture is
            // gone.
            gui->SetSprite(&sprite);
            Place(L"NEXT_WIN", Engine::RECTANGLE<float>(100.0f, 200.0f, 300.0f, 300.0f));
            Place(L"TUT_BOX", Engine::RECTANGLE<float>(0.0f, 0.0f, 1024.0f, 768.0f));
        }

        ~DrawFixture() override
        {
            // The manager goes first, while the recording sprite is still in place. Then the GUI
            // gets its former sprite back, as the member dies after this body.
            manager.reset();
            gui->SetSprite(previousSprite);
            Engine::DisplayModeFullscreen& mode =
                Engine::MyEngine::GetInstance()->GetDisplay()->GetParams().currentMode;
            mode.width = savedMode[0];
            mode.height = savedMode[1];
        }

        // The window's screen rectangle in pixels, whatever its parent.
        void Place(const std::wstring& name, const Engine::RECTANGLE<float>& rect)
        {
            const std::shared_ptr<Engine::GUIWindow> window = Win(name);
            // A failed ASSERT leaves only this function, so a constructor that places two windows
            // goes on with the second.
            ASSERT_TRUE(window);
            Engine::GUIShape& shape = window->GetCurrentState().shape;
            // With the relative part at zero the absolute part alone makes the rectangle, so the
            // size of the parent has no say.
            shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
            shape.SetAbsolut(Engine::QUAD<float>(rect));
            // The shape was changed directly in the state, so the window has to be told before it
            // is asked for its quad.
            window->InvalidateFromState();
            window->GetQuad();
        }

        // A POINT_TO from one point element to another with the arrow's attributes.
        static std::wstring Arrow(const std::wstring& start, const std::wstring& goal, const std::wstring& arrow)
        {
            return L"<POINT_TO><START " + start + L"/><GOAL " + goal + L"/><PFEIL ANIMATION=\"TEST_ARROW\" " + arrow +
                   L"/></POINT_TO>";
        }

        RecordingSprite sprite;
        Engine::ISprite* previousSprite = nullptr;
        // Width, then height.
        std::array<int32_t, 2> savedMode{};
    };

    // Each side is checked by itself, so a failure names the side that is off. The tolerance is in
    // pixels and leaves room for float rounding.
    inline void ExpectRect(const Engine::RECTANGLE<float>& actual, const float& left, const float& top,
                           const float& right, const float& bottom, const float& tolerance = 0.01f)
    {
        EXPECT_NEAR(actual.left, left, tolerance);
        EXPECT_NEAR(actual.top, top, tolerance);
        EXPECT_NEAR(actual.right, right, tolerance);
        EXPECT_NEAR(actual.bottom, bottom, tolerance);
    }
}
