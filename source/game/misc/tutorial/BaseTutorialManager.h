#pragma once

#include "engine/engine/core/Signals.h"
#include "game/misc/tutorial/StartTutorialParams.h"

#include <memory>
#include <set>
#include <string>

namespace Misc
{
    class BaseProfil;

    // What the game's parts ask of the tutorial: start, steer and stop strips, and whether a
    // strip may show. The tutorial library implements it above the parts that call it.
    class BaseTutorialManager
    {
    public:
        // Codes of StartTutorial.
        enum StartResult
        {
            // No strip has that name or alias.
            NOT_FOUND = 0,
            // Nothing runs and the strip may not show (already shown, or tutorials are off).
            MAY_NOT_SHOW = 1,
            // Queued behind the running strip.
            QUEUED = 2,
            // The strip's start ran; it may have ended at once or failed, so callers that wait for
            // it ask IsTutorialRunning.
            STARTED = 3,
        };

        BaseTutorialManager();
        virtual ~BaseTutorialManager();

        BaseTutorialManager(const BaseTutorialManager&) = delete;
        BaseTutorialManager& operator=(const BaseTutorialManager&) = delete;

        // Every strip may show again.
        virtual void ResetShownTutorials() = 0;
        // A strip is active, running or paused.
        virtual bool IsTutorialRunning() const = 0;
        virtual std::wstring GetActiveTutorialName() const = 0;
        virtual int StartTutorial(const StartTutorialParams& params) = 0;
        virtual void StopTutorial(const bool& clearQueue) = 0;
        virtual bool PauseTutorial() = 0;
        virtual bool ResumeTutorial() = 0;
        // Page steps from outside the page; a page may refuse them.
        virtual bool NextPage() = 0;
        virtual bool PrevPage() = 0;
        virtual void SetProfil(std::shared_ptr<BaseProfil> profil) = 0;
        virtual bool CanShowTutorials() = 0;
        virtual void SetTutorialCanShow(const std::wstring& name, const bool& canShow) = 0;
        virtual bool CanShowTutorial(const std::wstring& name) = 0;

        // (strip name) each time a strip's start runs, also when it then fails.
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> TutorialStarted;
        // Whenever the active strip stops being active, except when it is interrupted.
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> TutorialEnded;
        // After TutorialEnded when the strip ended by running out of pages.
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> TutorialFinished;
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> TutorialPaused;
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> TutorialResumed;
        // The first strip begins to show.
        SigSlot::signal0<SigSlot::multi_threaded_local> TutorialsBegan;
        // The last showing strip stopped.
        SigSlot::signal0<SigSlot::multi_threaded_local> TutorialsEnded;
        // After TutorialsEnded: the names and aliases of every strip started since they began.
        SigSlot::signal1<std::set<std::wstring>, SigSlot::multi_threaded_local> TutorialsEndedNames;
    };
}
