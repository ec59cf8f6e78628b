/*
 * Runs one tutorial as a small state machine over a list of pages. Start, Pause, Resume and the
 * page steps check State first and return it unchanged when the call does not fit. Start and
 * turnPage then walk the pages with showFirstPage and showPageFrom until one can show, and when
 * none is left they stop the strip and apply its unlocks. Stop drops the current page but leaves
 * State alone, so its callers within the class set State themselves. Settings come from an XML
 * element, optionally on top of a copied template.
 */
#include "game/tutorial/TutorialStrip.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/debug/UnitLog.h"
#include "game/tutorial/TutorialLog.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialPage.h"

namespace Tutorial
{
    TutorialStrip::TutorialStrip(TutorialManager* manager) : manager(manager)
    {
        // The default request and the default menu both go by the strip's own name, as they do
        // after reading an element.
        DefaultStartParams.Name = GetName();
        ShowInMenues.insert(GetName());
    }

    TutorialStrip::TutorialStrip(TutorialManager* manager, const Engine::XML::Node& strip)
        : Engine::NamedObject(strip), manager(manager)
    {
        read(strip);
    }

    TutorialStrip::TutorialStrip(const TutorialStrip& other) : Engine::NamedObject(other), manager(other.manager)
    {
        CopyFrom(other);
    }

    TutorialStrip::~TutorialStrip() = default;

    // The caller owns the returned object.
    TutorialStrip* TutorialStrip::Clone() const
    {
        return new TutorialStrip(*this);
    }

    // The name, the manager, the current page and Counted are not touched, so a strip made from a
    // template keeps its own name.
    void TutorialStrip::CopyFrom(const TutorialStrip& other)
    {
        AllwaysShow = other.AllwaysShow;
        Priority = other.Priority;
        NeededUnlocks = other.NeededUnlocks;
        ShowInMenues = other.ShowInMenues;
        DefaultStartParams = other.DefaultStartParams;
        UnlockOnStart = other.UnlockOnStart;
        UnlockOnShown = other.UnlockOnShown;
        UnlockOnReset = other.UnlockOnReset;
        State = other.State;
        Shown = other.Shown;
        currentPageIndex = other.currentPageIndex;
        PauseRunningStrips = other.PauseRunningStrips;
        NameAliases = other.NameAliases;
        pages.clear();
        pages.reserve(other.pages.size());
        // Pages are cloned rather than shared, so showing a page of one strip does not act on the
        // page objects of another.
        for (const std::shared_ptr<TutorialPage>& page : other.pages)
            pages.push_back(std::shared_ptr<TutorialPage>(page->Clone()));
    }

    void TutorialStrip::read(const Engine::XML::Node& strip)
    {
        std::wstring prefab;
        // STRIP is looked at when PREFAB is missing. The template must be copied before anything
        // else is read, because CopyFrom overwrites the settings and replaces the pages; this way
        // the element's own values win.
        if ((strip.GetAttributeValue(prefab, L"PREFAB") || strip.GetAttributeValue(prefab, L"STRIP")) && manager)
        {
            if (const std::shared_ptr<TutorialStrip> found = manager->GetStripPrefab(prefab))
                CopyFrom(*found);
            else
                TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1,
                                    L"Tutorial::TutorialStrip PREFAB \"", prefab, L"\" names no strip template",
                                    Engine::XML::Location(strip));
        }
        strip.GetAttributeValue(AllwaysShow, L"ALLWAYS_SHOW");
        strip.GetAttributeValue(Priority, L"PRIORITY");
        strip.GetAttributeValue(PauseRunningStrips, L"PAUSE_RUNNING_STRIPS");
        // Pages are added behind those of the template: a template with two pages and an element
        // with one make a strip of three.
        for (const Engine::XML::Node* child : strip.GetChildren(L"", false))
            if (child->GetName() == L"PAGE" || child->GetName() == L"TUTORIAL_PAGE")
                pages.push_back(std::make_shared<TutorialPage>(manager, *child));
        if (const Engine::XML::Node* aliases = strip.GetChild(L"NAME_ALIASES", -1, false))
            aliases->GetPropertyValues(NameAliases);
        if (const Engine::XML::Node* element = strip.GetChild(L"NEEDED_UNLOCKS", -1, false))
            NeededUnlocks.Load(*element);
        if (const Engine::XML::Node* element = strip.GetChild(L"UNLOCK_ON_START", -1, false))
            UnlockOnStart.Load(*element);
        if (const Engine::XML::Node* element = strip.GetChild(L"UNLOCK_ON_SHOWN", -1, false))
            UnlockOnShown.Load(*element);
        if (const Engine::XML::Node* element = strip.GetChild(L"UNLOCK_ON_RESET", -1, false))
            UnlockOnReset.Load(*element);
        if (const Engine::XML::Node* element = strip.GetChild(L"DEFAULT_START_PARAMS", -1, false))
            DefaultStartParams.Load(*element);
        // Whatever the element names, the request starts this strip.
        DefaultStartParams.Name = GetName();
        if (const Engine::XML::Node* menus = strip.GetChild(L"SHOW_IN_MENUES", -1, false))
        {
            // A list in the element replaces the template's menus. Without one, the strip's own
            // name joins whatever the template brought.
            ShowInMenues.clear();
            menus->GetPropertyValues(ShowInMenues);
        }
        else
            ShowInMenues.insert(GetName());
    }

    // Adds to the set without clearing it, so the names of several strips can be gathered in one;
    // duplicates merge.
    void TutorialStrip::CollectNames(std::set<std::wstring>& names) const
    {
        names.insert(NameAliases.begin(), NameAliases.end());
        names.insert(GetName());
    }

    bool TutorialStrip::HasName(const std::wstring& name) const
    {
        return GetName() == name || NameAliases.count(name) != 0;
    }

    // A strip without a manager has nobody to forbid it and may show.
    bool TutorialStrip::allowed()
    {
        return !manager || manager->CanShowTutorialsFor(this);
    }

    // Without a manager or its unlock manager the change is dropped silently.
    void TutorialStrip::applyUnlocks(const Misc::ChangeUnlocks& change) const
    {
        if (manager && manager->GetUnlockManager())
            manager->GetUnlockManager()->ChangeUnlocks(change);
    }

    int TutorialStrip::Start()
    {
        // A paused strip is not restarted: the call returns PAUSED and Resume has to be used.
        if (State != STOPPED)
            return State;
        // Refused before any page or unlock is touched; State stays STOPPED, so a later Start can
        // try again.
        if (!allowed())
            return ENDED;
        const int result = showFirstPage();
        // Applied after the first page has been chosen, so these unlocks cannot influence that
        // choice.
        applyUnlocks(UnlockOnStart);
        if (result == RUNNING)
        {
            State = RUNNING;
            return RUNNING;
        }
        Stop();
        // ENDED is handed back as a result but not stored; State returns to STOPPED.
        State = STOPPED;
        applyUnlocks(UnlockOnShown);
        return result;
    }

    int TutorialStrip::Pause()
    {
        if (State != RUNNING)
            return State;
        // The page is hidden but kept, along with its index, so that Resume can show the same one.
        // Its stop actions do not run here.
        if (currentPage)
            currentPage->Hide();
        State = PAUSED;
        return PAUSED;
    }

    int TutorialStrip::Resume()
    {
        if (State != PAUSED)
            return State;
        // Without a page to show again (the player changed meanwhile) the strip ends rather than
        // staying paused for good.
        if (!allowed() || !currentPage)
        {
            Stop();
            State = STOPPED;
            return ENDED;
        }
        // The page is shown again without asking CanShow a second time.
        currentPage->Show();
        State = RUNNING;
        return RUNNING;
    }

    int TutorialStrip::NextPage()
    {
        return turnPage(1);
    }

    int TutorialStrip::PrevPage()
    {
        return turnPage(-1);
    }

    int TutorialStrip::turnPage(const int& step)
    {
        // A paused strip does not turn pages; the call returns PAUSED and the index stays.
        if (State != RUNNING)
            return State;
        if (!allowed())
        {
            Stop();
            State = STOPPED;
            return ENDED;
        }
        // Back from the first page stays there.
        if (step < 0 && currentPageIndex == 0)
            return State;
        // With three pages, the first showing and the second unable to show, a step of 1 lands on
        // the third. The next step of 1 moves the index to 3, past the end, and the strip stops.
        if (showPageFrom(step) == RUNNING)
            return RUNNING;
        Stop();
        State = STOPPED;
        applyUnlocks(UnlockOnShown);
        return ENDED;
    }

    // Calling it again does no harm: the second call finds no page, so nothing is hidden and no
    // actions run twice.
    int TutorialStrip::Stop()
    {
        if (currentPage)
        {
            currentPage->Hide();
            currentPage->RunStopActions();
        }
        currentPage.reset();
        // -1 stands for no current page. The page object itself lives on in pages, since only the
        // extra reference was dropped.
        currentPageIndex = -1;
        return STOPPED;
    }

    int TutorialStrip::showFirstPage()
    {
        // Clears any page and index left over before the search begins at 0.
        Stop();
        currentPageIndex = 0;
        if (pages.empty())
            return ENDED;
        // The index is advanced together with the page, so on success it names the page showing:
        // if page 0 refuses and page 1 accepts, it is 1.
        for (; currentPageIndex < static_cast<int>(pages.size()); ++currentPageIndex)
        {
            currentPage = pages[static_cast<size_t>(currentPageIndex)];
            if (currentPage->CanShow())
            {
                currentPage->Show();
                return RUNNING;
            }
        }
        return ENDED;
    }

    int TutorialStrip::showPageFrom(const int& step)
    {
        if (currentPage)
            currentPage->Hide();
        currentPage.reset();
        // The index moves before the first test, so the page just left is not considered again.
        // The size is cast to int because stepping back can bring the index to -1, which an
        // unsigned comparison would take for a huge number.
        for (currentPageIndex += step; currentPageIndex >= 0 && currentPageIndex < static_cast<int>(pages.size());
             currentPageIndex += step)
        {
            currentPage = pages[static_cast<size_t>(currentPageIndex)];
            if (currentPage->CanShow())
            {
                currentPage->Show();
                return RUNNING;
            }
        }
        return ENDED;
    }
}
