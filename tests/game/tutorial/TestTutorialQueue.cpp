/*
 * Drives the tutorial manager through requests, menu events and menu changes, and checks which
 * strip runs, waits, pauses or ends. A request either starts at once, is queued or is refused; a
 * strip that ends hands over to the front of the queue, and the tutorial menu stays open until
 * nothing is left to run. The fixture's recorder and menus log what the manager reports and calls,
 * so tests can check order as well as outcome. Strips are tied to the screen they appear on, and
 * the manager's Update decides which screen that is.
 */
#include "game/tutorial/TutorialManager.h"

#include "game/tutorial/TutorialFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace TutorialTest;
using Misc::BaseTutorialManager;

namespace
{
    // Strips of two pages: P1, P3, P5 of those priorities, I1 interrupting with priority 1, and
    // GUARDED, whose page refuses the manager's step but turns on its own event "OWN".
    class TutorialQueue : public TutorialFixture
    {
    protected:
        // The records are cleared last, after loading and binding, so that a test comparing a
        // whole list, or expecting an empty one, sees only what it caused itself.
        TutorialQueue()
        {
            std::wstring strips;
            for (const wchar_t* priority : {L"1", L"3", L"5"})
                strips += Strip(std::wstring(L"P") + priority, Page(L"A") + Page(L"B"),
                                std::wstring(L"PRIORITY=\"") + priority + L"\"");
            strips += Strip(L"I1", Page(L"I"), L"PRIORITY=\"1\" PAUSE_RUNNING_STRIPS=\"1\"");
            strips += Strip(L"ALIASED", Page(L"X"), L"", L"<NAME_ALIASES>\"|OTHER_NAME|\"</NAME_ALIASES>");
            strips += Strip(L"GUARDED", Page(L"G", L"<NEXT_PAGE CAN_OVERRIDE=\"0\" EVENT=\"OWN\"/>"));
            Load(strips);
            Bind();
            recorder.lines.clear();
            menus->calls.clear();
        }
    };

    // Lower numbers go first. P1 and ALIASED are both asked for with priority 2, so they keep the
    // order of their requests, while P5 asked first but waits with its strip's own priority 5.
    TEST_F(TutorialQueue, QueuedRequestsStartByPriorityAndEqualPrioritiesInTheirOrder)
    {
        ASSERT_EQ(manager->StartTutorial(Request(L"P3")), BaseTutorialManager::STARTED);
        EXPECT_EQ(manager->StartTutorial(Request(L"P5")), BaseTutorialManager::QUEUED);
        EXPECT_EQ(manager->StartTutorial(Request(L"P1", 2)), BaseTutorialManager::QUEUED);
        EXPECT_EQ(manager->StartTutorial(Request(L"ALIASED", 2)), BaseTutorialManager::QUEUED);
        std::vector<std::wstring> order;
        // Skipping ends a strip whole, whatever page it is on, so each turn of the loop records
        // one strip. The loop ends only because every skip shortens the queue.
        while (manager->IsTutorialRunning())
        {
            order.push_back(Active());
            menus->MenuEvent.emit(L"TUT_SKIP");
        }
        EXPECT_EQ(order, (std::vector<std::wstring>{L"P3", L"P1", L"ALIASED", L"P5"}));
    }

    // I1 has priority 1 and interrupts P3, but not P1, whose priority is equal.
    TEST_F(TutorialQueue, AnUrgentStripPausesTheRunningOneWhichResumesAtItsPage)
    {
        // Only a smaller number interrupts.
        manager->StartTutorial(Request(L"P1"));
        EXPECT_EQ(manager->StartTutorial(Request(L"I1")), BaseTutorialManager::QUEUED);
        // Clears both the running P1 and the waiting I1, so the second half starts from an empty
        // queue.
        manager->StopTutorial(true);

        manager->StartTutorial(Request(L"P3"));
        manager->NextPage();
        EXPECT_EQ(manager->StartTutorial(Request(L"I1")), BaseTutorialManager::STARTED);
        EXPECT_EQ(Active(), L"I1");
        // The interrupted strip goes to the front as a request with priority 1 instead of its
        // strip's 3, which puts it ahead of ordinary waiting requests.
        EXPECT_EQ(manager->GetQueue().front(), Request(L"P3", 1));
        EXPECT_FALSE(manager->FindStrip(L"P3")->GetCurrentPage()->IsShown());
        menus->MenuEvent.emit(L"TUT_SKIP");
        EXPECT_EQ(Active(), L"P3");
        EXPECT_EQ(manager->GetActiveStrip()->GetCurrentPageIndex(), 1);
        EXPECT_TRUE(manager->GetActiveStrip()->GetCurrentPage()->IsShown());
        // P3 was counted out when it paused and in again when it resumed; a missed step would
        // leave 0 or 2 here.
        EXPECT_EQ(manager->GetRunningCount(), 1);
    }

    // The manager forgets the paused strip's request, but the strip itself keeps its state and its
    // page.
    TEST_F(TutorialQueue, AQueuedPausedStripResumesAndItsRequestAnswersZero)
    {
        manager->StartTutorial(Request(L"P3"));
        manager->NextPage();
        manager->StartTutorial(Request(L"I1"));
        manager->StopTutorial(true);
        // The paused strip went with the queue; asked again it resumes where it stood.
        const std::shared_ptr<Tutorial::TutorialStrip> p3 = manager->FindStrip(L"P3");
        ASSERT_EQ(p3->State, Tutorial::TutorialStrip::PAUSED);
        // The answer is NOT_FOUND even though the strip becomes active again, so a caller cannot
        // read this value as proof that nothing happened.
        EXPECT_EQ(manager->StartTutorial(Request(L"P3")), BaseTutorialManager::NOT_FOUND);
        EXPECT_EQ(Active(), L"P3");
        EXPECT_EQ(p3->GetCurrentPageIndex(), 1);
        EXPECT_TRUE(p3->GetCurrentPage()->IsShown());
    }

    TEST_F(TutorialQueue, RequestsThatMayNotShowAreRefusedAndTheQueueMovesOn)
    {
        manager->SetTutorialCanShow(L"P1", false);
        EXPECT_EQ(manager->StartTutorial(Request(L"P1")), BaseTutorialManager::MAY_NOT_SHOW);
        EXPECT_EQ(manager->StartTutorial(Request(L"NOBODY")), BaseTutorialManager::NOT_FOUND);
        // The fourth argument lets a request through although the strip was barred two steps
        // above.
        EXPECT_EQ(manager->StartTutorial(Request(L"P1", 0, false, true)), BaseTutorialManager::STARTED);
        manager->StopTutorial(true);
        // The alias leads to the strip, but the manager reports the strip's real name from then
        // on.
        EXPECT_EQ(manager->StartTutorial(Request(L"OTHER_NAME")), BaseTutorialManager::STARTED);
        EXPECT_EQ(Active(), L"ALIASED");
        EXPECT_EQ(recorder.lines.back(), L"began");
        EXPECT_EQ(recorder.lines[recorder.lines.size() - 2], L"started ALIASED");
    }

    // The player's switch is looked at on a page turn as well as on a request, so a running strip
    // is not cut off in the middle of a page.
    TEST_F(TutorialQueue, TutorialsSwitchedOffLetOnlyOverridesStartAndEndTheOthersAtTheirNextPage)
    {
        ASSERT_EQ(manager->StartTutorial(Request(L"P3")), BaseTutorialManager::STARTED);
        player->SetValue(L"SHOW_TUTORIALS", L"0");
        // The step counts as done although it ends the strip, and P3 is marked as shown despite
        // its unread second page.
        EXPECT_TRUE(manager->NextPage());
        EXPECT_FALSE(manager->IsTutorialRunning());
        EXPECT_TRUE(manager->FindStrip(L"P3")->Shown);
        EXPECT_EQ(manager->StartTutorial(Request(L"P5")), BaseTutorialManager::MAY_NOT_SHOW);
        // The fifth argument overrides the switch, and it lasts beyond the start: the next page
        // turn leaves P5 running.
        EXPECT_EQ(manager->StartTutorial(Request(L"P5", 0, false, false, true)), BaseTutorialManager::STARTED);
        EXPECT_TRUE(manager->NextPage());
        EXPECT_EQ(Active(), L"P5");
    }

    // Skip-all is the player's "no more tutorials": the strips neither running nor queued, that
    // a later menu or level would start, count as shown too, until a reset.
    TEST_F(TutorialQueue, StopAllWhileIdleDoesNothingAndSkipAllMarksEveryStrip)
    {
        // With nothing running, the event must neither report an end nor touch the menus.
        menus->MenuEvent.emit(L"TUT_STOP_ALL");
        EXPECT_TRUE(recorder.lines.empty());
        EXPECT_TRUE(menus->calls.empty());
        manager->StartTutorial(Request(L"P3"));
        manager->StartTutorial(Request(L"P5"));
        manager->StartTutorial(Request(L"ALIASED"));
        menus->MenuEvent.emit(L"TUT_SKIP_ALL");
        EXPECT_FALSE(manager->IsTutorialRunning());
        EXPECT_TRUE(manager->GetQueue().empty());
        for (const wchar_t* name : {L"P3", L"P5", L"ALIASED"})
            EXPECT_TRUE(manager->FindStrip(name)->Shown) << name;
        // P1 was not requested in this test, so only the marking of all strips can have set this.
        EXPECT_TRUE(manager->FindStrip(L"P1")->Shown) << "never asked for";
        EXPECT_EQ(manager->StartTutorial(Request(L"P1")), BaseTutorialManager::MAY_NOT_SHOW);
        manager->ResetShownTutorials();
        EXPECT_EQ(manager->StartTutorial(Request(L"P1")), BaseTutorialManager::STARTED);
    }

    // CAN_OVERRIDE="0" blocks both the direct call and the general TUT_NEXT event. The page's own
    // event still turns it, and as it is the only page, that ends the strip.
    TEST_F(TutorialQueue, AGuardedPageRefusesTheManagersStepButTurnsOnItsOwnEvent)
    {
        manager->StartTutorial(Request(L"GUARDED"));
        EXPECT_FALSE(manager->NextPage());
        menus->MenuEvent.emit(L"TUT_NEXT");
        EXPECT_EQ(Active(), L"GUARDED");
        menus->MenuEvent.emit(L"OWN");
        EXPECT_FALSE(manager->IsTutorialRunning());
    }

    TEST_F(TutorialQueue, TheTutorialMenuOpensWithTheFirstStripAndClosesBackToTheMenuBefore)
    {
        manager->StartTutorial(Request(L"P3"));
        EXPECT_EQ(menus->active, L"TUTORIAL");
        // The manager goes on naming the menu underneath, which is the one to return to, while the
        // tutorial menu is the active one.
        EXPECT_EQ(manager->GetCurrentMenu(), L"HAUPTMENU");
        EXPECT_EQ(menus->calls, (std::vector<std::wstring>{L"SET TUTORIAL", L"ON TUTORIAL"}));
        // An interruption keeps the menu on.
        manager->StartTutorial(Request(L"I1"));
        // I1 has a single page, so one step ends it and P3 resumes on its first page. That is why
        // two more steps are needed below.
        menus->MenuEvent.emit(L"TUT_NEXT");
        EXPECT_EQ(Active(), L"P3");
        // Still the two calls from the opening: neither the interruption nor the return closes and
        // reopens the menu.
        EXPECT_EQ(menus->calls.size(), 2u);
        menus->MenuEvent.emit(L"TUT_NEXT");
        menus->MenuEvent.emit(L"TUT_NEXT");
        EXPECT_FALSE(manager->IsTutorialRunning());
        EXPECT_EQ(menus->active, L"HAUPTMENU");
        EXPECT_EQ(menus->calls.back(), L"UNDO");
        EXPECT_EQ(manager->GetRunningCount(), 0);
    }

    // Pausing a paused strip and resuming a running one both succeed, but they must not change the
    // count a second time.
    TEST_F(TutorialQueue, PausingTwiceAndResumingKeepsTheCountAtOneAndTheMenuOpen)
    {
        manager->StartTutorial(Request(L"P3"));
        EXPECT_TRUE(manager->PauseTutorial());
        EXPECT_TRUE(manager->PauseTutorial());
        EXPECT_EQ(manager->GetRunningCount(), 0);
        EXPECT_TRUE(manager->ResumeTutorial());
        EXPECT_TRUE(manager->ResumeTutorial());
        EXPECT_EQ(manager->GetRunningCount(), 1);
        EXPECT_EQ(menus->active, L"TUTORIAL");
        manager->StopTutorial(false);
        EXPECT_EQ(manager->GetRunningCount(), 0);
        EXPECT_EQ(menus->active, L"HAUPTMENU");
    }

    TEST_F(TutorialQueue, AChangeOfPlayerEndsAPausedStrip)
    {
        // The second profile has to be added before it can become the active one below.
        auto other = std::make_shared<Misc::BaseProfil>(L"B");
        profils->AddProfil(false, other);
        manager->StartTutorial(Request(L"P3"));
        manager->PauseTutorial();
        profils->SetActiveProfil(other);
        EXPECT_FALSE(manager->IsTutorialRunning());
        // The strip is paused, not running, when the player changes, and has to be stopped all the
        // same.
        EXPECT_EQ(manager->FindStrip(L"P3")->State, Tutorial::TutorialStrip::STOPPED);
        EXPECT_EQ(menus->active, L"HAUPTMENU");
        EXPECT_EQ(recorder.lines.back(), L"ended P3");
        // Nothing stays behind: the strip starts afresh for the new player.
        EXPECT_EQ(manager->StartTutorial(Request(L"P3")), BaseTutorialManager::STARTED);
        // A pause left over from the former player would show here as a wrong count.
        EXPECT_EQ(manager->GetRunningCount(), 1);
    }

    // A strip goes with the screen it was shown on, unseen: its box went with the screen, and it
    // would hold the game with nothing to read. It comes again on the screen's next visit.
    TEST_F(TutorialQueue, AScreensOwnStripGoesWithItUnreadAndComesOnItsNextVisit)
    {
        // WELCOME names its menu in SHOW_IN_MENUES, while MAP names none and starts because it
        // bears the name of the menu itself.
        Load(L"<STRIP NAME=\"WELCOME\">" + Page(L"W1") + Page(L"W2") +
             L"<SHOW_IN_MENUES>\"|HAUPTMENU|\"</SHOW_IN_MENUES></STRIP>" + L"<STRIP NAME=\"MAP\">" + Page(L"M1") +
             L"</STRIP>");
        menus->SetActiveMenu(L"HAUPTMENU", -1.0);
        ASSERT_EQ(Active(), L"WELCOME");
        manager->NextPage();
        // Cleared so that the first line recorded below is the first effect of the menu change:
        // WELCOME ends before MAP starts.
        recorder.lines.clear();

        menus->SetActiveMenu(L"MAP", -1.0);
        EXPECT_EQ(Active(), L"MAP") << "the map's own strip, not waiting behind the welcome";
        const std::shared_ptr<Tutorial::TutorialStrip> welcome = manager->FindStrip(L"WELCOME");
        EXPECT_EQ(welcome->State, Tutorial::TutorialStrip::STOPPED);
        EXPECT_FALSE(welcome->Shown);
        EXPECT_EQ(recorder.lines.front(), L"ended WELCOME");
        // A strip that goes with its screen reports an end but no finish, in keeping with its
        // Shown flag staying false.
        EXPECT_EQ(std::count(recorder.lines.begin(), recorder.lines.end(), L"finished WELCOME"), 0);
        EXPECT_EQ(manager->GetRunningCount(), 1);

        menus->SetActiveMenu(L"HAUPTMENU", -1.0);
        EXPECT_EQ(Active(), L"WELCOME");
        // WELCOME had reached W2 when it was dropped. It was stopped, not paused, so it does not
        // go on from there.
        EXPECT_EQ(ShownTextId(), L"W1") << "from its first page";
        EXPECT_FALSE(manager->FindStrip(L"MAP")->Shown);
    }

    // A strip the game starts belongs to the screen that stands once the menus have settled:
    // the game may switch to the level and start its strip in one step. What waits on a screen
    // goes with it, and a request asked as the new screen comes starts there.
    TEST_F(TutorialQueue, AGameStripBelongsToTheScreenAfterItsStepAndWhatWaitsThereGoesWithIt)
    {
        manager->StartTutorial(Request(L"P3"));
        menus->SetActiveMenu(L"INGAME", -1.0);
        EXPECT_EQ(Active(), L"P3") << "the screen of its own step";
        // No time passes, but the update ties P3 to INGAME, the menu that stands now. Before it,
        // the change to INGAME was still part of the step that started the strip.
        manager->Update(0.0f);
        EXPECT_EQ(manager->StartTutorial(Request(L"P5")), BaseTutorialManager::QUEUED);
        EXPECT_EQ(manager->StartTutorial(Request(L"I1")), BaseTutorialManager::STARTED);
        manager->Update(0.0f);
        // The result screen comes, and asks for its strip as it comes.
        EXPECT_EQ(manager->StartTutorial(Request(L"ALIASED")), BaseTutorialManager::QUEUED);
        menus->SetActiveMenu(L"RESULT", -1.0);
        EXPECT_EQ(Active(), L"ALIASED");
        EXPECT_TRUE(manager->GetQueue().empty()) << "P5 and the paused P3 went with the level";
        EXPECT_EQ(manager->FindStrip(L"P3")->State, Tutorial::TutorialStrip::STOPPED);
        for (const wchar_t* name : {L"P3", L"P5", L"I1"})
            EXPECT_FALSE(manager->FindStrip(name)->Shown) << name;
        EXPECT_EQ(manager->GetRunningCount(), 1);

        // Its own screen's comings and goings (the tutorial menu over it) keep it.
        manager->Update(0.0f);
        // The same menu coming again is no change of screen, so the strip stays.
        menus->SetActiveMenu(L"RESULT", -1.0);
        EXPECT_EQ(Active(), L"ALIASED");
        menus->SetActiveMenu(L"MAP", -1.0);
        EXPECT_FALSE(manager->IsTutorialRunning());
        // Closing the tutorial must not bring back the menu before it, because the new screen is
        // already up.
        EXPECT_EQ(menus->active, L"MAP");
    }

    // ALLWAYS_SHOW keeps the strip eligible even after it has been shown, so nothing but the
    // manager's own care stops a second run within one change. The counter goes up by 1 on each
    // start and would give that away.
    TEST_F(TutorialQueue, AStripThatEndsAtOnceOnEveryMenuChangeRunsOncePerChange)
    {
        Load(L"<STRIP NAME=\"EMPTY\" ALLWAYS_SHOW=\"1\"><SHOW_IN_MENUES>\"|FREIESSPIEL|\"</SHOW_IN_MENUES>"
             L"<UNLOCK_ON_START TYPE=\"INC\" COUNTER=\"1\">\"|RUNS|\"</UNLOCK_ON_START></STRIP>");
        menus->SetActiveMenu(L"FREIESSPIEL", -1.0);
        EXPECT_EQ(UnlockValue(L"RUNS"), 1);
        EXPECT_FALSE(manager->IsTutorialRunning());
    }
}
