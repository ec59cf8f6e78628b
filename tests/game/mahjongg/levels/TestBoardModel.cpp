/*
 * Checks how a board knows its own geometry: which tiles lie left, right and on top of each other,
 * which are free, how hard each is to reach and how many pairs can be taken. Tiles are given as
 * plain coordinates, loaded through a layout and put in relation by Recount, whose lists the tests
 * then read. The lists are a record of the last Recount, while a tile's removed flag is looked at
 * when it is asked whether it is free. The last test does the same for the bare places of a
 * layout, before they are tiles.
 */
#include "game/mahjongg/levels/BaseLevel.h"

#include "../MahjonggFixture.h"
#include "BoardLevel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Mahjongg::Stein;
    using MahjonggTest::Parse;
    using Tiles = std::vector<Stein*>;

    class BoardModelTest : public MahjonggTest::ContentFolder
    {
    protected:
        BoardModelTest()
        {
            // C names A as the same, but A does not name C, which gives the pair count a one-sided
            // relation to deal with. The file must be written before LoadSteinSets reads it below.
            Write("pairs.tset", std::string("<STEINSET NAME=\"PAIRS\"><TYP NAME=\"A\"/><TYP NAME=\"B\"/>"
                                            "<TYP NAME=\"C\"><SAME>\"|A|\"</SAME></TYP></STEINSET>"));
            settings = MakeSettings();
            settings->LoadSteinSets(Parse(L"<S><STEINSET_FILE FILE_NAME=\"pairs.tset\"/></S>"));
        }

        // A level of the stones given as (x, y, layer) triples.
        std::unique_ptr<MahjonggTest::BoardLevel> Board(const std::vector<std::array<float, 3>>& stones,
                                                        float limit = 1.25f)
        {
            auto level = std::make_unique<MahjonggTest::BoardLevel>(&params, settings);
            std::wstring layout = L"<L>";
            // The position keeps its decimals, while the layer is cast so that it is written as a
            // whole number.
            for (const auto& [x, y, layer] : stones)
                layout += L"<STEIN POSITION=\"" + std::to_wstring(x) + L" " + std::to_wstring(y) + L"\" EBENE=\"" +
                          std::to_wstring(static_cast<int>(layer)) + L"\"/>";
            level->Load(Parse(layout + L"</L>"));
            // The limit is the greatest sideways distance at which two tiles of a layer still
            // count as beside each other.
            level->Recount(limit);
            return level;
        }

        Mahjongg::LevelTypeParams params;
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
    };
}

TEST_F(BoardModelTest, TilesOfALayerBesideEachOtherWithinTheSideLimitAreLeftAndRight)
{
    // A distance of 1.2 is within the limit of 1.25, and an offset of 0.5 in y still counts as the
    // same row.
    auto near = Board({{0.0f, 0.0f, 0}, {1.2f, 0.5f, 0}});
    Stein* a = near->tiles[0];
    Stein* b = near->tiles[1];
    EXPECT_EQ(a->right, Tiles{b});
    EXPECT_EQ(b->left, Tiles{a});
    EXPECT_EQ(a->rightAtRest, Tiles{b});
    EXPECT_TRUE(a->left.empty() && b->right.empty() && a->onTop.empty() && b->onTop.empty());
    EXPECT_TRUE(a->IsFree(true) && b->IsFree(true));

    // From here each board misses one condition: 1.3 is beyond 1.25 though within 1.5, an offset
    // of 1 in y is another row, and a tile one layer up is not beside.
    auto far = Board({{0.0f, 0.0f, 0}, {1.3f, 0.0f, 0}});
    EXPECT_TRUE(far->tiles[0]->right.empty());
    EXPECT_TRUE(far->tiles[1]->left.empty());
    auto wider = Board({{0.0f, 0.0f, 0}, {1.3f, 0.0f, 0}}, 1.5f);
    EXPECT_EQ(wider->tiles[0]->right, Tiles{wider->tiles[1]});
    auto otherRow = Board({{0.0f, 0.0f, 0}, {1.0f, 1.0f, 0}});
    EXPECT_TRUE(otherRow->tiles[0]->right.empty());
    auto otherLayer = Board({{0.0f, 0.0f, 0}, {1.0f, 0.0f, 1}});
    EXPECT_TRUE(otherLayer->tiles[0]->right.empty());
}

TEST_F(BoardModelTest, OverlappingTilesLieOnEachOtherAndOfOneLayerBlockEachOther)
{
    auto stacked = Board({{0.0f, 0.0f, 0}, {0.5f, 0.5f, 1}});
    EXPECT_EQ(stacked->tiles[0]->onTop, Tiles{stacked->tiles[1]});
    EXPECT_TRUE(stacked->tiles[1]->onTop.empty());
    EXPECT_FALSE(stacked->tiles[0]->IsFree(true));
    EXPECT_TRUE(stacked->tiles[1]->IsFree(true));

    // Two overlapping tiles of one layer have no upper one, so each is listed on top of the other
    // and neither can be taken.
    auto sameLayer = Board({{0.0f, 0.0f, 1}, {0.5f, 0.0f, 1}});
    EXPECT_EQ(sameLayer->tiles[0]->onTop, Tiles{sameLayer->tiles[1]});
    EXPECT_EQ(sameLayer->tiles[1]->onTop, Tiles{sameLayer->tiles[0]});
    EXPECT_FALSE(sameLayer->tiles[0]->IsFree(true));
    EXPECT_FALSE(sameLayer->tiles[1]->IsFree(true));

    // A removed tile neither blocks nor is listed.
    sameLayer->tiles[1]->removed = true;
    sameLayer->Recount();
    EXPECT_TRUE(sameLayer->tiles[0]->onTop.empty());
    EXPECT_TRUE(sameLayer->tiles[0]->IsFree(true));
}

TEST_F(BoardModelTest, ATileIsFreeWithNeighboursOnOneSideOnlyAndRemovedNeighboursDoNotCount)
{
    auto row = Board({{0.0f, 0.0f, 0}, {1.0f, 0.0f, 0}, {2.0f, 0.0f, 0}});
    Stein* middle = row->tiles[1];
    EXPECT_FALSE(middle->IsFree(true));
    EXPECT_TRUE(row->tiles[0]->IsFree(true));
    // There is no Recount after this on purpose of the check: the list still holds the tile, and
    // IsFree has to pass over it by its flag.
    row->tiles[2]->removed = true;
    EXPECT_TRUE(middle->IsFree(true)) << "still listed, but no longer present";
    EXPECT_EQ(middle->right.size(), 1u);
}

TEST_F(BoardModelTest, TheListsOfTheCurrentPoseAndOfTheTargetPoseDifferWhileATileMoves)
{
    auto board = Board({{0.0f, 0.0f, 0}, {1.0f, 0.0f, 0}, {5.0f, 0.0f, 0}});
    Stein* moving = board->tiles[2];
    // The tile is sent from 5 to 2, and the update without time leaves it at 5. Recount therefore
    // sees two different boards: the one of the current poses, read by IsFree(false), and the one
    // of the targets, read by IsFree(true).
    moving->AnimateMoveTo(Mahjongg::PosRotEbene(2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0.0f, 0.0f, false);
    moving->Update(0.0f);
    board->Recount();
    EXPECT_TRUE(board->tiles[1]->right.empty()) << "it is still at 5 now";
    EXPECT_EQ(board->tiles[1]->rightAtRest, Tiles{moving}) << "it will rest at 2";
    EXPECT_TRUE(board->tiles[1]->IsFree(false));
    EXPECT_FALSE(board->tiles[1]->IsFree(true));
}

TEST_F(BoardModelTest, DealKeysCountTheTilesOnTheCheaperSidePlusAFractionBelowAHalf)
{
    auto row = Board({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    // Each key counts the tile itself and those to be cleared on the side with fewer of them. The
    // middle one of five has two on either side, so 1 + 2 = 3; the ends have an open side and stay
    // at 1.
    const float expected[] = {1, 2, 3, 2, 1};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_GE(row->tiles[i]->dealKey, expected[i]);
        EXPECT_LE(row->tiles[i]->dealKey, expected[i] + 0.5f);
    }
    // A tile on top is reached through the on-top lists from both sides.
    auto stacked = Board({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 1}});
    EXPECT_EQ(std::floor(stacked->tiles[1]->dealKey), 3.0f) << "itself, the tile on it and one side";
    EXPECT_EQ(std::floor(stacked->tiles[3]->dealKey), 1.0f);
    EXPECT_EQ(std::floor(stacked->tiles[0]->dealKey), 1.0f);
}

TEST_F(BoardModelTest, CountPairsCountsEachUnorderedPairOnceAndSkipsRemovedAndBlockedTiles)
{
    // A A A on a row, apart; a B; a C that A does not name; an A under a second B.
    auto board = Board({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}, {0, 4, 0}, {3, 4, 0}, {0, 8, 0}, {0, 8, 1}});
    const wchar_t* types[] = {L"A", L"A", L"A", L"B", L"C", L"A", L"B"};
    // The types are written over after loading, so that the pairs do not depend on how the tiles
    // were dealt.
    for (size_t i = 0; i < board->tiles.size(); ++i)
        board->tiles[i]->typeName = types[i];
    // Three free A's make 3 pairs and the two B's make 1. The C adds nothing.
    EXPECT_EQ(Mahjongg::BaseLevel::countPairs(board->tiles, board->tiles), 4u)
        << "the three free A's and the B's; the covered A left out";
    const Tiles firstA{board->tiles[0]};
    EXPECT_EQ(Mahjongg::BaseLevel::countPairs(firstA, board->tiles), 2u);
    EXPECT_EQ(Mahjongg::BaseLevel::countPairs(firstA, firstA), 0u) << "a tile is no pair with itself";
    // This B covered the fourth A. Four free A's make 4 * 3 / 2 = 6 pairs, and the B left over has
    // no partner any more.
    board->tiles[6]->removed = true;
    board->Recount();
    EXPECT_EQ(Mahjongg::BaseLevel::countPairs(board->tiles, board->tiles), 6u) << "the uncovered fourth A";
    // Three A's remain, so 3 pairs. The count follows the flag without another Recount.
    board->tiles[2]->removed = true;
    EXPECT_EQ(Mahjongg::BaseLevel::countPairs(board->tiles, board->tiles), 3u);
}

TEST_F(BoardModelTest, TheRecordPassFillsBelowLeftRightAndOnTop)
{
    MahjonggTest::BoardLevel level(&params, settings);
    // Load hands back a record for each place of the layout, including the one marked LEER.
    std::vector<Mahjongg::BoardPlace> places = level.Load(
        Parse(L"<L><STEIN POSITION=\"0 0\"/><STEIN POSITION=\"1 0\" TYP=\"LEER\"/><STEIN POSITION=\"2.2 0\"/>"
              L"<STEIN POSITION=\"0.5 0\" EBENE=\"1\"/></L>"));
    ASSERT_EQ(places.size(), 4u);
    // The lists filled here hold pointers into the vector itself, so it must not grow or be moved
    // to other elements while they are in use.
    Mahjongg::BaseLevel::computePlaceNeighbours(places, 1.25f);
    using Places = std::vector<Mahjongg::BoardPlace*>;
    EXPECT_EQ(places[0].right, Places{&places[1]});
    EXPECT_EQ(places[0].onTop, Places{&places[3]});
    EXPECT_TRUE(places[0].below.empty());
    EXPECT_EQ(places[1].left, Places{&places[0]});
    EXPECT_EQ(places[1].right, Places{&places[2]});
    EXPECT_EQ(places[1].onTop, Places{&places[3]}) << "empty places count as well";
    // The upper place at 0.5 overlaps those at 0 and 1, but not the one at 2.2, which is 1.7 away.
    EXPECT_EQ(places[3].below, (Places{&places[0], &places[1]}));
    EXPECT_TRUE(places[3].onTop.empty());
    EXPECT_TRUE(places[3].left.empty());
}
