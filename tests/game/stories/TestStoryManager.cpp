/*
 * Follows stories through the manager from the load to the end: who may start, what a running
 * story refuses, what happens to menus and windows, and what is announced in which order. The
 * tests build their options and stories as XML text, then act from outside by menu events, unlocks
 * and steps of time. A listener turns the manager's signals into lines of text, so that a whole
 * sequence can be compared at once. An ended story normally counts as played and leaves the start
 * queue, which is why tests that start one again turn its default unlock off.
 */
#include "StoryFixture.h"

#include "support/LogLines.h"

using namespace StoryTest;

namespace
{
    // Adds the listener and the queue's names to the common fixture. It has the name of the class
    // under test, which the tests reach through the manager member.
    class StoryManager : public StoryFixture
    {
    protected:
        // What the manager announced, in order.
        struct Heard : SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
            int32_t onStarted(std::shared_ptr<Stories::Story> story)
            {
                lines.push_back(L"started " + story->GetName());
                return 0;
            }
            int32_t onEnded(std::shared_ptr<Stories::Story> story)
            {
                lines.push_back(L"ended " + story->GetName());
                return 0;
            }
            int32_t onFirst(std::shared_ptr<Stories::Story> story)
            {
                lines.push_back(L"first " + story->GetName());
                return 0;
            }
            std::vector<std::wstring> lines;
        };

        // Needs the manager, so it is called after Load; what was announced during the load is not
        // among the lines.
        void Listen()
        {
            manager->SigStoryStarted.connect(&heard, &Heard::onStarted);
            manager->SigStoryEnded.connect(&heard, &Heard::onEnded);
            manager->SigFirstStartableChanged.connect(&heard, &Heard::onFirst);
        }

        // The names in the order in which StartNextStory would take them.
        std::vector<std::wstring> Queue() const
        {
            std::vector<std::wstring> names;
            for (const auto& story : manager->GetStartQueue())
                names.push_back(story->GetName());
            return names;
        }

        Heard heard;
    };

    // With two switches a story is still running after one NEXT_PART_EVENT; with one switch that
    // event already ends it.
    const std::wstring kTwoSwitches = Switch(L"P1") + Switch(L"P2");
}

TEST_F(StoryManager, OfTwoStoriesOfOneNameTheFirstStaysAndTheSecondIsNamedInAWarning)
{
    TestSupport::LogLines log;
    // The two differ in their number of switches, so the size below tells which one was kept.
    Load(Story(L"A", Switch(L"P1")) + Story(L"A", Switch(L"P1") + Switch(L"P2")));
    ASSERT_TRUE(manager->Get(L"A"));
    EXPECT_EQ(manager->Get(L"A")->switches.size(), 1u);
    EXPECT_EQ(log.Count("dropped: the name is taken"), 1u);
}

TEST_F(StoryManager, WithoutOptionsTheRootIsStoryFensterTheEventsAreTheDefaultsAndNoMenuSwitches)
{
    Load(Story(L"A", kTwoSwitches));
    EXPECT_EQ(manager->rootWindow, L"STORY_FENSTER");
    ASSERT_TRUE(manager->StartStory(L"A"));
    EXPECT_EQ(manager->GetCurrent()->GetWindow()->GetParent(), Win(L"STORY_FENSTER").get());
    EXPECT_EQ(GoalOf(Panel(L"P1")), L"ANI_ON");
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    EXPECT_EQ(GoalOf(Panel(L"P2")), L"ANI_ON");
    // The story is on its last switch here. If upper and lower case were taken as equal, this
    // event would end it.
    menus->ThrowEvent(L"next_part_event");
    EXPECT_TRUE(manager->IsStoryCurrent()) << "events are compared exactly";
    menus->ThrowEvent(L"STOP_STORY_EVENT");
    EXPECT_FALSE(manager->IsStoryCurrent());
    EXPECT_TRUE(menus->calls.empty());
    EXPECT_TRUE(Unlocked(L"A")) << "the default unlock marks the story played";
    EXPECT_TRUE(Queue().empty());
    // Without REMOVE_WINDOW_AFTER the window leaves with the end.
    EXPECT_EQ(Win(L"STORY_FENSTER")->GetSubWindowCount(), 0u);
    // The story was marked as played, so time passing must not bring it back into the queue.
    Step(1.0);
    EXPECT_FALSE(manager->StartNextStory()) << "an empty queue starts nothing";
}

TEST_F(StoryManager, MenuOptionsSwitchToTheStoryMenuAndBackToTheMenuAtTheEndOrThroughTheHistory)
{
    // The options of the manager, those of the story itself, and the menu that must be active
    // after the end.
    struct Case
    {
        const char* what;
        std::wstring options;
        std::wstring storyMenus;
        std::wstring after;
    };
    // The story's own end menu goes before the manager's, so OPTIONEN wins over SPIELAUSWAHL in
    // the third case. With neither, the menu comes from the history, where STORY is passed over
    // and HAUPTMENU is found.
    for (const Case& c :
         {Case{"back in the history past STORY", L"SET_MENUES=\"1\"", L"", L"HAUPTMENU"},
          Case{"the manager's end menu", L"SET_MENUES=\"1\" MENU_TO_SET_AT_END=\"SPIELAUSWAHL\"", L"", L"SPIELAUSWAHL"},
          Case{"the story's own end menu", L"SET_MENUES=\"1\" MENU_TO_SET_AT_END=\"SPIELAUSWAHL\"",
               L"<MENU_OPTIONS MENU_TO_SET_AT_END=\"OPTIONEN\"/>", L"OPTIONEN"}})
    {
        SCOPED_TRACE(c.what);
        // The old manager goes before the menus and unlocks it was made with are replaced; Load
        // makes a new one on the fresh ones. Fresh unlocks are needed because the case before has
        // marked A as played.
        manager.reset();
        menus = std::make_shared<RecordingMenus>();
        unlocks = std::make_shared<Misc::UnlockManager>(true);
        Load(L"<STORY_OPTIONS><MENU_OPTIONS " + c.options + L"/></STORY_OPTIONS>" +
             Story(L"A", Switch(L"P1"), L"", c.storyMenus));
        EXPECT_EQ(manager->menusToIgnore, std::vector<std::wstring>{L"STORY"});
        ASSERT_TRUE(manager->StartStory(L"A"));
        EXPECT_EQ(menus->active, L"STORY");
        menus->ThrowEvent(L"NEXT_PART_EVENT");
        EXPECT_FALSE(manager->IsStoryCurrent());
        EXPECT_EQ(menus->active, c.after);
    }
}

TEST_F(StoryManager, AStartWhileOneRunsIsRefusedAndLeavesItAlone)
{
    Load(Story(L"A", kTwoSwitches) + Story(L"B", kTwoSwitches));
    ASSERT_TRUE(manager->StartStory(L"A"));
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    EXPECT_FALSE(manager->StartStory(L"B"));
    EXPECT_FALSE(manager->StartNextStory());
    EXPECT_EQ(manager->GetCurrent(), manager->Get(L"A"));
    // One event took A from switch 0 to 1. A refused start that touched the running story would
    // show here as another index.
    EXPECT_EQ(manager->GetCurrent()->GetSwitchIndex(), 1);
    EXPECT_FALSE(manager->StartStory(L"NOBODY"));
}

TEST_F(StoryManager, AStoryWithoutSwitchesEndsInItsStartWithoutAStartedSignal)
{
    Load(Story(L"A", L""));
    Listen();
    // With no switch to show, the story is over before StartStory returns. The result is therefore
    // false although the start was not refused, and the end is announced without a start.
    EXPECT_FALSE(manager->StartStory(L"A"));
    EXPECT_FALSE(manager->IsStoryCurrent());
    EXPECT_EQ(heard.lines, std::vector<std::wstring>{L"ended A"});
    EXPECT_TRUE(Unlocked(L"A"));
    // A second try gives false as well, and the played story is not queued again.
    EXPECT_TRUE(manager->StartStory(L"A") == false && Queue().empty());
}

TEST_F(StoryManager, AnUnlockMakingAStoryStartableAnnouncesItOnceAndStoriesStartInNameOrder)
{
    Load(Story(L"B", kTwoSwitches, L"", L"<NEEDED_UNLOCKS><UNLOCKED NAME=\"OPEN\"/></NEEDED_UNLOCKS>") +
         Story(L"C", kTwoSwitches, L"", L"<NEEDED_UNLOCKS><UNLOCKED NAME=\"OPEN\"/></NEEDED_UNLOCKS>"));
    Listen();
    EXPECT_TRUE(Queue().empty());
    // One unlock makes both stories startable, yet only B is announced, since the signal tells of
    // the first in the queue and not of each newcomer. OTHER changes nothing about the first and
    // so adds no line.
    unlocks->SetUnlocked(L"OPEN", true, false, false);
    unlocks->SetUnlocked(L"OTHER", true, false, false);
    EXPECT_EQ(Queue(), (std::vector<std::wstring>{L"B", L"C"}));
    EXPECT_EQ(heard.lines, std::vector<std::wstring>{L"first B"});
    ASSERT_TRUE(manager->StartNextStory());
    menus->ThrowEvent(L"STOP_STORY_EVENT");
    // C is announced as the new first before the end of B is, so whoever hears that B ended has
    // already heard of C.
    EXPECT_EQ(heard.lines, (std::vector<std::wstring>{L"first B", L"started B", L"first C", L"ended B"}));
}

// Without its root window a start is refused before anything changes; the story then starts
// as soon as the window is there.
TEST_F(StoryManager, WithoutTheRootWindowAStartIsRefusedAndNothingIsCurrent)
{
    // The menu switch is on so that a start that changes the menu before it looks for the window
    // would leave a call behind.
    Load(L"<STORY_OPTIONS ROOT_WINDOW=\"ELSEWHERE\"><MENU_OPTIONS SET_MENUES=\"1\"/></STORY_OPTIONS>" +
         Story(L"A", kTwoSwitches));
    Listen();
    TestSupport::LogLines log;
    EXPECT_FALSE(manager->StartStory(L"A"));
    EXPECT_FALSE(manager->StartNextStory());
    EXPECT_FALSE(manager->IsStoryCurrent());
    EXPECT_FALSE(manager->Get(L"A")->IsRunning());
    EXPECT_TRUE(menus->calls.empty());
    EXPECT_TRUE(heard.lines.empty());
    // Both StartStory and StartNextStory failed for the same reason, and the log still has one
    // line for it.
    EXPECT_EQ(log.Count("root window \"ELSEWHERE\" is missing"), 1u) << "said once, not on every try";
    EXPECT_TRUE(log.Has("line 1")) << log.text;
    // Only the window is added; the stories are not loaded again. That StartNextStory then works
    // shows that the refused story stayed in the queue.
    gui->Load(Parse(L"<GUI>" + Window(L"ELSEWHERE") + L"</GUI>"));
    ASSERT_TRUE(manager->StartNextStory());
    EXPECT_EQ(manager->GetCurrent()->GetWindow()->GetParent(), Win(L"ELSEWHERE").get());
}

TEST_F(StoryManager, AnEndedStorysWindowStaysItsTimeUnlessTheNextStartTakesItAway)
{
    // The default unlock is off, so A stays startable and can run once for each way its window
    // goes.
    Load(L"<STORY_OPTIONS REMOVE_WINDOW_AFTER=\"2\"/>" + Story(L"A", Switch(L"P1"), L"USE_DEFAULT_UNLOCK=\"0\""));
    // By time: after 1.5 the window is still there, and 0.6 more makes 2.1, past the 2 of the
    // option. Restarted: at 1.5 the next start takes the old window away and brings its own, so
    // the count is 1 and not 2. No window may be left pending then, or the running story's could
    // be the one to go.
    for (const bool restart : {false, true})
    {
        SCOPED_TRACE(restart ? "restarted" : "by time");
        ASSERT_TRUE(manager->StartStory(L"A"));
        menus->ThrowEvent(L"NEXT_PART_EVENT");
        ASSERT_FALSE(manager->IsStoryCurrent());
        Step(1.5);
        EXPECT_EQ(Win(L"STORY_FENSTER")->GetSubWindowCount(), 1u);
        if (restart)
        {
            ASSERT_TRUE(manager->StartStory(L"A"));
            EXPECT_EQ(Win(L"STORY_FENSTER")->GetSubWindowCount(), 1u);
            EXPECT_FALSE(manager->GetPendingWindow());
            break;
        }
        Step(0.6);
        EXPECT_EQ(Win(L"STORY_FENSTER")->GetSubWindowCount(), 0u);
    }
}

TEST_F(StoryManager, AutoStartChainsTheNextStoryAndStartsAWaitingOneOnTheNextFrame)
{
    Load(L"<STORY_OPTIONS AUTO_START_STORY=\"1\"/>" + Story(L"A", Switch(L"P1")) + Story(L"B", Switch(L"P1")));
    Step(0.1);
    ASSERT_TRUE(manager->IsStoryCurrent());
    EXPECT_EQ(manager->GetCurrent()->GetName(), L"A");
    // A has one switch, so this event ends it. B must be running right away, without another step
    // of time.
    menus->ThrowEvent(L"NEXT_PART_EVENT");
    ASSERT_TRUE(manager->IsStoryCurrent());
    EXPECT_EQ(manager->GetCurrent()->GetName(), L"B");
}

// A story that ends in its start and stays startable does not chain into itself within that
// start (it would recurse without end); it is tried again on the next frame.
TEST_F(StoryManager, AutoStartDoesNotChainAStoryThatEndsInItsOwnStart)
{
    // Without switches the story ends in its start, and without the default unlock it is startable
    // again at once: the two things that together could make it chain into itself.
    Load(L"<STORY_OPTIONS AUTO_START_STORY=\"1\"/>" + Story(L"EMPTY", L"", L"USE_DEFAULT_UNLOCK=\"0\""));
    Listen();
    EXPECT_FALSE(manager->StartNextStory());
    Step(0.1);
    EXPECT_FALSE(manager->IsStoryCurrent());
    // One end comes from StartNextStory and one from the frame; a chain within a start would give
    // more lines.
    EXPECT_EQ(heard.lines, (std::vector<std::wstring>{L"ended EMPTY", L"ended EMPTY"}));
}
