/*
 * Checks how the table camera fits the cards' rectangle into its window, and how it converts
 * points between screen and table. The helpers build a window with a known screen rectangle and
 * bring a camera through its start-up order, after which the tests read zoom and offsets directly.
 * A screen position is the table position times zoom plus offset, and the expected numbers follow
 * from that.
 */
#include "game/solitaire/table/Camera.h"

#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // A window whose quad is the screen rectangle given.
    std::shared_ptr<Engine::GUIWindow> CameraWindow(float left, float top, float right, float bottom)
    {
        auto window = std::make_shared<Engine::GUIWindow>();
        window->SetSharedPtr(window);
        Engine::GUIShape& shape = window->GetCurrentState().shape;
        // With the relative part at zero the absolute rectangle alone gives the quad, so the
        // numbers in the tests are screen pixels.
        shape.SetRelativ(Engine::QUAD<float>(Engine::RECTANGLE<float>(0.0f, 0.0f, 0.0f, 0.0f)));
        shape.SetAbsolut(Engine::QUAD<float>(Engine::RECTANGLE<float>(left, top, right, bottom)));
        window->InvalidateFromState();
        return window;
    }

    // A camera set up as a game starts: inactive on its window, then active with the cards
    // given, and a frame's SetWindow that applies the fitted view.
    std::unique_ptr<Solitaire::Camera> Fitted(std::shared_ptr<Engine::GUIWindow> window, const float (&cards)[4],
                                              bool alignTop = false)
    {
        auto camera = std::make_unique<Solitaire::Camera>(10.0f, 1.0f);
        // The first window is set while the camera is inactive, so no fit happens before the cards
        // are known. alignTop has to be set before the fit as well, because the fit uses it.
        camera->active = false;
        camera->SetWindow(std::move(window));
        camera->active = true;
        camera->alignTop = alignTop;
        camera->SetCardsRect(cards);
        camera->SetWindow(camera->GetWindow());
        return camera;
    }
}

TEST(Camera, WithoutAWindowOrWhileInactiveTargetsAreSetAsAsked)
{
    // With a time factor of 0 the value jumps to the target at once, so value and to agree.
    Solitaire::Camera loose(10.0f, 1.0f);
    EXPECT_TRUE(loose.SetOffsetX(5.0f, 0.0f));
    EXPECT_EQ(loose.offsetX.to, 5.0f);
    EXPECT_EQ(loose.offsetX.value, 5.0f);
    loose.SetZoom(3.0f, 0.0f);
    // Zoom never goes above 1, and the lower bound is the smallest normal positive float, so it
    // never becomes 0.
    EXPECT_EQ(loose.zoom.value, 1.0f);
    loose.SetZoom(0.0f, 0.0f);
    EXPECT_EQ(loose.zoom.value, std::numeric_limits<float>::min());

    Solitaire::Camera inactive(10.0f, 1.0f);
    inactive.active = false;
    inactive.SetWindow(CameraWindow(0, 0, 1000, 500));
    // An active camera would fit these cards with zoom 0.5 and offset 125; the inactive one keeps
    // what it was told.
    const float cards[4] = {0, 0, 2000, 500};
    inactive.SetCardsRect(cards);
    inactive.SetOffsetY(-7.0f, 0.0f);
    EXPECT_EQ(inactive.offsetY.value, -7.0f);
    EXPECT_EQ(inactive.zoom.value, 1.0f);

    // A positive time factor starts a move instead of jumping.
    EXPECT_FALSE(loose.SetOffsetX(5.05f, 1.0f));
    // A change of 0.05 is too small to start a move and returns false, while 0.5 starts one. The
    // target changes at once, the value stays at 5 until the camera is advanced, and the speed is
    // the first constructor argument.
    EXPECT_TRUE(loose.SetOffsetX(5.5f, 1.0f));
    EXPECT_EQ(loose.offsetX.to, 5.5f);
    EXPECT_EQ(loose.offsetX.value, 5.0f);
    EXPECT_EQ(loose.offsetX.speed, 10.0f);
}

TEST(Camera, TheCardsFillTheWindowOrStandCentredInIt)
{
    // Worked example for the first row: zoom is 1000 / 2000 = 0.5, the cards are then 250 high,
    // and (500 - 250) / 2 = 125 centres them. In the row away from the origin the left edge gives
    // 100 - (-100 * 0.5) = 150.
    const struct
    {
        const char* name;
        float window[4];
        float cards[4];
        float zoom;
        float offsetX;
        float offsetY;
    } cases[] = {
        {"wide cards fill the width", {0, 0, 1000, 500}, {0, 0, 2000, 500}, 0.5f, 0.0f, 125.0f},
        {"in a tall window too", {0, 0, 1000, 2000}, {0, 0, 2000, 500}, 0.5f, 0.0f, 875.0f},
        {"small cards keep zoom 1, centred", {0, 0, 1000, 500}, {0, 0, 200, 100}, 1.0f, 400.0f, 200.0f},
        {"a window away from the origin", {100, 50, 1100, 550}, {-100, 0, 1900, 500}, 0.5f, 150.0f, 175.0f},
        {"no cards to fit: the view stays", {0, 0, 1000, 500}, {0, 0, 0, 0}, 1.0f, 0.0f, 0.0f},
        {"no window to fit in: the view stays", {0, 0, 0, 500}, {0, 0, 2000, 500}, 1.0f, 0.0f, 0.0f},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        const auto camera =
            Fitted(CameraWindow(test.window[0], test.window[1], test.window[2], test.window[3]), test.cards);
        EXPECT_FLOAT_EQ(camera->zoom.value, test.zoom);
        EXPECT_FLOAT_EQ(camera->offsetX.value, test.offsetX);
        EXPECT_FLOAT_EQ(camera->offsetY.value, test.offsetY);
    }
}

TEST(Camera, AlignTopPutsTheCardsTopEdgeOnTheWindowsAtEveryZoom)
{
    for (const float width : {2000.0f, 1000.0f, 4000.0f})
    {
        // Wide cards with room above and below them: centred, then pulled up.
        const float cards[4] = {0, 100, width, 200};
        const auto camera = Fitted(CameraWindow(0, 0, 1000, 500), cards, true);
        // Zoom is 0.5, 1 and 0.25 in turn, so the offset that brings table height 100 to the top
        // is -50, -100 and -25.
        EXPECT_FLOAT_EQ(camera->zoom.value, 1000.0f / width);
        const cml::vector2f top = camera->WorldToScreen(cml::vector2f(0.0f, 100.0f), false);
        EXPECT_NEAR(top[1], 0.0f, 1e-3f) << width;
    }
}

TEST(Camera, ScreenAndTableMapBothWays)
{
    const float cards[4] = {0, 0, 2000, 500};
    const auto camera = Fitted(CameraWindow(0, 0, 1000, 500), cards);
    // The flag false means fractions and true means pixels. Half the window is pixel (500, 250),
    // and (250 - 125) / 0.5 gives 250 on the table.
    const cml::vector2f centre = camera->ScreenToWorld(cml::vector2f(0.5f, 0.5f), false);
    EXPECT_FLOAT_EQ(centre[0], 1000.0f);
    EXPECT_FLOAT_EQ(centre[1], 250.0f);
    const cml::vector2f back = camera->WorldToScreen(centre, true);
    EXPECT_FLOAT_EQ(back[0], 500.0f);
    EXPECT_FLOAT_EQ(back[1], 250.0f);
}

TEST(Camera, TheSameCardsAgainOrTheSameWindowChangeNothing)
{
    const float cards[4] = {0, 0, 2000, 500};
    const auto camera = Fitted(CameraWindow(0, 0, 1000, 500), cards);
    camera->offsetY.value = 3.0f; // a value the next refit would correct
    camera->SetCardsRect(cards);
    EXPECT_EQ(camera->offsetY.value, 3.0f);
    // Puts the fitted value back, so the next check starts from a proper view.
    camera->offsetY.value = 125.0f;

    // A moved window refits at once.
    camera->SetWindow(CameraWindow(0, 0, 1000, 1000));
    // The cards are still 250 high at zoom 0.5, and (1000 - 250) / 2 = 375.
    EXPECT_FLOAT_EQ(camera->offsetY.value, 375.0f);
}
