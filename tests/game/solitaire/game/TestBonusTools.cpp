/*
 * Tries the bonus tools of the card manager on small tables. SetClickMode is the way in: some
 * modes are only set, while shuffling and adding cards do their work within the call, and its
 * result tells whether the tool could be used. Done records what is announced through
 * ClickModeDone. The partner functions behind added cards are checked rule by rule, and the last
 * tests follow added cards through undo, redo and release.
 */
#include "../rules/RulesFixture.h"

#include "game/solitaire/game/DealRandom.h"

#include <gtest/gtest.h>

#include <set>

using namespace Solitaire;

namespace
{
    // What the tools announced.
    struct Done : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // Connects on construction, so it hears only what comes later; tests create it just before
        // the call they watch.
        explicit Done(Kartenmanager& manager) { manager.ClickModeDone.connect(this, &Done::heard); }
        int32_t heard(const ClickMode::Enumeration& mode, const bool& success)
        {
            said.push_back(std::wstring(ClickMode::ToString(mode)) + (success ? L" done" : L" failed"));
            return 0;
        }
        std::vector<std::wstring> said;
    };

    // The values run from the bottom of the pile to the top, so back() is the card that can be
    // played.
    std::vector<int> PileValues(const RulesTest::Table& table, const wchar_t* pile)
    {
        std::vector<RulesTest::CardPtr> cards;
        table.Pile(pile)->GetKarten(cards, true, true);
        std::vector<int> values;
        for (const RulesTest::CardPtr& card : cards)
            values.push_back(card->GetWert());
        return values;
    }

    // Takes colour before value, the other way round from Karte's constructor. The card has no
    // manager and is not initialised, so it serves only where colour and value are read.
    Karte Card(int colour, int value)
    {
        return Karte(value, colour, 0, 0, nullptr);
    }
}

// The plain modes are only set; a turn-up is armed only when a card can be turned.
TEST(BonusTools, PlainModesAreSetAndTurnUpNeedsAFaceDownCard)
{
    RulesTest::Table table({{L"T", L"STAPELTYP=\"TABLEAU\""}, {L"W", L"STAPELTYP=\"MUELL\""}});
    Kartenmanager& manager = table.game.manager;
    // NORMAL comes last on purpose: the refused turn-up below must leave the mode at NORMAL.
    for (const ClickMode::Enumeration mode : {ClickMode::REMOVE, ClickMode::END, ClickMode::NORMAL})
    {
        EXPECT_TRUE(manager.SetClickMode(mode));
        EXPECT_EQ(manager.GetClickMode(), mode);
    }
    table.Put(L"W", KartenWert::ASS, KartenFarbe::KREUZ, false);
    // Neither card will do yet: the face-down one lies on the waste, and the one on the tableau is
    // face up.
    table.Put(L"T", KartenWert::ZWEI, KartenFarbe::KREUZ, true);
    EXPECT_FALSE(manager.SetClickMode(ClickMode::AUFDECKEN)) << "the face-down card lies on no tableau";
    EXPECT_EQ(manager.GetClickMode(), ClickMode::NORMAL);
    table.Put(L"T", KartenWert::DREI, KartenFarbe::KREUZ, false);
    EXPECT_TRUE(manager.SetClickMode(ClickMode::AUFDECKEN));
    EXPECT_EQ(manager.GetClickMode(), ClickMode::AUFDECKEN);

    Done done(manager);
    // AUFDECKEN is still armed when UNDO is tried. A tool that finds nothing to do therefore does
    // not keep the earlier mode but falls back to NORMAL, and it announces nothing.
    for (const ClickMode::Enumeration mode : {ClickMode::UNDO, ClickMode::TIPP})
    {
        EXPECT_FALSE(manager.SetClickMode(mode)) << "nothing to undo, no hint";
        EXPECT_EQ(manager.GetClickMode(), ClickMode::NORMAL);
    }
    EXPECT_TRUE(done.said.empty());
}

// A shuffle needs covered cards; it changes the top card until a check pile has a move with it,
// and stops after as many passes as there are covered cards when none comes.
TEST(BonusTools, AShuffleExchangesTheFreeCardsUntilAMoveExists)
{
    // STAPEL_ABLAGE takes any colour one value above or below its top card, and its cards come
    // from STAPEL_ARBEIT.
    const std::wstring ablage = L"ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"WERT_TOP_PLUS_MINUS\" "
                                L"QUELLSTAPEL=\"STAPEL_ARBEIT\"";
    const std::wstring arbeit = L"STAPELTYP=\"TABLEAU\" ZIELSTAPEL=\"STAPEL_ABLAGE\"";
    {
        RulesTest::Table table({{L"STAPEL_ABLAGE", ablage}, {L"STAPEL_ARBEIT", arbeit}});
        // A single card covers nothing, so there is nothing to exchange: the call is refused, the
        // pile stays as it was and no result is announced.
        table.Put(L"STAPEL_ABLAGE", KartenWert::ZWEI, KartenFarbe::KREUZ);
        Done done(table.game.manager);
        EXPECT_FALSE(table.game.manager.SetClickMode(ClickMode::SHUFFLE)) << "every card is free";
        EXPECT_EQ(PileValues(table, L"STAPEL_ABLAGE"), std::vector<int>{KartenWert::ZWEI});
        EXPECT_TRUE(done.said.empty());
    }
    int fitting = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        RulesTest::Table table({{L"STAPEL_ABLAGE", ablage}, {L"STAPEL_ARBEIT", arbeit}});
        // Ten covered cards of which only the SECHS fits the SIEBEN of the column; a KOENIG on top.
        table.Run(L"STAPEL_ABLAGE",
                  {KartenWert::ZWEI, KartenWert::DREI, KartenWert::SECHS, KartenWert::ZWEI, KartenWert::DREI,
                   KartenWert::ZWEI, KartenWert::DREI, KartenWert::ZWEI, KartenWert::DREI, KartenWert::ZWEI,
                   KartenWert::KOENIG},
                  KartenFarbe::PIK);
        // The SIEBEN has the value 6 and needs a 5 or a 7 on the pile. The KOENIG with 12 gives no
        // move, so the shuffle has to start exchanging.
        table.Put(L"STAPEL_ARBEIT", KartenWert::SIEBEN, KartenFarbe::HERZ);
        // A fixed seed before each shuffle makes all twenty runs repeatable, while the different
        // seeds spread the outcome.
        DealRandom::Get().Seed(seed);
        Done done(table.game.manager);
        EXPECT_TRUE(table.game.manager.SetClickMode(ClickMode::SHUFFLE));
        EXPECT_EQ(done.said, std::vector<std::wstring>{L"SHUFFLE done"});
        std::vector<int> values = PileValues(table, L"STAPEL_ABLAGE");
        ASSERT_EQ(values.size(), 11u);
        // Compared as multisets because the exchanges change the order; no card may be lost,
        // doubled or altered.
        EXPECT_EQ(std::multiset<int>(values.begin(), values.end()),
                  std::multiset<int>({1, 2, 5, 1, 2, 1, 2, 1, 2, 1, 12}))
            << "the pile keeps its cards";
        fitting += values.back() == KartenWert::SECHS ? 1 : 0;
    }
    // Ten passes of one exchange each find the one fitting card of ten more often than not.
    EXPECT_GT(fitting, 10);
    {
        // No card can ever fit: the passes end by their count.
        RulesTest::Table table({{L"STAPEL_ABLAGE", ablage}, {L"STAPEL_ARBEIT", arbeit}});
        table.Run(L"STAPEL_ABLAGE", {KartenWert::ZWEI, KartenWert::DREI, KartenWert::VIER}, KartenFarbe::PIK);
        table.Put(L"STAPEL_ARBEIT", KartenWert::KOENIG, KartenFarbe::HERZ);
        // The KOENIG would need an 11 here, but the pile holds only 1, 2 and 3. With two covered
        // cards there are two passes, and the tool still reports success without a move.
        EXPECT_TRUE(table.game.manager.SetClickMode(ClickMode::SHUFFLE));
        EXPECT_EQ(PileValues(table, L"STAPEL_ABLAGE").size(), 3u);
    }
}

// New cards match the free cards of the check piles: on a pairs table a copy and a partner, on
// an ordinary one two cards the receiving pile takes under them.
TEST(BonusTools, AddedCardsMatchTheCheckPilesAndTakeNewIds)
{
    struct Case
    {
        const char* what;
        std::wstring arbeit;
        std::wstring ablage;
        std::vector<int> values;
    };
    // In the pairs case the free SIEBEN is copied, and its partner is the SECHS, because 7 and 6
    // make the 13 of a KOENIG. In the ordinary case the receiving pile takes a red card one lower
    // than its top, so a NEUN calls for two red ZEHN.
    const Case cases[] = {
        {"pairs",
         L"PAIRS=\"1\" ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"KOENIG\"",
         L"",
         {KartenWert::SECHS, KartenWert::SIEBEN}},
        {"ordinary",
         L"",
         L"ACCEPT_KARTEN_FARBE=\"ROT\" ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\"",
         {KartenWert::ZEHN, KartenWert::ZEHN}},
    };
    for (const Case& c : cases)
    {
        RulesTest::Table table({{L"STAPEL_ABLAGE", c.ablage}, {L"STAPEL_ARBEIT", c.arbeit}});
        Kartenmanager& manager = table.game.manager;
        table.Put(L"STAPEL_ARBEIT", c.values.back() == KartenWert::ZEHN ? KartenWert::NEUN : KartenWert::SIEBEN,
                  KartenFarbe::KARO);
        // A twin of the deal already carries the id that the number of cards would give.
        auto twin = std::make_shared<Karte>(KartenWert::ASS, KartenFarbe::PIK, 0, 2, table.game.table.manager);
        // The placed card and the twin make two cards, so an id taken from the count would be 2
        // again, which the twin already has. The twin is only in the manager's list and lies on no
        // pile.
        twin->Init(twin);
        manager.karten.push_back(twin);
        Done done(manager);
        ASSERT_TRUE(manager.SetClickMode(ClickMode::ADD_CARDS)) << c.what;
        EXPECT_TRUE(done.said.empty()) << "adding cards announces nothing";
        // Adding cards happens once within the call, so the mode is back at NORMAL when it
        // returns.
        EXPECT_EQ(manager.GetClickMode(), ClickMode::NORMAL);
        std::vector<RulesTest::CardPtr> added;
        table.Pile(L"STAPEL_ABLAGE")->GetKarten(added, true, true);
        ASSERT_EQ(added.size(), 2u) << c.what;
        std::vector<int> values;
        for (const RulesTest::CardPtr& card : added)
            values.push_back(card->GetWert());
        // Sorted because the order in which copy and partner are laid down is not part of the
        // check.
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, c.values) << c.what;
        for (const RulesTest::CardPtr& card : added)
        {
            if (c.values.back() == KartenWert::ZEHN)
            {
                EXPECT_TRUE(card->GetFarbe() == KartenFarbe::KARO || card->GetFarbe() == KartenFarbe::HERZ);
            }
            else if (card->GetWert() == KartenWert::SIEBEN)
            {
                EXPECT_EQ(card->GetFarbe(), KartenFarbe::KARO) << "the copy keeps the colour";
            }
        }
        std::set<int> ids;
        for (const RulesTest::CardPtr& card : manager.karten)
            ids.insert(card->GetId());
        EXPECT_EQ(ids.size(), manager.karten.size()) << c.what << ": ids are unique";
        // The placed card, the twin and the two new ones.
        EXPECT_EQ(manager.karten.size(), 4u);
    }

    RulesTest::Table none({{L"STAPEL_ABLAGE", L""}, {L"ELSEWHERE", L""}});
    none.Put(L"ELSEWHERE", KartenWert::NEUN, KartenFarbe::KARO);
    // The NEUN lies on a pile with another name than STAPEL_ARBEIT. The call must fail without
    // leaving half-made cards in the manager's list.
    EXPECT_FALSE(none.game.manager.SetClickMode(ClickMode::ADD_CARDS)) << "no check pile";
    EXPECT_TRUE(none.game.manager.karten.size() == 1u);
}

// A card created during a game starts with a history as long as everyone else's.
TEST(BonusTools, AnAddedCardsHistoryIsAsLongAsTheTables)
{
    RulesTest::Table table({{L"STAPEL_ABLAGE", L"ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\""},
                            {L"STAPEL_ARBEIT", L""}});
    Kartenmanager& manager = table.game.manager;
    const RulesTest::CardPtr free = table.Put(L"STAPEL_ARBEIT", KartenWert::NEUN, KartenFarbe::KARO);
    for (int step = 0; step < 3; ++step)
    {
        // The qualified call takes only the manager's own step and bypasses any override, so the
        // card's step is taken by hand beside it. After the loop both histories hold three steps.
        manager.UndoObjekt::TakeSnapshot();
        free->TakeSnapshot();
    }
    ASSERT_TRUE(manager.SetClickMode(ClickMode::ADD_CARDS));
    ASSERT_EQ(manager.karten.size(), 3u);
    for (const RulesTest::CardPtr& card : manager.karten)
    {
        // Steps are taken on the whole table together. A new card with a shorter history would
        // stand at another index than the rest, and one step back would not mean the same moment
        // for all.
        EXPECT_EQ(card->GetIndex(), manager.GetIndex());
        EXPECT_EQ(card->GetCount(), free->GetCount());
    }
}

// The partner tables over every colour rule and every value rule.
TEST(BonusTools, PartnerTablesGiveTheColoursAndValuesOfEveryRule)
{
    using F = AcceptFarbe;
    // Colours are numbered KREUZ 0, KARO 1, PIK 2 and HERZ 3, so the red ones are odd and the
    // black ones even.
    const std::vector<int> all{0, 1, 2, 3}, red{1, 3}, black{0, 2}, none{};
    struct ColourCase
    {
        F::Enumeration rule;
        std::vector<int> onRed;    // KartenAufKarte of a HERZ
        std::vector<int> underRed; // KartenUnterKarte of a HERZ
        std::vector<int> underBlack;
    };
    // A rule with a fixed colour gives that colour for cards on top, whatever lies below. Cards
    // underneath exist only if the card itself satisfies the rule: KREUZ gives none under a HERZ,
    // but KREUZ under a KREUZ. Rules that compare two cards depend on the card both ways.
    const ColourCase colours[] = {
        {F::KREUZ, {0}, none, {0}},
        {F::KARO, {1}, none, none},
        {F::PIK, {2}, none, none},
        {F::HERZ, {3}, {3}, none},
        {F::EXTRA, none, none, none},
        {F::BONUS, none, none, none},
        {F::ROT, red, red, none},
        {F::SCHWARZ, black, none, black},
        {F::ALLE_SELBE_FARBE, red, red, black},
        {F::FARBE_VORHERIGE_TOP, red, red, black},
        {F::ALLE_WECHSEL_FARBE, black, black, red},
        {F::ROT_SCHWARZ, black, black, red},
        {F::ALLES, all, all, all},
        {F::NICHTS, none, none, none},
        {F::FARBE_TOP, {3}, {3}, {0}},
        {F::AF_NULL, none, none, none},
    };
    const WrapAround off;
    // Keeps each colour once by comparing with the last one only, so it relies on the pairs coming
    // grouped by colour.
    auto colourSet = [](const std::vector<KartenPartner>& pairs) {
        std::vector<int> out;
        for (const KartenPartner& pair : pairs)
            if (out.empty() || out.back() != pair.first)
                out.push_back(pair.first);
        return out;
    };
    const Karte herz = Card(KartenFarbe::HERZ, KartenWert::FUENF);
    const Karte kreuz = Card(KartenFarbe::KREUZ, KartenWert::FUENF);
    for (const ColourCase& c : colours)
    {
        const std::wstring name = F::ToString(c.rule);
        // WERT_TOP allows a single value per colour, so any difference between the rows comes from
        // the colour rule.
        EXPECT_EQ(colourSet(KartenAufKarte(herz, c.rule, AcceptWert::WERT_TOP, off, true)), c.onRed) << name;
        EXPECT_EQ(colourSet(KartenUnterKarte(herz, c.rule, AcceptWert::WERT_TOP, off, false)), c.underRed) << name;
        EXPECT_EQ(colourSet(KartenUnterKarte(kreuz, c.rule, AcceptWert::WERT_TOP, off, false)), c.underBlack) << name;
    }

    using W = AcceptWert;
    // Both ends are included, and a start above the end gives an empty list.
    auto range = [](int from, int to) {
        std::vector<int> out;
        for (int v = from; v <= to; ++v)
            out.push_back(v);
        return out;
    };
    WrapAround wrap;
    wrap.on = true;
    struct ValueCase
    {
        W::Enumeration rule;
        int w;
        std::vector<int> on;
        std::vector<int> under;
        std::vector<int> underWrapped;
    };
    // Values run from 0 for the ASS to 12 for the KOENIG. Under WERT_TOP_MINUS the upper card is
    // one lower, so a 4 needs a 5 beneath it. A 12 has nothing above it and gets a partner, the 0,
    // only when values wrap around; WERT_TOP_PLUS mirrors this with a 0 and the 12.
    const ValueCase values[] = {
        {W::KOENIG, KartenWert::SIEBEN, {5}, none, none},
        {W::SIEBEN, KartenWert::SIEBEN, none, {6}, {6}},
        {W::ASS, KartenWert::ASS, none, {0}, {0}},
        {W::ZWEI, KartenWert::ASS, {0}, none, none},
        {W::ZAHLEN, 4, none, range(0, 9), range(0, 9)},
        {W::FIGUREN, 4, none, range(10, 12), range(10, 12)},
        {W::STAPEL_GEORDNET_PLUS, 4, none, none, none},
        {W::STAPEL_GEORDNET_MINUS, 4, none, none, none},
        {W::NICHTS, 4, none, none, none},
        {W::ALLES, 4, range(0, 11), range(0, 12), range(0, 12)},
        {W::WERT_TOP, 4, {4}, {4}, {4}},
        {W::WERT_TOP_MINUS, 4, none, {5}, {5}},
        {W::WERT_TOP_MINUS, 12, none, none, {0}},
        {W::WERT_TOP_PLUS, 4, none, {3}, {3}},
        {W::WERT_TOP_PLUS, 0, none, none, {12}},
        {W::WERT_TOP_PLUS_MINUS, 0, none, {1}, {1, 12}},
        {W::WERT_TOP_PLUS_MINUS, 12, none, {11}, {0, 11}},
        {W::KLEINER_ZEHN, 4, none, none, none},
        {W::GROESSER_SIEBEN, 4, {1}, none, none},
        {W::GROESSER_SIEBEN, 8, range(6, 12), none, none},
        {W::AW_NULL, 4, none, none, none},
    };
    // Looks at HERZ pairs only. The card is a HERZ and the colour rule is HERZ, so the value rule
    // alone decides what is left.
    auto valueSet = [](const std::vector<KartenPartner>& pairs) {
        std::vector<int> out;
        for (const KartenPartner& pair : pairs)
            if (pair.first == KartenFarbe::HERZ)
                out.push_back(pair.second);
        return out;
    };
    for (const ValueCase& c : values)
    {
        const std::wstring name = std::wstring(W::ToString(c.rule)) + L" " + std::to_wstring(c.w);
        const Karte card = Card(KartenFarbe::HERZ, c.w);
        EXPECT_EQ(valueSet(KartenAufKarte(card, F::HERZ, c.rule, off, true)), c.on) << name;
        EXPECT_EQ(valueSet(KartenUnterKarte(card, F::HERZ, c.rule, off, false)), c.under) << name;
        EXPECT_EQ(valueSet(KartenUnterKarte(card, F::HERZ, c.rule, wrap, false)), c.underWrapped) << name;
    }
    // Extra and bonus cards have no partners, even under rules that accept everything.
    EXPECT_TRUE(KartenAufKarte(Card(KartenFarbe::EXTRA, 0), F::ALLES, W::ALLES, off, true).empty());
    EXPECT_TRUE(KartenUnterKarte(Card(KartenFarbe::BONUS, 0), F::ALLES, W::ALLES, off, false).empty());
}

// Adding cards is one step of the history: one undo takes only the new cards away and leaves the
// step before it standing.
TEST(BonusTools, OneUndoAfterAddingCardsTakesOnlyTheNewCardsAway)
{
    RulesTest::Table table({{L"STAPEL_ABLAGE", L"ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\""},
                            {L"STAPEL_ARBEIT", L""}});
    Kartenmanager& manager = table.game.manager;
    table.Put(L"STAPEL_ARBEIT", KartenWert::NEUN, KartenFarbe::KARO);
    // Two steps are taken first, so that an undo going one too far would still find a step to land
    // on and be caught by the index check.
    manager.TakeSnapshot();
    manager.TakeSnapshot();
    const int before = manager.GetIndex();
    ASSERT_TRUE(manager.SetClickMode(ClickMode::ADD_CARDS));
    ASSERT_EQ(manager.karten.size(), 3u);
    EXPECT_EQ(manager.GetIndex(), before + 1);

    EXPECT_EQ(manager.Undo(-1, false, false), -1);
    EXPECT_EQ(manager.GetIndex(), before);
    EXPECT_EQ(manager.karten.size(), 1u);
    EXPECT_EQ(table.Chain(L"STAPEL_ABLAGE"), L"");
    // The chain writes each value followed by a space, and a NEUN has the value 8.
    EXPECT_EQ(table.Chain(L"STAPEL_ARBEIT"), L"8 ");

    // One step forward brings them back, and one back takes them away again: the table is then
    // dropped while only its redo step lists them.
    EXPECT_EQ(manager.Undo(1, false, false), 1);
    EXPECT_EQ(manager.karten.size(), 3u);
    // The two new cards are ZEHN with the value 9, so the chain is "9 9 ", four characters.
    EXPECT_EQ(table.Chain(L"STAPEL_ABLAGE").size(), 4u);
    EXPECT_EQ(manager.Undo(-1, false, false), -1);
}

// Added cards that an undo took away lie on each other; they are freed when a new step drops the
// one that listed them, and when the table goes.
TEST(BonusTools, UndoneNewCardsAreFreedWithTheStepThatListedThem)
{
    // Both ways to lose the redo step are tried: a new snapshot that replaces it, and the end of
    // the table while it still exists.
    for (const bool newStep : {true, false})
    {
        SCOPED_TRACE(newStep ? "a new step" : "the table dropped");
        // Weak pointers declared outside the inner block: they watch the cards without keeping
        // them alive and can still be asked once the table is gone.
        std::vector<std::weak_ptr<Karte>> added;
        {
            RulesTest::Table table(
                {{L"STAPEL_ABLAGE", L"ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\""},
                 {L"STAPEL_ARBEIT", L""}});
            Kartenmanager& manager = table.game.manager;
            table.Put(L"STAPEL_ARBEIT", KartenWert::NEUN, KartenFarbe::KARO);
            manager.TakeSnapshot();
            ASSERT_TRUE(manager.SetClickMode(ClickMode::ADD_CARDS));
            ASSERT_EQ(manager.karten.size(), 3u);
            // The first card in the list is the NEUN that was put down; the two behind it are new.
            added.assign(manager.karten.begin() + 1, manager.karten.end());
            // The new cards are linked to each other, so leaving the manager's list is not enough;
            // dropping the step must release them in spite of that link.
            ASSERT_EQ(added[1].lock()->GetBelow().size(), 1u) << "the second new card lies on the first";
            manager.Undo(-1, false, false);
            if (newStep)
            {
                // The snapshot is taken after the undo and drops the step ahead, the only one that
                // lists the new cards.
                manager.TakeSnapshot();
                EXPECT_EQ(manager.karten.size(), 1u);
                EXPECT_EQ(table.Chain(L"STAPEL_ARBEIT"), L"8 ");
            }
            else
                EXPECT_FALSE(added[0].expired()) << "the redo step still lists them";
        }
        for (const std::weak_ptr<Karte>& card : added)
            EXPECT_TRUE(card.expired());
    }
}
