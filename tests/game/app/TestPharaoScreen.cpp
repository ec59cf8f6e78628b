/*
 * Plays the two free pharaoh levels from the shipped data in a StoryMahjonggGame and checks what
 * the player would see. Each pass starts a level, lets simulated time run, then checks tile
 * counts, score, window goals and camera lookup. The level of the last pass stays running; its
 * stock is emptied by hand and the end is followed through the message box, the result menu and
 * the closing of the board. Later steps build on earlier ones, so a failed ASSERT ends the test
 * there.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/draw/SteinDrawer.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/mahjongg/levels/PharaoLevel.h"

#include "game/app/FreeLevels.h"
#include "game/app/GameMenus.h"
#include "game/menues/MenuManager.h"
#include "game/app/TutorialsAside.h"
#include "support/ShippedGame.h"

#include <gtest/gtest.h>

#include <string>

// The shipped pharaoh levels on the shipped level screen.
TEST(PharaoScreen, TheFreePlayPharaohLevelsStartOnTheirAreasAndShowTheirEndInTheMessageWindow)
{
    MahjonggTest::ShippedGame shipped;
    ASSERT_TRUE(shipped.outputs.Installed());
    Engine::MyEngine* const engine = shipped.outputs.engine;
    // A reference, so the last check sees what was added during the whole test and not a copy of
    // the text at the start.
    const std::string& complaints = shipped.complaints;

    Engine::XML::Node categories;
    ASSERT_TRUE(categories.Load(std::wstring(L"level\\categories_pharao.cat")));
    const Engine::XML::Node* tree = categories.FindChild(L"FREE_LEVELS_PHARAO");
    ASSERT_TRUE(tree);
    // The entries point into the nodes of categories, which has to outlive them. The check for two
    // entries also keeps boardPlaces[index] in range below.
    const std::vector<const Engine::XML::Node*> entries = tree->GetChildren(L"CATEGORY_PHARAO", false);
    ASSERT_EQ(entries.size(), 2u);

    Engine::GUISystem* const gui = engine->GetGUISystem();
    // Declared after shipped and so destroyed before it.
    Mahjongg::StoryMahjonggGame game;
    // The pharaoh plays: no tutorial strip holds the level.
    MahjonggTest::SetTutorialsAside(game);
    Engine::Timer& timer = engine->GetUpdateTimer();
    // Runs 30 steps of 0.1, together 3.0 of game time, without waiting for a real clock. The timer
    // advances before the signal, so listeners get the new time.
    const auto settle = [&]() {
        for (int step = 0; step < 30; ++step)
        {
            timer.Update(0.1, true);
            engine->updateSignal.emit(timer);
        }
    };
    // A missing window gives a text that matches no expected goal, so the check fails with a
    // readable value instead of dereferencing null.
    const auto goal = [&gui](const wchar_t* name) {
        const auto window = gui->GetWindow<Engine::GUIWindow>(name);
        return window ? window->GetCurrentGoalName() : std::wstring(L"(missing)");
    };
    // In the order of the entries in the category file: reordering them there breaks the counts
    // here.
    const size_t boardPlaces[] = {72, 76};
    for (size_t index = 0; index < entries.size(); ++index)
    {
        SCOPED_TRACE(index);
        const Engine::XML::Node* paramsNode = entries[index]->FindChild(L"PARAMS");
        ASSERT_TRUE(paramsNode);
        const Mahjongg::LevelTypeParams start(*paramsNode);
        EXPECT_EQ(start.type, Mahjongg::LevelType::PHARAO);
        EXPECT_EQ(start.pharaoInitScore, 100u);
        EXPECT_EQ(start.pharaoPointsMode, 2.0f);
        std::wstring name;
        ASSERT_TRUE(entries[index]->GetAttributeValue(name, L"NAME"));
        // The second pass starts its level while the first is still running, so the level pointer
        // has to be fetched anew after the start.
        ASSERT_TRUE(game.startFreeLevel(MahjonggTest::FreeLevel(game, L"PHARAO", name)));
        auto* const level = dynamic_cast<Mahjongg::PharaoLevel*>(game.GetLevel());
        ASSERT_TRUE(level);
        settle();
        EXPECT_EQ(level->GetState(), Mahjongg::LevelState::PLAYING);
        EXPECT_EQ(level->GetPlaces(Mahjongg::PharaoLevel::FIELD).size(), boardPlaces[index]);
        EXPECT_EQ(level->GetTiles(Mahjongg::PharaoLevel::PLAYER).size(), 6u);
        EXPECT_EQ(level->GetTiles(Mahjongg::PharaoLevel::PHARAO).size(), 6u);
        EXPECT_EQ(level->GetTiles(Mahjongg::PharaoLevel::NEXT_STONE).size(), 5u);
        EXPECT_EQ(level->GetAllTiles().size(), 144u);
        EXPECT_EQ(level->GetPoints(), 100.0);
        EXPECT_GT(level->GetMoveCount(), 0);
        EXPECT_EQ(goal(L"DRAW_LEVEL_HG"), L"ANI_PHARAO_LEVEL");
        for (const wchar_t* area :
             {L"DRAW_LEVEL_HG|DRAW_LEVEL|PHARAO_HG", L"DRAW_LEVEL_HG|DRAW_LEVEL|PHARAO_FIELD",
              L"DRAW_LEVEL_HG|DRAW_LEVEL|PHARAO_PLAYER", L"DRAW_LEVEL_HG|DRAW_LEVEL|PHARAO_PHARAO",
              L"DRAW_LEVEL_HG|DRAW_LEVEL|PHARAO_NEXT_STONE", L"DRAW_LEVEL_HG|DRAW_LEVEL|PHARAO_STONES"})
            EXPECT_EQ(goal(area), L"ANI_NORMAL") << std::string(area, area + std::wcslen(area));
        // The row shows how many tiles row and stock hold together.
        const auto counter = gui->GetWindow<Engine::GUIWindow>(L"DRAW_LEVEL_HG|DRAW_LEVEL|PHARAO_NEXT_STONE");
        ASSERT_TRUE(counter);
        std::wstring shown;
        counter->GetText(shown);
        // Taken from the level itself, so the expected number fits whichever board is running.
        const size_t left = level->GetTiles(Mahjongg::PharaoLevel::NEXT_STONE).size() +
                            level->GetTiles(Mahjongg::PharaoLevel::STONES).size();
        EXPECT_NE(shown.find(std::to_wstring(left)), std::wstring::npos) << std::string(shown.begin(), shown.end());
        // Every area's camera finds its own board under its tiles, as the cameras fitted them.
        for (const auto& camera : level->GetCameras())
            camera->FitBoard();
        // Comes after the fitting and before a screenQuad is read, so that the quads match the
        // fitted cameras.
        level->GetDrawer(Mahjongg::PharaoLevel::FIELD)->Rebuild();
        // Relies on the enumerators from PLAYER up to AREA_COUNT being consecutive. An area
        // without tiles has no quad to test and is skipped.
        for (size_t area = Mahjongg::PharaoLevel::PLAYER; area < Mahjongg::PharaoLevel::AREA_COUNT; ++area)
        {
            const Mahjongg::Stein* tile = level->GetTiles(area).empty() ? nullptr : level->GetTiles(area).front();
            if (!tile)
                continue;
            EXPECT_EQ(level->GetCameraAt(tile->screenQuad.GetPoint(cml::vector2f(0.5f, 0.5f))),
                      level->GetAreaCamera(area))
                << area;
        }
    }

    // The stock used up ends the level by its score, with the message of that end.
    auto* const level = dynamic_cast<Mahjongg::PharaoLevel*>(game.GetLevel());
    ASSERT_TRUE(level);
    // Both the row and the stock behind it have to be empty for this end. Clearing drops just the
    // pointers; the tiles themselves are not destroyed by it.
    for (const size_t area : {size_t(Mahjongg::PharaoLevel::NEXT_STONE), size_t(Mahjongg::PharaoLevel::STONES)})
        const_cast<std::vector<Mahjongg::Stein*>&>(level->GetTiles(area)).clear();
    // Called directly, so the end is decided at once and no simulated time passes before the state
    // is read.
    level->checkState();
    EXPECT_EQ(level->GetState(), Mahjongg::LevelState::WON);
    settle();
    EXPECT_EQ(goal(L"I_TEXTBOX"), L"ANI_ON");
    const auto box = gui->GetWindow<Engine::GUIWindow>(L"I_TEXTBOX");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetTextObject().GetTextSource(), 0);
    std::wstring message;
    box->GetText(message);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find(L"WINMESSAGE2"), std::wstring::npos) << "the text of the id is shown";
    // The click goes straight to the window's signal, without a cursor position. The result menu
    // is expected only once the message has been closed.
    box->Clicked.emit(*box, Engine::CursorAction::ACTION1);
    settle();
    EXPECT_EQ(goal(L"I_TEXTBOX"), L"ANI_OFF");
    ASSERT_TRUE(game.GetGameMenus());
    EXPECT_EQ(game.GetGameMenus()->GetManager()->GetActiveMenuName(), L"AUSWERTUNG") << "the result follows";
    game.CloseResultScreen();
    settle();
    EXPECT_EQ(goal(L"DRAW_LEVEL_HG|DRAW_LEVEL|PHARAO_FIELD"), L"ANI_OFF");
    EXPECT_EQ(complaints, "");
}
