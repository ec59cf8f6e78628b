/*
 * Keeps at most one strip active and lets further requests wait in a queue. All requests go
 * through start(), which interrupts, queues, drops, resumes or starts; when a strip ends, is
 * stopped or is refused, startNextStripInQueue() feeds the next request back into it. These calls
 * nest and emit signals on the way, so the methods hold their own shared pointer to the strip and
 * give up activeStrip before TutorialEnded goes out. A separate count of running strips switches
 * the tutorial menu and the began and ended signals; a strip that is stopped or finished leaves
 * the count only after its successor had the chance to start.
 */
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Unlock.h"
#include "engine/engine/debug/UnitLog.h"
#include "game/tutorial/TutorialLog.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialPage.h"
#include "game/tutorial/TutorialStrip.h"

#include <algorithm>

// The run control of the tutorial manager: start requests, the queue, interruption, pause and
// resume, page steps, stops and skips, the automatic starts and the tutorial menu.
namespace Tutorial
{
    namespace
    {
        const wchar_t* const kStartTutorial = L"Tutorial::TutorialManager::StartTutorial";
    }

    // A priority of 0 in the request means "not given" and falls back to the strip's own. A
    // request with 0 for a strip with 4 gives 4; a request with 2 gives 2.
    int TutorialManager::priorityOf(const Misc::StartTutorialParams& params, const TutorialStrip& strip)
    {
        return params.Priority != 0 ? params.Priority : strip.Priority;
    }

    // Two independent conditions: OverrideShown lifts only the "already shown" bar,
    // OverrideCanShow only the general CanShowTutorials() one. A strip already shown still needs
    // OverrideShown when OverrideCanShow is set.
    bool TutorialManager::mayShow(const Misc::StartTutorialParams& params, const TutorialStrip& strip)
    {
        return (!strip.Shown || params.OverrideShown) && (params.OverrideCanShow || CanShowTutorials());
    }

    // A smaller number is more urgent, and a tie does not interrupt: against an active priority of
    // 5, a request with 3 interrupts and one with 5 waits. Either the request or the strip must
    // ask for the pause, and a strip cannot interrupt itself. Because mayShow() is part of the
    // test, the running strip is not paused for one that would then be refused.
    bool TutorialManager::interrupts(const Misc::StartTutorialParams& params, const TutorialStrip& strip)
    {
        return (params.PauseActualTutorial || strip.PauseRunningStrips) &&
               priorityOf(params, strip) < activeParams.Priority && mayShow(params, strip) &&
               &strip != activeStrip.get();
    }

    // Tells the likely outcome without changing any state. While a strip is active, QUEUED says
    // nothing about whether the request may be shown; that is tested when its turn comes.
    int TutorialManager::CheckStartTutorial(const Misc::StartTutorialParams& params)
    {
        const std::shared_ptr<TutorialStrip> strip = FindStrip(params.Name);
        if (!strip)
            return NOT_FOUND;
        if (!activeStrip)
            return mayShow(params, *strip) ? STARTED : MAY_NOT_SHOW;
        return interrupts(params, *strip) ? STARTED : QUEUED;
    }

    int TutorialManager::StartTutorial(const Misc::StartTutorialParams& params)
    {
        // A caller may switch the screen in the same menu step (the game goes to the level and
        // starts its tutorial): the screen is known once the menus have settled.
        return start(params, std::wstring());
    }

    // An empty screen means that the screen is not known yet. The method can call itself, directly
    // for an interruption and through startNextStripInQueue() when a request comes to nothing, so
    // activeStrip may be a different strip after it returns.
    int TutorialManager::start(const Misc::StartTutorialParams& params, const std::wstring& screen)
    {
        const std::shared_ptr<TutorialStrip> strip = FindStrip(params.Name);
        if (!strip)
        {
            TutorialLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L2, kStartTutorial, L" ", params.Name,
                                L" does not exist!");
            // A request taken from the queue may name a strip that does not exist; going on here
            // keeps it from blocking those behind it.
            startNextStripInQueue();
            return NOT_FOUND;
        }
        const int priority = priorityOf(params, *strip);
        if (activeStrip && interrupts(params, *strip))
        {
            const std::shared_ptr<TutorialStrip> paused = activeStrip;
            paused->Pause();
            // The interrupted strip waits with its own parameters and screen but under the
            // priority of the strip that interrupts it: a strip of 5 interrupted by one of 2 is
            // queued with 2. When it becomes active again, 2 is also the value that later requests
            // are compared with.
            Waiting waiting{activeParams, activeScreen};
            waiting.params.Priority = priority;
            queue.push_back(waiting);
            TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, kStartTutorial,
                                L"Actual Strip paused and queued !", paused->GetName());
            // With activeStrip empty, the nested call passes both the interrupt and the queue
            // branch and goes on to the start itself.
            activeStrip.reset();
            const int result = start(params, screen);
            // The new strip counted itself first, so the tutorial menu stays on between the two.
            setCounted(*paused, false);
            return result;
        }
        if (activeStrip)
        {
            Waiting waiting{params, screen};
            // The resolved priority is stored, so a request that came with 0 waits with its
            // strip's number.
            waiting.params.Priority = priority;
            queue.push_back(waiting);
            // Notes that a request without a screen exists. The flag is only ever raised here, so
            // a later request that brings its screen does not hide an earlier one that still lacks
            // it.
            screensDue = screensDue || screen.empty();
            TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, kStartTutorial, L" queued ",
                                strip->GetName());
            return QUEUED;
        }
        // Also reached by requests from the queue, so a strip that was shown while its request
        // waited is dropped here and the next one gets its turn.
        if (!mayShow(params, *strip))
        {
            TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, kStartTutorial, L" ", strip->GetName(),
                                L" allready shown!");
            startNextStripInQueue();
            return MAY_NOT_SHOW;
        }
        activeStrip = strip;
        activeParams = params;
        // interrupts() compares with this field directly, so it must hold the resolved priority
        // and not a 0 from the request.
        activeParams.Priority = priority;
        activeScreen = screen;
        screensDue = screensDue || screen.empty();
        // An interrupted strip comes back through the queue in the PAUSED state. It is resumed
        // rather than started, so TutorialStarted is not emitted a second time.
        if (strip->State == TutorialStrip::PAUSED)
        {
            ResumeTutorial();
            return NOT_FOUND;
        }
        const int started = strip->Start();
        // Collected for each started strip, even one that ends at once; the set is handed out with
        // TutorialsEndedNames when the count falls to 0.
        strip->CollectNames(runNames);
        const std::wstring name = strip->GetName();
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, kStartTutorial, L" ", name, L" started!");
        TutorialStarted.emit(name);
        if (started == TutorialStrip::RUNNING)
        {
            // Counting comes after TutorialStarted, so for the first strip of a run
            // TutorialStarted is emitted before TutorialsBegan.
            setCounted(*strip, true);
            return STARTED;
        }
        if (started == TutorialStrip::ENDED)
        {
            TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L2, kStartTutorial, L" ", name,
                                L" finished!");
            // A strip that ends within Start() counts as shown, while one that failed to start
            // does not. Listeners get TutorialEnded in both cases, to match the TutorialStarted
            // already sent.
            markShown(*strip);
        }
        else
            TutorialLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L2, kStartTutorial, L" Error starting: ",
                                name);
        // A slot of TutorialStarted may have made another strip active by now; that one must not
        // be cleared.
        if (activeStrip == strip)
            activeStrip.reset();
        TutorialEnded.emit(name);
        startNextStripInQueue();
        return STARTED;
    }

    // Takes one request out per call. If start() refuses it, start() calls back here, so the chain
    // runs on until a strip is active or the queue is empty.
    void TutorialManager::startNextStripInQueue()
    {
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3,
                            L"Tutorial::TutorialManager::startNextStripInQueue");
        if (queue.empty())
            return;
        // Sorted when a request is taken and not when it is added; the stable sort keeps equal
        // requests in the order in which they were queued.
        std::stable_sort(queue.begin(), queue.end(),
                         [](const Waiting& a, const Waiting& b) { return a.params < b.params; });
        // A copy, taken before the erase, because start() may add to the queue or take from it
        // while it still uses the parameters.
        const Waiting first = queue.front();
        queue.erase(queue.begin());
        start(first.params, first.screen);
    }

    std::vector<Misc::StartTutorialParams> TutorialManager::GetQueue() const
    {
        std::vector<Misc::StartTutorialParams> waiting;
        waiting.reserve(queue.size());
        for (const Waiting& request : queue)
            waiting.push_back(request.params);
        return waiting;
    }

    void TutorialManager::StopTutorial(const bool& clearQueue)
    {
        stopActive(clearQueue, true);
    }

    // With seen, the strip's unlocks for having been shown are applied, though the strip is not
    // marked as shown here. Without an active strip the method returns at once and leaves the
    // queue as it is, whatever clearQueue says.
    void TutorialManager::stopActive(const bool& clearQueue, const bool& seen)
    {
        if (!activeStrip)
            return;
        const std::shared_ptr<TutorialStrip> strip = activeStrip;
        if (strip->State != TutorialStrip::STOPPED)
        {
            strip->Stop();
            strip->State = TutorialStrip::STOPPED;
            if (seen)
                applyUnlocks(strip->UnlockOnShown);
        }
        activeStrip.reset();
        // Must come before startNextStripInQueue(), or a request meant to be dropped would start.
        // Requests that a slot of TutorialEnded adds afterwards are kept.
        if (clearQueue)
            queue.clear();
        TutorialEnded.emit(strip->GetName());
        startNextStripInQueue();
        // Uncounted last: when the next strip has counted itself, the count goes 1, 2, 1 and the
        // tutorial menu stays on. The other way round it would touch 0, switch the menu off and on
        // and emit TutorialsEnded in between.
        setCounted(*strip, false);
    }

    // The paused strip stays in activeStrip, so new requests still queue behind it or interrupt
    // it. Pausing a strip that is already paused succeeds and emits TutorialPaused again.
    bool TutorialManager::PauseTutorial()
    {
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3,
                            L"Tutorial::TutorialManager::PauseTutorial");
        if (activeStrip && activeStrip->State == TutorialStrip::RUNNING)
            activeStrip->Pause();
        if (!activeStrip || activeStrip->State != TutorialStrip::PAUSED)
        {
            TutorialLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L3,
                                L"Tutorial::TutorialManager::PauseTutorial", L" Could not Pause!");
            return false;
        }
        const std::shared_ptr<TutorialStrip> strip = activeStrip;
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L" ", strip->GetName(), L" Paused!");
        TutorialPaused.emit(strip->GetName());
        // Nothing is started in its place, so pausing the only running strip brings the count to 0
        // and ends the run for listeners and the menu.
        setCounted(*strip, false);
        return true;
    }

    // Used from outside and by start() for a strip that returns from the queue. Resuming may find
    // the strip at its end; it is then finished like one whose last page was turned, and the
    // result is still true. On failure the strip remains active.
    bool TutorialManager::ResumeTutorial()
    {
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3,
                            L"Tutorial::TutorialManager::ResumeTutorial");
        if (!activeStrip)
        {
            TutorialLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L3,
                                L"Tutorial::TutorialManager::ResumeTutorial", L" Could not Resume!");
            return false;
        }
        const std::shared_ptr<TutorialStrip> strip = activeStrip;
        const int result = strip->Resume();
        if (result == TutorialStrip::RUNNING)
        {
            setCounted(*strip, true);
            TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L" ", strip->GetName(), L" Resumed!");
            TutorialResumed.emit(strip->GetName());
            return true;
        }
        if (result == TutorialStrip::ENDED)
        {
            finishActive();
            return true;
        }
        TutorialLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L3,
                            L"Tutorial::TutorialManager::ResumeTutorial", L" Could not Resume!");
        return false;
    }

    // Needs an active strip. Reached when a page turn or a resume reports the end; only this path
    // emits TutorialFinished, after TutorialEnded, so a stopped strip sends TutorialEnded alone.
    void TutorialManager::finishActive()
    {
        const std::shared_ptr<TutorialStrip> strip = activeStrip;
        markShown(*strip);
        activeStrip.reset();
        const std::wstring name = strip->GetName();
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L" ", name, L" Ended!");
        TutorialEnded.emit(name);
        TutorialFinished.emit(name);
        startNextStripInQueue();
        setCounted(*strip, false);
    }

    bool TutorialManager::nextPage()
    {
        return turnPage(true);
    }

    bool TutorialManager::prevPage()
    {
        return turnPage(false);
    }

    // Turns without asking the page whether it permits it; guardedTurn() does that. A missing
    // strip is treated as STOPPED and so ends in the error branch. After ENDED, finishActive() may
    // already have started the next strip.
    bool TutorialManager::turnPage(const bool& forward)
    {
        const wchar_t* const method =
            forward ? L"Tutorial::TutorialManager::nextPage" : L"Tutorial::TutorialManager::prevPage";
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, method);
        const int result = !activeStrip ? TutorialStrip::STOPPED
                           : forward    ? activeStrip->NextPage()
                                        : activeStrip->PrevPage();
        if (result == TutorialStrip::RUNNING)
        {
            TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L" ", activeStrip->GetName(),
                                forward ? L" NextPage!" : L" PrevPage!");
            return true;
        }
        if (result == TutorialStrip::ENDED)
        {
            finishActive();
            return true;
        }
        TutorialLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L3, method,
                            forward ? L" Error Nextpage!" : L" Error PrevPage!");
        return false;
    }

    bool TutorialManager::NextPage()
    {
        return guardedTurn(true);
    }

    bool TutorialManager::PrevPage()
    {
        return guardedTurn(false);
    }

    // Refuses only while the strip runs, its page is shown and that page's turn in this direction
    // has canOverride off. In other states the request goes on to turnPage(), where the strip
    // itself decides.
    bool TutorialManager::guardedTurn(const bool& forward)
    {
        if (!activeStrip)
            return false;
        const std::shared_ptr<TutorialPage>& page = activeStrip->GetCurrentPage();
        const TutorialPage::Turn* const turn = page ? (forward ? &page->GetNextTurn() : &page->GetPrevTurn()) : nullptr;
        if (activeStrip->State == TutorialStrip::RUNNING && turn && page->IsShown() && !turn->canOverride)
            return false;
        return turnPage(forward);
    }

    // The flag on the strip makes repeated calls harmless: a strip adds at most 1 to the count,
    // however often it is paused, resumed or stopped.
    void TutorialManager::setCounted(TutorialStrip& strip, const bool& counted)
    {
        if (strip.Counted == counted)
            return;
        strip.Counted = counted;
        changeRunningCount(counted);
    }

    // Only the steps from 0 upward and back to 0 have an effect; 1 to 2 or 2 to 1 changes nothing
    // outside.
    void TutorialManager::changeRunningCount(const bool& started)
    {
        const int before = runningCount;
        runningCount = std::max(0, runningCount + (started ? 1 : -1));
        if (before > 0 && runningCount == 0)
        {
            if (menuManager && !tutorialMenu.empty())
            {
                menuManager->DeactivateMenu(tutorialMenu, -1.0);
                // If the tutorial menu is still the active one after being deactivated, the menu
                // that was active before is brought back.
                if (menuManager->GetActiveMenuName() == tutorialMenu)
                    menuManager->UndoLastActiveMenu(-1, {tutorialMenu}, -1.0);
            }
            TutorialsEnded.emit();
            std::set<std::wstring> names;
            // Emptied before the signal, so a strip started by one of its slots collects its names
            // for the next run.
            names.swap(runNames);
            TutorialsEndedNames.emit(names);
        }
        else if (before == 0 && runningCount > 0)
        {
            if (menuManager && !tutorialMenu.empty())
            {
                menuManager->SetActiveMenu(tutorialMenu, -1.0);
                menuManager->ActivateMenu(tutorialMenu, -1.0);
            }
            TutorialsBegan.emit();
        }
    }

    int32_t TutorialManager::onMenuChanged(const std::wstring& newMenu, const std::wstring& /*oldMenu*/)
    {
        // The tutorial menu lies over a screen and is not one itself. Taking it as a screen would
        // make leaveScreen() stop the strip that has just opened it, and currentMenu would lose
        // the screen that automatic starts are matched against.
        if (newMenu != tutorialMenu)
        {
            currentMenu = newMenu;
            leaveScreen(newMenu);
        }
        if (autoStartOnMenuChange)
            checkAutoStart();
        return 0;
    }

    void TutorialManager::leaveScreen(const std::wstring& newMenu)
    {
        // A new screen switches the tutorial box off with the old one. A strip left running would
        // hold the game with nothing to see or click, and a request asked there would show over a
        // screen it says nothing about. Neither counts as shown: the old screen's strips come
        // again on its next visit.
        const auto left = [&newMenu](const std::wstring& screen) { return !screen.empty() && screen != newMenu; };
        const auto tell = [](const std::wstring& name, const std::wstring& screen) {
            TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3,
                                L"Tutorial::TutorialManager::onMenuChanged", L" ", name, L" leaves with ", screen);
        };
        // The queue is cleared of the old screen before the active strip is stopped, because
        // stopActive() starts the next request and could otherwise pick one that belongs there.
        // Requests with an empty screen stay.
        for (auto waiting = queue.begin(); waiting != queue.end();)
        {
            if (!left(waiting->screen))
            {
                ++waiting;
                continue;
            }
            tell(waiting->params.Name, waiting->screen);
            // A strip that an urgent one interrupted waits paused, its page hidden.
            const std::shared_ptr<TutorialStrip> strip = FindStrip(waiting->params.Name);
            // The active strip can also have a request waiting, and it is left to the step below.
            // Setting STOPPED makes the next visit begin with Start() instead of resuming in the
            // middle.
            if (strip && strip != activeStrip && strip->State == TutorialStrip::PAUSED)
            {
                strip->Stop();
                strip->State = TutorialStrip::STOPPED;
            }
            waiting = queue.erase(waiting);
        }
        if (activeStrip && left(activeScreen))
        {
            tell(activeStrip->GetName(), activeScreen);
            // Keeps the remaining queue and does not apply the unlocks for having been shown.
            stopActive(false, false);
        }
    }

    int32_t TutorialManager::onLockChanged(Misc::Unlock& /*unlock*/, const bool& /*unlocked*/)
    {
        if (autoStartOnLockChange)
            checkAutoStart();
        return 0;
    }

    // Works in two steps, first collecting the requests and then starting them, since start() can
    // change the menu and lead back here. The first that may be shown becomes active; the others
    // then usually queue behind it.
    void TutorialManager::checkAutoStart()
    {
        std::vector<std::pair<Misc::StartTutorialParams, const TutorialStrip*>> requests;
        for (const std::shared_ptr<TutorialStrip>& strip : GetAll())
        {
            // The active strip asks for itself only to be queued behind itself.
            if (strip->Shown || strip == activeStrip || strip->ShowInMenues.count(currentMenu) == 0 ||
                autoStarted.count(strip.get()) != 0)
                continue;
            // Without an unlock manager, strips count as having their needed unlocks.
            if (unlockManager && !unlockManager->CheckNeededUnlocks(strip->NeededUnlocks))
                continue;
            requests.emplace_back(strip->DefaultStartParams, strip.get());
        }
        std::stable_sort(requests.begin(), requests.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // autoStarted remembers what this pass has asked for, nested calls included, so a strip
        // that ends or fails at once is not asked for again. Only the outermost call, where the
        // depth returns to 0, clears it.
        ++autoStartDepth;
        for (const auto& [request, strip] : requests)
        {
            const bool waiting = std::any_of(queue.begin(), queue.end(), [&asked = request](const Waiting& queued) {
                return queued.params == asked;
            });
            // Tested again because a nested call may have handled this strip since the list was
            // made.
            if (autoStarted.count(strip) != 0 || waiting)
                continue;
            autoStarted.insert(strip);
            // Started for the screen that stands: the strip belongs to it.
            start(request, currentMenu);
        }
        if (--autoStartDepth == 0)
            autoStarted.clear();
    }

    void TutorialManager::markSkipped(TutorialStrip& strip)
    {
        markShown(strip);
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L" ", strip.GetName(), L" skipped!");
    }

    int32_t TutorialManager::onEvent(const std::wstring& event)
    {
        // An empty name would equal any configured event name that is empty.
        if (event.empty())
            return 0;
        // Evaluated anew for each direction, because the forward turn may already have changed the
        // page or the strip. An event the page itself waits for turns it unguarded, while the
        // general events go through NextPage() and PrevPage().
        const auto pageAsks = [this](const std::wstring& arrived, const bool& forward) {
            if (!activeStrip || activeStrip->State != TutorialStrip::RUNNING)
                return false;
            const std::shared_ptr<TutorialPage>& page = activeStrip->GetCurrentPage();
            return page && (forward ? page->IsNextPageEvent(arrived) : page->IsPrevPageEvent(arrived));
        };
        if (event == nextPageEvent)
            NextPage();
        else if (pageAsks(event, true))
            nextPage();
        if (event == prevPageEvent)
            PrevPage();
        else if (pageAsks(event, false))
            prevPage();
        if (event == stopTutorialEvent)
            StopTutorial(false);
        if (event == stopAllTutorialsEvent)
            StopTutorial(true);
        if (event == skipTutorialEvent)
        {
            // Marked before the stop, which clears activeStrip and may start the next strip.
            if (activeStrip)
                markSkipped(*activeStrip);
            StopTutorial(false);
        }
        if (event == skipAllTutorialsEvent)
        {
            if (activeStrip)
                markSkipped(*activeStrip);
            for (const Waiting& request : queue)
                if (const std::shared_ptr<TutorialStrip> strip = FindStrip(request.params.Name))
                    markSkipped(*strip);
            // The player asked for no more tutorials: also the strips that would start later, by
            // a menu, an unlock or a level, count as shown (a reset brings them back).
            for (const std::shared_ptr<TutorialStrip>& strip : GetAll())
                markShown(*strip);
            StopTutorial(true);
        }
        return 0;
    }
}
