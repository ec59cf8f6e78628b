/*
 * Lays out tutorial pages on a display of 1024 x 768 and checks the resulting rectangles, then
 * checks what a page darkens while it is shown. The layout tests replace the text measurement by a
 * fixed size, so the expected numbers follow from the XML options alone. A test builds a page from
 * XML, shows it, reads the box, the free space or the box's shape goal, and hides it again. The
 * pages work on the fixture's shared windows, so a goal changed by one page is still changed for
 * the next. The darkening tests fire a window's draw step themselves and read the pieces the
 * recording sprite collected.
 */
#include "DrawFixture.h"

#include "game/tutorial/TutorialPoint.h"

#include <cmath>

namespace TutorialTest
{
    namespace
    {
        // A page whose text measures as given, with its layout open to the test.
        class MeasuredPage : public Tutorial::TutorialPage
        {
        public:
            // The base is constructed before width and height are set, and a virtual call made
            // there would not reach the override below, so the given size counts only for layouts
            // after construction. Both references are copied into plain floats, which lets a
            // caller pass temporaries.
            MeasuredPage(Tutorial::TutorialManager* manager, const Engine::XML::Node& page, const float& width,
                         const float& height)
                : TutorialPage(manager, page), width(width), height(height)
            {
            }
            using TutorialPage::updateLayout;

        protected:
            // Starts at the origin, so the right and bottom edges are the text's width and height.
            Engine::RECTANGLE<float> measureText() override { return Engine::RECTANGLE<float>(0, 0, width, height); }

        private:
            float width;
            float height;
        };

        // The left half of the display is what the page points at.
        const std::wstring kLeftHalf = L"<POINT_TO><GOAL RELATIV=\"0.25 0.5\" RELATIV_AREA=\"0.5 1\"/></POINT_TO>";
    }

    class TutorialLayout : public DrawFixture
    {
    protected:
        // The size text becomes the attributes of the SIZE element, while inner is placed after it
        // as further child elements of the page. Unless told otherwise the text measures 100 x 50,
        // the base of the expected numbers below.
        std::unique_ptr<MeasuredPage> Make(const std::wstring& size, const std::wstring& inner = L"",
                                           const float& width = 100.0f, const float& height = 50.0f)
        {
            return std::make_unique<MeasuredPage>(manager.get(), Parse(Page(L"T", L"<SIZE " + size + L"/>" + inner)),
                                                  width, height);
        }

        // Returns a copy of the goal's quad, so a value kept from an earlier call stays as it was
        // when a later layout moves the goal.
        Engine::QUAD<float> ShapeP() { return Win(L"TUT_BOX")->GetShapeGoals()[L"P"]->GetRelativ(0); }
    };

    // The box's parent is the 1024 x 768 display.
    TEST_F(TutorialLayout, TheBoxGoesToTheLargestFreeSpaceAndShrinksToItsText)
    {
        struct Case
        {
            const wchar_t* name;
            std::wstring size;
            std::wstring inner;
            float left, top, right, bottom;
        };
        // Ratio 1 keeps the area of the text: 100 x 50 = 5000, so the square's side is the root of
        // 5000, about 70.7.
        const float side = std::sqrt(5000.0f);
        // With nothing pointed at, the box is centred on (512, 384). In the first case 100 + 32 =
        // 132 and 50 + 24 = 74, which gives 512 - 66 = 446 and 384 - 37 = 347. In the second, 0.1
        // of 1024 adds 102.4 to the width. kLeftHalf covers x from 0 to 512, so the free space is
        // the right half, centred on (768, 384). A minimum width of 0.9 is 921.6 pixels, so the
        // box runs from 768 - 460.8 = 307.2 to 1228.8, past the display's edge: the minimum is not
        // cut to the free space.
        const std::vector<Case> cases = {
            {L"centred", L"EXTRA_SIZE_ABS=\"32 24\"", L"", 446, 347, 578, 421},
            {L"relative extra", L"EXTRA_SIZE_REL=\"0.1 0\"", L"", 410.8f, 359, 613.2f, 409},
            {L"ratio 2 keeps 100 x 50", L"SIZE_VERH=\"2\"", L"", 462, 359, 562, 409},
            {L"ratio 1 squares", L"SIZE_VERH=\"1\"", L"", 512 - side / 2, 384 - side / 2, 512 + side / 2,
             384 + side / 2},
            // The minimum grows the box over what the page points at.
            {L"minimum", L"MIN_SIZE_REL=\"0.5 0.5\"", kLeftHalf, 512, 192, 1024, 576},
            {L"minimum over", L"MIN_SIZE_REL=\"0.9 0.5\"", kLeftHalf, 307.2f, 192, 1228.8f, 576},
            {L"beside the highlighted half", L"", kLeftHalf, 718, 359, 818, 409},
            // Text larger than the free space gets the free space.
            {L"too large", L"EXTRA_SIZE_ABS=\"2000 2000\"", kLeftHalf, 512, 0, 1024, 768},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
            const auto page = Make(c.size, c.inner);
            page->Show();
            ExpectRect(page->GetBoxQuad().GetBoundingRect(), c.left, c.top, c.right, c.bottom, 0.05f);
            // The next case shows another page in the same TUT_BOX, so this one has to let go of
            // it first.
            page->Hide();
        }
    }

    TEST_F(TutorialLayout, TheSizeOptionsMoveOrResizeTheShapeGoal)
    {
        // The box of 132 x 74 pixels in the middle, relative to the display.
        const float l = 446.0f / 1024, t = 347.0f / 768, r = 578.0f / 1024, b = 421.0f / 768;
        struct Case
        {
            const wchar_t* options;
            const wchar_t* anchor;
            float left, top, right, bottom;
        };
        // With both options the goal becomes the box. With CHANGE_POSITION alone it keeps its size
        // of 1 x 1 and its anchor point lands on the same point of the box: anchor 1 1 puts the
        // lower right corners together. With CHANGE_SIZE alone it takes the box's size, 132 / 1024
        // by 74 / 768, and its own anchor point stays where it was, the middle for 0.5 0.5. An
        // option repeated later with an exclamation mark is taken back, so the last case leaves
        // the goal untouched.
        const Case cases[] = {
            {L"CHANGE_POSITION CHANGE_SIZE", L"0 0", l, t, r, b},
            {L"CHANGE_POSITION", L"0 0", l, t, l + 1, t + 1},
            {L"CHANGE_POSITION", L"1 1", r - 1, b - 1, r, b},
            {L"CHANGE_SIZE", L"0.5 0.5", 0.5f - (r - l) / 2, 0.5f - (b - t) / 2, 0.5f + (r - l) / 2,
             0.5f + (b - t) / 2},
            {L"CHANGE_SIZE", L"0 0", 0, 0, r - l, b - t},
            {L"CHANGE_POSITION CHANGE_SIZE !CHANGE_POSITION !CHANGE_SIZE", L"0 0", 0, 0, 1, 1},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.options, c.options + wcslen(c.options)));
            // The case before has already rewritten this goal. Each case must start from the full
            // area, because an option that is absent keeps that part of the old quad.
            Win(L"TUT_BOX")
                ->GetShapeGoals()[L"P"]
                ->SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0, 0, 1, 1)));
            const auto page = Make(std::wstring(L"EXTRA_SIZE_ABS=\"32 24\" SHAPE_TO_CHANGE=\"P\" SIZE_OPTIONS=\"") +
                                   c.options + L"\" ANCHOR_REL=\"" + c.anchor + L"\"");
            page->Show();
            // The values are fractions of the display, so the tolerance is about half a pixel:
            // 0.0005 x 1024 = 0.512.
            ExpectRect(ShapeP().GetBoundingRect(), c.left, c.top, c.right, c.bottom, 0.0005f);
            page->Hide();
        }
    }

    TEST_F(TutorialLayout, ALayoutWithUnchangedAreasStillAppliesTheOptionsAndTheBlend)
    {
        const auto page =
            Make(L"EXTRA_SIZE_ABS=\"32 24\" SHAPE_TO_CHANGE=\"P\" SIZE_OPTIONS=\"CHANGE_POSITION CHANGE_SIZE\"");
        page->Show();
        const Engine::QUAD<float> laid = ShapeP();
        const std::shared_ptr<Engine::GUIWindow> box = Win(L"TUT_BOX");
        // Undoes both results of the first layout, the shape goal here and the blend below, while
        // the text, the goals and the display stay the same.
        box->GetShapeGoals()[L"P"]->SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0, 0, 1, 1)));
        Engine::GUIWindow::BlendToAnimGoalParams away(L"ANI_OFF", 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
        box->BlendToAnimGoal(away);
        // Guards the last check: had the box never left ANI_ON, that check would pass without a
        // new blend.
        ASSERT_EQ(box->GetCurrentGoalName(), L"ANI_OFF");
        // Called directly, since no window has moved and nothing else would ask for a layout here.
        page->updateLayout(false);
        EXPECT_EQ(ShapeP(), laid);
        EXPECT_EQ(box->GetCurrentGoalName(), L"ANI_ON") << "the blend is issued again";
    }

    // A goal window that moves makes the page lay out again: on the next frame, then at most every
    // 0.2 s, and only with CONTINUOUS_CHECK.
    TEST_F(TutorialLayout, MovingGoalsLayOutAgainAtMostEveryFifthOfASecond)
    {
        const std::wstring arrow = L"<POINT_TO><GOAL GUIWINDOW=\"NEXT_WIN\" RELATIV=\"0.5\"/></POINT_TO>";
        // Without CONTINUOUS_CHECK the same signal from the same goal window must leave the page
        // clean.
        const auto still = Make(L"", arrow);
        still->Show();
        const std::shared_ptr<Engine::GUIWindow> target = Win(L"NEXT_WIN");
        target->QuadChanged.emit(*target);
        EXPECT_FALSE(still->IsLayoutDirty());
        still->Hide();

        const auto page = Make(L"SIZE_OPTIONS=\"CONTINUOUS_CHECK\"", arrow);
        page->Show();
        const float before = page->GetLastFreeRect().left;
        // The new place changes the free space around the goal, which the comparison with the old
        // left edge relies on. The signal is then emitted by hand.
        Place(L"NEXT_WIN", Engine::RECTANGLE<float>(700.0f, 200.0f, 900.0f, 300.0f));
        target->QuadChanged.emit(*target);
        EXPECT_TRUE(page->IsLayoutDirty());
        page->Update(0.016f);
        EXPECT_FALSE(page->IsLayoutDirty()) << "the first request is served on the next frame";
        EXPECT_NE(page->GetLastFreeRect().left, before);
        // The last layout was just now, so this request has to wait. After 0.1 s it is still
        // pending, and the second 0.1 s completes the 0.2 s and serves it: a request that comes
        // too early is delayed, not dropped.
        target->QuadChanged.emit(*target);
        page->Update(0.1f);
        EXPECT_TRUE(page->IsLayoutDirty());
        page->Update(0.1f);
        EXPECT_FALSE(page->IsLayoutDirty());
        page->Hide();
        target->QuadChanged.emit(*target);
        EXPECT_FALSE(page->IsLayoutDirty()) << "a hidden page does not listen";
    }

    class TutorialDarkening : public DrawFixture
    {
    protected:
        // A page pointing at NEXT_WIN at (100, 200)-(300, 300), darkened in PREV_WIN's draw step.
        std::unique_ptr<Tutorial::TutorialPage> Make(const std::wstring& darken)
        {
            return std::make_unique<Tutorial::TutorialPage>(
                manager.get(),
                Parse(Page(L"T", L"<DARKEN DRAW_ON_GUIWINDOW=\"PREV_WIN\" ANIMATION=\"TEST_DARK\" " + darken + L"/>" +
                                     Arrow(L"RELATIV=\"0\"", L"GUIWINDOW=\"NEXT_WIN\" RELATIV=\"0.5\"", L""))));
        }

        // Clears the recorded pieces first, so they belong to this one draw step. The result is
        // the handled flag: true tells the window that its own drawing of the step has been taken
        // over.
        bool Draw()
        {
            sprite.pieces.clear();
            const std::shared_ptr<Engine::GUIWindow> window = Win(L"PREV_WIN");
            return window->EmitDrawStep(Engine::GUIDrawStep::PRE_SUBWINDOWS);
        }
    };

    TEST_F(TutorialDarkening, TheScreenDarkensAroundTheHighlightedArea)
    {
        const auto page = Make(L"COLOR=\"A128\"");
        page->Show();
        EXPECT_FALSE(Draw()) << "holes are left: nothing is drawn again";
        ASSERT_FALSE(sprite.pieces.empty());
        const Engine::RECTANGLE<float> hole(100.0f, 200.0f, 300.0f, 300.0f);
        // The hole is 200 x 100, so the pieces must add up to 786432 - 20000 = 766432. The sum
        // alone would accept a piece lying in the hole if another spot were left out, hence the
        // overlap check for each piece as well.
        float area = 0.0f;
        for (const RecordingSprite::Piece& piece : sprite.pieces)
        {
            const Engine::RECTANGLE<float> rect = piece.quad.GetBoundingRect();
            area += rect.GetArea();
            EXPECT_FALSE(rect.Overlaps(hole))
                << rect.left << " " << rect.top << " " << rect.right << " " << rect.bottom;
            EXPECT_NEAR(piece.color.a, 128.0f / 255.0f, 0.01f);
        }
        EXPECT_NEAR(area, 1024.0f * 768.0f - hole.GetArea(), 1.0f) << "the rest of the screen, once";

        // The darkening belongs to PRE_SUBWINDOWS alone, so another step of the same window stays
        // unhandled.
        EXPECT_FALSE(Win(L"PREV_WIN")->EmitDrawStep(Engine::GUIDrawStep::POST_SUBWINDOWS));
        page->Hide();
        EXPECT_FALSE(Draw());
        EXPECT_TRUE(sprite.pieces.empty()) << "a hidden page darkens nothing";
    }

    TEST_F(TutorialDarkening, WithRedrawTheWholeScreenDarkensAndTheGoalWindowsComeOnTop)
    {
        struct Case
        {
            const wchar_t* darken;
            size_t pieces;
        };
        const Case cases[] = {
            {L"COLOR=\"A128\" USE_REDRAW=\"1\"", 1u},
            // Without a colour its alpha is 0: nothing darkens, the goal windows are still drawn.
            {L"USE_REDRAW=\"1\"", 0u},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.darken, c.darken + wcslen(c.darken)));
            const auto page = Make(c.darken);
            page->Show();
            EXPECT_TRUE(Draw()) << "the handled flag is set";
            // Has to be fatal, because the first piece is read next when one is expected.
            ASSERT_EQ(sprite.pieces.size(), c.pieces);
            if (c.pieces)
                ExpectRect(sprite.pieces[0].quad.GetBoundingRect(), 0, 0, 1024, 768);
            page->Hide();
        }
        // With neither colour nor redraw the step is left to the window. This differs from the
        // second case above, where nothing darkens either but the flag is set.
        const auto none = Make(L"");
        none->Show();
        EXPECT_FALSE(Draw());
        EXPECT_TRUE(sprite.pieces.empty());
    }
}
