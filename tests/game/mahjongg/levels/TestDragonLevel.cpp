/*
 * Plays the dragon level, where carried tiles walk along a path from progress 0 to 1 and each is
 * taken together with a matching tile on the board. Every board tile has a partner in a stock;
 * feeding the dragon marks a board tile and sends its partner onto the path behind the others. The
 * tests build a level, start it without the pre-run where they need exact positions, set the
 * progress by hand and then step time with Update or click. Carried tiles keep a distance of 0.1,
 * which most expected numbers here rest on.
 */
#include "game/mahjongg/levels/DragonLevel.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/time/ReadWriteLock.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/draw/CameraGUISlot.h"

#include "DragonFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <set>

namespace
{
    using Mahjongg::DragonLevel;
    using Mahjongg::LevelState;
    using Mahjongg::Stein;
    using MahjonggTest::Stone;

    class DragonLevelTest : public MahjonggTest::DragonFixture
    {
    protected:
        // Six free tiles far apart.
        static std::vector<Stone> Row(int count, float y = 0.0f)
        {
            // A step of 3 keeps the tiles too far apart to block each other. The stacks below
            // stand at y 10, clear of a row at 0.
            std::vector<Stone> stones;
            for (int i = 0; i < count; ++i)
                stones.push_back({3.0f * static_cast<float>(i), y, 0, L""});
            return stones;
        }

        // A stack of height tiles at x: only the top one is free.
        static void Stack(std::vector<Stone>& stones, float x, int height)
        {
            for (int layer = 0; layer < height; ++layer)
                stones.push_back({x, 10.0f, layer, L""});
        }

        // Puts the carried tiles at these progress values, head first.
        static void Place(DragonLevel& level, const std::vector<float>& progress)
        {
            // A failed ASSERT leaves only this helper, not the test that called it. It still keeps
            // the loop from indexing past the carried tiles.
            ASSERT_EQ(level.GetDragonTiles().size(), progress.size());
            for (size_t k = 0; k < progress.size(); ++k)
                level.GetDragonTiles()[k]->progress = progress[k];
        }

        // Copies the values, head first, so a test can compare the dragon before and after a step.
        static std::vector<float> Progress(const DragonLevel& level)
        {
            std::vector<float> out;
            for (const auto& carried : level.GetDragonTiles())
                out.push_back(carried->progress);
            return out;
        }

        // A blocked board tile with no dragon mark.
        static Stein* Blocked(const DragonLevel& level)
        {
            for (Stein* tile : level.GetTiles())
                if (!tile->removed && !tile->IsFree(true))
                    return tile;
            return nullptr;
        }
    };

    // Compares with a small tolerance, because progress is summed up in floats over the steps of a
    // walk.
    void ExpectProgress(const std::vector<float>& actual, const std::vector<float>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR(actual[k], expected[k], 1e-5f) << "carried tile " << k;
    }
}

TEST_F(DragonLevelTest, EveryBoardTileGetsAStockPartnerAndTheFirstCarriedTileStartsTheWalk)
{
    std::vector<Stone> stones = Row(6);
    Stack(stones, 30.0f, 3);
    auto level = Build(Layout(stones));
    const auto& tiles = level->GetTiles();
    const auto& stock = level->GetStock();
    ASSERT_EQ(stock.size(), tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        EXPECT_TRUE(Stein::IsMatching(tiles[i], stock[i])) << i;
        // A stock tile may count as free only once it is reserved, which happens when it is fed to
        // the dragon. Otherwise tiles that are not on the path yet could be paired.
        EXPECT_FALSE(stock[i]->IsFree(true) && stock[i]->reserved == 0) << "a stock tile is never free";
    }
    // Six tiles in the row and three in the stack make 9, and the stock doubles them to 18.
    EXPECT_EQ(params.kindCounts[static_cast<size_t>(Mahjongg::SteinKind::NORMAL)], 18u)
        << "the stock is counted with the board";
    EXPECT_EQ(params.stoneTotal, 18);

    // Building the level already feeds one tile at progress 0. The mark is set on both halves of
    // the pair, the board tile and the carried one.
    ASSERT_EQ(level->GetDragonTiles().size(), 1u);
    const auto& head = level->GetDragonTiles().front();
    EXPECT_FLOAT_EQ(head->progress, 0.0f);
    EXPECT_EQ(head->GetTile()->reserved, 1);
    Stein* partner = PartnerOf(*level, 0);
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(partner->reserved, 1);
    EXPECT_TRUE(partner->IsFree(true)) << "the first partner is a free board tile";
    EXPECT_TRUE(head->GetTile()->IsFree(true)) << "a carried tile is free";
    EXPECT_EQ(background->GetSubWindowCount(), 1u) << "the carried tile's window";

    // The pair search lists board tile and carried tile only.
    level->checkZuege();
    ASSERT_EQ(level->GetFoundPairs().size(), 1u);
    // The pair holds the board tile first. The signal of a pair taken by a click, in a later test,
    // names the carried tile first.
    EXPECT_EQ(level->GetFoundPairs()[0], DragonLevel::Pair(partner, head->GetTile()));

    // Without the pre-run the start only moves the head on by one tile, from 0 to 0.1.
    level->FinishStart(false);
    EXPECT_FLOAT_EQ(head->progress, 0.1f);
    EXPECT_EQ(level->GetStartWait(), 0.0f);
}

TEST_F(DragonLevelTest, ConstructionRefusals)
{
    // A set whose types each name the next: a dealt pair never matches.
    Write("round.tset",
          std::string("<STEINSET NAME=\"ROUND\"><TYP NAME=\"A\"><SAME>\"|B|\"</SAME></TYP>"
                      "<TYP NAME=\"B\"><SAME>\"|C|\"</SAME></TYP><TYP NAME=\"C\"><SAME>\"|A|\"</SAME></TYP>"
                      "</STEINSET>"));
    // The fixture's settings are kept aside and put back before the second refusal, so that one
    // fails for the missing prefab and not for the tile set.
    const auto saved = settings;
    settings = MakeSettings();
    settings->LoadSteinSets(MahjonggTest::Parse(L"<S><STEINSET_FILE FILE_NAME=\"round.tset\"/></S>"));
    try
    {
        Build(Layout({{0, 0, 0, L""}}));
        // Reached only if the build did not throw; without it a level that is built after all
        // would pass unnoticed.
        ADD_FAILURE() << "built";
    }
    catch (const Engine::error& error)
    {
        EXPECT_EQ(error.message, L"Cannot add A DragonTile!");
    }
    settings = saved;

    // Replaces the GUI system until the end of the test, so the prefab the fixture loaded cannot
    // be found.
    MahjonggTest::EmptyGUI noPrefab;
    try
    {
        Build(Layout(Row(2)));
        ADD_FAILURE() << "built";
    }
    catch (const Engine::error& error)
    {
        EXPECT_NE(error.message.find(L"DRAGONLEVEL_PREFAB"), std::wstring::npos);
    }
    EXPECT_EQ(background->GetSubWindowCount(), 0u) << "a refused level leaves no window behind";
}

TEST_F(DragonLevelTest, TheFeedTakesFreePartnersFirstThenTheEasiestBlockedOne)
{
    // Two free tiles, a stack whose top is free, and a row of four whose middle tiles are blocked.
    std::vector<Stone> stones = Row(2);
    Stack(stones, 20.0f, 2);
    for (int x = 0; x < 4; ++x)
        stones.push_back({40.0f + static_cast<float>(x), 20.0f, 0, L""});
    auto level = StartDragon(Layout(stones));
    std::set<const Stein*> partners{PartnerOf(*level, 0)};
    size_t freeCount = 0;
    for (const Stein* tile : level->GetTiles())
        freeCount += tile->IsFree(true) ? 1 : 0;
    // The two single tiles, the top of the stack and the two ends of the row of four.
    ASSERT_EQ(freeCount, 5u);
    // Starts at 1, as the first tile was fed when the level was built. Of the 8 board tiles 5 are
    // free, so the feeds 1 to 4 must take free partners and 5 to 7 the blocked ones in the order
    // of their deal keys.
    for (size_t fed = 1; fed < level->GetTiles().size(); ++fed)
    {
        // The easiest unmarked blocked tile, when no unmarked free one is left.
        const Stein* easiest = nullptr;
        // This is worked out before the feed, because the feed itself sets the mark that the
        // choice depends on.
        bool freeLeft = false;
        for (const Stein* tile : level->GetTiles())
            if (tile->reserved == 0)
            {
                freeLeft = freeLeft || tile->IsFree(true);
                if (!tile->IsFree(true) && (!easiest || tile->dealKey < easiest->dealKey))
                    easiest = tile;
            }
        ASSERT_TRUE(level->addDragonTile(2.0f, nullptr));
        // Both tiles of a type are marked once both carried tiles of it were fed.
        Stein* marked = nullptr;
        // The new partner is the marked tile that is not in the set yet. Asking PartnerOf would
        // not do: with two marked tiles of one type it could return the earlier one.
        for (Stein* tile : level->GetTiles())
            if (tile->reserved == 1 && !partners.count(tile))
                marked = tile;
        ASSERT_NE(marked, nullptr) << "feed " << fed;
        EXPECT_TRUE(Stein::IsMatching(marked, level->GetDragonTiles()[fed]->GetTile()));
        EXPECT_EQ(level->GetDragonTiles()[fed]->GetTile()->reserved, 1);
        if (freeLeft)
            EXPECT_TRUE(marked->IsFree(true)) << "feed " << fed;
        else
            EXPECT_EQ(marked, easiest) << "feed " << fed;
        partners.insert(marked);
    }
    // With a mark on each board tile there is nothing left to feed, and the call says so instead
    // of adding a tile.
    EXPECT_FALSE(level->addDragonTile(2.0f, nullptr)) << "every board tile has its carried partner";
}

TEST_F(DragonLevelTest, TheRandomModePicksBlockedPartnersOnlyWhenAsked)
{
    // Three free tiles and a stack of ten: after the first feed two free partners are left
    // beside nine blocked ones.
    for (const float chance : {0.0f, 1.0f})
    {
        int blockedPicks = 0;
        for (int run = 0; run < 20; ++run)
        {
            std::vector<Stone> stones = Row(2);
            Stack(stones, 20.0f, 10);
            // The chance is 0 while the level is built, so the first partner is surely a free one
            // and the counts of two free and nine blocked hold. The level reads the value through
            // params, so the change below applies to the next feed.
            params.dragonRandom = 0.0f;
            auto level = StartDragon(Layout(stones));
            params.dragonRandom = chance;
            ASSERT_TRUE(level->addDragonTile(2.0f, nullptr));
            blockedPicks += PartnerOf(*level, 1)->IsFree(true) ? 0 : 1;
        }
        if (chance == 0.0f)
            EXPECT_EQ(blockedPicks, 0);
        else
            EXPECT_GT(blockedPicks, 5) << "nine of eleven partners are blocked";
    }
    params.dragonRandom = 0.0f;
}

TEST_F(DragonLevelTest, AStartBehindTheDragonIsZeroOrOneTileBehindTheRearmost)
{
    const struct
    {
        // The carried tiles as they stand, head first, and the progress the next one must start
        // at: the last value less 0.1, but at most 0. So 0.05 gives -0.05 and 0.02 gives -0.08,
        // while 0.5 gives 0 and leaves a gap.
        std::vector<float> dragon;
        float start;
    } cases[] = {
        {{0.5f}, 0.0f},
        {{0.1f}, 0.0f},
        {{0.05f}, -0.05f},
        {{0.3f, 0.02f}, -0.08f},
    };
    for (const auto& feed : cases)
    {
        auto level = StartDragon(Layout(Row(6)));
        while (level->GetDragonTiles().size() < feed.dragon.size())
            level->addDragonTile(2.0f, nullptr);
        Place(*level, feed.dragon);
        ASSERT_TRUE(level->addDragonTile(2.0f, nullptr));
        EXPECT_NEAR(level->GetDragonTiles().back()->progress, feed.start, 1e-6f);
    }
}

TEST_F(DragonLevelTest, TheFrontSpeedRisesWithTheWaitingTiles)
{
    auto level = StartDragon(Layout(Row(12)));
    Place(*level, {0.05f});
    // One waiting tile gives 0.15 + 0.45 * 0.1 = 0.195. Ten of them, with the nine fed behind the
    // start, reach the full 0.15 + 0.45 = 0.6.
    EXPECT_FLOAT_EQ(level->GetFrontSpeed(), 0.195f);
    while (level->GetDragonTiles().size() < 10)
        level->addDragonTile(2.0f, nullptr);
    EXPECT_FLOAT_EQ(level->GetFrontSpeed(), 0.6f);
    // Spread out like this, only the last tile is still near the start, where one tile gave 0.195
    // before. The full speed therefore comes from the limit of 0 and not from the number of tiles.
    Place(*level, {0.95f, 0.85f, 0.75f, 0.65f, 0.55f, 0.45f, 0.35f, 0.25f, 0.15f, 0.05f});
    params.dragonMaxSpeedAt = 0;
    EXPECT_FLOAT_EQ(level->GetFrontSpeed(), 0.6f) << "a limit of 0 is always the full speed";
}

TEST_F(DragonLevelTest, TheTailWalksAtTheDragonSpeedAndPushesTheChain)
{
    auto level = StartDragon(Layout(Row(8)));
    // A lone tile out of the start zone needs 20 seconds for the path.
    Place(*level, {0.5f});
    level->Update(1.0);
    // The dragon speed is 0.05 a second. The new tile appears after the walk of this update, so it
    // has not moved yet.
    EXPECT_NEAR(level->GetDragonTiles().front()->progress, 0.55f, 1e-5f);
    ASSERT_EQ(level->GetDragonTiles().size(), 2u) << "the free start zone takes the next tile";
    EXPECT_NEAR(level->GetDragonTiles().back()->progress, 0.0f, 1e-5f) << "at the start of the path";

    // Three wrong clicks queue three tiles behind a tail in the start zone; the new tail walks at
    // the front speed of four waiting tiles and pushes all of them.
    auto queued = StartDragon(Layout(Row(8)));
    Place(*queued, {0.05f});
    for (int click = 0; click < 3; ++click)
    {
        queued->GetDrawer()->Rebuild();
        Stein* unmatched = nullptr;
        // An unmarked free tile matches no carried tile. Clicking it is a wrong move, which feeds
        // one more tile 0.1 behind the last.
        for (Stein* tile : queued->GetTiles())
            if (tile->reserved == 0 && tile->IsFree(true))
                unmatched = tile;
        ASSERT_NE(unmatched, nullptr);
        EXPECT_TRUE(Click(*queued, unmatched));
    }
    ExpectProgress(Progress(*queued), {0.05f, -0.05f, -0.15f, -0.25f});
    // Four waiting tiles give 0.15 + 0.45 * 0.4 = 0.33, so the tail moves by 0.033 to -0.217. The
    // tiles before it are pushed to keep their distance of 0.1, which brings the head from 0.05 to
    // 0.083.
    const float front = 0.15f + 0.45f * 0.4f;
    queued->Update(0.1);
    const float tail = -0.25f + front * 0.1f;
    ExpectProgress(Progress(*queued), {tail + 0.3f, tail + 0.2f, tail + 0.1f, tail});
}

TEST_F(DragonLevelTest, RemovedTilesLeaveTheChainWalkingOrWaitingForTheGap)
{
    const struct
    {
        bool rigid;
        unsigned removed;
        // The progress after 0.1 seconds from 0.32, 0.22 and 0.12, at 0.05 a second. In the second
        // case only the tail walks, from 0.12 to 0.125. The head stays at 0.32, since nothing
        // pushes it until the tail is 0.1 behind.
        std::vector<float> after;
    } cases[] = {
        // The head goes: the rest walks on at the dragon speed. Each time the start zone is
        // free, and the next tile joins at the start.
        {false, 0, {0.225f, 0.125f, 0.0f}},
        // A middle tile goes: the head waits for the gap to close.
        {false, 1, {0.32f, 0.125f, 0.0f}},
        // A rigid chain closes up at once: its front moves back by one tile.
        {true, 0, {0.225f, 0.125f, 0.0f}},
    };
    for (const auto& removal : cases)
    {
        // Set before the level is built. In this mode the chain has no gaps: without its head the
        // front falls from 0.32 to 0.22 and then walks to 0.225.
        settings->dragonOnlyFirst = removal.rigid;
        auto level = StartDragon(Layout(Row(8)));
        level->addDragonTile(2.0f, nullptr);
        level->addDragonTile(2.0f, nullptr);
        Place(*level, {0.32f, 0.22f, 0.12f});
        level->removeDragonTile(removal.removed);
        // A removed tile is not gone at once. It moves to the leaving list, where it no longer
        // takes part in the walk.
        EXPECT_EQ(level->GetLeavingTiles().size(), 1u);
        level->Update(0.1);
        ExpectProgress(Progress(*level), removal.after);
        level->removeDragonTile(7);
        EXPECT_EQ(level->GetDragonTiles().size(), 3u) << "an index past the end does nothing";
    }
    settings->dragonOnlyFirst = false;
}

TEST_F(DragonLevelTest, TwoTilesPastTheEndInOneFrameLoseOnce)
{
    params.statistik = std::make_shared<Misc::BaseStatistik>();
    auto level = StartDragon(Layout(Row(8)));
    MahjonggTest::LevelSignals signals(*level);
    level->addDragonTile(2.0f, nullptr);
    // A step of 0.005 carries the rear tile over the end as well, so both are past 1 in the same
    // update. The loss must still be counted and signalled once.
    Place(*level, {1.0f, 0.999f});
    level->Update(0.1);
    EXPECT_EQ(level->GetState(), LevelState::LOST);
    ASSERT_EQ(signals.ended.size(), 1u);
    EXPECT_EQ(std::get<0>(signals.ended[0]), 0.0) << "a lost level reports no points";
    EXPECT_EQ(std::get<2>(signals.ended[0]), 16u) << "board and stock";
    EXPECT_EQ(params.statistik->GetValue(L"LOSE"), 1.0);
    // Neither the walk nor the feed may go on after the end, so a whole second changes no value.
    const std::vector<float> stopped = Progress(*level);
    level->Update(1.0);
    EXPECT_EQ(Progress(*level), stopped) << "the dragon stops for good";
    EXPECT_EQ(signals.ended.size(), 1u);
}

TEST_F(DragonLevelTest, AMatchingClickTakesThePairAndAWrongOneFeedsTheDragonWithoutHanging)
{
    ASSERT_TRUE(Engine::ReadWriteLock::LoadFunctions()) << "the real lock, which spins on a wrong nesting";
    std::vector<Stone> stones = Row(4);
    Stack(stones, 30.0f, 3);
    auto level = StartDragon(Layout(stones));
    MahjonggTest::LevelSignals signals(*level);
    Stein* partner = PartnerOf(*level, 0);
    Stein* carried = level->GetDragonTiles()[0]->GetTile();
    Stein* blocked = Blocked(*level);
    ASSERT_NE(blocked, nullptr);
    Stein* unmatched = nullptr;
    for (Stein* tile : level->GetTiles())
        if (tile != partner && tile->IsFree(true))
            unmatched = tile;
    ASSERT_NE(unmatched, nullptr);

    // The clicks run on a thread of their own, so that the test can notice when they never return.
    // A wrong click feeds the dragon from within the click, which is where a wrong nesting of the
    // lock would show.
    auto clicks = std::async(std::launch::async, [&] {
        EXPECT_TRUE(Click(*level, unmatched));
        EXPECT_TRUE(Click(*level, blocked));
        EXPECT_TRUE(Click(*level, partner));
    });
    if (clicks.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
    {
        std::fputs("the clicks hang on the level lock\n", stderr);
        // Leaving the process at once is the only way out here: the destructor of a future from
        // std::async waits for its thread, which would hang the test as well.
        std::_Exit(1);
    }
    // Passes on an exception that was thrown on the other thread.
    clicks.get();
    EXPECT_EQ(signals.noMatches, 2);
    ASSERT_EQ(signals.pairs.size(), 1u);
    EXPECT_EQ(signals.pairs[0], std::make_pair(carried, partner));
    EXPECT_TRUE(carried->removed && partner->removed);
    EXPECT_EQ(level->GetDragonTiles().size(), 2u) << "two fed, one taken";
    ASSERT_EQ(level->GetLeavingTiles().size(), 1u);
    EXPECT_EQ(level->GetLeavingTiles()[0]->GetWindow()->GetRunningRequest().goalName, L"ANI_OFF");
    EXPECT_EQ(signals.movesDone, 1);
    EXPECT_EQ(signals.broken.size(), 0u) << "no combo was running to break";
    EXPECT_EQ(signals.combos, std::vector<unsigned long>{1});

    // The flight ends: the leaving tile goes.
    const std::shared_ptr<Engine::GUIWindow> flying = level->GetLeavingTiles()[0]->GetWindow();
    // The end of the flight is signalled by hand, as no animation runs here. The tile is dropped
    // in the next update, and the pointer above keeps its window alive beyond that.
    flying->AnimGoalReached.emit(*flying, L"ANI_OFF");
    level->Update(0.0);
    EXPECT_TRUE(level->GetLeavingTiles().empty());

    // A click off the board does nothing.
    EXPECT_FALSE(level->OnClick(cml::vector2f(-500.0f, -500.0f)));
}

TEST_F(DragonLevelTest, WithOnlyTheFirstOnlyTheHeadPairsAndIsSelected)
{
    settings->dragonOnlyFirst = true;
    auto level = StartDragon(Layout(Row(6)));
    MahjonggTest::LevelSignals signals(*level);
    level->addDragonTile(2.0f, nullptr);
    Stein* head = level->GetDragonTiles()[0]->GetTile();
    Stein* second = level->GetDragonTiles()[1]->GetTile();
    EXPECT_EQ(level->GetSelectedStein(), head);
    EXPECT_TRUE(head->IsFree(true));
    EXPECT_FALSE(second->IsFree(true)) << "only the head is free";
    // The second tile's partner may be free on the board, but its carried half is not, so the
    // click finds no match. Unlike in the normal mode it does not feed the dragon.
    Stein* secondsPartner = PartnerOf(*level, 1);
    EXPECT_TRUE(Click(*level, secondsPartner));
    EXPECT_EQ(signals.noMatches, 1);
    EXPECT_EQ(level->GetDragonTiles().size(), 2u) << "a wrong click feeds nothing";
    EXPECT_TRUE(Click(*level, PartnerOf(*level, 0)));
    EXPECT_EQ(signals.pairs.size(), 1u);
    EXPECT_EQ(level->GetDragonTiles()[0]->GetTile(), second);
    EXPECT_EQ(level->GetSelectedStein(), second) << "the new head is selected";
    settings->dragonOnlyFirst = false;
}

TEST_F(DragonLevelTest, HoverFindsBoardTilesAndTheHead)
{
    auto level = StartDragon(Layout(Row(4)));
    const auto& head = level->GetDragonTiles()[0];
    // The carried tile is drawn by its own camera and drawer, not by those of the board. Both are
    // brought up to date before the cursor is placed on it.
    head->GetCamera()->FitBoard();
    head->GetDrawer()->Rebuild();
    level->OnCursorMove(Centre(head->GetTile()));
    EXPECT_EQ(level->GetHoveredStein(), head->GetTile());
    EXPECT_TRUE(head->GetTile()->hover);
    EXPECT_EQ(level->GetCameraAt(Centre(head->GetTile())), head->GetCamera());
    // This point lies on the board and outside the carried tile's window, so the camera of the
    // level answers.
    EXPECT_EQ(level->GetCameraAt(cml::vector2f(300.0f, 200.0f)), level->GetCamera());
    ASSERT_EQ(level->GetCameras().size(), 2u);

    level->GetDrawer()->Rebuild();
    Stein* board = level->GetTiles()[0];
    level->OnCursorMove(Centre(board));
    EXPECT_EQ(level->GetHoveredStein(), board);
    // The hover mark goes over to the board tile and must not stay behind on the head.
    EXPECT_FALSE(head->GetTile()->hover);
}

TEST_F(DragonLevelTest, UndoReturnsToJustBeforeTheFirstMoveThenToTheStart)
{
    auto level = StartDragon(Layout(Row(6)));
    // The dragon walks and grows after the level was built, so its state differs from the first
    // snapshot. An undo that went straight back to that one would lose this progress.
    level->Update(0.5);
    level->addDragonTile(2.0f, nullptr);
    const std::vector<float> before = Progress(*level);
    std::vector<Stein*> carried;
    for (const auto& tile : level->GetDragonTiles())
        carried.push_back(tile->GetTile());
    ASSERT_EQ(level->GetCount(), 1u);
    Stein* partner = PartnerOf(*level, 1);
    ASSERT_TRUE(Click(*level, partner));
    // The first move adds two snapshots to the one of the build: the state just before the click
    // and the one after it. Index 0 is the build, 1 is before the move and 2 is after.
    EXPECT_EQ(level->GetCount(), 3u);
    level->Update(0.5);

    ASSERT_TRUE(level->Undo());
    EXPECT_EQ(level->GetIndex(), 1);
    // Compared exactly, as the values are saved and put back rather than walked again.
    EXPECT_EQ(Progress(*level), before);
    ASSERT_EQ(level->GetDragonTiles().size(), carried.size());
    for (size_t k = 0; k < carried.size(); ++k)
        EXPECT_EQ(level->GetDragonTiles()[k]->GetTile(), carried[k]);
    EXPECT_FALSE(partner->removed);
    EXPECT_TRUE(level->GetLeavingTiles().empty()) << "a restore drops the leaving tiles";

    // Redo brings the move back with the carried tiles where they were saved.
    ASSERT_TRUE(level->Redo());
    EXPECT_EQ(level->GetDragonTiles().size(), 2u);
    EXPECT_TRUE(partner->removed);
    EXPECT_FALSE(level->Redo()) << "the last snapshot";
    ASSERT_TRUE(level->Undo());
    ASSERT_TRUE(level->Undo());
    EXPECT_EQ(level->GetIndex(), 0);
    // The first snapshot is taken before FinishStart moves the head to 0.1, so the way back ends
    // at 0.
    ExpectProgress(Progress(*level), {0.0f});
    EXPECT_FALSE(level->Undo()) << "the level as it was built";
}

TEST_F(DragonLevelTest, AnUndoRebuildsTheDragonWithOneStateCheck)
{
    // A row of three: two free board tiles; two clicks on the blocked middle make a dragon of
    // three.
    auto level = StartDragon(Layout({{0, 0, 0, L""}, {1, 0, 0, L""}, {2, 0, 0, L""}}));
    MahjonggTest::LevelSignals signals(*level);
    // The middle tile is blocked from both sides, so each click on it is a wrong one and feeds a
    // tile.
    for (int click = 0; click < 2; ++click)
        ASSERT_TRUE(Click(*level, level->GetTiles()[1]));
    ASSERT_EQ(level->GetDragonTiles().size(), 3u);
    ASSERT_TRUE(Click(*level, PartnerOf(*level, 0)));
    ASSERT_EQ(level->GetState(), LevelState::PLAYING);
    // Emptied so that only the counts of the undo are left to check. The carried tiles come back
    // one by one, and a check in between could see just the partner of the blocked middle tile,
    // find no pair and end the level.
    signals.moveCounts.clear();
    ASSERT_TRUE(level->Undo());
    EXPECT_EQ(level->GetState(), LevelState::PLAYING);
    EXPECT_TRUE(signals.ended.empty());
    EXPECT_EQ(level->GetDragonTiles().size(), 3u);
    EXPECT_EQ(signals.moveCounts.size(), 2u) << "one state check after the rebuild, one count of the undo";
}

TEST_F(DragonLevelTest, ACarriedTileTakenWithAnotherTileOfItsKindLeavesItsPartnerWinnable)
{
    // Two free board tiles of one kind: the carried tile was fed for one of them and is taken with
    // the other. The stock tile left must still come for the first one.
    auto level = StartDragon(Layout(Row(2)));
    const std::wstring kind = level->GetDragonTiles().front()->GetTile()->typeName;
    // Gives all four tiles one type, so the carried tile also matches the board tile it was not
    // fed for.
    for (Stein* tile : level->GetTiles())
        tile->typeName = kind;
    for (Stein* tile : level->GetStock())
        tile->typeName = kind;
    Stein* marked = nullptr;
    Stein* unmarked = nullptr;
    for (Stein* tile : level->GetTiles())
        (tile->reserved != 0 ? marked : unmarked) = tile;
    ASSERT_TRUE(marked && unmarked);
    // Takes the carried tile with the wrong one of the two. The mark on the other must not keep it
    // from getting a new partner: one stock tile is left and has to be fed within this same click.
    ASSERT_TRUE(Click(*level, unmarked));
    EXPECT_TRUE(unmarked->removed);
    ASSERT_EQ(level->GetState(), LevelState::PLAYING) << "the waiting tile gets the stock tile left";
    ASSERT_EQ(level->GetDragonTiles().size(), 1u);
    ASSERT_TRUE(Click(*level, marked));
    EXPECT_EQ(level->GetState(), LevelState::WON);
}

TEST_F(DragonLevelTest, TheRemovalCountsFollowBoardAndStockThroughUndoAndRedo)
{
    const struct
    {
        const char* sequence;
        // One letter for each act: t takes the pair of the head, u is undo and r is redo.
        const char* acts;
        double pairs;
    } cases[] = {
        {"take, undo, take again", "tut", 1.0},
        {"take, undo", "tu", 0.0},
        {"take, undo, redo", "tur", 1.0},
        {"take, take, undo", "ttu", 1.0},
    };
    for (const auto& play : cases)
    {
        SCOPED_TRACE(play.sequence);
        Misc::BaseStatistik player;
        params.statistik = std::make_shared<Misc::BaseStatistik>();
        // The parent stands for totals kept beyond one level. An undo has to take its counts back
        // there too, not only in the level's own statistics.
        params.statistik->SetParent(&player);
        auto level = StartDragon(Layout(Row(4)));
        for (const char* act = play.acts; *act; ++act)
        {
            if (*act == 't')
                ASSERT_TRUE(Click(*level, PartnerOf(*level, 0)));
            else if (*act == 'u')
                ASSERT_TRUE(level->Undo());
            else
                ASSERT_TRUE(level->Redo());
            // Two seconds of walking after each act let the dragon take in new tiles, which must
            // not change the counts.
            for (int step = 0; step < 4; ++step)
                level->Update(0.5);
        }
        size_t removed = 0;
        for (const std::vector<Stein*>* list : {&level->GetTiles(), &level->GetStock()})
            for (const Stein* tile : *list)
                removed += tile->removed ? 1 : 0;
        // Each pair takes one tile from the board and one from the stock, so the flags must show
        // twice the number of pairs.
        EXPECT_EQ(double(removed), 2.0 * play.pairs) << "board and stock";
        for (const Misc::BaseStatistik* statistics : {params.statistik.get(), &player})
        {
            EXPECT_EQ(statistics->GetValue(L"PAIRS_REMOVED"), play.pairs);
            EXPECT_EQ(statistics->GetValue(L"NORMAL_STONES_REMOVED"), 2.0 * play.pairs);
        }
        // The level goes first, while its statistics still exist. The parent is a local of this
        // loop pass, so the link to it is cut before it goes out of scope.
        level.reset();
        params.statistik->SetParent(nullptr);
        params.statistik.reset();
    }
}

TEST_F(DragonLevelTest, TheEndReportsPointsOnlyForAWin)
{
    const double winPoints = settings->points[Mahjongg::PointsType::AT_WIN];
    const struct
    {
        // The points of the win itself.
        double win;
        // Whether the level is ended as won. The same points count for the last two cases, so only
        // the outcome makes the difference between them.
        bool won;
    } cases[] = {{-5000.0, true}, {winPoints, true}, {winPoints, false}};
    for (const auto& end : cases)
    {
        settings->points[Mahjongg::PointsType::AT_WIN] = end.win;
        auto level = StartDragon(Layout(Row(4)));
        MahjonggTest::LevelSignals signals(*level);
        level->Update(0.05);
        level->EndLevel(end.won);
        ASSERT_EQ(signals.ended.size(), 1u);
        // A win reports the points together with the time penalty, but nothing below 0: with -5000
        // for the win the report is 0. A lost level reports 0 whatever was earned.
        const double expected = end.won ? std::max(level->GetPoints() + level->GetTimePenalty(), 0.0) : 0.0;
        EXPECT_DOUBLE_EQ(std::get<0>(signals.ended[0]), expected);
        EXPECT_EQ(std::get<2>(signals.ended[0]), 8u);
        if (end.win < 0.0)
        {
            EXPECT_EQ(std::get<0>(signals.ended[0]), 0.0);
        }
        // The level has already ended, so giving up must not signal a second end.
        level->GiveUp();
        EXPECT_EQ(signals.ended.size(), 1u);
    }
    settings->points[Mahjongg::PointsType::AT_WIN] = winPoints;
}

TEST_F(DragonLevelTest, TheLastPairWinsAndTheDestructorTakesTheWindowsAway)
{
    {
        // The single tile and its carried partner are the whole game, so one click wins. The inner
        // block ends the life of the level before the last check, which needs its destructor to
        // have run.
        auto level = StartDragon(Layout(Row(1)));
        MahjonggTest::LevelSignals signals(*level);
        ASSERT_TRUE(Click(*level, level->GetTiles()[0]));
        EXPECT_EQ(level->GetState(), LevelState::WON);
        ASSERT_EQ(signals.ended.size(), 1u);
        EXPECT_EQ(std::get<2>(signals.ended[0]), 0u);
        EXPECT_FALSE(level->Undo()) << "nothing after the end";
        EXPECT_FALSE(level->OnClick(cml::vector2f(0.0f, 0.0f)));
        // The pair is taken but the window of its leaving tile still hangs below the background,
        // so the destructor has something to remove.
        EXPECT_GE(background->GetSubWindowCount(), 1u);
    }
    EXPECT_EQ(background->GetSubWindowCount(), 0u);
}

TEST_F(DragonLevelTest, TheStartPreRunWalksTheDragonAhead)
{
    auto level = Build(Layout(Row(10)));
    level->FinishStart(true);
    // The exact length of the pre-run does not matter here. What must hold is a dragon without
    // gaps, each tile 0.1 behind the one before, whose head is past 0.4 while the level is still
    // being played.
    ASSERT_GE(level->GetDragonTiles().size(), 4u);
    const std::vector<float> progress = Progress(*level);
    for (size_t k = 1; k < progress.size(); ++k)
        EXPECT_NEAR(progress[k - 1] - progress[k], 0.1f, 1e-5f);
    EXPECT_GT(progress.front(), 0.4f);
    EXPECT_EQ(level->GetState(), LevelState::PLAYING);
}
