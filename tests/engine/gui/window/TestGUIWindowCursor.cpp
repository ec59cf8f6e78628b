/*
 * Checks how GUI windows answer the cursor, first which window a point hits, then what presses,
 * moves, releases and double-clicks do to a window and its parent. The hit tests build a small
 * window tree, change an option or a rectangle, and compare the name of the window found with the
 * expected one. The pixel test fills a window's draw cache by hand, so that texel alpha decides
 * the hit. The event tests share a fixture that sends cursor events straight to a window and reads
 * the results from its state, an event log and the recorded sounds.
 */
#include "engine/gui/CursorTestSupport.h"

#include "engine/render/TextureTestRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::PlacePixels;
using GUITest::Reachable;

namespace
{
    std::wstring WindowCursorNameOf(const std::shared_ptr<GUIWindow>& window)
    {
        // A miss becomes an empty name, so the tables can state "no window" as L"" and compare it
        // like a hit.
        return window ? window->GetName() : L"";
    }

    // root (0, 0, 400, 300) holds a (10, 10, 110, 110) with its child a1 (10, 10, 60, 60) and,
    // later in the input order, b (60, 60, 160, 160) over a's lower-right part.
    struct HitScene
    {
        // Rectangles are given relative to the parent: a1 at (0, 0, 50, 50) inside a, which starts
        // at (10, 10), lands on (10, 10, 60, 60) of the screen.
        HitScene()
        {
            system.SetScreenArea(GUITest::Rect(0.0f, 0.0f, 1.0f, 1.0f));
            root = Reachable(L"root", 0, 0, 400, 300, &system);
            a = Reachable(L"a", 10, 10, 110, 110);
            a1 = Reachable(L"a1", 0, 0, 50, 50);
            b = Reachable(L"b", 60, 60, 160, 160);
            a->AddSubWindow(a1);
            root->AddSubWindow(a);
            root->AddSubWindow(b);
            system.AddTopLevelWindow(root);
        }

        // The answer is the returned window; out is not looked at. In the cases below, mode 1
        // respects undrawn subwindows and IGNORE_THIS, while mode 0 goes by geometry and finds the
        // window in spite of both.
        std::wstring Hit(int32_t x, int32_t y, int32_t mode)
        {
            std::shared_ptr<GUIWindow> out;
            return WindowCursorNameOf(root->HitTestInScreen(out, x, y, mode));
        }

        // Members are built in this order and destroyed in reverse, so the screen exists before
        // the GUI system and outlives it.
        GUITest::KnownScreen screen;
        GUISystem system;
        std::shared_ptr<GUIWindow> root, a, a1, b;
    };

    // Returns a reference into the state that is current at the time of the call, so a setter used
    // on the result changes the window itself.
    GUIOptions& WindowCursorOptions(GUIWindow& window)
    {
        return window.GetCurrentState().options;
    }
}

TEST(GUIWindowHitTest, FindsTheTopmostReachableWindow)
{
    struct Case
    {
        const char* what;
        // Runs on a fresh scene before the hit test, so a case sees its own change and no other.
        std::function<void(HitScene&)> change;
        int32_t x, y, mode;
        std::wstring expected;
    };
    const auto nothing = [](HitScene&) {};
    // The points recur: (30, 30) lies in a1 and a, (80, 80) in a and b, and (105, 30) in a alone,
    // because a1 ends at x 60 and b starts at y 60. Root lies under all three.
    const std::vector<Case> cases = {
        {"the child over its parent", nothing, 30, 30, 1, L"a1"},
        {"the later sibling where two overlap", nothing, 80, 80, 1, L"b"},
        {"the window itself beside its children", nothing, 105, 30, 1, L"a"},
        {"the bounding rectangle's edge counts", nothing, 110, 30, 1, L"a"},
        {"no window outside all", nothing, 500, 500, 1, L""},
        {"subwindows not drawn are not hit", [](HitScene& s) { WindowCursorOptions(*s.a).SetDrawSubwindows(false); },
         30, 30, 1, L"a"},
        {"but the geometric test still finds them",
         [](HitScene& s) { WindowCursorOptions(*s.a).SetDrawSubwindows(false); }, 30, 30, 0, L"a1"},
        {"IGNORE_THIS passes the cursor on",
         [](HitScene& s) { WindowCursorOptions(*s.a).SetFocusFlags(GUIInputFlags::IGNORE_THIS); }, 105, 30, 1, L"root"},
        {"IGNORE_THIS keeps the children reachable",
         [](HitScene& s) { WindowCursorOptions(*s.a).SetFocusFlags(GUIInputFlags::IGNORE_THIS); }, 30, 30, 1, L"a1"},
        {"IGNORE_THIS does not count for the geometric test",
         [](HitScene& s) { WindowCursorOptions(*s.a).SetFocusFlags(GUIInputFlags::IGNORE_THIS); }, 105, 30, 0, L"a"},
        {"IGNORE_SUBS hides the children",
         [](HitScene& s) { WindowCursorOptions(*s.a).SetFocusFlags(GUIInputFlags::IGNORE_SUBS); }, 30, 30, 1, L"a"},
        {"a disabled window and its subtree are not hit",
         [](HitScene& s) {
             // The point is inside a1 as well, so the answer root shows that disabling a takes its
             // child out too.
             WindowCursorOptions(*s.a).SetEnabled(false);
             s.a->InvalidateFromState();
         },
         30, 30, 1, L"root"},
        {"an invisible window is not hit by the cursor",
         [](HitScene& s) {
             // With b fully transparent, the point falls to a, which lies beneath it in the
             // overlap.
             WindowCursorOptions(*s.b).SetAlpha(0.0f);
             s.b->InvalidateFromState();
         },
         80, 80, 1, L"a"},
        {"outside the client area of a clipping ancestor",
         [](HitScene& s) {
             // b now sticks out of root's (0, 0, 400, 300). The point (420, 320) is inside b but
             // beyond root, so the clip leaves nothing to hit.
             WindowCursorOptions(*s.root).SetDrawInClientAreaOnly(true);
             PlacePixels(*s.b, 350, 250, 450, 350);
         },
         420, 320, 1, L""},
        {"inside the client area of a clipping ancestor",
         [](HitScene& s) {
             // Same placement as above, but (380, 280) lies in the part of b that root still
             // shows.
             WindowCursorOptions(*s.root).SetDrawInClientAreaOnly(true);
             PlacePixels(*s.b, 350, 250, 450, 350);
         },
         380, 280, 1, L"b"},
        {"a clip that misses the window wholly",
         [](HitScene& s) {
             // a1 moves to (210, 10, 260, 60) on the screen, while a ends at x 110. The clipped
             // rectangle is empty, so (220, 30) goes to root although a1 covers it.
             WindowCursorOptions(*s.a).SetDrawInClientAreaOnly(true);
             PlacePixels(*s.a1, 200, 0, 250, 50);
         },
         220, 30, 1, L"root"},
    };
    for (const Case& c : cases)
    {
        HitScene scene;
        c.change(scene);
        EXPECT_EQ(scene.Hit(c.x, c.y, c.mode), c.expected) << c.what;
    }
}

TEST(GUIWindowHitTest, UserFocusParamsCombineTheirSearches)
{
    struct Case
    {
        bool all;
        bool invert;
        bool withSearches;
        bool allowed;
    };
    // With the searches "a" and "root", "every match" fails both windows and "one match" passes
    // both; without searches it is the other way round.
    const Case cases[] = {
        {true, false, false, true}, {false, false, false, false}, {true, true, false, false},
        {false, true, false, true}, {true, false, true, false},   {false, false, true, true},
        {true, true, true, true},   {false, true, true, false},
    };
    for (const Case& c : cases)
    {
        HitScene scene;
        // With no list added the window is allowed. That differs from a list without searches,
        // which refuses it when all and invert are both false.
        EXPECT_TRUE(scene.a->IsAllowedByUserFocusParams());
        auto list = std::make_shared<SearchWindowParamsList>();
        // Example with both flags true and both searches: a matches "a" but not "root", so "every
        // match" fails, and the inversion turns that into allowed.
        list->all = c.all;
        list->invert = c.invert;
        if (c.withSearches)
            list->params = {SearchWindowParams(L"a", true, false), SearchWindowParams(L"root", true, false)};
        scene.system.AddUserFocusParams(list);
        const std::string what = "AND " + std::to_string(c.all) + " INVERT " + std::to_string(c.invert) + " searches " +
                                 std::to_string(c.withSearches);
        EXPECT_EQ(scene.a->IsAllowedByUserFocusParams(), c.allowed) << what;
        EXPECT_EQ(scene.root->IsAllowedByUserFocusParams(), c.allowed) << what;
        // The list treats a and root alike, so when a is refused root cannot take the point either
        // and the result is no window.
        EXPECT_EQ(scene.Hit(105, 30, 1), c.allowed ? L"a" : L"") << what;
    }

    // A refused window passes the point on to its parent.
    HitScene scene;
    // The flags keep their defaults. With a single search, "every match" and "one match" give the
    // same answer, so the default of all does not matter here.
    auto onlyRoot = std::make_shared<SearchWindowParamsList>();
    onlyRoot->params = {SearchWindowParams(L"root", true, false)};
    scene.system.AddUserFocusParams(onlyRoot);
    EXPECT_EQ(scene.Hit(105, 30, 1), L"root");
    scene.system.ClearUserFocusParams();
    EXPECT_EQ(scene.Hit(105, 30, 1), L"a");
}

class GUIWindowPixelHitTest : public TextureTest
{
protected:
    // A 4 x 1 texture drawn over the window (0, 0, 40, 10): each texel covers 10 pixels.
    void Cover(GUIWindow& window, const std::shared_ptr<Texture2D>& texture)
    {
        // The hit test with pixel checks reads this cache, so filling it by hand stands in for
        // drawing the window.
        GUITextures::DrawCache& cache = window.GetCurrentState().GetTextures(GUITextureState::NORMAL).drawCache[0];
        SpriteQuad sprite;
        const cml::vector2f corners[] = {{0, 0}, {40, 0}, {0, 10}, {40, 10}};
        // Listed in the same corner order as the positions, so the texture runs unmirrored from
        // the upper-left to the lower-right corner.
        const cml::vector2f coords[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            sprite.vertices[i].position = corners[i];
            sprite.vertices[i].texCoord = coords[i];
        }
        sprite.texture = texture;
        cache.quads = {sprite};
        // Marks the cache as current, so that the hand-made quad counts as what the window shows.
        cache.dirty = false;
    }
};

TEST_F(GUIWindowPixelHitTest, OnlyTexelsThatShowAreHit)
{
    auto texture = MakeCreated(4, 1);
    ASSERT_TRUE(texture->Lock(texture->GetImageRect(), LockFlags::WRITE, 0));
    // Alpha decides, not colour: white with alpha 0 must be missed like black with alpha 0, while
    // an alpha of 1/255 is already enough for a hit.
    const ColorRGBA texels[] = {ColorRGBA(1, 1, 1, 0), ColorRGBA(1, 1, 1, 1.0f / 255.0f), ColorRGBA(1, 1, 1, 1),
                                ColorRGBA(0, 0, 0, 0)};
    for (int x = 0; x < 4; ++x)
        ASSERT_TRUE(texture->SetLockedTexel(texels[x], x, 0));
    ASSERT_TRUE(texture->Unlock(0));

    GUISystem system;
    system.SetScreenArea(GUITest::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    auto window = Reachable(L"pixels", 0, 0, 40, 10, &system);
    WindowCursorOptions(*window).SetCheckPixels(true);
    system.AddTopLevelWindow(window);
    // The result is not needed. The call comes before Cover so that anything it updates in the
    // window cannot disturb the cache filled afterwards.
    window->GetQuad();
    Cover(*window, texture);

    struct Case
    {
        int32_t x;
        bool hit;
    };
    // Each x is the middle of a texel: 15 of 40 pixels is 0.375 of the width, or 1.5 of 4 texels,
    // which is inside texel 1.
    for (const Case& c : {Case{5, false}, Case{15, true}, Case{25, true}, Case{35, false}})
    {
        std::shared_ptr<GUIWindow> out;
        EXPECT_EQ(bool(window->HitTestInScreen(out, c.x, 5, 1)), c.hit) << c.x;
    }

    // Without pixel checks the quad decides.
    WindowCursorOptions(*window).SetCheckPixels(false);
    std::shared_ptr<GUIWindow> out;
    // The same column was a miss above because its texel has alpha 0.
    EXPECT_TRUE(window->HitTestInScreen(out, 5, 5, 1));

    // Triangles are read the same way: one over the upper-left half of the window.
    WindowCursorOptions(*window).SetCheckPixels(true);
    GUITextures::DrawCache& cache = window->GetCurrentState().GetTextures(GUITextureState::NORMAL).drawCache[0];
    // Without this the quad would still cover the window and could answer in place of the
    // triangle.
    cache.quads.clear();
    SpriteTriangle triangle;
    const cml::vector2f corners[] = {{0, 0}, {40, 0}, {0, 10}};
    const cml::vector2f coords[] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i)
    {
        triangle.vertices[i].position = corners[i];
        triangle.vertices[i].texCoord = coords[i];
    }
    triangle.texture = texture;
    cache.triangles = {triangle};
    // At y 2 the slanted edge is at x 32, so 5 and 15 lie inside the triangle and 35 beyond it.
    // The miss at 5 therefore comes from its texel, not from the shape.
    for (const Case& c : {Case{5, false}, Case{15, true}, Case{35, false}})
        EXPECT_EQ(bool(window->HitTestInScreen(out, c.x, 2, 1)), c.hit) << "triangle " << c.x;
    // Cover replaces the quads but leaves the triangles alone, so they have to be removed here.
    cache.triangles.clear();

    // A texture whose texels cannot be read shows nothing to hit.
    Cover(*window, MakeTexture());
    // Column 25 was a hit with the readable texture, so the miss is due to the texture and not to
    // the point.
    EXPECT_FALSE(window->HitTestInScreen(out, 25, 5, 1));
}

namespace
{
    // A top-level window (100, 100, 200, 200) of its own GUI system, with a recording sound and a
    // cursor placed by hand.
    class GUIWindowEvents : public ::testing::Test
    {
    protected:
        // Each sound has its own name, so the recorded list tells which event played it.
        GUIWindowEvents()
        {
            system.SetScreenArea(GUITest::Rect(0.0f, 0.0f, 1.0f, 1.0f));
            window = Reachable(L"w", 100, 100, 200, 200, &system);
            system.AddTopLevelWindow(window);
            WindowCursorOptions(*window).SetSound(L"CLICK", GUISoundEvent::CLICK_ACTION1);
            WindowCursorOptions(*window).SetSound(L"RIGHT_CLICK", GUISoundEvent::CLICK_ACTION2);
            WindowCursorOptions(*window).SetSound(L"WHOOSH", GUISoundEvent::MOVE);
            // Presses farther than this from the border do not size the window: (199, 199) is
            // within reach of the corner at (200, 200), (150, 150) is not.
            WindowCursorOptions(*window).SetMaxSizerDist(5.0f);
            log.Listen(*window);
        }

        // Returns whether the press was taken. A false result does not mean that the window missed
        // it: a plain press is recorded but left for others.
        bool Press(float x, float y, CursorAction::Enumeration action = CursorAction::ACTION1)
        {
            cursor.SetPosition(cml::vector2f(x, y));
            GUICursorEventProcessed processed;
            window->SendCursorStart(cursor, action, processed);
            return processed.IsProcessed();
        }

        bool MoveTo(float x, float y)
        {
            cursor.SetPosition(cml::vector2f(x, y));
            GUICursorEventProcessed processed;
            window->SendCursorMove(cursor, cursor.GetPosition(), processed);
            return processed.IsProcessed();
        }

        // Returns the answer of SendCursorStop, which the tests read as "this release was a
        // click", and not the processed flag as Press and MoveTo do. The argument over says
        // whether the cursor is still over the window.
        bool Release(CursorAction::Enumeration action = CursorAction::ACTION1, bool over = true)
        {
            GUICursorEventProcessed processed;
            return window->SendCursorStop(cursor, action, processed, over);
        }

        int Count(const std::wstring& event) const
        {
            return int(std::count(log.events.begin(), log.events.end(), event));
        }

        // Reverse destruction matters for the order below: the log goes first, then the window
        // pointer, then the system.
        GUITest::RecordedSound sound;
        Cursor cursor;
        GUISystem system;
        std::shared_ptr<GUIWindow> window;
        GUITest::CursorLog log;
    };
}

TEST_F(GUIWindowEvents, ADragOnTheCornerResizesAndAPressInsideDoesNot)
{
    WindowCursorOptions(*window).SetMouseSize(true);
    EXPECT_TRUE(Press(199, 199)) << "a press that sizes is taken";
    EXPECT_EQ(window->GetDrawState().sizerRegion, 2);
    // The cursor travels by (30, 20), and the corner goes from (200, 200) to (230, 220). The
    // one-pixel gap between cursor and corner is kept, and the tolerance of half a pixel would
    // notice its loss.
    EXPECT_TRUE(MoveTo(229, 219));
    GUITest::ExpectQuadNear(window->GetQuad(), GUITest::Rect(100, 100, 230, 220), 0.5f);
    Release();
    EXPECT_EQ(Count(L"w clicked ACTION1"), 0) << "the release after a drag is no click";

    // After the resize the nearest border is 50 pixels away, so no sizing starts and the following
    // move must leave the rectangle as it is.
    EXPECT_FALSE(Press(150, 150)) << "a press inside a window that only sizes is not taken";
    EXPECT_EQ(window->GetDrawState().sizerRegion, 8);
    EXPECT_FALSE(MoveTo(170, 170));
    GUITest::ExpectQuadNear(window->GetQuad(), GUITest::Rect(100, 100, 230, 220), 0.5f);
}

TEST_F(GUIWindowEvents, AMovableWindowFollowsTheGrabbedSpot)
{
    WindowCursorOptions(*window).SetMouseMove(true);
    int moves = 0;
    cml::vector2f reported;
    // Writes through pointers to the test's locals, so both must be set before the first move is
    // reported.
    struct Listener : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onMoved(GUIWindow&, const cml::vector2f& v)
        {
            ++*count;
            *last = v;
            return 0;
        }
        int* count;
        cml::vector2f* last;
    } listener;
    listener.count = &moves;
    listener.last = &reported;
    window->Moved.connect(&listener, &Listener::onMoved);
    EXPECT_TRUE(Press(150, 150));
    EXPECT_TRUE(MoveTo(160, 145));
    // The rectangle shifts by the cursor's travel of (10, -5) and keeps its size.
    GUITest::ExpectQuadNear(window->GetQuad(), GUITest::Rect(110, 95, 210, 195), 0.5f);
    EXPECT_EQ(moves, 1);
    // The reported vector is the old position minus the new one: 150 - 160 and 150 - 145.
    EXPECT_EQ(reported, cml::vector2f(-10.0f, 5.0f));
    EXPECT_EQ(sound.Started(), std::vector<std::wstring>{L"WHOOSH"});
    // The cursor standing still on the grabbed spot moves nothing.
    EXPECT_FALSE(MoveTo(160, 145));
    EXPECT_EQ(moves, 1);
}

TEST_F(GUIWindowEvents, AReleaseIsAClickOnlyWhenQuickOverAndUndragged)
{
    struct Case
    {
        const char* what;
        bool useTimer;
        float held;
        bool focused;
        bool over;
        bool clicked;
    };
    const Case cases[] = {
        {"quick release over the focused window", true, 0.1f, true, true, true},
        {"held longer than the click time", true, 1.0f, true, true, false},
        {"held long without the click timer", false, 1.0f, true, true, true},
        {"released elsewhere", true, 0.1f, true, false, false},
        {"on a window that has neither focus nor input", true, 0.1f, false, true, false},
    };
    for (const Case& c : cases)
    {
        // The cases share one system and window, so the timer setting and the focus are set anew
        // for every case.
        system.GetProperties().useClickTimer = c.useTimer;
        std::shared_ptr<GUIWindow> answer;
        window->SetFocus(answer, c.focused);
        // Cleared after SetFocus, so whatever the focus change logs or plays is not counted for
        // the case.
        log.events.clear();
        sound.sound->waves.clear();
        Press(150, 150);
        // Written after the press to stand in for real waiting. The click time itself is not set
        // here: 0.1 has to lie below it and 1.0 above.
        window->GetDrawState().holdTime[CursorAction::ACTION1] = c.held;
        EXPECT_EQ(Release(CursorAction::ACTION1, c.over), c.clicked) << c.what;
        EXPECT_EQ(Count(L"w clicked ACTION1"), c.clicked ? 1 : 0) << c.what;
        EXPECT_EQ(sound.Started(), c.clicked ? std::vector<std::wstring>{L"CLICK"} : std::vector<std::wstring>{})
            << c.what;
        // The pressed state has to end with every release, including those that are no click.
        EXPECT_FALSE(window->GetDrawState().pressed[CursorAction::ACTION1]);
    }

    // The second action clicks with its own sound.
    sound.sound->waves.clear();
    std::shared_ptr<GUIWindow> answer;
    window->SetFocus(answer, true);
    Press(150, 150, CursorAction::ACTION2);
    // No hold time is written for this action, so the release counts as immediate while the click
    // timer is still on from the last case.
    EXPECT_TRUE(Release(CursorAction::ACTION2));
    EXPECT_EQ(Count(L"w clicked ACTION2"), 1);
    EXPECT_EQ(sound.Started(), std::vector<std::wstring>{L"RIGHT_CLICK"});
}

TEST_F(GUIWindowEvents, AClickQuerySlotSuppressesClickedButNotTheSound)
{
    struct Veto : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // The answer goes back through the reference; the return value does not carry it.
        int32_t onClick(GUIWindow&, const CursorAction::Enumeration&, bool& allowed)
        {
            allowed = false;
            return 0;
        }
    } veto;
    system.ClickSignal.connect(&veto, &Veto::onClick);
    std::shared_ptr<GUIWindow> answer;
    window->SetFocus(answer, true);
    Press(150, 150);
    // Still true: the return value tells that the release made a click, even though the veto keeps
    // it from the window's listeners.
    EXPECT_TRUE(Release());
    EXPECT_EQ(Count(L"w clicked ACTION1"), 0);
    EXPECT_EQ(sound.Started(), std::vector<std::wstring>{L"CLICK"});

    // A double-click start is vetoed the same way, and leaves no click behind it.
    system.DoubleClickSignal.connect(&veto, &Veto::onClick);
    GUICursorEventProcessed processed;
    window->SendCursorStartDBL(cursor, CursorAction::ACTION1, processed);
    // The raw double-click start is logged in spite of the veto; what is held back is the
    // doubleClicked event that would follow it.
    EXPECT_EQ(Count(L"w dbl ACTION1"), 1);
    EXPECT_EQ(Count(L"w doubleClicked ACTION1"), 0);
    EXPECT_FALSE(Release());
}

TEST_F(GUIWindowEvents, ATakenEventOnlyRecordsTheAncestors)
{
    // On the screen the child covers (110, 110, 150, 150), so the cursor at (130, 130) is in its
    // middle.
    auto child = Reachable(L"child", 10, 10, 50, 50);
    window->AddSubWindow(child);
    log.Listen(*child);

    struct Case
    {
        const char* what;
        bool childMoves;
        bool doubleClick;
        std::vector<std::wstring> events;
        bool parentSaw;
    };
    const Case cases[] = {
        {"a plain press reaches every ancestor", false, false, {L"child start ACTION1", L"w start ACTION1"}, true},
        {"a draggable window consumes its press", true, false, {L"child start ACTION1"}, false},
        {"a double-click start is consumed by the first window",
         false,
         true,
         {L"child dbl ACTION1", L"child doubleClicked ACTION1"},
         false},
    };
    for (const Case& c : cases)
    {
        // Set in both directions, because the child is shared and would otherwise stay draggable
        // in the double-click case.
        WindowCursorOptions(*child).SetMouseMove(c.childMoves);
        log.events.clear();
        cursor.SetPosition(cml::vector2f(130, 130));
        GUICursorEventProcessed processed;
        if (c.doubleClick)
            child->SendCursorStartDBL(cursor, CursorAction::ACTION1, processed);
        else
            child->SendCursorStart(cursor, CursorAction::ACTION1, processed);
        EXPECT_EQ(log.events, c.events) << c.what;
        // One entry for the child and one for its parent, even when the child took the event. This
        // must stop the test on failure, since the next checks index the second entry.
        ASSERT_EQ(processed.GetEntries().size(), 2u) << c.what;
        EXPECT_EQ(processed.GetEntries()[1].window, window) << c.what;
        EXPECT_FALSE(processed.GetEntries()[1].processed) << c.what;
        // An ancestor that only saw a taken event keeps its state.
        EXPECT_EQ(window->GetDrawState().pressed[CursorAction::ACTION1], c.parentSaw) << c.what;
        // No release is sent here, so the flag set by the plain press would otherwise carry over
        // and fail the next case.
        window->GetDrawState().pressed[CursorAction::ACTION1] = false;
    }
}
