/*
 * Checks where tutorial points and arrows land on the display, from XML attributes through to the
 * rectangles and quads that come out. Small builders turn markup into a point or an arrow; a test
 * then reads its position and area, or updates and draws the arrow and looks at the pieces
 * recorded by the fixture's sprite. Those pieces pile up from draw to draw, so a test that draws
 * repeatedly clears them in between. An arrow's time adds up over its updates, which makes the
 * order of steps part of the expected numbers.
 */
#include "DrawFixture.h"

#include "game/tutorial/TutorialPoint.h"

#include <cmath>

namespace TutorialTest
{
    namespace
    {
        // The null manager is enough for a point that names no template; the template test at the
        // end passes a real one.
        std::shared_ptr<Tutorial::TutorialPoint> Point(const std::wstring& attributes)
        {
            return std::make_shared<Tutorial::TutorialPoint>(nullptr, Parse(L"<GOAL " + attributes + L"/>"));
        }

        // Takes the whole element, unlike Point, because an arrow is put together from the child
        // elements START, GOAL and PFEIL.
        std::shared_ptr<Tutorial::TutorialPointTo> PointTo(const std::wstring& element)
        {
            return std::make_shared<Tutorial::TutorialPointTo>(nullptr, Parse(element));
        }
    }

    using TutorialPoints = DrawFixture;

    // The window NEXT_WIN stands at (100, 200)-(300, 300) on a 1024 x 768 display.
    TEST_F(TutorialPoints, PositionAndAreaFollowTheWindowOrTheDisplay)
    {
        // The expected position comes first, then the edges of the area, all in display pixels.
        struct Case
        {
            const wchar_t* attributes;
            float x, y;
            float left, top, right, bottom;
        };
        // The position is the window's corner plus RELATIV times its size plus ABSOLUT: 100 + 0.5
        // * 200 = 200 and 200 + 0.5 * 100 = 250 in the first case. RELATIV_AREA and ABSOLUT_AREA
        // add up to the size of the area: 0.5 * 200 + 20 = 120 by 0.5 * 100 + 10 = 60 around (150,
        // 250) gives 90 to 210 and 220 to 280. In the last case one infinite number discards its
        // whole pair, so the finite 5 moves nothing either.
        const Case cases[] = {
            // The area defaults to the whole window around RELATIV.
            {L"GUIWINDOW=\"NEXT_WIN\" RELATIV=\"0.5\"", 200, 250, 100, 200, 300, 300},
            {L"GUIWINDOW=\"NEXT_WIN\" RELATIV=\"0.5\" RELATIV_AREA_CENTER=\"0 0\"", 200, 250, 0, 150, 200, 250},
            // A single ABSOLUT value moves right only; it also shifts the area.
            {L"GUIWINDOW=\"NEXT_WIN\" ABSOLUT=\"10\"", 110, 200, 10, 150, 210, 250},
            {L"GUIWINDOW=\"NEXT_WIN\" RELATIV=\"0.25 0.5\" RELATIV_AREA=\"0.5\" ABSOLUT_AREA=\"20 10\"", 150, 250, 90,
             220, 210, 280},
            {L"RELATIV=\"0.5\"", 512, 384, 0, 0, 1024, 768},
            // Without a window ABSOLUT counts twice in the area: in the centre and as its offset.
            {L"RELATIV=\"0.5\" ABSOLUT=\"10 20\" RELATIV_AREA=\"0\"", 522, 404, 532, 424, 532, 424},
            // A window that is not there makes the point relative to the display.
            {L"GUIWINDOW=\"NO_SUCH\" RELATIV=\"0.25\" RELATIV_AREA=\"0.5\"", 256, 192, 0, 0, 512, 384},
            // Numbers that are not finite keep the defaults.
            {L"GUIWINDOW=\"NEXT_WIN\" RELATIV=\"1e999\" ABSOLUT=\"5 1e999\"", 100, 200, 0, 150, 200, 250},
        };
        for (const Case& c : cases)
        {
            // Narrowing character by character works because the attributes are plain ASCII.
            SCOPED_TRACE(std::string(c.attributes, c.attributes + wcslen(c.attributes)));
            const auto point = Point(c.attributes);
            const cml::vector2f p = point->GetPosition();
            EXPECT_NEAR(p[0], c.x, 0.01f);
            EXPECT_NEAR(p[1], c.y, 0.01f);
            ExpectRect(point->GetRect(), c.left, c.top, c.right, c.bottom);
        }
    }

    TEST_F(TutorialPoints, SlotsOfTheSignalsChangeWhatTheCallerGets)
    {
        // The slots write through their reference parameters, which is how a listener alters the
        // result before the caller receives it.
        struct Shift : SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
            int32_t onPosition(const Tutorial::TutorialPoint&, cml::vector2f& p)
            {
                p[0] += 1.0f;
                return 0;
            }
            int32_t onRect(const Tutorial::TutorialPoint&, Engine::RECTANGLE<float>& r)
            {
                r.right += 5.0f;
                return 0;
            }
        } shift;
        // Declared after shift and so destroyed before it: the slots' object outlives the signals
        // that call it.
        const auto point = Point(L"GUIWINDOW=\"NEXT_WIN\" RELATIV=\"0.5\"");
        point->PositionComputed.connect(&shift, &Shift::onPosition);
        point->RectComputed.connect(&shift, &Shift::onRect);
        // The unshifted values are 200 for the position and 300 for the right edge, so each slot's
        // addition shows up exactly once.
        EXPECT_NEAR(point->GetPosition()[0], 201.0f, 0.01f);
        EXPECT_NEAR(point->GetRect().right, 305.0f, 0.01f);
    }

    // A screen rebuilt while a page stands: the point leaves the old window and joins the new one
    // of the same name when it connects again.
    TEST_F(TutorialPoints, APointReconnectedFollowsTheWindowThatNowHasItsName)
    {
        // Only the goal names a window. A start on the same window could report the change as well
        // and blur the count.
        const auto arrow = PointTo(Arrow(L"RELATIV=\"0\"", L"GUIWINDOW=\"NEXT_WIN\" RELATIV=\"0.5\"", L""));
        int changes = 0;
        struct Counter : SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
            int* count;
            int32_t onChanged()
            {
                ++*count;
                return 0;
            }
        } counter;
        counter.count = &changes;
        arrow->Changed.connect(&counter, &Counter::onChanged);
        arrow->ConnectWindows(true);
        const std::shared_ptr<Engine::GUIWindow> old = Win(L"NEXT_WIN");
        // Emitting the signal by hand reports a change without having to move the window.
        old->QuadChanged.emit(*old);
        EXPECT_EQ(changes, 1) << "the goal's window reports through the arrow";

        // The old window leaves before its namesake is added, so a lookup by name can find just
        // one of them.
        ASSERT_TRUE(gui->RemoveTopLevelWindow(old));
        auto replacement = std::make_shared<Engine::GUIWindow>();
        replacement->SetSharedPtr(replacement);
        replacement->SetName(L"NEXT_WIN");
        ASSERT_TRUE(gui->AddTopLevelWindow(replacement));
        // The arrow is still connected to the old window here. The count of 1 checked below
        // therefore also shows that placing the replacement did not reach it.
        Place(L"NEXT_WIN", Engine::RECTANGLE<float>(500.0f, 100.0f, 700.0f, 200.0f));
        arrow->ConnectWindows(false);
        old->QuadChanged.emit(*old);
        EXPECT_EQ(changes, 1) << "a disconnected point hears nothing";
        arrow->ConnectWindows(true);
        // A goal at the middle with the default area covers its whole window, so this rectangle
        // tells which window the point has found.
        ExpectRect(arrow->GetGoalRect(), 500, 100, 700, 200);
        // Both windows emit, and the count may rise by one only, from 1 to 2.
        replacement->QuadChanged.emit(*replacement);
        old->QuadChanged.emit(*old);
        EXPECT_EQ(changes, 2) << "only the new window is heard";
    }

    // Horizontal arrows from (100, 400) to (300, 400) on the display; the arrow's frame is 64 x 32.
    TEST_F(TutorialPoints, ArrowsSlideAndPulseAsTheirSettingsSay)
    {
        // With no window named and RELATIV at 0, ABSOLUT is simply a place on the display.
        const std::wstring start = L"RELATIV=\"0\" ABSOLUT=\"100 400\"";
        const std::wstring goal = L"RELATIV=\"0\" ABSOLUT=\"300 400\"";
        // The time is added to what earlier steps of the case have used up; the rectangle is the
        // arrow's bounding box after that update.
        struct Step
        {
            float dt;
            float left, top, right, bottom;
        };
        struct Case
        {
            const wchar_t* name;
            const wchar_t* arrow;
            std::vector<Step> steps;
        };
        // Widths lie evenly around y = 400: 38.4 gives 380.8 to 419.2, and with SIZE_ABS added
        // 48.4 gives 375.8 to 424.2. In "slide", 0.25 s at speed 2 is half a move, so 10 of the 20
        // pixels, away from the goal. MOVE_MAX_REL 0.5 is half of the arrow's 200 pixels. Wobbling
        // at width 20 starts from a length of 40: factor 0.8 gives 32, so 268 to 300, and 1.2
        // gives 48, so 252 to 300. The second pair of factors scales the width, 0.5 to 10 and 2 to
        // 40.
        const std::vector<Case> cases = {
            // 5 % of the smaller side of 1024 x 768 is 38.4 pixels wide.
            {L"relative width", L"SIZE_REL=\"0.05\"", {{0.0f, 100, 380.8f, 300, 419.2f}}},
            {L"both widths", L"SIZE_REL=\"0.05\" SIZE_ABS=\"10\"", {{0.0f, 100, 375.8f, 300, 424.2f}}},
            // Two moves a second over 20 pixels: back at 0.5 s, home again at 1 s.
            {L"slide",
             L"SIZE_ABS=\"20\" MOVE_PFEIL=\"1\" MOVE_SPEED=\"2\" MOVE_MAX_ABS=\"20\"",
             {{0.25f, 90, 390, 290, 410},
              {0.25f, 80, 390, 280, 410},
              {0.25f, 90, 390, 290, 410},
              {0.25f, 100, 390, 300, 410}}},
            {L"relative slide",
             L"SIZE_ABS=\"20\" MOVE_PFEIL=\"1\" MOVE_SPEED=\"1\" MOVE_MAX_REL=\"0.5\"",
             {{1.0f, 0, 390, 200, 410}}},
            {L"speed 0 stands",
             L"SIZE_ABS=\"20\" MOVE_PFEIL=\"1\" MOVE_SPEED=\"0\" MOVE_MAX_ABS=\"20\"",
             {{0.5f, 100, 390, 300, 410}}},
            // A negative speed turns at the first update and then moves back from the goal.
            {L"negative speed",
             L"SIZE_ABS=\"20\" MOVE_PFEIL=\"1\" MOVE_SPEED=\"-1\" MOVE_MAX_ABS=\"20\"",
             {{0.1f, 100, 390, 300, 410}, {0.5f, 90, 390, 290, 410}}},
            // Pulsing: the length swings between 0.8 and 1.2 times twice the width (the frame's
            // proportion), the width stays; the arrow ends at the goal.
            {L"wobble",
             L"SIZE_ABS=\"20\" WOBBLE=\"1\" WOBBLE_FAKTOR=\"1.2 0.8\"",
             {{0.0f, 268, 390, 300, 410}, {0.5f, 252, 390, 300, 410}, {0.5f, 268, 390, 300, 410}}},
            {L"wobble width",
             L"SIZE_ABS=\"20\" WOBBLE=\"1\" WOBBLE_FAKTOR=\"1 1 2 0.5\"",
             {{0.0f, 260, 395, 300, 405}, {0.5f, 260, 380, 300, 420}}},
            // Values past the fourth are ignored.
            {L"six factors",
             L"SIZE_ABS=\"20\" WOBBLE=\"1\" WOBBLE_FAKTOR=\"1 1 2 0.5 9 9\"",
             {{0.5f, 260, 380, 300, 420}}},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
            // A new arrow for each case starts its time at zero, while the steps inside a case
            // share it.
            const auto arrow = PointTo(Arrow(start, goal, c.arrow));
            for (const Step& step : c.steps)
            {
                arrow->Update(step.dt);
                // The sprite belongs to the fixture and still holds the piece of the step before;
                // without this the count of one would fail from the second draw on.
                sprite.pieces.clear();
                arrow->Draw(*Win(L"TUT_BOX"));
                ASSERT_EQ(sprite.pieces.size(), 1u);
                ExpectRect(sprite.pieces[0].quad.GetBoundingRect(), step.left, step.top, step.right, step.bottom,
                           0.05f);
            }
        }
    }

    TEST_F(TutorialPoints, ArrowsPointAlongTheirDirectionInTheWindowsAlpha)
    {
        const auto arrow = PointTo(
            Arrow(L"RELATIV=\"0\" ABSOLUT=\"200 100\"", L"RELATIV=\"0\" ABSOLUT=\"200 300\"", L"SIZE_ABS=\"20\""));
        const std::shared_ptr<Engine::GUIWindow> box = Win(L"TUT_BOX");
        box->GetCurrentState().options.SetAlpha(0.5f);
        // The alpha was set in the window's state only, so the window has to take the state over
        // before the arrow is drawn with it.
        box->InvalidateFromState();
        arrow->Draw(*box);
        ASSERT_EQ(sprite.pieces.size(), 1u);
        // The corners P0 and P3 lie half a width, 10 pixels, to either side of the arrow's axis.
        // Their mean is the point on the axis, which the test can compare with the start; P1 and
        // P2 do the same for the goal.
        const Engine::QUAD<float>& quad = sprite.pieces[0].quad;
        // The frame's left edge lies at the start, its right edge at the goal.
        EXPECT_NEAR((quad.P0[0] + quad.P3[0]) * 0.5f, 200.0f, 0.01f);
        EXPECT_NEAR((quad.P0[1] + quad.P3[1]) * 0.5f, 100.0f, 0.01f);
        EXPECT_NEAR((quad.P1[0] + quad.P2[0]) * 0.5f, 200.0f, 0.01f);
        EXPECT_NEAR((quad.P1[1] + quad.P2[1]) * 0.5f, 300.0f, 0.01f);
        // The window's alpha reaches the piece, while the colour itself stays at full strength.
        EXPECT_NEAR(sprite.pieces[0].color.a, 0.5f, 0.01f);
        EXPECT_EQ(sprite.pieces[0].color.r, 1.0f);
    }

    TEST_F(TutorialPoints, ArrowsWithoutALengthOrAPartDrawNothing)
    {
        const std::wstring at = L"RELATIV=\"0.5\"";
        // In order: start and goal in one place, the same with a wobble, whose length comes from
        // the width but which still has no direction, an arrow switched off by SHOW, one without a
        // goal, and one whose animation does not exist.
        const std::wstring elements[] = {
            Arrow(at, at, L"SIZE_ABS=\"20\""),
            Arrow(at, at, L"SIZE_ABS=\"20\" WOBBLE=\"1\""),
            Arrow(at, L"RELATIV=\"0\"", L"SIZE_ABS=\"20\" SHOW=\"0\""),
            L"<POINT_TO><START RELATIV=\"0\"/><PFEIL ANIMATION=\"TEST_ARROW\"/></POINT_TO>",
            L"<POINT_TO><START RELATIV=\"0\"/><GOAL RELATIV=\"1\"/><PFEIL ANIMATION=\"NO_SUCH\"/></POINT_TO>",
        };
        for (const std::wstring& element : elements)
        {
            const auto arrow = PointTo(element);
            arrow->Update(0.3f);
            arrow->Draw(*Win(L"TUT_BOX"));
        }
        // Looked at once after the loop, so a single piece from any of the elements fails the
        // test.
        EXPECT_TRUE(sprite.pieces.empty());
        EXPECT_EQ(PointTo(elements[3])->GetGoalRect().GetArea(), 0.0f) << "no goal highlights nothing";
    }

    TEST_F(TutorialPoints, TemplatesGiveArrowsTheirSettingsAndNewPoints)
    {
        Load(L"<PREFAB><POINTS><POINT NAME=\"MID\" GUIWINDOW=\"NEXT_WIN\" RELATIV=\"0.5\"/></POINTS>"
             L"<POINT_TOS><POINT_TO NAME=\"DOWN\"><START RELATIV=\"0\"/><GOAL PREFAB=\"MID\"/>"
             L"<PFEIL ANIMATION=\"TEST_ARROW\" SIZE_ABS=\"20\" MOVE_PFEIL=\"1\" MOVE_MAX_ABS=\"20\"/></POINT_TO>"
             L"</POINT_TOS></PREFAB>");
        // The copy brings its own START, which replaces the template's; GOAL and PFEIL are left to
        // the template.
        const auto copy = std::make_shared<Tutorial::TutorialPointTo>(
            manager.get(), Parse(L"<POINT_TO PREFAB=\"DOWN\"><START RELATIV=\"0\" ABSOLUT=\"200 100\"/></POINT_TO>"));
        ASSERT_TRUE(copy->GetGoal());
        // Sharing the template's goal would tie every copy to one point and its window connection.
        EXPECT_NE(copy->GetGoal(), manager->GetPointToPrefab(L"DOWN")->GetGoal()) << "a point of its own";
        ExpectRect(copy->GetGoalRect(), 100, 200, 300, 300);
        EXPECT_TRUE(copy->IsMoving());
        copy->Draw(*Win(L"TUT_BOX"));
        ASSERT_EQ(sprite.pieces.size(), 1u);
        // The arrow counts as moving but has had no update, so it has not slid yet. It runs from
        // (200, 100) to the window's middle at (200, 250) and is 20 wide, hence 190 to 210.
        ExpectRect(sprite.pieces[0].quad.GetBoundingRect(), 190, 100, 210, 250);
    }
}
