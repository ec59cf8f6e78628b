/*
 * Reads level parameters from small XML nodes and compares the fields: defaults for missing keys,
 * the values of given keys, and what becomes of numbers out of range. The tests share no state.
 */
#include "game/mahjongg/levels/LevelTypeParams.h"

#include "../MahjonggFixture.h"

#include <gtest/gtest.h>

namespace
{
    using Mahjongg::LevelTypeParams;
    using MahjonggTest::Parse;
}

TEST(LevelTypeParams, ANodeWithoutKeysGivesTheDefaults)
{
    const LevelTypeParams read(Parse(L"<PARAMS/>"));
    EXPECT_TRUE(read.levelFile.empty());
    EXPECT_TRUE(read.additionalFiles.empty());
    EXPECT_FALSE(read.normalStonesOnly);
    EXPECT_FALSE(read.autoMix);
    EXPECT_TRUE(read.checkGoalsOnly);
    // The largest uint32_t is the default limit, so no real tile number reaches it.
    EXPECT_EQ(read.maxStones, 0xFFFFFFFFu);
    EXPECT_EQ(read.statistik, nullptr);
    EXPECT_EQ(read.type, Mahjongg::LevelType::NORMAL);
    EXPECT_FLOAT_EQ(read.dragonSpeed, 0.05f);
    EXPECT_EQ(read.dragonSpeedFirstTile, (std::array<float, 2>{0.15f, 0.6f}));
    EXPECT_FLOAT_EQ(read.dragonTileSize, 0.1f);
    EXPECT_EQ(read.dragonMaxSpeedAt, 10u);
    // The same largest value means that no count was given; a pharaoh level then takes its count
    // from the places of the board layout.
    EXPECT_EQ(read.pharaoStoneCount, 0xFFFFFFFFu);
    EXPECT_EQ(read.pharaoInitScore, 0u);
    EXPECT_FLOAT_EQ(read.pharaoPointsMode, 1.0f);
    EXPECT_EQ(read.kindCounts, (std::array<uint32_t, 4>{}));
    EXPECT_EQ(read.stoneTotal, 0);
}

TEST(LevelTypeParams, ReadsItsKeysWithOneOrTwoFirstTileSpeedsAndOnlyTheFirstFileList)
{
    const LevelTypeParams read(Parse(
        L"<PARAMS LEVEL_FILE=\"level\\bridge.xml\" NORMAL_STONES_ONLY=\"1\" AUTO_MIX=\"1\" CHECK_GOALS_ONLY=\"0\" MAX_STONES=\"20\""
        L" TYPE=\"PHARAO\" DRAGON_SPEED=\"0.2\" DRAGON_SPEED_FIRST_TILE=\"0.3\" DRAGON_MAX_SPEED_AT=\"4\" DRAGON_TILE_SIZE=\"0.2\""
        L" DRAGON_RANDOM=\"0.5\" PHARAO_STONE_COUNT=\"40\" PHARAO_INIT_SCORE=\"7\" PHARAO_POINTS_MODE=\"2\">"
        L"<ADDITIONAL_FILES>\"|a.xml|\"\"|b.xml|\"</ADDITIONAL_FILES><ADDITIONAL_FILES>\"|c.xml|\"</ADDITIONAL_FILES></PARAMS>"));
    EXPECT_EQ(read.levelFile, L"level\\bridge.xml");
    // Each name stands between a quote with a bar and a bar with a quote. The second
    // ADDITIONAL_FILES node is not added to the list, so c.xml does not appear.
    EXPECT_EQ(read.additionalFiles, (std::vector<std::wstring>{L"a.xml", L"b.xml"}));
    EXPECT_TRUE(read.normalStonesOnly);
    EXPECT_TRUE(read.autoMix);
    EXPECT_FALSE(read.checkGoalsOnly);
    EXPECT_EQ(read.maxStones, 20u);
    EXPECT_EQ(read.type, Mahjongg::LevelType::PHARAO);
    EXPECT_FLOAT_EQ(read.dragonSpeed, 0.2f);
    // A single number fills both entries, so 0.3 becomes 0.3 and 0.3; the node below gives two
    // numbers and keeps them apart.
    EXPECT_EQ(read.dragonSpeedFirstTile, (std::array<float, 2>{0.3f, 0.3f}));
    EXPECT_EQ(read.dragonMaxSpeedAt, 4u);
    EXPECT_FLOAT_EQ(read.dragonTileSize, 0.2f);
    EXPECT_FLOAT_EQ(read.dragonRandom, 0.5f);
    EXPECT_EQ(read.pharaoStoneCount, 40u);
    EXPECT_EQ(read.pharaoInitScore, 7u);
    EXPECT_FLOAT_EQ(read.pharaoPointsMode, 2.0f);

    const LevelTypeParams two(Parse(L"<PARAMS DRAGON_SPEED_FIRST_TILE=\"0.3 0.9\" TYPE=\"DRAGON\"/>"));
    EXPECT_EQ(two.dragonSpeedFirstTile, (std::array<float, 2>{0.3f, 0.9f}));
    EXPECT_EQ(two.type, Mahjongg::LevelType::DRAGON);
    // A copy owns its own texts and list.
    LevelTypeParams copy = read;
    // Emptying the copy must leave the two names of the original in place.
    copy.additionalFiles.clear();
    EXPECT_EQ(read.additionalFiles.size(), 2u);
}

TEST(LevelTypeParams, ANegativeDragonSpeedOrTileSizeReadsAsTheDefaultWithAWarning)
{
    MahjonggTest::LogLines log;
    const LevelTypeParams read(Parse(
        L"<PARAMS DRAGON_SPEED=\"-0.2\" DRAGON_TILE_SIZE=\"-1\" DRAGON_MAX_SPEED_AT=\"0\" DRAGON_RANDOM=\"3\"/>"));
    // Both values fall back to the defaults that a node without keys gives, not to 0 or to their
    // positive amount.
    EXPECT_FLOAT_EQ(read.dragonSpeed, 0.05f);
    EXPECT_FLOAT_EQ(read.dragonTileSize, 0.1f);
    // The search text would also match DRAGON_SPEED_FIRST_TILE, so that key is left out of the
    // node and the count stays exact.
    EXPECT_EQ(log.Count("DRAGON_SPEED"), 1u) << log.text;
    EXPECT_EQ(log.Count("DRAGON_TILE_SIZE"), 1u) << log.text;
    // Other values out of range are used as read.
    EXPECT_EQ(read.dragonMaxSpeedAt, 0u);
    EXPECT_FLOAT_EQ(read.dragonRandom, 3.0f);
}
