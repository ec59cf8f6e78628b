/*
 * Runs one minigame at a time out of those loaded from XML and offers the playable ones in a queue
 * ordered by priority. StartMinigame makes a game current, puts its windows below the two root
 * windows and may pause it behind a tutorial. EndMinigame restarts it, waits for a closing
 * tutorial or goes on to finishMinigame, which clears current, tells listeners and picks the next
 * game or menu. Update drives the current game, counts down a delayed end and refreshes the timer
 * and skip display. Signals from the menu, unlock and tutorial managers enter through the on...
 * handlers.
 */
#include "game/minigames/Minigamemanager.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/controls/GUIProgressbar.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/minigames/MinigameLog.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/progress/Achivement.h"
#include "game/misc/progress/Unlock.h"
#include "game/misc/tutorial/BaseTutorialManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Minigames
{
    namespace
    {
        constexpr uint32_t kMinigameManagerSlotPriority = 0x7FFFFFFF;

        void LogManagerStep(const wchar_t* operation)
        {
            MinigamemanagerLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, operation);
        }

        // The goal set at once, replacing every queued request of the window.
        void ShowGoal(const std::shared_ptr<Engine::GUIWindow>& window, const std::wstring& goal)
        {
            // A goal left out of the options is empty and leaves the window as it is.
            if (!window || goal.empty())
                return;
            Engine::GUIWindow::BlendToAnimGoalParams request(goal, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
            window->BlendToAnimGoal(request);
        }
    }

    Minigamemanager::Minigamemanager(Engine::GUISystem* guiSystem, std::shared_ptr<Misc::BaseMenuManager> menuManager,
                                     std::shared_ptr<Misc::UnlockManager> unlockManager,
                                     std::shared_ptr<Misc::BaseTutorialManager> tutorialManager,
                                     std::shared_ptr<Misc::AchivementManager> achievementManager)
        : unlockManager(std::move(unlockManager)), menuManager(std::move(menuManager)),
          tutorialManager(std::move(tutorialManager)), achievementManager(std::move(achievementManager)),
          guiSystem(guiSystem), partikelManager(nullptr)
    {
        // The this-> is needed: the parameters of the same name hide the members and are empty
        // after the moves above. Each manager may be missing.
        if (this->unlockManager)
            this->unlockManager->LockChanged.connect(this, &Minigamemanager::onUnlockChanged,
                                                     kMinigameManagerSlotPriority);
        if (this->menuManager)
            this->menuManager->MenuEvent.connect(this, &Minigamemanager::onMenuEvent, kMinigameManagerSlotPriority);
    }

    Minigamemanager::~Minigamemanager()
    {
        // Signals are cut first, so no handler can run while the members below are being released.
        disconnect_all();
        current.reset();
        pendingEnd.reset();
        queue.clear();
        loaded.clear();
        // The minigames hold their own GUI systems and connections to windows of this one.
        Clear();
    }

    void Minigamemanager::loadOptions(const Engine::XML::Node& options)
    {
        // Without the attribute the window found earlier stays. With a path that finds nothing,
        // the window becomes empty and a warning is written, so a wrong path does not keep an old
        // window in use.
        const auto window = [this](const wchar_t* key, std::shared_ptr<Engine::GUIWindow>& into,
                                   const Engine::XML::Node& node) {
            std::wstring path;
            if (!node.GetAttributeValue(path, key))
                return;
            into.reset();
            if (guiSystem)
                guiSystem->GetWindow(into, path);
            if (!into)
                MinigamemanagerLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                           L"Minigames::Minigamemanager::Load", L" ", key, L" \"", path,
                                           L"\" names no window", Engine::XML::Location(node));
        };
        window(L"GAME_ROOT_GUI", gameRoot, options);
        window(L"GUI_ROOT_GUI", guiRoot, options);
        window(L"GUI_TIMER", timerWindow, options);
        if (options.GetAttributeValue(endGameAfter, L"END_GAME_AFTER"))
            endGameAfterDelay = endGameAfter;
        if (const Engine::XML::Node* skip = options.FindChild(L"SKIP_OPTIONS"))
        {
            window(L"GUI_SKIP_BUTTON", skipButton, *skip);
            window(L"GUI_SKIP_PROGRESS", skipProgress, *skip);
            // Index 0 is the goal while skipping is not offered and index 1 the goal once it is;
            // showTimerAndSkip picks by using its bool as the index.
            skip->GetAttributeValue(skipButtonGoals[0], L"SKIP_BUTTON_GOAL_NO_SKIP");
            skip->GetAttributeValue(skipButtonGoals[1], L"SKIP_BUTTON_GOAL_SKIP");
            skip->GetAttributeValue(skipProgressGoals[0], L"SKIP_PROGRESS_GOAL_NO_SKIP");
            skip->GetAttributeValue(skipProgressGoals[1], L"SKIP_PROGRESS_GOAL_SKIP");
            skip->GetAttributeValue(skipTimer, L"SKIP_TIMER");
        }
        options.GetAttributeValue(skipEvent, L"SKIP_EVENT");
        options.GetAttributeValue(cancelEvent, L"CANCEL_EVENT");
        options.GetAttributeValue(helpEvent, L"HELP_EVENT");
        options.GetAttributeValue(autoStart, L"AUTO_START_MINIGAME");
        if (const Engine::XML::Node* menus = options.FindChild(L"MENU_OPTIONS"))
        {
            // A later MENU_OPTIONS replaces the list instead of adding to it, while options
            // without that child leave it alone.
            menuesToIgnore.clear();
            menus->GetAttributeValue(setMenues, L"SET_MENUES");
            menus->GetAttributeValue(menuToSet, L"MENU_TO_SET");
            menus->GetAttributeValue(menuToSetAtEnd, L"MENU_TO_SET_AT_END");
            if (const Engine::XML::Node* ignore = menus->FindChild(L"MENUES_TO_IGNORE"))
                ignore->GetPropertyValues(menuesToIgnore);
            // Added after both MENU_TO_SET and the list were read, so the menu shown during a
            // minigame is among those finishMinigame passes to UndoLastActiveMenu.
            menuesToIgnore.push_back(menuToSet);
        }
    }

    void Minigamemanager::Load(const Engine::XML::Node& root)
    {
        // Shared settings go first, so they are in place when Minigame::Create is handed this
        // manager.
        loadShared(root);
        for (const Engine::XML::Node* element : root.GetChildren(L"MINIGAME", false))
            loadMinigame(*element);
        sortAndOffer();
    }

    void Minigamemanager::loadShared(const Engine::XML::Node& root)
    {
        if (const Engine::XML::Node* options = root.FindChild(L"MINIGAME_OPTIONS"))
            loadOptions(*options);
        if (const Engine::XML::Node* particles = root.FindChild(L"PARTIKELSYSTEM"))
            partikelManager.Load(*particles);
        if (const Engine::XML::Node* description = root.FindChild(L"PARTIKELSYSTEM_FILE"))
        {
            // The particle description may sit in a file of its own; it goes into the same
            // particle manager as an inline PARTIKELSYSTEM, and after it.
            Engine::XML::Node document;
            if (document.Load(Engine::File(*description)))
                partikelManager.Load(document);
        }
    }

    void Minigamemanager::loadMinigame(const Engine::XML::Node& element)
    {
        const std::shared_ptr<Minigame> minigame = Minigame::Create(element, *this);
        // Add refuses a name already in use. Such a minigame does not enter loaded and is released
        // when this method returns, after the warning has used its name.
        if (Add(minigame))
            loaded.push_back(minigame);
        else
            MinigamemanagerLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                       L"Minigames::Minigamemanager::Load", L" minigame \"", minigame->GetName(),
                                       L"\" dropped: the name is taken", Engine::XML::Location(element));
    }

    void Minigamemanager::sortAndOffer()
    {
        // Sorting by name makes the order in loaded independent of the order in which files and
        // elements were read.
        std::sort(loaded.begin(), loaded.end(),
                  [](const auto& a, const auto& b) { return a->GetName() < b->GetName(); });
        refreshQueue();
    }

    void Minigamemanager::LoadFromFiles(const std::wstring& pattern, const int& sortFlags)
    {
        for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(pattern, sortFlags))
        {
            Engine::XML::Node document;
            if (document.Load(entry, true))
                Load(document);
        }
    }

    void Minigamemanager::LoadFromFilesLater(const std::wstring& pattern, const int& sortFlags)
    {
        for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(pattern, sortFlags))
        {
            const auto document = std::make_shared<Engine::XML::Node>();
            if (!document->Load(entry, true))
                continue;
            // Options and particles apply at once; the minigames themselves are left to LoadNext,
            // so their cost can be spread over several calls.
            loadShared(*document);
            for (const Engine::XML::Node* element : std::as_const(*document).GetChildren(L"MINIGAME", false))
                waiting.push_back({document, element});
        }
    }

    bool Minigamemanager::LoadNext()
    {
        if (waiting.empty())
            return false;
        // A copy, since pop_front destroys the entry and this may be the last holder of the
        // document that element points into.
        const WaitingMinigame next = waiting.front();
        waiting.pop_front();
        loadMinigame(*next.element);
        // Sorting and offering wait for the last element. With three waiting, the first three
        // calls return true, the third also refreshes the queue, and the fourth returns false.
        if (waiting.empty())
            sortAndOffer();
        return true;
    }

    void Minigamemanager::LoadWaiting()
    {
        while (LoadNext())
        {
        }
    }

    void Minigamemanager::refreshQueue()
    {
        // Remembered before the rebuild, so listeners hear just of a real change at the front. A
        // queue that becomes empty sends no signal.
        const std::shared_ptr<Minigame> first = queue.empty() ? nullptr : queue.front();
        queue.clear();
        for (const std::shared_ptr<Minigame>& minigame : GetAll())
            if (minigame->IsPlayable())
                queue.push_back(minigame);
        std::stable_sort(queue.begin(), queue.end(),
                         [](const std::shared_ptr<Minigame>& a, const std::shared_ptr<Minigame>& b) {
                             // The lowest number comes first, and the stable sort keeps games of
                             // equal priority in the order of GetAll: priorities 5, 1, 5 become 1
                             // and then both fives in their old order.
                             return a->priority < b->priority;
                         });
        if (!queue.empty() && queue.front() != first)
            nextMinigameChanged.emit(queue.front());
    }

    void Minigamemanager::attachWindows(const std::shared_ptr<Engine::GUIWindow>& game,
                                        const std::shared_ptr<Engine::GUIWindow>& gui)
    {
        for (const auto& [root, window] : {std::pair{gameRoot, game}, std::pair{guiRoot, gui}})
        {
            if (!root)
                continue;
            // Emptied even when the new window is missing, so nothing of the previous game stays
            // on screen.
            root->RemoveAllSubWindows(true);
            if (window)
                root->AddSubWindow(window);
        }
        // Values that no real time, offer or ratio can equal, so the next showTimerAndSkip writes
        // everything again to suit the new game.
        shownTime = {-1.0f, -1.0f};
        shownOffer = -1;
        shownRatio = -1.0f;
    }

    void Minigamemanager::listenForTutorialsEnded()
    {
        // Disconnecting first keeps a single connection, however often a tutorial is started;
        // otherwise onTutorialEnded would run several times for one end.
        tutorialManager->TutorialsEnded.disconnect(this);
        tutorialManager->TutorialsEnded.connect(this, &Minigamemanager::onTutorialEnded, kMinigameManagerSlotPriority);
    }

    bool Minigamemanager::startTutorialAndWait(const Misc::StartTutorialParams& params)
    {
        const int code = tutorialManager->StartTutorial(params);
        // A strip that could show no page ends within its start, and one that failed never runs:
        // then no end of the tutorials will come to wait for.
        if ((code != Misc::BaseTutorialManager::QUEUED && code != Misc::BaseTutorialManager::STARTED) ||
            !tutorialManager->IsTutorialRunning())
            return false;
        // A true result means that onTutorialEnded will follow. The callers pause the game or
        // postpone its end on this alone, so both would hang if it were returned without a running
        // tutorial.
        listenForTutorialsEnded();
        return true;
    }

    bool Minigamemanager::StartMinigame(const std::wstring& name)
    {
        LogManagerStep(L"Minigames::Minigamemanager::StartMinigame");
        if (current)
            return false;
        current = Get(name);
        if (!current)
            return false;
        // The previous game may still be in its end delay. It is ended now, before the new game
        // starts and takes over the root windows.
        if (pendingEnd)
        {
            pendingEnd->end();
            pendingEnd.reset();
        }
        std::shared_ptr<Engine::GUIWindow> game;
        std::shared_ptr<Engine::GUIWindow> gui;
        if (!current->start(game, gui))
        {
            // A failed start leaves no game current, so another can be started, and the queue is
            // rebuilt because what is playable may have changed.
            current.reset();
            refreshQueue();
            return false;
        }
        // Keeps the game alive and comparable through the calls below, whose listeners may end it
        // or start another.
        const std::shared_ptr<Minigame> started = current;
        if (menuManager && setMenues && menuManager->GetActiveMenuName() != menuToSet)
            menuManager->SetActiveMenu(menuToSet, -1.0);
        attachWindows(game, gui);
        minigameStarted.emit(*started);
        refreshQueue();
        // A listener of minigameStarted may already have ended this game; then its tutorial must
        // not start, nor a successor be held up by it.
        if (started->tutorial && tutorialManager && current == started && startTutorialAndWait(*started->tutorial))
            started->SetPaused(true);
        return true;
    }

    bool Minigamemanager::StartNextMinigame()
    {
        if (queue.empty())
            return false;
        return StartMinigame(queue.front()->GetName());
    }

    // Returns true just when the failed game was restarted. False covers the other outcomes:
    // nothing running, the end postponed behind a tutorial, or the game finished.
    bool Minigamemanager::EndMinigame(const GameResult::Enumeration& result)
    {
        LogManagerStep(L"Minigames::Minigamemanager::EndMinigame");
        if (!current)
            return false;
        const std::shared_ptr<Minigame> minigame = current;
        if (minigame->restartOnFail && result == GameResult::FAIL)
        {
            std::shared_ptr<Engine::GUIWindow> game;
            std::shared_ptr<Engine::GUIWindow> gui;
            // A restart that fails falls through to the ordinary end below.
            if (minigame->restart(game, gui))
            {
                attachWindows(game, gui);
                if (minigame->tutorial && tutorialManager && startTutorialAndWait(*minigame->tutorial))
                    minigame->SetPaused(true);
                return true;
            }
        }
        // The result doubles as the index into the tutorials; the size check covers results that
        // have no slot.
        const size_t index = static_cast<size_t>(result);
        if (index < minigame->tutorialsOnResult.size() && minigame->tutorialsOnResult[index] && tutorialManager &&
            startTutorialAndWait(*minigame->tutorialsOnResult[index]))
        {
            // The game stays current until the tutorial is over; onTutorialEnded sees this flag
            // and calls finishMinigame instead of resuming play.
            endAfterTutorial = true;
            return false;
        }
        finishMinigame();
        return false;
    }

    void Minigamemanager::finishMinigame()
    {
        if (!current)
            return;
        const std::shared_ptr<Minigame> minigame = current;
        // Whatever waited for the tutorials belonged to this run.
        endAfterTutorial = false;
        if (tutorialManager)
            tutorialManager->TutorialsEnded.disconnect(this);
        minigame->doPreEnd();
        // The countdown is set afresh for each game, as Update uses it up. With no delay end()
        // runs right here, otherwise the game is parked in pendingEnd for Update.
        endGameAfterDelay = endGameAfter;
        if (endGameAfter <= 0.0f)
            minigame->end();
        else
            pendingEnd = minigame;
        // Cleared before the signal, so a listener finds no running game and may start another
        // from within it.
        current.reset();
        minigameEnded.emit(*minigame, minigame->result);
        refreshQueue();
        // The next game follows directly, so the menu is not switched back in between. Its start
        // also ends a game still parked in pendingEnd.
        if (autoStart && !queue.empty())
        {
            StartNextMinigame();
            return;
        }
        // The menu is changed back just while the minigame menu is still active; one chosen by
        // somebody else in the meantime stays.
        if (!menuManager || !setMenues || menuManager->GetActiveMenuName() != menuToSet)
            return;
        // A game's own menu options replace the manager's as a whole. In both sets a named end
        // menu wins over undoing the last change.
        if (minigame->hasMenuOptions)
        {
            if (!minigame->menuToSetAtEnd.empty())
                menuManager->SetActiveMenu(minigame->menuToSetAtEnd, -1.0);
            else
                menuManager->UndoLastActiveMenu(-1, minigame->menuesToIgnore, -1.0);
        }
        else if (!menuToSetAtEnd.empty())
            menuManager->SetActiveMenu(menuToSetAtEnd, -1.0);
        else
            menuManager->UndoLastActiveMenu(-1, menuesToIgnore, -1.0);
    }

    int32_t Minigamemanager::onTutorialEnded()
    {
        if (!current)
            return 0;
        // One connection serves one wait; the next tutorial connects again through
        // startTutorialAndWait.
        tutorialManager->TutorialsEnded.disconnect(this);
        if (endAfterTutorial)
        {
            endAfterTutorial = false;
            finishMinigame();
        }
        else
            current->SetPaused(false);
        return 0;
    }

    int32_t Minigamemanager::onUnlockChanged(Misc::Unlock&, const bool&)
    {
        // Any lock may decide whether a minigame is playable, so the whole queue is rebuilt
        // whichever one changed.
        refreshQueue();
        return 0;
    }

    int32_t Minigamemanager::onMenuEvent(const std::wstring& event)
    {
        if (!current)
            return 0;
        // Holds the game, since EndMinigame may clear current while it is still in use here.
        const std::shared_ptr<Minigame> minigame = current;
        for (const auto& [name, result] :
             {std::pair{&skipEvent, GameResult::SKIP}, std::pair{&cancelEvent, GameResult::CANCEL}})
        {
            // An event left unset is empty and matches nothing, and a game that is no longer
            // playing cannot be skipped or cancelled a second time.
            if (name->empty() || *name != event || minigame->state != MinigameState::PLAYING)
                continue;
            // Set before the end is run, because finishMinigame reports the game's stored result
            // to the listeners.
            minigame->result = result;
            minigame->finish();
            EndMinigame(result);
            return 0;
        }
        if (!helpEvent.empty() && helpEvent == event && minigame->tutorial && tutorialManager)
        {
            // Changes a copy: the overrides that force a repeat must not stick to the game's own
            // tutorial settings.
            Misc::StartTutorialParams again = *minigame->tutorial;
            again.OverrideShown = true;
            again.OverrideCanShow = true;
            if (startTutorialAndWait(again))
                minigame->SetPaused(true);
        }
        return 0;
    }

    void Minigamemanager::Update(Engine::TimeMeasure& time)
    {
        if (!current && !pendingEnd)
            return;
        if (pendingEnd && endGameAfterDelay > 0.0f)
        {
            // This runs even during a tutorial, unlike the updates further down. With a delay of 2
            // seconds and frames of 0.5, the fourth frame ends the game.
            endGameAfterDelay -= time.GetDeltaF(false);
            if (endGameAfterDelay <= 0.0f)
            {
                // Taken out of pendingEnd before end() runs, so a call back into the manager finds
                // nothing pending and cannot end the game twice.
                const std::shared_ptr<Minigame> ending = std::move(pendingEnd);
                pendingEnd.reset();
                ending->end();
            }
        }
        if (!tutorialManager || !tutorialManager->IsTutorialRunning())
        {
            for (const std::shared_ptr<Minigame>& minigame : loaded)
                minigame->partikelManager.Update(time);
            // The local pointer keeps the game alive should its own Update lead to its end.
            if (const std::shared_ptr<Minigame> running = current)
                running->Update(time);
            partikelManager.Update(time);
        }
        // Tested again, as the update above may have finished the game.
        if (current)
            showTimerAndSkip();
    }

    void Minigamemanager::showTimerAndSkip()
    {
        // Whole seconds played: a fraction would round up to ":60" in the timer's text, and the
        // text changes once a second instead of every frame.
        const float played = std::floor(current->playTime);
        // 125.7 seconds played count as 125 and give 2 minutes and 5 seconds.
        const float minutes = std::trunc(played / 60.0f);
        const float seconds = std::fmod(played, 60.0f);
        // Standing still (a tutorial, the end), the time shows as it is.
        if (timerWindow && !timerWindow->GetTextObject().GetTextId().empty() &&
            (shownTime[0] != minutes || shownTime[1] != seconds))
        {
            shownTime = {minutes, seconds};
            std::wstring shown;
            timerWindow->GetTextObject().FormatText(shown, minutes, seconds);
        }
        // A game's own skip time counts when above -1, so 0 is a real setting and -1 falls back to
        // the manager's.
        const float skipTime = current->skipTimer > -1.0f ? current->skipTimer : skipTimer;
        const float elapsed = current->canSkip ? played : 0.0f;
        // The comparison is strict and works on whole seconds: with a skip time of 30 the bar is
        // full at 30, and skipping is offered at 31.
        const bool offered = elapsed > skipTime && current->canSkip;
        if (shownOffer != static_cast<int>(offered))
        {
            // The goals are set on a change of the offer alone, so their blends are not requested
            // anew each frame.
            shownOffer = offered;
            ShowGoal(skipButton, skipButtonGoals[offered]);
            ShowGoal(skipProgress, skipProgressGoals[offered]);
        }
        if (!skipProgress)
            return;
        // 15 seconds of 60 give 0.25. Without a positive skip time the bar counts as full, which
        // also avoids a division by zero.
        const float ratio = skipTime > 0.0f ? elapsed / skipTime : 1.0f;
        // A thousandth is below what a bar or a text shows.
        const float shown = std::round(std::clamp(ratio, 0.0f, 1.0f) * 1000.0f) / 1000.0f;
        if (shown == shownRatio)
            return;
        shownRatio = shown;
        std::wstring text;
        if (!skipProgress->GetTextObject().GetTextId().empty())
            skipProgress->GetTextObject().FormatText(text, ratio);
        // The progress window may be a plain window with just a text; then there is no bar to
        // move.
        if (auto* bar = dynamic_cast<Engine::GUIProgressbar*>(skipProgress.get()))
            bar->SetPercent(shown, false);
    }
}
