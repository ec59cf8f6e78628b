/*
 * Checks what happens to cards as piles take, lose, move, lay out and turn them. The tests read
 * their piles from text into a Game of their own, act on them, and compare the card order that
 * Cards returns or the links and places of single cards. Filling other piles, waiting for a layout
 * delay and turning the top card are driven by Update, so those tests step time by hand. Where a
 * card is refused after it was taken off, the tests also count log lines, because the refusal has
 * to be told exactly once.
 */
#include "PileFixture.h"
#include "game/solitaire/game/DealRandom.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

using namespace Solitaire;
using PileTest::Game;

namespace
{
    std::wstring PileCardsLevel(const std::wstring& body)
    {
        return L"<LEVEL>" + body + L"</LEVEL>";
    }

    std::wstring Column(const std::wstring& name, const std::wstring& attributes = L"",
                        const std::wstring& inside = L"")
    {
        return L"<STAPEL NAME=\"" + name + L"\" " + attributes + L"><ANORDNUNG NAME=\"A\"/>" + inside + L"</STAPEL>";
    }

    // Both flags on asks for face-down and face-up cards alike, in chain order; the turning test
    // passes false first to leave out the face-down ones.
    std::vector<std::shared_ptr<Karte>> Cards(const Kartenstapel& pile)
    {
        std::vector<std::shared_ptr<Karte>> cards;
        pile.GetKarten(cards, true, true);
        return cards;
    }

    // The value runs through 13 numbers and starts over, so card 13 has the value of card 0. A
    // failing assert leaves only this function and not the test that called it.
    void Put(Game& game, Kartenstapel& pile, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(pile.AddKarte(true, true, false, game.Card(i % 13), nullptr));
    }
}

TEST(PileCards, APyramidCountsEachCardOnceThoughItsPlacesAreReachedByManyPaths)
{
    Game game;
    game.Read(PileCardsLevel(PileTest::Pyramid()));
    const auto pile = game.Pile(L"P");
    // The seven rows have 1 + 2 + 3 + 4 + 5 + 6 + 7 = 28 places, so one more card must be refused.
    Put(game, *pile, 28);
    EXPECT_FALSE(pile->AddKarte(true, true, false, game.Card(), nullptr)) << "full";
    const std::vector<std::shared_ptr<Karte>> cards = Cards(*pile);
    ASSERT_EQ(cards.size(), 28u);
    EXPECT_EQ(std::set<std::shared_ptr<Karte>>(cards.begin(), cards.end()).size(), 28u);
    // The chain order: the top, then down the left edge first, as the layouts walk.
    EXPECT_EQ(cards.front(), pile->GetAnordnung(L"R1_0")->GetKartenList()[0]);
    EXPECT_EQ(cards[1], pile->GetAnordnung(L"R2_0")->GetKartenList()[0]);
    std::vector<std::shared_ptr<Karte>> free;
    pile->GetFreeKarten(free);
    ASSERT_EQ(free.size(), 7u);
    for (const auto& card : free)
        EXPECT_EQ(pile->FindAnordnung(card)->GetName().substr(0, 3), L"R7_");
    EXPECT_EQ(pile->GetFirstKarte(), free.front());

    // Taking a card off uncovers what lay only on it; the links are rebuilt.
    ASSERT_TRUE(pile->RemoveKarte(true, free[0]));
    EXPECT_FALSE(pile->RemoveKarte(true, free[0])) << "no longer there";
    EXPECT_EQ(Cards(*pile).size(), 27u);
    std::vector<std::shared_ptr<Karte>> after;
    pile->GetFreeKarten(after);
    EXPECT_EQ(after.size(), 6u) << "R6_0 is still covered by R7_1";
    free[0]->RemoveAllLinks(false, true, true);
}

TEST(PileCards, APileWithoutLayoutsTakesNoCardAndAPairsPileLosesNone)
{
    // Set up before the Game, so the check at the end covers the read as well: the goal name that
    // matches no pile must not be logged.
    TestSupport::DebugLines lines;
    Game game;
    game.Read(PileCardsLevel(
        L"<STAPEL NAME=\"EMPTY\"/><STAPEL NAME=\"PAIRS_EMPTY\" PAIRS=\"1\"><PAIR_GOAL>\"|G|\"</PAIR_GOAL>"
        L"</STAPEL>" +
        Column(L"NOGOAL", L"PAIRS=\"1\"", L"<PAIR_GOAL>\"|MISSING|\"</PAIR_GOAL>") + Column(L"G")));
    for (const wchar_t* name : {L"EMPTY", L"PAIRS_EMPTY"})
    {
        const auto card = game.Card();
        EXPECT_FALSE(game.Pile(name)->AddKarte(true, false, false, card, nullptr)) << name;
        EXPECT_EQ(card->GetStapel(), nullptr) << name;
        EXPECT_EQ(card->GetScale(false), 1.0f) << name;
    }
    // A pair move whose goal names find no pile leaves both cards on the pile.
    const auto pile = game.Pile(L"NOGOAL");
    const auto first = game.Card(KartenWert::SECHS);
    const auto second = game.Card(KartenWert::SIEBEN);
    ASSERT_TRUE(pile->AddKarte(true, false, false, first, nullptr));
    ASSERT_TRUE(pile->AddKarte(true, false, false, second, first));
    EXPECT_EQ(Cards(*pile), (std::vector<std::shared_ptr<Karte>>{first, second}));
    EXPECT_TRUE(Cards(*game.Pile(L"G")).empty());
    EXPECT_EQ(lines.text, "");
}

TEST(PileCards, APairMoveTakesTheCardAndItsPartnerToAGoalThatExists)
{
    Game game;
    game.Read(PileCardsLevel(PileTest::Pyramid(L"P", L"PAIRS=\"1\"") + Column(L"B")));
    // No pile is named A in this level, so each pair has to end up on B, the goal that exists.
    game.Pile(L"P")->pairGoalPiles = {L"A", L"B"};
    const auto pile = game.Pile(L"P");
    Put(game, *pile, 28);
    std::vector<std::shared_ptr<Karte>> free;
    pile->GetFreeKarten(free);
    const auto partner = free.back();
    const auto played = game.Card(KartenWert::DAME);

    // With the pair move switched off the card stays out, for no layout has room.
    EXPECT_FALSE(pile->AddKarte(true, false, true, played, partner));
    EXPECT_EQ(played->GetStapel(), nullptr);

    // Three seeds repeat the move, so a result that hangs on the random draw would show. The free
    // cards are asked for anew in each round, as the last partner has left the pyramid.
    for (uint32_t seed : {1u, 2u, 3u})
    {
        DealRandom::Get().Seed(seed);
        // The first round plays the card refused above, which shows that the refusal left it fit
        // to be put again.
        const auto card = seed == 1 ? played : game.Card(KartenWert::DAME);
        std::vector<std::shared_ptr<Karte>> uncovered;
        pile->GetFreeKarten(uncovered);
        const auto onto = uncovered.back();
        ASSERT_TRUE(pile->AddKarte(true, false, false, card, onto)) << seed;
        const std::vector<std::shared_ptr<Karte>> goal = Cards(*game.Pile(L"B"));
        ASSERT_GE(goal.size(), 2u);
        EXPECT_EQ(goal[goal.size() - 2], card);
        EXPECT_EQ(goal.back(), onto) << "the uncovered card of the played-on place is the partner";
        EXPECT_EQ(card->GetStapel(), game.Pile(L"B"));
    }
    // 28 less three partners: the played cards went to B and took no place here.
    EXPECT_EQ(Cards(*pile).size(), 25u);
}

TEST(PileCards, AFailedPutAfterATakeLaysTheCardBackWithOneLine)
{
    TestSupport::DebugLines lines;
    Game game;
    game.Read(
        PileCardsLevel(Column(L"SRC", L"AUTO_FILL=\"1\"", L"<AUTO_FILL>\"|NOROOT|\" \"|T1|\" \"|T2|\"</AUTO_FILL>") +
                       L"<STAPEL NAME=\"NOROOT\"/>" + Column(L"T1") + Column(L"T2")));
    const auto source = game.Pile(L"SRC");
    Put(game, *source, 3);
    const std::vector<std::shared_ptr<Karte>> dealt = Cards(*source);

    // One card per empty target and update, always the uncovered one; the pile without a layout
    // refuses it, the card goes back, and the refusal is told once.
    source->Update(0.1f);
    EXPECT_EQ(lines.Count("refused card"), 1u) << lines.text;
    EXPECT_TRUE(lines.Has("NOROOT")) << lines.text;
    EXPECT_TRUE(lines.Has("\"SRC\"")) << lines.text;
    EXPECT_EQ(Cards(*game.Pile(L"T1")), std::vector<std::shared_ptr<Karte>>{dealt[2]});
    EXPECT_EQ(Cards(*game.Pile(L"T2")), std::vector<std::shared_ptr<Karte>>{dealt[1]});
    EXPECT_EQ(Cards(*source), std::vector<std::shared_ptr<Karte>>{dealt[0]});
    EXPECT_EQ(dealt[0]->GetAbove(), std::vector<std::shared_ptr<Karte>>{}) << "relinked";

    source->Update(0.1f);
    EXPECT_EQ(Cards(*source), std::vector<std::shared_ptr<Karte>>{dealt[0]}) << "no target is empty";
    // NOROOT still holds no card, yet the second update adds no second line.
    EXPECT_EQ(lines.Count("refused card"), 1u);

    // An emptied target gets the last card; then nothing is left to fill with.
    ASSERT_TRUE(game.Pile(L"T1")->RemoveKarte(true, dealt[2]));
    source->Update(0.1f);
    EXPECT_EQ(Cards(*game.Pile(L"T1")), std::vector<std::shared_ptr<Karte>>{dealt[0]});
    EXPECT_TRUE(Cards(*source).empty());
    ASSERT_TRUE(game.Pile(L"T1")->RemoveKarte(true, dealt[0]));
    source->Update(0.1f);
    EXPECT_TRUE(Cards(*game.Pile(L"T1")).empty());
}

TEST(PileCards, AMoveRefusedByAFullPileGoesBackOntoTheCardItLayOn)
{
    TestSupport::DebugLines lines;
    Game game;
    game.Read(
        PileCardsLevel(Column(L"SRC") + L"<STAPEL NAME=\"FULL\"><ANORDNUNG NAME=\"A\" MAX_CARDS=\"0\"/></STAPEL>"));
    const auto source = game.Pile(L"SRC");
    Put(game, *source, 3);
    const std::vector<std::shared_ptr<Karte>> dealt = Cards(*source);
    EXPECT_FALSE(source->MoveKarte(dealt[2], *game.Pile(L"FULL")));
    EXPECT_EQ(Cards(*source), dealt);
    // The order of the cards alone would not show a lost link, so the link down to dealt[1] is
    // checked by itself.
    EXPECT_EQ(dealt[2]->GetBelow(), std::vector<std::shared_ptr<Karte>>{dealt[1]});
    EXPECT_EQ(dealt[2]->GetStapel(), source);
    EXPECT_EQ(lines.Count("refused card"), 1u) << lines.text;
}

TEST(PileCards, ALayoutWaitsForItsDelayAndALaterCallReplacesIt)
{
    Game game;
    game.Read(PileCardsLevel(Column(L"P", L"MAX_ANZ_FILL_KARTEN=\"10\"") + Column(L"D")));
    const auto pile = game.Pile(L"P");
    const auto layout = pile->GetAnordnung(L"A");
    Put(game, *pile, 5);
    pile->Anordnen(1.0f, {}, 0.5f);
    pile->Update(0.3f);
    EXPECT_EQ(layout->fillRatio, 0.0f);
    // The new call replaces the pending 0.5 and counts from zero. If the 0.3 already passed
    // counted towards the new 0.2, the next update would lay the pile out; instead it waits
    // through 0.15 and runs at 0.25.
    pile->Anordnen(1.0f, {}, 0.2f);
    pile->Update(0.15f);
    EXPECT_EQ(layout->fillRatio, 0.0f);
    pile->Update(0.1f);
    // The ratio is the 5 cards over the pile's MAX_ANZ_FILL_KARTEN of 10.
    EXPECT_FLOAT_EQ(layout->fillRatio, 0.5f);
    pile->Update(1.0f);
    EXPECT_FLOAT_EQ(layout->fillRatio, 0.5f) << "once";

    const auto byDefault = game.Pile(L"D");
    Put(game, *byDefault, 5);
    byDefault->Anordnen(1.0f, {}, 0.0f);
    // Without the key the limit has to be huge: for 5 cards, a ratio under 1e-6 needs a limit of
    // more than 5 million.
    EXPECT_LT(byDefault->GetAnordnung(L"A")->fillRatio, 1e-6f);
}

TEST(PileCards, MovingThePileShiftsItsCardsAndKeepsTheirMoves)
{
    Game game;
    game.Read(PileCardsLevel(Column(L"P")));
    const auto pile = game.Pile(L"P");
    Put(game, *pile, 2);
    const auto card = Cards(*pile).front();
    card->SetPosition(cml::vector2f(100.0f, 0.0f), 1.0f, 0.0f);
    // One short step leaves the card between start and goal, as the two asserts demand; a card at
    // rest could not show that the shift keeps a running move.
    card->Update(0.001f);
    const cml::vector2f before = card->GetPosition(true);
    ASSERT_GT(before[0], 0.0f);
    ASSERT_LT(before[0], 100.0f);

    pile->SetPosition(pile->position);
    EXPECT_EQ(card->GetPosition(true), before) << "no difference, no change";
    pile->SetPosition(pile->position + cml::vector2f(10.0f, 20.0f));
    EXPECT_FLOAT_EQ(card->GetPosition(true)[0], before[0] + 10.0f);
    EXPECT_FLOAT_EQ(card->GetPosition(true)[1], before[1] + 20.0f);
    // With false the goal of the move is returned instead of the current place, and it shifts by
    // the same amount: 100 + 10 and 0 + 20.
    EXPECT_EQ(card->GetPosition(false), cml::vector2f(110.0f, 20.0f));
    EXPECT_FALSE(card->IsAtRest()) << "still on its way";

    pile->SetScale(2.0f);
    for (const auto& each : Cards(*pile))
        EXPECT_EQ(each->GetScale(true), 2.0f);
}

TEST(PileCards, TurningUpAtRandomFollowsTheRatioAndTheTopCardTurnsByItself)
{
    Game game;
    // The ratios 0 and 1 make the random turning certain. DECKE_TOPKARTE_AUF is off in these two
    // piles, because otherwise Update could turn the top card and NONE would not stay at 0.
    game.Read(PileCardsLevel(Column(L"NONE", L"MAKE_KARTEN_VISIBLE_VERH=\"0\" DECKE_TOPKARTE_AUF=\"0\"") +
                             Column(L"ALL", L"MAKE_KARTEN_VISIBLE_VERH=\"1\" DECKE_TOPKARTE_AUF=\"0\"") +
                             Column(L"TOP", L"CLICK_ON_VERDECKT=\"AUFDECKEN\"") +
                             Column(L"NOTOP", L"CLICK_ON_VERDECKT=\"AUFDECKEN MAKE_AUTOTIP\"")));
    const struct
    {
        const wchar_t* pile;
        size_t up;
    } cases[] = {{L"NONE", 0}, {L"ALL", 20}};
    for (const auto& c : cases)
    {
        const auto pile = game.Pile(c.pile);
        Put(game, *pile, 20);
        pile->MakeKartenVisible(1.0f);
        std::vector<std::shared_ptr<Karte>> up;
        pile->GetKarten(up, false, true);
        EXPECT_EQ(up.size(), c.up) << c.pile;
        pile->Update(0.1f);
        up.clear();
        pile->GetKarten(up, false, true);
        EXPECT_EQ(up.size(), c.up) << c.pile << ": no top card turns";
    }
    // One more flag beside AUFDECKEN is enough to stop the turning: the setting has to match as a
    // whole, and containing the flag does not suffice.
    for (const auto& [name, up] : {std::pair{L"TOP", 1u}, std::pair{L"NOTOP", 0u}})
    {
        const auto pile = game.Pile(name);
        Put(game, *pile, 3);
        pile->Update(0.1f);
        std::vector<std::shared_ptr<Karte>> turned;
        pile->GetKarten(turned, false, true);
        EXPECT_EQ(turned.size(), up) << "only exactly AUFDECKEN turns the top card";
    }
}
