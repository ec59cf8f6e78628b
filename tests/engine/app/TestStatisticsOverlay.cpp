/*
 * Draws the debug statistics overlay with a real renderer and judges it by the pixels and by the
 * counters of the sprite drawer. The tests clear the target to a known background, draw, read the
 * frame back and count pixels that are cyan or differ from the background. Further tests go
 * through the engine's key handler: Control and F7 request a screenshot, F1 steps the level. The
 * frame counters are static and the engine is shared, so counters are reset before a measurement,
 * and debug mode goes on and off around each test.
 */
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/time/Timer.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputFakes.h"
#include "engine/render/texture/ImageCodec.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/Texture2D.h"
#include "engine/render/texture/TextureInfo.h"
#include "engine/render/texture/TextureManager.h"
#include "engine/text/FormattedText.h"
#include "plugins/freetype/TextDrawingFixture.h"
#include "support/TempFolder.h"

#include <cwctype>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
    // Takes a range and not one exact color, so that softened letter edges still count. 0x40C8C8
    // passes with red 64, green 200 and blue 200; white fails because its red is 255. The top byte
    // is ignored, so alpha plays no part.
    bool Cyan(uint32_t rgb)
    {
        return ((rgb >> 16) & 0xFF) < 100 && ((rgb >> 8) & 0xFF) > 160 && (rgb & 0xFF) > 160;
    }

    // The statistics overlay of debug mode over frames of the Direct3D 9 renderer, drawn with the
    // game's default font.
    class StatisticsOverlayTest : public TextDrawingTest
    {
    protected:
        void SetUp() override
        {
            TextDrawingTest::SetUp();
            engine->SetDebugMode(true);
            // The tests count key presses from level 0. A level left over from an earlier test
            // would shift their results, so the fixture stops here.
            ASSERT_EQ(engine->GetStatisticsMode(), 0);
        }

        void TearDown() override
        {
            // Debug mode must go off while the engine pointer of the base fixture is still in use,
            // hence before its TearDown.
            engine->SetDebugMode(false);
            TextDrawingTest::TearDown();
        }

        float Width() const { return static_cast<float>(display->GetCurrentMode().width); }
        float Height() const { return static_cast<float>(display->GetCurrentMode().height); }
        RECTANGLE<float> Screen() const { return RECTANGLE<float>(0, 0, Width(), Height()); }

        // The rows [top, bottom) holding pixels that are not the background.
        static std::pair<int, int> DrawnRows(const Platform::Image& image)
        {
            // The start values are chosen for the search: an image without drawn pixels returns
            // {height, 0}, with top below bottom. The break leaves only the inner loop, since one
            // drawn pixel is enough to count a row.
            int top = image.height;
            int bottom = 0;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x)
                    if ((image.PixelARGB(x, y) & 0xFFFFFFu) != kBackground)
                    {
                        top = std::min(top, y);
                        bottom = y + 1;
                        break;
                    }
            return {top, bottom};
        }

        static bool NotBackground(uint32_t rgb) { return rgb != kBackground; }
    };
}

TEST_F(StatisticsOverlayTest, TheShortestFormShowsTheLevelTheRendererAndOneFpsLine)
{
    // With the cursor near the right edge, the overlay takes the left half of the screen.
    engine->GetCursor()->SetPosition(cml::vector2f(Width() - 10.0f, 10.0f));
    // What the default font and style hand the drawer for one letter.
    FrameStatistics::ResetRender();
    FormattedText probe(L"ab", Screen(), 0);
    probe.SetFont(FontManager::GetDefaultFont().lock());
    probe.Draw(*sprite);
    ASSERT_TRUE(sprite->Flush());
    // The probe has two letters, so half of its sprites belong to one letter. Measuring this keeps
    // the test independent of how many sprites the default style spends on a letter, for instance
    // on a shadow.
    const uint32_t perLetter = FrameStatistics::sprites / 2;
    ASSERT_GT(perLetter, 0u);
    // Wipes the probe's letters off the target, which would otherwise count among the drawn rows
    // and cyan pixels of the overlay.
    ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);

    // The probe has raised the sprite counter, so it starts again from zero and holds the
    // overlay's share alone.
    FrameStatistics::ResetRender();
    engine->DrawStatistics(L"EXTRA");
    const Platform::Image image = Frame();

    const std::wstring text = engine->StatisticsText(L"EXTRA");
    EXPECT_TRUE(text.starts_with(L"StatisticMode (F1): 0\nRenderAPI: D3D9RENDERER\nFPS: ")) << text.c_str();
    // Every visible letter of that text, and nothing more, went to the drawer in one flush.
    size_t letters = 0;
    // Spaces and line breaks take up room but send no sprite, so they are left out. With 2 sprites
    // per letter, a text of 50 visible letters has to give exactly 100 sprites.
    for (const wchar_t c : text)
        letters += std::iswspace(static_cast<wint_t>(c)) ? 0 : 1;
    EXPECT_EQ(FrameStatistics::sprites, perLetter * letters);
    EXPECT_GE(FrameStatistics::drawCalls, 1u);

    // Three lines at the top of the frame, in cyan.
    const float lineHeight = FontManager::GetDefaultFont().lock()->GetFontHeight();
    // With a line height of 20, the first drawn row must lie above 20 and the end between 40 and
    // 62. Two lines would end too early and a fourth would run past the limit; the 2 spare rows
    // leave room for glyphs that reach slightly below their line.
    const auto [top, bottom] = DrawnRows(image);
    EXPECT_LT(top, lineHeight);
    EXPECT_GT(bottom, 2.0f * lineHeight);
    EXPECT_LE(bottom, 3.0f * lineHeight + 2.0f);
    EXPECT_GT(Count(image, Screen(), Cyan), 100);

    // Nothing without debug mode.
    ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
    engine->SetDebugMode(false);
    engine->DrawStatistics(L"EXTRA");
    EXPECT_EQ(Count(Frame(), Screen(), NotBackground), 0);
}

TEST_F(StatisticsOverlayTest, ItDrawsWithAPlainSettingAndRestoresTheOneItFound)
{
    // A setting that would tint every letter black.
    SpriteParam unused;
    // Black as a forced extra color would hide the cyan. If the overlay took over the setting it
    // finds, the pixel count below would fail.
    const SpriteParam tinting(SpriteFlags::FORCE_USE_EXTRA_COLOR, SpriteShader::NORMAL_TEX_1,
                              ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
    sprite->SetSpriteParam(unused, tinting);

    engine->DrawStatistics(L"");
    EXPECT_GT(Count(Frame(), Screen(), Cyan), 100);

    const SpriteParam after = sprite->GetSpriteParam();
    EXPECT_EQ(after.flags, tinting.flags);
    EXPECT_EQ(after.shader, tinting.shader);
    EXPECT_EQ(after.extraColor, tinting.extraColor);
    // The sprite drawer goes back to a default setting, so the black tint does not reach later
    // drawing.
    sprite->SetSpriteParam(unused, SpriteParam());
}

TEST_F(StatisticsOverlayTest, ItKeepsToTheHalfOfTheScreenTheCursorIsNotOn)
{
    struct Case
    {
        float cursorX;
        bool onRight;
    };
    // The middle two cases fix the border. On a width of 800, a cursor at 399 still counts as left
    // and sends the overlay to the right, while 400 counts as right and sends it to the left.
    for (const Case& c : {Case{10.0f, true}, Case{0.5f * Width() - 1.0f, true}, Case{0.5f * Width(), false},
                          Case{Width() - 10.0f, false}})
    {
        ASSERT_EQ(Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u | kBackground, 1.0f, 0), D3D_OK);
        engine->GetCursor()->SetPosition(cml::vector2f(c.cursorX, 300.0f));
        engine->DrawStatistics(L"");
        const Platform::Image image = Frame();
        const RECTANGLE<float> left(0, 0, 0.5f * Width(), Height());
        const RECTANGLE<float> right(0.5f * Width(), 0, Width(), Height());
        // The free half is tested against the background and not just for cyan, so that a stray
        // pixel of any other color is caught too.
        EXPECT_EQ(Count(image, c.onRight ? left : right, NotBackground), 0) << c.cursorX;
        EXPECT_GT(Count(image, c.onRight ? right : left, Cyan), 100) << c.cursorX;
    }
}

namespace
{
    // Draws a frame as the game does: cleared, a red square, the overlay, presented.
    struct GameFrame : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // Not owned. The test sets it before connecting the slot, because onRender uses it without
        // a check.
        IRenderer* renderer = nullptr;

        int32_t onRender(Timer& /*timer*/)
        {
            RTClearParams clear;
            // Unpacks the packed background into channels from 0 to 1, so that this frame has the
            // same background as the frames cleared through the device. A byte of 255 becomes 1.0.
            clear.color = ColorRGBA(static_cast<float>((kBackground >> 16) & 0xFF) / 255.0f,
                                    static_cast<float>((kBackground >> 8) & 0xFF) / 255.0f,
                                    static_cast<float>(kBackground & 0xFF) / 255.0f, 1.0f);
            renderer->Clear(clear);
            renderer->BeginScene();
            SpriteDrawParams red;
            red.color = ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f);
            ISprite* const sprite = renderer->GetSprite();
            // The square spans 40 to 80 across and 200 to 240 down. The test samples its center at
            // (60, 220) to prove that the game's own drawing is still in the frame.
            sprite->Draw(sprite->GetWhiteTexture(), Transform2D(RECTANGLE<float>(40, 200, 80, 240)), red);
            sprite->Flush();
            MyEngine::GetInstance()->DrawStatistics(L"");
            renderer->EndScene();
            renderer->Present();
            return 0;
        }
    };
}

TEST_F(StatisticsOverlayTest, TheFrameOfAScreenshotCarriesNoOverlay)
{
    TestSupport::TempFolder folder;
    // The screenshot is looked for in this folder afterwards, so the mount has to be in place
    // before the render step writes it.
    TestSupport::MountList::MountFolder(folder.Root(), -100, false);
    GameFrame game;
    game.renderer = renderer.get();
    engine->renderSignal.connect(&game, &GameFrame::onRender);
    TimerSlot slot(L"TIMER_RENDER");

    InputFakes::FakeKeyState keys;
    ProcessedList processed{L"StatisticsOverlay"};
    // The key state must show both keys as held, while the event itself names only F7.
    keys.down = {VirtualKeyCode::VKC_CONTROL, VirtualKeyCode::VKC_F7};
    engine->onKeyDown(keys, VirtualKeyCode::VKC_F7, processed);
    ASSERT_TRUE(engine->IsScreenshotRequested());
    // The name is fetched before the render step uses up the request. The copy narrows each
    // character on its own, which is right only for plain ASCII names.
    const std::string name =
        std::string(engine->GetScreenshotName().begin(), engine->GetScreenshotName().end()) + ".PNG";

    // The one step draws the frame through the connected slot, writes the file and clears the
    // request.
    engine->onRenderStep(slot, 0.0);
    EXPECT_FALSE(engine->IsScreenshotRequested());
    const Platform::Image presented = Platform::ReadBackBuffer(Device());
    EXPECT_EQ(Count(presented, Screen(), Cyan), 0);
    EXPECT_TRUE(Mostly(presented.PixelARGB(60, 220) & 0xFFFFFFu, 0));

    ASSERT_TRUE(folder.Exists(name));
    const std::string bytes = folder.Read(name);
    auto file = std::make_shared<FileBuffer>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                             static_cast<unsigned>(bytes.size()));
    const int32_t noLimit[2] = {0, 0};
    const DecodedImage image = DecodeImage(file, noLimit, 0, false);
    ASSERT_TRUE(image.ok);
    ASSERT_EQ(image.width, presented.width);
    ASSERT_EQ(image.height, presented.height);
    // The buffer has the size of the frame read back, with rows of width times 4 bytes. The same
    // layout and RGBA order on both sides allow a comparison byte for byte, which also proves that
    // saving lost nothing.
    std::vector<uint8_t> decoded(presented.rgba.size());
    ASSERT_TRUE(image.CopyTexels(decoded.data(), static_cast<size_t>(image.width) * 4, image.width, image.height,
                                 TexelOrder::RGBA));
    EXPECT_EQ(decoded, presented.rgba);

    // The next frame has the overlay again.
    slot.running = false;
    engine->onRenderStep(slot, 0.0);
    EXPECT_GT(Count(Platform::ReadBackBuffer(Device()), Screen(), Cyan), 100);
    engine->renderSignal.disconnect(&game);
}

TEST_F(StatisticsOverlayTest, TheThirdLevelShowsWhereTheMemoryGoes)
{
    // The baseline is read before the render target is made, since the check below compares the
    // growth and not the total.
    const MyEngine::MemoryUse before = engine->GetMemoryUse();
    EXPECT_GT(before.resident, 0u);
    EXPECT_GT(before.anonymous, 0u);
    EXPECT_LE(before.anonymous, before.resident);
    EXPECT_GT(before.heapInUse, 0u);
    // The default font drew its letters from at least one atlas page.
    engine->DrawStatistics(L"");
    // One page of 256 x 256 texels at 4 bytes is 262144 bytes. This is a lower bound, because more
    // pages may exist already.
    EXPECT_GE(engine->GetMemoryUse().atlasPages, 256u * 256u * 4u);

    // A render target of 64 x 32 counts with its 8 KB.
    const std::shared_ptr<Texture2D> target = renderer->GetTextureManager()->CreateTexture2D();
    ASSERT_NE(target, nullptr);
    Texture2DInfo info;
    info.width = 64;
    info.height = 32;
    info.bindFlags = BindFlags::RENDER_TARGET | BindFlags::SHADER_RESOURCE;
    ASSERT_TRUE(target->CreateFromUserEingabe(info).ok);
    EXPECT_EQ(engine->GetMemoryUse().renderTargets, before.renderTargets + 64u * 32u * 4u);

    // Only the third level lists the figures.
    const auto shows = [&] { return engine->StatisticsText(L"").find(L"Memory: resident ") != std::wstring::npos; };
    EXPECT_FALSE(shows());
    InputFakes::FakeKeyState keys;
    ProcessedList processed{L"StatisticsOverlay"};
    keys.down = {VirtualKeyCode::VKC_F1};
    // Each press moves one level on: 0 to 1, where the figures are still hidden, then to 2, where
    // they appear. The last press of the test wraps from 2 to 0, which is also the level that the
    // fixture expects at the start of the next test.
    engine->onKeyDown(keys, VirtualKeyCode::VKC_F1, processed);
    EXPECT_FALSE(shows());
    engine->onKeyDown(keys, VirtualKeyCode::VKC_F1, processed);
    ASSERT_EQ(engine->GetStatisticsMode(), 2);
    EXPECT_TRUE(shows());
    const std::wstring text = engine->MemoryText();
    for (const wchar_t* part :
         {L"anonymous ", L"heap in use ", L"texture copies ", L"render targets ", L"atlas pages ", L"sound buffers "})
        EXPECT_NE(text.find(part), std::wstring::npos) << part;
    engine->onKeyDown(keys, VirtualKeyCode::VKC_F1, processed);
    EXPECT_EQ(engine->GetStatisticsMode(), 0);
}
