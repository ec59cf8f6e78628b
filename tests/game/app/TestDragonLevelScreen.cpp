#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/InputControllerManager.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/DragonLevel.h"

#include "game/app/FreeLevels.h"
#include "game/app/TutorialsAside.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

// The shipped content plays a dragon level: the level screen's band and prefab, the dragon's
// layouts and the part looks, with no complaint on the way.
TEST(DragonLevelScreen, TheShippedMeadowPlaysADragonAlongTheTopOfTheBoard)
{
    MahjonggTest::ShippedGame shipped;
    ASSERT_TRUE(shipped.outputs.Installed());
    Engine::MyEngine* const engine = shipped.outputs.engine;
    const std::string& complaints = shipped.complaints;
    Engine::GUISystem* const gui = engine->GetGUISystem();
    {
        Mahjongg::StoryMahjonggGame game;
        // The dragon walks: no tutorial strip holds the level.
        MahjonggTest::SetTutorialsAside(game);
        Engine::Timer& timer = engine->GetUpdateTimer();
        const auto settle = [&](int steps) {
            for (int step = 0; step < steps; ++step)
            {
                timer.Update(0.1, true);
                engine->updateSignal.emit(timer);
            }
        };
        settle(5);
        // A second start replaces the first level.
        for (const wchar_t* name : {L"DRAGON_STEPS", L"DRAGON_MEADOW"})
            ASSERT_TRUE(game.startFreeLevel(MahjonggTest::FreeLevel(game, L"DRAGON", name))) << complaints;
        auto* const level = dynamic_cast<Mahjongg::DragonLevel*>(game.GetLevel());
        ASSERT_TRUE(level);
        EXPECT_EQ(level->GetTiles().size(), 72u);
        EXPECT_EQ(level->GetStock().size(), 72u);
        EXPECT_EQ(level->GetState(), Mahjongg::LevelState::PLAYING);
        settle(30);
        EXPECT_EQ(gui->GetWindow<Engine::GUIWindow>(L"DRAW_LEVEL_HG")->GetCurrentGoalName(), L"ANI_DRAGON_LEVEL");
        EXPECT_EQ(gui->GetWindow<Engine::GUIWindow>(L"DRAW_LEVEL_HG|DRAGON_HG")->GetCurrentGoalName(), L"ANI_NORMAL");

        // The dragon walked along the band at the top of the board window, head first.
        const auto& dragon = level->GetDragonTiles();
        ASSERT_GE(dragon.size(), 2u);
        const Engine::QUAD<float> board = gui->GetWindow<Engine::GUIWindow>(L"DRAW_LEVEL_HG|DRAW_LEVEL")->GetQuad();
        const float bandBottom = board.P0[1] + 0.2f * (board.P3[1] - board.P0[1]);
        for (size_t k = 0; k < dragon.size(); ++k)
        {
            const Engine::QUAD<float> quad = dragon[k]->GetWindow()->GetQuad();
            EXPECT_LE(quad.P3[1], bandBottom + 1.0f) << k;
            if (k > 0)
            {
                EXPECT_LT(quad.P0[0], dragon[k - 1]->GetWindow()->GetQuad().P0[0]) << "behind the head";
            }
        }
        std::shared_ptr<Engine::GUIWindow> picture;
        ASSERT_TRUE(dragon.front()->GetWindow()->GetSubWindow(picture, L"PICTURE"));
        EXPECT_EQ(picture->GetCurrentGoalName(), L"ANI_HEAD");
        ASSERT_TRUE(dragon[1]->GetWindow()->GetSubWindow(picture, L"PICTURE"));
        EXPECT_EQ(picture->GetCurrentGoalName(), L"ANI_ARM");

        // The test pair: its carried tile is where that tile's window is, and a click on its board
        // tile takes the board tile with a carried one.
        cml::vector2f boardTile;
        cml::vector2f carried;
        ASSERT_TRUE(game.GetTestPair(boardTile, carried));
        const Mahjongg::Stein* carriedTile = nullptr;
        for (const auto& tile : dragon)
            if (tile->GetWindow()->GetQuad().Contains(carried))
                carriedTile = tile->GetTile();
        ASSERT_TRUE(carriedTile) << "the carried tile is where its window is";
        const auto& found = level->GetFoundPairs();
        const auto offered = std::find_if(found.begin(), found.end(), [&](const Mahjongg::DragonLevel::Pair& pair) {
            return pair.second == carriedTile;
        });
        ASSERT_NE(offered, found.end()) << "a pair the level found";
        const Mahjongg::DragonLevel::Pair pair = *offered;
        const size_t carriedBefore = dragon.size();
        EXPECT_TRUE(level->OnClick(boardTile));
        EXPECT_TRUE(pair.first->removed);
        EXPECT_EQ(level->GetLeavingTiles().size(), 1u);
        EXPECT_GE(dragon.size() + 1, carriedBefore);
        settle(20);
        EXPECT_TRUE(level->GetLeavingTiles().empty()) << "the taken tile flew off";
        const std::shared_ptr<Engine::GUIWindow> back =
            gui->GetWindow<Engine::GUIWindow>(L"DRAW_LEVEL_HG|SIDE_PANEL|Back");
        ASSERT_TRUE(back);
        // The menus take a click with the device event that moves the input event counter, and
        // act on it in their next step.
        ++Engine::InputControllerManager::EventCounter;
        back->Clicked.emit(*back, Engine::CursorAction::ACTION1);
        settle(2);
        EXPECT_FALSE(game.GetLevel());
    }
    EXPECT_EQ(complaints, "") << "no warning about the dragon's content";
}
