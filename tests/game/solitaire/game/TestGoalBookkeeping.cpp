#include "GoalsFixture.h"

#include "game/solitaire/table/Style.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Solitaire;
using namespace GoalsTest;

namespace
{
    const cml::vector4f kKey2(0.0f, 1.0f, 0.0f, 0.0f);
    const std::wstring kGoal = L"IS_ZIELSTAPEL=\"ZIEL\" ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"ALLES\" ";
    const std::wstring kEnd = L"IS_ZIELSTAPEL=\"END\" ACCEPT_KARTEN_FARBE=\"ALLES\" ACCEPT_KARTEN_WERT=\"ALLES\" ";
}

// Keys on goal piles are used up and open the locks no other key holds; a lock that only drops
// stays shut in silence.
TEST(GoalBookkeeping, KeysOnGoalPilesOpenTheLocksNoRemainingKeyHolds)
{
    Goals goals({{L"A", L""}, {L"B", L""}, {L"G", kGoal}});
    Table& table = goals.table;
    const CardPtr locked = table.Put(L"A", KartenWert::ZWEI, KartenFarbe::HERZ);
    locked->SetLock(kKey2, 0.0f, 0.0f);
    const CardPtr half = table.Put(L"A", KartenWert::DREI, KartenFarbe::HERZ);
    half->SetLock(cml::vector4f(0.0f, 0.0f, 1.0f, 0.0f), 0.0f, 0.0f);
    const CardPtr weakKey = table.Put(L"B", KartenWert::VIER, KartenFarbe::HERZ);
    weakKey->SetKey(cml::vector4f(0.0f, 0.0f, 0.5f, 0.0f), 0.0f, 0.0f);
    const CardPtr key = table.Put(L"G", KartenWert::ASS, KartenFarbe::HERZ);
    key->SetKey(kKey2, 0.0f, 0.0f);

    goals.Manager().UpdateZielKarten(true);
    goals.Manager().UpdateTable(10.0f);
    EXPECT_FALSE(key->HasKey());
    EXPECT_FALSE(locked->IsLocked());
    EXPECT_EQ(locked->GetLock(), cml::vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    // The lock of strength 1 drops to what the key off the goal piles still holds.
    EXPECT_TRUE(half->IsLocked());
    EXPECT_FLOAT_EQ(half->GetLock()[2], 0.5f);
    EXPECT_TRUE(weakKey->HasKey());
    // Only the opened lock 2 is told; the dropped lock 3 counts as opened only with it. The key
    // card is new on its goal pile.
    EXPECT_EQ(goals.heard.text, L"locks 0110; toZiel 0; combo 1; cards 1; ");

    // A lock that only drops, with no card fully unlocked, tells nothing.
    goals.heard.text.clear();
    weakKey->SetKey(cml::vector4f(0.0f, 0.0f, 0.25f, 0.0f), 0.0f, 0.0f);
    goals.Manager().UpdateZielKarten(true);
    EXPECT_TRUE(half->IsLocked());
    EXPECT_FLOAT_EQ(half->GetLock()[2], 0.25f);
    EXPECT_EQ(goals.heard.text, L"");
}

// A freed wildcard goes to the WILDCARD pile, else to the WILDCARD_JOKER pile, else stays and is
// tried again; a covered one stays; a special pile that refuses keeps nothing and loses nothing.
TEST(GoalBookkeeping, FreedSpecialCardsGoToTheirPilesOrStayWhereTheyLay)
{
    struct Case
    {
        const char* what;
        std::initializer_list<Table::PileText> piles;
        std::wstring more;
        const wchar_t* home;
        const char* warning;
    };
    const Case cases[] = {
        {"a WILDCARD pile first",
         {{L"A", L""}, {L"B", L""}, {L"WJ", L"STAPELTYP=\"WILDCARD_JOKER\""}, {L"W", L"STAPELTYP=\"WILDCARD\""}},
         L"",
         L"W",
         ""},
        {"else the WILDCARD_JOKER pile",
         {{L"A", L""}, {L"B", L""}, {L"WJ", L"STAPELTYP=\"WILDCARD_JOKER\""}},
         L"",
         L"WJ",
         ""},
        {"no special pile", {{L"A", L""}, {L"B", L""}}, L"", L"B", ""},
        {"a pile that refuses",
         {{L"A", L""}, {L"B", L""}},
         L"<STAPEL NAME=\"W\" STAPELTYP=\"WILDCARD\"/>",
         L"B",
         "refused card"},
    };
    for (const Case& c : cases)
    {
        TestSupport::DebugLines lines;
        Goals goals(c.piles, c.more);
        Table& table = goals.table;
        const CardPtr covered = table.Put(L"A", KartenWert::ZWEI, KartenFarbe::HERZ);
        covered->wildcard = true;
        table.Put(L"A", KartenWert::VIER, KartenFarbe::HERZ);
        const CardPtr free = table.Put(L"B", KartenWert::DREI, KartenFarbe::HERZ);
        free->wildcard = true;
        // Every pass ends: a refusing pile is no change of the pass.
        const bool stays = std::wstring(c.home) == L"B";
        EXPECT_EQ(goals.Manager().CheckSpecialKarten(), stays ? 1u : 2u) << c.what;
        EXPECT_EQ(free->GetStapel()->GetName(), c.home) << c.what;
        EXPECT_EQ(covered->GetStapel()->GetName(), L"A") << c.what;
        EXPECT_TRUE(free->wildcard) << c.what;
        if (!stays)
        {
            EXPECT_EQ(goals.heard.text, L"wildcard 2; special 2; ") << c.what;
        }
        EXPECT_NE(lines.text.find(c.warning), std::string::npos) << c.what << lines.text;
        // Tried again at the next run, and still on a pile.
        goals.Manager().UpdateZielKarten(true);
        EXPECT_TRUE(free->GetStapel()) << c.what;
    }
}

// Jokers and bonus cards take their own piles; one card is at most one special case.
TEST(GoalBookkeeping, JokersAndBonusCardsFlyToTheirPilesAndTheNextFreedCardFollows)
{
    Goals goals({{L"A", L""}, {L"J", L"STAPELTYP=\"JOKER\""}, {L"BP", L"STAPELTYP=\"BONUS\""}});
    Table& table = goals.table;
    const CardPtr joker = table.Put(L"A", KartenWert::ZWEI, KartenFarbe::HERZ);
    joker->joker = true;
    const CardPtr bonus = table.Put(L"A", 3, KartenFarbe::BONUS);
    // The bonus card frees the joker under it: the second pass sends that one.
    EXPECT_EQ(goals.Manager().CheckSpecialKarten(), 3u);
    EXPECT_EQ(bonus->GetStapel(), table.Pile(L"BP"));
    EXPECT_EQ(joker->GetStapel(), table.Pile(L"J"));
    EXPECT_EQ(goals.heard.text, L"bonus 0; joker 1; ");
    // Grown by the style's factor as it is found.
    EXPECT_FLOAT_EQ(bonus->GetScale(false), table.game.table.style->bonusFoundScale);
}

// Cards that reach goal piles score one booking each, the multiplier growing with each; special
// goal piles count without a card's effects; cards taken off cost one booking.
TEST(GoalBookkeeping, CardsOnGoalPilesScoreOnceEachAndCardsTakenOffCostOneBooking)
{
    Goals goals({{L"A", L""},
                 {L"G1", kGoal},
                 {L"G2", kGoal},
                 {L"G3", kGoal},
                 {L"E", kEnd},
                 {L"W", L"STAPELTYP=\"WILDCARD\" IS_ZIELSTAPEL=\"ZIEL\""},
                 {L"X", L""}});
    Table& table = goals.table;
    Kartenmanager& manager = goals.Manager();
    auto statistik = std::make_shared<RecordingStatistik>();
    manager.statistik = statistik;
    const std::vector<CardPtr> run =
        table.Run(L"A", {KartenWert::KOENIG, KartenWert::DAME, KartenWert::BUBE}, KartenFarbe::PIK);
    const CardPtr ended = table.Put(L"E", KartenWert::ZEHN, KartenFarbe::PIK);
    manager.UpdateZielKarten(false);
    EXPECT_EQ(manager.zielPending, 1u);
    EXPECT_EQ(goals.heard.text, L"");

    // Three cards in one move: three bookings, 10 + 10 + 12 with the growing factor.
    goals.Move(run[0], L"G1");
    manager.UpdateZielKarten(true);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::MOVE_ON_ZIEL), 32.0f);
    EXPECT_EQ(goals.heard.text, L"toZiel 12; toZiel 11; toZiel 10; combo 1; combo 2; combo 3; cards 3; ");
    EXPECT_EQ(statistik->Of(L"CARDS_ON_GOAL"), std::vector<std::wstring>{L"CARDS_ON_GOAL SET 3"});
    // A and X hold nothing, nor does E, once emptied: empty END piles count.
    goals.Move(ended, L"G2");
    manager.UpdateZielKarten(true);
    EXPECT_EQ(statistik->Of(L"STAPEL_EMPTY").back(), L"STAPEL_EMPTY SET_INC_PARENT 3");
    EXPECT_EQ(manager.zielPlaced, 4u);
    EXPECT_EQ(manager.zielCount, 4u);

    // Between two goal piles nothing is new.
    goals.heard.text.clear();
    const float before = goals.Points(ScoreEvent::MOVE_ON_ZIEL);
    goals.Move(ended, L"G3");
    manager.UpdateZielKarten(true);
    EXPECT_EQ(goals.Points(ScoreEvent::MOVE_ON_ZIEL), before);
    EXPECT_EQ(goals.heard.text, L"");

    // A goal pile of a special kind counts its card, with no card effect or KarteToZiel.
    const CardPtr wild = table.Put(L"X", KartenWert::ASS, KartenFarbe::KARO);
    manager.UpdateZielKarten(false);
    goals.Move(wild, L"W");
    manager.UpdateZielKarten(true);
    EXPECT_EQ(manager.zielPlaced, 5u);
    EXPECT_EQ(goals.heard.text.find(L"toZiel"), std::wstring::npos);

    // Two cards off in one move: one booking of twice MOVE_FROM_ZIEL.
    goals.heard.text.clear();
    goals.Move(run[1], L"X");
    manager.UpdateZielKarten(true);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::MOVE_FROM_ZIEL), -30.0f);
    EXPECT_EQ(manager.zielPlaced, 3u);

    // After the end was told nothing scores, while the counts follow the table.
    manager.endSignalled = true;
    goals.Move(run[1], L"G2");
    manager.UpdateZielKarten(true);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::MOVE_FROM_ZIEL), -30.0f);
    EXPECT_EQ(manager.zielPlaced, 5u);
}

// In a game with a pairs pile an even number of new goal cards scores as pairs.
TEST(GoalBookkeeping, TwoCardsOfAPairsGameScoreOneBookingOfTwiceThePoints)
{
    Goals goals({{L"A", L""}, {L"P", L"PAIRS=\"1\""}, {L"G", kGoal}});
    Kartenmanager& manager = goals.Manager();
    ASSERT_TRUE(manager.anyPairsStapel);
    const std::vector<CardPtr> two = goals.table.Run(L"A", {KartenWert::SECHS, KartenWert::SIEBEN}, KartenFarbe::PIK);
    manager.UpdateZielKarten(false);
    goals.Move(two[0], L"G");
    manager.UpdateZielKarten(true);
    EXPECT_FLOAT_EQ(goals.Points(ScoreEvent::MOVE_ON_ZIEL), 20.0f);
    EXPECT_EQ(goals.style->GetComboLength(), 1u);
    EXPECT_EQ(goals.heard.text, L"toZiel 5; toZiel 6; combo 1; cards 2; ");
}

// The passes keep each card's answer to whether it moves (its shading) from one bookkeeping to the
// next; after every kind of change the answers equal the piles' own, and the change shows.
TEST(GoalBookkeeping, EveryCardsShadingFollowsWhatItsMoveReadsAfterEveryChange)
{
    const std::wstring rules = L"MOVE_STAPEL_FARBE=\"ALLE_WECHSEL_FARBE\" MOVE_STAPEL_WERT=\"WERT_TOP_MINUS\" ";
    Goals goals({{L"A", rules + L"MOVE_STAPEL_MAX_SIZE_ANZ_VERKN_LEER=\"1\" VERKNÜPFT=\"E1 E2\""},
                 {L"B", rules},
                 {L"E1", L""},
                 {L"E2", L""}});
    Table& table = goals.table;
    Kartenmanager& manager = goals.Manager();
    const CardPtr down = table.Put(L"A", KartenWert::NEUN, KartenFarbe::KREUZ, false);
    const CardPtr eight = table.Put(L"A", KartenWert::ACHT, KartenFarbe::PIK);
    const CardPtr seven = table.Put(L"A", KartenWert::SIEBEN, KartenFarbe::HERZ);
    // Red on red: the stacks below it do not move.
    const CardPtr six = table.Put(L"A", KartenWert::SECHS, KartenFarbe::HERZ);
    CardPtr onLinked;

    const auto check = [&](const char* what) {
        manager.UpdateZielKarten(true);
        for (const CardPtr& card : manager.karten)
            if (const auto pile = card->GetStapel())
            {
                EXPECT_EQ(card->GetNoAbschattung(), pile->IsMoveable(card))
                    << what << ": card " << int(card->GetWert()) << " of suit " << int(card->GetFarbe());
            }
    };
    check("the deal");
    ASSERT_FALSE(seven->GetNoAbschattung());
    manager.TakeSnapshot();

    struct Step
    {
        const char* what;
        std::function<void()> change;
        CardPtr card;
        bool moves;
        bool snapshot;
    };
    const Step steps[] = {
        {"a wildcard flag set", [&] { six->wildcard = true; }, seven, true, true},
        {"a card on a linked pile lowers the largest stack", [&] { onLinked = table.Put(L"E1", 1, 0); }, eight, false,
         false},
        {"a card taken off the pile", [&] { goals.Move(six, L"B"); }, eight, true, false},
        {"a card laid on the pile", [&] { goals.Move(six, L"A"); }, eight, false, false},
        {"the linked pile emptied", [&] { goals.Move(onLinked, L"B"); }, eight, true, false},
        {"a flip", [&] { six->SetVisible(false, 0.0f, 0.0f); }, six, false, false},
        {"a flip waiting for its timer", [&] { six->SetVisible(true, 0.0f, 5.0f); }, six, true, false},
        {"a lock that a key elsewhere holds",
         [&] {
             down->SetKey(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
             seven->SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
         },
         seven, false, true},
        {"an undo to the wildcard", [&] { EXPECT_EQ(manager.Undo(-1, false, false), -1); }, seven, true, false},
    };
    for (const Step& step : steps)
    {
        step.change();
        check(step.what);
        EXPECT_EQ(step.card->GetNoAbschattung(), step.moves) << step.what;
        if (step.snapshot)
            manager.TakeSnapshot();
    }
    EXPECT_FALSE(seven->IsLocked()) << "the undo took the lock back";
}
