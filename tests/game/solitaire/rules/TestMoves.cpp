#include "RulesFixture.h"

#include "game/misc/particles/PartikelManager.h"
#include "game/misc/profile/Statistik.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using namespace RulesTest;

namespace
{
    std::vector<Zug> Collect(const Table& table, const wchar_t* pile, uint32_t& result)
    {
        std::vector<Zug> moves;
        result = table.Pile(pile)->CollectMoves(table.game.manager.stapel, moves, 25.0f, 100.0f, 100.0f, 5.0f, 10.0f,
                                                50.0f, 1.0f);
        return moves;
    }

    // What a move list holds, one word per move: kind, weight, direction, target pile.
    std::wstring Describe(const std::vector<Zug>& moves)
    {
        std::wstring text;
        for (const Zug& move : moves)
        {
            text += move.isAufdecken ? L"up" : move.isClick ? L"click" : L"move";
            text += L":" + std::to_wstring(static_cast<int>(move.weight)) + L":" + std::to_wstring(move.direction);
            if (move.zielStapel)
                text += L">" + move.zielStapel->GetName() + (move.zielKarte ? L"@card" : L"@pile");
            text += L" ";
        }
        return text;
    }

    // Whether each card lies on the one before.
    bool LiesInOrder(const std::vector<CardPtr>& cards)
    {
        for (size_t i = 1; i < cards.size(); ++i)
            if (cards[i]->GetKarteBelow(0) != cards[i - 1])
                return false;
        return true;
    }
}

TEST(PutStack, AStackLandsInOrderOntoItsCardOrIntoTheChainAndAFullChainReportsFalse)
{
    Table table({{L"T", L""}, {L"F", L""}}, L"<STAPEL NAME=\"BARE\"/>");
    const CardPtr base = table.Put(L"T", 9, 0);
    const Stack three = {StackEntry(table.game.Card(8, 1), 0), StackEntry(table.game.Card(7, 0), 1),
                         StackEntry(table.game.Card(6, 1), 2)};
    EXPECT_FALSE(table.Pile(L"T")->AddKarten({}, nullptr));
    EXPECT_FALSE(table.Pile(L"BARE")->AddKarten(three, nullptr));
    EXPECT_EQ(table.Chain(L"T"), L"9 ");
    EXPECT_EQ(three.front().card->GetStapel(), nullptr);

    ASSERT_TRUE(table.Pile(L"T")->AddKarten(three, base));
    EXPECT_EQ(table.Chain(L"T"), L"9 8 7 6 ");
    EXPECT_TRUE(LiesInOrder({base, three[0].card, three[1].card, three[2].card}));

    // Taken off again and put without a card: into the chain of the other pile in stack order.
    for (const StackEntry& entry : three)
        table.Pile(L"T")->RemoveKarte(false, entry.card);
    ASSERT_TRUE(table.Pile(L"F")->AddKarten(three, nullptr));
    EXPECT_EQ(table.Chain(L"F"), L"8 7 6 ");
    EXPECT_TRUE(LiesInOrder({three[0].card, three[1].card, three[2].card}));

    // A chain with room for one more takes the first card and reports the rest it refused.
    table.Pile(L"T")->GetRootAnordnung()->maxCards = 2;
    for (const StackEntry& entry : three)
        table.Pile(L"F")->RemoveKarte(false, entry.card);
    EXPECT_FALSE(table.Pile(L"T")->AddKarten(three, nullptr));
    EXPECT_EQ(table.Chain(L"T"), L"9 8 ");
}

TEST(MoveCollection, EachPileOffersItsTurnUpsStackMovesOrClickWithTheirWeights)
{
    const std::wstring tableau = L"STAPELTYP=\"TABLEAU\" QUELLSTAPEL=\"A B C STOCK\" ZIELSTAPEL=\"A B C GOAL\" "
                                 L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\" ACCEPT_KARTEN_FARBE=\"ALLE_WECHSEL_FARBE\" "
                                 L"ACCEPT_KARTEN_WERT_LEER=\"KOENIG\" ";
    Table table(
        {{L"A", tableau},
         {L"B", tableau},
         {L"C", tableau},
         {L"GOAL", L"IS_ZIELSTAPEL=\"ZIEL\" QUELLSTAPEL=\"A B C\" ACCEPT_KARTEN_WERT_LEER=\"ASS\" "
                   L"ACCEPT_KARTEN_WERT=\"WERT_TOP_PLUS\" ACCEPT_KARTEN_FARBE=\"FARBE_TOP\""},
         {L"STOCK", L"STAPELTYP=\"VORRAT\" ZIELSTAPEL=\"A B C\" CLICK_ON_LEER=\"VERKN_STAPEL_KARTEN_HOLEN_ALLE\" "
                    L"VERKNÜPFT=\"WASTE\""},
         {L"WASTE", L"STAPELTYP=\"MUELL\""}});
    uint32_t result = 0;

    // A KOENIG lying on nothing sits rightly: moving it to another empty column gains nothing.
    table.Put(L"A", KartenWert::KOENIG, KartenFarbe::PIK);
    EXPECT_EQ(Describe(Collect(table, L"A", result)), L"move:1:0>B@pile move:1:0>C@pile ");
    EXPECT_EQ(result, 4u);

    // A red DAME offered to two empty columns and the black KOENIG: three moves, 5. On its KOENIG it
    // already lay rightly.
    const CardPtr queen = table.Put(L"B", KartenWert::DAME, KartenFarbe::HERZ);
    EXPECT_EQ(Describe(Collect(table, L"B", result)), L"move:50:0>A@card ");
    table.Put(L"C", KartenWert::ASS, KartenFarbe::PIK);
    EXPECT_EQ(Describe(Collect(table, L"C", result)), L"move:100:1>GOAL@pile ");

    // The stock's face-down top offers only its turn-up, though its cards could move.
    const CardPtr stockCard = table.Put(L"STOCK", KartenWert::BUBE, KartenFarbe::KREUZ);
    table.Put(L"STOCK", KartenWert::BUBE, KartenFarbe::PIK, false);
    EXPECT_EQ(Describe(Collect(table, L"STOCK", result)), L"up:25:0 ");
    EXPECT_EQ(result, 1u);
    // A tableau's face-down free card turns up with 100 and nothing else.
    table.Put(L"A", KartenWert::ZWEI, KartenFarbe::PIK, false);
    EXPECT_EQ(Describe(Collect(table, L"A", result)), L"up:100:0 ");
    static_cast<void>(queen);
    static_cast<void>(stockCard);
}

TEST(MoveCollection, AnEmptyStockOffersItsClickOnlyWhenTheClickWouldFetchACard)
{
    struct Case
    {
        const char* what;
        std::wstring stock;
        bool wasteHasCard;
        const wchar_t* moves;
    };
    const std::wstring fetch = L"CLICK_ON_LEER=\"VERKN_STAPEL_KARTEN_HOLEN_ALLE STAPEL_VERDECKEN VERKN_HOLEN_xMULT\" ";
    const std::vector<Case> cases = {
        {"over a waste with cards", fetch + L"VERKNÜPFT=\"WASTE\"", true, L"click:10:0 "},
        {"over an empty waste", fetch + L"VERKNÜPFT=\"WASTE\"", false, L""},
        {"with its fetches used up", fetch + L"VERKNÜPFT=\"WASTE\" REST_COUNT_HOLEN=\"0\"", true, L""},
        {"with a linked name that finds no pile", fetch + L"VERKNÜPFT=\"GONE\"", true, L""},
        {"with only a turn-over bit", L"CLICK_ON_LEER=\"STAPEL_VERDECKEN\" VERKNÜPFT=\"WASTE\"", true, L""},
        {"with CLICK_ON_LEER NICHTS", L"VERKNÜPFT=\"WASTE\"", true, L""},
    };
    for (const Case& c : cases)
    {
        Table table({{L"STOCK", c.stock}, {L"WASTE", L""}});
        if (c.wasteHasCard)
            table.Put(L"WASTE", 3, 0);
        uint32_t result = 9;
        EXPECT_EQ(Describe(Collect(table, L"STOCK", result)), c.moves) << c.what;
        EXPECT_EQ(result, *c.moves ? 2u : 0u) << c.what;
    }
}

TEST(MoveCollection, AYukonCardMovesWithEveryCardOnIt)
{
    Table table({{L"A", L"MOVE_STAPEL=\"0\" ZIELSTAPEL=\"B\""}, {L"B", L"QUELLSTAPEL=\"A\""}});
    const std::vector<CardPtr> run = table.Run(L"A", {9, 3, 7, 1, 12}, KartenFarbe::HERZ);
    uint32_t result = 0;
    const std::vector<Zug> moves = Collect(table, L"A", result);
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves.front().karte, run.front());
    EXPECT_EQ(moves.front().stack.size(), 5u);
    EXPECT_EQ(moves.back().stack.size(), 1u);
}

TEST(MoveSearch, MovesRankByWeightKeepPileOrderAndTellTheirCountAndWhetherAnyAreLeft)
{
    struct Heard : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t count(const unsigned long& n)
        {
            counts.push_back(n);
            return 0;
        }
        int32_t left(const bool& any)
        {
            lefts.push_back(any);
            return 0;
        }
        std::vector<unsigned long> counts;
        std::vector<bool> lefts;
    } heard;
    const std::wstring open = L"QUELLSTAPEL=\"A B G1 G2 W\" ZIELSTAPEL=\"A B G1 G2 W P\" ";
    // A card on A lying on nothing does not sit rightly there, so its moves are worth something.
    Table table({{L"A", open + L"ACCEPT_KARTEN_WERT_LEER=\"NICHTS\""},
                 {L"W", open + L"STAPELTYP=\"WILDCARD\""},
                 {L"B", open},
                 {L"G1", open + L"IS_ZIELSTAPEL=\"ZIEL\""},
                 {L"G2", open + L"IS_ZIELSTAPEL=\"ZIEL\""},
                 {L"P", L"QUELLSTAPEL=\"A\" PAIRS=\"1\""}});
    Kartenmanager& manager = table.game.manager;
    manager.MoveCountChanged.connect(&heard, &Heard::count);
    manager.MovesLeftChanged.connect(&heard, &Heard::left);

    const CardPtr onA = table.Put(L"A", 4, 0);
    table.Put(L"W", 5, 0);
    const CardPtr onG1 = table.Put(L"G1", 6, 0);
    manager.tippIndex = 3;
    EXPECT_EQ(manager.FindMoves(), 9u);
    EXPECT_EQ(manager.tippIndex, 0);
    std::wstring text;
    for (const Zug& move : manager.zuege)
        text += move.quellStapel->GetName() + L">" + move.zielStapel->GetName() + L":" +
                std::to_wstring(static_cast<int>(move.weight)) + L":" + std::to_wstring(move.direction) + L" ";
    // The wildcard pile gives nothing though it is a target; equal weights keep the piles' order;
    // a pairs pile is a move towards the goal.
    EXPECT_EQ(text, L"A>G1:100:1 A>G2:100:1 A>W:50:0 A>B:50:0 A>P:50:1 G1>G2:10:0 G1>A:5:-1 G1>W:5:-1 G1>B:5:-1 ");
    // A card with a tableau move and a goal move is marked for the goal alone.
    EXPECT_EQ(manager.GetMoveMarkFlags(onA), MarkFlags::HAS_GOAL_MOVE);
    EXPECT_EQ(manager.GetMoveMarkFlags(onG1), MarkFlags::HAS_LEGAL_MOVE);

    manager.FindMoves();
    EXPECT_EQ(heard.lefts, std::vector<bool>{true});
    for (const auto& pile : manager.stapel)
        pile->canMoveStack = false;
    EXPECT_EQ(manager.FindMoves(), 0u);
    EXPECT_EQ(heard.counts, (std::vector<unsigned long>{9, 9, 0}));
    EXPECT_EQ(heard.lefts, (std::vector<bool>{true, false}));
    EXPECT_EQ(manager.GetMoveMarkFlags(onG1), MarkFlags::MOVEABLE);

    // A face-down card that only a turn-up names has a legal move.
    const CardPtr down = table.Put(L"B", 2, 0, false);
    manager.FindMoves();
    EXPECT_EQ(manager.GetMoveMarkFlags(down), MarkFlags::HAS_LEGAL_MOVE);
}
