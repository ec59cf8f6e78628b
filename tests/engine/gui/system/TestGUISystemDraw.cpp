#include "engine/gui/DrawFixture.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/time/Timer.h"
#include "engine/render/IRenderer.h"
#include "engine/render/display/Display.h"
#include "engine/text/GlyphFont.h"

#include <gtest/gtest.h>

using Engine::GUICachingMode;
using Engine::GUIWindow;
using namespace GUITest;

namespace
{
    class GUISystemDraw : public GUIDrawFixture
    {
    protected:
        // The windows drawn in one frame: none while a recorded picture is replayed.
        uint32_t WindowsDrawn()
        {
            Engine::FrameStatistics::drawnWindows = 0;
            lastFrame = Frame();
            return Engine::FrameStatistics::drawnWindows.load();
        }

        uint32_t Centre() const { return lastFrame.PixelARGB(kWidth / 2, kHeight / 2); }

        void Caching(const GUICachingMode::Enumeration& mode, uint32_t after)
        {
            gui->GetProperties().cachingMode = mode;
            gui->GetProperties().cachingAfter = after;
        }

        std::wstring Status() const
        {
            std::wstring out;
            return gui->GetCachingStatus(out);
        }

        Platform::Image lastFrame;
    };
}

TEST_F(GUISystemDraw, DrawCallsAreRecordedOnceAfterTheWaitAndReplayedUntilAChange)
{
    Caching(GUICachingMode::CACHE_DRAW_CALLS, 1000);
    const auto window = Add(nullptr, 0.25f, 0.25f, 0.75f, 0.75f, kRed);
    EXPECT_EQ(WindowsDrawn(), 1u);
    EXPECT_EQ(Status(), L"GUI Caching in 1000");
    tick = 1000;
    EXPECT_EQ(WindowsDrawn(), 1u);
    EXPECT_FALSE(gui->HasCachedDrawCalls()) << "not yet past the wait";
    tick = 1001;
    EXPECT_EQ(WindowsDrawn(), 1u) << "the recording frame draws";
    EXPECT_TRUE(gui->HasCachedDrawCalls());
    EXPECT_EQ(Status(), L"GUI cached!");
    const Platform::Image drawn = lastFrame;
    for (uint32_t frame = 0; frame < 3; ++frame)
    {
        tick += 16;
        EXPECT_EQ(WindowsDrawn(), 0u) << "replayed";
        EXPECT_PRED2(Near, Centre(), kRed);
        EXPECT_EQ(lastFrame.PixelARGB(5, 5), drawn.PixelARGB(5, 5));
    }

    window->GetCurrentState().options.SetAlpha(0.5f);
    window->Invalidate(false, false, true, false, false);
    EXPECT_EQ(WindowsDrawn(), 1u);
    EXPECT_FALSE(gui->HasCachedDrawCalls());
    EXPECT_EQ(Status(), L"GUI Caching in 1000") << "the wait starts again";
    tick += 1001;
    WindowsDrawn();
    EXPECT_TRUE(gui->HasCachedDrawCalls());
}

TEST_F(GUISystemDraw, ATextureCacheShowsThePictureFromTheFrameThatRecordsIt)
{
    Caching(GUICachingMode::CACHE_TEXTURE, 0);
    Add(nullptr, 0.25f, 0.25f, 0.75f, 0.75f, kRed);
    EXPECT_EQ(WindowsDrawn(), 1u);
    EXPECT_TRUE(gui->HasCachedTexture()) << "a wait of 0 records the first frame";
    EXPECT_PRED2(Near, Centre(), kRed);
    EXPECT_PRED2(Near, lastFrame.PixelARGB(5, 5), kBlack);
    EXPECT_EQ(WindowsDrawn(), 0u);
    EXPECT_PRED2(Near, Centre(), kRed);
    EXPECT_PRED2(Near, lastFrame.PixelARGB(5, 5), kBlack);
}

TEST_F(GUISystemDraw, AWaitOfNothingRecordsDrawCallsFromTheNextTick)
{
    Caching(GUICachingMode::CACHE_DRAW_CALLS, 0);
    Add(nullptr, 0.25f, 0.25f, 0.75f, 0.75f, kRed);
    WindowsDrawn();
    EXPECT_FALSE(gui->HasCachedDrawCalls());
    WindowsDrawn();
    EXPECT_FALSE(gui->HasCachedDrawCalls()) << "the same tick";
    EXPECT_EQ(Status(), L"GUI Caching in 0");
    tick = 1;
    WindowsDrawn();
    EXPECT_TRUE(gui->HasCachedDrawCalls());
}

TEST_F(GUISystemDraw, AWaitOverWithoutARecordingCountsBelowZero)
{
    Caching(GUICachingMode::CACHE_DRAW_CALLS, 100);
    Add(nullptr, 0.25f, 0.25f, 0.75f, 0.75f, kRed);
    WindowsDrawn();
    tick = 250;
    EXPECT_EQ(Status(), L"GUI Caching in -150");
    gui->GetProperties().cachingMode = GUICachingMode::OFF;
    EXPECT_EQ(Status(), L"GUI Caching off!");
}

TEST_F(GUISystemDraw, ADisplayModeChangeDropsTheCacheAndRedrawsEveryWindow)
{
    Caching(GUICachingMode::CACHE_DRAW_CALLS, 0);
    const auto window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, kRed);
    Add(window, 0.0f, 0.0f, 0.5f, 0.5f, kGreen);
    WindowsDrawn();
    tick = 1;
    WindowsDrawn();
    ASSERT_TRUE(gui->HasCachedDrawCalls());
    const uint64_t built = GUIWindow::GetVertexBuildCount();
    gui->onDisplayModeChanged(display->GetCurrentMode());
    EXPECT_EQ(WindowsDrawn(), 2u);
    EXPECT_FALSE(gui->HasCachedDrawCalls());
    EXPECT_EQ(GUIWindow::GetVertexBuildCount(), built + 2) << "every window laid out again";
}

TEST_F(GUISystemDraw, WithoutDrawerOrRendererNothingHappens)
{
    Add(nullptr, 0.25f, 0.25f, 0.75f, 0.75f, kRed);
    for (const bool withSprite : {false, true})
    {
        auto bare = std::make_shared<Engine::GUISystem>();
        if (withSprite)
            bare->SetSprite(renderer->GetSprite());
        else
            bare->SetRenderer(renderer.get());
        bare->SetRedraw(true);
        bare->Draw();
        EXPECT_TRUE(bare->GetRedraw());
    }
    EXPECT_PRED2(Near, (Frame(), Platform::ReadBackBuffer(Device()).PixelARGB(kWidth / 2, kHeight / 2)), kRed);
}

TEST_F(GUISystemDraw, TheRendererGoingTakesTheRecordedPicturesAlong)
{
    Caching(GUICachingMode::CACHE_DRAW_CALLS, 0);
    Add(nullptr, 0.25f, 0.25f, 0.75f, 0.75f, kRed);
    WindowsDrawn();
    tick = 1;
    WindowsDrawn();
    ASSERT_TRUE(gui->HasCachedDrawCalls());
    renderer->destroyedSignal.emit();
    EXPECT_FALSE(gui->HasCachedDrawCalls());
    EXPECT_EQ(gui->GetRenderer(), nullptr);
    EXPECT_EQ(gui->GetSprite(), nullptr);
    gui->Draw();
}

TEST_F(GUISystemDraw, AStillScreenIsCachedAndOneWithATextCursorIsDrawnWhenItsBlinkTurns)
{
    Caching(GUICachingMode::CACHE_DRAW_CALLS, 1000);
    const auto window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    GiveText(*window, L"AB");
    Engine::GUIText& text = window->GetTextObject();
    text.SetCursorPos(2);

    // Update and draw 60 frames a second for two seconds.
    Engine::TimeMeasure time{1.0 / 60.0, 0.0};
    const auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i)
        {
            gui->Update(time);
            tick += 16;
            WindowsDrawn();
        }
    };
    run(120);
    EXPECT_TRUE(gui->HasCachedDrawCalls()) << "the blink clock alone does not keep a still screen drawn";
    EXPECT_TRUE(gui->IsStill());
    gui->SetRedraw(false);
    run(1);
    EXPECT_FALSE(gui->GetRedraw()) << "an update at rest asks for no redraw";

    // A frame is drawn only when the system is not still, as the program's render step does: the
    // cursor's blink turns four times a second, and in between the picture stays as it was.
    text.SetCursorVisible(true);
    int drawn = 0;
    for (int i = 0; i < 120; ++i)
    {
        gui->Update(time);
        tick += 16;
        if (!gui->IsStill())
        {
            ++drawn;
            WindowsDrawn();
        }
    }
    EXPECT_FALSE(gui->HasCachedDrawCalls()) << "a blinking cursor is not recorded";
    EXPECT_GE(drawn, 8) << "the cursor shows, and blinks";
    EXPECT_LE(drawn, 10) << "the blink alone does not draw every frame";
}

// A window whose text alone changed asks to be drawn again where its glyphs differ from the ones
// drawn last, not where the whole window lies; a text showing its cursor still asks for the whole
// window.
TEST_F(GUISystemDraw, AChangedTextAsksOnlyForThePlacesOfTheGlyphsThatDiffer)
{
    const auto window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, kBlue);
    GiveText(*window, L"T 9:07");
    Engine::GUIText& text = window->GetTextObject();
    const auto glyph = [&text](size_t n) { return Engine::GUIText::Bounds(text.GetDrawCache(0).quads.at(n)); };
    // The rectangle around the areas asked for.
    const auto changed = [this]() {
        std::vector<Engine::RECTANGLE<float>> areas;
        EXPECT_TRUE(gui->GetChangedAreas(areas));
        Engine::RECTANGLE<float> around = areas.empty() ? Engine::RECTANGLE<float>() : areas.front();
        for (const Engine::RECTANGLE<float>& area : areas)
            around.Unite(area);
        return around;
    };
    const auto same = [](const Engine::RECTANGLE<float>& a, const Engine::RECTANGLE<float>& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    // The first draw takes the font's styles, which draws the window again whole.
    Frame();
    text.SetText(L"T 9:08", false);
    Frame();

    // The clock's last digit, measured against what was drawn even after a rebuild in between:
    // "9:17" was built for the areas but never drawn, so its "1" is no change.
    text.SetText(L"T 9:17", false);
    changed();
    text.SetText(L"T 9:06", false);
    EXPECT_TRUE(same(changed(), glyph(4))) << "a blank draws no glyph";
    Frame();

    // A longer text moves the glyphs it centres: their old and new places both count.
    const Engine::RECTANGLE<float> oldFirst = glyph(0);
    const Engine::RECTANGLE<float> oldLast = glyph(4);
    text.SetText(L"T 10:00", false);
    const Engine::RECTANGLE<float> moved = changed();
    EXPECT_LT(glyph(0).left, oldFirst.left);
    EXPECT_TRUE(moved.left == glyph(0).left && moved.right == glyph(5).right && moved.right > oldLast.right)
        << moved.left << " " << moved.right;
    Frame();

    // A cursor blinks apart from the text: the whole window.
    text.SetCursorPos(0);
    text.SetCursorVisible(true);
    Frame();
    text.SetText(L"T 10:01", false);
    EXPECT_TRUE(same(changed(), Engine::RECTANGLE<float>(0.0f, 0.0f, float(kWidth), float(kHeight))));
}
