/*
 * Draws solitaire cards with the shipped style through the Direct3D 9 renderer and checks the
 * pixels that come back. SetUp readies window, renderer, style and camera in that order, and
 * TearDown puts back the shared engine settings. Card adds to a list that Cards draws through the
 * render queue, while Alone draws a single image without queue or shadow. Both end in Frame, which
 * clears, draws and reads back, so that the two pictures can be compared pixel by pixel.
 */
#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/display/Display.h"
#include "engine/render/effect/EffectManager.h"
#include "engine/render/sprite/ISprite.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "engine/render/state/RenderStates.h"
#include "engine/render/texture/TextureSettings.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/KartenDrawParams.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/win32/window/MessageQueue.h"
#include "plugins/d3d9/D3D9Renderer.h"
#include "plugins/windesktop/WinDesktopWindow.h"

#include "support/BuildPaths.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace Solitaire;

namespace
{
    constexpr int kWidth = 512;
    constexpr int kHeight = 384;
    // Written as 0xRRGGBB: Frame adds the opaque alpha byte for the clear and At masks it off
    // again, so a bare table pixel equals kTable exactly. The channels 26, 102 and 51 give a
    // brightness of 179.
    constexpr uint32_t kTable = 0x1A6633u;

    std::wstring KarteScreenWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    // The shipped style file with the "CLASSIC" cards, drawn through the Direct3D 9 renderer over
    // the software rasteriser into a 512 x 384 window, and the frame read back. Camera offsets of
    // (10, 20) at zoom 1: a card at (x, y) shows at (x + 10, y + 20).
    class KarteScreen : public ::testing::Test
    {
    protected:
        // An ASSERT that fails in here skips the test body, but GoogleTest still runs TearDown.
        // The old parameters and effect folder therefore have to be saved before the first ASSERT,
        // and TearDown has to ask whether window and renderer exist.
        void SetUp() override
        {
            Platform::ResetWindowSystem();
            engine = Engine::MyEngine::GetInstance();
            display = engine->GetDisplay();
            savedParams = display->GetParams();
            // A reference, not a copy: the edits change the display's own parameters, and window
            // and renderer get the address of that same object. The engine is shared, so without
            // savedParams the small window size would stay behind for later tests.
            Engine::DisplayBaseParams& params = display->GetParams();
            params.useResolutionsToUse = false;
            params.greaterThanDesktop = true;
            params.confirmModeChange = false;
            params.currentMode.fullscreen = false;
            params.currentMode.format = Engine::DisplayFormat::ARGB8_U;
            params.currentMode.SetRenderResolution(kWidth, kHeight);
            params.currentMode.SetWindowSize(kWidth, kHeight);
            savedRoot = Engine::EffectManager::GetEffectRootFolder();
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            TestSupport::MountList::MountFolder(KarteScreenWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)),
                                                0, true);
            TestSupport::MountList::MountFolder(
                KarteScreenWide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 1, true);
            TestSupport::MountList::MountFolder(save.Root(), 10, false);
            window = std::make_shared<WinDesktop::WinDesktopWindow>(engine, &params);
            renderer = std::make_shared<D3D9::D3D9Renderer>(engine, &params);
            ASSERT_TRUE(display->InstallWindow(window));
            ASSERT_TRUE(display->InstallRenderer(renderer));
            ASSERT_TRUE(display->Init());
            ASSERT_NE(renderer->GetDevice(), nullptr);
            suspend = Engine::TextureSettings::SUSPEND_ON_TEX_LOAD;
            Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = false;

            // Source times alpha plus target times one minus alpha: alpha 0 leaves the table as it
            // is, alpha 1 covers it. The renderer hands out a weak pointer, hence the lock before
            // use.
            std::shared_ptr<Engine::BlendState> blend = renderer->CreateBlendState().lock();
            blend->renderTargets[0].blendEnable = true;
            blend->renderTargets[0].srcBlend = Engine::BlendFactor::SRC_ALPHA;
            blend->renderTargets[0].destBlend = Engine::BlendFactor::INV_SRC_ALPHA;
            renderer->SetBlendState(blend);

            Engine::XML::Node root;
            ASSERT_TRUE(root.Load(std::wstring(L"Solitaire\\style.xml")));
            manager = std::make_shared<StyleManager>();
            manager->Load(root);
            manager->SetActualKartensetByName(L"CLASSIC");
            style = manager->GetActualStyle();
            ASSERT_TRUE(style && manager->GetActualKartenset());
            // Unshaded faces and a black shadow at a tenth of the card's size.
            style->shading = {Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f)};
            style->newShadowMode = true;
            style->shadowOffset[0] = cml::vector2f(10.0f, 10.0f);
            style->shadowColor[0] = Engine::ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
            style->scaleOnMoving = false;
            camera = std::make_shared<Camera>(10.0f, 1.0f);
            // The two offsets differ, so mixed-up axes would show: a card at (100, 120) would
            // start at 65 across instead of 55.
            camera->offsetX.value = 10.0f;
            camera->offsetY.value = 20.0f;
        }

        void TearDown() override
        {
            // The links are cut while every card still exists; the list and then the manager go
            // after that.
            for (const auto& card : cards)
                card->RemoveAllLinks(false, true, true);
            cards.clear();
            manager.reset();
            Engine::TextureSettings::SUSPEND_ON_TEX_LOAD = suspend;
            if (display && renderer)
                display->UninstallRenderer(renderer);
            renderer.reset();
            if (display && window)
                display->UninstallWindow(window);
            window.reset();
            Engine::EffectManager::GetEffectRootFolder() = savedRoot;
            if (display)
                display->GetParams() = savedParams;
            Platform::ResetWindowSystem();
        }

        // The id is the list's length, so ids run from 0 and stay unique within a test. The list
        // also keeps the card alive and is what Cards draws.
        std::shared_ptr<Karte> Card(int value, int colour, const cml::vector2f& at, bool faceUp)
        {
            auto card = std::make_shared<Karte>(value, colour, 0, static_cast<int>(cards.size()), manager);
            // A constructor has no shared pointer to its own object, so the card is given it here,
            // before position and side are set.
            card->Init(card);
            card->SetPosition(at, 0.0f, 0.0f);
            card->SetVisible(faceUp, 0.0f, 0.0f);
            cards.push_back(card);
            return card;
        }

        // Clears to the table's colour, draws the quads and reads the frame.
        Platform::Image Frame(const std::vector<Engine::SpriteQuad>& quads)
        {
            // An empty list is allowed and gives the bare table, which the half-turned card is
            // compared with.
            Engine::RTClearParams clear;
            clear.color = Engine::ColorRGBA(kTable | 0xFF000000u);
            renderer->Clear(clear);
            renderer->BeginScene();
            Engine::ISprite* sprite = renderer->GetSprite();
            if (!quads.empty())
                sprite->DrawQuads(quads);
            sprite->Flush();
            renderer->EndScene();
            renderer->Present();
            return Platform::ReadBackBuffer(renderer->GetDevice());
        }

        // The cards through the render queue.
        Platform::Image Cards()
        {
            DrawParams params(camera);
            RenderQueue queue;
            // Counts up from 1, so two frames of one test do not share a stamp.
            queue.stamp = ++pass;
            for (const auto& card : cards)
                card->QueueRender(params, queue);
            // Lower depths come first and all quads join one list in that order, so a card of
            // greater depth is painted over the others.
            SortRenderQueue(queue.entries.begin(), queue.entries.end());
            std::vector<Engine::SpriteQuad> quads;
            for (const RenderEntry* entry : queue.entries)
                entry->object->Render(params, quads);
            return Frame(quads);
        }

        // One image alone, white, into the card's rectangle.
        Platform::Image Alone(const CardImage& image, const Karte& card)
        {
            // Taken with the same camera as in Cards, so the image lands on the very pixels of the
            // card's face.
            Engine::RECTANGLE<float> rect;
            card.GetRect(rect, true, camera);
            std::vector<Engine::SpriteQuad> quads;
            image->DrawInRect(quads, Engine::Transform2D(rect), Engine::SpriteDrawParams(),
                              Engine::Animation2D::kCurrentStep);
            return Frame(quads);
        }

        const KartenDrawParams& Drawing(const Karte& card) const
        {
            return *manager->GetActualKartenset()->cardParams.at(card.GetName());
        }

        static uint32_t At(const Platform::Image& image, int x, int y) { return image.PixelARGB(x, y) & 0xFFFFFFu; }

        // Every pixel of the rectangle alike in both frames, within a rounding step.
        static int Differing(const Platform::Image& a, const Platform::Image& b, int left, int top, int right,
                             int bottom)
        {
            // Right and bottom lie outside: 60 to 160 covers the columns 60 to 159. A pixel counts
            // once, however many of its channels differ.
            int differing = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                {
                    const uint32_t p = At(a, x, y);
                    const uint32_t q = At(b, x, y);
                    // Takes blue, green and red in turn; the casts to int keep a negative
                    // difference from wrapping. 0x33 against 0x36 is 3 apart and passes, against
                    // 0x37 it is 4 and counts.
                    for (int shift = 0; shift < 24; shift += 8)
                        if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > 3)
                        {
                            ++differing;
                            break;
                        }
                }
            return differing;
        }

        static int Brightness(uint32_t rgb) { return int(rgb >> 16 & 0xFF) + int(rgb >> 8 & 0xFF) + int(rgb & 0xFF); }

        Engine::MyEngine* engine = nullptr;
        Engine::Display* display = nullptr;
        Engine::DisplayBaseParams savedParams;
        std::wstring savedRoot;
        TestSupport::MountList mounts;
        TestSupport::TempFolder save;
        std::shared_ptr<WinDesktop::WinDesktopWindow> window;
        std::shared_ptr<D3D9::D3D9Renderer> renderer;
        bool suspend = false;
        std::shared_ptr<StyleManager> manager;
        std::shared_ptr<Style> style;
        std::shared_ptr<Camera> camera;
        std::vector<std::shared_ptr<Karte>> cards;
        uint32_t pass = 0;
    };
}

TEST_F(KarteScreen, TheFaceFillsTheCardsRectangleAndTheShadowLiesAtTheStyleOffset)
{
    // 110 x 160 at the style's scale: 45 to 155 across and 40 to 200 down on the table, drawn 10
    // right and 20 down.
    const auto card = Card(KartenWert::ZEHN, KartenFarbe::KREUZ, cml::vector2f(100.0f, 120.0f), true);
    Engine::RECTANGLE<float> rect;
    card->GetRect(rect, true, camera);
    ASSERT_FLOAT_EQ(rect.left, 55.0f);
    ASSERT_FLOAT_EQ(rect.top, 60.0f);
    ASSERT_FLOAT_EQ(rect.GetWidth(), 110.0f);
    const Platform::Image drawn = Cards();
    const Platform::Image face = Alone(Drawing(*card).front, *card);
    // Five pixels inside the rectangle of 55 to 165 by 60 to 220. At the rim the frames may
    // differ, since a transparent corner can show the shadow in one and the table in the other.
    EXPECT_EQ(Differing(drawn, face, 60, 65, 160, 215), 0);
    // The shadow, 11 and 16 pixels off, shows right of and below the face but not beyond.
    EXPECT_LT(Brightness(At(drawn, 168, 150)), Brightness(kTable) * 3 / 4);
    // The shadow covers 66 to 176 across and 76 to 236 down. So 168 and 228 lie past the face's
    // edges at 165 and 220 but still in shadow, while 180 and 240 are clear of it. Dark means
    // below 134, three quarters of the table's 179.
    EXPECT_LT(Brightness(At(drawn, 120, 228)), Brightness(kTable) * 3 / 4);
    EXPECT_EQ(At(drawn, 180, 150), At(face, 180, 150));
    EXPECT_EQ(At(drawn, 120, 240), kTable);
}

TEST_F(KarteScreen, AFaceDownCardShowsItsBackAndAHalfTurnedCardNothing)
{
    const auto down = Card(KartenWert::ZEHN, KartenFarbe::KREUZ, cml::vector2f(100.0f, 120.0f), false);
    const Platform::Image drawn = Cards();
    const Platform::Image back = Alone(Drawing(*down).back, *down);
    EXPECT_EQ(Differing(drawn, back, 58, 63, 162, 217), 0);

    // The turn takes a time of 1 and Update moves it on by half of that, so the card stands edge
    // on. Neither a side nor a shadow may be drawn then: the whole frame equals the bare table.
    down->SetVisible(true, 1.0f, 0.0f);
    down->Update(0.5f);
    const Platform::Image turning = Cards();
    EXPECT_EQ(Differing(turning, Frame({}), 0, 0, kWidth, kHeight), 0);
}

TEST_F(KarteScreen, TheTextureCheckMissesATransparentCornerAndHitsTheFace)
{
    manager->GetActualKartenset()->useTextureCheck = true;
    const auto card = Card(KartenWert::ZEHN, KartenFarbe::KREUZ, cml::vector2f(100.0f, 120.0f), true);
    // The hit test uses a unit square below and right of its point, so half a pixel is taken off
    // to centre it on (x, y). For (55.5, 60.5) that is 55 to 56 by 60 to 61, the card's top left
    // pixel.
    const auto at = [&](float x, float y) {
        return card->GetOverlap(HitTestParams(cml::vector2f(x - 0.5f, y - 0.5f), camera));
    };
    EXPECT_EQ(at(55.5f, 60.5f), 0.0f);
    EXPECT_EQ(at(110.0f, 140.0f), 1.0f);
    // Without the texture check the rectangle alone decides, so the same transparent corner
    // becomes a full hit.
    manager->GetActualKartenset()->useTextureCheck = false;
    EXPECT_EQ(at(55.5f, 60.5f), 1.0f);
}
