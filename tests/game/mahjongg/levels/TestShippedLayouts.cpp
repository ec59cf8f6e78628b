/*
 * Loads six named layouts one after the other and compares them with a table of tile counts. It
 * then checks the geometry by holding the target pose of each tile against those of all the
 * others: two tiles may not share space on a layer, and a tile above the ground needs one beneath
 * it. Finally it counts the free tiles. The fixture supplies the mounted folders and the settings
 * that the boards are built with.
 */
#include "game/mahjongg/levels/BaseLevel.h"

#include "../MahjonggFixture.h"
#include "BoardLevel.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cmath>

// The game's layouts: the hand-written ones in data/level and those the build made into the
// content folder's "level".
namespace
{
    // Copies char by char without decoding, which fits ASCII paths only.
    std::wstring ShippedLayoutsWide(const std::string& text)
    {
        return std::wstring(text.begin(), text.end());
    }

    class ShippedLayouts : public MahjonggTest::ContentFolder
    {
    protected:
        ShippedLayouts()
        {
            TestSupport::MountList::MountFolder(
                ShippedLayoutsWide(TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR)), 2, true);
            TestSupport::MountList::MountFolder(
                ShippedLayoutsWide(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR)), 3, true);
            settings = MakeSettings();
        }

        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
    };

    // One row of the table. The first three counts add up to tiles, and the fourth comes on top:
    // lantern has 140 + 4 + 0 = 144 tiles and a fourth count of 20.
    struct Shipped
    {
        const wchar_t* name;
        size_t tiles;
        std::array<uint32_t, 4> counts;
    };
}

TEST_F(ShippedLayouts, EveryLayoutHoldsItsTilesOnEachOtherWithoutOverlapsAndDealsAnOddNumberOfTypes)
{
    const Shipped layouts[] = {
        {L"bridge", 144, {144, 0, 0, 0}}, {L"lantern", 144, {140, 4, 0, 20}}, {L"crossroads", 120, {108, 8, 4, 0}},
        {L"mosaic", 144, {140, 4, 0, 1}}, {L"spiral", 144, {144, 0, 0, 0}},   {L"waves", 144, {144, 0, 0, 0}},
    };
    for (const Shipped& shipped : layouts)
    {
        // Adds the layout's name to failure messages, since all rows run through the same checks.
        // The narrowing works because the names are ASCII.
        SCOPED_TRACE(std::string(shipped.name, shipped.name + std::wcslen(shipped.name)));
        Mahjongg::LevelTypeParams params;
        params.levelFile = L"level\\" + std::wstring(shipped.name) + L".xml";
        Engine::XML::Node layout;
        ASSERT_TRUE(layout.Load(params.levelFile));
        uint32_t kinds = 0;
        ASSERT_TRUE(layout.GetAttributeValue(kinds, L"DIFF_STONE_COUNT"));
        // Both permitted numbers are odd, as the test's name demands.
        EXPECT_TRUE(kinds == 33 || kinds == 41) << kinds;

        // The level gets params by address, and the kind counts are read back from params once the
        // layout is loaded.
        MahjonggTest::BoardLevel level(&params, settings);
        level.Load(layout, true);
        ASSERT_EQ(level.tiles.size(), shipped.tiles);
        EXPECT_EQ(params.kindCounts, shipped.counts);
        EXPECT_EQ(level.hasGoal, shipped.counts[Mahjongg::SteinKind::GOAL] > 0);

        size_t free = 0;
        // Recount comes after loading and before the first IsFree, the same order as in the dragon
        // test.
        level.Recount();
        for (const Mahjongg::Stein* tile : level.tiles)
        {
            const Mahjongg::PosRotEbene& pose = tile->GetTargetPose();
            // Ground tiles need no support. Layers are compared exactly as floats, which relies on
            // them being whole numbers.
            bool resting = pose.ebene == 0.0f;
            for (const Mahjongg::Stein* other : level.tiles)
            {
                const Mahjongg::PosRotEbene& below = other->GetTargetPose();
                // Tiles are treated as squares of side 1. Neighbours exactly 1.0 apart do not
                // overlap, while tiles shifted by 0.5 do; the 0.99 keeps rounding from turning
                // touching tiles into overlapping ones. Both axes must be close, and the tile
                // itself is left out because it would always match.
                const bool overlap =
                    other != tile && std::fabs(pose.x - below.x) < 0.99f && std::fabs(pose.y - below.y) < 0.99f;
                EXPECT_FALSE(overlap && below.ebene == pose.ebene)
                    << pose.x << "," << pose.y << " on layer " << pose.ebene;
                // One overlapping tile on the layer directly below is enough, even if it covers
                // only half. A tile on layer 2 with nothing but layer 0 beneath it counts as
                // floating.
                resting = resting || (overlap && below.ebene == pose.ebene - 1.0f);
            }
            EXPECT_TRUE(resting) << pose.x << "," << pose.y << " floats on layer " << pose.ebene;
            free += tile->IsFree(true);
        }
        EXPECT_GE(free, 4u);
    }
}
