// The move search of a card game on mid-game tables: FreeCell (eight columns, four cells, four
// foundations) and Spider (ten columns, 104 cards, eight foundations), beside a plain double loop
// over every pair of a movable card and an uncovered target that calls only the target pile's
// rule check with its accept rules; aim: at most 2. Then the automatic finish of a sorted
// Klondike table (52 moves home) beside 52 direct puts of the same cards onto the foundations.
#include "PlainCardStyles.h"
#include "RetainedHeapMain.h"
#include "SpiderTable.h"
#include "TimeAgainst.h"

#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
    using CardPtr = std::shared_ptr<Solitaire::Karte>;
    using PilePtr = std::shared_ptr<Solitaire::Kartenstapel>;

    using Bench::PileElement;

    std::wstring Names(const std::wstring& prefix, int count)
    {
        return Bench::PileNames(prefix, count);
    }

    std::wstring Pile(const std::wstring& name, const std::wstring& attributes, const std::wstring& lists)
    {
        return PileElement(name, attributes, lists);
    }

    // One table built from level text, together with the flat lists the plain loop runs over. The
    // order of use is construct, deal, Prepare, then Plain.
    struct Game
    {
        explicit Game(const std::wstring& level) : styles(Bench::PlainCardStyles()), manager(styles)
        {
            manager.ReadStapel(Bench::ParseElement(level), L"");
        }

        CardPtr Put(const std::wstring& pile, int value, int colour, bool faceUp)
        {
            return Bench::PutCard(manager, pile, value, colour, faceUp);
        }

        // The plain side: every movable card against every uncovered target, by the rule check alone.
        struct Pair
        {
            // Not owned: the manager's pile list keeps the pile alive, so a Pair must not outlive
            // its Game.
            Solitaire::Kartenstapel* pile;
            CardPtr target;
        };

        // Gathers both lists once, after the deal, so that Plain times rule checks and not the
        // gathering. It appends without clearing: a second call would double both lists and
        // quadruple the pairs. Cards moved afterwards leave the lists stale.
        void Prepare()
        {
            for (const PilePtr& pile : manager.stapel)
            {
                std::vector<CardPtr> cards;
                pile->GetKarten(cards, true, true);
                for (const CardPtr& card : cards)
                    if (pile->IsMoveable(card))
                        movable.push_back(card);
                std::vector<CardPtr> free;
                pile->GetFreeKarten(free);
                for (const CardPtr& card : free)
                    targets.push_back({pile.get(), card});
            }
        }

        // Walks the full cross product and skips nothing, not even a card against its own pile.
        // The count of passed checks is returned so that the caller can keep the loop from being
        // optimised away.
        int Plain() const
        {
            // One empty list serves every call, so no vector is built inside the timed loop.
            static const std::vector<Solitaire::StackEntry> none;
            int passed = 0;
            for (const CardPtr& card : movable)
                for (const Pair& pair : targets)
                    passed +=
                        pair.pile->CheckRule(pair.target, card, pair.pile->acceptColour, pair.pile->acceptValue, none)
                            ? 1
                            : 0;
            return passed;
        }

        // Must stay declared before the manager, which is constructed from it; members are
        // initialised in declaration order.
        std::shared_ptr<Solitaire::StyleManager> styles;
        Solitaire::Kartenmanager manager;
        std::vector<CardPtr> movable;
        std::vector<Pair> targets;
    };

    std::wstring FreeCellLevel()
    {
        // All sixteen pile names, 8 + 4 + 4. Every pile lists them all as source and as target,
        // itself included, so these lists rule out no pairing.
        const std::wstring all = Names(L"C", 8) + Names(L"Z", 4) + Names(L"F", 4);
        const std::wstring column = L"STAPELTYP=\"TABLEAU\" ACCEPT_KARTEN_FARBE=\"ALLE_WECHSEL_FARBE\" "
                                    L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\" MOVE_STAPEL_FARBE=\"ALLE_WECHSEL_FARBE\" "
                                    L"MOVE_STAPEL_WERT=\"WERT_TOP_MINUS\" MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER=\"1\"";
        // Only the columns also carry the linked list, which names the four Z piles.
        const std::wstring lists = L"<QUELLSTAPEL>" + all + L"</QUELLSTAPEL><ZIELSTAPEL>" + all +
                                   L"</ZIELSTAPEL><VERKNÜPFT>" + Names(L"Z", 4) + L"</VERKNÜPFT>";
        std::wstring text = L"<LEVEL>";
        for (int i = 0; i < 4; ++i)
            text += Pile(L"F" + std::to_wstring(i),
                         L"IS_ZIELSTAPEL=\"ZIEL\" ACCEPT_KARTEN_WERT_LEER=\"ASS\" ACCEPT_KARTEN_WERT=\"WERT_TOP_PLUS\" "
                         L"ACCEPT_KARTEN_FARBE=\"FARBE_TOP\" ACCEPT_STAPEL_SIZE=\"1\"",
                         L"<QUELLSTAPEL>" + all + L"</QUELLSTAPEL><ZIELSTAPEL>" + all + L"</ZIELSTAPEL>");
        for (int i = 0; i < 4; ++i)
            text += Pile(L"Z" + std::to_wstring(i), L"STAPELTYP=\"RESERVE\" ACCEPT_STAPEL_SIZE=\"1\"",
                         L"<QUELLSTAPEL>" + all + L"</QUELLSTAPEL><ZIELSTAPEL>" + all + L"</ZIELSTAPEL>");
        for (int i = 0; i < 8; ++i)
            text += Pile(L"C" + std::to_wstring(i), column, lists);
        return text + L"</LEVEL>";
    }

    // Two foundations started, two cells taken, and the rest dealt over the columns, each ending in
    // a short run of alternating colours.
    void DealFreeCell(Game& game)
    {
        std::vector<std::pair<int, int>> deck;
        for (int colour = 0; colour < 4; ++colour)
            for (int value = 0; value < 13; ++value)
                deck.emplace_back(value, colour);
        // Values run from 0 for the ace to 12 for the king. This puts six cards on F0 and F1; with
        // the two kings below, 44 are left for the columns, and each of the 52 cards is dealt
        // exactly once.
        for (int value = 0; value < 3; ++value)
        {
            game.Put(L"F0", value, 0, true);
            game.Put(L"F1", value, 1, true);
        }
        game.Put(L"Z0", 12, 2, true);
        game.Put(L"Z1", 12, 3, true);
        // Runs on through both loops below, so the second continues where the first stopped: after
        // 36 cards the next goes to column 36 % 8 = 4.
        int column = 0;
        // Four cards per value over eight columns means a column gets every second value: C0 takes
        // 11, 9, 7, 5 and 3. The shift by value turns the suits, so the first of those has colour
        // (0 + 11) % 4 = 3 and the second (0 + 9) % 4 = 1.
        for (int value = 11; value >= 3; --value)
            for (int colour = 0; colour < 4; ++colour)
                game.Put(L"C" + std::to_wstring(column++ % 8), value, (colour + value) % 4, true);
        for (int colour = 2; colour < 4; ++colour)
            for (int value = 0; value < 3; ++value)
                game.Put(L"C" + std::to_wstring(column++ % 8), value, colour, true);
        game.Put(L"C0", 12, 0, true);
        game.Put(L"C1", 12, 1, true);
    }

    void DealSpider(Game& game)
    {
        // The qualifier is needed, since the bare name would find this function itself. The lambda
        // routes each dealt card into this game's piles and drops the returned card.
        Bench::DealSpider([&](const std::wstring& pile, int value, int colour, bool faceUp) {
            game.Put(pile, value, colour, faceUp);
        });
    }

    // Shared body of both search benchmarks. The deal may only name piles that the level text
    // defines.
    template <class Deal>
    void SearchAgainstPlain(benchmark::State& state, const std::wstring& level, Deal deal)
    {
        Game game(level);
        deal(game);
        game.Prepare();
        int64_t pairs = static_cast<int64_t>(game.movable.size() * game.targets.size());
        // Nothing is dealt again between runs, so both sides rely on FindMoves leaving the cards
        // where they lie; the movable cards and targets were collected before the first run.
        Bench::TimeAgainst(
            state, "search/plain", pairs, [&] { benchmark::DoNotOptimize(game.manager.FindMoves()); },
            [&] { benchmark::DoNotOptimize(game.Plain()); });
        // Read after the timing, because the manager's move list is looked at only once the
        // searches have run.
        state.counters["moves"] = static_cast<double>(game.manager.zuege.size());
        state.counters["pairs"] = static_cast<double>(pairs);
    }

    void BM_MoveSearchFreeCell(benchmark::State& state)
    {
        SearchAgainstPlain(state, FreeCellLevel(), DealFreeCell);
    }
    BENCHMARK(BM_MoveSearchFreeCell);

    void BM_MoveSearchSpider(benchmark::State& state)
    {
        SearchAgainstPlain(state, Bench::SpiderLevel(), DealSpider);
    }
    BENCHMARK(BM_MoveSearchSpider);

    // Klondike solved on the table: four columns each holding one suit from KOENIG down to ASS.
    void BM_FinishHome(benchmark::State& state)
    {
        const std::wstring all = Names(L"C", 4) + Names(L"F", 4);
        std::wstring text = L"<LEVEL>";
        for (int i = 0; i < 4; ++i)
            text += Pile(L"F" + std::to_wstring(i),
                         L"IS_ZIELSTAPEL=\"ZIEL\" ACCEPT_KARTEN_WERT_LEER=\"ASS\" ACCEPT_KARTEN_WERT=\"WERT_TOP_PLUS\" "
                         L"ACCEPT_KARTEN_FARBE=\"FARBE_TOP\"",
                         L"<QUELLSTAPEL>" + all + L"</QUELLSTAPEL>");
        for (int i = 0; i < 4; ++i)
            text += Pile(L"C" + std::to_wstring(i), L"STAPELTYP=\"TABLEAU\"", L"<ZIELSTAPEL>" + all + L"</ZIELSTAPEL>");
        Game game(text + L"</LEVEL>");
        // Holds its own reference to each card, which keeps the cards alive between reset and
        // deal, when no pile has them. Each suit takes 13 places in a row, king first.
        std::vector<CardPtr> cards;
        for (int colour = 0; colour < 4; ++colour)
            for (int value = 12; value >= 0; --value)
                cards.push_back(game.Put(L"C" + std::to_wstring(colour), value, colour, true));
        // After a run a card may lie on a column or a foundation, so every card is taken from
        // every pile, 8 * 52 = 416 calls; RemoveKarte therefore has to accept a card the pile does
        // not hold. The links go last, once no pile has the cards.
        const auto reset = [&] {
            for (const PilePtr& pile : game.manager.stapel)
                for (const CardPtr& card : cards)
                    pile->RemoveKarte(false, card);
            for (const CardPtr& card : cards)
                card->RemoveAllLinks(false, true, true);
        };
        // Follows the order of the card list, so each column ends with its ace uncovered. The
        // links that reset dropped are rebuilt once per pile, after all cards are back.
        const auto deal = [&] {
            for (const CardPtr& card : cards)
                game.manager.GetStapel(L"C" + std::to_wstring(card->GetFarbe()))
                    ->AddKarte(false, true, true, card, nullptr);
            for (const PilePtr& pile : game.manager.stapel)
                pile->GetRootAnordnung()->LinkKarten();
        };
        int moves = 0;
        // A finished run leaves the cards on the foundations, so both sides must reset and deal
        // before they start. That equal cost is part of both bodies, and only the way home
        // differs.
        Bench::TimeAgainst(
            state, "finish/puts", 52,
            [&] {
                reset();
                deal();
                moves = game.manager.MoveAllToZiel(nullptr) ? 52 : 0;
            },
            [&] {
                reset();
                deal();
                // Goes upwards from the ace, so the card taken is the last one left on its column
                // and the foundation grows in order. The loop itself asks no rule.
                for (int colour = 0; colour < 4; ++colour)
                    for (int value = 0; value < 13; ++value)
                    {
                        // Undoes the king-first layout: colour 1, value 0 gives 13 + 12 - 0 = 25,
                        // the last place of the second suit, and value 12 gives 13, its king.
                        const CardPtr& card = cards[colour * 13 + 12 - value];
                        game.manager.GetStapel(L"C" + std::to_wstring(colour))->RemoveKarte(false, card);
                        game.manager.GetStapel(L"F" + std::to_wstring(colour))
                            ->AddKarten({Solitaire::StackEntry(card, 0)}, nullptr);
                    }
            });
        // Counts what lies on the four foundations after the last run, as a check that the cards
        // really got there; 52 is a full finish.
        std::vector<CardPtr> home;
        for (int i = 0; i < 4; ++i)
            game.manager.GetStapel(L"F" + std::to_wstring(i))->GetKarten(home, true, true);
        state.counters["cards home"] = static_cast<double>(home.size());
        benchmark::DoNotOptimize(moves);
    }
    BENCHMARK(BM_FinishHome);
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
