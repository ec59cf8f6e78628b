/*
 * Drives the manager through the life of small test minigames: queue, start, play, end, and what
 * is left behind. A minigame goes from STARTING to PLAYING, then through ENDED to OFF, and the
 * tests move it on with Step, with menu events or by setting a result and calling finish().
 * Outcomes are read from the unlocks, the windows and the signals that the manager sends. A test
 * that checks signals has to call Listen on the manager in use before the events it wants to see.
 */
#include "MinigameFixture.h"

#include <string>
#include <vector>

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    class Minigamemanager : public MinigameFixture
    {
    protected:
        // Names of the minigames in the queue.
        std::vector<std::wstring> Queue() const
        {
            std::vector<std::wstring> names;
            for (const auto& minigame : manager->GetQueue())
                names.push_back(minigame->GetName());
            return names;
        }

        // What the manager announced, in order.
        struct Announcements : SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
            int32_t onEnded(Minigames::Minigame& minigame, GameResult::Enumeration result)
            {
                // Stored as text when the signal arrives, for example "A SUCCESS", so later
                // changes to the minigame do not alter what was heard.
                ended.push_back(minigame.GetName() + L" " + GameResult::ToString(result));
                return 0;
            }
            int32_t onNext(const std::shared_ptr<Minigames::Minigame>& minigame)
            {
                next.push_back(minigame->GetName());
                return 0;
            }
            std::vector<std::wstring> ended;
            std::vector<std::wstring> next;
        };

        // Connects to the manager that exists now, so it comes after Load and has to be repeated
        // when the manager is replaced. Anything announced earlier is not recorded.
        void Listen()
        {
            manager->minigameEnded.connect(&heard, &Announcements::onEnded);
            manager->nextMinigameChanged.connect(&heard, &Announcements::onNext);
        }

        // A member of the derived fixture, so it is destroyed before the members of the base
        // fixture.
        Announcements heard;
    };
}

TEST_F(Minigamemanager, QueuesByPriorityAndAnEndedMinigameLeavesTheQueue)
{
    Load(Game(L"A", L"PRIORITY=\"5\"") + Game(L"B", L"PRIORITY=\"2\"") + Game(L"C"));
    Listen();
    // C has its object id: far above 5.
    EXPECT_EQ(Queue(), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    // Setting the end unlock by hand is enough to take B out, without B ever being played.
    unlocks->SetUnlocked(L"B_END", true, false, false);
    EXPECT_EQ(Queue(), (std::vector<std::wstring>{L"A", L"C"}));
    // One entry only: the front of the queue moved from B to A, and the first order was set up
    // before Listen.
    EXPECT_EQ(heard.next, std::vector<std::wstring>{L"A"});
    // A later file overwrites only what it names and cannot add a second minigame of a name.
    Load(Game(L"A", L"PRIORITY=\"1\""), L"<MINIGAME_OPTIONS SKIP_EVENT=\"LATER\"/>");
    EXPECT_EQ(manager->skipEvent, L"LATER");
    EXPECT_EQ(manager->cancelEvent, L"CANCEL");
    // The second A is dropped whole, so its priority of 1 does not replace the 5.
    EXPECT_EQ(Get(L"A")->priority, 5u);
    EXPECT_EQ(manager->menuesToIgnore, std::vector<std::wstring>{L"MINIGAME"});
}

TEST_F(Minigamemanager, AStartSwitchesTheMenuHangsFreshWindowsAndTheEndGoesBack)
{
    Load(Game(L"A"));
    Play(L"A");
    EXPECT_EQ(menus->active, L"MINIGAME");
    EXPECT_FALSE(manager->StartMinigame(L"A")) << "one minigame at a time";
    const std::shared_ptr<Engine::GUIWindow> first = Get(L"A")->gameWindow;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetParent(), Win(L"MG_GAME_ROOT").get());
    EXPECT_EQ(Get(L"A")->guiWindow->GetParent(), Win(L"MG_GUI_ROOT").get());
    // Cancelling needs no step afterwards: the minigame is off and its unlocks are set when the
    // event returns.
    menus->MenuEvent.emit(L"CANCEL");
    EXPECT_EQ(Get(L"A")->state, MinigameState::OFF);
    EXPECT_TRUE(Unlocked(L"A_END"));
    EXPECT_TRUE(Unlocked(L"A_CANCEL"));
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(menus->active, L"HAUPTMENU");
    // The windows stay until the next start replaces them.
    EXPECT_EQ(Win(L"MG_GAME_ROOT")->GetSubWindowCount(), 1u);
    EXPECT_FALSE(manager->StartMinigame(L"NOBODY"));
}

TEST_F(Minigamemanager, SkipActsOnlyWhilePlayingAndEndsInTheSameFrame)
{
    Load(Game(L"A"));
    Listen();
    ASSERT_TRUE(manager->StartMinigame(L"A"));
    // Still starting, so the event has to be ignored. The same event is sent again once the
    // minigame plays.
    menus->MenuEvent.emit(L"SKIP");
    EXPECT_EQ(Get(L"A")->state, MinigameState::STARTING);
    Step(1.5);
    menus->MenuEvent.emit(L"SKIP");
    EXPECT_EQ(Get(L"A")->state, MinigameState::OFF);
    EXPECT_EQ(heard.ended, std::vector<std::wstring>{L"A SKIP"});
    EXPECT_TRUE(Unlocked(L"A_SKIP"));
}

TEST_F(Minigamemanager, EndGameAfterDefersTheEndUntilItsTimeOrTheNextStart)
{
    struct Case
    {
        const char* what;
        bool startAnother;
    };
    for (const Case& c : {Case{"by time", false}, Case{"by the next start", true}})
    {
        SCOPED_TRACE(c.what);
        // The old manager was built on the old unlocks, so both are replaced. Otherwise the end
        // and success unlocks of the first pass would still be set in the second, and its checks
        // would prove nothing.
        manager.reset();
        unlocks = std::make_shared<Misc::UnlockManager>(true);
        Load(Game(L"A") + Game(L"B"), Options(L"END_GAME_AFTER=\"2\""));
        heard.ended.clear();
        // The earlier connections went with the old manager.
        Listen();
        Play(L"A");
        Get(L"A")->result = GameResult::SUCCESS;
        Get(L"A")->finish();
        Step(0.5);
        EXPECT_TRUE(heard.ended.empty());
        Step(0.6);
        // The end delay ran out: rewards and the announcement now, the end later.
        EXPECT_EQ(heard.ended, std::vector<std::wstring>{L"A SUCCESS"});
        EXPECT_TRUE(Unlocked(L"A_SUCCESS"));
        EXPECT_EQ(Get(L"A")->state, MinigameState::ENDED);
        EXPECT_EQ(manager->GetPendingEnd(), Get(L"A"));
        // Starting B has to complete A's pending end first, with no time passing.
        if (c.startAnother)
            ASSERT_TRUE(manager->StartMinigame(L"B"));
        else
        {
            // Since finish() 2.6 have passed by now, but only the last 1.5 surely lie after the
            // end delay, so A still stands: the 2 of END_GAME_AFTER count from the end of that
            // delay. Another 0.6 makes 2.1 and passes it.
            Step(1.5);
            EXPECT_EQ(Get(L"A")->state, MinigameState::ENDED);
            Step(0.6);
        }
        EXPECT_EQ(Get(L"A")->state, MinigameState::OFF);
        EXPECT_FALSE(manager->GetPendingEnd());
    }
}

TEST_F(Minigamemanager, RestartOnFailStartsAgainWithFreshWindowsAndNoRewards)
{
    Load(Game(L"A", L"RESTART_ON_FAIL=\"1\""));
    Listen();
    Play(L"A");
    // Holding the old window keeps its address from being used again, so the inequality below
    // really means a new window.
    const std::shared_ptr<Engine::GUIWindow> before = Get(L"A")->gameWindow;
    Get(L"A")->result = GameResult::FAIL;
    Get(L"A")->finish();
    Step(1.5);
    EXPECT_EQ(Get(L"A")->state, MinigameState::STARTING);
    EXPECT_NE(Get(L"A")->gameWindow, before);
    // Still one child: the restart removed the old window and did not just add another.
    EXPECT_EQ(Win(L"MG_GAME_ROOT")->GetSubWindowCount(), 1u);
    EXPECT_EQ(Get(L"A")->gameWindow->GetParent(), Win(L"MG_GAME_ROOT").get());
    EXPECT_TRUE(heard.ended.empty());
    EXPECT_FALSE(Unlocked(L"A_END"));
    EXPECT_EQ(manager->GetCurrent(), Get(L"A"));
}

TEST_F(Minigamemanager, TheTimerShowsMinutesAndSecondsAndSkipIsOfferedAfterItsTime)
{
    Load(Game(L"A"));
    Play(L"A");
    Step(30.0);
    EXPECT_EQ(GoalOf(Win(L"MG_SKIP")), L"NO");
    Step(95.5);
    // The steps add up to 30.0 + 95.5 = 125.5, which is 2 minutes and 5 whole seconds. The next
    // step brings it to 180.1, shown as 3 and 0.
    EXPECT_EQ(Shown(Win(L"MG_TIMER")), L"2|5") << "whole seconds: a fraction would round to :60";
    Step(54.6);
    EXPECT_EQ(Shown(Win(L"MG_TIMER")), L"3|0");
    EXPECT_EQ(GoalOf(Win(L"MG_SKIP")), L"YES");
}

TEST_F(Minigamemanager, AtRestTheUpdateTouchesNothing)
{
    Load(Game(L"A"));
    // Remembered and compared later, so the test does not depend on which goal the window has at
    // the beginning.
    const std::wstring goal = GoalOf(Win(L"MG_SKIP"));
    Step(1.0);
    EXPECT_EQ(Shown(Win(L"MG_TIMER")), L"");
    EXPECT_EQ(GoalOf(Win(L"MG_SKIP")), goal);
}
