/*
 * Plays small stories through the manager and checks how switches follow each other, by time, by
 * the NEXT_PART_EVENT of the menus or at once, and what each does to windows, sounds, music and
 * unlocks. Most tests load one story named A on the scene, start it and compare the goals of the
 * panels P1 to P3. Where a test loops over cases it resets the manager and renews the unlocks
 * first, as a story played in one round would otherwise count as played in the next.
 */
#include "StoryFixture.h"

#include "engine/sound/SoundVariable.h"
#include "support/LogLines.h"

using namespace StoryTest;

namespace
{
    using StoryPlay = StoryFixture;
}

TEST_F(StoryPlay, ZeroNextInAppliesTheFollowingSwitchInTheSameCallAndALastOneEndsTheStory)
{
    // Starting applies the first switch, and its 0 pulls in the second, which has no NEXT_IN and
    // therefore waits. The event applies the third, whose 0 moves past the end.
    Load(Story(L"A", Switch(L"P1", L"NEXT_IN=\"0\"") + Switch(L"P2") + Switch(L"P3", L"NEXT_IN=\"0\"")));
    ASSERT_TRUE(manager->StartStory(L"A"));
    EXPECT_EQ(GoalOf(Panel(L"P1")), L"ANI_ON");
    EXPECT_EQ(GoalOf(Panel(L"P2")), L"ANI_ON");
    EXPECT_EQ(manager->GetCurrent()->GetSwitchIndex(), 1) << "it waits on the second";
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    EXPECT_EQ(GoalOf(Panel(L"P3")), L"ANI_ON");
    EXPECT_FALSE(manager->IsStoryCurrent()) << "the last switch moved on at once: the story ended";
}

TEST_F(StoryPlay, ATimedSwitchMovesOnByItselfAndAnEarlierEventForgetsTheCountdown)
{
    for (const bool early : {false, true})
    {
        SCOPED_TRACE(early ? "the player was faster" : "by time");
        manager.reset();
        unlocks = std::make_shared<Misc::UnlockManager>(true);
        Load(Story(L"A", Switch(L"P1", L"NEXT_IN=\"2.5\"") + Switch(L"P2") + Switch(L"P3")));
        ASSERT_TRUE(manager->StartStory(L"A"));
        // 2.0 seconds are less than 2.5, so the first switch still stands; 2.0 + 0.6 = 2.6 passes
        // it.
        Step(2.0);
        EXPECT_EQ(manager->GetCurrent()->GetSwitchIndex(), 0);
        // Here the event moves on at 2.0 seconds. If the old countdown were kept, the next 0.6
        // seconds would skip to index 2.
        if (early)
            menus->ThrowEvent(L"NEXT_PART_EVENT");
        Step(0.6);
        EXPECT_EQ(manager->GetCurrent()->GetSwitchIndex(), 1);
        Step(5.0);
        EXPECT_EQ(manager->GetCurrent()->GetSwitchIndex(), 1) << "the second waits for the player";
    }
}

// The speed of a change is the switch's times the change's; the request's own delay is divided
// by it (dropped at speed 0) and the change's delay added.
TEST_F(StoryPlay, SpeedsMultiplyAndRequestDelaysAreDividedByTheSpeed)
{
    struct Case
    {
        const char* what;
        std::wstring switchSpeed;
        std::wstring changeSpeed;
        float speed;
        float delay;
    };
    // The request's own delay is 1 and the change's is 0.3. The first case has speed 0.5 * 2 = 1
    // and delay 1 / 1 + 0.3 = 1.3, the second speed 4 and delay 1 / 4 + 0.3 = 0.55. At speed 0
    // there is no division, and only 0.3 remains.
    for (const Case& c :
         {Case{"2 in a switch of 0.5", L"0.5", L"2", 1.0f, 1.3f}, Case{"4 in a switch of 1", L"1", L"4", 4.0f, 0.55f},
          Case{"0 drops the request's delay", L"1", L"0", 0.0f, 0.3f}})
    {
        SCOPED_TRACE(c.what);
        manager.reset();
        unlocks = std::make_shared<Misc::UnlockManager>(true);
        Load(L"<STORY NAME=\"A\" WINDOW=\"SCENE\">" + Part(L"P1", L"", L"1") +
             Switch(L"P1", L"SPEED=\"" + c.switchSpeed + L"\"", L"SPEED=\"" + c.changeSpeed + L"\" DELAY=\"0.3\"") +
             L"</STORY>");
        ASSERT_TRUE(manager->StartStory(L"A"));
        // The front of the list is read next, so the test must stop if no request is waiting.
        ASSERT_EQ(Panel(L"P1")->GetDelayedRequests().size(), 1u);
        const Engine::GUIWindow::BlendToAnimGoalParams& request = Panel(L"P1")->GetDelayedRequests().front();
        EXPECT_FLOAT_EQ(request.speedMultiplier, c.speed);
        EXPECT_FLOAT_EQ(request.delay, c.delay);
    }
}

TEST_F(StoryPlay, TheDefaultUnlockMarksAStoryPlayedUnlessItIsSwitchedOff)
{
    for (const bool defaultUnlock : {true, false})
    {
        SCOPED_TRACE(defaultUnlock ? "default" : "USE_DEFAULT_UNLOCK 0");
        manager.reset();
        unlocks = std::make_shared<Misc::UnlockManager>(true);
        Load(Story(L"A", Switch(L"P1"), defaultUnlock ? L"" : L"USE_DEFAULT_UNLOCK=\"0\""));
        ASSERT_TRUE(manager->StartNextStory());
        // Stopping the story early counts as having played it: the default unlock carries the
        // story's own name and is given here too.
        menus->ThrowEvent(L"STOP_STORY_EVENT");
        EXPECT_EQ(Unlocked(L"A"), defaultUnlock);
        // An unlocked story is no longer offered, so with the default unlock there is nothing left
        // to start.
        EXPECT_EQ(manager->HasStartableStory(), !defaultUnlock);
    }
}

TEST_F(StoryPlay, SetLastFinishesThePreviousSwitchAtOnceAndStopsItsSound)
{
    // The delay of 2 keeps the blend of P1 waiting when the second switch arrives, so there is
    // something unfinished for SET_LAST to complete.
    Load(L"<STORY NAME=\"A\" WINDOW=\"SCENE\">" + Part(L"P1", L"SOUND=\"PAGE\"", L"2") + Part(L"P2") + Switch(L"P1") +
         Switch(L"P2", L"SET_LAST=\"1\"") + L"</STORY>");
    ASSERT_TRUE(manager->StartStory(L"A"));
    EXPECT_EQ(GoalOf(Panel(L"P1")), L"ANI_ON later");
    ASSERT_EQ(Sounds(), std::vector<std::wstring>{L"PAGE"});
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    EXPECT_EQ(GoalOf(Panel(L"P1")), L"ANI_ON") << "set at once, the delayed blend replaced";
    // The recorded wave remains in the list after it is stopped, so the call count shows the stop.
    EXPECT_EQ(sound->waves.front()->stopCalls, 1);
    EXPECT_EQ(Sounds().size(), 1u) << "no sound starts on a fast set";
}

TEST_F(StoryPlay, PartsLowerAndRestoreTheMusicThroughTheirSoundVariable)
{
    // The part MUSIC has no window and works only through its sound variable. The second switch
    // deactivates it and, with NEXT_IN 0 as the last one, ends the story in the same event.
    Load(L"<STORY NAME=\"A\" WINDOW=\"SCENE\"><PART NAME=\"MUSIC\"><SOUND_VARIABLE_ACTIVATE VARIABLE=\"MUSIC_STORY\" "
         L"VALUE=\"40\"/><SOUND_VARIABLE_DEACTIVATE VARIABLE=\"MUSIC_STORY\" VALUE=\"100\"/></PART>" +
         Part(L"P1") + Switch(L"MUSIC P1", L"", L"SPEED=\"0\"") +
         L"<SWITCH NEXT_IN=\"0\"><PART_TO_CHANGE ACTIVATE=\"0\" SET=\"1\">\"|MUSIC|\"</PART_TO_CHANGE></SWITCH>"
         L"</STORY>");
    const auto music = sound->GetGlobalVariable(L"MUSIC_STORY").lock();
    ASSERT_TRUE(music);
    ASSERT_TRUE(manager->StartStory(L"A"));
    // The variable is read after an update of the sound system, which is what carries the new
    // value through.
    sound->Update(0.1f);
    EXPECT_FLOAT_EQ(music->GetValue(), 40.0f);
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    sound->Update(0.1f);
    EXPECT_FLOAT_EQ(music->GetValue(), 100.0f);
    EXPECT_FALSE(manager->IsStoryCurrent());
}

// A story whose window is missing plays what it has: unlocks and sounds, no windows, and the
// player can step and end it.
TEST_F(StoryPlay, AStoryWithoutAWindowPlaysItsUnlocksAndSoundsAndHangsNothing)
{
    // The log has to listen before Load, because both complaints are made while the file is read.
    TestSupport::LogLines log;
    Load(L"<STORY NAME=\"A\" WINDOW=\"NOWHERE\">" + Part(L"P1", L"SOUND=\"PAGE\"") + Part(L"P2") +
         L"<UNLOCK_ON_START>\"|BEGUN|\"</UNLOCK_ON_START><UNLOCK_ON_END>\"|DONE|\"</UNLOCK_ON_END>" + Switch(L"P1") +
         Switch(L"P2 P9") + L"</STORY>");
    // The missing window is reported once for the story, not once for each of its two parts.
    EXPECT_EQ(log.Count("WINDOW \"NOWHERE\" names no window: the windows of its parts are left out"), 1u) << log.text;
    EXPECT_EQ(log.Count("changes the part \"P9\""), 1u);
    ASSERT_TRUE(manager->StartStory(L"A"));
    EXPECT_TRUE(Unlocked(L"BEGUN"));
    EXPECT_EQ(Sounds(), std::vector<std::wstring>{L"PAGE"});
    EXPECT_EQ(Win(L"STORY_FENSTER")->GetSubWindowCount(), 0u);
    // The first event applies the second switch, where P9 is unknown and skipped; the second event
    // ends the story and gives its end unlock.
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    EXPECT_FALSE(manager->IsStoryCurrent());
    EXPECT_TRUE(Unlocked(L"DONE"));
}

// A story changes the same windows at every switch; a window taken out of its scene in between is
// left alone, whether it was replaced by another of its name or moved elsewhere.
TEST_F(StoryPlay, AWindowTakenOutOfTheSceneBetweenSwitchesIsNoLongerChanged)
{
    // The first switch turns all three panels off and the second turns them on, so a panel still
    // at ANI_OFF afterwards was not touched by the second.
    Load(Story(L"A", Switch(L"P1 P2 P3", L"", L"ACTIVATE=\"0\"") + Switch(L"P1 P2 P3")));
    // Supplies a second window named P2 that can take the place of the first.
    manager->GetGUISystem()->Load(Parse(L"<GUI>" + Window(L"SPARE", Window(L"P2")) + L"</GUI>"));
    ASSERT_TRUE(manager->StartStory(L"A"));
    const std::shared_ptr<Engine::GUIWindow> scene = manager->GetCurrent()->GetWindow();
    // The old windows are held by pointer, since after the swap the name P2 leads to the new one.
    const std::shared_ptr<Engine::GUIWindow> oldP2 = Panel(L"P2");
    const std::shared_ptr<Engine::GUIWindow> oldP3 = Panel(L"P3");
    ASSERT_TRUE(oldP2 && oldP3);
    ASSERT_EQ(GoalOf(oldP2), L"ANI_OFF");
    std::shared_ptr<Engine::GUIWindow> newP2;
    manager->GetGUISystem()->GetWindow(newP2, L"SPARE|P2");
    ASSERT_TRUE(newP2);
    ASSERT_TRUE(scene->RemoveSubWindow(oldP2));
    ASSERT_TRUE(scene->AddSubWindow(newP2));
    ASSERT_TRUE(Win(L"STORY_FENSTER")->AddSubWindow(oldP3)) << "moved out from under the scene";
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    EXPECT_EQ(GoalOf(Panel(L"P1")), L"ANI_ON");
    // The replacement is changed because it now stands in the scene under the part's name, while
    // both removed windows keep the goal of the first switch.
    EXPECT_EQ(GoalOf(newP2), L"ANI_ON");
    EXPECT_EQ(GoalOf(oldP2), L"ANI_OFF");
    EXPECT_EQ(GoalOf(oldP3), L"ANI_OFF");
}
