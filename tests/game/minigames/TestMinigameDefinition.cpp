/*
 * Checks what a minigame definition means once it is read, independent of the rules of a
 * particular game: result records, window connections, start delay, frame limit, counters and
 * sounds. Most tests load a plain game named A through the fixture's manager and then look at its
 * records or step it through its states. The connection test instead builds a probe object by
 * hand, loads and starts it, and emits the windows' draw signals itself to see when the hook runs.
 */
#include "MinigameFixture.h"

#include "engine/gui/controls/GUIProgressbar.h"

using namespace MinigameTest;
using Minigames::GameResult;
using Minigames::MinigameState;

namespace
{
    using MinigameDefinition = MinigameFixture;

    // A hidden-object picture whose draw hook counts the steps it ran in.
    class DrawProbe : public Minigames::WimmelMinigame
    {
    public:
        using WimmelMinigame::WimmelMinigame;
        // Holds one entry per call of the hook, in call order, so a doubled connection shows up as
        // extra entries.
        std::vector<int> steps;

    protected:
        void onDrawImpl(Engine::GUIWindow&, const Engine::GUIDrawStep::Enumeration& step, bool&) override
        {
            steps.push_back(static_cast<int>(step));
        }
    };
}

TEST_F(MinigameDefinition, ResultRecordsTakeTheEndFormsAndTheirOwnOnTop)
{
    Load(Game(L"A", L"",
              L"<UNLOCK_ON_END>\"|U_END|\"</UNLOCK_ON_END><UNLOCK_ON_SUCCESS>\"|U_WIN|\"</UNLOCK_ON_SUCCESS>"
              L"<TUTORIAL_ON_END NAME=\"T_END\"/><TUTORIAL_ON_SKIP NAME=\"T_SKIP\"/>"
              L"<ANIMATION_END DAUER=\"1\">\"|PIC|\"</ANIMATION_END><ANIMATION_END DAUER=\"2\">\"|A|\"</ANIMATION_END>"
              L"<ANIMATION_FAIL DAUER=\"3\">\"|B|\"</ANIMATION_FAIL>"));
    const Minigames::Minigame& a = *Get(L"A");
    // The general unlock comes first and the one for the result is added after it. FAIL has none
    // of its own and keeps just the general one.
    EXPECT_EQ(a.unlocksOnResult[GameResult::SUCCESS].names, (std::vector<std::wstring>{L"U_END", L"U_WIN"}));
    EXPECT_EQ(a.unlocksOnResult[GameResult::FAIL].names, std::vector<std::wstring>{L"U_END"});
    // Tutorials do not add up as unlocks do: the one for SKIP replaces the general one, and the
    // other results keep T_END.
    const std::vector<std::pair<GameResult::Enumeration, std::wstring>> tutorials = {{GameResult::SUCCESS, L"T_END"},
                                                                                     {GameResult::FAIL, L"T_END"},
                                                                                     {GameResult::SKIP, L"T_SKIP"},
                                                                                     {GameResult::CANCEL, L"T_END"}};
    for (const auto& [result, name] : tutorials)
    {
        ASSERT_TRUE(a.tutorialsOnResult[result]);
        EXPECT_EQ(a.tutorialsOnResult[result]->Name, name) << result;
    }
    // Two general animations plus the one for FAIL make three, with the special one last; SUCCESS
    // has the two general ones.
    ASSERT_EQ(a.animationsOnResult[GameResult::FAIL].size(), 3u);
    EXPECT_EQ(a.animationsOnResult[GameResult::FAIL][0].windows, std::vector<std::wstring>{L"PIC"});
    EXPECT_EQ(a.animationsOnResult[GameResult::FAIL][2].windows, std::vector<std::wstring>{L"B"});
    EXPECT_EQ(a.animationsOnResult[GameResult::SUCCESS].size(), 2u);
}

TEST_F(MinigameDefinition, ConnectionsAreNeverDoubledAndTheDrawStepNamesWhereTheHookRuns)
{
    manager = std::make_unique<Minigames::Minigamemanager>(gui.get(), menus, unlocks, tutorials, nullptr);
    // The probe is created directly because the manager would not make this test class from a
    // definition; it still needs a manager to be constructed with.
    auto probe = std::make_shared<DrawProbe>(*manager);
    probe->Load(Parse(Game(L"P", L"",
                           L"<CONNECT_TO CONNECT=\"DRAW CLICK\"><GUI GUI=\"A\" DRAW_STEP=\"POST_BACKGROUND\"/>"
                           L"<GUI GUI=\"B\"/><GUI GUI=\"NOWHERE\"/></CONNECT_TO>")));
    ASSERT_EQ(probe->windowConnections.size(), 1u);
    // 65 is 64 + 1, two bits for the two events named in CONNECT.
    EXPECT_EQ(probe->windowConnections[0].events, 65u);
    // The GUI has windows A and B but no NOWHERE, so the third connection has no target and must
    // not disturb the other two.
    probe->guiSystem->Load(
        Parse(L"<GUI><PREFAB>" + Window(L"GAME", {}, Window(L"A") + Window(L"B")) + L"</PREFAB></GUI>"));
    std::shared_ptr<Engine::GUIWindow> game, overlay;
    ASSERT_TRUE(probe->start(game, overlay));
    // Asking for the draw connections by hand must still leave one per window.
    probe->ConnectWindows(Minigames::ConnectTo::DRAW);
    const std::shared_ptr<Engine::GUIWindow> a = Below(game, L"A");
    const std::shared_ptr<Engine::GUIWindow> b = Below(game, L"B");
    bool flag = false;
    // Both windows get both steps, four emits in all, and two must pass. B has no DRAW_STEP and
    // answers to WINDOW, A to POST_BACKGROUND, which also fixes the order of the expected list.
    for (const Engine::GUIDrawStep::Enumeration step :
         {Engine::GUIDrawStep::WINDOW, Engine::GUIDrawStep::POST_BACKGROUND})
    {
        a->DrawStep.emit(*a, step, flag);
        b->DrawStep.emit(*b, step, flag);
    }
    EXPECT_EQ(probe->steps, (std::vector<int>{Engine::GUIDrawStep::WINDOW, Engine::GUIDrawStep::POST_BACKGROUND}))
        << "one call each: B in the window step, A in the post-background step";
    probe->end();
}

TEST_F(MinigameDefinition, TheStartDelayWaitsForTheLongestStartAnimationThatFoundAWindow)
{
    struct Case
    {
        const char* what;
        std::wstring animations;
        double playingAfter;
    };
    // The delay is 1 s plus the longest animation with a window that exists. 2.5 gives 3.5; a
    // missing window adds nothing; in the nested case the outer 2 s are dropped, but the inner 1 s
    // still counts and gives 2.0.
    const std::vector<Case> cases = {
        {"found", L"<ANIMATION_START DAUER=\"2.5\">\"|PIC|\"</ANIMATION_START>", 3.5},
        {"missing", L"<ANIMATION_START DAUER=\"2.5\">\"|NOWHERE|\"</ANIMATION_START>", 1.0},
        {"nested",
         L"<ANIMATION_START DAUER=\"2\">\"|NOWHERE|\"<ANIMATION DAUER=\"1\">\"|PIC|\"</ANIMATION>"
         L"</ANIMATION_START>",
         2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager.reset();
        Load(Game(L"A", L"USE_DEFAULT_UNLOCK=\"0\"", c.animations));
        ASSERT_TRUE(manager->StartMinigame(L"A"));
        // The state is checked 0.05 s before and 0.05 s after the expected change, which pins the
        // delay from both sides.
        Step(c.playingAfter - 0.05);
        EXPECT_EQ(Get(L"A")->state, MinigameState::STARTING);
        Step(0.1);
        EXPECT_EQ(Get(L"A")->state, MinigameState::PLAYING);
    }
}

TEST_F(MinigameDefinition, AFrameAboveTheMaximumStepAdvancesByTheMaximumOnly)
{
    Load(Game(L"A"));
    Play(L"A");
    // The second argument is the largest step allowed, so a frame of 10 s counts as 0.25 s of
    // play.
    Step(10.0, 0.25);
    EXPECT_FLOAT_EQ(Get(L"A")->playTime, 0.25f);
}

TEST_F(MinigameDefinition, CountersShowBarsTextsAndGoalsByExactValue)
{
    Load(
        Game(L"A", L"",
             L"<USER_COUNTER NAME=\"N\" AS_PROGRESSBAR=\"1\" SET_TEXT=\"1\"><WINDOWS>\"|VALUE|\"\"|MISSING|\"</WINDOWS>"
             L"<BLENDGOAL VALUE=\"0\" GOAL=\"ZERO\" SPEED=\"0\"/><BLENDGOAL VALUE=\"3\" GOAL=\"THREE\" SPEED=\"0\"/>"
             L"</USER_COUNTER>"));
    ASSERT_TRUE(manager->StartMinigame(L"A"));
    const std::shared_ptr<Minigames::UserCounter> counter = Get(L"A")->GetUserCounters(L"N").at(0);
    ASSERT_EQ(counter->windows.size(), 1u) << "a missing window is left out";
    const std::shared_ptr<Engine::GUIWindow> value = counter->windows[0];
    EXPECT_EQ(GoalOf(value), L"ZERO");
    EXPECT_EQ(Shown(value), L"=0");
    // No BLENDGOAL has the value 2.5, so the window keeps the goal of the last exact match instead
    // of moving to the nearest one.
    counter->SetValue(2.5f);
    EXPECT_EQ(GoalOf(value), L"ZERO");
    counter->SetValue(3.0f);
    EXPECT_EQ(GoalOf(value), L"THREE") << "a window that is no bar still takes its goals";
    EXPECT_EQ(Shown(value), L"=3");
}

TEST_F(MinigameDefinition, OneOfThreeSoundsPlaysWhenNotAllAre)
{
    Load(Game(L"A", L"SOUND_ON_SUCCESS=\"WIN\"",
              L"<SOUND_TO_PLAY NAME=\"DING\" PLAY_ALL=\"0\"><SOUNDS>\"|S1|\"\"|S2|\"\"|S3|\"</SOUNDS>"
              L"<NAME>\"|WIN|\"</NAME></SOUND_TO_PLAY>"
              L"<SOUND_TO_PLAY NAME=\"ALL\"><SOUNDS>\"|S1|\"\"|S2|\"</SOUNDS></SOUND_TO_PLAY>"));
    Play(L"A");
    // Each Play starts one of the three sounds, so four rounds give four waves. Which ones is left
    // open, and only the number is checked.
    for (int round = 0; round < 4; ++round)
        Get(L"A")->GetSoundsToPlay(L"DING").at(0)->Play(0.0f);
    EXPECT_EQ(Sounds().size(), 4u);
    // Sounds() lists the recorded waves, so they are cleared before each new check.
    sound->waves.clear();
    Get(L"A")->GetSoundsToPlay(L"ALL").at(0)->Play(0.0f);
    EXPECT_EQ(Sounds(), (std::vector<std::wstring>{L"S1", L"S2"}));
    sound->waves.clear();
    // Setting the result and calling finish directly skips playing the game to a win.
    // SOUND_ON_SUCCESS names WIN, which the entry DING carries as a further name, and with
    // PLAY_ALL off that entry adds a single sound.
    Get(L"A")->result = GameResult::SUCCESS;
    Get(L"A")->finish();
    EXPECT_EQ(Sounds().size(), 1u) << "the result's sound by one of the entry's further names";
}
