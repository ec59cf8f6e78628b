#include "../cards/CardFixture.h"

#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "game/solitaire/table/GameStyle.h"
#include "support/BuildPaths.h"
#include "support/MountList.h"

#include <gtest/gtest.h>

#include <functional>

// The shipped rule files against their games: hand-built positions on each game's own piles, and
// what each pile must let go, take and refuse.
namespace
{
    using namespace Solitaire;
    using CardPtr = std::shared_ptr<Karte>;
    using Stack = std::vector<StackEntry>;

    struct Shipped
    {
        explicit Shipped(const wchar_t* game)
        {
            const std::string data = TestSupport::BesideTestExecutable(MAHJONGG_DATA_DIR);
            TestSupport::MountList::MountFolder(std::wstring(data.begin(), data.end()), 2, true);
            Engine::XML::Node styleFile;
            EXPECT_TRUE(styleFile.Load(std::wstring(L"Solitaire\\style.xml")));
            for (const Engine::XML::Node* element : styleFile.GetChildren(L"GAMESTYLE", false))
                table.manager->AddGameStyle(std::make_shared<GameStyle>(*element));
            Engine::XML::Node level;
            EXPECT_TRUE(level.Load(std::wstring(L"Solitaire\\Games\\") + game + L".xml"));
            manager.LoadLevel(level, L"");
        }
        ~Shipped() { manager.Clear(); }

        std::shared_ptr<Kartenstapel> Pile(const wchar_t* name) const
        {
            auto pile = manager.GetStapel(name);
            EXPECT_TRUE(pile) << std::string(name, name + wcslen(name));
            return pile;
        }

        // Cards laid on the pile's chain in order, the last on top.
        std::vector<CardPtr> Put(const wchar_t* pile, std::initializer_list<std::pair<int, int>> cards,
                                 bool faceUp = true)
        {
            std::vector<CardPtr> put;
            for (const auto& [value, colour] : cards)
            {
                CardPtr card = table.Card(value, colour);
                card->SetVisible(faceUp, 0.0f, 0.0f);
                manager.karten.push_back(card);
                EXPECT_TRUE(Pile(pile)->AddKarte(true, true, true, card, nullptr));
                put.push_back(card);
            }
            return put;
        }

        static Stack Taken(const CardPtr& card)
        {
            Stack stack;
            card->GetStack(stack, false, 0, -1);
            return stack;
        }

        TestSupport::MountList mounts;
        CardTest::Table table;
        Kartenmanager manager{table.manager};
    };

    constexpr int KREUZ = KartenFarbe::KREUZ;
    constexpr int KARO = KartenFarbe::KARO;
    constexpr int PIK = KartenFarbe::PIK;
    constexpr int HERZ = KartenFarbe::HERZ;

    struct GameCase
    {
        const char* what;
        const wchar_t* game;
        std::function<bool(Shipped&)> run;
        bool expected;
    };

    // Whether the pile takes the card with every card on it, onto its target card or anywhere.
    bool Takes(Shipped& s, const wchar_t* pile, const CardPtr& card, const CardPtr& onto = nullptr)
    {
        return s.Pile(pile)->Accepts(Shipped::Taken(card), onto);
    }
}

TEST(GameRules, EachShippedGameOffersAndRefusesItsOwnMoves)
{
    const std::vector<GameCase> cases = {
        {"Klondike: a red seven onto a black eight", L"klondike",
         [](Shipped& s) {
             s.Put(L"TABLEAU_1", {{KartenWert::ACHT, PIK}});
             return Takes(s, L"TABLEAU_1", s.Put(L"TABLEAU_2", {{KartenWert::SIEBEN, HERZ}}).front());
         },
         true},
        {"Klondike: a red seven onto a red eight", L"klondike",
         [](Shipped& s) {
             s.Put(L"TABLEAU_1", {{KartenWert::ACHT, KARO}});
             return Takes(s, L"TABLEAU_1", s.Put(L"TABLEAU_2", {{KartenWert::SIEBEN, HERZ}}).front());
         },
         false},
        {"Klondike: a king onto an empty column", L"klondike",
         [](Shipped& s) {
             return Takes(s, L"TABLEAU_5", s.Put(L"TABLEAU_4", {{KartenWert::KOENIG, PIK}}).front());
         },
         true},
        {"Klondike: a queen onto an empty column", L"klondike",
         [](Shipped& s) {
             return Takes(s, L"TABLEAU_5", s.Put(L"TABLEAU_4", {{KartenWert::DAME, PIK}}).front());
         },
         false},
        {"Klondike: the waste's top ace goes to a foundation, offered with weight 100", L"klondike",
         [](Shipped& s) {
             s.Put(L"WASTE", {{KartenWert::NEUN, PIK}, {KartenWert::ASS, HERZ}});
             s.manager.FindMoves();
             return !s.manager.zuege.empty() && s.manager.zuege.front().quellStapel == s.Pile(L"WASTE") &&
                    s.manager.zuege.front().zielStapel == s.Pile(L"FOUNDATION_1") &&
                    s.manager.zuege.front().weight == 100.0f;
         },
         true},
        {"FreeCell: three cards go with two empty cells, four do not", L"freecell",
         [](Shipped& s) {
             s.Put(L"CELL_1", {{KartenWert::ZWEI, PIK}});
             s.Put(L"CELL_2", {{KartenWert::ZWEI, HERZ}});
             const auto run = s.Put(L"TABLEAU_1", {{KartenWert::NEUN, PIK},
                                                   {KartenWert::ACHT, HERZ},
                                                   {KartenWert::SIEBEN, KREUZ},
                                                   {KartenWert::SECHS, KARO}});
             return s.Pile(L"TABLEAU_1")->IsMoveable(run[1]) && !s.Pile(L"TABLEAU_1")->IsMoveable(run[0]);
         },
         true},
        {"Spider: a run of one suit moves", L"spider",
         [](Shipped& s) {
             const auto run =
                 s.Put(L"TABLEAU_1", {{KartenWert::NEUN, PIK}, {KartenWert::ACHT, PIK}, {KartenWert::SIEBEN, PIK}});
             s.Put(L"TABLEAU_2", {{KartenWert::ZEHN, KREUZ}});
             return s.Pile(L"TABLEAU_1")->IsMoveable(run[0]) && Takes(s, L"TABLEAU_2", run[0]);
         },
         true},
        {"Spider: a run of mixed suits stays", L"spider",
         [](Shipped& s) {
             const auto run = s.Put(L"TABLEAU_1", {{KartenWert::NEUN, PIK}, {KartenWert::ACHT, KREUZ}});
             return s.Pile(L"TABLEAU_1")->IsMoveable(run[0]);
         },
         false},
        {"Spider: a whole run from king to ace goes onto an empty foundation, twelve cards do not", L"spider",
         [](Shipped& s) {
             std::vector<CardPtr> run;
             for (int value = KartenWert::KOENIG; value >= KartenWert::ASS; --value)
                 run.push_back(s.Put(L"TABLEAU_1", {{value, PIK}}).front());
             const bool whole = s.Pile(L"TABLEAU_1")->IsMoveable(run[0]) && Takes(s, L"FOUNDATION_1", run[0]);
             return whole && !Takes(s, L"FOUNDATION_1", run[1]);
         },
         true},
        {"Pyramid: a SIEBEN onto a SECHS pairs, an ACHT does not, a KOENIG goes to the discard", L"pyramid",
         [](Shipped& s) {
             std::vector<CardPtr> cards;
             for (int i = 0; i < 21; ++i)
                 cards.push_back(s.Put(L"PYRAMID", {{KartenWert::ZWEI, i % 4}}).front());
             const auto row = s.Put(L"PYRAMID", {{KartenWert::SECHS, PIK},
                                                 {KartenWert::SIEBEN, HERZ},
                                                 {KartenWert::ACHT, HERZ},
                                                 {KartenWert::KOENIG, KREUZ},
                                                 {KartenWert::ZWEI, KARO},
                                                 {KartenWert::ZWEI, PIK},
                                                 {KartenWert::ZWEI, HERZ}});
             const auto pyramid = s.Pile(L"PYRAMID");
             return pyramid->IsMoveable(row[1]) && pyramid->Accepts(Shipped::Taken(row[1]), row[0]) &&
                    !pyramid->Accepts(Shipped::Taken(row[2]), row[0]) && !pyramid->IsMoveable(cards[0]) &&
                    Takes(s, L"DISCARD", row[3]) && !Takes(s, L"DISCARD", row[1]);
         },
         true},
        {"Golf: one higher and one lower go onto the foundation", L"golf",
         [](Shipped& s) {
             s.Put(L"STAPEL_ABLAGE", {{KartenWert::SECHS, PIK}});
             const auto cards = s.Put(L"STAPEL_ARBEIT", {{KartenWert::SIEBEN, HERZ}, {KartenWert::FUENF, KARO}});
             return Takes(s, L"STAPEL_ABLAGE", cards[1]) && s.Pile(L"STAPEL_ARBEIT")->IsMoveable(cards[1]);
         },
         true},
        {"Golf: a KOENIG onto an ASS, without wrap-around", L"golf",
         [](Shipped& s) {
             s.Put(L"STAPEL_ABLAGE", {{KartenWert::ASS, PIK}});
             return Takes(s, L"STAPEL_ABLAGE", s.Put(L"STAPEL_ARBEIT", {{KartenWert::KOENIG, HERZ}}).front());
         },
         false},
        {"TriPeaks: a KOENIG onto an ASS, with wrap-around", L"tripeaks",
         [](Shipped& s) {
             s.Put(L"STAPEL_ABLAGE", {{KartenWert::ASS, PIK}});
             return Takes(s, L"STAPEL_ABLAGE", s.Put(L"STAPEL_ARBEIT", {{KartenWert::KOENIG, HERZ}}).front());
         },
         true},
        {"TriPeaks: a SIEBEN onto a SECHS, a NEUN refused", L"tripeaks",
         [](Shipped& s) {
             s.Put(L"STAPEL_ABLAGE", {{KartenWert::SECHS, PIK}});
             const auto cards = s.Put(L"STAPEL_ARBEIT", {{KartenWert::NEUN, HERZ}, {KartenWert::SIEBEN, KARO}});
             return Takes(s, L"STAPEL_ABLAGE", cards[1]) && !Takes(s, L"STAPEL_ABLAGE", cards[0]);
         },
         true},
        {"Yukon: a covered face-up card moves with every card on it", L"yukon",
         [](Shipped& s) {
             s.Put(L"TABLEAU_2", {{KartenWert::ZWEI, PIK}}, false);
             const auto cards = s.Put(L"TABLEAU_2", {{KartenWert::NEUN, PIK},
                                                     {KartenWert::DREI, HERZ},
                                                     {KartenWert::KOENIG, KREUZ},
                                                     {KartenWert::BUBE, KARO}});
             s.Put(L"TABLEAU_3", {{KartenWert::ZEHN, HERZ}});
             s.manager.FindMoves();
             for (const Zug& move : s.manager.zuege)
                 if (move.karte == cards[0])
                     return move.stack.size() == 4 && move.zielStapel == s.Pile(L"TABLEAU_3");
             return false;
         },
         true},
    };
    for (const GameCase& c : cases)
    {
        Shipped shipped(c.game);
        EXPECT_EQ(c.run(shipped), c.expected) << c.what;
    }
}

// A Klondike one king short of the foundations on each suit: the automatic moves send the kings
// home and the game is won, with WIN counted and the goals judged by it; a table that offers no
// move is lost, and the WIN goal can no longer be met.
TEST(GameRules, AKlondikeFinishedByTheAutomaticMovesIsWonWithItsGoals)
{
    for (const bool winnable : {true, false})
    {
        SCOPED_TRACE(winnable ? "won" : "lost");
        Shipped s(L"klondike");
        auto statistik = std::make_shared<Misc::BaseStatistik>();
        s.manager.statistik = statistik;
        SolitaireLevelGoalList goals;
        goals.Load(CardTest::Node(L"<GAME_PARAMS><GOAL TYPE=\"WIN\"/><GOAL TYPE=\"POINTS\" MIN_POINTS=\"100000\" "
                                  L"STARS=\"STAR3\"/></GAME_PARAMS>"),
                   true);
        goals.SetStatistik(statistik);
        const wchar_t* foundations[] = {L"FOUNDATION_1", L"FOUNDATION_2", L"FOUNDATION_3", L"FOUNDATION_4"};
        const wchar_t* columns[] = {L"TABLEAU_1", L"TABLEAU_3", L"TABLEAU_5", L"TABLEAU_7"};
        const int suits[] = {KREUZ, KARO, PIK, HERZ};
        for (int i = 0; i < 4; ++i)
        {
            for (int value = KartenWert::ASS; value <= KartenWert::DAME; ++value)
                s.Put(foundations[i], {{value, suits[i]}});
            // The lost table: each king under a card of another suit that no pile takes.
            s.Put(columns[i], {{KartenWert::KOENIG, suits[i]}}, true);
            if (!winnable)
                s.Put(columns[i], {{KartenWert::ZWEI, suits[(i + 1) % 4]}}, true);
        }
        s.manager.UpdateZielKarten(false);
        if (winnable)
        {
            EXPECT_TRUE(s.manager.MoveAllToZiel(nullptr));
            for (const wchar_t* column : columns)
                EXPECT_EQ(s.Pile(column)->GetFirstKarte(), nullptr);
        }
        s.manager.FindMoves();
        EXPECT_TRUE(s.manager.CheckLost());
        EXPECT_EQ(s.manager.result, winnable ? 1 : -1);
        EXPECT_EQ(statistik->GetValue(L"WIN"), winnable ? 1.0 : 0.0);
        EXPECT_EQ(statistik->GetValue(L"LOSE"), winnable ? 0.0 : 1.0);
        std::vector<SolitaireLevelGoalList::WindowPair> rows;
        EXPECT_EQ(goals.Update(rows, 0, 0, true), winnable ? 3 : 0) << "the points goal stays unmet";
        EXPECT_EQ(goals.GetGoals().front()->GetCachedFulfilled(), winnable);
        EXPECT_EQ(goals.GetGoals().front()->IsFulfillable(), winnable);
    }
}
