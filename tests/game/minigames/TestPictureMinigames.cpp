/*
 * Plays two kinds of picture minigame by clicking windows: one where pairs of differences are
 * found, and one where parts are turned through a list of states until each stands at its goal.
 * The helpers build the definitions as text. A test then loads and plays them, clicks, and reads
 * window goals, counter text, sounds and the minigame's state. Tests that loop over cases end each
 * minigame before the next, since the manager runs only one at a time.
 */
#include "MinigameFixture.h"

#include "game/minigames/DrehMinigame.h"
#include "game/minigames/UnterschiedeMinigame.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    using UnterschiedeMinigame = MinigameFixture;
    using DrehMinigame = MinigameFixture;

    // The attributes are pasted into the tag as they are, so callers escape the quotes themselves.
    std::wstring Params(const std::wstring& attributes, const std::wstring& inner)
    {
        return L"<GAME_PARAMS " + attributes + L">" + inner + L"</GAME_PARAMS>";
    }

    // Three differences: A with B, C with PIC, and one whose second window is not in the picture.
    const std::wstring kPairs = L"<PAIR>\"|A|\"\"|B|\"</PAIR><PAIR>\"|C|\"\"|PIC|\"\"|A|\"</PAIR>"
                                L"<PAIR>\"|C|\"</PAIR><PAIR>\"|A|\"\"|NOWHERE|\"</PAIR>";

    // The window name serves as the part's name too, unless the attributes name another window
    // with GUI_GOAL. Without inner text the part has no list of states and gets the default ones.
    std::wstring Part(const std::wstring& window, const std::wstring& attributes = L"", const std::wstring& inner = L"")
    {
        return L"<DREH_OBJECT NAME=\"" + window + L"\" " + attributes + L">" + inner + L"</DREH_OBJECT>";
    }

    // The position in this list is the state's number, 0 for ANI_AN up to 3 for DEFAULT. The names
    // array in the stepping test has to keep the same order.
    const std::wstring kFourStates =
        L"<GOALS_TO_FIND>\"|ANI_AN|\"\"|ANI_AUS|\"\"|ANI_X|\"\"|DEFAULT|\"</GOALS_TO_FIND>";
}

TEST_F(UnterschiedeMinigame, PairsNeedTwoNamesAndEitherSideFindsADifferenceOnce)
{
    Load(GameOfType(L"UNTERSCHIEDE", L"U", L"",
                    L"<SOUND_TO_PLAY NAME=\"A\"><SOUNDS>\"|FROM_A|\"</SOUNDS></SOUND_TO_PLAY>"
                    L"<SOUND_TO_PLAY NAME=\"B\"><SOUNDS>\"|FROM_B|\"</SOUNDS></SOUND_TO_PLAY>"
                    L"<SOUND_TO_PLAY NAME=\"FOUND\"><SOUNDS>\"|DING|\"</SOUNDS></SOUND_TO_PLAY>" +
                        Params(L"BLEND_GOAL=\"ANI_X\" SOUND=\"FOUND\" GUI_COUNTER=\"COUNT_TEXT\"", kPairs)));
    const auto* kind = dynamic_cast<Minigames::UnterschiedeMinigame*>(Get(L"U").get());
    ASSERT_TRUE(kind);
    ASSERT_EQ(kind->pairs.size(), 3u) << "the one-name pair is skipped";
    EXPECT_EQ(kind->pairs[1].second, L"PIC") << "a third name is ignored";
    Play(L"U");
    const auto text = Below(Get(L"U")->guiWindow, L"COUNT_TEXT");
    EXPECT_EQ(Shown(text), L"2/3") << "a pair whose window is missing counts in the total but is never open";
    // Clicks the second window of the pair, yet both windows must change.
    Click(L"B");
    EXPECT_EQ(GoalOf(Below(Get(L"U")->gameWindow, L"A")), L"ANI_X");
    EXPECT_EQ(GoalOf(Below(Get(L"U")->gameWindow, L"B")), L"ANI_X");
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"FROM_B", L"DING"})) << "window A's name plays no sound";
    EXPECT_EQ(Shown(text), L"1/3");
    // A also belongs to the pair with NOWHERE, so this shows too that such a pair cannot be found
    // through the one window that exists.
    Click(L"A");
    Click(L"B");
    EXPECT_EQ(Shown(text), L"1/3") << "a found difference is not found again";
    EXPECT_EQ(Sounds().size(), 2u);
    EXPECT_EQ(Get(L"U")->state, MinigameState::PLAYING);
    // The pair with NOWHERE does not stand in the way of winning: no open pair is left, and the
    // minigame ends within the click.
    Click(L"PIC");
    EXPECT_EQ(Shown(text), L"0/3");
    EXPECT_EQ(Get(L"U")->state, MinigameState::ENDED) << "the last open pair wins";
    EXPECT_EQ(Get(L"U")->result, GameResult::SUCCESS);
}

TEST_F(UnterschiedeMinigame, TheCounterShowsOpenOrFoundDifferencesOfTheTotal)
{
    struct Case
    {
        const wchar_t* attributes;
        const wchar_t* pairs;
        const wchar_t* atStart;
        const wchar_t* afterOne;
    };
    // The first and third pair share the same two windows, yet one click on A finds only one of
    // them: 3/3 becomes 2/3.
    const std::wstring three = L"<PAIR>\"|A|\"\"|B|\"</PAIR><PAIR>\"|C|\"\"|PIC|\"</PAIR><PAIR>\"|B|\"\"|A|\"</PAIR>";
    const std::wstring leftOut = L"<PAIR>\"|A|\"\"|B|\"</PAIR><PAIR>\"|C|\"\"|PIC|\"</PAIR><PAIR>\"|X|\"\"|Y|\"</PAIR>";
    const Case cases[] = {
        {L"", three.c_str(), L"3/3", L"2/3"},
        {L"REVERSE_COUNTER=\"1\"", three.c_str(), L"0/3", L"1/3"},
        {L"", leftOut.c_str(), L"2/3", L"1/3"},
        {L"REVERSE_COUNTER=\"1\"", leftOut.c_str(), L"1/3", L"2/3"},
    };
    for (const Case& c : cases)
    {
        // The case's index makes the name unique, U0 to U3. All cases load into the same manager,
        // which drops a second minigame of a name.
        const std::wstring name = L"U" + std::to_wstring(&c - cases);
        Load(GameOfType(L"UNTERSCHIEDE", name, L"",
                        Params(L"GUI_COUNTER=\"COUNT_TEXT\" " + std::wstring(c.attributes), c.pairs)));
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        Play(name);
        const auto text = Below(Get(name)->guiWindow, L"COUNT_TEXT");
        EXPECT_EQ(Shown(text), c.atStart);
        Click(L"A");
        EXPECT_EQ(Shown(text), c.afterOne);
        // Frees the manager for the next case, as a start is refused while another minigame runs.
        manager->EndMinigame(GameResult::CANCEL);
        Step(0.1);
    }
}

TEST_F(DrehMinigame, WithDefaultStatesAClickTurnsAPartOnAndASecondBack)
{
    // Neither part lists states or a goal, so both use the defaults: they start at ANI_AN and are
    // done at ANI_AUS.
    Load(GameOfType(L"DREHBILD", L"D", L"",
                    L"<SOUND_TO_PLAY NAME=\"TURN\"><SOUNDS>\"|CLACK|\"</SOUNDS></SOUND_TO_PLAY>"
                    L"<USER_COUNTER NAME=\"DONE\" SET_TEXT=\"1\"><WINDOWS>\"|VALUE|\"</WINDOWS></USER_COUNTER>" +
                        Params(L"", Part(L"A", L"SOUND_ON_CLICK=\"TURN\"") + Part(L"P2", L"GUI_GOAL=\"B\"") +
                                        L"<DONE_COUNT>\"|DONE|\"</DONE_COUNT>")));
    Play(L"D");
    const auto a = Below(Get(L"D")->gameWindow, L"A");
    const auto value = Below(Get(L"D")->guiWindow, L"VALUE");
    EXPECT_EQ(GoalOf(a), L"ANI_AN");
    EXPECT_EQ(GoalOf(Below(Get(L"D")->gameWindow, L"B")), L"ANI_AN") << "GUI_GOAL names the part's window";
    EXPECT_EQ(Shown(value), L"=0");
    Click(L"A");
    EXPECT_EQ(GoalOf(a), L"ANI_AUS");
    EXPECT_EQ(Shown(value), L"=1");
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"CLACK"}));
    // With two states the second click wraps round to the first, which also takes the part out of
    // the done count.
    Click(L"A");
    EXPECT_EQ(GoalOf(a), L"ANI_AN");
    EXPECT_EQ(Shown(value), L"=0");
    Click(L"A");
    Click(L"C");
    EXPECT_EQ(Get(L"D")->state, MinigameState::PLAYING) << "a window of no part changes nothing";
    Click(L"B");
    EXPECT_EQ(Get(L"D")->state, MinigameState::ENDED);
    EXPECT_EQ(Get(L"D")->result, GameResult::SUCCESS);
}

TEST_F(DrehMinigame, StepsWrapHoldOrGoForwardAsThePartSays)
{
    // A left click steps forward and a right click back. From 0 a right click wraps to 3, while
    // MODULO="0" holds it at 0, and RIGHT_CLICK_UNDO="0" makes the right click go forward, from 1
    // to 2.
    struct Case
    {
        const wchar_t* attributes;
        int32_t from;
        bool right;
        int32_t to;
    };
    const Case cases[] = {
        {L"", 0, true, 3},
        {L"", 3, false, 0},
        {L"MODULO=\"0\"", 3, false, 3},
        {L"MODULO=\"0\"", 0, true, 0},
        {L"MODULO=\"0\"", 2, true, 1},
        {L"RIGHT_CLICK_UNDO=\"0\"", 1, true, 2},
    };
    const wchar_t* names[] = {L"ANI_AN", L"ANI_AUS", L"ANI_X", L"DEFAULT"};
    for (const Case& c : cases)
    {
        const std::wstring name = L"D" + std::to_wstring(&c - cases);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        // B is never clicked, so the minigame keeps playing when A lands on its goal 1, as in the
        // step from 2 to 1.
        Load(
            GameOfType(L"DREHBILD", name, L"",
                       Params(L"", Part(L"A", L"GOAL=\"1\" " + std::wstring(c.attributes), kFourStates) + Part(L"B"))));
        Play(name);
        auto* kind = dynamic_cast<Minigames::DrehMinigame*>(Get(name).get());
        ASSERT_TRUE(kind);
        // Set after the start, because the start chooses a state itself and would overwrite it.
        kind->parts[0]->currentState = c.from;
        Click(L"A", c.right);
        EXPECT_EQ(kind->parts[0]->currentState, c.to);
        EXPECT_EQ(GoalOf(Below(Get(name)->gameWindow, L"A")), names[c.to]);
        manager->EndMinigame(GameResult::CANCEL);
        Step(0.1);
    }
}

TEST_F(DrehMinigame, StartStatesAreNeverTheGoalAndAGoalPastTheStatesIsNeverDone)
{
    // Four states are numbered 0 to 3, so B's goal of 7 can never be reached.
    Load(GameOfType(L"DREHBILD", L"D", L"",
                    Params(L"", Part(L"A", L"GOAL=\"2\"", kFourStates) + Part(L"B", L"GOAL=\"7\"", kFourStates))));
    auto* kind = dynamic_cast<Minigames::DrehMinigame*>(Get(L"D").get());
    ASSERT_TRUE(kind);
    // Repeated because a single start could miss the goal by chance.
    for (int run = 0; run < 20; ++run)
    {
        ASSERT_TRUE(manager->StartMinigame(L"D"));
        EXPECT_NE(kind->parts[0]->currentState, 2);
        manager->EndMinigame(GameResult::CANCEL);
        Step(0.1);
    }
    Play(L"D");
    // Eight clicks are two full rounds of four states, so A passes its goal twice and B stands in
    // every state it has, without the minigame ending.
    for (int click = 0; click < 8; ++click)
    {
        Click(L"A");
        Click(L"B");
    }
    EXPECT_EQ(Get(L"D")->state, MinigameState::PLAYING);
}

TEST_F(DrehMinigame, PartsWithFewerThanTwoStatesAreRefusedAndTheStartReturns)
{
    std::atomic<bool> returned{false};
    // If the start loops forever, the test's own thread can never report it. This thread looks 200
    // times at intervals of 50 ms, about 10 seconds, and then aborts the whole program with a
    // message.
    std::thread watchdog([&returned] {
        for (int wait = 0; wait < 200 && !returned; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!returned)
        {
            std::fputs("the start of a picture with a one-state part did not return\n", stderr);
            std::abort();
        }
    });
    // A has one state and B an empty list, so both are refused. C has no list at all, which is not
    // the same as an empty one: it gets the two default states and stays.
    Load(GameOfType(L"DREHBILD", L"D", L"",
                    Params(L"", Part(L"A", L"GOAL=\"0\"", L"<GOALS_TO_FIND>\"|ANI_AN|\"</GOALS_TO_FIND>") +
                                    Part(L"B", L"", L"<GOALS_TO_FIND/>") + Part(L"C"))));
    const auto* kind = dynamic_cast<Minigames::DrehMinigame*>(Get(L"D").get());
    ASSERT_TRUE(kind);
    EXPECT_EQ(kind->parts.size(), 1u);
    Play(L"D");
    // Set before the join, so the watchdog leaves its loop after the sleep it is in. A thread
    // still joinable when it is destroyed would terminate the program.
    returned = true;
    watchdog.join();
    Click(L"A");
    Click(L"B");
    EXPECT_EQ(Get(L"D")->state, MinigameState::PLAYING) << "refused parts take no clicks";
    // One click takes C from its start state to its goal, and as the only part left it completes
    // the picture.
    Click(L"C");
    EXPECT_EQ(Get(L"D")->result, GameResult::SUCCESS) << "the picture plays with its other parts";
}
