/*
 * Plays the shell game from generated XML and checks how its rounds are shown, mixed, judged and
 * scored. String helpers assemble places, cups, rounds, sounds and counter windows into one
 * definition, which Start loads under the name H and starts. From there time passes through Step,
 * picks are clicks on the K windows, and results are read from the minigame's fields, the queued
 * blends of the card windows, the sounds and the counter texts. Clicks count once the mixing and
 * the pause after the last pick are over, so Pick runs UntilChoosing first.
 */
#include "CardsAndCupsFixture.h"

#include "game/minigames/HuetchenMinigame.h"

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    using HuetchenMinigame = CardsAndCupsFixture;

    // The goal names are a letter for the role and the place number, so Place(2) gives S2, U2 and
    // E2. The tests compare just the letter, because the mixing decides at which place a cup ends
    // up.
    std::wstring Place(const int& k, const bool& withEnd = true)
    {
        const std::wstring n = std::to_wstring(k);
        return L"<PLACE NAME=\"P" + n + L"\" START_GOAL=\"S" + n + L"\" TURN_BACK_GOAL=\"U" + n + L"\"" +
               (withEnd ? L" START_GOAL_END=\"E" + n + L"\"" : L"") + L"/>";
    }

    // The window name repeats the card number, so a click on K2 picks the second cup wherever the
    // swaps have moved it.
    std::wstring Cup(const int& k, const bool& goal = false)
    {
        return L"<CARD NAME=\"H" + std::to_wstring(k) + L"\" GUI=\"K" + std::to_wstring(k) + L"\" IS_GOAL=\"" +
               (goal ? L"1" : L"0") + L"\"/>";
    }

    const std::wstring kHuetchenSounds = L"<SOUND_TO_PLAY NAME=\"MIX\"><SOUNDS>\"|SLIDE|\"</SOUNDS></SOUND_TO_PLAY>"
                                         L"<SOUND_TO_PLAY NAME=\"RIGHT\"><SOUNDS>\"|RIGHT|\"</SOUNDS></SOUND_TO_PLAY>"
                                         L"<SOUND_TO_PLAY NAME=\"WRONG\"><SOUNDS>\"|WRONG|\"</SOUNDS></SOUND_TO_PLAY>";

    // C1 to C4 take wins, losses, rounds and round number in that order; the tests read the wins
    // as Value(1) and the round number as Value(4).
    const std::wstring kCounters = L"<WIN_COUNT>\"|C1|\"</WIN_COUNT><LOSE_COUNT>\"|C2|\"</LOSE_COUNT>"
                                   L"<ROUNDS_COUNT>\"|C3|\"</ROUNDS_COUNT><ROUND_NR>\"|C4|\"</ROUND_NR>";

    // Three places, the cups given, and the rounds.
    std::wstring Shells(const std::wstring& attributes, const std::wstring& cups, const std::wstring& rounds)
    {
        return kHuetchenSounds +
               L"<GAME_PARAMS SOUND_ON_MIX=\"MIX\" SOUND_ON_RIGHT=\"RIGHT\" SOUND_ON_FAIL=\"WRONG\" " + attributes +
               L">" + Place(1) + Place(2) + Place(3) + cups + rounds + kCounters + L"</GAME_PARAMS>";
    }

    // Cup 1 is the single goal cup, which is what makes K1 the right and K2 a wrong pick in Pick.
    const std::wstring kThreeCups = Cup(1, true) + Cup(2) + Cup(3);
    const std::wstring kThreeRounds = L"<ROUND MOVES=\"2\" SPEED=\"4\"/><ROUND MOVES=\"3\"/><ROUND MOVES=\"1\"/>";

    // The cast to a reference throws std::bad_cast if the definition made another kind of
    // minigame, so a test stops there instead of reading wrong fields.
    Minigames::HuetchenMinigame& AsHuetchen(const std::shared_ptr<Minigames::Minigame>& minigame)
    {
        return dynamic_cast<Minigames::HuetchenMinigame&>(*minigame);
    }
}

class HuetchenRounds : public HuetchenMinigame
{
protected:
    // The returned reference does not keep the minigame alive. After a manager reset it must not
    // be used; call Start again.
    Minigames::HuetchenMinigame& Start(const std::wstring& attributes, const std::wstring& cups = kThreeCups,
                                       const std::wstring& rounds = kThreeRounds)
    {
        LoadKinds(Definition(L"HUETCHEN", L"H", Shells(attributes, cups, rounds)));
        Play(L"H");
        return AsHuetchen(Get(L"H"));
    }

    // Frames until a click is judged (or the game ended).
    void UntilChoosing()
    {
        auto& kind = AsHuetchen(Get(L"H"));
        // The cap of 2000 frames of 0.05 s, 100 s of play, keeps a mixing that does not end from
        // hanging the test. Reaching it is not reported here; the caller's expectations then fail.
        for (int frame = 0; frame < 2000 && Get(L"H")->state == MinigameState::PLAYING; ++frame)
        {
            Step(0.05);
            // Both countdowns must have run out: mixTimeLeft covers showing and swapping,
            // stepTimeLeft the pause after a pick. Since the check follows Step, at least one
            // frame passes even when a click would already count.
            if (kind.mixTimeLeft <= 0.0f && kind.stepTimeLeft <= 0.0f)
                return;
        }
    }

    // The window of the goal cup or of the first other one.
    void Pick(const bool& right)
    {
        UntilChoosing();
        Click(right ? L"K1" : L"K2");
    }
};

TEST_F(HuetchenRounds, RoundZeroPlacesAtOnceShowsTheGoalCupsThenSwapsAndIgnoresClicksWhileMixing)
{
    auto& kind = Start(L"", kThreeCups, L"<ROUND/>");
    // One short frame lets the round queue its blends while leaving the delays within the 0.02 s
    // tolerance used below.
    Step(0.01);
    const auto goal = CardWindow(1);
    const auto& queued = goal->GetDelayedRequests();
    ASSERT_GE(queued.size(), 2u);
    EXPECT_EQ(queued[0].goalName.substr(0, 1), L"U") << "the goal cup lifts";
    EXPECT_FLOAT_EQ(queued[0].speedMultiplier, 2.0f);
    EXPECT_NEAR(queued[0].delay, 0.5f, 0.02f) << "half a second after the cups came to rest at once";
    EXPECT_EQ(queued[1].goalName.substr(0, 1), L"S") << "and is put down";
    // The lift is due at about 0.5 s and the put-down 3 s later, at about 3.5 s. The swap follows
    // that, which is why mixTimeLeft must exceed 3.5 below.
    EXPECT_NEAR(queued[1].delay - queued[0].delay, 1.0f + 2.0f, 0.02f) << "SHOW_CARD_DURATION after the lift";
    for (const int other : {2, 3})
        for (const auto& request : CardWindow(other)->GetDelayedRequests())
            EXPECT_NE(request.goalName[0], L'U') << "only the goal cup is shown";
    // All three windows are searched because the test does not fix which two cups are swapped.
    bool swapAtTen = false;
    for (int n = 1; n <= 3; ++n)
        for (const auto& request : CardWindow(n)->GetDelayedRequests())
            swapAtTen = swapAtTen || request.speedMultiplier == 10.0f;
    EXPECT_TRUE(swapAtTen) << "one swap at the default speed";
    EXPECT_EQ(Pose(CardWindow(2)), L"E") << "the mixing ends on START_GOAL_END";
    EXPECT_GT(kind.mixTimeLeft, 3.5f);
    Click(L"K1");
    EXPECT_EQ(kind.wins, 0u) << "a click while mixing is ignored";
    UntilChoosing();
    Click(L"K1");
    EXPECT_EQ(kind.wins, 1u);
    EXPECT_EQ(Sounds().back(), L"RIGHT");
    EXPECT_EQ(Pose(goal), L"U") << "the picked cup lifts";
    // K2 is a wrong cup, so if this click were judged it would show up as a loss.
    Click(L"K2");
    EXPECT_EQ(kind.losses, 0u) << "a click in the pause after a pick is ignored";
    EXPECT_EQ(Value(1), L"=1");
    for (int frame = 0; frame < 200 && Get(L"H")->state == MinigameState::PLAYING; ++frame)
        Step(0.05);
    EXPECT_EQ(Get(L"H")->result, GameResult::SUCCESS);
}

TEST_F(HuetchenRounds, AWrongCupCountsRepeatsOrRestartsAsConfigured)
{
    struct Case
    {
        const wchar_t* attributes;
        uint32_t round;
        uint32_t wins;
        uint32_t losses;
    };
    // Each case wins round 0 and loses round 1. Without attributes the loss counts and play moves
    // to index 2; repeating the round stays at 1 and drops the loss; restarting all clears
    // everything and, as the last case shows, takes precedence.
    const Case cases[] = {
        {L"", 2, 1, 1},
        {L"RESTART_ROUND_AFTER_FAILURE=\"1\"", 1, 1, 0},
        {L"RESTART_ALL_AFTER_FAILURE=\"1\"", 0, 0, 0},
        {L"RESTART_ALL_AFTER_FAILURE=\"1\" RESTART_ROUND_AFTER_FAILURE=\"1\"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.attributes, c.attributes + wcslen(c.attributes)));
        // With MIX_AFTER_ROUND off a won round leads straight to the next swaps, so showGoalAgain
        // below has to come from the loss.
        auto& kind = Start(std::wstring(L"MIX_AFTER_ROUND=\"0\" ") + c.attributes);
        Pick(true);
        Pick(false);
        EXPECT_EQ(kind.roundIndex, c.round);
        EXPECT_EQ(kind.wins, c.wins);
        EXPECT_EQ(kind.losses, c.losses);
        EXPECT_TRUE(kind.showGoalAgain);
        UntilChoosing();
        // The text counts rounds from one while roundIndex counts from zero: index 2 shows as
        // "=3".
        EXPECT_EQ(Value(4), L"=" + std::to_wstring(c.round + 1));
        manager->EndMinigame(GameResult::CANCEL);
        manager.reset();
    }
}

TEST_F(HuetchenRounds, ALostRoundShowsTheGoalAgainEvenWithoutMixingAfterRounds)
{
    auto& kind = Start(L"MIX_AFTER_ROUND=\"0\" RESTART_ROUND_AFTER_FAILURE=\"1\"");
    Pick(true);
    // Looks for a queued lift of the goal cup, the sign that a round begins by showing it.
    const auto lifts = [this]() {
        for (const auto& request : CardWindow(1)->GetDelayedRequests())
            if (request.goalName[0] == L'U')
                return true;
        return false;
    };
    // The next round's blends are looked at once the pause after the pick has dropped below zero;
    // before that the queue says nothing about the new round.
    for (int frame = 0; frame < 200 && kind.stepTimeLeft >= 0.0f; ++frame)
        Step(0.05);
    EXPECT_FALSE(lifts()) << "after a won round the next one swaps right away";
    Pick(false);
    for (int frame = 0; frame < 200 && kind.stepTimeLeft >= 0.0f; ++frame)
        Step(0.05);
    EXPECT_TRUE(lifts()) << "the repeated round shows the goal cup first";
    EXPECT_EQ(kind.roundIndex, 1u);
}

TEST_F(HuetchenRounds, MoreLossesThanWinsFailAndRoundNrStopsAtTheRounds)
{
    struct Case
    {
        std::vector<bool> picks;
        const wchar_t* rounds;
        GameResult::Enumeration result;
    };
    // One win against two losses fails and two against one succeeds. The last case is a tie, one
    // to one, and still succeeds, so failing takes strictly more losses than wins.
    const Case cases[] = {
        {{true, false, false}, L"<ROUND/><ROUND/><ROUND/>", GameResult::FAIL},
        {{true, true, false}, L"<ROUND/><ROUND/><ROUND/>", GameResult::SUCCESS},
        {{false, true}, L"<ROUND/><ROUND/>", GameResult::SUCCESS},
    };
    for (const Case& c : cases)
    {
        auto& kind = Start(L"", kThreeCups, c.rounds);
        for (const bool right : c.picks)
            Pick(right);
        // Every case has as many picks as rounds, so after the last pick a plain index plus one
        // would read 4 of 3; the text has to stay at 3.
        EXPECT_EQ(Value(4), L"=" + std::to_wstring(c.picks.size())) << "ROUND_NR never passes the rounds";
        for (int frame = 0; frame < 200 && Get(L"H")->state == MinigameState::PLAYING; ++frame)
            Step(0.05);
        EXPECT_EQ(Get(L"H")->result, c.result) << kind.wins << " wins, " << kind.losses << " losses";
        manager->EndMinigame(GameResult::CANCEL);
        manager.reset();
    }
}

TEST_F(HuetchenRounds, EitherOfTwoGoalCupsWinsAndAPlaceWithoutEndRestsOnItsStart)
{
    LoadKinds(Definition(L"HUETCHEN", L"H",
                         kHuetchenSounds + L"<GAME_PARAMS>" + Place(1, false) + Place(2, false) + Place(3, false) +
                             Cup(1, true) + Cup(2, true) + Cup(3) + L"<ROUND/><ROUND/>" + kCounters +
                             L"</GAME_PARAMS>"));
    Play(L"H");
    auto& kind = AsHuetchen(Get(L"H"));
    Step(0.01);
    EXPECT_EQ(Pose(CardWindow(3)), L"S");
    UntilChoosing();
    // Pick is not used here: its wrong choice is K2, which is a goal cup in this definition.
    Click(L"K2");
    EXPECT_EQ(kind.wins, 1u);
    UntilChoosing();
    Click(L"K1");
    EXPECT_EQ(kind.wins, 2u);
}

TEST_F(HuetchenRounds, ACupWithoutAPlaceIsRefusedAndTheOthersPlay)
{
    // Shells always makes three places, so the fourth cup finds none and is left out without
    // spoiling the rest.
    auto& kind = Start(L"", kThreeCups + Cup(4), L"<ROUND/>");
    EXPECT_EQ(kind.cards.size(), 3u);
    Pick(true);
    EXPECT_EQ(kind.wins, 1u);
}

TEST_F(HuetchenRounds, FewerThanThreeCupsOrNoRoundsWinAtTheFirstRound)
{
    // Both pairs must have the same type for the braced list to be deduced, hence the explicit
    // wstring around the rounds.
    for (const auto& [cups, rounds] :
         {std::pair{Cup(1, true) + Cup(2), std::wstring(L"<ROUND/>")}, std::pair{kThreeCups, std::wstring()}})
    {
        LoadKinds(Definition(L"HUETCHEN", L"H", Shells(L"", cups, rounds)));
        ASSERT_TRUE(manager->StartMinigame(L"H"));
        Step(1.5);
        EXPECT_EQ(Get(L"H")->state, MinigameState::ENDED) << "at the first frame of play";
        EXPECT_EQ(Get(L"H")->result, GameResult::SUCCESS);
        manager->EndMinigame(GameResult::CANCEL);
        manager.reset();
    }
}

TEST_F(HuetchenRounds, ARoundWithoutMovesEndsItsMixingOnceTheGoalWasShown)
{
    auto& kind = Start(L"", kThreeCups, L"<ROUND MOVES=\"0\"/>");
    // Showing the goal cup counts as mixing time too, so the countdown is above zero even with no
    // swap to make.
    EXPECT_GT(kind.mixTimeLeft, 0.0f);
    Pick(true);
    EXPECT_EQ(kind.wins, 1u);
}

TEST_F(HuetchenRounds, PausingHoldsTheCupsBlendsWhileTheCountdownsRun)
{
    auto& kind = Start(L"", kThreeCups, L"<ROUND MOVES=\"3\"/>");
    Step(0.01);
    const float mixing = kind.mixTimeLeft;
    const float queued = CardWindow(1)->GetDelayedRequests().front().delay;
    kind.SetPaused(true);
    Step(0.5);
    EXPECT_TRUE(CardWindow(1)->IsBlendingPaused());
    // Half a second has passed, yet the delay is the same as before, while mixTimeLeft has gone
    // down.
    EXPECT_FLOAT_EQ(CardWindow(1)->GetDelayedRequests().front().delay, queued) << "the queued blends wait";
    EXPECT_LT(kind.mixTimeLeft, mixing) << "the game's own countdown runs on";
    kind.SetPaused(false);
    EXPECT_FALSE(CardWindow(2)->IsBlendingPaused());
}
