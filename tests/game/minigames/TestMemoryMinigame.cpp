/*
 * Plays the memory game from generated XML and checks turning, matching, dealing and winning.
 * Memory joins places, cards and counters into a definition; the tests load it as M, click the K
 * windows and compare poses, counter texts, sounds and card states. Two cards form a pair when
 * each names the other as partner, and the number of such pairs decides when the game is won. A
 * mismatch leaves a pending pair that turns back after a delay or at the next click, so the order
 * of clicks matters.
 */
#include "CardsAndCupsFixture.h"

#include "game/minigames/MemoryMinigame.h"

#include <cstdlib>

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    using MemoryMinigame = CardsAndCupsFixture;

    // Each goal letter stands for a pose the tests look for: S at the start, D face down, U face
    // up, O taken away. A smaller n than the number of cards leaves cards without a place.
    std::wstring Places(const int& n)
    {
        std::wstring places;
        for (int p = 1; p <= n; ++p)
        {
            const std::wstring k = std::to_wstring(p);
            places += L"<PLACE NAME=\"P" + k + L"\" START_GOAL=\"S" + k + L"\" TURN_BACK_GOAL=\"D" + k +
                      L"\" SHOW_GOAL=\"U" + k + L"\" BLENDOUT_GOAL=\"O" + k + L"\"/>";
        }
        return places;
    }

    // A card on window K<n> with its partners.
    std::wstring Card(const int& n, const std::wstring& partners)
    {
        return L"<CARD NAME=\"M" + std::to_wstring(n) + L"\" GUI=\"K" + std::to_wstring(n) + L"\">" + partners +
               L"</CARD>";
    }

    const std::wstring kMemorySounds = L"<SOUND_TO_PLAY NAME=\"FLIP\"><SOUNDS>\"|FLIP|\"</SOUNDS></SOUND_TO_PLAY>"
                                       L"<SOUND_TO_PLAY NAME=\"BACK\"><SOUNDS>\"|BACK|\"</SOUNDS></SOUND_TO_PLAY>"
                                       L"<SOUND_TO_PLAY NAME=\"MATCH\"><SOUNDS>\"|MATCH|\"</SOUNDS></SOUND_TO_PLAY>";

    // The two timers are set to different values, 0.8 and 1.2, so that a delay read from a window
    // tells which of them was used.
    std::wstring Memory(const std::wstring& cards, const int& places = 6, const std::wstring& attributes = L"")
    {
        return kMemorySounds +
               L"<GAME_PARAMS BLEND_OUT_TIMER=\"0.8\" BLEND_BACK_TIMER=\"1.2\" SOUND_AUFDECK=\"FLIP\" "
               L"SOUND_ABDECK=\"BACK\" SOUND_MATCH=\"MATCH\" " +
               attributes + L">" + Places(places) + cards +
               L"<DONE_COUNT>\"|C1|\"</DONE_COUNT><TODO_COUNT>\"|C2|\"</TODO_COUNT></GAME_PARAMS>";
    }

    // Three pairs: 1-2, 3-4, 5-6.
    const std::wstring kThreePairs = Card(1, L"\"|M2|\"") + Card(2, L"\"|M1|\"") + Card(3, L"\"|M4|\"") +
                                     Card(4, L"\"|M3|\"") + Card(5, L"\"|M6|\"") + Card(6, L"\"|M5|\"");

    Minigames::MemoryMinigame& AsMemory(const std::shared_ptr<Minigames::Minigame>& minigame)
    {
        return dynamic_cast<Minigames::MemoryMinigame&>(*minigame);
    }
}

TEST_F(MemoryMinigame, CardsStartShownTurnDownAfterTheStartTimerAndPairsAreTakenByMutualPartners)
{
    LoadKinds(Definition(L"MEMORY", L"M", Memory(kThreePairs)));
    Play(L"M");
    auto& kind = AsMemory(Get(L"M"));
    for (int n = 1; n <= 6; ++n)
    {
        EXPECT_EQ(Pose(CardWindow(n)), L"D") << "face down after the start delay, card " << n;
        // Cards are numbered from one in their names but stored from zero, in the order of the
        // definition.
        EXPECT_EQ(kind.cards[size_t(n - 1)]->state, 1);
    }
    EXPECT_EQ(Value(1), L"=0");
    EXPECT_EQ(Value(2), L"=3");
    Click(L"K1");
    EXPECT_EQ(Pose(CardWindow(1)), L"U");
    Click(L"K1");
    EXPECT_EQ(kind.openCard, kind.cards[0]) << "the open card clicked again stays open";
    Click(L"K2");
    // Pose already gives O although the blend-out is still to come: it tells where the queued
    // blends will leave the window.
    EXPECT_EQ(Pose(CardWindow(1)), L"O");
    EXPECT_EQ(Pose(CardWindow(2)), L"O");
    EXPECT_EQ(Value(1), L"=1");
    EXPECT_EQ(Value(2), L"=2");
    // Three clicks but two flips: the second click on K1 turned nothing and made no sound.
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"FLIP", L"FLIP", L"MATCH"}));
    const auto match = sound->waves.back();
    EXPECT_EQ(match->playCalls, 0) << "the match sound waits for the blend-out";
    EXPECT_TRUE(match->HasPendingStart());
    EXPECT_EQ(kind.runningSounds.size(), 1u) << "kept, so that the end stops it";
    Click(L"K1");
    EXPECT_EQ(Sounds().size(), 3u) << "a taken card does nothing";
    // The second pair goes, then card 5 is open alone. The game has to go on until K6 completes
    // the third pair.
    Click(L"K3");
    Click(L"K4");
    Click(L"K5");
    EXPECT_EQ(Get(L"M")->state, MinigameState::PLAYING);
    Click(L"K6");
    EXPECT_EQ(Get(L"M")->state, MinigameState::ENDED);
    EXPECT_EQ(Get(L"M")->result, GameResult::SUCCESS);
}

TEST_F(MemoryMinigame, AMismatchTurnsBackLaterOrFastAtTheNextClickWhereverItLands)
{
    // The partners run 1 to 2, 2 to 3, 3 to 2 and 4 to 1. Cards 2 and 3 are the one mutual pair,
    // so the game is won with cards 1 and 4 still lying there.
    LoadKinds(
        Definition(L"MEMORY", L"M",
                   Memory(Card(1, L"\"|M2|\"") + Card(2, L"\"|M3|\"") + Card(3, L"\"|M2|\"") + Card(4, L"\"|M1|\""))));
    Play(L"M");
    auto& kind = AsMemory(Get(L"M"));
    EXPECT_EQ(Value(2), L"=1") << "only 2 and 3 name each other; 1 and 4 name partners that do not";
    // Card 1 names card 2, but card 2 names card 3, so a partner named on one side only is a
    // mismatch.
    Click(L"K1");
    Click(L"K2");
    EXPECT_EQ(Pose(CardWindow(1)), L"D") << "{M2} and {M3} do not match: both turn back after BLEND_BACK_TIMER";
    ASSERT_EQ(CardWindow(1)->GetDelayedRequests().size(), 1u);
    EXPECT_FLOAT_EQ(CardWindow(1)->GetDelayedRequests()[0].delay, 1.2f);
    EXPECT_EQ(Sounds().back(), L"BACK");
    ASSERT_TRUE(kind.pendingPair[0]);
    // This click does two things in order: it ends the wait of cards 1 and 2, replacing their
    // delayed blend by a fast one, and then opens card 3 as usual.
    Click(L"K3");
    EXPECT_FALSE(kind.pendingPair[0]) << "the next click turns the pending pair back";
    EXPECT_TRUE(CardWindow(1)->GetDelayedRequests().empty());
    EXPECT_FLOAT_EQ(CardWindow(1)->GetRunningRequest().speedMultiplier, 3.0f) << "at BLEND_BACK_SPEED_FAST";
    EXPECT_EQ(Pose(CardWindow(2)), L"D");
    EXPECT_EQ(Pose(CardWindow(3)), L"U") << "then the third card turns up";
    // Card 3 is open, so taking card 2 completes the mutual pair and with it the game.
    Click(L"K2");
    EXPECT_EQ(Pose(CardWindow(2)), L"O") << "the turned-back card is face down again and takes the click";
    EXPECT_EQ(Get(L"M")->state, MinigameState::ENDED) << "the odd cards never count";
    EXPECT_EQ(Value(2), L"=0");
    EXPECT_EQ(Value(1), L"=1");
}

TEST_F(MemoryMinigame, EveryStartDealsThePlacesAnewWithTheProcessGenerator)
{
    LoadKinds(Definition(L"MEMORY", L"M", Memory(kThreePairs)));
    // Joins the place names in card order, for example P3P1P6P2P5P4, so two deals can be compared
    // as strings.
    const auto deal = [this]() {
        std::wstring order;
        for (const auto& card : AsMemory(Get(L"M")).cards)
            order += card->place->GetName();
        return order;
    };
    std::srand(1);
    Play(L"M");
    const std::wstring first = deal();
    std::srand(1);
    ASSERT_TRUE(Get(L"M")->restart(Get(L"M")->gameWindow, Get(L"M")->guiWindow));
    EXPECT_EQ(deal(), first) << "the same seed deals the same";
    bool other = false;
    // Up to ten seeds are tried because a single other seed could happen to deal the same order.
    for (unsigned seed = 2; seed < 12 && !other; ++seed)
    {
        std::srand(seed);
        ASSERT_TRUE(Get(L"M")->restart(Get(L"M")->gameWindow, Get(L"M")->guiWindow));
        other = deal() != first;
    }
    EXPECT_TRUE(other) << "another seed deals another order";
    // Six cards with two-character place names make 12 characters.
    EXPECT_EQ(first.size(), 12u) << "every card has a place of its own";
}

TEST_F(MemoryMinigame, CardsBeyondThePlacesAreRefusedAndTheGameCanBeWon)
{
    // Four places for six cards: cards 5 and 6 are left out already at loading, and the pairs 1-2
    // and 3-4 remain to be won.
    LoadKinds(Definition(L"MEMORY", L"M", Memory(kThreePairs, 4)));
    auto& kind = AsMemory(Get(L"M"));
    EXPECT_EQ(kind.cards.size(), 4u);
    Play(L"M");
    Click(L"K1");
    Click(L"K2");
    Click(L"K3");
    Click(L"K4");
    EXPECT_EQ(Get(L"M")->state, MinigameState::ENDED);
    EXPECT_EQ(Get(L"M")->result, GameResult::SUCCESS);
}

TEST_F(MemoryMinigame, AGameWithoutPairsIsWonAtTheSecondCard)
{
    // Card 1 names nobody and card 2 names card 1, so there is no mutual pair to find. The win is
    // not given at the start or at the first card, but when a second card is turned.
    LoadKinds(Definition(L"MEMORY", L"M", Memory(Card(1, L"") + Card(2, L"\"|M1|\""))));
    Play(L"M");
    Click(L"K1");
    EXPECT_EQ(Get(L"M")->state, MinigameState::PLAYING);
    Click(L"K2");
    EXPECT_EQ(Get(L"M")->state, MinigameState::ENDED);
    EXPECT_EQ(Get(L"M")->result, GameResult::SUCCESS);
}
