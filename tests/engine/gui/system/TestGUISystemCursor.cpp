/*
 * Sends cursor events to a GUI system and pins which window becomes the hot one (pressed), the
 * focus one (under the cursor) and the input one, and which events each window hears. The
 * fixture's helpers place the cursor, send one event with a fresh processed list and, for presses,
 * holds and releases, return how often the system and its windows took it. The three slots live in
 * the system and carry over from one call to the next, so the order of presses, moves, releases
 * and updates within a test matters. Later tests cover the front-to-back order, moving the input
 * window without a cursor, and the removal of a window tree.
 */
#include "engine/gui/CursorTestSupport.h"

#include "engine/engine/time/Timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::Reachable;

namespace
{
    // Gives a reference into the current state, so a setter called on the result changes the
    // window itself.
    GUIOptions& SystemCursorOptions(GUIWindow& window)
    {
        return window.GetCurrentState().options;
    }

    // Accepts null, so a vacant slot can be compared by name as well, and a failed check prints
    // names instead of pointers.
    std::wstring SystemCursorNameOf(const std::shared_ptr<GUIWindow>& window)
    {
        return window ? window->GetName() : L"";
    }

    // A GUI system over the whole render area with two top-level windows side by side: a
    // (100, 100, 200, 200) and b (300, 100, 400, 200); the cursor is placed by hand.
    class GUISystemCursor : public ::testing::Test
    {
    protected:
        GUISystemCursor()
        {
            system.SetScreenArea(GUITest::Rect(0.0f, 0.0f, 1.0f, 1.0f));
            a = Add(L"a", 100, 100, 200, 200);
            b = Add(L"b", 300, 100, 400, 200);
        }

        // Edges are given in pixels. The log listens from the start, so it also holds the events
        // of windows a test adds later this way.
        std::shared_ptr<GUIWindow> Add(const std::wstring& name, float left, float top, float right, float bottom)
        {
            auto window = Reachable(name, left, top, right, bottom, &system);
            system.AddTopLevelWindow(window);
            log.Listen(*window);
            return window;
        }

        // Each event with a fresh processed list; returns the counts of "GUISYSTEM" and "GUI".
        std::pair<uint32_t, uint32_t> Counts(ProcessedList& list)
        {
            // The first number says whether the system took the event, the second whether a window
            // did: (1, 0) is a press that the system claimed but no window used.
            return {list.GetCount(L"GUISYSTEM"), list.GetCount(L"GUI")};
        }
        std::pair<uint32_t, uint32_t> Press(float x, float y, CursorAction::Enumeration action = CursorAction::ACTION1)
        {
            cursor.SetPosition(cml::vector2f(x, y));
            ProcessedList list(L"TEST");
            system.CursorStart(cursor, action, list);
            return Counts(list);
        }
        // Sends the double-click event alone, with no ordinary press before it and no release
        // after it.
        std::pair<uint32_t, uint32_t> Double(float x, float y)
        {
            cursor.SetPosition(cml::vector2f(x, y));
            ProcessedList list(L"TEST");
            system.CursorStartDBL(cursor, CursorAction::ACTION1, list);
            return Counts(list);
        }
        // Hold and Release take no position: they act wherever the cursor was last placed by
        // Press, Double or Move.
        std::pair<uint32_t, uint32_t> Hold(CursorAction::Enumeration action = CursorAction::ACTION1)
        {
            ProcessedList list(L"TEST");
            system.CursorHold(cursor, action, list);
            return Counts(list);
        }
        std::pair<uint32_t, uint32_t> Release(CursorAction::Enumeration action = CursorAction::ACTION1)
        {
            ProcessedList list(L"TEST");
            system.CursorStop(cursor, action, list);
            return Counts(list);
        }
        void Move(float x, float y)
        {
            cursor.SetPosition(cml::vector2f(x, y));
            ProcessedList list(L"TEST");
            system.CursorMove(cursor, cursor.GetPosition(), list);
        }
        void Update()
        {
            time.delta = 0.01;
            system.Update(time);
        }

        // Declared ahead of the system and the windows, so the screen exists before they are made
        // and is destroyed after them.
        GUITest::KnownScreen screen;
        Cursor cursor;
        GUISystem system;
        TimeMeasure time{0.0, 0.0};
        std::shared_ptr<GUIWindow> a, b;
        GUITest::CursorLog log;
    };
}

TEST_F(GUISystemCursor, APressOnEmptySpaceTakesTheEventButNoWindowDoes)
{
    // Gives the press on empty space an input window to clear; without it the checks below would
    // hold from the start.
    system.SetInputWindow(a);
    ASSERT_EQ(system.GetInputWindow(), a);
    EXPECT_EQ(Press(10, 10), std::make_pair(1u, 0u));
    EXPECT_FALSE(system.GetInputWindow());
    EXPECT_FALSE(a->GetDrawState().isInput);
    EXPECT_FALSE(system.GetHotWindow());
    EXPECT_FALSE(system.GetFocusWindow());

    // A plain window sees the press without taking it; a movable one takes it.
    EXPECT_EQ(Press(150, 150), std::make_pair(1u, 0u));
    EXPECT_EQ(system.GetHotWindow(), a);
    EXPECT_EQ(system.GetFocusWindow(), a);
    EXPECT_TRUE(a->GetDrawState().hasFocus);
    // Frees the hot slot, so that the next press can go to b.
    Release();
    SystemCursorOptions(*b).SetMouseMove(true);
    EXPECT_EQ(Press(350, 150), std::make_pair(1u, 1u));
    EXPECT_FALSE(a->GetDrawState().hasFocus);
}

TEST_F(GUISystemCursor, TheInputWindowOnDoubleClickOnly)
{
    // "own" is the window's override of the system setting: T_NONE follows the setting, while
    // T_TRUE and T_FALSE win over it. In the fourth row the setting asks for a double click, but
    // a's T_FALSE lets a single press do.
    struct Case
    {
        const char* what;
        bool setting;
        TriState::Enumeration own;
        bool aIsInputBefore;
        bool doubleClick;
        bool aIsInputAfter;
    };
    const Case cases[] = {
        {"a single press elsewhere clears it", true, TriState::T_NONE, false, false, false},
        {"a single press on the input window keeps it", true, TriState::T_NONE, true, false, true},
        {"a double click sets it", true, TriState::T_NONE, false, true, true},
        {"the window's T_FALSE takes it on a single press", true, TriState::T_FALSE, false, false, true},
        {"without the setting a single press sets it", false, TriState::T_NONE, false, false, true},
        {"the window's T_TRUE asks for a double click", false, TriState::T_TRUE, false, false, false},
    };
    for (const Case& c : cases)
    {
        system.GetProperties().setInputWindowOnDblOnly = c.setting;
        SystemCursorOptions(*a).SetOverrideSetInputWindowOnDblOnly(c.own);
        // When a is not the input window, b is. An empty slot afterwards therefore shows that the
        // press cleared it, not that it was never filled.
        system.SetInputWindow(c.aIsInputBefore ? a : b);
        if (c.doubleClick)
            Double(150, 150);
        else
        {
            Press(150, 150);
            Release();
        }
        EXPECT_EQ(SystemCursorNameOf(system.GetInputWindow()), c.aIsInputAfter ? L"a" : L"") << c.what;
        // Holds on both paths: Release ends the single press, and a double click leaves no hot
        // window in the first place.
        EXPECT_FALSE(system.GetHotWindow()) << c.what;
    }
}

TEST_F(GUISystemCursor, OnlyTheActionThatPressedReachesTheHotWindow)
{
    Press(150, 150, CursorAction::ACTION1);
    // Comes while ACTION1 is still held. The log below has no entry for ACTION2, neither for this
    // press nor for its release.
    Press(150, 150, CursorAction::ACTION2);
    EXPECT_EQ(Release(CursorAction::ACTION2), std::make_pair(0u, 0u));
    EXPECT_EQ(system.GetHotWindow(), a);
    Release(CursorAction::ACTION1);
    // The click is reported before the stop, so a handler of the stop can rely on the click having
    // been delivered.
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"a start ACTION1", L"a clicked ACTION1", L"a stop ACTION1"}));
    EXPECT_FALSE(system.GetHotWindow());
}

TEST_F(GUISystemCursor, ReleasingTheSecondActionClearsTheInputAfterDelivery)
{
    // Notes which window has the input while the release is being delivered. Looking after Release
    // returns would be too late, as the slot is empty by then.
    struct Watch : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onStop(GUIWindow&, Cursor&, const CursorAction::Enumeration&, GUICursorEventProcessed&)
        {
            inputAtRelease = SystemCursorNameOf(system->GetInputWindow());
            return 0;
        }
        GUISystem* system;
        std::wstring inputAtRelease;
    } watch;
    // Must be set before the release, since the handler reads through this pointer.
    watch.system = &system;
    a->CursorStop.connect(&watch, &Watch::onStop);
    Press(150, 150, CursorAction::ACTION2);
    EXPECT_EQ(system.GetInputWindow(), a);
    Release(CursorAction::ACTION2);
    EXPECT_EQ(watch.inputAtRelease, L"a");
    EXPECT_FALSE(system.GetInputWindow());
    EXPECT_FALSE(a->GetDrawState().isInput);
}

TEST_F(GUISystemCursor, ADoubleClickPressLeavesNoHotWindow)
{
    EXPECT_EQ(Double(150, 150), std::make_pair(1u, 1u));
    EXPECT_FALSE(system.GetHotWindow());
    EXPECT_EQ(system.GetInputWindow(), a);
    // The hold still reaches a although no window is hot. The release that follows is taken by
    // nobody and leaves no stop in the log.
    Hold();
    EXPECT_EQ(Release(), std::make_pair(0u, 0u));
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"a dbl ACTION1", L"a doubleClicked ACTION1", L"a hold ACTION1"}));

    // Over empty space a double click clears the input window and is not the system's.
    EXPECT_EQ(Double(10, 10), std::make_pair(0u, 0u));
    EXPECT_FALSE(system.GetInputWindow());
}

TEST_F(GUISystemCursor, AReleaseElsewhereReachesThePressedWindowAsNoClick)
{
    // With the constant check off, the move itself shifts the focus to b, so the release happens
    // with focus and hot window apart.
    system.GetProperties().constantFocusCheck = false;
    Press(150, 150);
    Move(350, 150);
    EXPECT_EQ(system.GetFocusWindow(), b);
    EXPECT_EQ(system.GetHotWindow(), a);
    Release();
    // The move is logged for a because a had the focus when it arrived. The stop follows without a
    // click, as the cursor was over b at the release.
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"a start ACTION1", L"a move", L"a stop ACTION1"}));

    // Back over it, the release is a click.
    log.events.clear();
    Press(150, 150);
    Release();
    EXPECT_EQ(log.events, (std::vector<std::wstring>{L"a start ACTION1", L"a clicked ACTION1", L"a stop ACTION1"}));
}

TEST_F(GUISystemCursor, TheFocusFollowsAMoveAtOnceOrAtTheNextUpdate)
{
    // Without the constant check the focus changes inside the move; with it the move leaves the
    // focus alone and the next update changes it.
    for (const bool constant : {false, true})
    {
        system.GetProperties().constantFocusCheck = constant;
        // Move and update together put the focus on a in either mode, so both rounds begin alike.
        Move(150, 150);
        Update();
        ASSERT_EQ(system.GetFocusWindow(), a);
        log.events.clear();
        Move(350, 150);
        EXPECT_EQ(system.GetFocusWindow(), constant ? a : b) << constant;
        EXPECT_EQ(system.GetCursorPosition(), (std::array<int32_t, 2>{350, 150}));
        Update();
        EXPECT_EQ(system.GetFocusWindow(), b) << constant;
        EXPECT_TRUE(b->GetDrawState().hasFocus);
        EXPECT_FALSE(a->GetDrawState().hasFocus);
        // The move itself went to the window focused before it.
        EXPECT_EQ(log.events, std::vector<std::wstring>{L"a move"}) << constant;
    }
}

TEST_F(GUISystemCursor, AWindowBeingDraggedKeepsTheFocus)
{
    // Being movable makes the press start a drag. The constant check is then switched on so that
    // the update would look for a new focus window if the drag did not prevent it.
    SystemCursorOptions(*a).SetMouseMove(true);
    Press(150, 150);
    // The cursor runs ahead onto b before a has followed it.
    system.GetProperties().constantFocusCheck = true;
    Move(350, 150);
    Update();
    EXPECT_EQ(system.GetFocusWindow(), a);
    // Ends the drag; the next move and update may then hand the focus to b.
    Release();
    Move(360, 150);
    Update();
    EXPECT_EQ(system.GetFocusWindow(), b);
}

TEST_F(GUISystemCursor, TheWindowBroughtToTheFrontIsDrawnLastAndHitFirst)
{
    // c lies over a's right half, in the same layer, and came last.
    auto c = Add(L"c", 150, 100, 250, 200);
    for (const auto& window : {a, c})
        SystemCursorOptions(*window).SetCanBringToFront(true);
    std::shared_ptr<GUIWindow> out;
    // x = 175 lies in the strip from 150 to 200 that a and c share, so the answer shows which of
    // them is on top.
    EXPECT_EQ(SystemCursorNameOf(system.FindWindowAt(out, 175, 150, true)), L"c");
    // x = 120 is over a alone, so the press can bring a forward even though c covers its right
    // half. The update puts the new order into effect.
    Press(120, 150);
    Release();
    Update();
    EXPECT_EQ(system.GetTopLevelWindows().back(), a);
    EXPECT_EQ(SystemCursorNameOf(system.FindWindowAt(out, 175, 150, true)), L"a");

    // A higher layer stays above whatever came to the front.
    SystemCursorOptions(*c).SetEbene(1.0f);
    // The layer was changed directly in the options, so the test marks the order dirty itself to
    // have the update sort again.
    system.SetTopLevelOrderDirty(true);
    Update();
    EXPECT_EQ(SystemCursorNameOf(system.FindWindowAt(out, 175, 150, true)), L"c");
}

TEST_F(GUISystemCursor, FocusNextWalksTheTreeAndWraps)
{
    // a holds a1 and a2; the order runs children first, topmost first: b, a2, a1, a.
    auto a1 = Reachable(L"a1", 0, 0, 40, 40);
    auto a2 = Reachable(L"a2", 50, 50, 90, 90);
    a->AddSubWindow(a1);
    a->AddSubWindow(a2);
    struct Case
    {
        std::wstring from;
        bool forward;
        std::wstring to;
    };
    // Starting without an input window enters the order at its first entry, b. The last step
    // forward, from a, wraps to b, and going back from b wraps to a.
    const Case cases[] = {
        {L"", true, L"b"},  {L"b", true, L"a2"}, {L"a2", true, L"a1"}, {L"a1", true, L"a"},
        {L"a", true, L"b"}, {L"b", false, L"a"}, {L"a", false, L"a1"},
    };
    for (const Case& c : cases)
    {
        const std::map<std::wstring, std::shared_ptr<GUIWindow>> byName = {
            {L"", nullptr}, {L"a", a}, {L"b", b}, {L"a1", a1}, {L"a2", a2}};
        system.SetInputWindow(byName.at(c.from));
        EXPECT_TRUE(system.FocusNext(c.forward, false, 0.66f));
        EXPECT_EQ(SystemCursorNameOf(system.GetInputWindow()), c.to) << std::string(c.from.begin(), c.from.end());
    }

    // A window mostly clipped away is passed over.
    SystemCursorOptions(*a).SetDrawInClientAreaOnly(true);
    // a is 100 pixels wide and high, so 50 by 50 of a2's 100 by 100 pixels remain visible, a
    // quarter. From b the walk therefore skips a2 and lands on a1.
    GUITest::PlacePixels(*a2, 50, 50, 150, 150);
    system.SetInputWindow(b);
    EXPECT_TRUE(system.FocusNext(true, false, 0.66f));
    EXPECT_EQ(system.GetInputWindow(), a1);
}

TEST_F(GUISystemCursor, FocusNextWithTheInputWindowAloneKeepsIt)
{
    system.RemoveTopLevelWindow(b);
    system.SetInputWindow(a);
    // The walk wraps round to the window it began at, which counts as success. Once no window is
    // left the answer is false.
    EXPECT_TRUE(system.FocusNext(true, false, 0.66f));
    EXPECT_EQ(system.GetInputWindow(), a);
    system.RemoveTopLevelWindow(a);
    EXPECT_FALSE(system.FocusNext(true, false, 0.66f));
}

TEST_F(GUISystemCursor, MoveFocusPrefersStraightAndNearAndBringsTheNewWindowForward)
{
    // Windows of 40 pixels centred around the input window's centre (250, 250): b straight to
    // the right at 200 pixels, the others at the offsets listed.
    struct Case
    {
        const char* what;
        std::vector<std::array<float, 2>> others;
        std::wstring expected;
    };
    const Case cases[] = {
        {"near before far in one direction", {{100, 0}}, L"n0"},
        {"straight before diagonal at one distance", {{141, 141}, {141, -141}}, L"b"},
        {"nothing else to the right", {{-200, 0}, {0, 200}}, L"b"},
    };
    for (const Case& c : cases)
    {
        // Each case gets a system of its own; the fixture's a and b would otherwise be candidates
        // too.
        GUISystem scene;
        scene.SetScreenArea(GUITest::Rect(0.0f, 0.0f, 1.0f, 1.0f));
        // Takes the centre of the window; 20 pixels to each side give the size of 40.
        const auto centred = [&scene](const std::wstring& name, float x, float y) {
            auto window = Reachable(name, x - 20, y - 20, x + 20, y + 20, &scene);
            SystemCursorOptions(*window).SetCanBringToFront(true);
            scene.AddTopLevelWindow(window);
            return window;
        };
        centred(L"b", 450, 250);
        // An offset of (141, 141) is about 199.4 pixels long, practically the 200 of b, so in that
        // case the angle decides and not the distance.
        for (size_t i = 0; i < c.others.size(); ++i)
            centred(L"n" + std::to_wstring(i), 250 + c.others[i][0], 250 + c.others[i][1]);
        // Added last and so in front at the start. Finding the new input window at the back of the
        // list later shows that it was really brought forward.
        const auto from = centred(L"from", 250, 250);
        scene.SetInputWindow(from);
        EXPECT_TRUE(scene.MoveFocus(cml::vector2f(1.0f, 0.0f), true, 0.66f)) << c.what;
        EXPECT_EQ(SystemCursorNameOf(scene.GetInputWindow()), c.expected) << c.what;
        // The new input window comes to the front, not the one it left.
        scene.SortTopLevelWindows();
        EXPECT_EQ(scene.GetTopLevelWindows().back(), scene.GetInputWindow()) << c.what;
    }
}

TEST_F(GUISystemCursor, MoveFocusWithFewCandidatesTakesTheFocusWindow)
{
    // Two candidates: the direction does not count.
    Move(350, 150);
    Update();
    system.SetInputWindow(a);
    // Points left although b lies to the right of a: with two windows b is still chosen, being the
    // focus window since the update above.
    EXPECT_TRUE(system.MoveFocus(cml::vector2f(-1.0f, 0.0f), false, 0.66f));
    EXPECT_EQ(system.GetInputWindow(), b);

    // With three, a direction without a window keeps the input and answers false.
    Add(L"c", 100, 300, 200, 400);
    // c lies below and to the left of b, and a to its left, so nothing is to the right.
    EXPECT_FALSE(system.MoveFocus(cml::vector2f(1.0f, 0.0f), false, 0.66f));
    EXPECT_EQ(system.GetInputWindow(), b);
}

// A removed tree leaves the focus, hot and input slots, so nothing keeps it alive or sends it
// events; windows of other trees keep theirs.
TEST_F(GUISystemCursor, ARemovedTreeLeavesTheFocusHotAndInputSlots)
{
    auto child = Reachable(L"a1", 10, 10, 50, 50);
    a->AddSubWindow(child);
    // A child's edges count from its parent: (120, 120) is (20, 20) inside a and so within the
    // child, which becomes both hot and focused.
    Press(120, 120);
    system.SetInputWindow(child);
    ASSERT_EQ(system.GetFocusWindow(), child);
    ASSERT_EQ(system.GetHotWindow(), child);
    ASSERT_EQ(system.GetInputWindow(), child);

    // Removing the other tree must leave the slots alone; they are cleared only for windows of the
    // tree being removed.
    EXPECT_TRUE(system.RemoveTopLevelWindow(b));
    EXPECT_EQ(system.GetFocusWindow(), child);
    EXPECT_EQ(system.GetInputWindow(), child);

    const std::weak_ptr<GUIWindow> removed = child;
    // Removing the parent has to clear slots that hold its child, so comparing them with the
    // removed window alone would not do.
    EXPECT_TRUE(system.RemoveTopLevelWindow(a));
    EXPECT_FALSE(system.GetFocusWindow());
    EXPECT_FALSE(system.GetHotWindow());
    EXPECT_FALSE(system.GetInputWindow());
    EXPECT_FALSE(child->GetDrawState().hasFocus);
    EXPECT_FALSE(child->GetDrawState().isInput);
    // Drops the test's own references, the child's and the parent's. If the weak pointer is still
    // alive after that, something else kept the removed window.
    child.reset();
    a.reset();
    EXPECT_TRUE(removed.expired());
}
