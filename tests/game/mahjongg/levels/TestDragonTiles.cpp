/*
 * Follows one carried dragon tile from its making to its destruction. The tests build it through
 * Make, move it with SetProgress, let Step and the camera's Render bring its drawer after the
 * window, and end it with Leave or by resetting the pointer. SetProgress decides both the place of
 * the window and the part shown in its sub window "PICTURE". The expected values depend on the
 * prefab and background that the base fixture sets up, and two tests change the prefab half way.
 */
#include "game/mahjongg/levels/DragonLevel.h"

#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "engine/engine/time/Timer.h"

#include "DragonFixture.h"

#include <gtest/gtest.h>

namespace
{
    using Carried = Mahjongg::DragonLevel::DragonTiles;

    class DragonTilesTest : public MahjonggTest::DragonFixture
    {
    protected:
        DragonTilesTest()
            : tile(std::make_unique<Mahjongg::Stein>(0.0f, 0.0f, 0, Mahjongg::SteinKind::NORMAL, 1u, &facesHidden,
                                                     settings))
        {
            tile->typeName = L"T1";
        }

        // The result gets raw pointers to the fixture's tile and glow, so it must not outlive the
        // fixture; a local in a test body keeps that rule. Without a board camera both camera
        // arguments are null.
        std::unique_ptr<Carried> Make(const float& start,
                                      const std::shared_ptr<Mahjongg::CameraGUISlot>& boardCamera = nullptr)
        {
            return std::make_unique<Carried>(tile.get(), nullptr, &glow, start, boardCamera.get(), background,
                                             boardCamera, settings);
        }

        // Needs a tile that has a window, since GetWindow() is dereferenced without a check.
        static std::wstring Part(const Carried& carried)
        {
            std::shared_ptr<Engine::GUIWindow> picture;
            carried.GetWindow()->GetSubWindow(picture, L"PICTURE");
            return picture ? picture->GetCurrentGoalName() : L"";
        }

        // Stands before tile, which receives its address: members are built in this order and
        // destroyed in reverse, so the flag outlives the tile.
        bool facesHidden = false;
        float glow = 0.0f;
        std::unique_ptr<Mahjongg::Stein> tile;
    };
}

TEST_F(DragonTilesTest, ThePartLooksReadHeadArmBodyWhileTilesMayComeAndCloseWithATail)
{
    // A count of -1 is a dragon that may still grow, so it has no tail yet. With a known count the
    // last index is the tail and, from four tiles on, the one before it the leg: of 5 tiles, index
    // 3 is the leg and index 4 the tail. With three tiles index 1 is a body, not an arm, and a
    // single tile has a look of its own.
    const struct
    {
        int count;
        std::vector<std::wstring> parts;
    } dragons[] = {
        {-1, {L"ANI_HEAD"}},
        {1, {L"ANI_DRAGON"}},
        {-1, {L"ANI_HEAD", L"ANI_ARM", L"ANI_BODY", L"ANI_BODY"}},
        {2, {L"ANI_HEAD", L"ANI_TAIL"}},
        {3, {L"ANI_HEAD", L"ANI_BODY", L"ANI_TAIL"}},
        {4, {L"ANI_HEAD", L"ANI_ARM", L"ANI_LEG", L"ANI_TAIL"}},
        {5, {L"ANI_HEAD", L"ANI_ARM", L"ANI_BODY", L"ANI_LEG", L"ANI_TAIL"}},
    };
    // The same tile runs through all rows, so every new part must replace the look left by the row
    // before.
    auto carried = Make(0.0f);
    EXPECT_EQ(Part(*carried), L"ANI_HEAD") << "a new tile";
    for (const auto& dragon : dragons)
        for (size_t index = 0; index < dragon.parts.size(); ++index)
        {
            EXPECT_EQ(Carried::PartGoal(static_cast<int>(index), dragon.count), dragon.parts[index])
                << dragon.count << " tiles, index " << index;
            carried->SetProgress(0.2f, static_cast<int>(index), dragon.count);
            EXPECT_EQ(Part(*carried), dragon.parts[index]);
        }

    // A look set on the picture elsewhere, at once or blending, gives way to the part in the next step.
    std::shared_ptr<Engine::GUIWindow> picture;
    ASSERT_TRUE(carried->GetWindow()->GetSubWindow(picture, L"PICTURE"));
    carried->SetProgress(0.2f, 0, -1);
    for (const float speed : {0.0f, 1.0f})
    {
        Engine::GUIWindow::BlendToAnimGoalParams elsewhere(L"ANI_TAIL", speed, 0.0f, Engine::GUIDelayDelType::DEL_ALL,
                                                           false);
        picture->BlendToAnimGoal(elsewhere);
        // Index and count are the same as in the last call, so the part is unchanged too. A step
        // that only compared the new part with its previous one would leave the tail standing.
        carried->SetProgress(0.25f, 0, -1);
        EXPECT_EQ(Part(*carried), L"ANI_HEAD") << speed;
        EXPECT_FALSE(picture->IsBlending()) << speed;
    }
}

TEST_F(DragonTilesTest, TheProgressPlacesTheWindowBetweenItsTwoGoals)
{
    // Half a walk puts x at 650 and minus a half at 550, so one unit of progress is 100 wide and
    // progress 0 would lie at 600 on that line.
    auto carried = Make(0.5f);
    const Engine::QUAD<float>& quad = carried->GetWindow()->GetQuad();
    EXPECT_FLOAT_EQ(quad.P0[0], 650.0f);
    EXPECT_FLOAT_EQ(quad.P0[1], 450.0f);
    carried->SetProgress(-0.5f, 0, -1);
    EXPECT_FLOAT_EQ(carried->GetWindow()->GetQuad().P0[0], 550.0f) << "a waiting tile stands before the start";
    // The progress is kept with its sign, not clamped to the start.
    EXPECT_FLOAT_EQ(carried->progress, -0.5f);
}

TEST_F(DragonTilesTest, AWalkingTileStandsWhereAFullBlendBetweenItsGoalsPutsIt)
{
    auto carried = Make(0.0f);
    std::shared_ptr<Engine::GUIWindow> prefab;
    ASSERT_TRUE(System().GetPrefab(prefab, Mahjongg::DragonLevel::kPrefab));
    // The clone hangs under the same background as the tile's window, so both are placed by the
    // same parent and their quads can be compared directly.
    const std::shared_ptr<Engine::GUIWindow> reference = Engine::GUIWindow::CloneShared(prefab, true);
    background->AddSubWindow(reference);
    // Small steps, a stop, the half way crossed both ways, a jump back before the start, and a
    // goal set elsewhere in between (at once, then blending; -1 and -2) that the next step must undo.
    for (const float progress :
         {0.01f, 0.02f, 0.02f, 0.3f, 0.49f, 0.51f, 0.8f, 0.45f, -0.5f, 0.6f, -1.0f, 0.7f, 0.7f, -2.0f, 0.7f, 0.72f})
    {
        // Values below -0.9 are not progress but the marks for a disturbance: -1 sends the window
        // to "ANI_OFF" with speed 0, -2 with speed 1. The -0.5 in the list is a real progress.
        if (progress < -0.9f)
        {
            Engine::GUIWindow::BlendToAnimGoalParams away(L"ANI_OFF", progress == -1.0f ? 0.0f : 1.0f, 0.0f,
                                                          Engine::GUIDelayDelType::DEL_ALL, false);
            carried->GetWindow()->BlendToAnimGoal(away);
            Engine::TimeMeasure step(0.1, 0.0);
            carried->GetWindow()->Update(step, true);
            continue;
        }
        // After the mark -2 comes 0.7 again, the value set just before it, so a step may not be
        // skipped merely because the progress has not changed.
        carried->SetProgress(progress, 0, -1);
        reference->SetBlendBetween(L"ANI_START", L"ANI_GOAL", progress, 1.0f);
        const Engine::QUAD<float>& at = carried->GetWindow()->GetQuad();
        const Engine::QUAD<float>& expected = reference->GetQuad();
        EXPECT_FLOAT_EQ(at.P0[0], expected.P0[0]) << progress;
        EXPECT_FLOAT_EQ(at.P2[1], expected.P2[1]) << progress;
        // Corners alone could agree while the window is in another state; 0.49 to 0.51 and 0.8 to
        // 0.45 cross the middle in both directions.
        EXPECT_EQ(carried->GetWindow()->GetCurrentState().GetName(), reference->GetCurrentState().GetName())
            << progress;
    }
    background->RemoveSubWindow(reference);
}

TEST_F(DragonTilesTest, AJumpLandsInTheStepAndAGlideWaitsForTheWindowsDrawing)
{
    auto carried = Make(0.2f);
    const std::shared_ptr<Mahjongg::CameraGUISlot>& camera = carried->GetCamera();
    ASSERT_TRUE(camera->IsRefitPending());
    carried->Step(0.01);
    EXPECT_FALSE(camera->IsRefitPending()) << "a new tile stands in its window before the board draws it";
    // A copy, not a reference: the later checks need the offset from before the walk.
    const cml::vector2f placed = carried->GetDrawer()->GetView().offset;

    carried->SetProgress(0.7f, 0, -1);
    carried->Step(0.01);
    EXPECT_TRUE(camera->IsRefitPending()) << "the walk left the glide to the drawing";
    EXPECT_EQ(carried->GetDrawer()->GetView().offset, placed);
    // The order matters: only after this Render has taken up the new place of the window can the
    // next Step move the drawer.
    camera->Render();
    EXPECT_FALSE(camera->IsRefitPending());
    carried->Step(0.5);
    EXPECT_GT(carried->GetDrawer()->GetView().offset[0], placed[0]) << "the tile glides after its window";
}

TEST_F(DragonTilesTest, AnyGoalReachedAfterLeaveCountsAsLeft)
{
    auto carried = Make(0.3f);
    const std::shared_ptr<Engine::GUIWindow> window = carried->GetWindow();
    // The signal is emitted by hand, so no animation has to run. Before Leave even "ANI_OFF" must
    // change nothing; after it a goal of any other name ends the exit.
    window->AnimGoalReached.emit(*window, L"ANI_OFF");
    EXPECT_FALSE(carried->leftDone) << "not before the exit";
    carried->Leave();
    EXPECT_FALSE(carried->leftDone);
    EXPECT_EQ(window->GetRunningRequest().goalName, L"ANI_OFF");
    window->AnimGoalReached.emit(*window, L"ANI_SOMETHING");
    EXPECT_TRUE(carried->leftDone);

    // Without "ANI_OFF" the exit cannot start: left at once.
    LoadPrefab(false);
    auto plain = Make(0.3f);
    plain->Leave();
    EXPECT_TRUE(plain->leftDone);

    // Without a prefab there is no window: left at once, placed nowhere.
    MahjonggTest::EmptyGUI noPrefab;
    // Made while noPrefab is in force, and declared after it, so the tile is destroyed first.
    auto bare = Make(0.3f);
    EXPECT_EQ(bare->GetWindow(), nullptr);
    bare->SetProgress(0.6f, 1, 3);
    bare->Leave();
    EXPECT_TRUE(bare->leftDone);
}

TEST_F(DragonTilesTest, TheTileJoinsTheBackgroundAndBothCamerasAndLeavesThemWhenDestroyed)
{
    auto boardCamera = std::make_shared<Mahjongg::CameraGUISlot>(
        nullptr, cml::vector2f(0.0f, 0.0f), cml::vector2f(3.0f, 4.0f), settings, board, board, 1.0f);
    auto carried = Make(0.0f, boardCamera);
    EXPECT_EQ(background->GetSubWindowCount(), 1u);
    cml::vector2f shift;
    carried->GetCamera()->GetShiftDirection(shift, true);
    EXPECT_EQ(shift, cml::vector2f(3.0f, 4.0f)) << "starts where the board camera looks";
    EXPECT_EQ(carried->GetDrawer()->GetWindow(), board) << "drawn in the board's pass";
    // Weak pointers, because a shared one held here would itself keep the drawer and the camera
    // alive.
    std::weak_ptr<Mahjongg::SteinDrawer> drawer = carried->GetDrawer();
    std::weak_ptr<Mahjongg::CameraGUISlot> camera = carried->GetCamera();
    // The board camera is still alive at this point, so an expired drawer shows that the tile took
    // it out of that camera too.
    carried.reset();
    EXPECT_EQ(background->GetSubWindowCount(), 0u);
    EXPECT_TRUE(drawer.expired()) << "no camera keeps the drawer";
    EXPECT_TRUE(camera.expired());
}
