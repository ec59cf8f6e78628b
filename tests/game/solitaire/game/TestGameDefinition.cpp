/*
 * Loads level definitions from short XML texts and checks the piles, rules, warnings and scores
 * that come out. Included files are written to a temporary folder that is mounted for one case,
 * since LoadLevel finds them by name. The rules are also read directly through their parameter
 * class, without a game. Warnings are caught as text and counted, so a superfluous line fails a
 * test as surely as a lacking one.
 */
#include "../piles/PileFixture.h"
#include "support/DebugLines.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/KartenmanagerParams.h"
#include "game/solitaire/table/GameStyle.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    // Level files in a mounted folder, read through LoadLevel.
    struct Files
    {
        // Members are constructed before the constructor's body runs, so the folder exists when it
        // is mounted.
        Files() { TestSupport::MountList::MountFolder(folder.Root(), 0, true); }
        void Write(const std::string& name, const std::string& text) { folder.Write(name, text); }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
    };

    // Joins the pile names with spaces in the manager's own order, so reading order and sorting
    // can be compared as one string.
    std::wstring Order(const Kartenmanager& manager)
    {
        std::wstring text;
        for (const auto& pile : manager.stapel)
            text += (text.empty() ? L"" : L" ") + pile->GetName();
        return text;
    }
}

TEST(GameDefinition, IncludedFilesJoinThePilesInReadingOrderOnceEachAndTheOutermostRulesWin)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::wstring level;
        std::wstring piles;
        // Entries in the lists of files included before and after, taken together. A file that
        // could not be found counts too.
        int includedReads;
        std::wstring gameStyle;
        float startScore;
    };
    // In the second case pre.xml names itself and is named twice, yet gives one entry; post.xml
    // gives the other. The score of 7 and the 104 cards in pre.xml lose to the outer level's 3 and
    // the default 52, whereas the game style of post.xml holds because the outer level names none.
    // In the third case a pile without REIHENFOLGE sorts as 0, before both B piles and TWO.
    const std::vector<Case> cases = {
        {"an empty level: no piles, defaults, the game style's base score", {}, L"<LEVEL/>", L"", 0, L"FIRST", 0.0f},
        {"before, own, after; a repeated and a self-including file are read once",
         {{"pre.xml", "<LEVEL SCORE_START=\"7\" ANZAHL_KARTEN=\"104\"><KARTEN_FILE FILE=\"pre.xml\"/>"
                      "<STAPEL NAME=\"PRE\"/></LEVEL>"},
          {"post.xml", "<LEVEL GAMESTYLE=\"SECOND\"><STAPEL NAME=\"POST\"/></LEVEL>"}},
         L"<LEVEL SCORE_START=\"3\"><KARTEN_FILE FILE=\"pre.xml\"/><KARTEN_FILE FILE=\"pre.xml\"/>"
         L"<KARTEN_FILE_POST FILE=\"post.xml\"/><STAPEL NAME=\"OWN\"/></LEVEL>",
         L"PRE OWN POST",
         2,
         L"SECOND",
         3.0f},
        {"a file named before and after is read twice; REIHENFOLGE sorts stably",
         {{"both.xml", "<LEVEL><STAPEL NAME=\"B\" REIHENFOLGE=\"1\"/></LEVEL>"}},
         L"<LEVEL><KARTEN_FILE FILE=\"both.xml\"/><KARTEN_FILE_POST FILE=\"both.xml\"/>"
         L"<STAPEL NAME=\"TWO\" REIHENFOLGE=\"2\"/><STAPEL NAME=\"ZERO\"/></LEVEL>",
         L"ZERO B B TWO",
         2,
         L"FIRST",
         0.0f},
        {"a missing include adds nothing and the level's rules stand",
         {},
         L"<LEVEL ANZ_NOT_IN_GOAL=\"3\"><KARTEN_FILE FILE=\"missing.xml\"/><STAPEL NAME=\"OWN\"/></LEVEL>",
         L"OWN",
         1,
         L"FIRST",
         0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Files files;
        for (const auto& [name, text] : c.files)
            files.Write(name, text);
        Game game;
        auto first = std::make_shared<GameStyle>(std::wstring(L"FIRST"));
        auto second = std::make_shared<GameStyle>(std::wstring(L"SECOND"));
        game.table.manager->AddGameStyle(first);
        game.table.manager->AddGameStyle(second);
        // FIRST is the active style before loading, so it remains wherever no file names another.
        game.table.manager->SetActualGameStyle(first);
        Kartenmanager& manager = game.manager;
        manager.LoadLevel(CardTest::Node(c.level), L"");
        EXPECT_EQ(Order(manager), c.piles);
        EXPECT_EQ(static_cast<int>(manager.includedFiles.size() + manager.includedPostFiles.size()), c.includedReads);
        EXPECT_EQ(manager.gameStyle->GetName(), c.gameStyle);
        // Without SCORE_START the starting score is taken from the style in force after loading.
        const float baseScore = manager.gameStyle->GetScore(ScoreEvent::BASE_SCORE, false);
        EXPECT_EQ(manager.scores[ScoreEvent::BASE_SCORE],
                  c.level.find(L"SCORE_START") == std::wstring::npos ? baseScore : c.startScore);
        // Only the outermost node's attributes are in force.
        EXPECT_EQ(manager.params.anzahlKarten, 52u);
        // ANZ_NOT_IN_GOAL given alone sets the second limit as well: 3 in the last case, otherwise
        // 0.
        EXPECT_EQ(manager.params.anzNotInGoal2, c.level.find(L"ANZ_NOT_IN_GOAL") == std::wstring::npos ? 0 : 3);
    }
}

TEST(GameDefinition, TheRulesReadTheirListsAndTheDeckFiltersAdmitWhatTheyName)
{
    TestSupport::DebugLines lines;
    KartenmanagerParams params;
    params.Load(CardTest::Node(L"<LEVEL KARTEN_FARBE=\"ROT\" KARTEN_WERT=\"GROESSER_ZWEI KLEINER_ZEHN\" "
                               L"EXTRA_SPACE=\"0.1 0.2 0.3 0.4 1\" NEW_BORDER_CALC=\"0\" "
                               L"CHECK_ADDCARDS_SHUFFLE_STAPEL=\"A B\"/>"));
    std::wstring admitted;
    for (int colour = 0; colour < 4; ++colour)
        for (int value = 0; value < 13; ++value)
            if (params.IsDeckFarbe(colour) && params.IsDeckWert(value))
                admitted += std::to_wstring(colour) + L":" + std::to_wstring(value) + L" ";
    // The two value limits must both hold: together they leave values 1 to 9 of 0 to 12, whereas
    // either one being enough would admit more. ROT leaves colours 1 and 3.
    EXPECT_EQ(admitted, L"1:1 1:2 1:3 1:4 1:5 1:6 1:7 1:8 1:9 3:1 3:2 3:3 3:4 3:5 3:6 3:7 3:8 3:9 ");
    // Four numbers are kept; the fifth in the list is ignored.
    EXPECT_EQ(params.extraSpace, (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FALSE(params.newBorderCalc);
    EXPECT_EQ(params.checkAddCardsShuffleStapel, (std::set<std::wstring>{L"A", L"B"}));

    params.Load(CardTest::Node(L"<LEVEL KARTEN_WERT=\"DAME\" KARTEN_FARBE=\"ALLES\" EXTRA_SPACE=\"0.3 0.6\"/>"));
    EXPECT_TRUE(params.IsDeckWert(AcceptWert::DAME));
    EXPECT_FALSE(params.IsDeckWert(AcceptWert::BUBE));
    EXPECT_TRUE(params.IsDeckFarbe(AcceptFarbe::PIK));
    // A short list is filled up with its last number, so 0.3 0.6 becomes 0.3 0.6 0.6 0.6.
    EXPECT_EQ(params.extraSpace, (std::array<float, 4>{0.3f, 0.6f, 0.6f, 0.6f}));
    params.SetDefaults();
    EXPECT_TRUE(params.IsDeckWert(AcceptWert::BUBE));
    EXPECT_EQ(params.checkAddCardsShuffleStapel, std::set<std::wstring>{L"STAPEL_ARBEIT"});

    struct Pos
    {
        const wchar_t* items;
        cml::vector2f position;
        size_t warnings;
    };
    // The third and fourth numbers are divisors: 512 / 1024 and 384 / 768 both give 0.5. A single
    // divisor serves both axes, as in 300 / 600 = 0.5 and 150 / 600 = 0.25. A single number stands
    // for both coordinates, a divisor of 0 is reported and leaves the position undivided, and no
    // attribute means the middle.
    for (const Pos& pos :
         {Pos{L"512 384 1024 768", {0.5f, 0.5f}, 0}, Pos{L"0.3", {0.3f, 0.3f}, 0},
          Pos{L"300 150 600", {0.5f, 0.25f}, 0}, Pos{L"0.2 0.4 0", {0.2f, 0.4f}, 1}, Pos{nullptr, {0.5f, 0.5f}, 0}})
    {
        // The captured text is emptied for each case, otherwise the warning of an earlier one
        // would be counted again.
        lines.text.clear();
        const std::wstring attribute = pos.items ? std::wstring(L" POSITION_REL=\"") + pos.items + L"\"" : L"";
        const DynamicStapelPos entry(CardTest::Node(L"<STAPEL_POS NAME=\"S\"" + attribute + L"/>"), L"level.xml");
        EXPECT_EQ(entry.position, pos.position) << (pos.items ? pos.items : L"none");
        EXPECT_EQ(lines.Count("divides by 0"), pos.warnings);
    }
}

TEST(GameDefinition, NamesThatFindNoPileAndUnknownGameStylesGetOneLineEach)
{
    TestSupport::DebugLines lines;
    Game game;
    game.manager.LoadLevel(
        CardTest::Node(L"<LEVEL GAMESTYLE=\"NONE\" SPECIAL_STAPEL=\"GONE\" SHUFFLE_STAPEL_NAME=\"A\">"
                       L"<STAPEL NAME=\"A\"><QUELLSTAPEL>\"|B|\" \"|LOST|\"</QUELLSTAPEL></STAPEL>"
                       L"<STAPEL NAME=\"B\"/><STAPEL NAME=\"A\"/>"
                       L"<DYNAMIC_STAPEL_POSES><STAPEL_POS NAME=\"A\" POSITION_REL=\"0.1 0.9\"/></DYNAMIC_STAPEL_POSES>"
                       L"</LEVEL>"),
        L"");
    // The four lines are for the style NONE, the source pile LOST, the special pile GONE and the
    // second pile named A. The source B draws none although it is declared after A, so the names
    // are looked up once the piles are read.
    EXPECT_EQ(lines.Count("WAR"), 4u) << lines.text;
    EXPECT_TRUE(lines.Has("GAMESTYLE \"NONE\" names no game style")) << lines.text;
    EXPECT_TRUE(lines.Has("<STAPEL> \"A\" QUELLSTAPEL \"LOST\" names no pile (line 1)")) << lines.text;
    EXPECT_TRUE(lines.Has("<LEVEL> SPECIAL_STAPEL \"GONE\" names no pile")) << lines.text;
    EXPECT_TRUE(lines.Has("\"A\": the name is used by an earlier pile")) << lines.text;
    ASSERT_EQ(game.manager.dynamicStapelPoses.size(), 1u);
    EXPECT_EQ(game.manager.dynamicStapelPoses[0].position, cml::vector2f(0.1f, 0.9f));
}

TEST(GameDefinition, TheTotalSumsTheEventsAndNeverFallsBelowZero)
{
    Game game;
    Kartenmanager& manager = game.manager;
    manager.statistik = std::make_shared<Misc::BaseStatistik>();
    // Adding 0 leaves the statistics untouched, while setting 0 publishes the points.
    manager.AddScore(ScoreEvent::UNDO, 0.0f);
    EXPECT_FALSE(manager.statistik->HasValue(L"POINTS"));
    manager.SetScore(ScoreEvent::UNDO, 0.0f);
    EXPECT_TRUE(manager.statistik->HasValue(L"POINTS"));
    manager.AddScore(ScoreEvent::TIME, -30.0f);
    manager.AddScore(ScoreEvent::MOVE_ON_ZIEL, 20.0f);
    // The sum is -30 + 20 = -10 and is shown as 0, but the events keep their own values. That is
    // why 15 more gives 5 and not 15.
    EXPECT_EQ(manager.GetTotalScore(), 0.0f);
    manager.AddScore(ScoreEvent::WIN, 15.0f);
    EXPECT_EQ(manager.GetTotalScore(), 5.0f);
    EXPECT_EQ(manager.scores[ScoreEvent::ACCUM], 5.0f);
    manager.SetScore(ScoreEvent::TIME, 0.0f);
    // Without the time penalty the total is 20 + 15 = 35. The 5 stored under ACCUM is a result and
    // does not enter the sum.
    EXPECT_EQ(manager.GetTotalScore(), 35.0f);
}
