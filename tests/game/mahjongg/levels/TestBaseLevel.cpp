/*
 * Checks the base level on small hand-made boards: the combo multiplier, the hint glow, the points
 * and counts of a removed pair, the placing and lifting of tiles, and the frame that moves lists
 * of tiles. The level works on the fixture's params and settings, so a test sets what it needs
 * there before it builds its board. The outcome is then read from the level's getters, from the
 * statistics in params and from a recorder of its signals, which hears only what is sent after it
 * was made.
 */
#include "game/mahjongg/levels/BaseLevel.h"

#include "../LevelFixture.h"
#include "BoardLevel.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>

namespace
{
    using Mahjongg::PosRotEbene;
    using Mahjongg::Stein;
    using MahjonggTest::Parse;

    class BaseLevelTest : public MahjonggTest::LevelFixture
    {
    protected:
        // Loads the tiles from the layout first and then lets Recount work out which tiles lie
        // beside and on each other. An empty list gives a level without tiles, which is enough for
        // the combo and hint tests. The level gets the address of params, which outlives it as a
        // member of the fixture.
        std::unique_ptr<MahjonggTest::BoardLevel> Board(const std::vector<MahjonggTest::Stone>& stones)
        {
            auto level = std::make_unique<MahjonggTest::BoardLevel>(&params, settings);
            level->Load(Parse(Layout(stones)));
            level->Recount();
            return level;
        }
    };

    // One ramp to walk through. The multiplier is 1 up to the length start, grows evenly to most
    // at the length end and stays there. With start 2, end 6 and most 3, a length of 4 gives 1 + 2
    // * 2 / 4 = 2.
    struct ComboCase
    {
        uint32_t start;
        uint32_t end;
        float most;
        // (length after the step, multiplier, whether the multiplier signal fired)
        std::vector<std::tuple<unsigned, float, bool>> steps;
    };
}

TEST_F(BaseLevelTest, TheComboRampsTheMultiplierBetweenItsStartAndEndAndSignalsOnlyChanges)
{
    // In the second case start equals end, so there is no ramp to spread the growth over: the
    // multiplier jumps from 1 at length 2 to 2 at length 3.
    const std::vector<ComboCase> cases = {
        {2, 6, 3.0f, {{1, 1.0f, false}, {2, 1.0f, false}, {4, 2.0f, true}, {6, 3.0f, true}, {9, 3.0f, false}}},
        {3, 3, 2.0f, {{1, 1.0f, false}, {2, 1.0f, false}, {3, 2.0f, true}, {4, 2.0f, false}}},
    };
    for (const ComboCase& combo : cases)
    {
        settings->comboStartAt = combo.start;
        settings->comboEndAt = combo.end;
        settings->maxComboMultiplier = combo.most;
        // Each case needs its own statistics, or the counts would go on from the case before and
        // COMBOS_STARTED would read 2 in the second one.
        params.statistik = std::make_shared<Misc::BaseStatistik>();
        auto level = Board({});
        MahjonggTest::LevelSignals signals(*level);
        unsigned length = 0;
        for (const auto& [after, multiplier, fired] : combo.steps)
        {
            const size_t before = signals.multipliers.size();
            // addCombo takes the growth, not the new length: from 2 to 4 it gets 2. A step over
            // several lengths still gives at most one multiplier signal.
            level->addCombo(after - length);
            length = after;
            EXPECT_FLOAT_EQ(level->GetMultiplier(), multiplier) << "length " << after;
            EXPECT_EQ(signals.multipliers.size() - before, fired ? 1u : 0u) << "length " << after;
            EXPECT_EQ(signals.combos.back(), after);
        }
        EXPECT_EQ(params.statistik->GetValue(L"COMBOS_STARTED"), 1.0);
        EXPECT_EQ(params.statistik->GetValue(L"MAX_COMBO_LENGTH"), static_cast<double>(length));

        level->breakCombo();
        ASSERT_EQ(signals.broken.size(), 1u);
        // The signal carries the multiplier and the length from before the reset, while the level
        // itself is already back at 1 and 0.
        EXPECT_FLOAT_EQ(signals.broken[0].first, combo.most);
        EXPECT_EQ(signals.broken[0].second, length);
        EXPECT_FLOAT_EQ(level->GetMultiplier(), 1.0f);
        EXPECT_EQ(params.comboLength, 0u);

        level->breakCombo();
        EXPECT_EQ(signals.broken.size(), 1u) << "a combo of 0 breaks silently";
        EXPECT_EQ(params.statistik->GetValue(L"COMBOS_BROKEN"), 1.0);
    }
}

// Uses the shipped settings files for the combo, so a change of their values shows up here. The
// lengths 2, 5 and 8 are the start, middle and end of the ramp: at 5 the multiplier is 1 + 2 * 3 /
// 6 = 2, and 11 shows that it stays at 3.
TEST_F(BaseLevelTest, TheShippedSettingsRampTheComboFromARunOfTwoToARunOfEight)
{
    TestSupport::MountList mounts;
    const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
    TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 1, true);
    // The game reads the second file over the first.
    for (const wchar_t* file : {L"propertys.cfg", L"default_propertys.cfg"})
    {
        Engine::XML::Node node;
        ASSERT_TRUE(node.Load(std::wstring(file))) << "shipped: " << std::string(file, file + std::wcslen(file));
        settings->Load(node);
    }
    params.statistik = std::make_shared<Misc::BaseStatistik>();
    auto level = Board({});
    unsigned length = 0;
    for (const auto& [run, multiplier] :
         std::vector<std::pair<unsigned, float>>{{2, 1.0f}, {5, 2.0f}, {8, 3.0f}, {11, 3.0f}})
    {
        level->addCombo(run - length);
        length = run;
        EXPECT_FLOAT_EQ(level->GetMultiplier(), multiplier) << "a run of " << run;
    }
}

TEST_F(BaseLevelTest, AHintOfThreePeriodsGlowsThreeTimesAndEndsDark)
{
    auto level = Board({});
    level->StartHint(3.0f * Mahjongg::BaseLevel::kHintPeriod);
    int rises = 0;
    bool lit = false;
    float brightest = 0.0f;
    // 240 frames of 0.01 add up to the 2.4 of the last check. All three glows have to be over by
    // then, as the final value must be exactly 0.
    for (int frame = 0; frame < 240; ++frame)
    {
        level->Update(0.01);
        const float glow = level->GetHintGlow();
        EXPECT_GE(glow, 0.0f);
        EXPECT_LE(glow, 1.0f);
        brightest = std::max(brightest, glow);
        // Two thresholds count each glow once: it becomes lit above 0.9 and stays lit until it
        // falls to 0.1 or below. A value of 0.5 keeps the state it finds, so wavering around 0.9
        // adds no second rise.
        if (!lit && glow > 0.9f)
            ++rises;
        lit = glow > 0.1f ? (lit || glow > 0.9f) : false;
    }
    EXPECT_EQ(rises, 3);
    EXPECT_GT(brightest, 0.95f);
    EXPECT_EQ(level->GetHintGlow(), 0.0f);
    EXPECT_NEAR(level->updated, 2.4, 1e-9);
}

TEST_F(BaseLevelTest, RemovingAGoalAndANormalTileAtMultiplierTwoEarnsTheirSumTwiceAndCountsBothKinds)
{
    // With start and end both at 1, the first combo step already gives the full multiplier of 2.
    settings->comboStartAt = settings->comboEndAt = 1;
    settings->maxComboMultiplier = 2.0f;
    params.statistik = std::make_shared<Misc::BaseStatistik>();
    auto level = Board({{0, 0, 0, L"T0", L"GOAL"}, {3, 0, 0, L"T0"}});
    MahjonggTest::LevelSignals signals(*level);
    level->addCombo(1);
    // Read after addCombo, so that the difference holds only what RemovePair adds: 220 is twice
    // the 110 that the two tiles earn together.
    const double before = level->GetPoints();
    Stein* goal = level->tiles[0];
    Stein* normal = level->tiles[1];
    level->RemovePair(goal, normal);
    EXPECT_DOUBLE_EQ(level->GetPoints() - before, 220.0);
    EXPECT_TRUE(goal->removed && normal->removed);
    ASSERT_EQ(signals.pairs.size(), 1u);
    EXPECT_EQ(signals.pairs[0], std::make_pair(goal, normal));
    EXPECT_EQ(params.statistik->GetValue(L"PAIRS_REMOVED"), 1.0);
    EXPECT_EQ(params.statistik->GetValue(L"GOAL_STONES_REMOVED"), 1.0);
    EXPECT_EQ(params.statistik->GetValue(L"NORMAL_STONES_REMOVED"), 1.0);

    // A null tile makes the whole call do nothing visible: the signal count stays at 1.
    level->RemovePair(nullptr, normal);
    EXPECT_EQ(signals.pairs.size(), 1u);
}

TEST_F(BaseLevelTest, PlacingWithoutRandomOrderPutsMatchingTilesOnConsecutivePlacesAndSpeedZeroPlacesAtOnce)
{
    for (int round = 0; round < 5; ++round)
    {
        auto level = Board({{0, 0, 0, L"T1"}, {2, 0, 0, L"T2"}, {4, 0, 0, L"T1"}, {6, 0, 0, L"T2"}});
        std::vector<Stein*> list = level->tiles;
        std::vector<Stein*> byKey = list;
        std::stable_sort(byKey.begin(), byKey.end(),
                         [](const Stein* a, const Stein* b) { return a->dealKey < b->dealKey; });
        // The places in the order of the deal keys. They are noted before the mixing, because
        // MixStones gives the tiles new target poses.
        std::vector<PosRotEbene> places;
        for (const Stein* tile : byKey)
            places.push_back(tile->GetTargetPose());
        EXPECT_FLOAT_EQ(level->MixStones(list, 0.0f, 0.0f, false), 0.0f);
        std::vector<Stein*> onPlace;
        // Finds the tile that now aims at each place. A place that no tile aims at would leave the
        // list short of 4. Neighbours in this list, 0 with 1 and 2 with 3, must then match.
        for (const PosRotEbene& place : places)
            for (Stein* tile : level->tiles)
                if (tile->GetTargetPose().x == place.x && tile->GetTargetPose().y == place.y)
                    onPlace.push_back(tile);
        ASSERT_EQ(onPlace.size(), 4u);
        EXPECT_TRUE(Stein::IsMatching(onPlace[0], onPlace[1]));
        EXPECT_TRUE(Stein::IsMatching(onPlace[2], onPlace[3]));
        for (Stein* tile : level->tiles)
        {
            EXPECT_FLOAT_EQ(tile->track.total, 0.0f);
            // With a track of length 0, an update without any time is enough to bring the pose to
            // its target.
            tile->Update(0.0f);
            EXPECT_EQ(tile->GetPose().x, tile->GetTargetPose().x);
        }
    }
}

TEST_F(BaseLevelTest, TheLayeredLiftRisesJumpsUnseenAndSinksAndAnEmptyListTakesTheLayerWait)
{
    auto level = Board({{0, 0, 1, L"T1"}});
    Stein* tile = level->tiles[0];
    std::vector<Stein*> list{tile};
    // a = 1, W = 0.5, s = 1, H = 10: 0 + 0.2 + 0 + (0.5 + 0.2 + 0.5) + 0 + 0.2.
    EXPECT_FLOAT_EQ(level->AnimateMix(list, 0.5f, 1.0f), 1.6f);
    ASSERT_EQ(tile->track.keyFrames.size(), 7u);
    // At 0.5 the tile is in the unseen part of its way: fully transparent and 10 above its own
    // layer 1, hence 11. At 1.6, the end of the track, it is opaque and back on layer 1.
    tile->track.SetTime(0.5f);
    EXPECT_FLOAT_EQ(tile->GetPose().alpha, 0.0f);
    EXPECT_FLOAT_EQ(tile->GetPose().ebene, 11.0f);
    tile->track.SetTime(1.6f);
    EXPECT_NEAR(tile->GetPose().alpha, 1.0f, 1e-4f);
    EXPECT_NEAR(tile->GetPose().ebene, 1.0f, 1e-4f);

    std::vector<Stein*> none;
    EXPECT_FLOAT_EQ(level->AnimateMix(none, 0.75f, 1.0f), 0.75f);
}

namespace
{
    // The level's frame of its tile lists, open to the tests.
    struct RestingListsLevel : MahjonggTest::BoardLevel
    {
        using BaseLevel::moveTiles;
        using BaseLevel::TilesAtRest;
    };
}

// A list at rest costs nothing per frame, yet a tile set moving anywhere (in its list, held by
// frames without time, or handed to a list that rested) moves in the next frame.
TEST_F(BaseLevelTest, AListAtRestIsPassedOverWhileNoTileAnywhereMoves)
{
    using Rest = RestingListsLevel::TilesAtRest;
    const auto move = [](const std::vector<Stein*>& list, const float& dt, Rest& rest) {
        return RestingListsLevel::moveTiles(list, dt, rest);
    };
    auto level = Board({{0, 0, 0, L"T1"}, {3, 0, 0, L"T1"}});
    Stein* const a = level->tiles[0];
    Stein* const b = level->tiles[1];
    std::vector<Stein*> first{a};
    std::vector<Stein*> second{b};
    Rest firstRest;
    Rest secondRest;
    // A few frames without movement let both lists be recorded as being at rest.
    for (int frame = 0; frame < 3; ++frame)
    {
        move(first, 0.1f, firstRest);
        move(second, 0.1f, secondRest);
    }
    // A flag set behind the tracks' back shows whether a list is visited.
    a->poseChanged = true;
    EXPECT_FALSE(move(first, 0.1f, firstRest)) << "a list at rest is not visited";

    const PosRotEbene from = b->GetPose();
    const PosRotEbene to(from.x + 4.0f, from.y, from.ebene, 0.0f, 1.0f, 1.0f);
    // The way is 4 long and takes 1 second, so each frame of 0.1 adds 0.4.
    b->SetKeyFrames({{from, 0.0f}, {to, 1.0f}});
    EXPECT_TRUE(move(first, 0.1f, firstRest)) << "a tile moves: every list is visited";
    EXPECT_TRUE(move(second, 0.1f, secondRest));
    EXPECT_FLOAT_EQ(b->GetPose().x, from.x + 0.4f);

    // Frames without time change no pose, which looks just like rest. If they counted as rest, the
    // list would be passed over and the tile would stay stuck at 0.4.
    for (int frame = 0; frame < 3; ++frame)
        move(second, 0.0f, secondRest);
    EXPECT_TRUE(move(second, 0.1f, secondRest)) << "held by frames without time, not at rest";
    EXPECT_FLOAT_EQ(b->GetPose().x, from.x + 0.8f);

    // The moving tile goes over to the list that was found at rest in the same frame.
    EXPECT_FALSE(move(first, 0.1f, firstRest));
    // The record of this list says at rest, yet its new tile is in the middle of its way. It must
    // go on from 0.8 to 1.2 without losing a frame.
    first.push_back(b);
    second.clear();
    EXPECT_TRUE(move(first, 0.1f, firstRest));
    EXPECT_FLOAT_EQ(b->GetPose().x, from.x + 1.2f);
    // These 2 seconds are more than the 0.7 left on the track, so the tile arrives and further
    // frames let the list come to rest.
    for (int frame = 0; frame < 20; ++frame)
        move(first, 0.1f, firstRest);
    EXPECT_EQ(b->GetPose(), to);
    b->poseChanged = true;
    EXPECT_FALSE(move(first, 0.1f, firstRest)) << "at rest again";
}
