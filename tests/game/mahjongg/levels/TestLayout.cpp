/*
 * Turns small XML layouts into tiles and place records and compares both as text. Each test hands
 * its XML to Load, which runs it through a BoardLevel of its own and copies the result out before
 * that level is destroyed. Level parameters and settings belong to the fixture and carry over from
 * one Load to the next within a test, so a flag set for one layout also holds for the following
 * ones. The limits and skipped elements are checked through the warnings in the log, whose number
 * matters as much as their text.
 */
#include "game/mahjongg/levels/BaseLevel.h"

#include "game/mahjongg/board/SteinSet.h"

#include "../MahjonggFixture.h"
#include "BoardLevel.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
    using Mahjongg::SteinKind;
    using MahjonggTest::Parse;

    // What a layout made: its tiles as "x,y,layer,KIND" and its records as "x,y,layer".
    struct Made
    {
        std::vector<std::string> tiles;
        // Longer than tiles when the layout has "LEER" positions, which leave a record but no
        // tile.
        std::vector<std::string> places;
        // Indexed by kind in the order NORMAL, BONUS, GOAL, LEER: one goal and one empty position
        // give {0, 0, 1, 1}.
        std::array<uint32_t, 4> counts{};
        bool hasGoal = false;
    };

    // A stream drops trailing zeros, so 3 becomes "3" and 2.5 stays "2.5"; std::to_string would
    // write "3.000000" and match none of the expected strings.
    std::string Number(float value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    std::string Spot(const Mahjongg::PosRotEbene& pose)
    {
        return Number(pose.x) + "," + Number(pose.y) + "," + Number(pose.ebene);
    }

    class LayoutTest : public MahjonggTest::ContentFolder
    {
    protected:
        LayoutTest()
        {
            // Must be written before LoadSteinSets reads it below. The order of the types gives
            // their indices: RED 0, BLUE 1, GREEN 2.
            Write(
                "named.tset",
                std::string(
                    "<STEINSET NAME=\"NAMED\"><TYP NAME=\"RED\"/><TYP NAME=\"BLUE\"/><TYP NAME=\"GREEN\"/></STEINSET>"));
            settings = MakeSettings();
            settings->LoadSteinSets(Parse(L"<S><STEINSET_FILE FILE_NAME=\"named.tset\"/></S>"));
            // The warnings start with this name, so the log checks depend on it.
            params.levelFile = L"level\\test.xml";
        }

        Made Load(const std::wstring& layout, bool dropOdd = false)
        {
            MahjonggTest::BoardLevel level(&params, settings);
            const std::vector<Mahjongg::BoardPlace> places = level.Load(Parse(layout), dropOdd);
            Made made;
            for (const Mahjongg::Stein* tile : level.tiles)
            {
                const std::wstring kind = SteinKind::ToString(tile->GetKind());
                // Copies character by character, which is enough as the kind names are plain
                // ASCII.
                made.tiles.push_back(Spot(tile->GetTargetPose()) + "," + std::string(kind.begin(), kind.end()));
                // Grows with every Load and is not cleared, so a test that reads it should load
                // only once.
                types.push_back(tile->typeName);
            }
            for (const Mahjongg::BoardPlace& place : places)
                made.places.push_back(Spot(place.pose));
            made.counts = params.kindCounts;
            made.hasGoal = level.hasGoal;
            // The parameters outlive the level, so the counts go back to zero here; otherwise the
            // next Load in the same test would add to them.
            params.kindCounts = {};
            return made;
        }

        Mahjongg::LevelTypeParams params;
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
        std::vector<std::wstring> types;
    };

    using Strings = std::vector<std::string>;
    using Counts = std::array<uint32_t, 4>;
}

TEST_F(LayoutTest, StonesAndMatricesMakeTilesAndRecordsByTheirKinds)
{
    struct Case
    {
        const wchar_t* layout;
        Strings tiles;
        size_t places;
        Counts counts;
        bool hasGoal;
    };
    // A block is filled column by column: x is the outer step, y the inner one. Without ANZAHL it
    // has one cell, but "4" alone gives no second number and so no cells. A TYP_AREA without RB
    // covers just the cell at TL, and one without TL starts at 0 0; both corners belong to the
    // area, so "1 0" to "2 0" empties two cells and leaves one tile with three records.
    const Case cases[] = {
        {L"<L><STEIN POSITION=\"1 2\" EBENE=\"1\" TYP=\"LEER\"/><STEIN POSITION=\"3 2\" TYP=\"GOAL\"/></L>",
         {"3,2,0,GOAL"},
         2,
         {0, 0, 1, 1},
         true},
        {L"<L><MATRIX POSITION=\"10 20\" EBENE=\"2\" ANZAHL=\"3 2\" TYP=\"BONUS\"/></L>",
         {"10,20,2,BONUS", "10,21,2,BONUS", "11,20,2,BONUS", "11,21,2,BONUS", "12,20,2,BONUS", "12,21,2,BONUS"},
         6,
         {0, 6, 0, 0},
         false},
        {L"<L><MATRIX ANZAHL=\"4\"/></L>", {}, 0, {0, 0, 0, 0}, false},
        {L"<L><MATRIX/></L>", {"0,0,0,NORMAL"}, 1, {1, 0, 0, 0}, false},
        {L"<L><STEIN POSITION=\"2.5\"/></L>", {"2.5,0,0,NORMAL"}, 1, {1, 0, 0, 0}, false},
        {L"<L><MATRIX ANZAHL=\"3 1\"><TYP_AREA TL=\"1 0\" TYP=\"GOAL\"/></MATRIX></L>",
         {"0,0,0,NORMAL", "1,0,0,GOAL", "2,0,0,NORMAL"},
         3,
         {2, 0, 1, 0},
         true},
        {L"<L><MATRIX ANZAHL=\"3 1\"><TYP_AREA TYP=\"GOAL\"/><TYP_AREA TL=\"1 0\" RB=\"2 0\" TYP=\"LEER\"/></MATRIX></L>",
         {"0,0,0,GOAL"},
         3,
         {0, 0, 1, 2},
         true},
        // A kind outside the table is an ordinary tile.
        {L"<L><STEIN TYP=\"END\"/><STEIN TYP=\"9\"/></L>", {"0,0,0,NORMAL", "0,0,0,NORMAL"}, 2, {2, 0, 0, 0}, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::wstring(test.layout).size());
        const Made made = Load(test.layout);
        EXPECT_EQ(made.tiles, test.tiles) << std::string(test.layout, test.layout + std::wcslen(test.layout));
        EXPECT_EQ(made.places.size(), test.places);
        EXPECT_EQ(made.counts, test.counts);
        EXPECT_EQ(made.hasGoal, test.hasGoal);
    }
}

TEST_F(LayoutTest, NormalStonesOnlyAndIgnoreBonusTurnKindsIntoNormal)
{
    const std::wstring layout = L"<L><STEIN TYP=\"GOAL\"/><STEIN TYP=\"BONUS\"/><STEIN TYP=\"LEER\"/>"
                                L"<MATRIX ANZAHL=\"2 1\"><TYP_AREA TL=\"0 0\" TYP=\"GOAL\"/></MATRIX></L>";
    // Goal and bonus become ordinary here, but "LEER" stays empty: two stones and two block cells
    // make 4 normal tiles, with 1 empty record.
    params.normalStonesOnly = true;
    Made made = Load(layout);
    EXPECT_EQ(made.tiles, (Strings{"0,0,0,NORMAL", "0,0,0,NORMAL", "0,0,0,NORMAL", "1,0,0,NORMAL"}));
    EXPECT_EQ(made.counts, (Counts{4, 0, 0, 1}));
    EXPECT_FALSE(made.hasGoal);

    // Switched off again so that the second result comes from ignoreBonus alone, which changes the
    // bonus stone and leaves both goals.
    params.normalStonesOnly = false;
    settings->ignoreBonus = true;
    made = Load(layout);
    EXPECT_EQ(made.tiles, (Strings{"0,0,0,GOAL", "0,0,0,NORMAL", "0,0,0,GOAL", "1,0,0,NORMAL"}));
    EXPECT_TRUE(made.hasGoal);
}

TEST_F(LayoutTest, StonesMayFixTheirTypeByNameAndThenByIndex)
{
    // The third stone gives both a name and an index, and the index wins: RED, not GREEN. "PINK"
    // and index 3 match none of the three types, whose last index is 2.
    Load(L"<L><STEIN STEIN_NAME=\"GREEN\"/><STEIN STEIN=\"1\"/><STEIN STEIN_NAME=\"GREEN\" STEIN=\"0\"/>"
         L"<STEIN STEIN_NAME=\"PINK\"/><STEIN STEIN=\"3\"/></L>");
    EXPECT_EQ(types, (std::vector<std::wstring>{L"GREEN", L"BLUE", L"RED", L"", L""}));
}

TEST_F(LayoutTest, DroppingTheOddTileTakesItsOwnRecordAndLowersItsCount)
{
    MahjonggTest::LogLines log;
    // 29 times 5 is 145, an odd number. Filled column by column, the last tile is the one at 28 4,
    // so 144 remain and the last record is 28,3.
    Made made = Load(L"<L><MATRIX ANZAHL=\"29 5\" TYP=\"BONUS\"/></L>", true);
    EXPECT_EQ(log.Count("level\\test.xml: <L>: an odd number of tiles: the tile at 28 4 is left out"), 1u) << log.text;
    EXPECT_EQ(made.tiles.size(), 144u);
    EXPECT_EQ(made.places.size(), 144u);
    EXPECT_EQ(made.counts, (Counts{0, 144, 0, 0}));
    EXPECT_EQ(made.places.back(), "28,3,0");

    // The empty position after the last tile keeps its record; the dropped tile's goes.
    made = Load(L"<L><STEIN POSITION=\"0 0\"/><STEIN POSITION=\"1 0\"/><STEIN POSITION=\"2 0\" TYP=\"GOAL\"/>"
                L"<STEIN POSITION=\"3 0\" TYP=\"LEER\"/></L>",
                true);
    // Only tiles count for odd or even: three tiles and an empty position are odd, although there
    // are four records. The last tile is the goal, so its count falls to 0 while the record at 3,0
    // stays.
    EXPECT_EQ(made.tiles, (Strings{"0,0,0,NORMAL", "1,0,0,NORMAL"}));
    EXPECT_EQ(made.places, (Strings{"0,0,0", "1,0,0", "3,0,0"}));
    EXPECT_EQ(made.counts, (Counts{2, 0, 0, 1}));

    made = Load(L"<L><MATRIX ANZAHL=\"3 1\"/></L>", false);
    EXPECT_EQ(made.tiles.size(), 3u) << "only when asked";
}

TEST_F(LayoutTest, ALayoutStopsAtItsPositionLimitWithOneWarning)
{
    MahjonggTest::LogLines log;
    // The first block alone asks for 10000 positions, well over the limit. The second has sides
    // whose product does not fit in 32 bits, and it must neither add a position nor a second
    // warning.
    const Made made = Load(L"<L><MATRIX ANZAHL=\"100 100\"/><STEIN/><MATRIX ANZAHL=\"2000000000 2000000000\"/></L>");
    EXPECT_EQ(made.places.size(), Mahjongg::BaseLevel::MaxLayoutPositions);
    // No position in this layout is empty, so tiles and records reach the same number.
    EXPECT_EQ(made.tiles.size(), Mahjongg::BaseLevel::MaxLayoutPositions);
    EXPECT_EQ(log.Count("WAR"), 1u) << log.text;
    EXPECT_EQ(
        log.Count("level\\test.xml: <MATRIX>: the layout asks for more than 4096 positions: the rest is left out"), 1u)
        << log.text;
}

// A block out of range made no position, so the position limit never stopped it: its cells were
// visited one by one, about 10^10 of them.
TEST_F(LayoutTest, ALayoutStopsAtItsCellLimitCountingRefusedCells)
{
    MahjonggTest::LogLines log;
    // The block starts out of range, so all its cells are refused. It causes one warning for the
    // range and one for the cell limit, not one per cell.
    const Made made =
        Load(L"<L><MATRIX POSITION=\"2000000 0\" ANZAHL=\"100000 100000\"/><STEIN POSITION=\"1 1\"/></L>");
    EXPECT_EQ(made.tiles, (Strings{"1,1,0,NORMAL"})) << "stones are read before blocks";
    EXPECT_EQ(log.Count("WAR"), 2u) << log.text;
    EXPECT_EQ(log.Count("level\\test.xml: <MATRIX>: a position out of range: skipped"), 1u) << log.text;
    EXPECT_EQ(log.Count("level\\test.xml: <MATRIX>: the layout asks for more than 65536 cells: the rest is left out"),
              1u)
        << log.text;
}

TEST_F(LayoutTest, PositionsFarOutOrStackedTooHighAreSkippedWithOneWarningPerElement)
{
    MahjonggTest::LogLines log;
    // -3e38 still fits in a float but is far beyond any int, so the range has to be checked before
    // such a value is converted.
    std::wstring layout = L"<L><STEIN POSITION=\"2000000 0\"/><MATRIX POSITION=\"-3e38 0\" ANZAHL=\"3 3\"/>";
    // 70 layers on one spot: 64 find room and the last 6 are skipped, each a separate element with
    // its own warning.
    for (int layer = 0; layer < 70; ++layer)
        layout += L"<STEIN POSITION=\"5 5\" EBENE=\"" + std::to_wstring(layer) + L"\"/>";
    // The block's cells lie at 4.5 and 5.5 in both directions, so all four overlap the full stack
    // at 5 5 and share one warning. The stone at 7 5 is clear of the stack.
    const Made made = Load(layout + L"<MATRIX POSITION=\"4.5 4.5\" ANZAHL=\"2 2\"/><STEIN POSITION=\"7 5\"/></L>");
    EXPECT_EQ(made.tiles.size(), 64u + 1u) << "the stack stops at 64; the block over it finds no room either";
    EXPECT_EQ(made.tiles.back(), "7,5,0,NORMAL");
    EXPECT_EQ(log.Count("level\\test.xml: <STEIN>: a position out of range: skipped"), 1u) << log.text;
    EXPECT_EQ(log.Count("level\\test.xml: <MATRIX>: a position out of range: skipped"), 1u);
    EXPECT_EQ(log.Count("<STEIN>: a position under or over 64 others: skipped"), 6u) << "one per element";
    EXPECT_EQ(log.Count("<MATRIX>: a position under or over 64 others: skipped"), 1u);
}

TEST_F(LayoutTest, TextureMatricesReadEveryTexelOfTheirPictureColumnByColumn)
{
    // 2 wide, 4 tall: blue, yellow, black, red down the first column; then green, white, a grey and
    // a half transparent texel.
    const uint32_t colours[2][4] = {{0xFF0000FF, 0xFFFFFF00, 0xFF000000, 0xFFFF0000},
                                    {0xFF00FF00, 0xFFFFFFFF, 0xFF808080, 0x80FFFFFF}};
    // The first index is the column, so each row of the table above is one column of the picture.
    Write("shape.png", MahjonggTest::Png(2, 4, [&](int x, int y) { return colours[x][y]; }));
    // A plain colour without a special meaning, so all four texels become normal tiles.
    Write("square.png", MahjonggTest::Png(2, 2, [](int, int) { return 0xFF123456u; }));
    Write("layout.tex", std::string("<T><TEXTUR2D NAME=\"shape\" FILE_NAME=\"shape.png\"/>"
                                    "<TEXTUR2D NAME=\"square\" FILE_NAME=\"square.png\"/></T>"));
    MahjonggTest::LogLines log;
    Made made = Load(
        L"<L><TEXTURE_FILE FILE_NAME=\"layout.tex\"/><TEXTUR_MATRIX TEXTUR=\"shape\" POSITION=\"5 1\" EBENE=\"2\"/>"
        L"<TEXTUR_MATRIX TEXTUR=\"missing\"/><TEXTUR_MATRIX TEXTUR=\"square\" POSITION=\"0 10\"/></L>");
    // The second column ends at 6,3: the half transparent texel makes no record at all, unlike the
    // black one, which leaves 5,3 as an empty position. The missing texture costs only its own
    // element, and the square after it is still read.
    EXPECT_EQ(made.places, (Strings{"5,1,2", "5,2,2", "5,3,2", "5,4,2", "6,1,2", "6,2,2", "6,3,2", "0,10,0", "0,11,0",
                                    "1,10,0", "1,11,0"}));
    // Blue gives a bonus and yellow a goal; red, green, white and grey are normal tiles. With the
    // four of the square that makes 8 normal ones.
    EXPECT_EQ(made.tiles,
              (Strings{"5,1,2,BONUS", "5,2,2,GOAL", "5,4,2,NORMAL", "6,1,2,NORMAL", "6,2,2,NORMAL", "6,3,2,NORMAL",
                       "0,10,0,NORMAL", "0,11,0,NORMAL", "1,10,0,NORMAL", "1,11,0,NORMAL"}));
    EXPECT_EQ(made.counts, (Counts{8, 1, 1, 1}));
    EXPECT_EQ(log.Count("level\\test.xml: <TEXTUR_MATRIX>: no texture named 'missing': skipped"), 1u) << log.text;
    EXPECT_EQ(renderer->TextureManagerCount(), 1u) << "the settings' own: the layout's went back to the renderer";

    params.normalStonesOnly = true;
    made = Load(L"<L><TEXTURE_FILE FILE_NAME=\"layout.tex\"/><TEXTUR_MATRIX TEXTUR=\"shape\"/></L>");
    // Four normal texels plus blue and yellow make 6; the half transparent one still counts
    // nowhere.
    EXPECT_EQ(made.counts, (Counts{6, 0, 0, 1})) << "blue and yellow are ordinary tiles, black stays empty";
}
