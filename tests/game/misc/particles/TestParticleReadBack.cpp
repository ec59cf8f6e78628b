/*
 * Draws real particles through the GUI system and checks single pixels of the frame read back. The
 * fixture ties a manager with relative coordinates to a window over the whole display. A test adds
 * a particle, gives it a texture by hand, runs one manager frame of zero seconds and only then
 * draws, so nothing has moved when the pixels are read.
 */
#include "engine/gui/DrawFixture.h"

#include "engine/text/FontStyle.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"

#include "ParticleRig.h"

#include <gtest/gtest.h>

#include <memory>

using Misc::Partikel;
using Misc::PartikelManager;
using ParticleTests::Constant;
using GUITest::GUIDrawFixture;

namespace
{
    // Particles in relative coordinates of a window over the whole 160 x 120 display, drawn by
    // the GUI system and read back.
    class ParticleReadBack : public GUIDrawFixture
    {
    protected:
        void SetUp() override
        {
            GUIDrawFixture::SetUp();
            window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0, L"PARTIKEL");
            manager = std::make_unique<PartikelManager>(gui);
            manager->Load(ParticleTests::Parse(L"<R><PROPERTYS USE_RELATIV_COORDS=\"1\"/></R>"));
            manager->AddWindow(window);
        }

        void TearDown() override
        {
            // Manager and window are let go before the base class tears down what they were made
            // with.
            manager.reset();
            window.reset();
            GUIDrawFixture::TearDown();
        }

        // A particle of size (w, h) in the middle of the window, in that colour.
        std::shared_ptr<Partikel> Middle(float w, float h, const cml::vector4f& colour)
        {
            // The callback runs inside Started, before Start draws from the sources, so catching
            // the colour by reference is fine.
            const auto particle = ParticleTests::Started(*manager, [w, h, &colour](Partikel& p) {
                p.positionSource = Constant(0.5f, 0.5f);
                p.sizeSource = Constant(w, h);
                p.colorSource = Misc::RandomColor(colour, colour, false);
            });
            manager->AddPartikel(particle);
            return particle;
        }

        uint32_t At(const Platform::Image& frame, int x, int y) const { return frame.PixelARGB(x, y); }

        std::shared_ptr<Engine::GUIWindow> window;
        std::unique_ptr<PartikelManager> manager;
    };
}

TEST_F(ParticleReadBack, AGlowShowsItsColourInTheMiddleAndFadesWithTheWindow)
{
    const auto glow = Middle(0.2f, 0.2f, {1.0f, 0.0f, 0.0f, 1.0f});
    glow->animation = std::make_shared<Engine::Animation2D>(L"flat", renderer->GetSprite()->GetWhiteTexture(), nullptr);
    ParticleTests::Frame(*manager, 0.0);
    Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, kWidth / 2, kHeight / 2), GUITest::kRed);
    EXPECT_PRED2(Near, At(frame, 5, 5), GUITest::kBlack);

    window->GetCurrentState().options.SetAlpha(0.5f);
    window->Invalidate(false, false, true, false, false);
    frame = Frame();
    // Half alpha over black leaves 255 * 0.5 = 127.5 of the red, about 0x80.
    EXPECT_PRED2(Near, At(frame, kWidth / 2, kHeight / 2), 0xFF800000u);
}

TEST_F(ParticleReadBack, ACharacterInAnOutlinedStyleDrawsItsRingAroundTheGlyph)
{
    // 0.1 of 160 and 16/120 of 120 are both 16 pixels, so the glyph is a square.
    const auto star = Middle(0.1f, 16.0f / 120.0f, {1.0f, 1.0f, 1.0f, 1.0f});
    star->isCharacter = true;
    // A white texture, used whole, leaves each pass's colour as it is.
    star->glyphTexture = renderer->GetSprite()->GetWhiteTexture();
    star->glyphRect = Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f);
    auto style = std::make_shared<Engine::FontStyle>();
    Engine::FontStyle::Pass outline;
    outline.colour = Engine::ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f);
    outline.samples = 8;
    outline.radius = 10.0f;
    style->AddPass(outline);
    Engine::FontStyle::Pass letter;
    letter.colour = Engine::ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    // Added after the outline, since the middle must end up in this pass's red.
    style->AddPass(letter);
    star->fontStyle = style;
    ParticleTests::Frame(*manager, 0.0);
    const Platform::Image frame = Frame();
    const int x = kWidth / 2;
    const int y = kHeight / 2;
    // The 16-pixel glyph in its pass's red over the outline's green samples, 10 pixels out on
    // every side.
    EXPECT_PRED2(Near, At(frame, x, y), GUITest::kRed);
    // The glyph reaches 8 pixels from the middle. A copy moved out by 10 covers 2 to 18, so 15
    // meets only the outline and 40 lies beyond it.
    for (const auto& [dx, dy] : {std::pair{15, 0}, std::pair{-15, 0}, std::pair{0, 15}, std::pair{0, -15}})
        EXPECT_PRED2(Near, At(frame, x + dx, y + dy), GUITest::kGreen) << dx << ' ' << dy;
    EXPECT_PRED2(Near, At(frame, x + 40, y), GUITest::kBlack);
}
