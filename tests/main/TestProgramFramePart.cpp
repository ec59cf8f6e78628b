#include "ProgramDesktop.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/postprocess/StillFrame.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/Level.h"
#include "game/misc/SplashScreen.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "plugins/d3d9/D3D9Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // How many pixels of the two pictures differ in any channel, and by how much at most.
    struct FramePartDifference
    {
        size_t pixels = 0;
        int largest = 0;
        // The rectangle of the differing pixels.
        int left = 1 << 30;
        int top = 1 << 30;
        int right = -1;
        int bottom = -1;
    };

    FramePartDifference framePartDifference(const Platform::Image& a, const Platform::Image& b)
    {
        FramePartDifference difference;
        for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        {
            int largest = 0;
            for (size_t channel = 0; channel < 4; ++channel)
                largest = std::max(largest, std::abs(int(a.rgba[i + channel]) - int(b.rgba[i + channel])));
            difference.largest = std::max(difference.largest, largest);
            if (largest == 0)
                continue;
            ++difference.pixels;
            const int x = int(i / 4) % a.width;
            const int y = int(i / 4) / a.width;
            difference.left = std::min(difference.left, x);
            difference.top = std::min(difference.top, y);
            difference.right = std::max(difference.right, x + 1);
            difference.bottom = std::max(difference.bottom, y + 1);
        }
        return difference;
    }

    // A frame kept from part frames against the same state drawn whole, pixel for pixel.
    void expectFramePartsEqualWholeRedraw(const Platform::Image& kept, const Platform::Image& whole)
    {
        ASSERT_EQ(kept.rgba.size(), whole.rgba.size());
        const FramePartDifference difference = framePartDifference(kept, whole);
        EXPECT_EQ(difference.pixels, 0u) << "largest difference " << difference.largest << " in " << difference.left
                                         << "," << difference.top << " to " << difference.right << ","
                                         << difference.bottom;
    }
}

// A frame where only a few windows changed is drawn again only where they lie, post-processing
// included, and shows what the whole frame drawn again would.
class ProgramFramePart : public ProgramDesktop
{
protected:
    IDirect3DDevice9* Device() const
    {
        auto* const renderer = dynamic_cast<D3D9::D3D9Renderer*>(engine->GetDisplay()->GetRenderer());
        return renderer ? renderer->GetDevice() : nullptr;
    }

    // The frame as it was kept against the same state drawn whole: uncovering the window asks
    // for that, and no step runs between.
    void ExpectKeptFrameEqualsWholeRedraw()
    {
        const Platform::Image kept = Platform::ReadBackBuffer(Device());
        const uint64_t partsBefore = Engine::FrameStatistics::partFrames;
        engine->GetDisplay()->GetWindow()->exposedSignal.emit();
        engine->renderSignal.emit(engine->GetRenderTimer());
        EXPECT_EQ(Engine::FrameStatistics::partFrames, partsBefore);
        const Platform::Image whole = Platform::ReadBackBuffer(Device());
        expectFramePartsEqualWholeRedraw(kept, whole);
    }

    // From the main menu through the opening scene's Skip and the map's first lantern to the
    // goals of the first story level.
    void OpenFirstStoryGoals()
    {
        PressFirstStoryLantern();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(PumpUntilMenu(L"ZIELE", 3.0)) << Menu();
    }

    // In a free level, settled, the cursor off the board and the buttons, the read-backs seeing
    // the presented frame exactly while the back buffer stays out of the window.
    void SettleInLevel()
    {
        ASSERT_EQ(ActiveMenu(), L"HAUPTMENU");
        PlayFreeLevel();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(Device(), nullptr);
        ASSERT_TRUE(game->GetStillFrame());
        // The frame is post-processed as shipped: the part has to go through it too.
        ASSERT_FALSE(game->GetPostprocessManager()->GetActive().empty());
        Platform::KeepBackBufferOffscreen(Device(), true);
        ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, 1020, 400));
        Pump(80);
    }
};

TEST_F(ProgramFramePart, ALevelAtRestDrawsOnlyItsTurningClockAndTheFrameEqualsAWholeRedraw)
{
    SettleInLevel();
    ASSERT_FALSE(HasFatalFailure());

    // Two turns of the clock: each drawn frame is a part, and a small one, away from the board:
    // the board's tiles are not gone over.
    const auto* const level = dynamic_cast<const Mahjongg::Level*>(game->GetLevel());
    ASSERT_NE(level, nullptr);
    const size_t tileWalks = level->GetDrawer()->GetTileWalks();
    const uint64_t parts = Engine::FrameStatistics::partFrames;
    const uint64_t drawn = Engine::FrameStatistics::drawnFrames;
    Pump(45);
    EXPECT_EQ(level->GetDrawer()->GetTileWalks(), tileWalks);
    EXPECT_GE(Engine::FrameStatistics::partFrames - parts, 2u);
    EXPECT_EQ(Engine::FrameStatistics::drawnFrames - drawn, Engine::FrameStatistics::partFrames - parts)
        << "a frame at rest drawn whole";
    const Engine::RECTANGLE<int>& part = game->GetStillFrame()->GetPart();
    EXPECT_LT(part.GetArea(), 1024 * 768 / 8)
        << part.left << "," << part.top << " " << part.right << "," << part.bottom;
    ExpectKeptFrameEqualsWholeRedraw();
    EXPECT_EQ(level->GetDrawer()->GetTileWalks(), tileWalks + 1) << "the whole frame drew no tiles";
    Platform::KeepBackBufferOffscreen(Device(), false);
}

// A part drawn again leaves out the windows whose pictures lie wholly outside it: the clock's turn
// hands the sprite drawer at most a tenth of what the whole frame does (a part that drew every
// window but the board's tiles gave it a quarter), and the frame still shows what the whole frame
// drawn again would.
TEST_F(ProgramFramePart, APartLeavesOutTheWindowsLyingOutsideIt)
{
    SettleInLevel();
    ASSERT_FALSE(HasFatalFailure());
    const uint64_t parts = Engine::FrameStatistics::partFrames;
    uint32_t partSprites = 0;
    uint64_t leftOut = 0;
    for (int frame = 0; frame < 45 && Engine::FrameStatistics::partFrames == parts; ++frame)
    {
        const uint32_t sprites = Engine::FrameStatistics::sprites;
        const uint64_t outside = Engine::FrameStatistics::windowsOutsidePart;
        Pump(1);
        partSprites = Engine::FrameStatistics::sprites - sprites;
        leftOut = Engine::FrameStatistics::windowsOutsidePart - outside;
    }
    ASSERT_EQ(Engine::FrameStatistics::partFrames, parts + 1) << "the clock stood";
    EXPECT_GT(leftOut, 10u);
    const uint32_t sprites = Engine::FrameStatistics::sprites;
    const uint64_t outside = Engine::FrameStatistics::windowsOutsidePart;
    ExpectKeptFrameEqualsWholeRedraw();
    EXPECT_EQ(Engine::FrameStatistics::windowsOutsidePart, outside) << "a whole frame left windows out";
    const uint32_t wholeSprites = Engine::FrameStatistics::sprites - sprites;
    EXPECT_LT(partSprites * 10, wholeSprites) << partSprites << " of " << wholeSprites;
    Platform::KeepBackBufferOffscreen(Device(), false);
}

// The hover moving from tile to tile changes two tiles' pieces of the board: the frame is drawn
// again there only, the board handing the sprite only the quads that meet the part, and ends as
// the whole board drawn again would show it.
TEST_F(ProgramFramePart, TheHoverMovingOverTheBoardDrawsOnlyTheTilesItLeavesAndEnters)
{
    SettleInLevel();
    ASSERT_FALSE(HasFatalFailure());
    const auto* const level = dynamic_cast<const Mahjongg::Level*>(game->GetLevel());
    ASSERT_NE(level, nullptr);

    // The cursor comes onto the board first: what it leaves on its way is not the hover's.
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, 40, 300));
    Pump(6);
    const uint64_t parts = Engine::FrameStatistics::partFrames;
    const uint64_t drawn = Engine::FrameStatistics::drawnFrames;
    const size_t walks = level->GetDrawer()->GetTileWalks();
    const size_t quads = level->GetDrawer()->GetQuadsDrawn();
    for (int x = 64; x <= 760; x += 24)
    {
        ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, x, 300));
        Pump(2);
    }
    Pump(4);
    EXPECT_GE(Engine::FrameStatistics::drawnFrames - drawn, 4u) << "the hover did not change";
    EXPECT_EQ(Engine::FrameStatistics::drawnFrames - drawn, Engine::FrameStatistics::partFrames - parts)
        << "a hover change drew the whole frame";
    const size_t partWalks = level->GetDrawer()->GetTileWalks() - walks;
    const size_t partQuads = level->GetDrawer()->GetQuadsDrawn() - quads;
    ASSERT_GT(partWalks, 0u);
    const size_t wholeQuadsBefore = level->GetDrawer()->GetQuadsDrawn();
    ExpectKeptFrameEqualsWholeRedraw();
    const size_t wholeQuads = level->GetDrawer()->GetQuadsDrawn() - wholeQuadsBefore;
    // Two tiles' pieces and their neighbours' against the whole board.
    EXPECT_LT(partQuads * 8, partWalks * wholeQuads)
        << partQuads << " quads in " << partWalks << " walks against " << wholeQuads << " for the whole board";
    Platform::KeepBackBufferOffscreen(Device(), false);
}

// Between two loading steps only the splash's bar changes: the step is drawn and presented where
// the bar lies, and the frame shows what the whole splash drawn again would.
TEST_F(ProgramFramePart, ASplashStepDrawsOnlyWhereTheBarChangedAndTheFrameEqualsAWholeRedraw)
{
    ASSERT_NE(Device(), nullptr);
    Engine::XML::Node file;
    ASSERT_TRUE(file.Load(std::wstring(L"splash.spl")));
    Platform::KeepBackBufferOffscreen(Device(), true);
    {
        Misc::SplashScreen splash(file, true);
        const std::shared_ptr<Engine::GUIWindow> bar =
            splash.GetGUI().lock()->GetWindow<Engine::GUIWindow>(L"SPLASH_BAR");
        ASSERT_TRUE(bar);
        // The first frames are whole: nothing of the splash was shown yet.
        splash.Step(0.0f, true);
        splash.Step(0.1f, true);
        const uint64_t parts = Engine::FrameStatistics::partFrames;
        splash.Step(0.5f, true);
        splash.Step(0.85f, true);
        EXPECT_EQ(Engine::FrameStatistics::partFrames - parts, 2u);
        ASSERT_TRUE(splash.GetStillFrame());
        const Engine::RECTANGLE<int>& part = splash.GetStillFrame()->GetPart();
        EXPECT_LT(part.GetArea(), 1024 * 768 / 8)
            << part.left << "," << part.top << " " << part.right << "," << part.bottom;
        const Platform::Image kept = Platform::ReadBackBuffer(Device());

        engine->GetDisplay()->GetWindow()->exposedSignal.emit();
        splash.RenderFrame();
        EXPECT_EQ(Engine::FrameStatistics::partFrames - parts, 2u) << "an uncovered window gets the whole frame";
        const Platform::Image whole = Platform::ReadBackBuffer(Device());
        expectFramePartsEqualWholeRedraw(kept, whole);
    }
    Platform::KeepBackBufferOffscreen(Device(), false);
}

// A story level's tasks panel stands over the board, far from the side panel, and both count the
// time left. Each second at rest draws one frame, in parts around the glyphs that turned, whose
// pieces of the board alone are drawn again, and the kept frame equals the whole frame drawn again.
TEST_F(ProgramFramePart, AStoryLevelAtRestDrawsOnlyWhereItsClocksTurnOnceASecond)
{
    OpenFirstStoryGoals();
    ASSERT_FALSE(HasFatalFailure());
    Pump(30);
    Press(L"ZIELE_PANEL|ZIELE_PLAY");
    ASSERT_TRUE(PumpUntilMenu(L"INGAME", 1.0)) << Menu();
    Platform::KeepBackBufferOffscreen(Device(), true);
    // The cursor in the bottom right corner sends the tasks panel over the board's left side.
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, 1015, 760));
    Pump(80);
    const std::shared_ptr<Engine::GUIWindow> tasks = Window(L"I_AUFGABEN");
    ASSERT_TRUE(tasks);
    ASSERT_EQ(tasks->GetCurrentGoalName(), L"ANI_ON_LEFT");
    const std::shared_ptr<Engine::GUIWindow> clock = Window(L"DRAW_LEVEL_HG|SIDE_PANEL|I_TIME");
    const std::shared_ptr<Engine::GUIWindow> points = Window(L"DRAW_LEVEL_HG|SIDE_PANEL|I_POINTS");
    ASSERT_TRUE(clock && points);
    const auto shown = [](Engine::GUIWindow& window) {
        std::wstring text;
        return window.GetTextObject().GetText(text);
    };

    const auto* const level = dynamic_cast<const Mahjongg::Level*>(game->GetLevel());
    ASSERT_NE(level, nullptr);
    const size_t quads = level->GetDrawer()->GetQuadsDrawn();
    const uint64_t texts = Engine::FrameStatistics::textChanges;
    const uint64_t drawn = Engine::FrameStatistics::drawnFrames;
    const uint64_t parts = Engine::FrameStatistics::partFrames;
    size_t mostParts = 0;
    for (int frame = 0; frame < 40; ++frame)
    {
        const std::wstring time = shown(*clock);
        const std::wstring penalty = shown(*points);
        const uint64_t before = Engine::FrameStatistics::drawnFrames;
        Pump(1);
        if (Engine::FrameStatistics::drawnFrames == before)
            continue;
        // The points fall with the time, and their turn is a frame of its own.
        EXPECT_TRUE(shown(*clock) != time || shown(*points) != penalty) << "a frame at rest in frame " << frame;
        const std::vector<Engine::RECTANGLE<int>>& drawnParts = game->GetStillFrame()->GetParts();
        mostParts = std::max(mostParts, drawnParts.size());
        for (const Engine::RECTANGLE<int>& part : drawnParts)
            // A few glyphs, not the rows they stand in.
            EXPECT_LT(part.GetArea(), 64 * 48)
                << part.left << "," << part.top << " " << part.right << "," << part.bottom;
    }
    EXPECT_GE(Engine::FrameStatistics::drawnFrames - drawn, 2u) << "the clock stood";
    EXPECT_LE(Engine::FrameStatistics::drawnFrames - drawn, 3u) << "one frame a second, and a turn of the points";
    EXPECT_EQ(Engine::FrameStatistics::drawnFrames - drawn, Engine::FrameStatistics::partFrames - parts)
        << "a frame at rest drawn whole";
    EXPECT_GE(mostParts, 2u) << "the tasks panel's row and the side panel's drawn as one part";
    // The clock, the time left in the tasks panel and in the side panel: once a second each.
    EXPECT_LE(Engine::FrameStatistics::textChanges - texts, 2u * 3u + 3u);
    const size_t partQuads = level->GetDrawer()->GetQuadsDrawn() - quads;
    const uint64_t partFrames = Engine::FrameStatistics::partFrames - parts;
    const size_t wholeBefore = level->GetDrawer()->GetQuadsDrawn();
    ExpectKeptFrameEqualsWholeRedraw();
    // The tasks panel's turning digits meet a few of the board's tiles; each second drew those alone.
    const size_t wholeQuads = level->GetDrawer()->GetQuadsDrawn() - wholeBefore;
    EXPECT_LT(partQuads * 32, partFrames * wholeQuads)
        << partQuads << " quads in " << partFrames << " frames against " << wholeQuads;
    Platform::KeepBackBufferOffscreen(Device(), false);
}

// The goals of a story level at rest, the board flown in behind them: a second sets no text and
// draws no frame.
TEST_F(ProgramFramePart, AStoryLevelsGoalsAtRestSetNoTextAndDrawNoFrame)
{
    OpenFirstStoryGoals();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, 1015, 760));
    Pump(80);
    const uint64_t texts = Engine::FrameStatistics::textChanges;
    const uint64_t drawn = Engine::FrameStatistics::drawnFrames;
    Pump(20);
    EXPECT_EQ(Engine::FrameStatistics::drawnFrames - drawn, 0u);
    EXPECT_EQ(Engine::FrameStatistics::textChanges - texts, 0u);
    EXPECT_EQ(ActiveMenu(), L"ZIELE");
}

// On a loaded machine a step can be a second long: the goals' panel blends into view within one
// step, before it counts as shown. The part drawn then holds the whole panel, not only the texts
// and the button that changed inside it, and the kept frame shows what a whole redraw would.
TEST_F(ProgramFramePart, GoalsShownWithinOneLongStepAreDrawnWholeInTheirPart)
{
    Platform::KeepBackBufferOffscreen(Device(), true);
    PressFirstStoryLantern();
    ASSERT_FALSE(HasFatalFailure());
    for (int frame = 0; frame < 20 && ActiveMenu() != L"ZIELE"; ++frame)
        Pump(1, 1.0);
    ASSERT_EQ(ActiveMenu(), L"ZIELE");
    Pump(20, 1.0);
    Pump(20);
    ExpectKeptFrameEqualsWholeRedraw();
    Platform::KeepBackBufferOffscreen(Device(), false);
}

// A free tile clicked in a level at rest is drawn selected in the frame after the click, and the
// frame shows what the whole frame drawn again would.
TEST_F(ProgramFramePart, AFreeTileClickedAtRestIsDrawnSelectedInTheNextFrame)
{
    SettleInLevel();
    ASSERT_FALSE(HasFatalFailure());
    const auto* const level = dynamic_cast<const Mahjongg::Level*>(game->GetLevel());
    ASSERT_NE(level, nullptr);
    Mahjongg::SteinDrawer& drawer = *level->GetDrawer();
    // The middle of a free tile's face that the hit test finds on top there.
    Mahjongg::Stein* tile = nullptr;
    cml::vector2f at;
    for (const Mahjongg::SteinDrawer::Entry& entry : drawer.GetDrawList())
    {
        const Mahjongg::SteinDrawItem& item = *entry.item;
        if (item.kind != Mahjongg::DrawItemKind::FACE || !item.tileItem || !item.freeNow || item.tile->removed)
            continue;
        const Engine::RECTANGLE<float> box = drawer.GetRecords()[entry.record].GetPositionQuad().GetBoundingRect();
        const cml::vector2f middle(0.5f * (box.left + box.right), 0.5f * (box.top + box.bottom));
        Mahjongg::SteinDrawer::Entry hit;
        if (drawer.HitTest(hit, middle) && hit.item->tile == item.tile)
        {
            tile = item.tile;
            at = middle;
            break;
        }
    }
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(TestSupport::PushMouseMotionEvent(sdlId, int(at[0]), int(at[1])));
    Pump(20);
    ASSERT_FALSE(tile->selected);

    const uint64_t drawn = Engine::FrameStatistics::drawnFrames;
    ASSERT_TRUE(
        TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, int(at[0]), int(at[1])));
    ASSERT_TRUE(
        TestSupport::PushMouseButtonEvent(sdlId, SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, int(at[0]), int(at[1])));
    Pump(1);
    EXPECT_TRUE(tile->selected);
    EXPECT_EQ(Engine::FrameStatistics::drawnFrames - drawn, 1u) << "the click was not drawn in the next frame";
    ExpectKeptFrameEqualsWholeRedraw();
    Platform::KeepBackBufferOffscreen(Device(), false);
}
