/*
 * Builds trees of map items from XML, ties them to GUI windows and shows the state that the
 * player's unlocks allow. Load comes before Init: Load creates prefabs, then items, then
 * categories, and Init finds the windows by name, connects the signals and, unless checks are
 * manual, evaluates the states. Later an unlock change reaches Map, which lets its items
 * re-evaluate; a changed state returns as a signal that Map passes on, if wanted also as a global
 * engine event. Clicks and focus travel from window to item to Map. Map connects to its top-level
 * items, not to their sub items.
 */
#include "game/misc/progress/Map.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/gui/system/GUISystem.h"
#include "game/misc/progress/ProgressLog.h"

#include <algorithm>
#include <utility>

namespace Misc
{
    namespace
    {
        // One priority shared by all connections made here, so the slots of items and map rank
        // alike against those of other listeners.
        constexpr uint32_t kMapSlotPriority = 0x7FFFFFFF;

        // Alternative element names for states 0 to 2. Higher states have the numbered form alone,
        // so the index must be checked against 3 before this table is read.
        const wchar_t* const kStateNames[] = {L"STATE_OFF", L"STATE_LOCKED", L"STATE_UNLOCKED"};

        // Takes the list by value, so the caller's order stays as it was. The sort is stable:
        // entries with equal sort ids keep their incoming order. Entries must not be null, since
        // the comparison dereferences them.
        template <class T>
        std::vector<std::shared_ptr<T>> SortedById(std::vector<std::shared_ptr<T>> entries)
        {
            std::stable_sort(entries.begin(), entries.end(),
                             [](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
                                 return a->GetSortId() < b->GetSortId();
                             });
            return entries;
        }

        // Counts the item itself plus all descendants: an item with two subs, one of which has a
        // sub of its own, gives 4.
        template <unsigned long N>
        uint64_t TreeSize(const MapItem<N>& item)
        {
            uint64_t size = 1;
            for (const auto& sub : item.GetSubItems())
                size += TreeSize(*sub);
            return size;
        }
    }

    // ---- MapItem ----

    template <unsigned long N>
    MapItem<N>::MapItem(Map<N>& map, const Engine::XML::Node& node)
        : Engine::NamedObject(node), guiWindowName(GetName()), sortId(GetObjectId()),
          source(Engine::XML::Location(node))
    {
        std::wstring prefabName;
        if (node.GetAttributeValue(prefabName, L"PREFAB"))
        {
            // The caller has already reserved one place for this item, so the prefab's root is
            // subtracted: a prefab with three subs has size 4 and takes 3 more places. Reserving
            // before cloning keeps prefabs nested in prefabs from multiplying past the limit. If
            // the places are refused, the settings are still copied, but without sub items. An
            // unknown prefab name leaves the defaults.
            if (const std::shared_ptr<MapItem> prefab = map.GetPrefab(prefabName))
                copySettings(*prefab, map.TakeItems(TreeSize(*prefab) - 1));
        }
        for (unsigned long index = 0; index < N; ++index)
        {
            // The numbered name wins over the word form, so STATE_1 hides a STATE_LOCKED in the
            // same element.
            const Engine::XML::Node* element = node.FindChild(L"STATE_" + std::to_wstring(index));
            if (!element && index < 3)
                element = node.FindChild(kStateNames[index]);
            if (element)
                loadState(index, *element);
        }
        // Read after the prefab copy, so values given on the element replace those of the prefab.
        // Without GUIWINDOW an item built from a prefab keeps the prefab's window name, not its
        // own name.
        node.GetAttributeValue(guiWindowName, L"GUIWINDOW");
        node.GetAttributeValue(subsUseThisAsRoot, L"SUBS_USE_THIS_AS_ROOT");
        node.GetAttributeValue(unlockSmallerUnlocksToo, L"UNLOCK_SMALLER_UNLOCKS_TOO");
        node.GetAttributeValue(useSmallerBlendAnimsIfNess, L"USE_SMALLER_BLEND_ANIMS_IF_NESS");
        node.GetAttributeValue(useActivate, L"USE_ACTIVATE");
        node.GetAttributeValue(activateOnFocus, L"ACTIVATE_ON_FOCUS");
        node.GetAttributeValue(activateSubs, L"ACTIVATE_SUBS");
        node.GetAttributeValue(sortId, L"SORT_ID");
        if (const Engine::XML::Node* list = node.FindChild(L"WINDOWS"))
        {
            std::vector<std::wstring> names;
            list->GetPropertyValues(names);
            // Appends to the names taken from the prefab instead of replacing them.
            windowNames.insert(windowNames.end(), names.begin(), names.end());
        }
        // The element's own sub items are added behind the clones from the prefab.
        for (const Engine::XML::Node* child : node.GetChildren(L"MAP_ITEM", false))
        {
            if (!map.TakeItems(1))
                break;
            subItems.push_back(std::make_shared<MapItem>(map, *child));
        }
        // Pairs an element name with the rename method it triggers, so that the loops below can
        // treat the three kinds alike.
        struct Rule
        {
            const wchar_t* element;
            void (MapItem::*rename)(const std::wstring&, const std::wstring&, const bool&);
        };
        const Rule rules[] = {{L"CHANGE_UNLOCK_NAME", &MapItem::RenameUnlock},
                              {L"CHANGE_GUI_NAME", &MapItem::RenameGUIWindow},
                              {L"CHANGE_BLEND_ANIM_NAME", &MapItem::RenameBlendAnimGoal}};
        // Renames run after prefab, attributes and sub items are in place; earlier they would miss
        // names and, with REKURSIV, subs. They go by kind and then in element order, not in the
        // mixed order of the file. They also chain: A to B followed by B to C turns A into C.
        for (const Rule& rule : rules)
        {
            for (const Engine::XML::Node* child : node.GetChildren(rule.element, false))
            {
                std::wstring oldName, newName;
                bool recursive = false;
                child->GetAttributeValue(oldName, L"OLD_NAME");
                child->GetAttributeValue(newName, L"NEW_NAME");
                child->GetAttributeValue(recursive, L"REKURSIV");
                (this->*rule.rename)(oldName, newName, recursive);
            }
        }
        for (const Engine::XML::Node* child : node.GetChildren(L"CHANGE_NAMES", false))
        {
            std::wstring oldName, newName;
            bool recursive = false;
            child->GetAttributeValue(oldName, L"OLD_NAME");
            child->GetAttributeValue(newName, L"NEW_NAME");
            child->GetAttributeValue(recursive, L"REKURSIV");
            // One CHANGE_NAMES applies the same pair of names to unlocks, windows and blend goals,
            // after all the specific renames are done.
            for (const Rule& rule : rules)
                (this->*rule.rename)(oldName, newName, recursive);
        }
        // Clears a flag that may have come from the prefab. No window is resolved and no listener
        // connected yet, so nothing is shown or reported.
        SetActive(false);
    }

    // Creates an item with the same name but its own object id, which also becomes its sort id;
    // SORT_ID of the source is not taken over. Windows, unlock manager, connections and categories
    // are not copied either, so the copy needs its own Init.
    template <unsigned long N>
    MapItem<N>::MapItem(const MapItem& other)
        : Engine::NamedObject(other.GetName()), SigSlot::has_slots<SigSlot::multi_threaded_local>(),
          sortId(GetObjectId()), source(other.source)
    {
        copySettings(other, true);
    }

    template <unsigned long N>
    MapItem<N>::~MapItem() = default;

    // Replaces settings and sub items but leaves the windows already resolved and their
    // connections alone. New window names take effect at the next Init, which also supplies the
    // new sub items with their unlock manager.
    template <unsigned long N>
    void MapItem<N>::CopyFrom(const MapItem& source)
    {
        copySettings(source, true);
    }

    template <unsigned long N>
    void MapItem<N>::copySettings(const MapItem& source, bool withSubItems)
    {
        guiWindowName = source.guiWindowName;
        windowNames = source.windowNames;
        subsUseThisAsRoot = source.subsUseThisAsRoot;
        unlockSmallerUnlocksToo = source.unlockSmallerUnlocksToo;
        useSmallerBlendAnimsIfNess = source.useSmallerBlendAnimsIfNess;
        active = source.active;
        useActivate = source.useActivate;
        activateSubs = source.activateSubs;
        activateOnFocus = source.activateOnFocus;
        needed = source.needed;
        changes = source.changes;
        blendRequests = source.blendRequests;
        subItems.clear();
        if (!withSubItems)
            return;
        // Sub items are cloned, not shared, and the copy constructor comes back here for each
        // deeper level. A rename in one item's tree therefore leaves the prefab's sub items
        // unchanged.
        for (const std::shared_ptr<MapItem>& sub : source.subItems)
            subItems.push_back(std::make_shared<MapItem>(*sub));
    }

    // Overrides just the parts present in the element; the others keep what the prefab supplied.
    template <unsigned long N>
    void MapItem<N>::loadState(unsigned long index, const Engine::XML::Node& element)
    {
        if (const Engine::XML::Node* condition = element.FindChild(L"NEEDED_UNLOCKS"))
        {
            // Starts from an empty condition so that nothing from the prefab's condition remains.
            // The unlock changes below are reset for the same reason.
            needed[index] = NeededUnlocks();
            needed[index].Load(*condition);
        }
        if (const Engine::XML::Node* action = element.FindChild(L"CHANGE_UNLOCK"))
        {
            changes[index] = Misc::ChangeUnlocks();
            changes[index].Load(*action);
        }
        if (const Engine::XML::Node* both = element.FindChild(L"BLEND_ANIM_GOAL"))
        {
            // Requests lie in pairs, active look at 2 * index and inactive look behind it: state 2
            // uses 4 and 5. The common element fills both first, so the specific elements below
            // can then replace one of them.
            blendRequests[2 * index] = Engine::GUIWindow::BlendToAnimGoalParams(*both);
            blendRequests[2 * index + 1] = blendRequests[2 * index];
        }
        if (const Engine::XML::Node* activeLook = element.FindChild(L"BLEND_ANIM_GOAL_ACTIVE"))
            blendRequests[2 * index] = Engine::GUIWindow::BlendToAnimGoalParams(*activeLook);
        if (const Engine::XML::Node* inactiveLook = element.FindChild(L"BLEND_ANIM_GOAL_INACTIVE"))
            blendRequests[2 * index + 1] = Engine::GUIWindow::BlendToAnimGoalParams(*inactiveLook);
    }

    // Replaces whole names that match exactly, in the unlock changes as well as in the conditions
    // of all states. Both have to follow, or the item would test one unlock and change another.
    template <unsigned long N>
    void MapItem<N>::RenameUnlock(const std::wstring& oldName, const std::wstring& newName, const bool& recursive)
    {
        for (unsigned long index = 0; index < N; ++index)
        {
            for (std::wstring& name : changes[index].names)
            {
                if (name == oldName)
                    name = newName;
            }
            needed[index].Rename(oldName, newName);
        }
        if (recursive)
        {
            for (const std::shared_ptr<MapItem>& sub : subItems)
                sub->RenameUnlock(oldName, newName, recursive);
        }
    }

    // Works on names alone. Windows already resolved stay in use until Init looks them up again.
    template <unsigned long N>
    void MapItem<N>::RenameGUIWindow(const std::wstring& oldName, const std::wstring& newName, const bool& recursive)
    {
        if (guiWindowName == oldName)
            guiWindowName = newName;
        for (std::wstring& name : windowNames)
        {
            if (name == oldName)
                name = newName;
        }
        if (recursive)
        {
            for (const std::shared_ptr<MapItem>& sub : subItems)
                sub->RenameGUIWindow(oldName, newName, recursive);
        }
    }

    template <unsigned long N>
    void MapItem<N>::RenameBlendAnimGoal(const std::wstring& oldName, const std::wstring& newName,
                                         const bool& recursive)
    {
        for (Engine::GUIWindow::BlendToAnimGoalParams& request : blendRequests)
        {
            if (request.goalName == oldName)
                request.goalName = newName;
        }
        if (recursive)
        {
            for (const std::shared_ptr<MapItem>& sub : subItems)
                sub->RenameBlendAnimGoal(oldName, newName, recursive);
        }
    }

    // Searches below root if there is one, otherwise in the whole GUI system, so gui must not be
    // null when root is. A main window that is not found leaves mainWindow null; missing extra
    // windows are skipped, so the list holds no null entries.
    template <unsigned long N>
    void MapItem<N>::resolveWindows(Engine::GUIWindow* root, Engine::GUISystem* gui)
    {
        auto find = [&](const std::wstring& name) {
            std::shared_ptr<Engine::GUIWindow> found;
            if (root)
                root->GetSubWindow(found, name);
            else
                gui->GetWindow(found, name);
            return found;
        };
        mainWindow = find(guiWindowName);
        windows.clear();
        for (const std::wstring& name : windowNames)
        {
            if (std::shared_ptr<Engine::GUIWindow> found = find(name))
                windows.push_back(std::move(found));
        }
    }

    // With neither a root nor a living GUI system the lookup is skipped, and the item still tracks
    // its state without showing it.
    template <unsigned long N>
    void MapItem<N>::Init(std::shared_ptr<UnlockManager> unlocks, std::weak_ptr<Engine::GUISystem> gui,
                          std::shared_ptr<Engine::GUIWindow> root, const bool& evaluate)
    {
        if (root)
        {
            resolveWindows(root.get(), nullptr);
        }
        else if (const std::shared_ptr<Engine::GUISystem> system = gui.lock())
        {
            resolveWindows(nullptr, system.get());
        }
        if (mainWindow)
        {
            mainWindow->Clicked.connect(this, &MapItem::onWindowClicked, kMapSlotPriority);
            mainWindow->FocusGained.connect(this, &MapItem::onWindowFocusGained, kMapSlotPriority);
            mainWindow->FocusLost.connect(this, &MapItem::onWindowFocusLost, kMapSlotPriority);
        }
        // Sub items are searched below this item's main window if the flag is set. Without the
        // flag, or if that window was not found, they get no root and are searched in the whole
        // GUI system, even when this item had a root itself.
        for (const std::shared_ptr<MapItem>& sub : subItems)
            sub->Init(unlocks, gui, subsUseThisAsRoot ? mainWindow : nullptr, evaluate);
        // Moved only after the sub items have received their copies; moving earlier would hand
        // them an empty manager.
        unlockManager = std::move(unlocks);
        // Also visits the sub items again, which have just evaluated themselves; as their states
        // have not changed since, they report nothing a second time.
        if (evaluate)
            UpdateState();
    }

    // Takes the active flag as a parameter because SetActive shows the new look before it stores
    // the flag. Without useActivate the active look is used throughout.
    template <unsigned long N>
    void MapItem<N>::show(Engine::GUIWindow& window, unsigned long shownState, bool isActive,
                          const Requests& requests) const
    {
        const unsigned long variant = (useActivate && !isActive) ? 1 : 0;
        // Counts down without letting the unsigned index wrap below 0. For state 2 in the inactive
        // look it tries requests 5, 3 and 1 until the window accepts one; without
        // useSmallerBlendAnimsIfNess it stops after 5.
        for (unsigned long tried = shownState + 1; tried-- > 0;)
        {
            Engine::GUIWindow::BlendToAnimGoalParams request = requests[2 * tried + variant];
            if (window.BlendToAnimGoal(request) || !useSmallerBlendAnimsIfNess)
                return;
        }
    }

    template <unsigned long N>
    void MapItem<N>::UpdateState()
    {
        if (!unlockManager)
            return;
        // Counts the conditions met in a row from state 0 and stops at the first failure. If 0, 1
        // and 2 hold and 3 fails, the count is 3 and the state 2, even if 4 would hold. If none
        // holds, the state is still 0.
        unsigned long fulfilled = 0;
        while (fulfilled < N && unlockManager->CheckNeededUnlocks(needed[fulfilled]))
            ++fulfilled;
        const unsigned long newState = fulfilled == N ? N - 1 : (fulfilled == 0 ? 0 : fulfilled - 1);
        // An item not yet evaluated holds a state of N or more, so its first evaluation counts as
        // a change and listeners may get an old state outside the valid range.
        if (newState != state)
        {
            const unsigned long oldState = state;
            // Stored before the signal, so a listener that asks the item sees the new state.
            state = newState;
            if (mainWindow)
                show(*mainWindow, state, active, blendRequests);
            for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
                show(*window, state, active, blendRequests);
            StateChanged.emit(*this, newState, oldState);
        }
        // Runs even if this item's state stayed the same, since sub items have conditions of their
        // own.
        for (const std::shared_ptr<MapItem>& sub : subItems)
            sub->UpdateState();
    }

    template <unsigned long N>
    void MapItem<N>::ApplyStateNow()
    {
        if (state < N)
        {
            // Changes a copy, so later state changes still blend with their configured speed and
            // delay. No signal is sent, because the state itself does not change.
            Requests now = blendRequests;
            for (Engine::GUIWindow::BlendToAnimGoalParams& request : now)
            {
                request.speedMultiplier = 0.0f;
                request.delay = 0.0f;
            }
            if (mainWindow)
                show(*mainWindow, state, active, now);
            for (const std::shared_ptr<Engine::GUIWindow>& window : windows)
                show(*window, state, active, now);
        }
        for (const std::shared_ptr<MapItem>& sub : subItems)
            sub->ApplyStateNow();
    }

    // Does nothing if the flag already has that value, which also ends the mutual calls with Map.
    // Only the main window changes its look. Sub items follow just when useActivate and
    // activateSubs are set and the main window exists.
    template <unsigned long N>
    void MapItem<N>::SetActive(const bool& isActive)
    {
        if (isActive == active)
            return;
        if (useActivate && mainWindow)
        {
            // Not evaluated yet: there is no state to show.
            if (state < N)
                show(*mainWindow, state, isActive, blendRequests);
            if (activateSubs)
            {
                for (const std::shared_ptr<MapItem>& sub : subItems)
                    sub->SetActive(isActive);
            }
        }
        // Set after the windows and sub items have been handled but before the signal, so
        // listeners already read the new value.
        active = isActive;
        ActiveChanged.emit(*this, active);
    }

    // Runs the action of one state, or with unlockSmallerUnlocksToo those of all states up to it:
    // 2 runs 0, 1 and 2. Values past the last state are cut to it, so with six states 9 means 5.
    template <unsigned long N>
    void MapItem<N>::ChangeUnlock(const unsigned long& changeState)
    {
        if (!unlockManager)
            return;
        const unsigned long last = std::min(changeState, N - 1);
        // Kept for the whole call: an action may make a listener drop the item's manager.
        const std::shared_ptr<UnlockManager> unlocks = unlockManager;
        for (unsigned long index = unlockSmallerUnlocksToo ? 0 : last; index <= last; ++index)
            unlocks->ChangeUnlocks(changes[index]);
    }

    template <unsigned long N>
    int32_t MapItem<N>::onWindowClicked(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& /*action*/)
    {
        // Ignores events from a window that is no longer the main one, for instance after a later
        // Init found another.
        if (&window != mainWindow.get())
            return 0;
        // With useActivate the first click only activates the item, and a click on the active item
        // is reported as Clicked. If activateOnFocus has already activated it, the first click is
        // reported.
        if (useActivate && !active)
            SetActive(true);
        else
            Clicked.emit(*this);
        return 0;
    }

    template <unsigned long N>
    int32_t MapItem<N>::onWindowFocusGained(Engine::GUIWindow& window)
    {
        if (&window != mainWindow.get())
            return 0;
        // Activation comes before the focus signal, so its listeners find the item already active.
        // The signal is sent even when focus does not activate.
        if (activateOnFocus && useActivate && !active)
            SetActive(true);
        FocusChanged.emit(*this, true);
        return 0;
    }

    template <unsigned long N>
    int32_t MapItem<N>::onWindowFocusLost(Engine::GUIWindow& window)
    {
        if (&window != mainWindow.get())
            return 0;
        if (activateOnFocus && useActivate && active)
            SetActive(false);
        FocusChanged.emit(*this, false);
        return 0;
    }

    // ---- MapCategorie ----

    template <unsigned long N>
    MapCategorie<N>::MapCategorie(Map<N>& map, const Engine::XML::Node& node)
        : Engine::NamedObject(node), sortId(GetObjectId())
    {
        // Looks up items in the map, so they must have been added before. Unknown names are
        // skipped. Items keep no link back from here: no shared pointer to this category exists
        // until its constructor has finished, so Map::Load sets it.
        std::vector<std::wstring> names;
        node.GetPropertyValues(names);
        for (const std::wstring& name : names)
        {
            if (const std::shared_ptr<MapItem<N>> item = map.Get(name))
                this->Add(item);
        }
        node.GetAttributeValue(sortId, L"SORT_ID");
    }

    template <unsigned long N>
    MapCategorie<N>::~MapCategorie() = default;

    template <unsigned long N>
    std::vector<std::shared_ptr<MapItem<N>>> MapCategorie<N>::GetItemsSorted() const
    {
        return SortedById(this->GetAll());
    }

    // ---- Map ----

    template <unsigned long N>
    Map<N>::Map() = default;

    template <unsigned long N>
    Map<N>::~Map()
    {
        // Items and the categories that list them hold each other.
        for (const auto& entry : categories)
        {
            for (const std::shared_ptr<Item>& item : entry.second->GetAll())
                item->categories.clear();
            entry.second->Clear();
        }
        // Covers links the first loop misses, such as those to a category that a later one of the
        // same name replaced in the table.
        for (const std::shared_ptr<Item>& item : this->GetAll())
            item->categories.clear();
    }

    // Reserves all of count or nothing. The first refusal is logged once and blocks the rest of
    // the load: with 10 places left a request for 12 takes none, and a following request for 1 is
    // refused too.
    template <unsigned long N>
    bool Map<N>::TakeItems(uint64_t count)
    {
        if (!limitReported && itemsThisLoad + count <= kMaxItemsPerLoad)
        {
            itemsThisLoad += count;
            return true;
        }
        if (!limitReported)
        {
            limitReported = true;
            MapLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Misc::Map::Load: more than ",
                           kMaxItemsPerLoad, L" map items in ", loading.empty() ? std::wstring(L"one file") : loading,
                           L", further ones are refused");
        }
        return false;
    }

    template <unsigned long N>
    void Map<N>::Load(const Engine::XML::Node& root)
    {
        // The limit applies per call, so each document read by LoadFromFiles starts with a full
        // allowance.
        itemsThisLoad = 0;
        limitReported = false;
        loading = root.GetFileName();
        root.GetAttributeValue(throwGlobalEvents, L"THROW_GLOBAL_EVENTS");
        // Prefabs come first because items look them up while being built. One is entered only
        // once complete, so a prefab can use those before it in the list. A later one of the same
        // name replaces the earlier.
        if (const Engine::XML::Node* prefabList = root.FindChild(L"PREFABS"))
        {
            for (const Engine::XML::Node* element : prefabList->GetChildren(L"MAP_ITEM", false))
            {
                if (!TakeItems(1))
                    break;
                auto prefab = std::make_shared<Item>(*this, *element);
                prefabs[prefab->GetName()] = prefab;
            }
        }
        for (const Engine::XML::Node* element : root.GetChildren(L"MAP_ITEM", false))
        {
            if (!TakeItems(1))
                break;
            auto item = std::make_shared<Item>(*this, *element);
            // A refused item is not connected and goes away, but the places it reserved stay used.
            if (!this->Add(item))
                continue;
            item->StateChanged.connect(this, &Map::onItemStateChanged, kMapSlotPriority);
            item->ActiveChanged.connect(this, &Map::onItemActiveChanged, kMapSlotPriority);
            item->Clicked.connect(this, &Map::onItemClicked, kMapSlotPriority);
            item->FocusChanged.connect(this, &Map::onItemFocusChanged, kMapSlotPriority);
        }
        // Categories follow the items because they look them up by name. They can also list items
        // from earlier loads, but not from later ones.
        for (const Engine::XML::Node* element : root.GetChildren(L"MAP_CATEGORIE", false))
        {
            auto categorie = std::make_shared<Categorie>(*this, *element);
            for (const std::shared_ptr<Item>& item : categorie->GetAll())
                item->categories.push_back(categorie);
            categories[categorie->GetName()] = categorie;
        }
        root.GetAttributeValue(manualCheckOnly, L"MANUAL_CHECK_ONLY");
        loading.clear();
    }

    // The file order given by sortFlags matters, because prefabs and items from earlier files are
    // visible to later ones. Files that fail to load are skipped.
    template <unsigned long N>
    void Map<N>::LoadFromFiles(const std::wstring& pattern, const int& sortFlags)
    {
        for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(pattern, sortFlags))
        {
            Engine::XML::Node document;
            if (document.Load(entry, true))
                Load(document);
        }
    }

    // Reaches just the items loaded so far. With manual checks the states stay unevaluated until
    // UpdateAllStates is called.
    template <unsigned long N>
    void Map<N>::Init(std::shared_ptr<UnlockManager> unlocks, std::weak_ptr<Engine::GUISystem> gui)
    {
        // Leaves the old manager before the pointer is replaced; otherwise its changes would still
        // trigger updates here.
        if (unlockManager)
            unlockManager->LockChanged.disconnect(this);
        unlockManager = std::move(unlocks);
        if (unlockManager)
            unlockManager->LockChanged.connect(this, &Map::onUnlockChanged, kMapSlotPriority);
        for (const std::shared_ptr<Item>& item : this->GetAll())
            item->Init(unlockManager, gui, nullptr, !manualCheckOnly);
    }

    template <unsigned long N>
    void Map<N>::UpdateAllStates()
    {
        for (const std::shared_ptr<Item>& item : this->GetAll())
            item->UpdateState();
    }

    template <unsigned long N>
    void Map<N>::ApplyAllStatesNow()
    {
        for (const std::shared_ptr<Item>& item : this->GetAll())
            item->ApplyStateNow();
    }

    template <unsigned long N>
    std::vector<std::shared_ptr<MapCategorie<N>>> Map<N>::GetCategories() const
    {
        std::vector<std::shared_ptr<Categorie>> all;
        for (const auto& entry : categories)
            all.push_back(entry.second);
        return all;
    }

    template <unsigned long N>
    std::vector<std::shared_ptr<MapCategorie<N>>> Map<N>::GetCategoriesSorted() const
    {
        return SortedById(GetCategories());
    }

    template <unsigned long N>
    std::vector<std::shared_ptr<MapItem<N>>> Map<N>::GetItemsSorted() const
    {
        return SortedById(this->GetAll());
    }

    template <unsigned long N>
    std::shared_ptr<MapItem<N>> Map<N>::GetPrefab(const std::wstring& name) const
    {
        const auto found = prefabs.find(name);
        return found == prefabs.end() ? nullptr : found->second;
    }

    template <unsigned long N>
    void Map<N>::throwEvent(const wchar_t* event, Item& item) const
    {
        // The engine instance is asked for only if the map wants global events. Receivers get a
        // plain pointer to the item, without ownership.
        if (throwGlobalEvents)
            Engine::MyEngine::GetInstance()->GlobalEvent.emit(L"MAP", event, &item);
    }

    // Does not look at which unlock changed but re-evaluates all items. Those whose state stays
    // the same send nothing.
    template <unsigned long N>
    int32_t Map<N>::onUnlockChanged(Unlock& /*unlock*/, const bool& /*unlocked*/)
    {
        if (!manualCheckOnly)
            UpdateAllStates();
        return 0;
    }

    template <unsigned long N>
    int32_t Map<N>::onItemStateChanged(Item& item, const unsigned long& newState, const unsigned long& oldState)
    {
        StateChanged.emit(item, newState, oldState);
        throwEvent(L"ON_STATE_CHANGED", item);
        return 0;
    }

    template <unsigned long N>
    int32_t Map<N>::onItemActiveChanged(Item& item, const bool& isActive)
    {
        // Ends the recursion: deactivating the others below sends their signals back here with
        // false. It also means that deactivating an item activates no other one.
        if (!isActive)
            return 0;
        // Keeps at most one top-level item active, like a group of radio buttons.
        for (const std::shared_ptr<Item>& other : this->GetAll())
        {
            if (other.get() != &item)
                other->SetActive(false);
        }
        return 0;
    }

    template <unsigned long N>
    int32_t Map<N>::onItemClicked(Item& item)
    {
        // Direct listeners of the map hear of the click before those of the global event.
        ItemClicked.emit(item);
        throwEvent(L"ON_ITEM_CLICKED", item);
        return 0;
    }

    template <unsigned long N>
    int32_t Map<N>::onItemFocusChanged(Item& item, const bool& hasFocus)
    {
        ItemFocusChanged.emit(item, hasFocus);
        throwEvent(L"ON_ITEM_FOCUS_CHANGED", item);
        return 0;
    }

    // The member definitions live in this source file, so just the sizes listed here can be
    // linked. Six means states 0 to 5 and blend requests 0 to 11; another size needs its own three
    // lines.
    template class MapItem<6>;
    template class MapCategorie<6>;
    template class Map<6>;
}
