/*
 * Checks how the camera turns a board's extent into the zoom and offset of its drawer, and how
 * zooming, scrolling and removed tiles affect that fit. The fixture owns the tiles, a drawer that
 * reads them through pointers, and a camera that has this drawer attached. A zoom request only
 * marks a refit as pending; Render carries it out, and the tests then read the result from the
 * drawer's view. Drawing itself is observed through the quads recorded by the fixture's sprite.
 */
#include "game/mahjongg/draw/CameraGUISlot.h"

#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/draw/SteinDrawer.h"

#include "../LevelFixture.h"

#include <gtest/gtest.h>

namespace
{
    using Mahjongg::CameraGUISlot;
    using Mahjongg::Stein;
    using Mahjongg::SteinDrawer;

    // The board window is 512 x 384 at (100, 50); the fit area is all of it.
    class CameraTest : public MahjonggTest::LevelFixture
    {
    protected:
        CameraTest()
        {
            settings->usePerspective = true;
            // The drawer keeps no tiles of its own but points at these members, so a test may fill
            // the vector afterwards.
            drawer = std::make_shared<SteinDrawer>(&tiles, &places, &glow, settings);
            // Given in fractions of the window, so 0 to 1 on both axes uses all 512 x 384 of it.
            drawer->fitArea = Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f);
            camera = std::make_shared<CameraGUISlot>(nullptr, cml::vector2f(0.0f, 0.0f),
                                                     cml::vector2f(-1000.0f, -1000.0f), settings, board, board, 1.0f);
            camera->AddDrawer(true, true, drawer);
        }
        // The camera and the drawer go before the tiles are deleted, so neither can reach a dead
        // tile. The vector holds raw pointers which the fixture owns.
        ~CameraTest() override
        {
            camera.reset();
            drawer.reset();
            for (Stein* tile : tiles)
                delete tile;
        }

        // A row of tiles on layer 0 from x 0 to count - 1.
        void Row(int count)
        {
            for (int x = 0; x < count; ++x)
            {
                tiles.push_back(new Stein(static_cast<float>(x), 0.0f, 0, Mahjongg::SteinKind::NORMAL,
                                          static_cast<unsigned>(x), &facesHidden, settings));
                tiles.back()->typeName = L"T1";
            }
        }

        // The scale the drawer really uses, in pixels per board unit. It differs from the camera's
        // GetZoom, which is a factor on top of the fit: a long row has a small value here at
        // camera zoom 1.
        float Zoom() const { return drawer->GetView().zoom[0]; }

        std::vector<Stein*> tiles;
        std::vector<Mahjongg::BoardPlace> places;
        float glow = 0.0f;
        bool facesHidden = false;
        std::shared_ptr<SteinDrawer> drawer;
        std::shared_ptr<CameraGUISlot> camera;
    };
}

TEST_F(CameraTest, TheBoardWindowHasTheQuadTheTestsFitInto)
{
    const Engine::RECTANGLE<float> quad = board->GetQuad().GetBoundingRect();
    EXPECT_FLOAT_EQ(quad.left, 100.0f);
    EXPECT_FLOAT_EQ(quad.top, 50.0f);
    EXPECT_FLOAT_EQ(quad.GetWidth(), 512.0f);
    EXPECT_FLOAT_EQ(quad.GetHeight(), 384.0f);
}

TEST_F(CameraTest, PerspectiveMarginsFitABoardOfTwentyUnitsAsTwentyFive)
{
    settings->GetSteinSet();
    // Twenty tiles of step 36 wide is 720 across; with the margin 900, into 512.
    Row(20);
    // A single row is far wider than it is high, so the width decides: 512 / 900 gives a zoom of
    // about 0.569.
    camera->FitBoard();
    EXPECT_FLOAT_EQ(Zoom(), 512.0f / (1.25f * 720.0f));
    // The fit has just been made, so none may remain waiting for the next Render.
    EXPECT_FALSE(camera->IsRefitPending());
    EXPECT_FLOAT_EQ(camera->GetRefitSpeed(), 1.0f);
    // Centred: the board's middle on the window's.
    const cml::vector2f offset = drawer->GetView().offset;
    // Half of the 720 wide row is 360, or 204.8 pixels at this zoom. The offset is therefore
    // 151.2, and the middle falls on 356, which includes the window's left edge at 100.
    EXPECT_FLOAT_EQ(offset[0] + 360.0f * Zoom(), 100.0f + 256.0f);
}

TEST_F(CameraTest, ZoomIsClampedAndJumpsOrGlidesWithARefitInEveryFrameOfTheGlide)
{
    Row(20);
    // Makes the first fit, so that the zoom changes below start from a settled view.
    camera->Render();
    camera->SetZoom(3.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetZoom(true), 1.0f) << "the settings' and the camera's maximum";

    // A speed of 0 means no glide: the factor holds its new value at once, while the drawer's view
    // follows only at the next Render.
    camera->SetZoom(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetZoom(false), 0.5f);
    EXPECT_TRUE(camera->IsRefitPending());
    EXPECT_FLOAT_EQ(camera->GetRefitSpeed(), 0.0f) << "an immediate zoom refits at once";
    const float full = Zoom();
    camera->Render();
    EXPECT_FALSE(camera->IsRefitPending());
    EXPECT_LT(Zoom(), full);

    // The speed counts whole glides per second, not zoom units: each frame advances by 0.1 x 2 =
    // 0.2 of the way, so five frames finish it whatever the distance.
    camera->SetZoom(1.0f, 2.0f);
    int refits = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        camera->Update(0.1);
        // Must be read between Update and Render, because Render carries out the refit and clears
        // the flag.
        refits += camera->IsRefitPending() ? 1 : 0;
        camera->Render();
    }
    EXPECT_EQ(refits, 5) << "half a second at speed 2";
    EXPECT_FLOAT_EQ(camera->GetZoom(false), 1.0f);
}

TEST_F(CameraTest, AutoCenterRefitsTheRemainingBoardAndWithoutItTheFullFrameStays)
{
    for (const bool center : {true, false})
    {
        settings->autoCenter = center;
        Row(30);
        // The factor may already be 1; the call still matters because it asks for a refit that the
        // next Render performs.
        camera->SetZoom(1.0f, 0.0f);
        camera->Render();
        const float full = Zoom();
        // Removed tiles stay in the vector and are only flagged. Half the row remains, 540 of 1080
        // units, which a centring camera may show larger.
        for (int x = 15; x < 30; ++x)
            tiles[static_cast<size_t>(x)]->removed = true;
        camera->SetZoom(1.0f, 0.0f);
        camera->Render();
        if (center)
            EXPECT_GT(Zoom(), full);
        else
            EXPECT_FLOAT_EQ(Zoom(), full);
        // The second pass needs a new drawer as well as new tiles, because a drawer remembers the
        // first board rectangle it measured. Nothing is rendered between the deletion and the
        // exchange.
        for (Stein* tile : tiles)
            delete tile;
        tiles.clear();
        camera->RemoveDrawer(drawer);
        drawer = std::make_shared<SteinDrawer>(&tiles, &places, &glow, settings);
        drawer->fitArea = Engine::RECTANGLE<float>(0.0f, 0.0f, 1.0f, 1.0f);
        camera->AddDrawer(true, true, drawer);
    }
}

TEST_F(CameraTest, OnlyThePreSubwindowsStepRendersAndAFittingBoardScrollsToTheMiddle)
{
    Row(2);
    camera->Render();
    // Forgets what the direct Render drew, so any quad found below was caused by a draw step.
    sprite->quads.clear();
    board->EmitDrawStep(Engine::GUIDrawStep::PRE_WINDOW);
    board->EmitDrawStep(Engine::GUIDrawStep::SUBWINDOWS);
    EXPECT_TRUE(sprite->quads.empty());
    EXPECT_FALSE(board->EmitDrawStep(Engine::GUIDrawStep::PRE_SUBWINDOWS));
    EXPECT_FALSE(sprite->quads.empty());

    camera->scrollAllowed = true;
    // Asks for a position far outside the limits, at speed 0 so that it applies immediately.
    camera->SetScroll(cml::vector2f(1000.0f, 1000.0f), 0.0f);
    cml::vector2f scroll;
    camera->GetScroll(scroll, false);
    const float* bounds = camera->GetScrollBounds();
    // The two horizontal limits can come in reverse order when the board is narrower than the
    // window, hence the larger of both.
    EXPECT_LE(scroll[0], std::max(bounds[0], bounds[2]));
    camera->Render();
    camera->GetScroll(scroll, false);
    // With reversed limits there is nothing to scroll, and the board rests halfway between them:
    // limits of 30 and -10 would give 10.
    EXPECT_FLOAT_EQ(scroll[0], bounds[2] < bounds[0] ? (bounds[0] + bounds[2]) / 2.0f : 0.0f);
}
