/*
 * Checks how tutorials hold back a minigame's start and its end. Each test first tells the
 * fixture's tutorial manager how it will answer, then starts or ends a minigame, and reads the
 * outcome from the recorded tutorials, the minigame's state and the unlocks. Step moves time on,
 * while EndAll reports that the tutorials are over.
 */
#include "MinigameFixture.h"

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    // A picture that remembers what it was told about standing still.
    class PauseProbe : public Minigames::WimmelMinigame
    {
    public:
        using WimmelMinigame::WimmelMinigame;
        // Only records the call and does not pass it to the base class, so a minigame that stands
        // still in these tests does not do so through the base's own pause.
        void SetPaused(const bool& paused) override { pauses.push_back(paused); }
        // One entry a call, in order, so a repeated or needless call shows up as well.
        std::vector<bool> pauses;
    };

    class MinigameTutorials : public MinigameFixture
    {
    protected:
        // The probe "P" with a start tutorial, registered beside the file's minigames.
        std::shared_ptr<PauseProbe> AddProbe()
        {
            auto probe = std::make_shared<PauseProbe>(*manager);
            // Loaded before it is added, so the manager receives a minigame that already has its
            // name and tutorial.
            probe->Load(Parse(Game(L"P", L"", L"<TUTORIAL NAME=\"MG_P\"/>")));
            manager->Add(probe);
            return probe;
        }
    };
}

TEST_F(MinigameTutorials, AStartTutorialThatShowsNoPageLeavesTheMinigameUnpausedAndPlaying)
{
    // Loads no minigame of its own, but has to come before AddProbe, which dereferences the
    // manager.
    Load(L"");
    const std::shared_ptr<PauseProbe> probe = AddProbe();
    tutorials->runsWhenStarted = false;
    ASSERT_TRUE(manager->StartMinigame(L"P"));
    ASSERT_EQ(tutorials->started.size(), 1u);
    EXPECT_EQ(tutorials->started[0].Name, L"MG_P");
    // Empty means that not even a needless release was sent.
    EXPECT_TRUE(probe->pauses.empty());
    Step(1.5);
    EXPECT_EQ(probe->state, MinigameState::PLAYING);
}

TEST_F(MinigameTutorials, AQueuedTutorialHoldsTheMinigameUntilTheTutorialsEnd)
{
    Load(L"");
    const std::shared_ptr<PauseProbe> probe = AddProbe();
    tutorials->running = true;
    tutorials->answer = Misc::BaseTutorialManager::QUEUED;
    ASSERT_TRUE(manager->StartMinigame(L"P"));
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    // Far longer than the 1.5 that brings an unheld minigame to PLAYING.
    Step(5.0);
    EXPECT_EQ(probe->state, MinigameState::STARTING) << "stands still while a strip runs";
    tutorials->EndAll();
    // The release comes with the end of the tutorials itself, before any further step.
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));
    Step(1.5);
    EXPECT_EQ(probe->state, MinigameState::PLAYING);
    // The help event shows the tutorial again, past the player's choices.
    menus->MenuEvent.emit(L"HELP");
    ASSERT_EQ(tutorials->started.size(), 2u);
    EXPECT_TRUE(tutorials->started[1].OverrideShown);
    EXPECT_TRUE(tutorials->started[1].OverrideCanShow);
}

TEST_F(MinigameTutorials, AResultTutorialThatEndsAtOnceFinishesAndALaterEndTouchesTheNextMinigame)
{
    Load(Game(L"A", L"", L"<TUTORIAL_ON_END NAME=\"MG_A_END\"/>") + Game(L"B"));
    tutorials->runsWhenStarted = false;
    Play(L"A");
    // The result has to be set before finish(), which takes none.
    Get(L"A")->result = GameResult::SUCCESS;
    Get(L"A")->finish();
    Step(1.5);
    EXPECT_EQ(Get(L"A")->state, MinigameState::OFF);
    EXPECT_TRUE(Unlocked(L"A_SUCCESS"));
    EXPECT_FALSE(manager->IsEndingAfterTutorial());
    // Some other strip ends while B plays: B goes on.
    Play(L"B");
    // By now the manager must have stopped waiting on A's behalf. A leftover wait would take this
    // signal as its own and end the current minigame, B.
    tutorials->EndAll();
    EXPECT_EQ(Get(L"B")->state, MinigameState::PLAYING);
    EXPECT_FALSE(Unlocked(L"B_END"));
}

TEST_F(MinigameTutorials, AResultTutorialThatRunsDelaysTheRewardsUntilItEnds)
{
    Load(Game(L"A", L"", L"<TUTORIAL_ON_END NAME=\"MG_END\"/><TUTORIAL_ON_SKIP NAME=\"MG_SKIP\"/>"));
    Play(L"A");
    menus->MenuEvent.emit(L"SKIP");
    ASSERT_FALSE(tutorials->started.empty());
    // A skip picks its own tutorial over the general end tutorial, although both are given.
    EXPECT_EQ(tutorials->started.back().Name, L"MG_SKIP");
    EXPECT_EQ(Get(L"A")->state, MinigameState::ENDED);
    EXPECT_FALSE(Unlocked(L"A_END"));
    // The end goes through inside this call, with no step after it.
    tutorials->EndAll();
    EXPECT_EQ(Get(L"A")->state, MinigameState::OFF);
    EXPECT_TRUE(Unlocked(L"A_SKIP"));
}
