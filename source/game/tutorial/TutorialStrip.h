#pragma once

#include "engine/engine/core/Object.h"
#include "game/misc/progress/Unlock.h"
#include "game/misc/tutorial/StartTutorialParams.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Tutorial
{
    class TutorialManager;
    class TutorialPage;

    // One tutorial: its pages in order, when it may show, how urgent it is, the unlocks it
    // changes and the menus it starts in by itself. Only the manager drives it.
    class TutorialStrip : public Engine::NamedObject
    {
    public:
        // Run states, and the results of the run operations.
        enum RunState
        {
            STOPPED = 0,
            RUNNING = 1,
            PAUSED = 2,
            // Only as a result: no page could show, or tutorials are not allowed any more.
            ENDED = 3,
        };

        explicit TutorialStrip(TutorialManager* manager);
        // Reads a STRIP element.
        TutorialStrip(TutorialManager* manager, const Engine::XML::Node& strip);
        // The same name, settings and copies of the pages; not the current page.
        TutorialStrip(const TutorialStrip& other);
        TutorialStrip& operator=(const TutorialStrip&) = delete;
        ~TutorialStrip() override;

        TutorialStrip* Clone() const override;
        void CopyFrom(const TutorialStrip& other);
        // The strip's own name and its aliases.
        void CollectNames(std::set<std::wstring>& names) const;
        bool HasName(const std::wstring& name) const;

        int Start();
        int Pause();
        int Resume();
        int NextPage();
        int PrevPage();
        // Hides the current page and runs its stop actions; the state is the caller's.
        int Stop();

        // The manager's view of the strip.
        bool Shown = false;
        int State = STOPPED;
        int Priority = 0;
        bool PauseRunningStrips = false;
        bool AllwaysShow = false;
        std::set<std::wstring> NameAliases;
        Misc::NeededUnlocks NeededUnlocks;
        std::set<std::wstring> ShowInMenues;
        Misc::ChangeUnlocks UnlockOnStart;
        Misc::ChangeUnlocks UnlockOnShown;
        Misc::ChangeUnlocks UnlockOnReset;
        Misc::StartTutorialParams DefaultStartParams;

        std::vector<std::shared_ptr<TutorialPage>>& GetPages() { return pages; }
        const std::vector<std::shared_ptr<TutorialPage>>& GetPages() const { return pages; }
        const std::shared_ptr<TutorialPage>& GetCurrentPage() const { return currentPage; }
        int GetCurrentPageIndex() const { return currentPageIndex; }
        // Whether the manager counts the strip among those showing.
        bool Counted = false;

    private:
        void read(const Engine::XML::Node& strip);
        bool allowed();
        void applyUnlocks(const Misc::ChangeUnlocks& change) const;
        int showFirstPage();
        // Moves step by step (+1 or -1) to the next page that can show.
        int showPageFrom(const int& step);
        // A page step of a running strip: the next page that can show, else the end.
        int turnPage(const int& step);

        TutorialManager* manager;
        std::vector<std::shared_ptr<TutorialPage>> pages;
        int currentPageIndex = -1;
        std::shared_ptr<TutorialPage> currentPage;
    };
}
