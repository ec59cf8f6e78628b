/*
 * Renders small GUI window trees into an image and samples single pixels to check draw order,
 * stencil clipping, vertex caching, text and sprite placement. Rectangles given to Add are
 * fractions of the parent, so a child from 0 to 2 reaches twice as far as its parent, and the
 * samples lie where a lost clip would change the colour. A recorder connected to a window's draw
 * signal logs the steps or disturbs the stencil in mid-frame. A changed shape or alpha is followed
 * by an invalidate call before the window is drawn again.
 */
#include "engine/gui/DrawFixture.h"

#include "engine/engine/app/FrameStatistics.h"
#include "engine/render/IRenderer.h"
#include "engine/text/FontManager.h"
#include "engine/text/GlyphFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using Engine::GUIDrawStep;
using Engine::GUITextureState;
using Engine::GUIWindow;
using namespace GUITest;

namespace
{
    class WindowDraw : public GUIDrawFixture
    {
    protected:
        // Pixel centre of a point given in display fractions.
        static uint32_t At(const Platform::Image& frame, float u, float v)
        {
            // The casts cut off the fraction. Keep u and v below 1, since 1.0 gives x = kWidth,
            // one past the last column.
            return frame.PixelARGB(int(u * kWidth), int(v * kHeight));
        }

        // Switches clipping on, but the mask comes from the window's SHAPE picture, so each caller
        // paints that state as well.
        static void Clip(GUIWindow& window) { window.GetCurrentState().options.SetDrawInClientAreaOnly(true); }

        // The left half of the screen clipping its children, with a window of its own stencil
        // scope in its top half (clipping a green child to itself) and, drawn after it, a blue
        // sibling that the enclosing window still clips.
        std::shared_ptr<GUIWindow> AddClipperWithOwnScope()
        {
            // Unclipped, the green child would reach x = 1 and y = 0.75 on the screen, and the
            // blue one would span x 0 to 1 over y 0.5 to 1. A sample at x = 0.75 therefore shows a
            // leak of either child by its colour.
            const auto clipper = Add(nullptr, 0.0f, 0.0f, 0.5f, 1.0f, 0);
            Clip(*clipper);
            Paint(*clipper, GUITextureState::SHAPE, 0xFFFFFFFFu);
            const auto own = Add(clipper, 0.0f, 0.0f, 1.0f, 0.5f, 0);
            own->SetOwnStencilBuffer(true);
            Clip(*own);
            Paint(*own, GUITextureState::SHAPE, 0xFFFFFFFFu);
            Add(own, 0.0f, 0.0f, 2.0f, 1.5f, kGreen);
            Add(clipper, 0.0f, 0.5f, 2.0f, 1.0f, kBlue);
            return clipper;
        }
    };

    // Records the signal steps a window emits, and may report one as handled after running an
    // action there.
    struct StepLog : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // Logs the step before the action runs, so a step that the action takes over is in the log
        // too. A step other than handleAt leaves the handled flag as it came in.
        int32_t onStep(GUIWindow&, const GUIDrawStep::Enumeration& step, bool& handled)
        {
            steps.push_back(step);
            if (step == handleAt)
            {
                // The action may be unset, and calling an empty std::function throws
                // std::bad_function_call.
                if (action)
                    action();
                handled = true;
            }
            return 0;
        }
        std::vector<GUIDrawStep::Enumeration> steps;
        // No window emits ALL in the logged sequence below, so with this default the recorder only
        // listens.
        GUIDrawStep::Enumeration handleAt = GUIDrawStep::ALL;
        std::function<void()> action;

        // Game code that draws into the stencil buffer before the window's children, here by
        // wiping it, and reports its step handled.
        void WipeStencilBeforeChildren(GUIWindow& window, Engine::IRenderer& renderer)
        {
            // The lambda keeps a reference to the renderer, and the slot is bound to this object's
            // address, so both must stay in place while frames are drawn with this connection.
            handleAt = GUIDrawStep::PRE_SUBWINDOWS;
            action = [&renderer] {
                // Sprites queued so far must reach the target first; left in the queue they would
                // be drawn after the clear and meet the wiped stencil.
                renderer.GetSprite()->Flush();
                Engine::RTClearParams wipe;
                wipe.clearColor = false;
                wipe.clearStencil = true;
                wipe.stencil = 0;
                renderer.Clear(wipe);
            };
            window.DrawStep.connect(this, &StepLog::onStep);
        }
    };
}

// The parent is the left half of the screen and its child lies at x 0.25 to 0.5, y 0 to 0.5. One
// sample hits the parent alone, one the child and one neither, which tells the window's own
// picture apart from its subtree.
TEST_F(WindowDraw, TheDrawStepsDecideWhatOfAWindowAndItsSubtreeShows)
{
    struct Case
    {
        const char* name;
        std::vector<GUIDrawStep::Enumeration> steps;
        // Keeps a step list that was not set apart from one set to empty: the first draws window
        // and child, the second draws nothing.
        bool defaultSteps;
        bool visible;
        uint32_t parentArea;
        uint32_t childArea;
    };
    const Case cases[] = {
        {"default steps", {}, true, true, kRed, kGreen},
        {"only the subwindows", {GUIDrawStep::SUBWINDOWS}, false, true, kBlack, kGreen},
        {"an empty list draws nothing", {}, false, true, kBlack, kBlack},
        {"the combined values draw nothing", {GUIDrawStep::ALL, GUIDrawStep::ALL_WINDOW}, false, true, kBlack, kBlack},
        {"invisible hides the subtree", {}, true, false, kBlack, kBlack},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new GUI system per row drops the windows of the row before, which would otherwise show
        // in this frame. It needs the sprite and renderer handed over again.
        gui = std::make_shared<Engine::GUISystem>();
        gui->SetSprite(renderer->GetSprite());
        gui->SetRenderer(renderer.get());
        const auto parent = Add(nullptr, 0.0f, 0.0f, 0.5f, 1.0f, kRed);
        Add(parent, 0.5f, 0.0f, 1.0f, 0.5f, kGreen);
        Engine::GUIOptions& options = parent->GetCurrentState().options;
        if (!c.defaultSteps)
            options.SetDrawSteps(c.steps);
        options.SetVisible(c.visible);
        const Platform::Image frame = Frame();
        EXPECT_PRED2(Near, At(frame, 0.1f, 0.75f), c.parentArea);
        EXPECT_PRED2(Near, At(frame, 0.4f, 0.25f), c.childArea);
        EXPECT_PRED2(Near, At(frame, 0.75f, 0.5f), kBlack);
    }
}

TEST_F(WindowDraw, TexturesThenBackgroundThenTextThenChildrenAndTheSignalBetween)
{
    const auto window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, kRed);
    Paint(*window, GUITextureState::BACKGROUND, kBlue);
    // Limits the blue background to the left half, leaving red visible on the right. The sample at
    // (0.3, 0.25) lies in picture, background and child at once, so green there proves that the
    // child is drawn last.
    window->GetCurrentState().GetTextures(GUITextureState::BACKGROUND).drawQuad[0] = Rect(0.0f, 0.0f, 0.5f, 1.0f);
    Add(window, 0.25f, 0.0f, 0.75f, 0.5f, kGreen);
    StepLog log;
    window->DrawStep.connect(&log, &StepLog::onStep);

    const Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 0.1f, 0.75f), kBlue) << "the background covers the window's picture";
    EXPECT_PRED2(Near, At(frame, 0.9f, 0.75f), kRed);
    EXPECT_PRED2(Near, At(frame, 0.3f, 0.25f), kGreen) << "children come last";
    // Comparing the whole vector checks order and count. The text pair is expected although the
    // window was given no text.
    EXPECT_EQ(log.steps, (std::vector<GUIDrawStep::Enumeration>{
                             GUIDrawStep::PRE_WINDOW, GUIDrawStep::POST_WINDOW, GUIDrawStep::PRE_BACKGROUND,
                             GUIDrawStep::POST_BACKGROUND, GUIDrawStep::PRE_TEXTS, GUIDrawStep::POST_TEXTS,
                             GUIDrawStep::PRE_SUBWINDOWS, GUIDrawStep::POST_SUBWINDOWS}));
}

// With the window at 0.25 to 0.75, the picture's left edge of -0.4 lands at 0.25 - 0.4 * 0.5 =
// 0.05, so red must show at x = 0.1. The child spans -0.25 to 1.25 on the screen and would cover
// each sample if nothing clipped it.
TEST_F(WindowDraw, AClippingWindowClipsItsChildrenButNotItsOwnPicture)
{
    const auto clipper = Add(nullptr, 0.25f, 0.25f, 0.75f, 0.75f, kRed);
    Clip(*clipper);
    // The picture reaches beyond the window; the shape that clips is the window itself.
    clipper->GetCurrentState().GetTextures(GUITextureState::NORMAL).drawQuad[0] = Rect(-0.4f, 0.0f, 1.0f, 1.0f);
    Paint(*clipper, GUITextureState::SHAPE, 0xFFFFFFFFu);
    Add(clipper, -1.0f, -1.0f, 2.0f, 2.0f, kGreen);

    const Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 0.5f, 0.5f), kGreen);
    EXPECT_PRED2(Near, At(frame, 0.1f, 0.5f), kRed) << "the own picture is not clipped";
    EXPECT_PRED2(Near, At(frame, 0.9f, 0.5f), kBlack) << "the child is clipped";
    EXPECT_PRED2(Near, At(frame, 0.5f, 0.1f), kBlack);
}

TEST_F(WindowDraw, AClippingWindowClipsToTheVisiblePixelsOfItsShape)
{
    const auto clipper = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    Clip(*clipper);
    Paint(*clipper, GUITextureState::SHAPE, 0xFFFFFFFFu, HalfTexture());
    Add(clipper, 0.0f, 0.0f, 1.0f, 1.0f, kGreen);

    const Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 0.2f, 0.5f), kGreen);
    EXPECT_PRED2(Near, At(frame, 0.8f, 0.5f), kBlack) << "the shape's transparent half";

    // Moved, it clips where it stands now: the stencil pass, which comes before the window's
    // own pictures, rebuilds the shape's vertices.
    clipper->GetCurrentState().shape.SetRelativ(Rect(0.5f, 0.0f, 1.5f, 1.0f));
    // The opaque half now spans x 0.5 to 1, and the child moves along with the window. A mask from
    // the old vertices would still cover 0 to 0.5, where the child no longer is, and no green
    // would be left.
    clipper->InvalidateFromState();
    const Platform::Image moved = Frame();
    EXPECT_PRED2(Near, At(moved, 0.7f, 0.5f), kGreen);
    EXPECT_PRED2(Near, At(moved, 0.2f, 0.5f), kBlack);
}

TEST_F(WindowDraw, NestedClippingWindowsClipToTheirCommonPart)
{
    const auto outer = Add(nullptr, 0.0f, 0.0f, 0.5f, 1.0f, 0);
    Clip(*outer);
    Paint(*outer, GUITextureState::SHAPE, 0xFFFFFFFFu);
    // Relative to the outer window: from the screen's quarter to three quarters across.
    const auto inner = Add(outer, 0.5f, 0.0f, 1.5f, 0.5f, 0);
    Clip(*inner);
    Paint(*inner, GUITextureState::SHAPE, 0xFFFFFFFFu);
    // Spans -0.75 to 1.75 across and -1 to 1.5 down, more than the screen. Green is left only
    // where both masks overlap, at x 0.25 to 0.5 and y 0 to 0.5.
    Add(inner, -2.0f, -2.0f, 3.0f, 3.0f, kGreen);

    const Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 0.4f, 0.25f), kGreen);
    EXPECT_PRED2(Near, At(frame, 0.6f, 0.25f), kBlack) << "outside the outer window";
    EXPECT_PRED2(Near, At(frame, 0.1f, 0.25f), kBlack) << "outside the inner window";
    EXPECT_PRED2(Near, At(frame, 0.4f, 0.75f), kBlack);
    EXPECT_EQ(outer->GetStencilBit(), 1);
    EXPECT_EQ(inner->GetStencilBit(), 2);
}

TEST_F(WindowDraw, ClippingWindowsBeyondTheStencilBitsStayClippedByTheLastOneThatHasABit)
{
    // Nine nested clipping windows, each a little inside its parent along x.
    std::vector<std::shared_ptr<GUIWindow>> chain;
    std::shared_ptr<GUIWindow> parent;
    for (int i = 0; i < 9; ++i)
    {
        // The parent is still null on the first turn, which makes C0 a top-level window. Each
        // window is 0.9 times as wide as its parent.
        parent = Add(parent, 0.05f, 0.0f, 0.95f, 1.0f, 0, L"C" + std::to_wstring(i));
        Clip(*parent);
        Paint(*parent, GUITextureState::SHAPE, 0xFFFFFFFFu);
        chain.push_back(parent);
    }
    Add(parent, -20.0f, 0.0f, 20.0f, 1.0f, kGreen);

    const Platform::Image frame = Frame();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(chain[size_t(i)]->GetStencilBit(), i + 1);
    EXPECT_EQ(chain[7]->GetStencilBit(), 7) << "no bit of its own";
    // The seventh window is 0.9^7 = 0.478 of the screen wide, so on 160 pixels its left edge is at
    // about 41.7 and the eighth's at about 45.6. The green sample at x = 43 lies between them and
    // shows that the eighth does not clip; the black one at x = 39 shows that the seventh does.
    const Engine::RECTANGLE<float> seventh = chain[6]->GetQuad().GetBoundingRect();
    EXPECT_PRED2(Near, frame.PixelARGB(int(seventh.left) - 2, kHeight / 2), kBlack) << "no pixel leaks";
    EXPECT_PRED2(Near, frame.PixelARGB(int(seventh.left) + 2, kHeight / 2), kGreen);
}

// The child covers the full width, and the slot sets the stencil to 0 just before it is drawn. On
// an evenly cleared stencil both samples would come out alike, so green beside black shows that
// the mask was built again.
TEST_F(WindowDraw, AHandledSignalStepGetsTheStencilRebuiltBeforeTheChildren)
{
    const auto clipper = Add(nullptr, 0.0f, 0.0f, 0.5f, 1.0f, 0);
    Clip(*clipper);
    Paint(*clipper, GUITextureState::SHAPE, 0xFFFFFFFFu);
    Add(clipper, 0.0f, 0.0f, 2.0f, 1.0f, kGreen);
    StepLog log;
    log.WipeStencilBeforeChildren(*clipper, *renderer);

    const Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 0.25f, 0.5f), kGreen);
    EXPECT_PRED2(Near, At(frame, 0.75f, 0.5f), kBlack);
}

// The blue sibling is drawn after the inner scope has used the stencil for itself. The sample at
// (0.75, 0.75) would be blue if the clipper's mask were not in force again, and (0.25, 0.6) would
// not be blue if that mask had come back empty.
TEST_F(WindowDraw, AnOwnStencilBufferClipsItsSubtreeAndGivesTheEnclosingStencilBack)
{
    AddClipperWithOwnScope();

    const Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 0.25f, 0.25f), kGreen);
    EXPECT_PRED2(Near, At(frame, 0.25f, 0.6f), kBlue);
    EXPECT_PRED2(Near, At(frame, 0.75f, 0.25f), kBlack) << "clipped by its own scope";
    EXPECT_PRED2(Near, At(frame, 0.75f, 0.75f), kBlack) << "the enclosing stencil came back";
}

// Top-level clipping windows share one stencil clear while bits are left: each takes the next
// bit over the earlier ones' and never sees their shapes; the eighth finds none left, and its tree
// is built again from a clear.
TEST_F(WindowDraw, TopLevelClippingWindowsShareAClearUntilTheBitsRunOut)
{
    constexpr int kColumns = 9;
    std::vector<std::shared_ptr<GUIWindow>> columns;
    std::vector<uint32_t> colours;
    for (int i = 0; i < kColumns; ++i)
    {
        const float left = float(i) / float(kColumns);
        const auto column =
            Add(nullptr, left, 0.0f, left + 1.0f / float(kColumns), 0.5f, 0, L"COL" + std::to_wstring(i));
        Clip(*column);
        Paint(*column, GUITextureState::SHAPE, 0xFFFFFFFFu);
        // Red rises and green falls by 20 per column, from (40, 200) to (200, 40), so a pixel
        // leaking from another column has a different colour.
        colours.push_back(0xFF000000u | uint32_t(40 + 20 * i) << 16 | uint32_t(200 - 20 * i) << 8 | 0x80u);
        // Over the whole screen: only its own column may show it.
        Add(column, -20.0f, -2.0f, 20.0f, 2.0f, colours.back());
        columns.push_back(column);
    }

    const Platform::Image frame = Frame();
    for (int i = 0; i < kColumns; ++i)
    {
        const float middle = (float(i) + 0.5f) / float(kColumns);
        EXPECT_PRED2(Near, At(frame, middle, 0.25f), colours[size_t(i)]) << i;
        EXPECT_PRED2(Near, At(frame, middle, 0.75f), kBlack) << i;
        // Seven columns use up bits 1 to 7. The eighth, i = 7, starts over at 7 - 6 = 1 after the
        // clear, and the ninth follows with bit 2. The pixels of the earlier columns are already
        // in the frame and outlast their masks.
        EXPECT_EQ(columns[size_t(i)]->GetStencilBit(), i < 7 ? i + 1 : i - 6) << i;
    }
}

// A tree that follows on from earlier trees' bits keeps them through its rebuilds: after a
// handled draw step and after an own stencil scope it clips as when it comes first.
TEST_F(WindowDraw, ATreeAfterOthersClipsThroughItsRebuilds)
{
    // Takes bit 1 and the lower right quarter. The helper tree's blue child would reach into that
    // quarter if its clip failed, turning the red sample at (0.75, 0.75) blue.
    const auto first = Add(nullptr, 0.5f, 0.5f, 1.0f, 1.0f, 0, L"FIRST");
    Clip(*first);
    Paint(*first, GUITextureState::SHAPE, 0xFFFFFFFFu);
    Add(first, 0.0f, 0.0f, 1.0f, 1.0f, kRed);

    const auto clipper = AddClipperWithOwnScope();
    StepLog log;
    log.WipeStencilBeforeChildren(*clipper, *renderer);

    const Platform::Image frame = Frame();
    EXPECT_EQ(first->GetStencilBit(), 1);
    EXPECT_EQ(clipper->GetStencilBit(), 2) << "the second tree follows on without a clear";
    EXPECT_PRED2(Near, At(frame, 0.75f, 0.75f), kRed);
    EXPECT_PRED2(Near, At(frame, 0.75f, 0.25f), kBlack);
    EXPECT_PRED2(Near, At(frame, 0.25f, 0.25f), kGreen);
    EXPECT_PRED2(Near, At(frame, 0.25f, 0.6f), kBlue) << "the enclosing stencil came back";
}

TEST_F(WindowDraw, AMirroredWindowShows)
{
    // Left exceeds right here, and top exceeds bottom in the next window. Mirroring along one axis
    // reverses the winding of the corners, so drawing must not cull quads by it.
    Add(nullptr, 0.75f, 0.0f, 0.25f, 1.0f, kRed);
    Add(nullptr, 0.0f, 1.0f, 0.2f, 0.8f, kGreen);
    const Platform::Image frame = Frame();
    EXPECT_PRED2(Near, At(frame, 0.5f, 0.5f), kRed);
    EXPECT_PRED2(Near, At(frame, 0.1f, 0.9f), kGreen);
}

TEST_F(WindowDraw, VertexCachesAreRebuiltOnlyAfterAChange)
{
    const auto window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, kRed);
    Frame();
    // The count is shared by the windows and keeps growing, so only differences mean anything. The
    // baseline is taken after the first frame has filled the caches.
    const uint64_t built = GUIWindow::GetVertexBuildCount();
    Frame();
    Frame();
    EXPECT_EQ(GUIWindow::GetVertexBuildCount(), built) << "nothing changed";

    window->GetCurrentState().options.SetAlpha(0.5f);
    window->Invalidate(false, false, true, false, false);
    Frame();
    EXPECT_GT(GUIWindow::GetVertexBuildCount(), built);

    gui->SetLazyUpdates(Engine::GUILazyUpdateMode::NEVER);
    // Marks the cache stale by hand. In this mode a frame draws the vertices as they are, so a
    // change shows only after something other than drawing has rebuilt them.
    window->GetCurrentState().GetTextures(GUITextureState::NORMAL).drawCache[0].dirty = true;
    const uint64_t lazy = GUIWindow::GetVertexBuildCount();
    Frame();
    EXPECT_EQ(GUIWindow::GetVertexBuildCount(), lazy) << "drawing rebuilds nothing then";
}

TEST_F(WindowDraw, TheTextCursorBlinksWithTheBlinkFlagAndTextFollowsOnlyAScalingQuad)
{
    const auto window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    GiveText(*window, L"AB");
    Engine::GUIText& text = window->GetTextObject();
    text.UpdateFontStyle(0.0f);
    text.SetCursorPos(2);
    text.SetCursorVisible(true);
    window->UpdateDrawState();
    window->BuildTextVertices(0, 1.0f);
    const auto& cache = text.GetDrawCache(0);
    // Two letters and the cursor, which stands behind both at position 2 and is told apart by the
    // marker -1.
    ASSERT_GE(cache.quads.size(), 3u);
    EXPECT_EQ(std::count(cache.markers.begin(), cache.markers.end(), -1), 1) << "one cursor glyph";

    // Counted by the glyphs that reach the drawer.
    const auto whiteColumns = [&](const Platform::Image& frame) {
        // Counts columns with at least one pixel that is not black; the break keeps a column from
        // being counted once per lit pixel.
        int lit = 0;
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (frame.PixelARGB(x, y) != kBlack)
                {
                    ++lit;
                    break;
                }
        return lit;
    };
    gui->GetProperties().blink = true;
    const int withCursor = whiteColumns(Frame());
    gui->GetProperties().blink = false;
    const int withoutCursor = whiteColumns(Frame());
    // The cursor stands clear of the letters, so both its columns add to the count. If it
    // overlapped a glyph the difference would be smaller.
    EXPECT_EQ(withCursor - withoutCursor, 2) << "the cursor is 2 pixels wide: " << withCursor;
    text.SetCursorVisible(false);
    EXPECT_EQ(whiteColumns(Frame()), withoutCursor) << "a hidden cursor leaves every other glyph";

    // A rotated window quad: unscaled glyphs stay upright where they were laid out, scaled ones
    // follow the quad.
    Engine::QUAD<float> skewed = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    skewed.P1 = cml::vector2f(1.0f, 0.5f);
    skewed.P2 = cml::vector2f(1.0f, 1.5f);
    window->GetCurrentState().shape.SetRelativ(skewed);
    window->Invalidate(true, false, false, false, false);
    window->UpdateDrawState();
    window->BuildTextVertices(0, 1.0f);
    const Engine::SpriteQuad upright = text.GetDrawCache(0).quads.front();
    EXPECT_FLOAT_EQ(upright.vertices[0].position[1], upright.vertices[1].position[1]);
    window->GetCurrentState().options.SetTextScaleMode(Engine::GUITextScaleMode::SEPARATE);
    window->GetCurrentState().options.SetTextScaleRefSize(cml::vector2f(320.0f, 240.0f));
    window->BuildTextVertices(0, 1.0f);
    const Engine::SpriteQuad following = text.GetDrawCache(0).quads.front();
    // The quad's top edge falls by half the height, 60 pixels over 160, or 0.375 per pixel across.
    // A glyph wider than about 2.7 pixels that follows it therefore drops by more than 1 between
    // its upper corners.
    EXPECT_GT(following.vertices[1].position[1] - following.vertices[0].position[1], 1.0f);
}

TEST_F(WindowDraw, GameSpritesArePlacedInTheWindowAndCarryTheirRelativePoint)
{
    const auto window = Add(nullptr, 0.5f, 0.5f, 1.0f, 1.0f, 0);
    window->UpdateDrawState();
    const auto quadAt = [](float x0, float y0, float x1, float y1) {
        // Corners go in rows, so the lower right one is vertices[3]. A window quad counts round
        // its edge, where that corner is P2.
        Engine::SpriteQuad quad;
        quad.vertices[0].position = cml::vector2f(x0, y0);
        quad.vertices[1].position = cml::vector2f(x1, y0);
        quad.vertices[2].position = cml::vector2f(x0, y1);
        quad.vertices[3].position = cml::vector2f(x1, y1);
        return quad;
    };
    // Relative input: fractions of the window, carried as the relative point.
    std::vector<Engine::SpriteQuad> relative{quadAt(0.0f, 0.0f, 0.5f, 0.5f)};
    // The window is 80 by 60 pixels from (80, 60), so the corner at 0.5 goes to 80 + 0.5 * 80 =
    // 120 and 60 + 0.5 * 60 = 90.
    window->TransformSpriteVertices(relative, Rect(0.0f, 0.0f, 1.0f, 1.0f), true);
    EXPECT_FLOAT_EQ(relative[0].vertices[3].position[0], 120.0f);
    EXPECT_FLOAT_EQ(relative[0].vertices[3].position[1], 90.0f);
    EXPECT_FLOAT_EQ(relative[0].vertices[3].ffdParams[0], 0.5f);
    EXPECT_FLOAT_EQ(relative[0].vertices[3].ffdParams[1], 0.5f);
    EXPECT_FLOAT_EQ(relative[0].vertices[3].ffdParams[2], 0.0f) << "no deformation above";

    // Screen input: points of the area's frame, here the window's upper-left quarter.
    std::vector<Engine::SpriteQuad> screen{quadAt(80.0f, 60.0f, 100.0f, 75.0f)};
    // The area spans 80 to 120 by 60 to 90. The point (100, 75) is halfway through it, which is
    // 0.5 * 0.5 = 0.25 of the window, and on an upright window its position stays as given.
    window->TransformSpriteVertices(screen, Rect(0.0f, 0.0f, 0.5f, 0.5f), false);
    EXPECT_FLOAT_EQ(screen[0].vertices[3].position[0], 100.0f);
    EXPECT_FLOAT_EQ(screen[0].vertices[3].ffdParams[0], 0.25f);
    EXPECT_FLOAT_EQ(screen[0].vertices[3].ffdParams[1], 0.25f);

    // On a sheared window the frame's corners go to the quad's corners.
    Engine::QUAD<float> sheared = Rect(0.5f, 0.5f, 1.0f, 1.0f);
    sheared.P1 = cml::vector2f(1.0f, 0.25f);
    window->GetCurrentState().shape.SetRelativ(sheared);
    window->Invalidate(true, false, false, false, false);
    window->UpdateDrawState();
    const Engine::QUAD<float>& quad = window->GetDrawState().quad;
    // A sheared window has no single width, so the frame takes the mean of opposite edges: about
    // 85.4 and 80 give 82.7 across, and 90 and 60 give 75 down. The frame's upper right corner at
    // (162.7, 60) must then land on P1 at (160, 30).
    const float width = (quad.GetEdgeLength(0) + quad.GetEdgeLength(2)) * 0.5f;
    const float height = (quad.GetEdgeLength(1) + quad.GetEdgeLength(3)) * 0.5f;
    std::vector<Engine::SpriteQuad> onShear{quadAt(80.0f, 60.0f, 80.0f + width, 60.0f + height)};
    window->TransformSpriteVertices(onShear, Rect(0.0f, 0.0f, 1.0f, 1.0f), false);
    EXPECT_NEAR(onShear[0].vertices[1].position[0], quad.P1[0], 0.01f);
    EXPECT_NEAR(onShear[0].vertices[1].position[1], quad.P1[1], 0.01f);
    EXPECT_NEAR(onShear[0].vertices[1].ffdParams[0], 1.0f, 1e-4f);
}

TEST_F(WindowDraw, ARandomVisiblePointLiesOverAnOpaqueTexel)
{
    const auto window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    Paint(*window, GUITextureState::NORMAL, 0xFFFFFFFFu, HalfTexture());
    window->UpdateDrawState();
    std::srand(7);
    for (int i = 0; i < 40; ++i)
    {
        cml::vector2f screen;
        cml::vector2f relative;
        // Asks for MARK although only NORMAL was painted, and a point is still found. The
        // texture's left half is the opaque one, hence the bound of 0.5.
        ASSERT_TRUE(window->GetRandomVisiblePoint(screen, relative, GUITextureState::MARK));
        EXPECT_LT(relative[0], 0.5f);
        EXPECT_NEAR(screen[0], relative[0] * kWidth, 0.01f);
    }
    // Colour 0 leaves nothing visible to pick, so the call has to report false.
    const auto empty = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    cml::vector2f screen;
    cml::vector2f relative;
    EXPECT_FALSE(empty->GetRandomVisiblePoint(screen, relative, GUITextureState::NORMAL));
}

TEST_F(WindowDraw, AWindowDrawIsCountedForTheStatistics)
{
    const auto window = Add(nullptr, 0.0f, 0.0f, 1.0f, 1.0f, kRed);
    Add(window, 0.0f, 0.0f, 0.5f, 0.5f, kGreen);
    // The counter is shared by the process and earlier frames may have added to it, so it is
    // zeroed right before the one frame measured here.
    Engine::FrameStatistics::drawnWindows = 0;
    Frame();
    EXPECT_EQ(Engine::FrameStatistics::drawnWindows.load(), 2u);
}

// A text that names no font is measured and drawn in the font manager's default font, so a window
// fitted to its text is as wide as the text it shows.
TEST_F(WindowDraw, ATextWithoutFontIsMeasuredAndDrawnInTheDefaultFont)
{
    const auto named = Add(nullptr, 0.0f, 0.0f, 1.0f, 0.5f, 0, L"NAMED");
    GiveText(*named, L"ABC");
    const auto unnamed = Add(nullptr, 0.0f, 0.5f, 1.0f, 1.0f, 0, L"UNNAMED");
    Engine::GUIText& bare = unnamed->GetTextObject();
    bare.Load(Parse(L"<TEXT FONTSTYLE_NORMAL=\"GUI_DRAW_WHITE\" FONTSTYLE_MARK=\"GUI_DRAW_WHITE\"/>"));
    bare.SetText(L"ABC", false);
    unnamed->GetCurrentState().options.SetDrawText(true);
    named->GetCurrentState().options.SetVisible(false);
    named->InvalidateFromState();
    // Must stay ahead of the font swap: a fatal check leaves the test at once, and after the swap
    // that would skip the restore at the end and leave later tests with a replaced default font.
    // Keep the checks after the swap non-fatal.
    ASSERT_TRUE(bare.GetFormattedText().GetFont().expired());

    // A reference to the manager's own entry, so assigning to it changes the default for the whole
    // process. Being a weak_ptr it keeps no font alive.
    std::weak_ptr<Engine::IFont>& fallback = Engine::FontManager::GetDefaultFont();
    const std::weak_ptr<Engine::IFont> saved = fallback;
    fallback = font;
    Engine::RECTANGLE<float> expected;
    Engine::RECTANGLE<float> measured;
    named->GetTextExtent(expected);
    unnamed->GetTextExtent(measured);
    EXPECT_FALSE(bare.GetFormattedText().GetFont().expired());
    EXPECT_GT(measured.right - measured.left, 20.0f) << "three letters of 10 pixels";
    EXPECT_FLOAT_EQ(measured.right - measured.left, expected.right - expected.left);
    EXPECT_FLOAT_EQ(measured.bottom - measured.top, expected.bottom - expected.top);

    const Platform::Image frame = Frame();
    int lit = 0;
    for (int y = kHeight / 2; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            lit += frame.PixelARGB(x, y) != kBlack ? 1 : 0;
    // Only the lower half is counted, where the unnamed window stands. The bound is 3 * 8 * 10 / 2
    // = 120 lit pixels.
    EXPECT_GT(lit, 3 * 8 * 10 / 2) << "the letters show";
    fallback = saved;
}
