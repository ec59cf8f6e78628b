/*
 * Checks the values a GUIWindow caches, such as quad, colour, alpha, enabled state and the layout
 * of docked children: when they become dirty, when they are worked out again and who hears of it.
 * The usual course is to write to the current state, invalidate, and then read; the read refreshes
 * the value and cleans its flag. Several tests therefore first read everything until it is clean,
 * and connect their listeners after that, so that just the step under test is seen. The last test
 * checks the lock that guards a quad read against another thread.
 */
#include "engine/gui/WindowTestSupport.h"
#include "engine/text/GlyphFont.h"

#include "engine/anim/ffd/FFDMover.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/gui/animators/GUIWindowAnimator.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/text/LanguageManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cwchar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

using namespace Engine;
using GUITest::MakeWindow;
using GUITest::Rect;

namespace
{
    // The corners are fractions of the parent's quad, or of the screen area for a top-level
    // window. The invalidation has to follow the write, or a quad that was read before would still
    // be served from the cache.
    void Place(GUIWindow& window, float left, float top, float right, float bottom)
    {
        window.GetCurrentState().shape.SetRelativ(Rect(left, top, right, bottom));
        window.InvalidateFromState();
    }

    // From inside a quad read (its QuadChanged slot) rebuilds the window's vertices on another
    // thread, as a worker's drawing would, and notes whether the rebuild got through meanwhile.
    class CacheLockRebuildProbe : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // The slot looks again every 10 milliseconds, so polls times 10 is about the longest wait:
        // 30 means 0.3 seconds, 500 means 5.
        explicit CacheLockRebuildProbe(int polls) : polls(polls) {}

        // Runs on the reading thread in the middle of GetQuad, so whatever lock the read takes is
        // held for as long as this slot lasts.
        int32_t onQuadChanged(GUIWindow& window)
        {
            // The thread keeps using the window and this probe after the slot has returned, so
            // both must live until the test has joined it. The slot may run just once per probe:
            // assigning to a std::thread that is still joinable ends the program.
            rebuilder = std::thread([this, &window] {
                window.BuildTextureVertices(window.GetCurrentState().GetTextures(GUITextureState::NORMAL), 0, 1.0f);
                // Set after the rebuild has returned, so true means that it got the lock and
                // finished.
                rebuilt.store(true);
            });
            // The wait has to be bounded. When the read does hold the lock, the rebuild cannot
            // finish before this slot returns, and waiting for it without a limit would be a
            // deadlock.
            for (int i = 0; i < polls && !rebuilt.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Noted before the read goes on, because the rebuild gets through later in either
            // case.
            rebuiltDuringRead = rebuilt.load();
            return 0;
        }

        const int polls;
        std::thread rebuilder;
        // Atomic because the rebuilding thread writes it while the reading thread polls it;
        // rebuiltDuringRead stays on one thread and needs no such care.
        std::atomic<bool> rebuilt{false};
        bool rebuiltDuringRead = false;
    };

    // In pixels from the parent's top-left corner.
    void PlaceInPixels(GUIWindow& window, float left, float top, float right, float bottom)
    {
        // With the relative corners at zero, the absolute ones are the whole offset from the
        // parent's corner.
        GUIShape& shape = window.GetCurrentState().shape;
        shape.SetRelativ(Rect(0.0f, 0.0f, 0.0f, 0.0f));
        shape.SetAbsolut(Rect(left, top, right, bottom));
        window.InvalidateFromState();
    }
}

TEST(GUIWindowCaches, InvalidateWalksOnlyWhenSomethingNewlyBecameDirty)
{
    GUISystem system;
    auto parent = MakeWindow(L"parent", &system);
    auto child = MakeWindow(L"child");
    parent->AddSubWindow(child);
    // Both windows must be clean first, since an invalidation of something already dirty sends no
    // signal.
    parent->UpdateDrawState();
    child->UpdateDrawState();
    GUITest::SignalLog parentLog, childLog;
    parentLog.Listen(*parent);
    childLog.Listen(*child);
    system.SetRedraw(false);

    // The five flags are quad, colour, alpha, enabled state and deformation reset, in this order.
    // With none of them set the call must do nothing at all.
    parent->Invalidate(false, false, false, false, false);
    EXPECT_TRUE(parentLog.changed.empty());
    EXPECT_FALSE(system.GetRedraw());

    parent->Invalidate(true, false, false, false, false);
    // The repeated call finds the quad still dirty, so one signal per window is expected from the
    // two calls.
    parent->Invalidate(true, false, false, false, false);
    EXPECT_EQ(parentLog.changed.size(), 1u);
    EXPECT_EQ(childLog.changed.size(), 1u);
    EXPECT_TRUE(system.GetRedraw());
    EXPECT_TRUE(system.GetCursorRecheck());
    // This read cleans the parent alone. The next invalidation is news for the parent, which
    // signals again, but not for the child.
    parent->GetQuad();
    parent->Invalidate(true, false, false, false, false);
    EXPECT_EQ(parentLog.changed.size(), 2u);
    // The child was still dirty: it is not walked again.
    EXPECT_EQ(childLog.changed.size(), 1u);
}

TEST(GUIWindowCaches, QuadsResolveAgainstTheScreenAreaAndTheParent)
{
    GUISystem system;
    // The expected corners are derived from the render size, so the test does not depend on a
    // certain resolution.
    const QUAD<float> render = GUISystem::GetRenderQuad();
    ASSERT_GT(render.P2[0], 0.0f);
    // Just the left half of the screen, so that a window resolved against the full render quad
    // would come out twice as wide.
    system.SetScreenArea(Rect(0.0f, 0.0f, 0.5f, 1.0f));
    auto top = MakeWindow(L"top", &system);
    auto child = MakeWindow(L"child");
    top->AddSubWindow(child);
    Place(*top, 0.0f, 0.0f, 1.0f, 1.0f);
    Place(*child, 0.5f, 0.0f, 1.0f, 0.5f);
    const float width = render.P2[0];
    const float height = render.P2[1];
    GUITest::ExpectQuadNear(top->GetQuad(), Rect(0.0f, 0.0f, width / 2, height));
    // The child covers 0.5 to 1 of a parent that is width / 2 wide, which gives width / 4 to width
    // / 2. For a width of 800 that is 200 to 400.
    GUITest::ExpectQuadNear(child->GetQuad(), Rect(width / 4, 0.0f, width / 2, height / 2));
    QUAD<float> uncached;
    // The second argument says whether animators count; with them the fresh result must equal the
    // cached one.
    GUITest::ExpectQuadNear(child->ComputeQuadUncached(uncached, true), child->GetQuad());

    // With the animators' strength 0 quad and colour stay as the shape and options say.
    child->GetAnimators().push_back(
        GUIWindowAnimator::Create(GUITest::Parse(L"<ANIMATOR TYPE=\"MOVER_LINEAR\" DISTANCE=\"50\"/>")));
    child->GetAnimators().push_back(
        GUIWindowAnimator::Create(GUITest::Parse(L"<ANIMATOR TYPE=\"COLOR_LINEAR\" COLOR=\"0 0 0 0\"/>")));
    // Moves both animators off their start. Otherwise the unchanged quad and colour below would
    // prove nothing about the strength.
    child->GetAnimators()[0]->Update(0.5f);
    child->GetAnimators()[1]->Update(0.5f);
    child->GetCurrentState().options.SetAnimatorBlendVerh(0.0f);
    // The strength affects position and colour alike, so both caches are marked dirty.
    child->Invalidate(true, true, false, false, false);
    GUITest::ExpectQuadNear(child->GetQuad(), Rect(width / 4, 0.0f, width / 2, height / 2));
    EXPECT_EQ(child->GetColor().r, 1.0f);

    // A quad computed afresh without animators ignores those of the parent too.
    top->GetAnimators().push_back(
        GUIWindowAnimator::Create(GUITest::Parse(L"<ANIMATOR TYPE=\"MOVER_LINEAR\" DISTANCE=\"50\"/>")));
    top->GetAnimators()[0]->Update(0.5f);
    top->Invalidate(true, false, false, false, false);
    // Makes sure that the animator really shifts the parent by more than a pixel; otherwise the
    // two results compared below could not differ.
    ASSERT_FALSE(top->GetQuad().IsEqual(Rect(0.0f, 0.0f, width / 2, height), 1.0f)) << "the parent moves";
    QUAD<float> still;
    GUITest::ExpectQuadNear(child->ComputeQuadUncached(still, false), Rect(width / 4, 0.0f, width / 2, height / 2));
    QUAD<float> moving;
    // With animators the fresh quad follows the moving parent, just as the cached one does.
    GUITest::ExpectQuadNear(child->ComputeQuadUncached(moving, true), child->GetQuad());
}

TEST(GUIWindowCaches, AlphaColourAndEnabledComeDownTheTree)
{
    auto parent = MakeWindow(L"parent");
    auto child = MakeWindow(L"child");
    auto grandChild = MakeWindow(L"grandChild");
    child->AddSubWindow(grandChild);
    parent->AddSubWindow(child);
    parent->GetCurrentState().options.SetAlpha(0.5f);
    child->GetCurrentState().options.SetAlpha(0.5f);
    parent->GetCurrentState().options.SetColor(ColorRGBA(0.5f, 1.0f, 1.0f, 1.0f));
    child->GetCurrentState().options.SetModulateColorFromParent(true);
    parent->InvalidateFromState();
    // The child's own options changed as well, so it is invalidated from its own state and not
    // just through the parent.
    child->InvalidateFromState();
    // Alpha is multiplied on the way down: 0.5 of the parent times 0.5 of the child is 0.25. The
    // red channel takes the parent's 0.5 because the child asks for the parent's colour.
    EXPECT_FLOAT_EQ(child->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(child->GetColor().r, 0.5f);
    // Cut off from the parent's alpha, the child keeps its own 0.5.
    child->GetCurrentState().options.SetModulateAlphaFromParent(false);
    child->InvalidateFromState();
    EXPECT_FLOAT_EQ(child->GetAlpha(), 0.5f);

    // Set before SetFocus, so that the window may take the focus at all.
    grandChild->GetCurrentState().options.SetFocusFlags(GUIInputFlags::NORMAL);
    std::shared_ptr<GUIWindow> out;
    ASSERT_TRUE(grandChild->SetFocus(out, true));
    EXPECT_TRUE(grandChild->IsEnabled());
    GUITest::SignalLog log;
    // Listening starts after the focus was gained, so the loss is the one event expected.
    log.Listen(*grandChild);
    // Switched off two levels above the focused window: the change has to travel through the
    // child, and a disabled window may not keep the focus.
    parent->GetCurrentState().options.SetEnabled(false);
    parent->Invalidate(false, false, false, true, false);
    EXPECT_FALSE(child->IsEnabled());
    EXPECT_FALSE(grandChild->IsEnabled());
    EXPECT_FALSE(grandChild->GetDrawState().hasFocus);
    EXPECT_EQ(log.events, std::vector<std::wstring>{L"lost grandChild"});
}

// A slot of Changed that reads the parent's values cleans the parent's flags before the children
// hear of the change; the children must still learn it.
TEST(GUIWindowCaches, ChildrenLearnAChangeThatAChangedSlotAlreadyRead)
{
    struct Reader : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onChanged(GUIWindow& window)
        {
            // These reads refresh the parent's cached values and clear its flags while the
            // invalidation is still under way. A walk that looked at the flags afterwards would
            // find nothing to pass on.
            window.IsEnabled();
            window.GetAlpha();
            return 0;
        }
    } reader;
    auto parent = MakeWindow(L"parent");
    auto child = MakeWindow(L"child");
    parent->AddSubWindow(child);
    parent->GetCurrentState().options.SetEnabled(false);
    parent->GetCurrentState().options.SetAlpha(0.5f);
    parent->Invalidate(false, false, true, true, false);
    // Reads the child once with the old values, so that it holds them as clean. A child that
    // misses the second change would go on giving false and 0.5.
    ASSERT_FALSE(child->IsEnabled());
    ASSERT_FLOAT_EQ(child->GetAlpha(), 0.5f);
    // Connected after the first round, so the reader interferes with the second change alone.
    parent->Changed.connect(&reader, &Reader::onChanged);

    parent->GetCurrentState().options.SetEnabled(true);
    parent->GetCurrentState().options.SetAlpha(1.0f);
    parent->Invalidate(false, false, true, true, false);
    EXPECT_TRUE(child->IsEnabled());
    EXPECT_FLOAT_EQ(child->GetAlpha(), 1.0f);
}

TEST(GUIWindowCaches, DockedChildrenShareTheLayoutArea)
{
    struct Case
    {
        bool minMax;
        float wideWidth;
        float expectedRight;
    };
    // Without the clamp, wide reaches from 0.3 to 0.3 + 0.5 = 0.8. With it, 0.3 + 0.9 = 1.2 is cut
    // back to the end of the area at 1.0.
    for (const Case& c : {Case{false, 0.5f, 0.8f}, Case{true, 0.9f, 1.0f}})
    {
        auto parent = MakeWindow(L"parent");
        auto left = MakeWindow(L"left");
        auto wide = MakeWindow(L"wide");
        auto fill = MakeWindow(L"fill");
        // Not docked: it takes nothing from the area and must stay where it was placed.
        auto free = MakeWindow(L"free");
        // Docked after the FILL child: it starts where the area collapsed to.
        auto after = MakeWindow(L"after");
        after->GetCurrentState().options.SetDockType(GUIDockType::LEFT);
        left->GetCurrentState().options.SetDockType(GUIDockType::LEFT);
        wide->GetCurrentState().options.SetDockType(GUIDockType::LEFT);
        fill->GetCurrentState().options.SetDockType(GUIDockType::FILL);
        parent->GetCurrentState().options.SetLayoutMinMax(c.minMax);
        Place(*left, 0.0f, 0.0f, 0.3f, 1.0f);
        Place(*wide, 0.0f, 0.0f, c.wideWidth, 1.0f);
        // The corners of a FILL child do not matter; it takes whatever the children before it have
        // left.
        Place(*fill, 0.2f, 0.2f, 0.4f, 0.4f);
        Place(*free, 0.1f, 0.1f, 0.2f, 0.2f);
        Place(*after, 0.0f, 0.0f, 0.05f, 1.0f);
        // The order of adding is the order of docking, so each child starts where the one before
        // it ended.
        for (const auto& child : {left, wide, fill, free, after})
            parent->AddSubWindow(child);
        parent->LayoutDockedSubWindows();
        GUITest::ExpectQuadNear(left->GetCurrentState().shape.GetRelativ(0), Rect(0.0f, 0.0f, 0.3f, 1.0f));
        GUITest::ExpectQuadNear(wide->GetCurrentState().shape.GetRelativ(0), Rect(0.3f, 0.0f, c.expectedRight, 1.0f));
        if (!c.minMax)
        {
            // Left and wide have used up 0 to 0.8, which leaves 0.8 to 1 over the full height.
            GUITest::ExpectQuadNear(fill->GetCurrentState().shape.GetRelativ(0), Rect(0.8f, 0.0f, 1.0f, 1.0f));
            // After the FILL child the area has shrunk to the middle of its rectangle: (0.8 + 1) /
            // 2 = 0.9 across and 0.5 down. A child 0.05 wide therefore covers 0.9 to 0.95.
            const QUAD<float> afterQuad = after->GetCurrentState().shape.GetRelativ(0);
            EXPECT_NEAR(afterQuad.P0[0], 0.9f, 1e-4f);
            EXPECT_NEAR(afterQuad.P1[0], 0.95f, 1e-4f);
            EXPECT_NEAR(afterQuad.P0[1], 0.5f, 1e-4f);
        }

        // Only moved children are invalidated.
        for (const auto& child : {left, wide, fill, free})
            child->UpdateDrawState();
        GUITest::SignalLog log;
        log.Listen(*left);
        log.Listen(*free);
        // Now 0.4 wide, it ends at 0.7 and needs no clamp, so both rows expect the same corners.
        wide->GetCurrentState().shape.SetRelativ(Rect(0.0f, 0.0f, 0.4f, 1.0f));
        parent->LayoutDockedSubWindows();
        GUITest::ExpectQuadNear(wide->GetCurrentState().shape.GetRelativ(0), Rect(0.3f, 0.0f, 0.7f, 1.0f));
        if (!c.minMax)
            GUITest::ExpectQuadNear(fill->GetCurrentState().shape.GetRelativ(0), Rect(0.7f, 0.0f, 1.0f, 1.0f));
        EXPECT_TRUE(log.changed.empty());
        // Left keeps its corners in the second layout and stays clean, while wide got a new width
        // and fill a new left edge, so their quads are dirty.
        EXPECT_FALSE(left->GetCurrentState().shape.quadDirty);
        EXPECT_TRUE(wide->GetCurrentState().shape.quadDirty);
        EXPECT_TRUE(fill->GetCurrentState().shape.quadDirty);
    }
}

// A docked child read while its parent is clean, or the parent's own quad read anew, gets the
// layout of the inputs as they stand, by whatever way one of them was written since the parent
// last laid out.
TEST(GUIWindowCaches, ADockedChildReadLaterSeesEveryLayoutInputWrittenSince)
{
    struct Case
    {
        const char* name;
        GUIDockType::Enumeration dock;
        // Changes one layout input after the windows have settled and does not invalidate anything
        // itself. The layout has to notice the change on its own.
        std::function<void(GUIWindow& parent, const std::shared_ptr<GUIWindow>& first)> write;
        // The relative corners of the second child, which depend on how much room the first one
        // takes.
        QUAD<float> expected;
        // The first child is not docked when the parent settles.
        bool firstLoose = false;
    };
    // Changes width and height together, so one write serves all four docking sides.
    const auto widen = [](GUIWindow&, const std::shared_ptr<GUIWindow>& first) {
        first->GetCurrentState().shape.SetRelativ(Rect(0.0f, 0.0f, 0.4f, 0.4f));
    };
    // The parent lays out in between, as a read of its moved quad does.
    const auto relayout = [](GUIWindow& parent) {
        // GetQuad on a clean parent would return the cached quad, so the quad is marked dirty
        // first to bring about a layout.
        parent.Invalidate(true, false, false, false, false);
        parent.GetQuad();
    };
    // Until a layout moves nothing: only such a layout may be skipped later.
    const auto settle = [&relayout](GUIWindow& parent) {
        relayout(parent);
        relayout(parent);
    };
    // The first child takes 0.2 and the second is 0.3 long, so left docking gives 0.2 to 0.5.
    // Widened to 0.4, the first pushes the second to 0.4 to 0.7. From the right, the first covers
    // 0.6 to 1 and the second 0.3 to 0.6; top and bottom work the same way down the height.
    const Case cases[] = {
        {"nothing", GUIDockType::LEFT, [](GUIWindow&, const std::shared_ptr<GUIWindow>&) {},
         Rect(0.2f, 0.0f, 0.5f, 1.0f)},
        {"sibling relativ", GUIDockType::LEFT, widen, Rect(0.4f, 0.0f, 0.7f, 1.0f)},
        {"sibling relativ, right", GUIDockType::RIGHT, widen, Rect(0.3f, 0.0f, 0.6f, 1.0f)},
        {"sibling relativ, top", GUIDockType::TOP, widen, Rect(0.0f, 0.4f, 1.0f, 0.7f)},
        {"sibling relativ, bottom", GUIDockType::BOTTOM, widen, Rect(0.0f, 0.3f, 1.0f, 0.6f)},
        {"sibling dock type", GUIDockType::LEFT,
         [](GUIWindow&, const std::shared_ptr<GUIWindow>& first) {
             // An undocked sibling takes no room, so the second child moves up to the start of the
             // area.
             first->GetCurrentState().options.SetDockType(GUIDockType::NONE);
         },
         Rect(0.0f, 0.0f, 0.3f, 1.0f)},
        {"parent layout area", GUIDockType::LEFT,
         [](GUIWindow& parent, const std::shared_ptr<GUIWindow>&) {
             // The area now begins at 0.1, so the first child ends at 0.3 and the second at 0.6.
             parent.GetCurrentState().options.SetLayoutArea(RECTANGLE<float>(0.1f, 0.0f, 1.0f, 1.0f));
         },
         Rect(0.3f, 0.0f, 0.6f, 1.0f)},
        {"parent clamps", GUIDockType::LEFT,
         [](GUIWindow& parent, const std::shared_ptr<GUIWindow>&) {
             // The second child would end at 0.5, but the area stops at 0.4 and the clamp cuts it
             // there.
             GUIOptions& options = parent.GetCurrentState().options;
             options.SetLayoutArea(RECTANGLE<float>(0.0f, 0.0f, 0.4f, 1.0f));
             options.SetLayoutMinMax(true);
         },
         Rect(0.2f, 0.0f, 0.4f, 1.0f)},
        {"sibling shape assigned", GUIDockType::LEFT,
         [](GUIWindow&, const std::shared_ptr<GUIWindow>& first) {
             // Replaces the whole shape without calling a setter on the old one, so noticing
             // changes in SetRelativ alone would not be enough.
             GUIShape wider;
             wider.SetRelativ(Rect(0.0f, 0.0f, 0.4f, 1.0f));
             first->GetCurrentState().shape = wider;
         },
         Rect(0.4f, 0.0f, 0.7f, 1.0f)},
        {"sibling options assigned", GUIDockType::LEFT,
         [](GUIWindow&, const std::shared_ptr<GUIWindow>& first) { first->GetCurrentState().options = GUIOptions(); },
         Rect(0.0f, 0.0f, 0.3f, 1.0f)},
        {"sibling shape blended", GUIDockType::LEFT,
         [](GUIWindow&, const std::shared_ptr<GUIWindow>& first) {
             GUIShape wider;
             wider.SetRelativ(Rect(0.0f, 0.0f, 0.4f, 1.0f));
             // At strength 1 the blend leaves exactly the wider corners, reached by yet another
             // way of writing them.
             first->GetCurrentState().shape.Blend(wider, wider, 1.0f);
         },
         Rect(0.4f, 0.0f, 0.7f, 1.0f)},
        {"sibling removed", GUIDockType::LEFT,
         [](GUIWindow& parent, const std::shared_ptr<GUIWindow>& first) { parent.RemoveSubWindow(first); },
         Rect(0.0f, 0.0f, 0.3f, 1.0f)},
        {"sibling brought to the front", GUIDockType::LEFT,
         [](GUIWindow& parent, const std::shared_ptr<GUIWindow>& first) { parent.BringToFront(first.get()); },
         Rect(0.0f, 0.0f, 0.3f, 1.0f)},
        // Corners the last layout did not read count from the layout that reads them.
        {"loose sibling docked, laid out, then widened", GUIDockType::LEFT,
         [&](GUIWindow& parent, const std::shared_ptr<GUIWindow>& first) {
             // While the child was loose, no layout read its corners. The layouts in settle read
             // them for the first time, and the widening after that must count as a change again.
             first->GetCurrentState().options.SetDockType(GUIDockType::LEFT);
             settle(parent);
             widen(parent, first);
         },
         Rect(0.4f, 0.0f, 0.7f, 1.0f), true},
        {"sibling shape assigned, laid out, then widened", GUIDockType::LEFT,
         [&](GUIWindow& parent, const std::shared_ptr<GUIWindow>& first) {
             // An empty shape is laid out and settled first, so the later widening has to be
             // noticed on a shape that arrived by assignment.
             first->GetCurrentState().shape = GUIShape();
             settle(parent);
             widen(parent, first);
         },
         Rect(0.4f, 0.0f, 0.7f, 1.0f)},
        {"sibling moved in, laid out, then widened", GUIDockType::LEFT,
         [&](GUIWindow& parent, const std::shared_ptr<GUIWindow>& first) {
             auto other = MakeWindow(L"other");
             // Adding the child to another window takes it away from this parent, and adding it
             // again puts it last.
             other->AddSubWindow(first);
             parent.AddSubWindow(first);
             // The order is now second, loose, first. Sending the front child to the end twice
             // gives loose, first, second and then first, second, loose, the order from the start.
             parent.BringToFront(parent.GetSubWindows().front().get());
             parent.BringToFront(parent.GetSubWindows().front().get());
             settle(parent);
             widen(parent, first);
         },
         Rect(0.4f, 0.0f, 0.7f, 1.0f)},
    };
    // Each case runs twice with fresh windows, because reading the child and reading the parent
    // reach the layout in different ways.
    for (const bool parentRead : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (parentRead ? ", parent read" : ", child read"));
            auto parent = MakeWindow(L"parent");
            auto first = MakeWindow(L"first");
            auto second = MakeWindow(L"second");
            auto loose = MakeWindow(L"loose");
            // The second child is docked from the start in every case; just the first one may
            // begin loose.
            first->GetCurrentState().options.SetDockType(c.firstLoose ? GUIDockType::NONE : c.dock);
            second->GetCurrentState().options.SetDockType(c.dock);
            Place(*first, 0.0f, 0.0f, 0.2f, 0.2f);
            Place(*second, 0.0f, 0.0f, 0.3f, 0.3f);
            Place(*loose, 0.1f, 0.1f, 0.2f, 0.2f);
            for (const auto& child : {first, second, loose})
                parent->AddSubWindow(child);
            // Laid out and read until nothing moves any more.
            for (int round = 0; round < 3; ++round)
                for (const auto& window : {parent, first, second, loose})
                    window->UpdateDrawState();

            c.write(*parent, first);
            if (parentRead)
                relayout(*parent);
            else
            {
                // The parent stays clean here, so the child's read has to find out by itself that
                // the parent's layout is out of date.
                second->Invalidate(true, false, false, false, false);
                second->GetQuad();
            }
            GUITest::ExpectQuadNear(second->GetCurrentState().shape.GetRelativ(0), c.expected);
        }
}

TEST(GUIWindowCaches, VisibilityAndMarkBlend)
{
    GUIWindow window;
    GUIOptions& options = window.GetCurrentState().options;
    EXPECT_TRUE(window.IsShown());
    // The language restriction hides the window, since the name given is not that of the active
    // language.
    options.SetVisibleOnLanguageOnly(true);
    options.SetVisibleOnLanguage(L"no such language");
    EXPECT_FALSE(window.IsShown());

    options.SetVisibleOnLanguageOnly(false);
    // A fully transparent window is shown but cannot be seen by the user; the two questions have
    // separate answers.
    options.SetAlpha(0.0f);
    window.InvalidateFromState();
    EXPECT_FALSE(window.IsVisibleForUser());
    // The override takes precedence over the alpha of 0.
    options.SetOverrideVisibleForUser(TriState::T_TRUE);
    EXPECT_TRUE(window.IsVisibleForUser());

    // A blend time of 0 means an immediate end value, not a division by it: 0 without focus,
    // though 0.3 of the mark time is left, and 1 with focus.
    options.SetBlendOutTime(0.0f);
    window.GetDrawState().markBlendTime = 0.3f;
    EXPECT_EQ(window.GetMarkBlend(), 0.0f);
    options.SetBlendInTime(0.0f);
    window.GetDrawState().hasFocus = true;
    EXPECT_EQ(window.GetMarkBlend(), 1.0f);
}

TEST(GUIWindowCaches, LazyUpdatesOffRefreshAtOnce)
{
    GUISystem system;
    // In this mode the invalidation inside Place refreshes the values straight away, so the flags
    // are clean although nothing has read the window.
    system.SetLazyUpdates(GUILazyUpdateMode::ONLY_IF_NEEDED);
    auto window = MakeWindow(L"window", &system);
    Place(*window, 0.0f, 0.0f, 0.5f, 0.5f);
    EXPECT_FALSE(window->GetCurrentState().shape.quadDirty);
    EXPECT_FALSE(window->GetCurrentState().options.colorFlag.dirty);
    // Looks at the stored quad directly, because GetQuad could work it out on demand and hide a
    // missing refresh.
    EXPECT_GT(window->GetDrawState().quad.P2[0], 0.0f);
}

TEST(GUIWindowCaches, FitShapeToTextEnclosesTheTextWithAMargin)
{
    // Letters of the glyph font advance 10 pixels and reach 15 below the line's top: "AB" at
    // (100, 50) covers (100, 50) to (120, 65).
    const auto font = std::make_shared<GlyphFont>(L"FIT_TEST");
    // The text covers 20 by 15 pixels and the fitted window 24 by 19, so the margin adds 4 in each
    // direction. The top-left corner stays at (100, 50).
    auto window = MakeWindow(L"label");
    GUIShape& shape = window->GetCurrentState().shape;
    window->GetCurrentState().options.SetFitShapeToText(true);
    window->GetTextObject().SetFont(font);
    window->GetTextObject().SetText(L"AB", false);
    // Larger than the text on purpose, so that the fit has to shrink the window.
    PlaceInPixels(*window, 100.0f, 50.0f, 300.0f, 200.0f);
    GUITest::SignalLog log;
    log.Listen(*window);

    // The first read meets the old size: the fitted shape moved, so the window is dirty again.
    GUITest::ExpectQuadNear(window->GetQuad(), Rect(100.0f, 50.0f, 124.0f, 69.0f));
    // Listening began after the window was placed, so this one signal comes from the fit itself.
    EXPECT_EQ(log.changed.size(), 1u);
    EXPECT_TRUE(shape.quadDirty);
    // The next one finds the fit in place and settles.
    GUITest::ExpectQuadNear(window->GetQuad(), Rect(100.0f, 50.0f, 124.0f, 69.0f));
    EXPECT_EQ(log.changed.size(), 1u);
    EXPECT_FALSE(shape.quadDirty);

    // A fit that does not move the quad only clears the shape's change.
    window->Invalidate(true, false, false, false, false);
    // Set by hand, so that the fit runs again although the text is still the same.
    shape.changed = true;
    window->GetQuad();
    EXPECT_FALSE(shape.changed);
    EXPECT_FALSE(shape.quadDirty);
    // The second signal belongs to the Invalidate above; a fit that moves nothing adds none.
    EXPECT_EQ(log.changed.size(), 2u);

    // A longer text widens the window.
    window->GetTextObject().SetText(L"ABCD", false);
    window->Invalidate(true, false, false, false, false);
    // The first read fits the shape and leaves it dirty, the second settles. Four letters need 40
    // pixels, and with the margin of 4 the window ends at 144.
    window->GetQuad();
    GUITest::ExpectQuadNear(window->GetQuad(), Rect(100.0f, 50.0f, 144.0f, 69.0f));
}

TEST(GUIWindowCaches, AWindowThatIsItsOwnFFDWindowHandsItsMoverTheNewQuadAtOnce)
{
    auto window = MakeWindow(L"jelly");
    auto child = MakeWindow(L"child");
    window->AddSubWindow(child);
    // The grid starts at 300 by 200, away from the quads used below, so that the mover has a way
    // to go.
    window->GetFFD().Load(GUITest::Parse(L"<FFD_PARAM><FFD CONTROL_PTS=\"2\" INTERPOL_MODE=\"LINEAR\">"
                                         L"<INIT_QUAD L=\"0\" T=\"0\" R=\"300\" B=\"200\"/></FFD>"
                                         L"<MOVER TYPE=\"LINEAR\" SPEED=\"400\"/></FFD_PARAM>"));
    ASSERT_TRUE(window->GetFFD().IsEnabled());
    // The cast gives access to the target of the glide, which the checks below read.
    const auto mover = std::dynamic_pointer_cast<FFD_LinearMover>(window->GetFFD().GetMover());
    ASSERT_TRUE(mover);
    GUIOptions& options = window->GetCurrentState().options;
    const GUIShape& shape = window->GetCurrentState().shape;
    options.SetUseFFD(true);
    // The child finds the FFD window by looking up the tree.
    EXPECT_EQ(child->GetFFDWindow(), window.get());

    // The mover starts gliding towards the new quad without anyone reading it.
    PlaceInPixels(*window, 10.0f, 20.0f, 110.0f, 120.0f);
    // Clean without any read: the window worked out its quad during the invalidation to have a
    // target for the mover.
    EXPECT_FALSE(shape.quadDirty);
    GUITest::ExpectQuadNear(mover->GetInterpolation().to, Rect(10.0f, 20.0f, 110.0f, 120.0f));
    EXPECT_TRUE(mover->IsMoving());

    // A reset of the deformation puts the grid there at once.
    window->GetCurrentState().shape.SetAbsolut(Rect(40.0f, 20.0f, 140.0f, 120.0f));
    // The last flag asks for the deformation reset, which makes the grid jump to the new quad
    // instead of gliding there.
    window->Invalidate(true, false, false, false, true);
    // The request is used up at once; left standing, it would reset the grid again at a later
    // update.
    EXPECT_FALSE(shape.deformationReset);
    GUITest::ExpectQuadNear(mover->GetQuad(), Rect(40.0f, 20.0f, 140.0f, 120.0f));
    EXPECT_FALSE(mover->IsMoving());

    // Without USE_FFD the window is nobody's FFD window and its quad waits for a read.
    options.SetUseFFD(false);
    EXPECT_EQ(child->GetFFDWindow(), nullptr);
    PlaceInPixels(*window, 0.0f, 0.0f, 50.0f, 50.0f);
    EXPECT_TRUE(shape.quadDirty);
    // The mover still holds the target from before, since the new quad has not been worked out
    // yet.
    GUITest::ExpectQuadNear(mover->GetInterpolation().to, Rect(40.0f, 20.0f, 140.0f, 120.0f));
}

TEST(GUIWindowCaches, ALanguageOnlyWindowShowsInItsLanguageAlone)
{
    LanguageManager& languages = *MyEngine::GetInstance()->GetLanguageManager();
    // The language manager is shared with the rest of the program, so the active language is
    // remembered here and put back at the end.
    const std::shared_ptr<Language> before = languages.GetActiveLanguage();
    languages.AddLanguage(L"GER");
    languages.AddLanguage(L"ENG");
    ASSERT_TRUE(languages.SetActiveLanguage(L"ENG"));

    struct Case
    {
        bool visible;
        const wchar_t* language;
        bool shown;
    };
    // The active language is ENG. The window shows when its own flag is set and the names are
    // equal; an empty name does not stand for all languages.
    const Case cases[] = {
        {true, L"ENG", true},
        {true, L"GER", false},
        // The name must match exactly.
        {true, L"eng", false},
        {true, L"", false},
        // The language does not make a hidden window visible.
        {false, L"ENG", false},
    };
    for (const Case& c : cases)
    {
        // Copies the wide characters one by one into a narrow string, which is enough for the
        // plain letters used here.
        SCOPED_TRACE(std::string(c.language, c.language + std::wcslen(c.language)));
        GUIWindow window;
        GUIOptions& options = window.GetCurrentState().options;
        options.SetVisible(c.visible);
        options.SetVisibleOnLanguageOnly(true);
        options.SetVisibleOnLanguage(c.language);
        EXPECT_EQ(window.IsShown(), c.shown);
    }
    // GER stands in when no language was active before the test.
    languages.SetActiveLanguage(before ? before->GetName() : L"GER");
}

// A vertex rebuild holds the cache lock exclusively. While the engine's workers run, a quad read
// must keep a rebuild on another thread out until the read is over; without workers no other
// thread reaches the window, and the read leaves the lock alone.
TEST(GUIWindowCaches, AQuadReadKeepsAVertexRebuildOutExactlyWhileWorkersRun)
{
    // The lock depends on functions loaded at run time; without them the test could not show that
    // a thread is kept out.
    ASSERT_TRUE(ReadWriteLock::LoadFunctions());
    for (const bool workersRun : {true, false})
    {
        SCOPED_TRACE(workersRun ? "workers run" : "no workers");
        // Lives for one pass of the loop, so the second pass runs without workers again. No real
        // worker is needed, as the object alone tells the lock that workers are running.
        std::optional<ReadWriteLock::Workers> workers;
        if (workersRun)
            workers.emplace();
        auto window = MakeWindow(L"window");
        // Cleans the window before the probe is connected, so that the probe's slot runs in the
        // read below and not during the setup.
        window->UpdateDrawState();
        // One that waits is given a while; one that may pass is waited for until it has.
        CacheLockRebuildProbe probe(workersRun ? 30 : 500);
        window->QuadChanged.connect(&probe, &CacheLockRebuildProbe::onQuadChanged);
        // A clean quad would be returned from the cache without a signal, so the window is moved
        // first.
        Place(*window, 0.1f, 0.1f, 0.9f, 0.9f);
        window->GetQuad();
        // Stops if the slot did not run, since there is then no thread to join and nothing was
        // measured.
        ASSERT_TRUE(probe.rebuilder.joinable());
        // The read is over by now, so a rebuild that had to wait can finish. Joining also has to
        // happen before the window and the probe go out of scope.
        probe.rebuilder.join();
        EXPECT_EQ(probe.rebuiltDuringRead, !workersRun);
        // Being kept out is a delay, not a refusal: the rebuild is complete in both passes.
        EXPECT_TRUE(probe.rebuilt.load());
    }
}
