#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/tutorial/BaseTutorialManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Misc
{
    class BaseMenuManager;
    class BaseProfil;
    struct ChangeUnlocks;
    template <class T>
    class ProfilManager;
    class Unlock;
    class UnlockManager;
}

namespace Tutorial
{
    class IAction;
    class TutorialPage;
    class TutorialPoint;
    class TutorialPointTo;
    class TutorialStrip;

    // The game's tutorial: the strips of every tutorial file, the one that runs, the requests
    // waiting behind it, and per player the strips already shown. While any strip shows, the
    // tutorial menu is on.
    class TutorialManager : public Misc::BaseTutorialManager, public Engine::BaseManagerSharedPtr<TutorialStrip>
    {
    public:
        // The names of the profile value that switches tutorials on and of the profile node that
        // lists the shown strips; the unlock manager may be empty.
        TutorialManager(const std::wstring& canShowValueName, const std::wstring& shownNodeName,
                        std::shared_ptr<Misc::UnlockManager> unlockManager);
        ~TutorialManager() override;

        void ResetShownTutorials() override;
        bool IsTutorialRunning() const override;
        std::wstring GetActiveTutorialName() const override;
        int StartTutorial(const Misc::StartTutorialParams& params) override;
        void StopTutorial(const bool& clearQueue) override;
        bool PauseTutorial() override;
        bool ResumeTutorial() override;
        bool NextPage() override;
        bool PrevPage() override;
        void SetProfil(std::shared_ptr<Misc::BaseProfil> profil) override;
        bool CanShowTutorials() override;
        void SetTutorialCanShow(const std::wstring& name, const bool& canShow) override;
        bool CanShowTutorial(const std::wstring& name) override;

        // Passes the frame time to the running strip's page; returns at once without one. The
        // strips and requests of the last steps learn the screen they belong to here.
        void Update(const float& dt);
        // One tutorial file: the root's options, the templates of its first PREFAB and its strips.
        void Load(const Engine::XML::Node& root);
        // Every file found for the pattern, in the order found; a file that does not read is
        // skipped (the XML reader names it).
        void LoadFromFiles(const std::wstring& pattern, const int& sortFlags);
        // The menus and the players: the first menu's strip starts.
        void Bind(std::shared_ptr<Misc::BaseMenuManager> menuManager,
                  std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> profilManager);
        // What StartTutorial would answer, without doing anything.
        int CheckStartTutorial(const Misc::StartTutorialParams& params);
        // Moves whenever a strip may come to start that could not before: a strip added, the
        // player changed, the shown strips reset or a strip allowed again. A strip found missing
        // or shown while it stands stays so.
        uint64_t GetReopenSerial() const { return reopenSerial; }
        bool CanShowTutorialsFor(TutorialStrip* strip);

        // Page steps without the page's guard: the page's own clicks and events.
        bool nextPage();
        bool prevPage();
        // Writes the shown strips into the profile.
        void UpdateProfil();
        bool AddStrip(std::shared_ptr<TutorialStrip> strip);
        // The first strip in name order whose name or alias it is.
        std::shared_ptr<TutorialStrip> FindStrip(const std::wstring& name) const;
        std::shared_ptr<TutorialStrip> GetStripPrefab(const std::wstring& name) const;
        std::shared_ptr<TutorialPage> GetPagePrefab(const std::wstring& name) const;
        std::shared_ptr<TutorialPoint> GetPointPrefab(const std::wstring& name) const;
        std::shared_ptr<TutorialPointTo> GetPointToPrefab(const std::wstring& name) const;
        std::shared_ptr<IAction> GetActionPrefab(const std::wstring& name) const;
        std::shared_ptr<Misc::BaseProfil> GetProfil() const { return profil; }
        const std::shared_ptr<Misc::UnlockManager>& GetUnlockManager() const { return unlockManager; }
        const std::shared_ptr<TutorialStrip>& GetActiveStrip() const { return activeStrip; }
        // The waiting requests, in the order they arrived.
        std::vector<Misc::StartTutorialParams> GetQueue() const;
        int GetRunningCount() const { return runningCount; }
        const std::wstring& GetCurrentMenu() const { return currentMenu; }
        const std::wstring& GetTutorialMenu() const { return tutorialMenu; }

        int32_t onActiveProfilChanged(std::shared_ptr<Misc::BaseProfil> newProfil,
                                      std::shared_ptr<Misc::BaseProfil> oldProfil);
        int32_t onProfilsSaving();
        int32_t onMenuChanged(const std::wstring& newMenu, const std::wstring& oldMenu);
        int32_t onLockChanged(Misc::Unlock& unlock, const bool& unlocked);
        int32_t onEvent(const std::wstring& event);

        // (page, its extra arrows, arrow, start and goal template names, user data) when a page
        // that asks for it comes into view; slots may add arrows.
        SigSlot::signal7<TutorialPage&, std::vector<std::shared_ptr<TutorialPointTo>>&, std::wstring, std::wstring,
                         std::wstring, const Engine::XML::Node&, const Engine::XML::Attribute&,
                         SigSlot::multi_threaded_local>
            PageShownSignal;

    private:
        // A request waiting behind the active strip, with the screen it was asked on (the menu
        // the tutorial box stood over); empty until the menus have settled after the request.
        struct Waiting
        {
            Misc::StartTutorialParams params;
            std::wstring screen;
        };

        void readPrefabs(const Engine::XML::Node& prefab);
        int start(const Misc::StartTutorialParams& params, const std::wstring& screen);
        void startNextStripInQueue();
        // The active strip stops; only a stop the player asked for counts its strip as seen
        // (the change of UNLOCK_ON_SHOWN).
        void stopActive(const bool& clearQueue, const bool& seen);
        // A screen was left for another: what was shown or asked on it goes with it.
        void leaveScreen(const std::wstring& newMenu);
        // A page step of the active strip, unguarded / guarded by the page's override flag.
        bool turnPage(const bool& forward);
        bool guardedTurn(const bool& forward);
        // Whether the strip counts among those showing; the count moves only when that changes.
        void setCounted(TutorialStrip& strip, const bool& counted);
        void changeRunningCount(const bool& started);
        void checkAutoStart();
        // The strip becomes shown unless it always shows.
        static void markShown(TutorialStrip& strip);
        void markSkipped(TutorialStrip& strip);
        // The active strip ended by itself (its pages ran out, or tutorials went off).
        void finishActive();
        void applyUnlocks(const Misc::ChangeUnlocks& change) const;
        // The strip's effective priority for a request.
        static int priorityOf(const Misc::StartTutorialParams& params, const TutorialStrip& strip);
        bool mayShow(const Misc::StartTutorialParams& params, const TutorialStrip& strip);
        bool interrupts(const Misc::StartTutorialParams& params, const TutorialStrip& strip);

        std::shared_ptr<Misc::BaseProfil> profil;
        std::shared_ptr<Misc::BaseMenuManager> menuManager;
        std::shared_ptr<Misc::UnlockManager> unlockManager;
        std::wstring canShowValueName;
        std::wstring shownNodeName;
        std::set<std::wstring> shownNames;
        bool autoStartOnMenuChange = true;
        bool autoStartOnLockChange = true;
        std::wstring currentMenu;
        std::wstring tutorialMenu;
        std::wstring nextPageEvent;
        std::wstring prevPageEvent;
        std::wstring stopTutorialEvent;
        std::wstring stopAllTutorialsEvent;
        std::wstring skipTutorialEvent;
        std::wstring skipAllTutorialsEvent;
        int runningCount = 0;
        std::shared_ptr<TutorialStrip> activeStrip;
        Misc::StartTutorialParams activeParams;
        // The screen the active strip belongs to; empty until the menus have settled after its
        // start.
        std::wstring activeScreen;
        std::vector<Waiting> queue;
        // A strip or request waits for the screen it belongs to.
        bool screensDue = false;
        std::map<std::wstring, std::shared_ptr<TutorialStrip>> stripPrefabs;
        std::map<std::wstring, std::shared_ptr<TutorialPage>> pagePrefabs;
        std::map<std::wstring, std::shared_ptr<TutorialPoint>> pointPrefabs;
        std::map<std::wstring, std::shared_ptr<TutorialPointTo>> pointToPrefabs;
        std::map<std::wstring, std::shared_ptr<IAction>> actionPrefabs;
        std::set<std::wstring> runNames;
        // For FindStrip: per alias the names of the registered strips that carry it.
        std::map<std::wstring, std::set<std::wstring>> aliasOwners;
        // While automatic starts run (they nest through the menu and unlock changes a start
        // makes): the strips they started, each started once until the outermost run is over.
        int autoStartDepth = 0;
        std::set<const TutorialStrip*> autoStarted;
        uint64_t reopenSerial = 0;
    };
}
