/*
 * Builds tile-matching boards from small layout texts, plays them by clicks and calls, and
 * compares state, points, statistics and recorded signals with worked values. A test sets the
 * shared settings and params first, since the level is built from them, then attaches its signal
 * recorder, so that the recorder sees only what the moves cause. Settings and params outlive a
 * single level within a test, so a value set for one board also holds for the next until it is set
 * again. Points start at 1000 unless a test changes that; a pair gives 20, a win 500, a hint costs
 * 25 and an undo or redo 50.
 */
#include "game/mahjongg/levels/Level.h"

#include "engine/engine/core/Error.h"
#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/draw/CameraGUISlot.h"

#include "../LevelFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    using Mahjongg::LevelState;
    using Mahjongg::Stein;
    using MahjonggTest::Stone;

    class LevelTest : public MahjonggTest::LevelFixture
    {
    protected:
        // Four free tiles far apart: T1 T1 T2 T2.
        const std::vector<Stone> twoPairs = {{0, 0, 0, L"T1"}, {3, 0, 0, L"T1"}, {6, 0, 0, L"T2"}, {9, 0, 0, L"T2"}};
    };

    // How many tiles got each type.
    std::map<std::wstring, int> TypeCounts(const Mahjongg::Level& level)
    {
        // Removed tiles are counted too, because the list is not filtered. A type that got no tile
        // has no entry, so the size of the map is the number of types dealt.
        std::map<std::wstring, int> counts;
        for (const Stein* tile : level.GetTiles())
            ++counts[tile->typeName];
        return counts;
    }
}

TEST_F(LevelTest, TheDealGivesPairsFromEverySecondTypeOrFromTheFirstTypesOfTheLimit)
{
    // Both cases add up to 144 tiles, one for each cell of the 12 by 12 grid: 18 types of 8 tiles,
    // or 9 types of 16.
    const struct
    {
        std::wstring attributes;
        int each;
        // The type indices dealt, counted from the generator's raw value.
        std::set<uint32_t> offsets;
    } cases[] = {
        {L"", 8, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34}},
        {L"DIFF_STONE_COUNT=\"9\"", 16, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& deal : cases)
    {
        Write("grid.lay", L"<LAYOUT " + deal.attributes + L"><MATRIX ANZAHL=\"12 12\"/></LAYOUT>");
        params.levelFile = L"grid.lay";
        Mahjongg::Level level(&params, board, nullptr, settings);
        std::set<uint32_t> dealt;
        for (const auto& [name, count] : TypeCounts(level))
        {
            EXPECT_EQ(count, deal.each) << std::string(name.begin(), name.end());
            // The name is one letter followed by the index, so T12 gives 12. Whether the names
            // count from 0 or 1 makes no difference, since the search below tries every turn.
            dealt.insert(static_cast<uint32_t>(std::stoi(name.substr(1))));
        }
        // The raw value turns the pattern round the set; which turn it is does not matter.
        bool turned = false;
        // The deal keeps the spacing of the types but not their start. With start 3 the offsets 0
        // to 8 of the limited deal become 3 to 11, and the modulo wraps an index that runs past
        // the end back to the front. One turn that equals the dealt set is enough.
        for (uint32_t start = 0; start < kTypes; ++start)
        {
            std::set<uint32_t> shifted;
            for (const uint32_t offset : deal.offsets)
                shifted.insert((offset + start) % kTypes);
            turned = turned || shifted == dealt;
        }
        EXPECT_TRUE(turned) << dealt.size() << " types dealt";
        // The total is twice the 144 tiles counted above. It is the same after the second board,
        // so it is not added up from level to level although both use the same params.
        EXPECT_EQ(params.stoneTotal, 288);
    }
}

TEST_F(LevelTest, TheLastPairWinsOnceWithTheWinPointsAndNoTileLeft)
{
    // The statistics pointer has to be set for this test, because WIN and GAMES_ENDED are read
    // through it below.
    params.statistik = std::make_shared<Misc::BaseStatistik>();
    auto level = Start(Layout({{0, 0, 0, L"T1"}, {3, 0, 0, L"T1"}}));
    MahjonggTest::LevelSignals signals(*level);
    EXPECT_TRUE(Click(*level, level->GetTiles()[0]));
    EXPECT_EQ(level->GetSelectedStein(), level->GetTiles()[0]);
    EXPECT_TRUE(Click(*level, level->GetTiles()[1]));
    EXPECT_EQ(level->GetState(), LevelState::WON);
    ASSERT_EQ(signals.ended.size(), 1u);
    // The start value, one pair and the win bonus give 1520, reported in the one signal sent when
    // the last pair goes.
    EXPECT_DOUBLE_EQ(std::get<0>(signals.ended[0]), 1000.0 + 20.0 + 500.0);
    EXPECT_TRUE(std::get<1>(signals.ended[0]));
    EXPECT_EQ(std::get<2>(signals.ended[0]), 0u);
    EXPECT_EQ(signals.movesDone, 1);
    EXPECT_EQ(params.statistik->GetValue(L"WIN"), 1.0);
    EXPECT_EQ(params.statistik->GetValue(L"GAMES_ENDED"), 1.0);

    // Both calls would end a running level. Here the state is already final, so no second signal
    // is sent and the win is not turned into a loss.
    level->GiveUp();
    level->EndLevel(false);
    EXPECT_EQ(signals.ended.size(), 1u) << "the final state ends the game once";
    EXPECT_EQ(level->GetState(), LevelState::WON);
}

TEST_F(LevelTest, StateChecksOfSmallBoards)
{
    // Goals only: the goal pair wins although a normal pair remains.
    {
        auto level =
            Start(Layout({{0, 0, 0, L"T1", L"GOAL"}, {3, 0, 0, L"T1", L"GOAL"}, {6, 0, 0, L"T2"}, {9, 0, 0, L"T2"}}));
        Click(*level, level->GetTiles()[0]);
        Click(*level, level->GetTiles()[1]);
        EXPECT_EQ(level->GetState(), LevelState::WON);
    }
    // One free tile loses, automatic mix or not.
    {
        // The two tiles share one place on layers 0 and 1, so only the upper one is free.
        // Exchanging them leaves the same stack, which is why even an automatic mix cannot help
        // and the level is lost as soon as it is built.
        params.autoMix = true;
        auto level = Start(Layout({{0, 0, 0, L"T1"}, {0, 0, 1, L"T1"}}));
        EXPECT_EQ(level->GetState(), LevelState::LOST);
        // The params are shared with the blocks below, which expect no automatic mix.
        params.autoMix = false;
    }
    // No pair, no automatic mix, neither a mix nor an undo affordable: lost.
    {
        // This board and the next are the same; only the start score differs. At -300 nothing can
        // be paid for any more, while -100 still leaves an undo, and that alone keeps the level
        // from being lost.
        settings->points[Mahjongg::PointsType::AT_START] = -300.0;
        auto level = Start(Layout({{0, 0, 0, L"T1"}, {3, 0, 0, L"T2"}}));
        EXPECT_EQ(level->GetState(), LevelState::LOST);
    }
    // An undo is affordable at -100: the board waits for a mix, and the mix gives up.
    {
        settings->points[Mahjongg::PointsType::AT_START] = -100.0;
        // The log must listen before the level is built, because the mixes are tried during the
        // start. A T1 and a T2 match in no arrangement, so the attempts run to their bound of 100
        // and leave one line.
        MahjonggTest::LogLines log;
        auto level = Start(Layout({{0, 0, 0, L"T1"}, {3, 0, 0, L"T2"}}));
        EXPECT_EQ(level->GetState(), LevelState::MIX_NEEDED);
        EXPECT_EQ(level->GetMoveCount(), 0);
        EXPECT_EQ(log.Count("no pair after 100 mixes"), 1u) << log.text;
    }
}

TEST_F(LevelTest, ClicksSelectDeselectMoveTheSelectionAndBreakCombosOnBlockedTiles)
{
    // T3 T4 T3 side by side: the T4 in the middle is blocked.
    auto level = Start(Layout({{0, 0, 0, L"T1"},
                               {3, 0, 0, L"T1"},
                               {6, 0, 0, L"T2"},
                               {9, 0, 0, L"T3"},
                               {10, 0, 0, L"T4"},
                               {11, 0, 0, L"T3"}}));
    MahjonggTest::LevelSignals signals(*level);
    Stein* a = At(*level, 0, 0);
    Stein* other = At(*level, 6, 0);
    Stein* blocked = At(*level, 10, 0);
    // The pointers are used from here on, so the test stops if a tile was not found.
    ASSERT_TRUE(a && other && blocked);

    EXPECT_TRUE(Click(*level, a));
    EXPECT_TRUE(a->selected);
    // The combo is raised by hand, without removing a pair, so that the length reported when it
    // breaks is a known number.
    level->addCombo(3);
    // The click returns true because it hit a tile, although a blocked tile can be neither
    // selected nor paired. It counts as a missed match and breaks the combo, but the selection
    // stays on the first tile.
    EXPECT_TRUE(Click(*level, blocked));
    ASSERT_EQ(signals.broken.size(), 1u);
    EXPECT_EQ(signals.broken[0].second, 3u);
    EXPECT_EQ(signals.noMatches, 1);
    EXPECT_EQ(level->GetSelectedStein(), a);

    // The break has set the length back to 0, so adding 2 gives exactly 2 in the check below;
    // without that reset it would be 5.
    level->addCombo(2);
    EXPECT_TRUE(Click(*level, a));
    EXPECT_EQ(level->GetSelectedStein(), nullptr);
    EXPECT_FALSE(a->selected);
    EXPECT_EQ(params.comboLength, 2u) << "deselecting does not break the combo";

    // Deselecting left nothing selected, so the first tile is picked up again. The T2 does not
    // match it, which moves the selection and breaks the combo of 2 as the second break.
    Click(*level, a);
    EXPECT_TRUE(Click(*level, other));
    EXPECT_EQ(level->GetSelectedStein(), other);
    EXPECT_TRUE(other->selected && !a->selected);
    EXPECT_EQ(signals.noMatches, 2);
    EXPECT_EQ(signals.broken.size(), 2u);

    // The point lies far from every tile. False is how the click reports that it hit nothing.
    EXPECT_FALSE(level->OnClick(cml::vector2f(-5000.0f, -5000.0f)));
}

TEST_F(LevelTest, AMatchThatLeavesNoPairMixesWhenAutomaticMixIsForced)
{
    // Forcing the mix through the settings is enough; params.autoMix is not touched in this test.
    settings->forceAutoMix = Engine::TriState::T_TRUE;
    params.statistik = std::make_shared<Misc::BaseStatistik>();
    // After the T1 pair: a T2 on a T2 and a free T3, no pair until the tiles move.
    auto level = Start(Layout({{0, 0, 0, L"T1"},
                               {3, 0, 0, L"T1"},
                               {6, 0, 0, L"T2"},
                               {6, 0, 1, L"T2"},
                               {9, 0, 0, L"T3"},
                               {12, 0, 0, L"T3"},
                               {15, 0, 0, L"T4"},
                               {15, 0, 1, L"T4"}}));
    // Take the T3 pair first so that the T1 pair leaves the stacks and nothing else.
    Click(*level, At(*level, 9, 0));
    Click(*level, At(*level, 12, 0));
    ASSERT_EQ(level->GetState(), LevelState::PLAYING);
    // Attached after the T3 pair, so the check for an empty noMoves list covers the T1 pair alone.
    MahjonggTest::LevelSignals signals(*level);
    Click(*level, At(*level, 0, 0));
    // This leaves two stacks with a T2 and a T4 on top, which do not match. A mix can bring both
    // T2 or both T4 to the top, so it finds a pair, the state goes back to PLAYING and no missing
    // move is signalled.
    Click(*level, At(*level, 3, 0));
    EXPECT_EQ(params.statistik->GetValue(L"FORCED_MIXES"), 1.0);
    EXPECT_EQ(level->GetState(), LevelState::PLAYING);
    // The wait is still running, because no time has passed since the tiles were sent to their new
    // places.
    EXPECT_GT(level->GetMixWait(), 0.0f);
    EXPECT_TRUE(signals.noMoves.empty());
}

TEST_F(LevelTest, AHintIsRefusedWhileOneGlowsAndNeverShowsTheSamePairTwiceInARow)
{
    auto level = Start(Layout(twoPairs));
    const double start = level->GetPoints();
    ASSERT_TRUE(level->Tipp());
    EXPECT_DOUBLE_EQ(level->GetPoints(), start - 25.0);
    // The first hint is still glowing, so the second is refused, and a refused hint costs nothing.
    EXPECT_FALSE(level->Tipp());
    EXPECT_DOUBLE_EQ(level->GetPoints(), start - 25.0);
    int last = level->GetLastHint();
    for (int round = 0; round < 8; ++round)
    {
        // 24 steps of 0.1 make 2.4 seconds, enough for the glow to end so that the next hint is
        // accepted.
        for (int frame = 0; frame < 24; ++frame)
            level->Update(0.1);
        ASSERT_TRUE(level->Tipp());
        // The board has two pairs, so hints that never repeat must alternate. Eight rounds make it
        // unlikely that a free choice between the two would pass by luck.
        EXPECT_NE(level->GetLastHint(), last);
        last = level->GetLastHint();
        // The hint number is an index into the list of found pairs. No tile is removed in this
        // loop, so the list still fits the index.
        const auto& pair = level->GetFoundPairs()[static_cast<size_t>(last)];
        EXPECT_TRUE(pair.first->hint && pair.second->hint);
    }
}

TEST_F(LevelTest, UndoBringsThePairBackWithoutGivingPointsAndEmptyHistoriesAreRefusedForFree)
{
    auto level = Start(Layout(twoPairs));
    const double start = level->GetPoints();
    EXPECT_FALSE(level->Undo());
    EXPECT_FALSE(level->Redo());
    EXPECT_DOUBLE_EQ(level->GetPoints(), start);

    // This is a copy, since the level changes its own list with the moves. The comparison after
    // the undo therefore covers the order of the pairs as well as their number.
    const auto pairsBefore = level->GetFoundPairs();
    Stein* a = level->GetTiles()[0];
    Stein* b = level->GetTiles()[1];
    Click(*level, a);
    Click(*level, b);
    ASSERT_TRUE(a->removed && b->removed);
    ASSERT_DOUBLE_EQ(level->GetPoints(), start + 20.0);
    EXPECT_TRUE(level->Undo());
    EXPECT_FALSE(a->removed || b->removed);
    EXPECT_EQ(level->GetState(), LevelState::PLAYING);
    EXPECT_EQ(level->GetFoundPairs(), pairsBefore);
    // The undo takes back the 20 points of the pair and charges 50: start + 20 - 20 - 50.
    EXPECT_DOUBLE_EQ(level->GetPoints(), start - 50.0);

    EXPECT_TRUE(level->Redo());
    EXPECT_TRUE(a->removed && b->removed);
    // The redo charges another 50 and does not give the 20 points again, so undo and redo in turn
    // cannot gain points.
    EXPECT_DOUBLE_EQ(level->GetPoints(), start - 100.0);
    EXPECT_FALSE(level->Redo());
    EXPECT_DOUBLE_EQ(level->GetPoints(), start - 100.0);
}

TEST_F(LevelTest, MixModesKeepGoalTilesApartOrLeaveThemAlone)
{
    const std::vector<Stone> goals = {
        {0, 0, 0, L"T1", L"GOAL"}, {3, 0, 0, L"T2", L"GOAL"}, {6, 0, 0, L"T1", L"GOAL"}, {9, 0, 0, L"T2", L"GOAL"}};
    {
        // The board holds goal tiles only, so this mode finds nothing to exchange.
        settings->mixMode = Mahjongg::MixMode::ONLY_NORMAL;
        auto level = Start(Layout(goals));
        // Target poses are compared, because a mix sends tiles gliding and their current poses say
        // little about where they end.
        std::vector<Mahjongg::PosRotEbene> before;
        for (const Stein* tile : level->GetTiles())
            before.push_back(tile->GetTargetPose());
        level->Mix(1.0f, false);
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(level->GetTiles()[i]->GetTargetPose(), before[i]);
    }
    {
        settings->mixMode = Mahjongg::MixMode::GOAL_NORMAL_SEPARATE;
        std::vector<Stone> mixed = goals;
        for (const Stone& normal :
             std::vector<Stone>{{20, 0, 0, L"T3"}, {23, 0, 0, L"T4"}, {26, 0, 0, L"T3"}, {29, 0, 0, L"T4"}})
            mixed.push_back(normal);
        // A mix is random, so four fresh boards are tried; one board could keep the kinds apart by
        // chance.
        for (int round = 0; round < 4; ++round)
        {
            auto level = Start(Layout(mixed));
            level->Mix(1.0f, false);
            // Goal tiles start at x 0 to 9 and normal ones at 20 to 29, so 15 parts them.
            // Comparing the two truth values catches a goal tile on the right as well as a normal
            // tile on the left.
            for (const Stein* tile : level->GetTiles())
                EXPECT_EQ(tile->GetTargetPose().x < 15.0f, tile->GetKind() == Mahjongg::SteinKind::GOAL);
        }
    }
}

TEST_F(LevelTest, FinishStartSettlesEveryTileAndTheDebugTextCountsTheBoard)
{
    Write("test.lay", Layout(twoPairs));
    params.levelFile = L"test.lay";
    // Built directly, so that the level can be looked at before FinishStart has run.
    Mahjongg::Level level(&params, board, nullptr, settings);
    EXPECT_FALSE(level.IsStarted());
    EXPECT_NE(level.GetTiles()[0]->GetPose(), level.GetTiles()[0]->GetTargetPose()) << "flying in";
    level.FinishStart(false);
    EXPECT_TRUE(level.IsStarted());
    for (const Stein* tile : level.GetTiles())
        EXPECT_EQ(tile->GetPose(), tile->GetTargetPose());

    level.Draw();
    std::wstring text;
    board->GetText(text);
    // The text is the one that Draw has just put on the board window. Four tiles, none gone, and
    // two moves: the T1 pair and the T2 pair.
    EXPECT_EQ(text, L"Steine ges: 4\nSteine weg: 0\nSteine da: 4\nZüge möglich: 2\nState: PLAYING\n");
}

TEST_F(LevelTest, ALayoutThatIsMissingOrMakesNoTileIsRefusedWithItsName)
{
    params.levelFile = L"nowhere.lay";
    // Caught by hand rather than with EXPECT_THROW, because the message has to name the layout
    // file.
    try
    {
        Mahjongg::Level level(&params, board, nullptr, settings);
        ADD_FAILURE() << "built";
    }
    catch (const Engine::error& refused)
    {
        EXPECT_NE(refused.message.find(L"nowhere.lay"), std::wstring::npos);
    }
    Write("empty.lay", std::wstring(L"<LAYOUT/>"));
    // This file can be read but describes no tile, which is refused with the same error type.
    params.levelFile = L"empty.lay";
    EXPECT_THROW(Mahjongg::Level(&params, board, nullptr, settings), Engine::error);
}

TEST_F(LevelTest, ATypeNameTheSetLacksLeavesTheTileToTheDealWithOneLine)
{
    MahjonggTest::LogLines log;
    auto level = Start(Layout({{0, 0, 0, L"NOPE"}, {3, 0, 0, L"T1"}}));
    // The unknown name is no reason to refuse the layout; the tile gets a type from the deal like
    // one without a name.
    EXPECT_TRUE(level->GetTiles()[0]->GetTyp());
    EXPECT_EQ(log.Count("NOPE"), 1u) << log.text;
}

TEST_F(LevelTest, AForcedMixThatFindsNoPairGivesUpWithNoMovesAndLeavesTheBoardWaiting)
{
    settings->forceAutoMix = Engine::TriState::T_TRUE;
    MahjonggTest::LogLines log;
    // Once the T1 pair is gone, a T2 and a T3 are left, which no exchange can make into a pair.
    auto level = Start(Layout({{0, 0, 0, L"T1"}, {3, 0, 0, L"T1"}, {6, 0, 0, L"T2"}, {9, 0, 0, L"T3"}}));
    MahjonggTest::LevelSignals signals(*level);
    Click(*level, At(*level, 0, 0));
    Click(*level, At(*level, 3, 0));
    EXPECT_EQ(level->GetState(), LevelState::MIX_NEEDED);
    EXPECT_EQ(signals.noMoves, std::vector<bool>{true});
    EXPECT_EQ(log.Count("no pair after 100 mixes"), 1u);
    EXPECT_EQ(signals.movesDone, 1);
    // The undo puts the T1 pair back, and with it a possible move, so the level leaves MIX_NEEDED.
    EXPECT_TRUE(level->Undo()) << "the player can still undo";
    EXPECT_EQ(level->GetState(), LevelState::PLAYING);
}

TEST_F(LevelTest, ADealOverATileSetWithoutTypesIsRefusedWithTheLayoutsName)
{
    Write("empty.tset", std::string("<STEINSET NAME=\"EMPTY\"/>"));
    settings->LoadSteinSets(MahjonggTest::Parse(L"<S><STEINSET_FILE FILE_NAME=\"empty.tset\"/></S>"));
    // The set must be loaded first, since it is chosen by its name.
    settings->SetSteinSet(L"EMPTY");
    // The tiles carry no type names, so both depend on the deal, and this set gives it nothing to
    // draw from.
    Write("test.lay", Layout({{0, 0, 0, L""}, {3, 0, 0, L""}}));
    params.levelFile = L"test.lay";
    try
    {
        Mahjongg::Level level(&params, board, nullptr, settings);
        ADD_FAILURE() << "built";
    }
    catch (const Engine::error& refused)
    {
        EXPECT_NE(refused.message.find(L"test.lay"), std::wstring::npos);
    }
}

TEST_F(LevelTest, TheRemovalCountsFollowTheBoardThroughUndoRedoAndMix)
{
    enum class Act
    {
        Take,
        Undo,
        Redo,
        Mix
    };
    const struct
    {
        const char* sequence;
        std::vector<Act> acts;
        // Pairs off the board at the end, not pairs taken on the way. The last sequence goes 1, 2,
        // 1, 0, 1, 2 and so expects 2.
        double pairs;
    } cases[] = {
        {"take, undo, take again", {Act::Take, Act::Undo, Act::Take}, 1.0},
        {"take, undo", {Act::Take, Act::Undo}, 0.0},
        {"take, undo, redo", {Act::Take, Act::Undo, Act::Redo}, 1.0},
        {"take, mix", {Act::Take, Act::Mix}, 1.0},
        {"take, take, undo, undo, redo, take", {Act::Take, Act::Take, Act::Undo, Act::Undo, Act::Redo, Act::Take}, 2.0},
    };
    const std::vector<Stone> threePairs = {{0, 0, 0, L"T1"}, {3, 0, 0, L"T1"},  {6, 0, 0, L"T2"},
                                           {9, 0, 0, L"T2"}, {12, 0, 0, L"T3"}, {15, 0, 0, L"T3"}};
    for (const auto& play : cases)
    {
        SCOPED_TRACE(play.sequence);
        // The player's statistics above the attempt's, as the profile keeps them.
        Misc::BaseStatistik player;
        params.statistik = std::make_shared<Misc::BaseStatistik>();
        // With a parent set, a count made for the attempt must also reach the player's statistics;
        // both are compared at the end.
        params.statistik->SetParent(&player);
        auto level = Start(Layout(threePairs));
        for (const Act act : play.acts)
        {
            if (act == Act::Take)
            {
                ASSERT_FALSE(level->GetFoundPairs().empty());
                // Copied, because the first pair of the list may be another one as soon as the
                // clicks change the board.
                const auto pair = level->GetFoundPairs().front();
                Click(*level, pair.first);
                ASSERT_TRUE(Click(*level, pair.second));
            }
            else if (act == Act::Undo)
                ASSERT_TRUE(level->Undo());
            else if (act == Act::Redo)
                ASSERT_TRUE(level->Redo());
            else
                level->Mix(0.0f, false);
            // The player waits until the tiles have moved.
            for (int step = 0; step < 10; ++step)
                level->Update(0.5);
        }
        // The tiles themselves are the measure. Removed tiles stay in the list with their flag
        // set, so the statistics can be held against the board.
        size_t removed = 0;
        for (const Stein* tile : level->GetTiles())
            removed += tile->removed ? 1 : 0;
        EXPECT_EQ(double(removed), 2.0 * play.pairs) << "the board";
        for (const Misc::BaseStatistik* statistics : {params.statistik.get(), &player})
        {
            // If an undo did not count down, take, undo, take again would give 2 pairs here while
            // the board has lost one.
            EXPECT_EQ(statistics->GetValue(L"PAIRS_REMOVED"), play.pairs);
            EXPECT_EQ(statistics->GetValue(L"NORMAL_STONES_REMOVED"), 2.0 * play.pairs);
        }
        // The player object ends with this round, while params lives on; the link must be cut
        // before that.
        params.statistik->SetParent(nullptr);
        params.statistik.reset();
    }
}

// After a move the remaining board is fitted anew; while the player aims (a tile selected, or a
// fresh click with the cursor on the board) the tiles stay where they are, then glide.
TEST_F(LevelTest, TheRefitAfterAMoveWaitsWhileThePlayerAims)
{
    settings->autoCenter = true;
    auto level = Start(Layout({{0, 0, 0, L"T1"},
                               {3, 0, 0, L"T1"},
                               {6, 0, 0, L"T2"},
                               {9, 0, 0, L"T2"},
                               {12, 0, 0, L"T3"},
                               {15, 0, 0, L"T3"}}));
    const std::shared_ptr<Mahjongg::CameraGUISlot> camera = level->GetCamera();
    ASSERT_TRUE(camera);
    camera->FitUnlessHeld();
    // The drawer is rebuilt first, so that the centre read is that of the current view and not of
    // the last drawing.
    const auto centre = [&](const Stein* tile) {
        level->GetDrawer()->Rebuild();
        return Centre(tile);
    };
    const auto step = [&](double seconds) {
        // The small margin keeps rounding from adding a frame: ten additions of 0.1 come out just
        // below 1.0. The camera is asked after each update, as the held refit starts in
        // FitUnlessHeld.
        for (double passed = 0.0; passed < seconds - 1e-6; passed += 0.1)
        {
            level->Update(0.1);
            camera->FitUnlessHeld();
        }
    };
    Stein* const t2 = At(*level, 6, 0);
    Stein* const t3 = At(*level, 12, 0);
    const cml::vector2f onTheBoard = centre(t3);
    camera->NoteCursor(onTheBoard);

    // The first pair goes while the player has already selected a tile of the next.
    camera->NoteClick();
    Click(*level, At(*level, 0, 0));
    camera->NoteClick();
    ASSERT_TRUE(Click(*level, At(*level, 3, 0)));
    camera->NoteClick();
    Click(*level, t2);
    ASSERT_EQ(level->GetSelectedStein(), t2);
    const cml::vector2f aimed = centre(t2);
    // Two seconds outlast the one-second hold of a click, so the selected tile alone must be
    // holding the refit now.
    step(2.0);
    EXPECT_TRUE(camera->IsRefitHeld()) << "held while a tile is selected";
    EXPECT_EQ(centre(t2), aimed);

    // The pair taken: the fresh click holds the refit for a second, then it glides.
    camera->NoteClick();
    ASSERT_TRUE(Click(*level, At(*level, 9, 0)));
    const cml::vector2f before = centre(t3);
    step(0.5);
    EXPECT_EQ(centre(t3), before);
    // Together with the half second before, this makes 1.1 seconds since the click. The hold has
    // just run out and the glide has begun but not ended.
    step(0.6);
    EXPECT_FALSE(camera->IsRefitPending());
    EXPECT_FALSE(camera->IsSettled()) << "it glides";
    step(3.0);
    EXPECT_TRUE(camera->IsSettled());
    EXPECT_NE(centre(t3), before) << "the two tiles left are fitted";

    // With the cursor away from the board the refit after a move jumps at once.
    camera->NoteClick();
    ASSERT_TRUE(level->Undo());
    // The click just noted would hold the refit while the cursor is on the board. Moving the
    // cursor away lifts that hold, and a single call then settles the view without a glide.
    camera->NoteCursor(cml::vector2f(-500.0f, -500.0f));
    camera->FitUnlessHeld();
    EXPECT_TRUE(camera->IsSettled());
}
