/*
 * Checks how a panel scrolls items in a content window and keeps sliders, goals and scroll
 * fractions in step. The base fixture builds the panel from markup, adds items and reads back
 * pixel edges, knob lengths and goal events; the derived one adds cursor input. Building a panel
 * replaces the shared content window, so item lookups address the latest panel, while the goal log
 * grows until a test clears it. Many expectations rest on travel being extent minus viewport: ten
 * 30-pixel rows in 100 pixels leave 200 to scroll.
 */
#include "engine/gui/controls/PanelTestSupport.h"

#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/controls/GUISlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::Parse;

namespace
{
    // A panel at the screen's top-left corner whose content window C shows 150 by 100 pixels,
    // with a horizontal slider HS and a vertical one VS (range 0 to 100, knobs K), and items
    // placed in pixels from the content window's top-left corner.
    class Panels : public ::testing::Test
    {
    protected:
        struct Item
        {
            float left, top, right, bottom;
        };

        Panels() { system.SetScreenArea(GUITest::Rect(0.0f, 0.0f, 1.0f, 1.0f)); }

        // The order matters: the content window joins the panel before Load, whose markup refers
        // to it by name, and the items come last, when the panel already passes added windows on
        // to its content window.
        std::shared_ptr<GUIPanel> Make(const std::wstring& params, const std::vector<Item>& items,
                                       const std::wstring& sliders = L"")
        {
            const std::wstring hs =
                L"<SLIDERS_HORIZONTAL ANIM_GOAL_NO_SCROLL=\"H_NO\" ANIM_GOAL_HOR_SCROLL=\"H_HOR\" " + sliders +
                L">\"|HS|\"</SLIDERS_HORIZONTAL>";
            const std::wstring vs = L"<SLIDERS_VERTICAL " + sliders + L">\"|VS|\"</SLIDERS_VERTICAL>";
            const std::wstring goalKeys =
                L"ANIM_GOAL_NO_SCROLL=\"NO\" ANIM_GOAL_HOR_SCROLL=\"HOR\" ANIM_GOAL_VER_SCROLL=\"VER\" "
                L"ANIM_GOAL_ALL_SCROLL=\"ALL\"";
            auto panel = std::make_shared<GUIPanel>(&system);
            panel->SetSharedPtr(panel);
            content = GUITest::MakeWindow(L"C", &system);
            for (const wchar_t* goal : {L"NO", L"HOR", L"VER", L"ALL"})
                GUITest::AddMarkerGoal(*content, goal);
            // Listening starts before Load, so that goals requested while the panel is being set
            // up are logged too.
            goals.Listen(*content);
            GUITest::PlacePixels(*content, 0, 0, 150, 100);
            panel->AddSubWindow(content);
            panel->Load(Parse(L"<WINDOW NAME=\"P\"><PANEL_PARAMS " + params + L">" + hs + vs + L"<PANEL " + goalKeys +
                              L">\"|C|\"</PANEL></PANEL_PARAMS>"
                              L"<WINDOW NAME=\"HS\" TYPE=\"SLIDER\"><SLIDER_PARAMS SLIDER=\"K\" MAX_VALUE=\"100\" "
                              L"PLUS_MINUS_CHANGE=\"1\"/><WINDOW NAME=\"K\"/></WINDOW>"
                              L"<WINDOW NAME=\"VS\" TYPE=\"SLIDER\"><SLIDER_PARAMS SLIDER=\"K\" MAX_VALUE=\"100\" "
                              L"VERTICAL=\"1\" PLUS_MINUS_CHANGE=\"1\"/><WINDOW NAME=\"K\"/></WINDOW></WINDOW>"),
                        false, nullptr);
            GUITest::PlacePixels(*panel, 0, 0, 400, 300);
            system.AddTopLevelWindow(panel);
            for (const wchar_t* name : {L"HS", L"VS"})
            {
                std::shared_ptr<GUIWindow> knob;
                Slider(*panel, name)->GetSubWindow(knob, L"K");
                // A tenth in both directions is a size no test expects, so a knob length of 1, 1/2
                // or 1/3 must have been set by the panel.
                knob->GetCurrentState().shape.SetRelativ(GUITest::Rect(0.0f, 0.0f, 0.1f, 0.1f));
            }
            panel->UpdateSliders();
            for (size_t i = 0; i < items.size(); ++i)
            {
                auto window = GUITest::MakeWindow(L"I" + std::to_wstring(i), &system);
                GUITest::PlacePixels(*window, items[i].left, items[i].top, items[i].right, items[i].bottom);
                // Goes through the panel and not through the content window, so the panel's own
                // handling of new items is what gets tested.
                panel->AddSubWindow(window);
            }
            return panel;
        }

        // n items of 100 by 30 pixels under each other.
        static std::vector<Item> Column(size_t n, float width = 100.0f)
        {
            std::vector<Item> items;
            for (size_t i = 0; i < n; ++i)
                items.push_back({0.0f, 30.0f * float(i), width, 30.0f * float(i) + 30.0f});
            return items;
        }

        static std::shared_ptr<GUISlider> Slider(const GUIPanel& panel, const std::wstring& name)
        {
            std::shared_ptr<GUIWindow> found;
            panel.GetSubWindow(found, name);
            return std::dynamic_pointer_cast<GUISlider>(found);
        }

        // The knob's length along its slider's axis, as a fraction of the slider: top to bottom
        // edge for a vertical slider, left to right edge for a horizontal one.
        static float KnobSize(const GUIPanel& panel, const std::wstring& name)
        {
            const auto slider = Slider(panel, name);
            std::shared_ptr<GUIWindow> knob;
            slider->GetSubWindow(knob, L"K");
            const QUAD<float> q = knob->GetCurrentState().shape.GetRelativ(0);
            return slider->vertical ? q.P3[1] - q.P0[1] : q.P1[0] - q.P0[0];
        }

        // The bounding rectangle of the items as they are scrolled now. The content window sits at
        // the screen's corner, so an unscrolled extent starts at 0, 0 and a scrolled one has
        // negative edges.
        RECTANGLE<float> Extent(const GUIPanel& panel) const
        {
            RECTANGLE<float> r;
            panel.GetItemsRect(r);
            return r;
        }

        // Indexes the content window of the latest Make call; an index past the last item throws.
        std::shared_ptr<GUIWindow> ItemAt(size_t i) const { return content->GetSubWindows().at(i); }

        GUITest::KnownScreen screen;
        GUISystem system;
        std::shared_ptr<GUIWindow> content;
        GUITest::GoalLog goals;
    };
}

TEST_F(Panels, SlidersAndGoalsFollowWhatTheItemsLetScroll)
{
    // The expected knob length is viewport over extent: 150 / 300 = 0.5 across and 100 / 300 = 1/3
    // down. It is 1 where the direction does not scroll.
    struct Case
    {
        const char* what;
        std::vector<Item> items;
        std::wstring sliders;
        bool horizontal;
        bool vertical;
        const wchar_t* goal;
        float hKnob;
        float vKnob;
        float vGranularity;
    };
    const std::vector<Case> cases = {
        // Without items the knobs fill their sliders, stand in the middle and snap to nothing;
        // with items and no pair the step is 0.
        {"no items", {}, L"", false, false, L"C NO", 1.0f, 1.0f, -100.0f},
        // One pixel wider than the viewport does not count.
        {"one pixel wider", {{0, 0, 151, 50}}, L"", false, false, L"C NO", 1.0f, 1.0f, 0.0f},
        {"ten rows", Column(10), L"SET_GRANULARITY=\"1 3\"", false, true, L"C VER", 1.0f, 1.0f / 3.0f, 100.0f / 7.0f},
        {"wide and tall", Column(10, 300.0f), L"", true, true, L"C ALL", 0.5f, 1.0f / 3.0f, 0.0f},
        {"wide", Column(2, 300.0f), L"", true, false, L"C HOR", 0.5f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The log outlives the loop's panels. Without clearing it, a case that requested no goal
        // would be judged by the last event of the case before.
        goals.events.clear();
        auto panel = Make(L"", c.items, c.sliders);
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(goals.events.empty());
        EXPECT_EQ(goals.events.back(), c.goal);
        const auto hs = Slider(*panel, L"HS");
        const auto vs = Slider(*panel, L"VS");
        EXPECT_NEAR(KnobSize(*panel, L"HS"), c.hKnob, 1e-4f);
        EXPECT_NEAR(KnobSize(*panel, L"VS"), c.vKnob, 1e-4f);
        // A slider whose direction scrolls starts at 0; one with nothing to scroll rests at 50,
        // the middle of its range.
        EXPECT_FLOAT_EQ(hs->value, c.horizontal ? 0.0f : 50.0f);
        EXPECT_FLOAT_EQ(vs->value, c.vertical ? 0.0f : 50.0f) << "the top end shows first";
        EXPECT_NEAR(vs->granularity, c.vGranularity, 1e-4f);
        EXPECT_FLOAT_EQ(hs->plusMinusChange, 1.0f) << "no plus-minus pair: the step stays";
    }
}

TEST_F(Panels, StepPairsAreReadAsOneOrTwoNumbers)
{
    // One attribute fills both the granularity and the plus-minus pair, and Make gives it to the
    // horizontal and the vertical sliders alike.
    auto both = Make(L"", Column(10), L"SET_PLUS_MINUS_GRANULARITY=\"1 3\"");
    EXPECT_EQ(both->verticalGranularity, cml::vector2f(1.0f, 3.0f));
    EXPECT_EQ(both->verticalPlusMinus, cml::vector2f(1.0f, 3.0f));
    EXPECT_NEAR(Slider(*both, L"VS")->plusMinusChange, 100.0f / 7.0f, 1e-4f);

    // With a single number the second component becomes 0, which differs from the kNoStep pair
    // left when the attribute is absent.
    auto single = Make(L"", Column(10), L"SET_PLUS_MINUS_GRANULARITY=\"2\"");
    EXPECT_EQ(single->verticalGranularity, cml::vector2f(2.0f, 0.0f));
    EXPECT_EQ(single->horizontalPlusMinus, cml::vector2f(2.0f, 0.0f));

    auto defaults = Make(L"", Column(10));
    EXPECT_EQ(defaults->verticalPlusMinus, cml::vector2f(GUIPanel::kNoStep, GUIPanel::kNoStep));
}

TEST_F(Panels, ScrollToAlignsTheExtentsEdgesAndIgnoresTinyChanges)
{
    // The extent is 300 by 300 pixels, which leaves 300 - 150 = 150 pixels of travel across and
    // 300 - 100 = 200 down.
    auto panel = Make(L"", Column(10, 300.0f));
    panel->ScrollTo(1.0f, 1.0f);
    RECTANGLE<float> r = Extent(*panel);
    EXPECT_NEAR(r.right, 150.0f, 1e-3f);
    EXPECT_NEAR(r.bottom, 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Slider(*panel, L"VS")->value, 100.0f);
    panel->ScrollTo(0.0f, 0.0f);
    r = Extent(*panel);
    EXPECT_NEAR(r.left, 0.0f, 1e-3f);
    EXPECT_NEAR(r.top, 0.0f, 1e-3f);

    // 0.00003 of 200 pixels of travel: nothing moves, but the fractions and sliders follow.
    panel->ScrollTo(0.5f, 0.5f);
    // Taken after the move to the middle, so the exact comparison below sees just the effect of
    // the tiny change.
    const RECTANGLE<float> before = Extent(*panel);
    panel->ScrollTo(0.50003f, 0.5f);
    EXPECT_EQ(Extent(*panel).left, before.left);
    EXPECT_FLOAT_EQ(panel->GetHorizontalFraction(), 0.50003f);
    EXPECT_NEAR(Slider(*panel, L"HS")->value, 50.0f, 1e-3f);

    // Fractions are not clamped.
    panel->ScrollTo(0.0f, -0.5f);
    // The top edge lies at minus the fraction times the travel: 0.5 * 200 = 100 pixels below the
    // viewport's top.
    EXPECT_NEAR(Extent(*panel).top, 100.0f, 1e-3f);
}

TEST_F(Panels, GoalsAreRequestedOnlyWhenTheScrollableDirectionsChange)
{
    auto panel = Make(L"", Column(2));
    EXPECT_EQ(goals.events, std::vector<std::wstring>{L"C NO"}) << "once after construction";
    goals.events.clear();
    // Neither a scroll call nor a small item inside the present extent changes which directions
    // scroll, so no goal may be requested.
    panel->ScrollTo(0.0f, 0.0f);
    auto third = GUITest::MakeWindow(L"third", &system);
    GUITest::PlacePixels(*third, 0, 0, 10, 10);
    panel->AddSubWindow(third);
    EXPECT_TRUE(goals.events.empty());
    for (const Item& item : Column(5))
    {
        auto window = GUITest::MakeWindow(L"more", &system);
        // The rows continue below the first two. The second one ends at 120 and passes the
        // 100-pixel viewport; the three after it leave the direction as it is, hence a single
        // event.
        GUITest::PlacePixels(*window, item.left, item.top + 60.0f, item.right, item.bottom + 60.0f);
        panel->AddSubWindow(window);
    }
    EXPECT_EQ(goals.events, std::vector<std::wstring>{L"C VER"});

    // A copy scrolls by its own sliders.
    std::shared_ptr<GUIWindow> copy = GUIWindow::CloneShared(panel, true);
    auto* copied = dynamic_cast<GUIPanel*>(copy.get());
    ASSERT_NE(copied, nullptr);
    // Moving the copy's slider must scroll the copy and leave the source at 0, which fails if the
    // cloned slider is still wired to the source panel.
    EXPECT_TRUE(Slider(*copied, L"VS")->SetValue(100.0f));
    EXPECT_FLOAT_EQ(copied->GetVerticalFraction(), 1.0f);
    EXPECT_FLOAT_EQ(panel->GetVerticalFraction(), 0.0f);

    // Without automatic scrolling the allowed directions decide alone.
    goals.events.clear();
    // There are no items here, yet the goal for both directions is requested, because the extent
    // is not consulted.
    auto fixed = Make(L"AUTO_SCROLL=\"0\"", {});
    EXPECT_EQ(goals.events, std::vector<std::wstring>{L"C ALL"});
    auto slider = Slider(*fixed, L"HS");
    EXPECT_EQ(slider->GetCurrentGoalName(), L"") << "a goal the slider lacks changes nothing";
}

TEST_F(Panels, AGrowingItemAtTheFarEndStaysAligned)
{
    auto panel = Make(L"", Column(10));
    panel->ScrollTo(0.0f, 1.0f);
    auto last = ItemAt(9);
    GUIShape& shape = last->GetCurrentState().shape;
    QUAD<float> q = shape.GetAbsolut(0);
    // P2 and P3 are the lower corners, so the last row grows downwards by 40 pixels. To keep the
    // extent's bottom at 100 the panel has to shift the items up by the same 40.
    q.P2[1] += 40.0f;
    q.P3[1] += 40.0f;
    shape.SetAbsolut(q);
    last->InvalidateFromState();
    last->GetQuad(); // the cache's recomputation announces the change
    EXPECT_NEAR(Extent(*panel).bottom, 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(panel->GetVerticalFraction(), 1.0f);
}

TEST_F(Panels, ScrollIntoViewMovesByTheLeastOffset)
{
    auto panel = Make(L"", Column(10));
    auto item = ItemAt(5); // 150 to 180, below the 100-pixel viewport
    panel->ScrollIntoView(item);
    EXPECT_NEAR(item->GetQuad().GetBoundingRect().bottom, 100.0f, 1e-3f);
    // Bringing the bottom edge from 180 to 100 takes 80 pixels of the 200 of travel.
    EXPECT_NEAR(panel->GetVerticalFraction(), 80.0f / 200.0f, 1e-4f);
    // The first row now lies at -80 to -50, above the viewport, so this time the top edges meet.
    panel->ScrollIntoView(ItemAt(0));
    EXPECT_NEAR(ItemAt(0)->GetQuad().GetBoundingRect().top, 0.0f, 1e-3f);

    // Taller than the viewport: the bottom edges meet.
    auto tall = Make(L"", {{0, 0, 100, 30}, {0, 50, 100, 250}});
    tall->ScrollIntoView(ItemAt(1));
    EXPECT_NEAR(ItemAt(1)->GetQuad().GetBoundingRect().bottom, 100.0f, 1e-3f);

    // A window outside the content window changes nothing.
    const RECTANGLE<float> before = Extent(*tall);
    tall->ScrollIntoView(Slider(*tall, L"HS"));
    EXPECT_EQ(Extent(*tall).top, before.top);

    // The same fraction of the item and of the viewport are brought together. The row's middle
    // moves from 15 to 50, which leaves the extent's top at 35, a position beyond the normal start
    // of travel.
    tall->ScrollWindowTo(ItemAt(0), cml::vector2f(0.5f, 0.5f));
    const RECTANGLE<float> r = ItemAt(0)->GetQuad().GetBoundingRect();
    EXPECT_NEAR((r.top + r.bottom) * 0.5f, 50.0f, 1e-3f);
}

TEST_F(Panels, RemovingItemsKeepsTheParts)
{
    auto panel = Make(L"", Column(10));
    panel->ScrollTo(0.0f, 0.7f);
    // The row lives in the content window, so the panel has to pass the removal on just as it does
    // an addition.
    panel->RemoveSubWindow(ItemAt(9));
    EXPECT_EQ(content->GetSubWindowCount(), 9u);
    // With true the items go but the content window and the two sliders stay, which are the three
    // windows counted below; with false those go as well.
    panel->RemoveAllSubWindows(true);
    EXPECT_EQ(content->GetSubWindowCount(), 0u);
    EXPECT_FLOAT_EQ(Slider(*panel, L"VS")->value, 50.0f);
    EXPECT_EQ(panel->GetSubWindowCount(), 3u);
    EXPECT_EQ(panel->GetHorizontalFraction(), 0.0f);
    EXPECT_EQ(panel->GetVerticalFraction(), 0.0f) << "the knob's middle is no position for the next items";
    panel->RemoveAllSubWindows(false);
    EXPECT_EQ(panel->GetSubWindowCount(), 0u);

    // Without a content window added windows are the panel's own.
    auto bare = std::make_shared<GUIPanel>(&system);
    bare->SetSharedPtr(bare);
    bare->Load(Parse(L"<WINDOW NAME=\"B\"><PANEL_PARAMS><PANEL PANEL=\"MISSING\"/></PANEL_PARAMS></WINDOW>"), false,
               nullptr);
    EXPECT_TRUE(bare->AddSubWindow(GUITest::MakeWindow(L"x", &system)));
    EXPECT_EQ(bare->GetSubWindowCount(), 1u);
    // Neither a content window nor sliders exist here. These calls have no expectation of their
    // own; they pass by returning.
    bare->ScrollTo(1.0f, 1.0f);
    bare->UpdateSliders();
}

namespace
{
    // The panels above, driven by a cursor over their content window.
    class PanelInput : public Panels
    {
    protected:
        PanelInput() : action1(cursor, L"CURSOR_ACTION_1") {}

        // Simulates one move by (dx, dy) that no window has taken yet. The action stays pressed
        // afterwards, so several drags can follow each other before a Release.
        void Drag(GUIPanel& panel, float dx, float dy, bool held = true)
        {
            if (held)
                action1.Press();
            // Fixes the starting point, so that the last movement is exactly (dx, dy) wherever an
            // earlier drag left the cursor.
            cursor.SetPosition(cml::vector2f(50.0f, 50.0f));
            cursor.SetPosition(cml::vector2f(50.0f + dx, 50.0f + dy));
            GUICursorEventProcessed processed;
            processed.Add(content, false);
            panel.OnCursorMove(cursor, cursor.GetPosition(), processed);
        }

        // The action is let go before the panel hears of the stop, so the panel no longer finds it
        // held.
        void Release(GUIPanel& panel)
        {
            action1.Release();
            GUICursorEventProcessed processed;
            panel.OnCursorStop(cursor, CursorAction::ACTION1, processed, true);
        }

        // Must stay declared before action1, whose constructor takes it: members are constructed
        // in declaration order.
        Cursor cursor;
        GUITest::HeldAction action1;
    };
}

TEST_F(PanelInput, DraggingTheContentMovesTheItemsWithTheCursor)
{
    auto panel = Make(L"", {{0, 0, 300, 30}});
    panel->ScrollTo(0.5f, 0.0f);
    const float left = Extent(*panel).left;
    Drag(*panel, 30.0f, 0.0f);
    // The travel is 300 - 150 = 150 pixels. The extent's left edge goes from -75 to -45, and 45 /
    // 150 = 0.3.
    EXPECT_NEAR(panel->GetHorizontalFraction(), 0.3f, 1e-4f);
    EXPECT_NEAR(Extent(*panel).left, left + 30.0f, 1e-3f);
    EXPECT_TRUE(panel->IsDragging());

    // Unlike ScrollTo, a drag stops at the ends of the travel.
    Drag(*panel, 500.0f, 0.0f);
    EXPECT_EQ(panel->GetHorizontalFraction(), 0.0f);
    Drag(*panel, -1000.0f, 0.0f);
    EXPECT_EQ(panel->GetHorizontalFraction(), 1.0f);

    // Another window took the move, or the action is not held: nothing scrolls.
    panel->ScrollTo(0.5f, 0.0f);
    action1.Press();
    cursor.SetPosition(cml::vector2f(80.0f, 50.0f));
    GUICursorEventProcessed taken;
    taken.Add(content, false);
    // The cursor has moved with the action held, so the entry for the item, marked as processed,
    // is what keeps the panel still.
    taken.Add(ItemAt(0), true);
    panel->OnCursorMove(cursor, cursor.GetPosition(), taken);
    EXPECT_EQ(panel->GetHorizontalFraction(), 0.5f);
    action1.Release();
    Drag(*panel, 30.0f, 0.0f, false);
    EXPECT_EQ(panel->GetHorizontalFraction(), 0.5f);
}

TEST_F(PanelInput, AReleaseSnapsToTheNearestStep)
{
    auto panel = Make(L"", Column(10), L"SET_GRANULARITY=\"1 3\"");
    auto vs = Slider(*panel, L"VS");
    Drag(*panel, 0.0f, -47.0f); // 47 of 200 pixels of travel
    // 47 / 200 = 0.235, which is 23.5 on the slider's range of 0 to 100.
    EXPECT_NEAR(panel->GetVerticalFraction(), 0.235f, 1e-4f);
    EXPECT_LT(vs->granularity, 0.0f) << "no snapping while dragging";
    EXPECT_NEAR(vs->value, 23.5f, 1e-3f);
    Release(*panel);
    EXPECT_FALSE(panel->IsDragging());
    EXPECT_NEAR(vs->granularity, 100.0f / 7.0f, 1e-4f);
    // 23.5 is 1.645 steps of 100 / 7, so the nearest step is the second, at 200 / 7. Two sevenths
    // of the 200 pixels of travel put the extent's top at -400 / 7.
    EXPECT_NEAR(vs->value, 200.0f / 7.0f, 1e-3f) << "two rows";
    EXPECT_NEAR(Extent(*panel).top, -400.0f / 7.0f, 1e-3f);
}

TEST_F(PanelInput, DraggingAnItemScrollsOnlyWhileTheExtentKeepsItsSize)
{
    // The first row is wider, so that a sideways move of the fifth keeps the extent's width.
    std::vector<Item> rows = Column(10);
    // The fifth row reaches 110 after its sideways move, still inside these 140. The extent is
    // also narrower than the 150-pixel viewport, so the horizontal fraction stays 0.
    rows[0].right = 140.0f;
    auto panel = Make(L"", rows);
    panel->ScrollTo(0.0f, 0.5f);
    auto item = ItemAt(4);
    // The item was dragged by (10, -20): the move carries that negated.
    GUIShape& shape = item->GetCurrentState().shape;
    shape.Move(content->GetQuad(), cml::vector2f(10.0f, -20.0f));
    item->InvalidateFromState();
    // The test changes the shape itself and then sends the signal a real drag would send. The 20
    // pixels are 0.1 of the 200 of travel, which takes the fraction from 0.5 to 0.6.
    item->Moved.emit(*item, cml::vector2f(-10.0f, 20.0f));
    EXPECT_EQ(panel->GetHorizontalFraction(), 0.0f);
    EXPECT_NEAR(panel->GetVerticalFraction(), 0.6f, 1e-4f);

    // Out beyond the others the extent grows: no scrolling.
    auto last = ItemAt(9);
    last->GetCurrentState().shape.Move(content->GetQuad(), cml::vector2f(0.0f, 50.0f));
    last->InvalidateFromState();
    // Read after the shape has changed and before the signal, so that the comparison isolates what
    // the signal does.
    const float before = panel->GetVerticalFraction();
    last->Moved.emit(*last, cml::vector2f(0.0f, -50.0f));
    EXPECT_EQ(panel->GetVerticalFraction(), before);
}

TEST_F(PanelInput, DirectionActionsMoveTheFirstSliderOfTheirDirection)
{
    GUITest::HeldAction up(cursor, L"CURSOR_ACTION_UP");
    GUITest::HeldAction down(cursor, L"CURSOR_ACTION_DOWN");
    cursor.SetTimeDelta(0.1f);

    // Horizontal only: up scrolls towards the left end.
    auto wide = Make(L"", Column(2, 300.0f));
    wide->ScrollTo(1.0f, 0.0f);
    up.Press(1.0f);
    GUICursorEventProcessed held;
    // Sent through the content window's signal, so this also checks that the panel listens to its
    // content window.
    content->CursorHold.emit(*content, cursor, CursorAction::ACTIONUP, held);
    EXPECT_LT(wide->GetHorizontalFraction(), 1.0f);
    EXPECT_TRUE(held.IsProcessed());
    up.Release();

    // A positive granularity ignores the press and steps once per hold.
    auto rows = Make(L"", Column(10), L"SET_GRANULARITY=\"1 3\"");
    down.Press(1.0f);
    GUICursorEventProcessed pressed;
    content->CursorStart.emit(*content, cursor, CursorAction::ACTIONDOWN, pressed);
    EXPECT_EQ(rows->GetVerticalFraction(), 0.0f);
    EXPECT_FALSE(pressed.IsProcessed());
    for (int hold = 1; hold <= 2; ++hold)
    {
        // A fresh record for each hold, so the first hold's processed mark cannot stop the second.
        // The fraction goes from 0 to 1/7 and then to 2/7.
        GUICursorEventProcessed processed;
        content->CursorHold.emit(*content, cursor, CursorAction::ACTIONDOWN, processed);
        EXPECT_NEAR(rows->GetVerticalFraction(), float(hold) / 7.0f, 1e-4f);
    }
    down.Release();
}
