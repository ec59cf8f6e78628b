/*
 * Plays the pharaoh game, in which the player and the pharaoh take turns on a shared board, each
 * with a hand refilled from a row of next tiles, which is itself fed from a stock. Start writes
 * one layout for each of the five areas, builds the level and lets the tiles settle and the think
 * time pass. A test then fixes the tile types, calls checkState so that the list of moves fits
 * them, and clicks where the drawers have put the tiles. Clicks made before the think time is over
 * are not taken, so tests let time pass between turns. Points start at 0 here unless a test sets
 * another score, and they may go below it.
 */
#include "game/mahjongg/levels/PharaoLevel.h"

#include "engine/engine/core/Error.h"
#include "game/mahjongg/LevelRandom.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/draw/CameraGUISlot.h"
#include "game/mahjongg/levels/LevelFactory.h"

#include "../LevelFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

namespace
{
    using Mahjongg::LevelState;
    using Mahjongg::PharaoLevel;
    using Mahjongg::Stein;
    using Mahjongg::TextBoxReason;
    using MahjonggTest::Stone;

    // The text-box signal of a level.
    class TextBoxes : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // The level must exist already, so text boxes raised while it is built are not recorded.
        explicit TextBoxes(Mahjongg::BaseLevel& level) { level.TextBox.connect(this, &TextBoxes::on, 0x7FFFFFFF); }
        int32_t on(bool shown, TextBoxReason::Enumeration reason)
        {
            // The signal also comes with shown set to false; those calls are passed over, so the
            // list holds the boxes that were opened.
            if (shown)
                reasons.push_back(reason);
            return 0;
        }
        std::vector<TextBoxReason::Enumeration> reasons;
    };

    // Each area lies apart from the others in board units, so that with the drawers' first views
    // every tile has a screen place of its own and a click finds one area only.
    class PharaoTest : public MahjonggTest::LevelFixture
    {
    protected:
        // n empty slots in a row starting at (x, y).
        static std::vector<Stone> Slots(int n, float x, float y)
        {
            // Slots(3, 0, 10) gives places at x 0, 2 and 4 with y 10. The step of two leaves a gap
            // between neighbours, so that tiles on them do not block each other. With n at 0 the
            // layout has no place at all, which is how a test leaves out a hand.
            std::vector<Stone> slots;
            for (int i = 0; i < n; ++i)
                slots.push_back({x + 2.0f * static_cast<float>(i), y, 0, L"", L"LEER"});
            return slots;
        }

        // A pharaoh level on the board with hands of the given slots, a row of next places and a
        // stock layout of one tile; tiles at rest and lists counted.
        std::unique_ptr<PharaoLevel> Start(const std::vector<Stone>& field, int playerSlots = 2, int pharaoSlots = 2,
                                           int rowPlaces = 1, int sideFiles = 4)
        {
            // The files and params have to be complete before the constructor runs, as it reads
            // both.
            Prepare(field, playerSlots, pharaoSlots, rowPlaces, sideFiles);
            auto level = std::make_unique<PharaoLevel>(&params, board, nullptr, settings);
            Settle(*level);
            return level;
        }

        // The layout files and the level parameters of Start.
        void Prepare(const std::vector<Stone>& field, int playerSlots = 2, int pharaoSlots = 2, int rowPlaces = 1,
                     int sideFiles = 4)
        {
            Write("field.lay", Layout(field));
            Write("player.lay", Layout(Slots(playerSlots, 0.0f, 10.0f)));
            Write("pharao.lay", Layout(Slots(pharaoSlots, 0.0f, -10.0f)));
            Write("next.lay", Layout(Slots(rowPlaces, 30.0f, 0.0f)));
            // This one tile belongs to the whole count, so the stock always starts with a tile of
            // its own before the rest is added.
            Write("stock.lay", Layout({{40, 0, 0, L""}}));
            params.levelFile = L"field.lay";
            params.type = Mahjongg::LevelType::PHARAO;
            // The position in this list decides the area: player, pharaoh, row of next tiles,
            // stock.
            const std::vector<std::wstring> files{L"player.lay", L"pharao.lay", L"next.lay", L"stock.lay"};
            // Cutting from the end leaves out whole areas: 1 keeps just the player's layout. The
            // number must lie between 0 and 4, or the range would run past the list.
            params.additionalFiles.assign(files.begin(), files.begin() + sideFiles);
        }

        // Every tile at its target, the think time over, the lists counted again.
        static void Settle(PharaoLevel& level)
        {
            for (Stein* tile : level.GetAllTiles())
            {
                tile->SettlePose();
                tile->Update(1.0f);
            }
            level.FinishStart(false);
            // Ten seconds are longer than the think time, so that a test can click at once.
            level.Update(10.0);
            level.updateStoneLists();
        }

        // Gives the tiles of an area the types in order.
        static void Types(PharaoLevel& level, size_t area, std::initializer_list<const wchar_t*> names)
        {
            auto name = names.begin();
            // The walk follows the order of the area's list, which for the board is the order of
            // the layout. Tiles beyond the given names keep their type. The moves are not counted
            // anew here, so a test calls checkState afterwards where it needs them.
            for (Stein* tile : level.GetTiles(area))
                if (name != names.end())
                    tile->typeName = *name++;
        }

        static Stein* At(PharaoLevel& level, float x, float y)
        {
            // Looks at where a tile is going, not where it is, so a gliding tile is found at its
            // new place. The exact float comparison works because the tests use small whole
            // numbers. The layer is not compared, and null means that no tile is left there.
            for (Stein* tile : level.GetTiles(PharaoLevel::FIELD))
                if (!tile->removed && tile->GetTargetPose().x == x && tile->GetTargetPose().y == y)
                    return tile;
            return nullptr;
        }

        // The pointer leads into the level's own list of places, so it is fetched anew for each
        // use instead of being kept over a move.
        static Mahjongg::BoardPlace* PlaceAt(PharaoLevel& level, float x, float y)
        {
            for (Mahjongg::BoardPlace& place : level.GetPlaces(PharaoLevel::FIELD))
                if (place.pose.x == x && place.pose.y == y)
                    return &place;
            return nullptr;
        }

        // Clicks the middle of the tile's face as its area's drawer drew it (a covered tile shows
        // its face on its lower side).
        void ClickTile(PharaoLevel& level, const Stein* tile)
        {
            // The click point comes from the draw records, which must first be brought up to date
            // with the tiles.
            for (size_t area = 0; area < PharaoLevel::AREA_COUNT; ++area)
                level.GetDrawer(area)->Rebuild();
            const auto& drawer = level.GetDrawer(level.AreaOf(tile));
            // An entry belongs either to a tile or to a place; tileItem tells which, and is looked
            // at before the tile is compared.
            for (const auto& entry : drawer->GetDrawList())
                if (entry.item->tileItem && entry.item->tile == tile &&
                    entry.item->kind == Mahjongg::DrawItemKind::FACE)
                {
                    const auto quad = drawer->GetRecords()[entry.record].GetPositionQuad();
                    // Unlike the normal level, this one returns false even when the click hits a
                    // tile, so the effect has to be read from the level afterwards.
                    EXPECT_FALSE(level.OnClick(quad.GetPoint(cml::vector2f(0.5f, 0.5f))));
                    return;
                }
            // Not a fatal failure: the test goes on after it, without the click.
            ADD_FAILURE() << "the tile is not drawn";
        }

        // Clicks the middle of a lit place as the board drawer drew it; false when it is not lit.
        bool ClickPlace(PharaoLevel& level, const Mahjongg::BoardPlace* place)
        {
            const auto& drawer = level.GetDrawer(PharaoLevel::FIELD);
            drawer->Rebuild();
            // A place that is not lit has no face in the draw list, so the loop finds nothing and
            // the caller gets false without a click being made.
            for (const auto& entry : drawer->GetDrawList())
                if (!entry.item->tileItem && entry.item->place == place &&
                    entry.item->kind == Mahjongg::DrawItemKind::FACE)
                {
                    const auto quad = drawer->GetRecords()[entry.record].GetPositionQuad();
                    level.OnClick(quad.GetPoint(cml::vector2f(0.5f, 0.5f)));
                    return true;
                }
            return false;
        }

        // A row of three places one apart, with the tiles given; LEER leaves a place empty.
        static std::vector<Stone> Row(bool first, bool second, bool third)
        {
            // The places are one apart, unlike those of Slots, so a tile in the middle has a
            // neighbour on both sides. Row(true, false, true) gives tiles at x 0 and 2 and a gap
            // at 1.
            return {{0, 0, 0, L"", first ? L"NORMAL" : L"LEER"},
                    {1, 0, 0, L"", second ? L"NORMAL" : L"LEER"},
                    {2, 0, 0, L"", third ? L"NORMAL" : L"LEER"}};
        }
    };
}

TEST_F(PharaoTest, ConstructionFillsTheRowAndTheHandsFromTheStockAndCoversTheHiddenAreas)
{
    // Six board places: the count is six; board 4 tiles, so the stock holds two after its own one.
    params.pharaoStoneCount = 0xFFFFFFFFu;
    auto level = Start({{0, 0, 0, L""},
                        {2, 0, 0, L""},
                        {4, 0, 0, L""},
                        {6, 0, 0, L""},
                        {8, 0, 0, L"", L"LEER"},
                        {10, 0, 0, L"", L"LEER"}},
                       1, 1, 1);
    EXPECT_EQ(params.stoneTotal, 6);
    // Six tiles less the four on the board leave two, and the two hands of one slot each use them
    // up. That is why the row stays empty.
    EXPECT_EQ(level->GetTiles(PharaoLevel::PHARAO).size(), 1u);
    EXPECT_EQ(level->GetTiles(PharaoLevel::PLAYER).size(), 1u);
    EXPECT_EQ(level->GetTiles(PharaoLevel::NEXT_STONE).size(), 0u) << "the stock ran out before the row was full";
    EXPECT_EQ(level->GetTiles(PharaoLevel::STONES).size(), 0u);
    EXPECT_TRUE(level->GetPlaces(PharaoLevel::STONES).empty());
    for (size_t area = 0; area < PharaoLevel::AREA_COUNT; ++area)
        for (const Stein* tile : level->GetTiles(area))
            EXPECT_EQ(tile->covered,
                      area == PharaoLevel::PHARAO || area == PharaoLevel::NEXT_STONE || area == PharaoLevel::STONES)
                << "area " << area;
    // Every tile shown uncovered is covered again by the next list update.
    for (Stein* tile : level->GetTiles(PharaoLevel::PHARAO))
        tile->covered = false;
    // The cover is set again by the list update and does not depend on how the flag stood before.
    level->updateStoneLists();
    for (const Stein* tile : level->GetTiles(PharaoLevel::PHARAO))
        EXPECT_TRUE(tile->covered);
    EXPECT_EQ(level->GetState(), LevelState::LOST) << "row and stock used up at a score of 0";
}

TEST_F(PharaoTest, EveryTypeButNormalAndDragonStartsAPharaohLevel)
{
    // END stands here for a value that is neither NORMAL nor DRAGON, to show that the factory
    // falls through to the pharaoh level.
    for (const Mahjongg::LevelType::Enumeration type : {Mahjongg::LevelType::PHARAO, Mahjongg::LevelType::END})
    {
        Prepare({{0, 0, 0, L""}, {2, 0, 0, L""}});
        // Set after Prepare, which puts PHARAO into the same field.
        params.type = type;
        const std::unique_ptr<Mahjongg::BaseLevel> level = Mahjongg::CreateLevel(&params, board, nullptr, settings);
        EXPECT_NE(dynamic_cast<PharaoLevel*>(level.get()), nullptr) << Mahjongg::LevelType::ToString(type);
    }
}

TEST_F(PharaoTest, AnOddTileCountLosesOneAndAMissingSideLayoutLeavesItsAreaEmptyWithOneLine)
{
    // Five places give four tiles: two on the board, the stock's own and one more.
    auto even = Start(
        {{0, 0, 0, L""}, {2, 0, 0, L""}, {4, 0, 0, L"", L"LEER"}, {6, 0, 0, L"", L"LEER"}, {8, 0, 0, L"", L"LEER"}}, 1,
        1, 0);
    EXPECT_EQ(params.stoneTotal, 4);
    // The row has no place here and the hands are filled through the row, so nothing leaves the
    // stock: its own tile and the one added stay there.
    EXPECT_EQ(even->GetTiles(PharaoLevel::STONES).size(), 2u);
    MahjonggTest::LogLines log;
    // The last argument keeps the player's layout only. The areas without a file are logged by
    // name and stay empty, and the level is still built.
    auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {4, 0, 0, L""}}, 2, 2, 1, 1);
    EXPECT_EQ(log.Count("PHARAO in ADDITIONAL_FILES"), 1u);
    EXPECT_EQ(log.Count("NEXT_STONE in ADDITIONAL_FILES"), 1u);
    EXPECT_TRUE(level->GetPlaces(PharaoLevel::PHARAO).empty());
    EXPECT_TRUE(level->GetTiles(PharaoLevel::PLAYER).empty()) << "without a row the hands are never filled";
    // A tile count beyond any layout is bounded, with one line.
    params.pharaoStoneCount = 0xFFFFFFF0u;
    auto bounded = Start({{0, 0, 0, L""}, {2, 0, 0, L""}}, 1, 1, 1);
    // The request of 4294967280 is cut to the bound of 4096, and that number counts the tiles of
    // all areas together, not those of the board alone.
    EXPECT_EQ(bounded->GetAllTiles().size(), Mahjongg::BaseLevel::MaxLayoutPositions);
    EXPECT_EQ(log.Count("PHARAO_STONE_COUNT 4294967280 is more than 4096"), 1u);
    params.additionalFiles = {L"player.lay", L"missing.lay"};
    // The second name belongs to the pharaoh's area, and no such file was written. The level is
    // built all the same, and the log names the file and the area.
    PharaoLevel unreadable(&params, board, nullptr, settings);
    EXPECT_EQ(log.Count("'missing.lay' of the area PHARAO could not be read"), 1u);
}

TEST_F(PharaoTest, TheTypesComeInMatchingPairsAndRepeatWithTheSameSeeds)
{
    params.pharaoStoneCount = 20;
    std::vector<std::wstring> first;
    for (int run = 0; run < 2; ++run)
    {
        // The level's own generator and the one of the C library are both put back before a run;
        // the second run can only repeat the first if both start alike.
        Mahjongg::ResetLevelRandom();
        std::srand(7);
        auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {4, 0, 0, L""}, {6, 0, 0, L""}}, 2, 2, 3);
        std::map<std::wstring, int> counts;
        std::vector<std::wstring> names;
        // The names are kept in the order of the tile list, so the second run must repeat not just
        // which types were dealt but also which tile got them.
        for (const Stein* tile : level->GetAllTiles())
        {
            ++counts[tile->typeName];
            names.push_back(tile->typeName);
        }
        EXPECT_EQ(level->GetAllTiles().size(), 20u);
        for (const auto& [name, count] : counts)
            EXPECT_EQ(count % 2, 0) << std::string(name.begin(), name.end());
        if (run == 0)
            first = names;
        else
            EXPECT_EQ(names, first);
    }
}

TEST_F(PharaoTest, ThePlaceWeightsChooseWhereThePharaohLays)
{
    params.pharaoStoneCount = 8;
    const struct
    {
        std::vector<Stone> row;
        // The x of the place where the pharaoh's tile should come to lie.
        float expected;
    } cases[] = {
        // Both neighbours taken: the middle weighs 1 and is offered by the second pass.
        {Row(true, false, true), 1.0f},
        // The first two taken: the third weighs 1 and moves on top of the middle.
        {Row(true, true, false), 2.0f},
    };
    for (const auto& c : cases)
    {
        auto level = Start(c.row, 1, 1, 1);
        level->updateStoneLists();
        EXPECT_EQ(PlaceAt(*level, c.expected, 0)->weight, 1.0f);
        // The tile is remembered before the move, because afterwards it has left the hand and
        // another may have taken the front.
        Stein* const laid = level->GetTiles(PharaoLevel::PHARAO).front();
        level->pharaoMove();
        EXPECT_EQ(level->AreaOf(laid), PharaoLevel::FIELD);
        EXPECT_EQ(laid->GetTargetPose().x, c.expected);
        // The score starts at 0 and the tile costs 10, though it was the pharaoh and not the
        // player who laid it.
        EXPECT_EQ(level->GetPoints(), -10.0) << "the pharaoh's tile costs the normal points";
        EXPECT_TRUE(level->IsTurnWait());
    }
}

TEST_F(PharaoTest, AmongEqualWeightsThePlaceIsRandomButRepeatableWithTheSameSeed)
{
    params.pharaoStoneCount = 8;
    // Eight places in a row, of which the next lines fill the first two, leave six for the pharaoh
    // to choose from.
    std::vector<Stone> field = Slots(8, 0.0f, 0.0f);
    field[0].kind = L"NORMAL";
    field[1].kind = L"NORMAL";
    std::map<float, int> chosen;
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        float first = -1.0f;
        for (int run = 0; run < 2; ++run)
        {
            std::srand(seed);
            auto level = Start(field, 1, 1, 1);
            // Seeding again after the construction ties the choice of the place to this seed
            // alone, however many numbers the construction has drawn.
            std::srand(seed * 31);
            Stein* const laid = level->GetTiles(PharaoLevel::PHARAO).front();
            level->pharaoMove();
            if (run == 0)
                first = laid->GetTargetPose().x;
            else
                EXPECT_EQ(laid->GetTargetPose().x, first);
        }
        // One entry for each different place, counted once per seed. Both runs of a seed must
        // agree above, while the twelve seeds together must reach at least two places.
        ++chosen[first];
    }
    EXPECT_GT(chosen.size(), 1u) << "places of equal weight are drawn at random";
}

TEST_F(PharaoTest, ThePharaohLaysTheTileOfFewestPairsTheFirstOnEqualCounts)
{
    params.pharaoStoneCount = 10;
    auto level = Start({{0, 0, 0, L""}, {4, 0, 0, L""}, {8, 0, 0, L"", L"LEER"}}, 1, 3, 1);
    ASSERT_EQ(level->GetTiles(PharaoLevel::PHARAO).size(), 3u);
    // A copy of the hand, since the move takes a tile out of the level's list.
    const std::vector<Stein*> hand = level->GetTiles(PharaoLevel::PHARAO);
    Types(*level, PharaoLevel::FIELD, {L"T1", L"T2"});
    Types(*level, PharaoLevel::PLAYER, {L"T3"});
    // The first matches the board, the second the player's hand, the third nothing.
    hand[0]->typeName = L"T1";
    hand[1]->typeName = L"T3";
    hand[2]->typeName = L"T9";
    // T1 has a partner on the board and T3 one in the player's hand, while T9 has none. With 0
    // pairs against 1 each, the third tile is laid although it comes last.
    level->pharaoMove();
    EXPECT_EQ(level->AreaOf(hand[2]), PharaoLevel::FIELD);

    auto again = Start({{0, 0, 0, L""}, {4, 0, 0, L""}, {8, 0, 0, L"", L"LEER"}}, 1, 3, 1);
    const std::vector<Stein*> equal = again->GetTiles(PharaoLevel::PHARAO);
    Types(*again, PharaoLevel::FIELD, {L"T1", L"T2"});
    Types(*again, PharaoLevel::PLAYER, {L"T4"});
    // Here the T3 has no partner, the T4 matches the player's hand and the T1 the board. A partner
    // in the hand counts as well as one on the board, so the first tile goes.
    equal[0]->typeName = L"T3";
    equal[1]->typeName = L"T4";
    equal[2]->typeName = L"T1";
    again->pharaoMove();
    EXPECT_EQ(again->AreaOf(equal[0]), PharaoLevel::FIELD) << "a hand match is taken only when nothing is fewer";
}

TEST_F(PharaoTest, AFullBoardLosesWithReasonTwoAndAnEmptyPharaohHandPasses)
{
    params.pharaoStoneCount = 8;
    {
        auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}}, 1, 1, 1);
        TextBoxes boxes(*level);
        MahjonggTest::LevelSignals signals(*level);
        // Both places of the board are taken, so the pharaoh has a tile but nowhere to lay it, and
        // that ends the game.
        level->pharaoMove();
        EXPECT_EQ(level->GetState(), LevelState::LOST);
        EXPECT_EQ(boxes.reasons, std::vector<TextBoxReason::Enumeration>{TextBoxReason::LOSEMESSAGE1});
        ASSERT_EQ(signals.ended.size(), 1u);
        EXPECT_EQ(std::get<0>(signals.ended[0]), 0.0) << "a lost level reports no points";
        EXPECT_EQ(std::get<2>(signals.ended[0]), 2u) << "the board's whole tile count";
    }
    // No pharaoh slots: the hand stays empty; its move lays nothing and costs nothing.
    auto level =
        Start({{0, 0, 0, L""}, {1, 0, 0, L"", L"LEER"}, {2, 0, 0, L""}, {4, 0, 0, L""}, {6, 0, 0, L""}}, 1, 0, 1);
    ASSERT_TRUE(level->GetTiles(PharaoLevel::PHARAO).empty());
    TextBoxes boxes(*level);
    MahjonggTest::LevelSignals signals(*level);
    // Four tiles lie on the board; the number must be the same after a move in which the pharaoh
    // has nothing to lay.
    const size_t onBoard = level->GetTiles(PharaoLevel::FIELD).size();
    level->pharaoMove();
    EXPECT_EQ(level->GetTiles(PharaoLevel::FIELD).size(), onBoard);
    EXPECT_EQ(level->GetPoints(), 0.0);
    EXPECT_TRUE(level->IsTurnWait()) << "the player's turn begins";
    // After a pair the let-the-pharaoh-play move names no tile, and its hint shakes nothing.
    level->Update(10.0);
    Types(*level, PharaoLevel::FIELD, {L"T1", L"T1", L"T2", L"T2"});
    Types(*level, PharaoLevel::PLAYER, {L"T7"});
    level->checkState();
    ClickTile(*level, At(*level, 0, 0));
    ClickTile(*level, At(*level, 2, 0));
    ASSERT_FALSE(level->MayLayOut());
    // The moves are the T2 pair and, because a pair was just taken, the one that hands the turn to
    // the pharaoh. With an empty pharaoh's hand there is no tile to name, so that move holds two
    // null pointers.
    ASSERT_EQ(level->GetFoundMoves().size(), 2u);
    EXPECT_EQ(level->GetFoundMoves().back(), PharaoLevel::Move(nullptr, nullptr));
    // Two moves: two hints in a row show both; the empty move marks nothing and clears the pair's marks.
    std::set<bool> shown;
    for (int i = 0; i < 2; ++i)
    {
        // Three seconds let the glow of the earlier hint end; otherwise the next one would be
        // refused.
        level->Update(3.0);
        ASSERT_TRUE(level->Tipp());
        // Null in the first field marks the empty move, so it must be told apart before a tile of
        // the move is used.
        const bool pair = level->GetFoundMoves()[static_cast<size_t>(level->GetHintIndex())].first != nullptr;
        shown.insert(pair);
        for (const Stein* tile : level->GetAllTiles())
            EXPECT_EQ(tile->hint, pair && (tile == At(*level, 4, 0) || tile == At(*level, 6, 0)));
    }
    EXPECT_EQ(shown.size(), 2u);
    // The last pair clears the board: won, with the first message and the board's whole count.
    level->Update(3.0);
    ClickTile(*level, At(*level, 4, 0));
    ClickTile(*level, At(*level, 6, 0));
    EXPECT_EQ(level->GetState(), LevelState::WON);
    EXPECT_EQ(boxes.reasons, std::vector<TextBoxReason::Enumeration>{TextBoxReason::WINMESSAGE1});
    ASSERT_EQ(signals.ended.size(), 1u);
    // Two pairs give 40, the two hints cost 50 and the win adds 500, which makes 490.
    EXPECT_EQ(std::get<0>(signals.ended[0]), 40.0 - 50.0 + 500.0);
    // The four tiles are those the board held, although all of them have been removed by now.
    EXPECT_EQ(std::get<2>(signals.ended[0]), 4u);
}

TEST_F(PharaoTest, TheClickTable)
{
    params.pharaoStoneCount = 20;
    // The tiles at 0, 1 and 2 lie side by side, so the one at 1 is blocked. The tile at 4 stands
    // alone and the place at 6 is empty.
    auto level =
        Start({{0, 0, 0, L""}, {1, 0, 0, L""}, {2, 0, 0, L""}, {4, 0, 0, L""}, {6, 0, 0, L"", L"LEER"}}, 2, 2, 1);
    Types(*level, PharaoLevel::FIELD, {L"T1", L"T5", L"T2", L"T4"});
    Types(*level, PharaoLevel::PLAYER, {L"T2", L"T2"});
    // The types were changed after the level had counted its moves, so they are counted again.
    level->checkState();
    Stein* const free1 = At(*level, 2, 0);
    Stein* const free2 = At(*level, 4, 0);
    Stein* const blocked = At(*level, 1, 0);
    const std::vector<Stein*> hand = level->GetTiles(PharaoLevel::PLAYER);

    ClickTile(*level, free2);
    EXPECT_EQ(level->GetSelectedStein(), free2);
    EXPECT_FALSE(level->IsSelectedFromHand());
    // A T2 against the selected T4. The selection moves on to the clicked tile, and as that lies
    // in the hand, the empty places light up.
    ClickTile(*level, hand[0]);
    EXPECT_EQ(level->GetSelectedStein(), hand[0]) << "a hand tile that does not match is selected";
    EXPECT_TRUE(level->IsSelectedFromHand());
    EXPECT_NE(PlaceAt(*level, 6, 0)->pose.alpha, 0.0f) << "the free places are lit while a lay-out is allowed";
    // Both hand tiles are T2 and match by type. They are still not taken, because a pair needs at
    // least one tile from the board.
    ClickTile(*level, hand[1]);
    EXPECT_EQ(level->GetSelectedStein(), hand[1]) << "two hand tiles never pair";
    EXPECT_TRUE(level->GetRemovedTiles().empty());
    ClickTile(*level, free2);
    EXPECT_EQ(level->GetSelectedStein(), free2) << "a board tile that does not match";
    EXPECT_EQ(PlaceAt(*level, 6, 0)->pose.alpha, 0.0f);
    // In the normal level such a click keeps the selection; here it clears it.
    ClickTile(*level, blocked);
    EXPECT_EQ(level->GetSelectedStein(), nullptr) << "a blocked tile deselects";

    // A hand tile with a board tile scores the pairs mode times.
    params.pharaoPointsMode = 2.0f;
    // The factor above was changed with the level already running. It still counts for the next
    // pair, because the level reads it when it scores.
    MahjonggTest::LevelSignals signals(*level);
    ClickTile(*level, free1);
    ClickTile(*level, hand[0]);
    ASSERT_EQ(signals.pairs.size(), 1u);
    // 20 points for the pair times the factor 2.
    EXPECT_EQ(level->GetPoints(), 40.0);
    EXPECT_FALSE(level->MayLayOut());
    // The pair is reported by its own signal but not as a finished move, since the turn goes on.
    // It does not build a combo either.
    EXPECT_EQ(signals.movesDone, 0);
    EXPECT_EQ(params.comboLength, 0u);
    // After a pair no place is lit and the pharaoh's side lets it play at once.
    ClickTile(*level, hand[1]);
    // The same click lit this place before the pair. Once a pair is taken, the turn can no longer
    // end with a lay-out, so there is nothing to light.
    EXPECT_EQ(PlaceAt(*level, 6, 0)->pose.alpha, 0.0f);
    ASSERT_FALSE(level->GetFoundMoves().empty());
    EXPECT_EQ(level->GetFoundMoves().back().first, level->GetTiles(PharaoLevel::PHARAO).front());
    ClickTile(*level, level->GetTiles(PharaoLevel::PHARAO).front());
    // The click on the pharaoh's side ends the turn, and the tile it lays costs 10: 40 - 10. After
    // that a new turn begins, in which a lay-out is allowed again.
    EXPECT_EQ(level->GetPoints(), 30.0) << "the pharaoh laid a tile";
    EXPECT_TRUE(level->IsTurnWait());
    EXPECT_TRUE(level->MayLayOut());
}

TEST_F(PharaoTest, ALayOutEndsTheTurnAndThePharaohAnswersAfterThePostThinkTime)
{
    params.pharaoStoneCount = 10;
    params.statistik = std::make_shared<Misc::BaseStatistik>();
    auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {6, 0, 0, L"", L"LEER"}, {8, 0, 0, L"", L"LEER"}}, 2, 2, 1);
    level->Update(10.0);
    Stein* const tile = level->GetTiles(PharaoLevel::PLAYER).front();
    ClickTile(*level, tile);
    // The place is lit only because a hand tile has been selected first; without that click this
    // would return false.
    ASSERT_TRUE(ClickPlace(*level, PlaceAt(*level, 6, 0)));
    EXPECT_EQ(level->AreaOf(tile), PharaoLevel::FIELD);
    EXPECT_EQ(tile->GetTargetPose().x, 6.0f);
    EXPECT_EQ(level->GetPoints(), -10.0) << "a lay-out with no pair first takes the score below 0";
    EXPECT_TRUE(level->IsPharaoPending());
    // The laid tile has left the hand, so two tiles mean that one has moved up from the row at
    // once, before the pharaoh has answered.
    EXPECT_EQ(level->GetTiles(PharaoLevel::PLAYER).size(), 2u) << "the hand was refilled";
    // While the answer is outstanding the turn is half done, so a hint and an undo are both
    // refused.
    EXPECT_FALSE(level->Tipp());
    EXPECT_FALSE(level->Undo());
    level->Update(0.5);
    EXPECT_TRUE(level->IsPharaoPending());
    // 0.5 and 0.6 seconds make 1.1, so the answer falls between those two marks. It costs another
    // 10.
    level->Update(0.6);
    EXPECT_FALSE(level->IsPharaoPending());
    EXPECT_EQ(level->GetPoints(), -20.0);
    EXPECT_TRUE(level->IsTurnWait());
    // The answer has started the think time, and the level takes no click until that is over.
    ClickTile(*level, level->GetTiles(PharaoLevel::PLAYER).front());
    EXPECT_EQ(level->GetSelectedStein(), nullptr) << "input waits for the think time";

    // Undo steps back over the lay-out and the answer, without refunding either.
    level->Update(10.0);
    ASSERT_TRUE(level->Undo());
    EXPECT_EQ(level->AreaOf(tile), PharaoLevel::PLAYER);
    EXPECT_TRUE(level->MayLayOut());
    // The score stood at -20 after the lay-out and the answer. The undo takes both moves back in
    // one step but leaves their cost and charges 50 on top, which gives -70.
    EXPECT_EQ(level->GetPoints(), -20.0 - 50.0);
}

TEST_F(PharaoTest, WhenRowAndStockAreUsedUpAScoreAboveZeroWinsAndZeroLoses)
{
    // Four tiles: two on the board, one for each hand; the row and the stock end empty.
    for (const uint32_t score : {0u, 5u})
    {
        params.pharaoStoneCount = 4;
        params.pharaoInitScore = score;
        auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {6, 0, 0, L"", L"LEER"}}, 1, 1, 1);
        EXPECT_TRUE(level->GetTiles(PharaoLevel::STONES).empty());
        EXPECT_TRUE(level->GetTiles(PharaoLevel::NEXT_STONE).empty());
        // With the row and the stock empty no hand can be refilled, so the score decides at once,
        // without a click from the player.
        EXPECT_EQ(level->GetState(), score > 0 ? LevelState::WON : LevelState::LOST) << score;
        // The 5 points get the win bonus of 500, and the lost level stays at 0.
        EXPECT_EQ(level->GetPoints(), score > 0 ? 505.0 : 0.0);
    }
}

TEST_F(PharaoTest, AHintOfAOneTileMoveClearsTheEarlierMarkAndGiveUpWorksDuringTheThinkTime)
{
    params.pharaoStoneCount = 10;
    auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {6, 0, 0, L"", L"LEER"}}, 1, 2, 1);
    Types(*level, PharaoLevel::FIELD, {L"T1", L"T1"});
    Types(*level, PharaoLevel::PLAYER, {L"T5"});
    level->checkState();
    // One pair and one lay-out move.
    ASSERT_EQ(level->GetFoundMoves().size(), 2u);
    // The choice of hints is random, and putting the generator back makes their order the same in
    // each run.
    Mahjongg::ResetLevelRandom();
    bool sawPair = false;
    bool clearedAfterPair = false;
    for (int i = 0; i < 8 && !clearedAfterPair; ++i)
    {
        level->Update(3.0);
        ASSERT_TRUE(level->Tipp());
        const auto& move = level->GetFoundMoves()[static_cast<size_t>(level->GetHintIndex())];
        // A pair has two tiles, a lay-out has a null second one. The loop waits for a lay-out hint
        // that follows a pair hint, as only then are there marks on the board to be cleared.
        if (move.second)
            sawPair = true;
        else if (sawPair)
        {
            clearedAfterPair = true;
            // The two tiles of the earlier pair lie on the board, so none there may still be
            // marked, while the hand tile of the lay-out is.
            for (const Stein* tile : level->GetTiles(PharaoLevel::FIELD))
                EXPECT_FALSE(tile->hint);
            EXPECT_TRUE(move.first->hint);
        }
    }
    EXPECT_TRUE(clearedAfterPair);

    params.statistik = std::make_shared<Misc::BaseStatistik>();
    Stein* const tile = level->GetTiles(PharaoLevel::PLAYER).front();
    ClickTile(*level, tile);
    ASSERT_TRUE(ClickPlace(*level, PlaceAt(*level, 6, 0)));
    ASSERT_TRUE(level->IsPharaoPending());
    MahjonggTest::LevelSignals signals(*level);
    // The level can be given up although the pharaoh's answer is still outstanding.
    level->GiveUp();
    EXPECT_EQ(level->GetState(), LevelState::LOST);
    ASSERT_EQ(signals.ended.size(), 1u);
    // Five seconds are far beyond the time the answer takes in a running level, so a pending
    // answer here shows that the timer no longer runs.
    level->Update(5.0);
    EXPECT_TRUE(level->IsPharaoPending()) << "the timers stand still once the level is over";
}

TEST_F(PharaoTest, AMixOnABoardThatOffersNothingStopsAfterItsBoundWithOneLine)
{
    params.pharaoStoneCount = 8;
    MahjonggTest::LogLines log;
    // A full board of two types that never match and an empty player hand: no move at all.
    auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {4, 0, 0, L""}, {6, 0, 0, L""}}, 0, 1, 1);
    // Four different types give no pair in any order. The board has no empty place and the player
    // no hand, so a lay-out is no way out either.
    Types(*level, PharaoLevel::FIELD, {L"T1", L"T2", L"T3", L"T4"});
    level->checkState();
    ASSERT_EQ(level->GetState(), LevelState::MIX_NEEDED);
    level->Update(10.0);
    MahjonggTest::LevelSignals signals(*level);
    level->Mix(1.0f, false);
    // The mix gives up after 100 attempts and leaves the state as it was. The signal reports the
    // missing move once, and the wait is set even though nothing was gained.
    EXPECT_EQ(level->GetState(), LevelState::MIX_NEEDED);
    EXPECT_EQ(log.Count("no move after 100 mixes"), 1u);
    EXPECT_EQ(signals.noMoves, std::vector<bool>{true});
    EXPECT_GT(level->GetMixWait(), 0.0f);
}

TEST_F(PharaoTest, TheCameraUnderAPointIsTheAreasWhoseBoardIsThereElseTheBoards)
{
    params.pharaoStoneCount = 10;
    auto player = MakeWindow(L"PHARAO_PLAYER", 0.0f, 300.0f, 512.0f, 384.0f);
    // The window is added before the level is built, so that the level can find it for the
    // player's hand.
    board->AddSubWindow(player);
    auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {6, 0, 0, L"", L"LEER"}}, 2, 2, 1);
    const Engine::QUAD<float> quad = player->GetQuad();
    const cml::vector2f middle = quad.GetPoint(cml::vector2f(0.5f, 0.5f));
    // One hundredth in from the edge is still inside the window, but no longer on the tiles of the
    // hand. The window alone must not decide which camera is given.
    const cml::vector2f corner = quad.GetPoint(cml::vector2f(0.01f, 0.01f));
    // The hand is fitted into its window first, so that its tiles lie under the middle point.
    level->GetAreaCamera(PharaoLevel::PLAYER)->FitBoard();
    EXPECT_EQ(level->GetCameraAt(middle), level->GetAreaCamera(PharaoLevel::PLAYER));
    EXPECT_EQ(level->GetCameraAt(corner), level->GetCamera()) << "outside the hand's tiles";
    EXPECT_EQ(level->GetCameras().size(), 5u);
    // The window was hung on the fixture's board and is taken off again at the end.
    board->RemoveSubWindow(player);
}

TEST_F(PharaoTest, AMovedTileStartsWhereItWasSeen)
{
    params.pharaoStoneCount = 10;
    auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {6, 0, 0, L"", L"LEER"}}, 2, 2, 1);
    // Half zoom and a shift make the hand's view differ from the board's. With equal views the
    // test would pass even if the pose were carried over unchanged.
    level->GetDrawer(PharaoLevel::PLAYER)->SetZoom(cml::vector2f(0.5f, 0.5f), 0.0f);
    level->GetDrawer(PharaoLevel::PLAYER)->SetOffset(cml::vector2f(40.0f, 20.0f), 0.0f);
    Stein* const tile = level->GetTiles(PharaoLevel::PLAYER).front();
    const auto view = level->GetDrawer(PharaoLevel::PLAYER)->GetView();
    // The rectangle on the screen is taken before the move, with the view of the hand the tile is
    // about to leave.
    const auto seen = tile->GetScreenRect(view.zoom, view.offset, view.origin, view.layerShift);
    level->moveStone(PharaoLevel::FIELD, *PlaceAt(*level, 6, 0), PharaoLevel::PLAYER, tile, 2.0f);
    const auto boardView = level->GetDrawer(PharaoLevel::FIELD)->GetView();
    // The same tile read through the board's view must cover the same rectangle, so its pose has
    // been converted from one view to the other. The width is compared too, since a wrong zoom
    // could still give the right corner.
    const auto start = tile->GetScreenRect(boardView.zoom, boardView.offset, boardView.origin, boardView.layerShift);
    EXPECT_NEAR(start.left, seen.left, 0.01f);
    EXPECT_NEAR(start.top, seen.top, 0.01f);
    EXPECT_NEAR(start.GetWidth(), seen.GetWidth(), 0.01f);
    // The target is the new place from the start; only the way there begins at the old one.
    EXPECT_EQ(tile->GetTargetPose().x, 6.0f);
    EXPECT_EQ(level->AreaOf(tile), PharaoLevel::FIELD);
}

TEST_F(PharaoTest, APairFromABoardTileScoresByWhereTheSecondTileLiesAndUndoRestoresTheAreas)
{
    params.pharaoStoneCount = 20;
    params.pharaoPointsMode = 3.0f;
    // Undo and redo must not be refused for lack of points, as the score falls below 0 in this
    // test.
    settings->mixTippUndoNeedPoints = false;
    auto level =
        Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {4, 0, 0, L""}, {6, 0, 0, L""}, {8, 0, 0, L"", L"LEER"}}, 2, 2, 2);
    Types(*level, PharaoLevel::FIELD, {L"T1", L"T1", L"T2", L"T3"});
    Types(*level, PharaoLevel::PLAYER, {L"T2", L"T8"});
    level->checkState();
    // Copies of both lists, taken before the refill, so that the undo can be compared with them.
    const std::vector<Stein*> hand = level->GetTiles(PharaoLevel::PLAYER);
    const std::vector<Stein*> row = level->GetTiles(PharaoLevel::NEXT_STONE);
    // Board with board: the plain points.
    ClickTile(*level, At(*level, 0, 0));
    ClickTile(*level, At(*level, 2, 0));
    EXPECT_EQ(level->GetPoints(), 20.0);
    EXPECT_FALSE(level->MayLayOut());
    // A board tile first, then the matching hand tile: the hand's factor.
    ClickTile(*level, At(*level, 4, 0));
    EXPECT_FALSE(level->IsSelectedFromHand());
    ClickTile(*level, hand[0]);
    // The first pair lay wholly on the board and gave 20; this one has a hand tile and gives 3
    // times 20, which makes 80. It is enough that the second tile lies in the hand.
    EXPECT_EQ(level->GetPoints(), 20.0 + 3.0 * 20.0);
    size_t present = 0;
    for (const Stein* tile : level->GetTiles(PharaoLevel::PLAYER))
        present += tile->removed ? 0 : 1;
    EXPECT_EQ(present, 2u) << "the hand was refilled from the row";
    EXPECT_NE(level->GetTiles(PharaoLevel::NEXT_STONE), row);

    // Undo takes the last pair back: its points, the refill and the lay-out flag stay as before it.
    level->Update(10.0);
    ASSERT_TRUE(level->Undo());
    // The refill is taken back as well: the row holds the same tiles in the same order as before
    // the pair.
    EXPECT_EQ(level->GetTiles(PharaoLevel::NEXT_STONE), row);
    EXPECT_FALSE(hand[0]->removed);
    // 80 less the 60 of the pair and the 50 for the undo gives -30.
    EXPECT_EQ(level->GetPoints(), 20.0 - 50.0);
    EXPECT_FALSE(level->MayLayOut()) << "the first pair stays";
    ASSERT_TRUE(level->Undo());
    // With the first pair gone too, the turn is back at its beginning and a lay-out is allowed.
    EXPECT_TRUE(level->MayLayOut());
    EXPECT_FALSE(At(*level, 0, 0) == nullptr);
    ASSERT_TRUE(level->Redo());
    EXPECT_FALSE(level->MayLayOut());
    // 20 less three charges of 50, for two undos and one redo, gives -130.
    EXPECT_EQ(level->GetPoints(), 20.0 - 150.0) << "redo never raises the score";
}

TEST_F(PharaoTest, TheListUpdateLeavesTheDrawersFreeToRebuild)
{
    params.pharaoStoneCount = 10;
    auto level = Start({{0, 0, 0, L""}, {2, 0, 0, L""}, {6, 0, 0, L"", L"LEER"}}, 2, 2, 1);
    level->updateStoneLists();
    // The local name hides the fixture's board window, which this test does not use after the
    // level is built.
    const auto& board = level->GetDrawer(PharaoLevel::FIELD);
    EXPECT_TRUE(board->IsDirty());
    const size_t before = board->GetRebuildCount();
    board->Rebuild();
    // One call must raise the count by exactly one and leave nothing to redo.
    EXPECT_EQ(board->GetRebuildCount(), before + 1);
    EXPECT_FALSE(board->IsDirty()) << "the included drawers were rebuilt with it";
}

TEST_F(PharaoTest, AMixSwapsAboutThreePairsInFourAndWaitsForTheLastArrival)
{
    // 40 tiles on the board, two in each hand and one in the row leave 15 for the stock.
    params.pharaoStoneCount = 60;
    settings->mixTippUndoNeedPoints = false;
    std::vector<Stone> field;
    for (int i = 0; i < 40; ++i)
        field.push_back({static_cast<float>(2 * (i % 10)), static_cast<float>(2 * (i / 10)), 0, L""});
    // The one empty place means that a hand tile can be laid after any mix. The first attempt is
    // therefore good enough, and no repeated exchange distorts the count.
    field.push_back({30, 0, 0, L"", L"LEER"});
    // A fixed seed keeps the measured share from changing from run to run.
    std::srand(3);
    auto level = Start(field, 2, 2, 1);
    size_t swapped = 0;
    const int mixes = 10;
    for (int mix = 0; mix < mixes; ++mix)
    {
        // Keyed by the tile, so the comparison does not depend on the order of the list after the
        // mix.
        std::map<const Stein*, std::pair<float, float>> before;
        for (const Stein* tile : level->GetTiles(PharaoLevel::FIELD))
            before[tile] = {tile->GetTargetPose().x, tile->GetTargetPose().y};
        level->Mix(1.0f, false);
        ASSERT_EQ(level->GetState(), LevelState::PLAYING) << "a lay-out is always possible here";
        // The longest single flight is not the whole wait, so the level must stay closed to input
        // for longer than that.
        EXPECT_GT(level->GetMixWait(), settings->maxMixTime);
        for (const Stein* tile : level->GetTiles(PharaoLevel::FIELD))
            swapped += before[tile] != std::make_pair(tile->GetTargetPose().x, tile->GetTargetPose().y) ? 1 : 0;
        // Ends the wait before the next mix and lets the tiles arrive.
        level->Update(100.0);
    }
    // 20 neighbouring pairs per mix; each pair is swapped with a chance of three in four.
    const double share = static_cast<double>(swapped) / 2.0 / (20.0 * mixes);
    EXPECT_GT(share, 0.6);
    EXPECT_LT(share, 0.9);
}
