/*
 * Runs the mahjong minigame on a small content folder written for each test, with a tile set of
 * four types and a row of four tiles. The fixture mounts the folder and installs a fake renderer
 * first, then Mahjongg builds a definition named MJ that the tests load and start. The checks
 * follow the link between minigame and level: which level kind is made, how its end, goals and
 * signals reach the minigame's state and sounds, and what happens when no level can be made. Tests
 * that load several times end the minigame and reset the manager in between.
 */
#include "MinigameFixture.h"

#include "engine/render/display/Display.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/DragonLevel.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/mahjongg/levels/PharaoLevel.h"
#include "game/minigames/MahjonggMinigame.h"
#include "game/misc/profile/Statistik.h"

#include "support/FakeRenderer.h"
#include "support/LogLines.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    // A mahjong minigame on a content folder of its own: a tile set of four types and a layout of
    // four tiles in a row, two pairs.
    class MahjonggMinigame : public MinigameFixture
    {
    protected:
        MahjonggMinigame()
        {
            TestSupport::MountList::MountFolder(folder.Root(), 1, true);
            renderer = std::make_shared<Fakes::Renderer>(&displayParams, engine);
            // The result is kept because the destructor may uninstall the renderer only if it was
            // really installed.
            installed = engine->GetDisplay()->InstallRenderer(renderer);
            std::string set = "<STEINSET NAME=\"MINI\" SIZE=\"44 60\" SHIFT_IN_EBENE=\"36 59\">";
            for (int type = 0; type < 4; ++type)
                set += "<TYP NAME=\"T" + std::to_string(type) + "\"/>";
            folder.Write("mini.tset", set + "</STEINSET>");
            folder.Write("sets.xml", "<STEINSETS><STEINSET_FILE FILE_NAME=\"mini.tset\"/></STEINSETS>");
            folder.Write("props.cfg", "<PROPERTYS/>");
            std::string layout = "<LAYOUT>";
            // Alternating types put the pairs at columns 0 and 8 (T0) and 4 and 12 (T1), as the
            // loop places tiles four units apart.
            const char* types[] = {"T0", "T1", "T0", "T1"};
            for (int x = 0; x < 4; ++x)
                layout += "<STEIN POSITION=\"" + std::to_string(x * 4) +
                          " 0\" EBENE=\"0\" TYP=\"NORMAL\" STEIN_NAME=\"" + types[x] + "\"/>";
            folder.Write("row.lay", layout + "</LAYOUT>");
        }

        ~MahjonggMinigame() override
        {
            // The minigame's tile sets go before the renderer they were made on.
            manager.reset();
            if (installed)
                engine->GetDisplay()->UninstallRenderer(renderer);
        }

        // A non-empty files argument replaces both file attributes, so a caller can leave SET_FILE
        // out; an empty one gives the working pair. The params text goes inside GAME_PARAMS, which
        // allows PARAMS and GOAL elements side by side.
        static std::wstring Mahjongg(const std::wstring& params, const std::wstring& files = L"")
        {
            return GameOfType(
                L"MAHJONGG", L"MJ", L"",
                L"<SOUND_TO_PLAY NAME=\"YES\"><SOUNDS>\"|PAIR|\"</SOUNDS></SOUND_TO_PLAY>"
                L"<SOUND_TO_PLAY NAME=\"NO\"><SOUNDS>\"|MISS|\"</SOUNDS></SOUND_TO_PLAY>"
                L"<GAME_PARAMS " +
                    (files.empty() ? std::wstring(L"STYLE_FILE=\"props.cfg\" SET_FILE=\"sets.xml\"") : files) +
                    L" ROOT_WINDOW=\"PIC\" SOUND_MATCH=\"YES\" SOUND_NO_MATCH=\"NO\">" + params + L"</GAME_PARAMS>");
        }

        // The namespace has to be written out because the fixture has the same name as the
        // minigame class. The lookup is done on each call, so it follows a reload, but a reference
        // held across a manager reset is dead.
        Minigames::MahjonggMinigame& Kind() { return dynamic_cast<Minigames::MahjonggMinigame&>(*Get(L"MJ")); }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        Engine::DisplayBaseParams displayParams;
        std::shared_ptr<Fakes::Renderer> renderer;
        bool installed = false;
    };
}

TEST_F(MahjonggMinigame, TheTypeMakesTheLevelKindAndParamsMayLieInGameParamsItself)
{
    struct Case
    {
        const wchar_t* params;
        const char* kind;
    };
    // The dragon level needs the game's dragon prefab, which this GUI lacks: its constructor's
    // refusal shows that the type made one.
    const Case cases[] = {
        {L"<PARAMS LEVEL_FILE=\"row.lay\" TYPE=\"NORMAL\"/>", "normal"},
        {L"<PARAMS LEVEL_FILE=\"row.lay\" TYPE=\"DRAGON\"/>", "DragonLevel"},
        {L"<PARAMS LEVEL_FILE=\"row.lay\" TYPE=\"PHARAO\"/>", "pharaoh"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A new log for each case, so that a message from an earlier one cannot satisfy the check.
        TestSupport::LogLines log;
        Load(Mahjongg(c.params));
        ASSERT_TRUE(manager->StartMinigame(L"MJ"));
        const auto& level = Kind().level;
        if (std::string(c.kind) == "DragonLevel")
        {
            EXPECT_FALSE(level);
            EXPECT_TRUE(log.Has("DragonLevel")) << log.text;
        }
        else
        {
            ASSERT_TRUE(level);
            // The cast has to succeed for the pharaoh case and fail for the normal one; the next
            // check then rules out any third kind.
            EXPECT_EQ(dynamic_cast<Mahjongg::PharaoLevel*>(level.get()) != nullptr, std::string(c.kind) == "pharaoh");
            EXPECT_TRUE(dynamic_cast<Mahjongg::Level*>(level.get()) ||
                        dynamic_cast<Mahjongg::PharaoLevel*>(level.get()));
            EXPECT_EQ(level->GetBoardWindow(), Below(Get(L"MJ")->gameWindow, L"PIC")) << "ROOT_WINDOW is the board";
            EXPECT_EQ(level->GetBackgroundWindow(), level->GetBoardWindow());
        }
        manager->EndMinigame(GameResult::CANCEL);
        manager.reset();
    }
    // No PARAMS element and no ROOT_WINDOW here: the level file stands directly in GAME_PARAMS,
    // and the board falls back to the game window.
    Load(GameOfType(L"MAHJONGG", L"MJ", L"",
                    L"<GAME_PARAMS STYLE_FILE=\"props.cfg\" SET_FILE=\"sets.xml\" LEVEL_FILE=\"row.lay\"/>"));
    EXPECT_EQ(Kind().levelParams->levelFile, L"row.lay") << "without PARAMS the parameters are GAME_PARAMS'";
    ASSERT_TRUE(manager->StartMinigame(L"MJ"));
    EXPECT_EQ(Kind().level->GetBoardWindow(), Get(L"MJ")->gameWindow) << "no ROOT_WINDOW: the game window";
}

TEST_F(MahjonggMinigame, CompleteGoalsWinWithTilesLeftAndALostLevelFails)
{
    const std::wstring goal =
        L"<PARAMS LEVEL_FILE=\"row.lay\"/><GOAL TYPE=\"POINTS\" MIN_POINTS=\"1\" STARS=\"STAR1 STAR2 STAR3\"/>";
    Load(Mahjongg(goal));
    Play(L"MJ");
    auto& kind = Kind();
    ASSERT_TRUE(kind.level);
    Step(0.1);
    EXPECT_EQ(Get(L"MJ")->state, MinigameState::PLAYING) << "no points yet";
    // Setting the statistic directly reaches the goal without removing a tile: 10 points against
    // MIN_POINTS of 1. The next frame must then notice the complete list.
    kind.levelParams->statistik->ChangeValue(L"POINTS", 10.0, Misc::StatistikChangeType::SET, false, false);
    Step(0.1);
    EXPECT_EQ(Get(L"MJ")->state, MinigameState::ENDED) << "the goal list is complete with all four tiles left";
    EXPECT_EQ(Get(L"MJ")->result, GameResult::SUCCESS);
    manager->EndMinigame(GameResult::SUCCESS);
    manager.reset();

    // This definition has no GOAL, so the outcome comes from the level itself. EndLevel(false)
    // reaches the minigame through the level's signal, which is why no Step is needed before the
    // checks.
    Load(Mahjongg(L"<PARAMS LEVEL_FILE=\"row.lay\"/>"));
    Play(L"MJ");
    Kind().level->EndLevel(false);
    EXPECT_EQ(Get(L"MJ")->state, MinigameState::ENDED);
    EXPECT_EQ(Get(L"MJ")->result, GameResult::FAIL);
}

TEST_F(MahjonggMinigame, MatchAndMissPlayTheirSoundsAndARestartLeavesTheOldLevelsSignals)
{
    Load(Mahjongg(L"<PARAMS LEVEL_FILE=\"row.lay\"/>"));
    Play(L"MJ");
    // Holding a shared pointer keeps the first level alive past the restart; otherwise its signals
    // could not be emitted afterwards.
    std::shared_ptr<Mahjongg::BaseLevel> old = Kind().level;
    // The signals are emitted by hand with null tiles, so no pair has to be played, and the
    // minigame's handler has to work without the tiles.
    old->PairRemoved.emit(nullptr, nullptr);
    old->NoMatch.emit();
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"PAIR", L"MISS"}));
    ASSERT_TRUE(Get(L"MJ")->restart(Get(L"MJ")->gameWindow, Get(L"MJ")->guiWindow));
    // If the restart kept the same level, the emits below would be expected to arrive and the test
    // would prove nothing.
    ASSERT_NE(Kind().level, old);
    old->LevelEnded.emit(0.0, true, 0);
    old->PairRemoved.emit(nullptr, nullptr);
    // The list still holds the two sounds from before the restart; a third entry would mean that
    // the old level is still connected.
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"PAIR", L"MISS"}));
    EXPECT_NE(Get(L"MJ")->state, MinigameState::ENDED) << "the old level no longer reaches the minigame";
}

TEST_F(MahjonggMinigame, ALevelThatCannotBeBuiltIsLoggedAndCancelledOncePlaying)
{
    struct Case
    {
        const wchar_t* files;
        const wchar_t* params;
        const char* error;
    };
    // The first case leaves out the tile sets, the second names a layout that the folder does not
    // contain.
    const Case cases[] = {
        {L"STYLE_FILE=\"props.cfg\"", L"<PARAMS LEVEL_FILE=\"row.lay\"/>", "No Steinset set!"},
        {L"STYLE_FILE=\"props.cfg\" SET_FILE=\"sets.xml\"", L"<PARAMS LEVEL_FILE=\"missing.lay\"/>", "missing.lay"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        TestSupport::LogLines log;
        Load(Mahjongg(c.params, c.files));
        // Starting succeeds even though the level is missing. The failure shows as a null level
        // and a log line naming the minigame, and becomes a CANCEL result only when play begins.
        ASSERT_TRUE(manager->StartMinigame(L"MJ"));
        EXPECT_FALSE(Kind().level);
        EXPECT_TRUE(log.Has(c.error)) << log.text;
        EXPECT_TRUE(log.Has("MJ")) << log.text;
        // Long enough to pass the start delay and reach the first frame of play.
        Step(1.5);
        EXPECT_EQ(Get(L"MJ")->result, GameResult::CANCEL);
        EXPECT_EQ(Get(L"MJ")->state, MinigameState::ENDED);
        manager->EndMinigame(GameResult::CANCEL);
        manager.reset();
    }
}
