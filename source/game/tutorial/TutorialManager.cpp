/*
 * Keeps the tutorial strips and the templates they are built from, and ties them to menus, unlocks
 * and the active player. Load reads settings, then templates, then strips; Bind takes over the
 * current menu and player and connects the signals. Which strips a player has seen is held in the
 * Shown flag of the loaded strips and, for names without a strip, in shownNames. SetProfil fills
 * both from the player's variables and UpdateProfil writes both back, so it has to run before the
 * flags are reset or the strips go.
 */
#include "game/tutorial/TutorialManager.h"

#include "engine/engine/io/FileSystems.h"
#include "game/misc/BaseMenuManager.h"
#include "game/misc/profile/BaseProfil.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/progress/Unlock.h"
#include "engine/engine/debug/UnitLog.h"
#include "game/tutorial/TutorialLog.h"
#include "game/tutorial/TutorialAction.h"
#include "game/tutorial/TutorialPage.h"
#include "game/tutorial/TutorialPoint.h"
#include "game/tutorial/TutorialStrip.h"

// The manager's files, its templates, the binding to menus and players, and each player's list
// of strips already shown. The run control is in TutorialQueue.cpp.
namespace Tutorial
{
    namespace
    {
        // The largest signed 32-bit value, used for each signal the manager connects to in this
        // file, so that its slots all have the same rank.
        constexpr uint32_t kManagerSlotPriority = 0x7FFFFFFF;

        // Looks up with find instead of the index operator, which would leave an empty entry
        // behind for every unknown name. The caller gets the template itself, not a copy.
        template <class T>
        std::shared_ptr<T> FindPrefab(const std::map<std::wstring, std::shared_ptr<T>>& prefabs,
                                      const std::wstring& name)
        {
            const auto found = prefabs.find(name);
            return found == prefabs.end() ? nullptr : found->second;
        }

        // The template's NAME; a template without one cannot be named and is refused.
        bool PrefabName(const Engine::XML::Node& element, std::wstring& name)
        {
            // The callers reuse one string for all elements, so name belongs to this element only
            // when the answer is true.
            if (element.GetAttributeValue(name, L"NAME") && !name.empty())
                return true;
            TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1, L"Tutorial::TutorialManager ",
                                element.GetName(), L" template without NAME is ignored",
                                Engine::XML::Location(element));
            return false;
        }
    }

    TutorialManager::TutorialManager(const std::wstring& canShowValueName, const std::wstring& shownNodeName,
                                     std::shared_ptr<Misc::UnlockManager> unlockManager)
        : unlockManager(std::move(unlockManager)), canShowValueName(canShowValueName), shownNodeName(shownNodeName)
    {
        // The member has to be asked here: the parameter of the same name was moved from above and
        // is empty by now.
        if (this->unlockManager)
            this->unlockManager->LockChanged.connect(this, &TutorialManager::onLockChanged, kManagerSlotPriority);
    }

    TutorialManager::~TutorialManager()
    {
        // The shown flags live in the strips, so they are written to the player before Clear takes
        // the strips away.
        UpdateProfil();
        // The pages leave the windows' signals before the windows may go.
        if (activeStrip)
            activeStrip->Stop();
        Clear();
    }

    // The order of the files matters: a later file overrides settings of an earlier one and can
    // use its templates, but cannot replace a strip already defined. A file that does not load is
    // passed over.
    void TutorialManager::LoadFromFiles(const std::wstring& pattern, const int& sortFlags)
    {
        for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(pattern, sortFlags))
        {
            Engine::XML::Node document;
            if (document.Load(entry, true))
                Load(document);
        }
    }

    void TutorialManager::Load(const Engine::XML::Node& root)
    {
        root.GetAttributeValue(autoStartOnMenuChange, L"AUTO_START_ON_MENU_CHANGE");
        root.GetAttributeValue(autoStartOnLockChange, L"AUTO_START_ON_LOCK_CHANGE");
        root.GetAttributeValue(tutorialMenu, L"TUTORIALMENU");
        root.GetAttributeValue(nextPageEvent, L"NEXTPAGE_EVENT");
        root.GetAttributeValue(prevPageEvent, L"PREVPAGE_EVENT");
        root.GetAttributeValue(stopTutorialEvent, L"STOP_TUTORIAL_EVENT");
        root.GetAttributeValue(stopAllTutorialsEvent, L"STOP_ALL_TUTORIALS_EVENT");
        root.GetAttributeValue(skipTutorialEvent, L"SKIP_TUTORIAL_EVENT");
        root.GetAttributeValue(skipAllTutorialsEvent, L"SKIP_ALL_TUTORIALS_EVENT");
        // These two replace the names given to the constructor. SetProfil reads the list under the
        // node name valid at that moment and UpdateProfil writes under the one valid later, so a
        // file that changes the name belongs before Bind.
        root.GetAttributeValue(canShowValueName, L"CANSHOWTUTS_VALUE");
        root.GetAttributeValue(shownNodeName, L"CANSHOWTUT_NODE");
        // Templates before strips, as the strips of the same file may name them.
        if (const Engine::XML::Node* prefab = root.GetChild(L"PREFAB", -1, false))
            readPrefabs(*prefab);
        for (const Engine::XML::Node* element : root.GetChildren(L"STRIP", false))
        {
            auto strip = std::make_shared<TutorialStrip>(this, *element);
            if (!AddStrip(strip))
                TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1,
                                    L"Tutorial::TutorialManager::Load strip \"", strip->GetName(),
                                    L"\" is defined already; the first definition stays",
                                    Engine::XML::Location(*element));
        }
    }

    // Points before arrows before pages: each may name templates of the ones read before it.
    void TutorialManager::readPrefabs(const Engine::XML::Node& prefab)
    {
        // A second template of the same name replaces the first, the opposite of strips, where the
        // first definition stays.
        std::wstring name;
        if (const Engine::XML::Node* points = prefab.GetChild(L"POINTS", -1, false))
            for (const Engine::XML::Node* element : points->GetChildren(L"POINT", false))
                if (PrefabName(*element, name))
                    pointPrefabs[name] = std::make_shared<TutorialPoint>(this, *element);
        if (const Engine::XML::Node* arrows = prefab.GetChild(L"POINT_TOS", -1, false))
            for (const Engine::XML::Node* element : arrows->GetChildren(L"POINT_TO", false))
                if (PrefabName(*element, name))
                    pointToPrefabs[name] = std::make_shared<TutorialPointTo>(this, *element);
        // Each action is stored as soon as it is built, so an ACTION can name one further up in
        // the same list as its PREFAB, but not one further down. Actions come before the pages
        // that follow.
        if (const Engine::XML::Node* actions = prefab.GetChild(L"ACTIONS", -1, false))
            for (const Engine::XML::Node* element : actions->GetChildren(L"ACTION", false))
                if (PrefabName(*element, name))
                    actionPrefabs[name] = std::shared_ptr<IAction>(IAction::Create(this, *element));
        if (const Engine::XML::Node* pages = prefab.GetChild(L"PAGES", -1, false))
            for (const Engine::XML::Node* element : pages->GetChildren(L"PAGE", false))
                if (PrefabName(*element, name))
                    pagePrefabs[name] = std::make_shared<TutorialPage>(this, *element);
        if (const Engine::XML::Node* strips = prefab.GetChild(L"STRIPS", -1, false))
            for (const Engine::XML::Node* element : strips->GetChildren(L"STRIP", false))
                if (PrefabName(*element, name))
                    stripPrefabs[name] = std::make_shared<TutorialStrip>(this, *element);
    }

    bool TutorialManager::AddStrip(std::shared_ptr<TutorialStrip> strip)
    {
        // Add gets its own copy of the pointer, since the strip is still needed below. A refused
        // strip returns before its aliases are entered; otherwise they would lead to the strip
        // that was there first.
        if (!strip || !Add(strip))
            return false;
        // Counted up wherever strips may have become showable again: here, for a new player, on a
        // reset and in SetTutorialCanShow.
        ++reopenSerial;
        for (const std::wstring& alias : strip->NameAliases)
            aliasOwners[alias].insert(strip->GetName());
        // The player's list may have named this strip before it was loaded. The name then moves
        // from shownNames to the strip's flag, so that UpdateProfil does not write it twice.
        const auto found = shownNames.find(strip->GetName());
        if (found != shownNames.end())
        {
            markShown(*strip);
            shownNames.erase(found);
        }
        return true;
    }

    // The first in name order of the strip of that name and the strips carrying it as an alias.
    std::shared_ptr<TutorialStrip> TutorialManager::FindStrip(const std::wstring& name) const
    {
        // If "Map" is asked for and "Intro" and "Zoo" carry it as an alias, "Intro" is the answer,
        // even when a strip "Map" exists. With "Zoo" as the only carrier the strip "Map" wins, as
        // it sorts before it.
        std::shared_ptr<TutorialStrip> own = Get(name);
        const auto carriers = aliasOwners.find(name);
        if (carriers == aliasOwners.end() || carriers->second.empty() || (own && name < *carriers->second.begin()))
            return own;
        return Get(*carriers->second.begin());
    }

    std::shared_ptr<TutorialStrip> TutorialManager::GetStripPrefab(const std::wstring& name) const
    {
        return FindPrefab(stripPrefabs, name);
    }

    std::shared_ptr<TutorialPage> TutorialManager::GetPagePrefab(const std::wstring& name) const
    {
        return FindPrefab(pagePrefabs, name);
    }

    std::shared_ptr<TutorialPoint> TutorialManager::GetPointPrefab(const std::wstring& name) const
    {
        return FindPrefab(pointPrefabs, name);
    }

    std::shared_ptr<TutorialPointTo> TutorialManager::GetPointToPrefab(const std::wstring& name) const
    {
        return FindPrefab(pointToPrefabs, name);
    }

    std::shared_ptr<IAction> TutorialManager::GetActionPrefab(const std::wstring& name) const
    {
        return FindPrefab(actionPrefabs, name);
    }

    void TutorialManager::Bind(std::shared_ptr<Misc::BaseMenuManager> menuManager,
                               std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>> profilManager)
    {
        // From here on only the member is of use, the parameter has been moved from. The menu name
        // is fetched before the player is set and before anything starts, since both the start
        // below and CanShowTutorial depend on it.
        this->menuManager = std::move(menuManager);
        if (this->menuManager)
            currentMenu = this->menuManager->GetActiveMenuName();
        if (profilManager)
        {
            // Set directly instead of through onActiveProfilChanged, which would also check for an
            // automatic start; that is left to the end of Bind, when all signals are connected.
            SetProfil(profilManager->GetActiveProfil());
            profilManager->ActiveProfilChanged.connect(this, &TutorialManager::onActiveProfilChanged,
                                                       kManagerSlotPriority);
            profilManager->BeforeSave.connect(this, &TutorialManager::onProfilsSaving, kManagerSlotPriority);
        }
        if (this->menuManager)
        {
            this->menuManager->MenuChanged.connect(this, &TutorialManager::onMenuChanged, kManagerSlotPriority);
            this->menuManager->MenuEvent.connect(this, &TutorialManager::onEvent, kManagerSlotPriority);
        }
        // A first menu without a strip of its own (the start menu) is not an error.
        if (autoStartOnMenuChange && FindStrip(currentMenu))
            start(Misc::StartTutorialParams(currentMenu, 0, false, false, false), currentMenu);
    }

    // Also takes null, for no player: the strips are then reset and nothing is read.
    void TutorialManager::SetProfil(std::shared_ptr<Misc::BaseProfil> newProfil)
    {
        // A strip of the old player ends as a stop does: nothing stays paused or active without
        // a page to show.
        if (activeStrip)
            StopTutorial(true);
        queue.clear();
        // Must come before profil is replaced and the flags are reset: it still writes the old
        // player's list to the old player. Afterwards it would hand his list, or an empty one, to
        // the new player.
        UpdateProfil();
        profil = std::move(newProfil);
        ++reopenSerial;
        for (const std::shared_ptr<TutorialStrip>& strip : GetAll())
        {
            strip->Shown = false;
            // Strips other than the active one can be in a state besides STOPPED too. The state is
            // set explicitly after Stop, so that each strip begins the new player's time as
            // STOPPED.
            if (strip->State != TutorialStrip::STOPPED)
            {
                strip->Stop();
                strip->State = TutorialStrip::STOPPED;
            }
            strip->Counted = false;
        }
        // Emptied even when no player follows, so that no names of the old one are left.
        shownNames.clear();
        if (!profil)
            return;
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L"Tutorial::TutorialManager::SetProfil",
                            L" ", profil->GetName());
        const Engine::XML::Node* node = profil->GetVariables().GetChild(shownNodeName, -1, false);
        if (!node)
            return;
        std::vector<std::wstring> names;
        node->GetPropertyValues(names);
        for (const std::wstring& name : names)
        {
            // Get and not FindStrip: the list holds the strips' own names, and an alias could mark
            // a different strip. With "A" and "B" saved and only "A" loaded, "A" gets its flag and
            // "B" goes to shownNames, so the next UpdateProfil writes both and "B" is not lost.
            if (const std::shared_ptr<TutorialStrip> strip = Get(name))
                markShown(*strip);
            else
                shownNames.insert(name);
        }
    }

    void TutorialManager::UpdateProfil()
    {
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3,
                            L"Tutorial::TutorialManager::UpdateProfil");
        if (!profil)
            return;
        // The list is built anew each time, so a strip that is no longer marked as shown drops
        // out. With nothing shown an empty node is set, which is how a reset reaches the player.
        Engine::XML::Node node(shownNodeName);
        for (const std::shared_ptr<TutorialStrip>& strip : GetAll())
            if (strip->Shown)
                node.AddProperty(Engine::XML::Property(strip->GetName()));
        for (const std::wstring& name : shownNames)
            node.AddProperty(Engine::XML::Property(name));
        profil->SetVariable(node);
    }

    int32_t TutorialManager::onActiveProfilChanged(std::shared_ptr<Misc::BaseProfil> newProfil,
                                                   std::shared_ptr<Misc::BaseProfil> /*oldProfil*/)
    {
        TutorialLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3,
                            L"Tutorial::TutorialManager::onActiveProfilChanged");
        // The old player is not needed as a parameter: profil still holds the one this manager
        // worked for, and SetProfil saves to that one.
        SetProfil(std::move(newProfil));
        // A new player has seen nothing yet, also not the strip of the menu he stands in.
        if (autoStartOnMenuChange)
            checkAutoStart();
        return 0;
    }

    int32_t TutorialManager::onProfilsSaving()
    {
        // Between saves the marks exist only in the strips and shownNames; this brings them into
        // the player's variables just before these are saved.
        UpdateProfil();
        return 0;
    }

    void TutorialManager::ResetShownTutorials()
    {
        ++reopenSerial;
        for (const std::shared_ptr<TutorialStrip>& strip : GetAll())
        {
            strip->Shown = false;
            // Done for every strip, whether it had been shown or not. A running strip and the
            // queue are left as they are.
            applyUnlocks(strip->UnlockOnReset);
        }
        shownNames.clear();
        UpdateProfil();
    }

    bool TutorialManager::IsTutorialRunning() const
    {
        return activeStrip != nullptr;
    }

    std::wstring TutorialManager::GetActiveTutorialName() const
    {
        return activeStrip ? activeStrip->GetName() : std::wstring();
    }

    bool TutorialManager::CanShowTutorials()
    {
        if (!profil)
            return false;
        // A player without the value gets it on the first question, set to "1", so tutorials are
        // on until something turns them off. This write is why the method is not const.
        if (!profil->HasValue(canShowValueName))
        {
            profil->SetValue(canShowValueName, L"1");
            return true;
        }
        return profil->GetValue<bool>(canShowValueName);
    }

    bool TutorialManager::CanShowTutorialsFor(TutorialStrip* strip)
    {
        // The test for null is needed: with no strip running activeStrip.get() is null as well,
        // and a null strip would match it. The override counts for the running strip only, all
        // others follow the player's setting.
        if (strip && strip == activeStrip.get() && activeParams.OverrideCanShow)
            return true;
        return CanShowTutorials();
    }

    void TutorialManager::SetTutorialCanShow(const std::wstring& name, const bool& canShow)
    {
        ++reopenSerial;
        if (const std::shared_ptr<TutorialStrip> strip = FindStrip(name))
        {
            // A strip with AlwaysShow cannot be barred: for canShow false the result is true &&
            // !true, so Shown stays false. The name may be an alias, in which case the flag is set
            // on the strip FindStrip picks.
            strip->Shown = !canShow && !strip->AllwaysShow;
            return;
        }
        // Without a strip the wish is kept by name; AddStrip applies it when a strip of that name
        // is loaded.
        if (canShow)
            shownNames.erase(name);
        else
            shownNames.insert(name);
    }

    bool TutorialManager::CanShowTutorial(const std::wstring& name)
    {
        const std::shared_ptr<TutorialStrip> strip = FindStrip(name);
        // For an unknown name only the list of names can answer, so one not in it counts as
        // showable. Neither branch asks CanShowTutorials, the player's general setting.
        if (!strip)
            return shownNames.count(name) == 0;
        // Without an unlock manager the needed unlocks count as met.
        const bool unlocked = !unlockManager || unlockManager->CheckNeededUnlocks(strip->NeededUnlocks);
        return unlocked && strip->ShowInMenues.count(currentMenu) != 0 && !strip->Shown;
    }

    void TutorialManager::markShown(TutorialStrip& strip)
    {
        // A strip with AlwaysShow stays unmarked, so through this method it does not get into the
        // player's list.
        strip.Shown = !strip.AllwaysShow;
    }

    void TutorialManager::applyUnlocks(const Misc::ChangeUnlocks& change) const
    {
        if (unlockManager)
            unlockManager->ChangeUnlocks(change);
    }

    void TutorialManager::Update(const float& dt)
    {
        if (screensDue)
        {
            // Between the frames the menus stand still: what was started or asked since the last
            // update belongs to the screen that stands now.
            screensDue = false;
            // Only empty screens are filled in; a strip or a waiting entry already tied to a
            // screen keeps it, even if the menu has changed since.
            if (activeStrip && activeScreen.empty())
                activeScreen = currentMenu;
            for (Waiting& waiting : queue)
                if (waiting.screen.empty())
                    waiting.screen = currentMenu;
        }
        // Tested after the screens are assigned, since entries can wait in the queue while no
        // strip runs.
        if (!activeStrip)
            return;
        if (const std::shared_ptr<TutorialPage>& page = activeStrip->GetCurrentPage())
            page->Update(dt);
    }
}
