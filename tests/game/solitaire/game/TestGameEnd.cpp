/*
 * Checks when a game counts as won or lost, what it then reports, and that the end is told once.
 * The table listens to the manager's GameEnded signal and writes each ending down as a short text,
 * so one comparison covers the outcome, the cards left and the goal share. Endings are reached in
 * three ways: through UpdateStatistik after cards are laid, through CheckLost, and through
 * CheckGameEnd, where the caller names the result.
 */
#include "../piles/PileFixture.h"

#include "game/misc/profile/Statistik.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    // A goal pile and a pile off the goal, cards put on each, the game's end and its statistics heard.
    struct GameEndTable : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // The rules are inserted directly after "<LEVEL", so a text that is not empty must begin
        // with a space.
        explicit GameEndTable(const std::wstring& rules = L"")
        {
            game.manager.LoadLevel(
                CardTest::Node(
                    L"<LEVEL" + rules +
                    L"><STAPEL NAME=\"GOAL\" IS_ZIELSTAPEL=\"ZIEL\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\"/>"
                    L"</STAPEL><STAPEL NAME=\"OFF\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\"/></STAPEL>"
                    L"<STAPEL NAME=\"STOCK\" IS_ZIELSTAPEL=\"END\" ROOT_ANORDNUNG=\"A\"><ANORDNUNG NAME=\"A\"/>"
                    L"</STAPEL></LEVEL>"),
                L"");
            game.manager.statistik = statistik;
            game.manager.GameEnded.connect(this, &GameEndTable::ended);
        }

        void Put(const wchar_t* pile, int colour, int count = 1)
        {
            for (int i = 0; i < count; ++i)
                game.manager.GetStapel(pile)->GetRootAnordnung()->AddKarteToChain(game.Card(i % 13, colour));
        }

        int32_t ended(const bool& won, const float&, const float&, const unsigned long&, const unsigned long& left,
                      const float& share)
        {
            // std::to_wstring writes six decimals, hence the 1.000000 in the expected texts.
            endings.push_back((won ? L"won " : L"lost ") + std::to_wstring(left) + L" " + std::to_wstring(share));
            return 0;
        }

        double Value(const wchar_t* name) const { return statistik->GetValue(name); }

        Game game;
        std::shared_ptr<Misc::BaseStatistik> statistik = std::make_shared<Misc::BaseStatistik>();
        std::vector<std::wstring> endings;
    };
}

TEST(GameEnd, AGameIsWonWhenTheCountedCardsLieOnTheGoalAndTheEndIsToldOnce)
{
    GameEndTable table;
    table.Put(L"GOAL", KartenFarbe::HERZ, 3);
    table.Put(L"GOAL", KartenFarbe::BONUS);
    table.Put(L"OFF", KartenFarbe::EXTRA, 2);
    table.Put(L"STOCK", KartenFarbe::PIK, 5);
    // The three hearts and the bonus card lie on the goal. The two extra cards off it are listed
    // as not on the goal but do not hold up the win, and neither do the five cards on the END
    // pile.
    EXPECT_TRUE(table.game.manager.UpdateStatistik());
    EXPECT_EQ(table.game.manager.result, 1);
    EXPECT_EQ(table.endings, std::vector<std::wstring>{L"won 0 1.000000"});
    EXPECT_EQ(table.Value(L"CARDS_ON_GOAL_NORMAL"), 3.0);
    EXPECT_EQ(table.Value(L"CARDS_ON_GOAL_EXTRA_BONUS"), 1.0);
    EXPECT_EQ(table.Value(L"CARDS_NOT_ON_GOAL"), 2.0);
    // OFF holds nothing but extra cards and so counts as empty of normal ones.
    EXPECT_EQ(table.Value(L"STAPEL_EMPTY_NORMAL"), 1.0);
    EXPECT_EQ(table.Value(L"WIN"), 1.0);
    // Whichever path comes next, the game stays won and told once.
    table.game.manager.CheckLost();
    table.game.manager.CheckGameEnd(0);
    table.game.manager.CheckGameEnd(1);
    EXPECT_EQ(table.endings.size(), 1u);
    EXPECT_EQ(table.Value(L"WIN"), 1.0);
    EXPECT_FALSE(table.statistik->HasValue(L"LOSE"));
}

TEST(GameEnd, ALooseWinCountWaitsForTheLastMoveAndALostGameReportsItsGoalShareWithinBounds)
{
    {
        // Three cards off the goal exceed the first limit of 1 but keep within the second of 4,
        // which applies once no move is left.
        GameEndTable table(L" ANZ_NOT_IN_GOAL=\"1\" ANZ_NOT_IN_GOAL2=\"4\"");
        table.Put(L"OFF", KartenFarbe::KREUZ, 3);
        // One entry in the move list is enough to keep the game running.
        table.game.manager.zuege.emplace_back(nullptr, table.game.manager.GetStapel(L"OFF"), 10.0f, 0, nullptr);
        EXPECT_FALSE(table.game.manager.UpdateStatistik());
        table.game.manager.zuege.clear();
        EXPECT_TRUE(table.game.manager.UpdateStatistik());
        // A win reports 0 cards left and a full share even though three cards lie off the goal.
        EXPECT_EQ(table.endings, std::vector<std::wstring>{L"won 0 1.000000"});
    }
    struct Case
    {
        const wchar_t* rules;
        uint32_t onGoal;
        const wchar_t* ending;
    };
    // 13 of 52 cards give 0.25 with 39 left. With 60 the share stops at 1 and the unsigned rest at
    // 0 instead of wrapping around. A deck of 0 cards gives a share of 0 instead of a division by
    // zero.
    for (const Case& c : {Case{L"", 13, L"lost 39 0.250000"}, Case{L"", 60, L"lost 0 1.000000"},
                          Case{L" ANZAHL_KARTEN=\"0\"", 5, L"lost 0 0.000000"}})
    {
        GameEndTable table(c.rules);
        table.Put(L"OFF", KartenFarbe::KREUZ);
        // The goal count is set directly, which allows numbers that the cards on the table do not
        // add up to.
        table.game.manager.zielCount = c.onGoal;
        EXPECT_TRUE(table.game.manager.CheckLost());
        EXPECT_EQ(table.game.manager.result, -1);
        EXPECT_EQ(table.endings, std::vector<std::wstring>{c.ending});
        EXPECT_EQ(table.Value(L"LOSE"), 1.0);
    }
}

TEST(GameEnd, TheHostsEndStopsTheGameOnce)
{
    GameEndTable table;
    table.Put(L"OFF", KartenFarbe::KREUZ, 2);
    table.game.manager.zielCount = 50;
    // The caller's result decides here, 1 for won and -1 for lost, and the real count is still
    // reported: 50 / 52 = 0.961538 with 2 left.
    table.game.manager.CheckGameEnd(1);
    EXPECT_EQ(table.game.manager.result, 1);
    table.game.manager.CheckGameEnd(1);
    // A contrary result after the end changes nothing, and UpdateStatistik goes on answering that
    // the game is over.
    table.game.manager.CheckGameEnd(-1);
    EXPECT_TRUE(table.game.manager.UpdateStatistik());
    EXPECT_EQ(table.endings, std::vector<std::wstring>{L"won 2 0.961538"});
    EXPECT_EQ(table.Value(L"WIN"), 1.0);
}
