/*
 * Checks which cards a pile takes and which it lets go, by asking Accepts, IsMoveable and
 * GetMoveStapelMaxSize on small tables described by attribute text. Two tests run rows of cases,
 * and every row gets a fresh Table, because rows add cards, lock them or change the pile's room.
 * Stacks built with Free belong to no pile, so the source and target lists play no part in their
 * verdict; stacks lifted with Table::Taken come from a real pile and are checked against those
 * lists first. Most rows set just the attributes under test and leave the others at their
 * defaults.
 */
#include "RulesFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Solitaire;
using namespace RulesTest;

namespace
{
    // Builds a stack of cards that lie on no pile, listed from the bottom up as value and colour.
    // The stack's size before each insertion becomes the card's place, so {{8, 1}, {7, 1}} gives
    // places 0 and 1, with the 8 as the card that would touch the target.
    Stack Free(Table& table, std::initializer_list<std::pair<int, int>> cards)
    {
        Stack stack;
        for (const auto& [value, colour] : cards)
            stack.emplace_back(table.game.Card(value, colour), static_cast<int>(stack.size()));
        return stack;
    }

    // One row of the acceptance table. The expected result belongs to run as a whole, not to a
    // single Accepts call: several rows join a yes and a no with && so that both sides of a limit
    // are tested on the same pile.
    struct AcceptCase
    {
        const char* what;
        // The attributes of the target pile "T"; a source pile "S" lets its cards go to "T".
        std::wstring target;
        // Receives the fresh table and its pile "T". It may put cards down, set locks or change
        // the room before asking, so the pile must not be reused by another row.
        std::function<bool(Table&, const PilePtr&)> run;
        bool accepted;
    };
}

TEST(PileRules, AcceptsJudgesSourcesRoomAndEachRuleAsATable)
{
    // Names S and W as sources of T. Both also name T as their target in the table built below, so
    // the two-way agreement holds and the row's other rules decide.
    const std::wstring open = L"QUELLSTAPEL=\"S W\" ";
    const std::vector<AcceptCase> cases = {
        {"a card from another pile, with no source list", L"",
         [](Table& t, const PilePtr& p) { return p->Accepts(Table::Taken(t.Put(L"S", 0, 3)), nullptr); }, false},
        {"the source list names the pile, the pile names no target", L"QUELLSTAPEL=\"X\"",
         [](Table& t, const PilePtr& p) { return p->Accepts(Table::Taken(t.Put(L"X", 0, 3)), nullptr); }, false},
        {"both lists name each other", open,
         [](Table& t, const PilePtr& p) { return p->Accepts(Table::Taken(t.Put(L"S", 0, 3)), nullptr); }, true},
        {"a card on no pile is judged by the rules alone", L"",
         [](Table& t, const PilePtr& p) {
             return p->Accepts(Free(t, {{0, 3}}), nullptr);
         },
         true},
        {"within the pile without a target card", L"",
         [](Table& t, const PilePtr& p) {
             // The 4 would be the right card for many rules, but it already lies on T. Without a
             // target card a move within one pile is refused, even with no rule set.
             t.Put(L"T", 5, 0);
             return p->Accepts(Table::Taken(t.Put(L"T", 4, 3)), nullptr);
         },
         false},
        {"within the pile onto a target card, judged against it alone", L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\"",
         [](Table& t, const PilePtr& p) {
             const CardPtr target = t.Put(L"T", 5, 0);
             const Stack stack = Free(t, {{4, 3}});
             // SetStapel makes the free card count as one of T's own without putting it among T's
             // cards, so the 5 stays the card to be judged against.
             stack.front().card->SetStapel(p);
             const Stack wrong = Free(t, {{3, 3}});
             wrong.front().card->SetStapel(p);
             // Four questions in one: no target is refused, the moved card as its own target is
             // refused, a 3 onto the 5 is refused because one lower is 4, and the 4 onto the 5 is
             // taken.
             return !p->Accepts(stack, nullptr) && !p->Accepts(stack, stack.front().card) &&
                    !p->Accepts(wrong, target) && p->Accepts(stack, target);
         },
         true},
        {"an empty pile for hearts takes a heart", L"ACCEPT_KARTEN_FARBE_LEER=\"HERZ\"",
         [](Table& t, const PilePtr& p) {
             return p->Accepts(Free(t, {{4, KartenFarbe::HERZ}}), nullptr);
         },
         true},
        {"an empty pile for hearts refuses a spade", L"ACCEPT_KARTEN_FARBE_LEER=\"HERZ\"",
         [](Table& t, const PilePtr& p) {
             return p->Accepts(Free(t, {{4, KartenFarbe::PIK}}), nullptr);
         },
         false},
        {"a heart rule looks at the pile's heart, so a spade goes on it", L"ACCEPT_KARTEN_FARBE=\"HERZ\"",
         [](Table& t, const PilePtr& p) {
             // The colour rule is applied to the card lying on the pile, not to the arriving one.
             // This is the opposite of the rule for an empty pile, where the arriving card itself
             // has to be a heart.
             t.Put(L"T", 5, KartenFarbe::HERZ);
             return p->Accepts(Free(t, {{4, KartenFarbe::PIK}}), nullptr);
         },
         true},
        {"a DAME onto a KOENIG, one lower", L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\"",
         [](Table& t, const PilePtr& p) {
             t.Put(L"T", KartenWert::KOENIG, 0);
             return p->Accepts(Free(t, {{KartenWert::DAME, 1}}), nullptr);
         },
         true},
        {"a KOENIG onto an ASS without wrap-around", L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\"",
         [](Table& t, const PilePtr& p) {
             // Values run from ASS at 0 to KOENIG at 12. One below ASS would be -1, which matches
             // no card unless wrap-around turns it into 12.
             t.Put(L"T", KartenWert::ASS, 0);
             return p->Accepts(Free(t, {{KartenWert::KOENIG, 1}}), nullptr);
         },
         false},
        {"a KOENIG onto an ASS with wrap-around", L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\" WRAP_AROUND=\"1\"",
         [](Table& t, const PilePtr& p) {
             t.Put(L"T", KartenWert::ASS, 0);
             return p->Accepts(Free(t, {{KartenWert::KOENIG, 1}}), nullptr);
         },
         true},
        {"wrap-around whose mode names NICHT is off",
         L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\" WRAP_AROUND=\"1\" WRAP_MODE=\"ASS NICHT\"",
         [](Table& t, const PilePtr& p) {
             // The same cards as in the row before, with WRAP_AROUND still set to 1: the word
             // NICHT in the mode is enough to switch the wrapping off.
             t.Put(L"T", KartenWert::ASS, 0);
             return p->Accepts(Free(t, {{KartenWert::KOENIG, 1}}), nullptr);
         },
         false},
        {"pairs to KOENIG: SECHS with SIEBEN, not with ACHT", L"PAIRS=\"1\" ACCEPT_KARTEN_WERT=\"KOENIG\"",
         [](Table& t, const PilePtr& p) {
             // Counted from ASS as one, 6 + 7 = 13 is the count of a KOENIG, while 6 + 8 = 14 is
             // not.
             t.Put(L"T", KartenWert::SECHS, 0);
             return p->Accepts(Free(t, {{KartenWert::SIEBEN, 1}}), nullptr) &&
                    !p->Accepts(Free(t, {{KartenWert::ACHT, 1}}), nullptr);
         },
         true},
        {"pairs GROESSER_ZEHN: NEUN with ASS, not ZWEI; ZEHN with BUBE",
         L"PAIRS=\"1\" ACCEPT_KARTEN_WERT=\"GROESSER_ZEHN\"",
         [](Table& t, const PilePtr& p) {
             const CardPtr nine = t.Put(L"T", KartenWert::NEUN, 0);
             // Here 9 + 1 = 10 pairs and 9 + 2 = 11 does not.
             const bool nineOk = p->Accepts(Free(t, {{KartenWert::ASS, 1}}), nullptr) &&
                                 !p->Accepts(Free(t, {{KartenWert::ZWEI, 1}}), nullptr);
             // Put on top of the NEUN, so the ZEHN is now the card that is judged. It pairs with a
             // BUBE although 10 + 11 is not ten, so the sum rule does not cover the high cards.
             t.Put(L"T", KartenWert::ZEHN, 0);
             return nineOk && p->Accepts(Free(t, {{KartenWert::BUBE, 1}}), nullptr);
         },
         true},
        {"pairs GROESSER_ZEHN: an ASS refuses a ZEHN", L"PAIRS=\"1\" ACCEPT_KARTEN_WERT=\"GROESSER_ZEHN\"",
         [](Table& t, const PilePtr& p) {
             // The sum is 11, and a ZEHN on one side alone does not make a pair with a low card.
             t.Put(L"T", KartenWert::ASS, 0);
             return p->Accepts(Free(t, {{KartenWert::ZEHN, 1}}), nullptr);
         },
         false},
        {"an EXTRA card onto a normal card, even with ALLES", L"",
         [](Table& t, const PilePtr& p) {
             // With no colour or value rule set a plain card would be taken here; the EXTRA colour
             // is refused before that matters, unless the card below is EXTRA too.
             t.Put(L"T", 3, 0);
             return p->Accepts(Free(t, {{0, KartenFarbe::EXTRA}}), nullptr);
         },
         false},
        {"an EXTRA card onto an EXTRA card", L"",
         [](Table& t, const PilePtr& p) {
             t.Put(L"T", 1, KartenFarbe::EXTRA);
             return p->Accepts(Free(t, {{0, KartenFarbe::EXTRA}}), nullptr);
         },
         true},
        {"a wildcard passes the colour rule NICHTS", L"ACCEPT_KARTEN_FARBE=\"NICHTS\"",
         [](Table& t, const PilePtr& p) {
             t.Put(L"T", 3, 0);
             Stack stack = Free(t, {{2, 1}});
             // The flag is set on the card itself after the stack is built. It lifts the colour
             // rule, which otherwise refuses everything here; the next row shows that it does not
             // lift the value rule, as a 7 is still not one below 3.
             stack.front().card->wildcard = true;
             return p->Accepts(stack, nullptr);
         },
         true},
        {"a wildcard passes no value rule", L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\"",
         [](Table& t, const PilePtr& p) {
             t.Put(L"T", 3, 0);
             Stack stack = Free(t, {{7, 1}});
             stack.front().card->wildcard = true;
             return p->Accepts(stack, nullptr);
         },
         false},
        {"a joker on the pile takes anything", L"ACCEPT_KARTEN_FARBE=\"NICHTS\" ACCEPT_KARTEN_WERT=\"NICHTS\"",
         [](Table& t, const PilePtr& p) {
             // Both rules say NICHTS, so nothing but the joker flag on the lying card can explain
             // a yes. The arriving card is an ordinary one.
             t.Put(L"T", 3, 0)->joker = true;
             return p->Accepts(Free(t, {{7, 1}}), nullptr);
         },
         true},
        {"an arriving joker goes anywhere without pairs", L"ACCEPT_KARTEN_WERT=\"NICHTS\"",
         [](Table& t, const PilePtr& p) {
             t.Put(L"T", 3, 0);
             Stack stack = Free(t, {{7, 1}});
             stack.front().card->joker = true;
             return p->Accepts(stack, nullptr);
         },
         true},
        {"STAPEL_GEORDNET_PLUS takes exactly ASS to KOENIG, not twelve of them",
         L"ACCEPT_KARTEN_WERT_LEER=\"STAPEL_GEORDNET_PLUS\" ACCEPT_STAPEL_CHECK=\"0\"",
         [](Table& t, const PilePtr& p) {
             // Thirteen cards of one colour, value 0 at the bottom to 12 on top. The second stack
             // drops the last entry, the KOENIG, and is still in order, so its refusal comes from
             // the missing card and not from a broken run.
             Stack run;
             for (int v = 0; v < 13; ++v)
                 run.emplace_back(t.game.Card(v, 0), v);
             Stack twelve(run.begin(), run.end() - 1);
             return p->Accepts(run, nullptr) && !p->Accepts(twelve, nullptr);
         },
         true},
        {"a pile showing only face-down cards", L"",
         [](Table& t, const PilePtr& p) {
             // The last argument puts the card face down. There is then no open card to judge
             // against, and the pile is not treated as an empty one either, which would take the
             // card.
             t.Put(L"T", 3, 0, false);
             return p->Accepts(Free(t, {{2, 1}}), nullptr);
         },
         false},
        {"a stack from a WILDCARD pile is taken at once", open + L"ACCEPT_KARTEN_WERT=\"NICHTS\"",
         [](Table& t, const PilePtr& p) {
             // A 7 onto a 3 under the value rule NICHTS would be refused from any ordinary pile;
             // the type of pile W lets it through. S and W differ in the table below by that type
             // alone.
             t.Put(L"T", 3, 0);
             return p->Accepts(Table::Taken(t.Put(L"W", 7, 1)), nullptr);
         },
         true},
        {"the card-by-card check ignores the last card's lock", L"ACCEPT_KARTEN_WERT=\"WERT_TOP_MINUS\"",
         [](Table& t, const PilePtr& p) {
             t.Put(L"T", 9, 0);
             Stack stack = Free(t, {{8, 1}, {7, 1}});
             // The stack 8, 7 fits on the 9 in every other respect. The lock on its top card does
             // not count, the lock on its bottom card does, so the second answer changes when the
             // front card is locked as well.
             stack.back().card->SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
             const bool lastLocked = p->Accepts(stack, nullptr);
             stack.front().card->SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
             return lastLocked && !p->Accepts(stack, nullptr);
         },
         true},
        {"a stack larger than ACCEPT_STAPEL_SIZE", L"ACCEPT_STAPEL_SIZE=\"1\"",
         [](Table& t, const PilePtr& p) {
             return p->Accepts(Free(t, {{8, 1}, {7, 1}}), nullptr);
         },
         false},
        {"more cards than the chain has room for", L"",
         [](Table& t, const PilePtr& p) {
             // The limit sits on the root of the pile's arrangement and not in its attributes, so
             // it has to be set after the table is built. Two cards then exceed a room of one.
             p->GetRootAnordnung()->maxCards = 1;
             return p->Accepts(Free(t, {{8, 1}, {7, 1}}), nullptr);
         },
         false},
    };
    for (const AcceptCase& c : cases)
    {
        // S allows T as a target, X names none and W is a wildcard pile that allows T. T comes
        // with the row's own attributes.
        Table table({{L"S", L"ZIELSTAPEL=\"T\""},
                     {L"X", L""},
                     {L"W", L"STAPELTYP=\"WILDCARD\" ZIELSTAPEL=\"T\""},
                     {L"T", c.target}});
        EXPECT_EQ(c.run(table, table.Pile(L"T")), c.accepted) << c.what;
    }
}

// Every row asks two things of the same pile: whether one card may be lifted, and which limit the
// pile reports. The two can look at odds, since MOVE_STAPEL 0 reports 0 and still lets a card go
// with four others on it.
TEST(PileRules, ACardGoesWithEveryCardOnItAndOnlyMoveStapelZeroLetsAnyNumberGo)
{
    struct Case
    {
        const char* what;
        std::wstring attributes;
        // Face-up cards of one run, KOENIG down; the card asked about by its place from the bottom.
        int cards;
        // An index into the cards from the bottom, so cards - 1 - asked cards lie on top of it.
        // With 6 cards, asked 2 has three on it and asked 0 has five.
        int asked;
        bool moveable;
        // The limit counts the cards lying on the asked card, not that card itself. A limit of 2
        // therefore moves three cards in all, and a limit of 0 still moves the top card.
        uint32_t maxSize;
    };
    // The value reported when nothing restricts the size.
    const uint32_t all = StapelSettings::kNoLimit;
    const std::vector<Case> cases = {
        {"MOVE_STAPEL 0 lets a covered card go with all four cards on it", L"MOVE_STAPEL=\"0\"", 5, 0, true, 0},
        {"MOVE_STAPEL 1 without a limit", L"", 5, 0, true, all},
        {"MOVE_STAPEL 1 with size 0: the top card", L"MOVE_STAPEL_MAX_SIZE=\"0\"", 3, 2, true, 0},
        {"MOVE_STAPEL 1 with size 0: a covered card", L"MOVE_STAPEL_MAX_SIZE=\"0\"", 3, 1, false, 0},
        {"two empty linked piles let three cards go",
         L"MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER=\"1\" VERKNÜPFT=\"L1 L2 L3 NONE\"", 4, 1, true, 2},
        {"two empty linked piles refuse four cards",
         L"MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER=\"1\" VERKNÜPFT=\"L1 L2 L3 NONE\"", 4, 0, false, 2},
        {"MOVE_STAPEL 2 with size 3 refuses a card with five on it", L"MOVE_STAPEL=\"2\" MOVE_STAPEL_MAX_SIZE=\"3\"", 6,
         0, false, 3},
        {"MOVE_STAPEL 2 with size 3 lets a card with three on it go", L"MOVE_STAPEL=\"2\" MOVE_STAPEL_MAX_SIZE=\"3\"",
         6, 2, true, 3},
        {"a negative MOVE_STAPEL lets single cards go", L"MOVE_STAPEL=\"-1\"", 2, 0, false, 0},
        {"CAN_MOVE_STAPEL 0", L"CAN_MOVE_STAPEL=\"0\"", 1, 0, false, all},
        {"a linked pile holding a card stops ONLY_ACTIVE_IF_VERK_LEER",
         L"ONLY_ACTIVE_IF_VERK_LEER=\"1\" VERKNÜPFT=\"L3\"", 1, 0, false, all},
        {"empty linked piles let ONLY_ACTIVE_IF_VERK_LEER go", L"ONLY_ACTIVE_IF_VERK_LEER=\"1\" VERKNÜPFT=\"L1 NONE\"",
         1, 0, true, all},
        {"the run check walks every card above, past MOVE_STAPEL_MAX_SIZE",
         L"MOVE_STAPEL=\"0\" MOVE_STAPEL_MAX_SIZE=\"1\" MOVE_STAPEL_WERT=\"WERT_TOP_MINUS\"", 3, 0, false, 0},
        {"an unbroken run passes the run check", L"MOVE_STAPEL_WERT=\"WERT_TOP_MINUS\"", 3, 1, true, all},
    };
    for (const Case& c : cases)
    {
        Table table({{L"T", c.attributes}, {L"L1", L""}, {L"L2", L""}, {L"L3", L""}});
        // L3 is the one linked pile that is not empty. Of "L1 L2 L3 NONE" two are left to count,
        // which gives the limit of 2, and a link to L3 alone blocks ONLY_ACTIVE_IF_VERK_LEER.
        table.Put(L"L3", 0, 0);
        std::vector<CardPtr> cards;
        for (int i = 0; i < c.cards; ++i)
            cards.push_back(table.Put(L"T", KartenWert::KOENIG - i, i % 2));
        // The run check case breaks the run at the top.
        if (c.attributes.find(L"MAX_SIZE=\"1\"") != std::wstring::npos)
            cards.push_back(table.Put(L"T", KartenWert::ZWEI, 0));
        const PilePtr pile = table.Pile(L"T");
        EXPECT_EQ(pile->IsMoveable(cards[c.asked]), c.moveable) << c.what;
        EXPECT_EQ(pile->GetMoveStapelMaxSize(), c.maxSize) << c.what;
    }
}

TEST(PileRules, FaceDownAndLockedCardsStay)
{
    Table table({{L"T", L""}});
    // Asked about while it is the top card, so its face alone can be the reason for the refusal.
    // The locked card goes on top afterwards, face up, which leaves the lock as its only obstacle.
    const CardPtr down = table.Put(L"T", 3, 0, false);
    EXPECT_FALSE(table.Pile(L"T")->IsMoveable(down));
    const CardPtr locked = table.Put(L"T", 2, 0);
    locked->SetLock(cml::vector4f(0.0f, 1.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    EXPECT_FALSE(table.Pile(L"T")->IsMoveable(locked));
    EXPECT_FALSE(table.Pile(L"T")->IsMoveable(nullptr));
}

// A full pile can still take a card that leaves again at once with its partner. This needs a
// PAIR_GOAL that names an existing pile; with an unknown name the room limit stands.
TEST(PileRules, APairsPileWithoutRoomTakesACardOnlyWhereItPairsOffOntoAFoundGoal)
{
    const std::wstring pairs = L"PAIRS=\"1\" ACCEPT_KARTEN_WERT=\"KOENIG\" ";
    for (const auto& [goal, expected] : {std::pair{L"DISCARD", true}, std::pair{L"NOWHERE", false}})
    {
        Table table({{L"T", pairs + L"PAIR_GOAL=\"" + goal + L"\""}, {L"DISCARD", L""}});
        const PilePtr pile = table.Pile(L"T");
        pile->GetRootAnordnung()->maxCards = 1;
        // Fills the only place. SECHS and SIEBEN make 13, so the value rule is met in both rounds
        // and the goal alone decides.
        const CardPtr six = table.Put(L"T", KartenWert::SECHS, 0);
        const Stack seven = {StackEntry(table.game.Card(KartenWert::SIEBEN, 1), 0)};
        // Both goal names have seven characters, which the fixed length of the message relies on.
        EXPECT_EQ(pile->Accepts(seven, nullptr), expected) << std::string(goal, goal + 7);
        EXPECT_EQ(pile->Accepts(seven, six), expected);
    }
    // An empty pairs pile without room has no card to pair with.
    Table table({{L"T", pairs + L"PAIR_GOAL=\"DISCARD\""}, {L"DISCARD", L""}});
    table.Pile(L"T")->GetRootAnordnung()->maxCards = 0;
    // A KOENIG counts 13 by itself, yet it is refused as well: the exception for full piles needs
    // a card already lying there.
    EXPECT_FALSE(table.Pile(L"T")->Accepts({StackEntry(table.game.Card(KartenWert::KOENIG, 1), 0)}, nullptr));
}
