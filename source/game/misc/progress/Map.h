#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/misc/progress/Unlock.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUISystem;
}

namespace Misc
{
    template <unsigned long N>
    class Map;
    template <unsigned long N>
    class MapCategorie;

    // One place of the chapter map: a window whose look follows a progress state derived from
    // the unlocks, with a condition, an unlock action and two looks (active, inactive) per state.
    template <unsigned long N>
    class MapItem : public Engine::NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Not evaluated yet.
        static constexpr unsigned long kNoState = N;

        MapItem(Map<N>& map, const Engine::XML::Node& node);
        // A new object of the same name with every setting of other; not evaluated, unbound.
        MapItem(const MapItem& other);
        MapItem& operator=(const MapItem&) = delete;
        ~MapItem() override;

        void CopyFrom(const MapItem& source);
        void Init(std::shared_ptr<UnlockManager> unlocks, std::weak_ptr<Engine::GUISystem> gui,
                  std::shared_ptr<Engine::GUIWindow> root, const bool& evaluate);
        void UpdateState();
        void ApplyStateNow();
        void SetActive(const bool& isActive);
        void ChangeUnlock(const unsigned long& state);
        std::shared_ptr<Engine::GUIWindow> GetGUIWindow() const { return mainWindow; }

        void RenameUnlock(const std::wstring& oldName, const std::wstring& newName, const bool& recursive);
        void RenameGUIWindow(const std::wstring& oldName, const std::wstring& newName, const bool& recursive);
        void RenameBlendAnimGoal(const std::wstring& oldName, const std::wstring& newName, const bool& recursive);

        int32_t onWindowClicked(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onWindowFocusGained(Engine::GUIWindow& window);
        int32_t onWindowFocusLost(Engine::GUIWindow& window);

        unsigned long GetState() const { return state; }
        bool IsActive() const { return active; }
        unsigned long GetSortId() const { return sortId; }
        // The map file and line the item was read from.
        const std::wstring& GetSource() const { return source; }
        const std::vector<std::shared_ptr<MapItem>>& GetSubItems() const { return subItems; }
        const std::vector<std::shared_ptr<MapCategorie<N>>>& GetCategories() const { return categories; }
        const std::wstring& GetGUIWindowName() const { return guiWindowName; }
        const std::vector<std::wstring>& GetWindowNames() const { return windowNames; }
        const std::vector<std::shared_ptr<Engine::GUIWindow>>& GetWindows() const { return windows; }
        const NeededUnlocks& GetNeededUnlocks(const unsigned long& index) const { return needed[index]; }
        const Misc::ChangeUnlocks& GetChangeUnlocks(const unsigned long& index) const { return changes[index]; }
        // Request 2 * state for the active look, 2 * state + 1 for the inactive one.
        const Engine::GUIWindow::BlendToAnimGoalParams& GetBlendRequest(const unsigned long& index) const
        {
            return blendRequests[index];
        }

        // (item, new state, old state)
        SigSlot::signal3<MapItem&, const unsigned long&, const unsigned long&, SigSlot::multi_threaded_local>
            StateChanged;
        SigSlot::signal2<MapItem&, const bool&, SigSlot::multi_threaded_local> ActiveChanged;
        SigSlot::signal1<MapItem&, SigSlot::multi_threaded_local> Clicked;
        SigSlot::signal2<MapItem&, const bool&, SigSlot::multi_threaded_local> FocusChanged;

    private:
        friend class Map<N>;

        using Requests = std::array<Engine::GUIWindow::BlendToAnimGoalParams, 2 * N>;

        void copySettings(const MapItem& source, bool withSubItems);
        void loadState(unsigned long index, const Engine::XML::Node& element);
        // Shows the state on one window with the look of isActive, falling back to lower states
        // when asked to. The window is handed copies: it marks the request it gets as used up.
        void show(Engine::GUIWindow& window, unsigned long shownState, bool isActive, const Requests& requests) const;
        void resolveWindows(Engine::GUIWindow* root, Engine::GUISystem* gui);

        std::array<NeededUnlocks, N> needed;
        std::array<Misc::ChangeUnlocks, N> changes;
        std::wstring guiWindowName;
        std::vector<std::wstring> windowNames;
        std::shared_ptr<Engine::GUIWindow> mainWindow;
        std::vector<std::shared_ptr<Engine::GUIWindow>> windows;
        bool active = false;
        bool useActivate = false;
        bool activateOnFocus = false;
        bool activateSubs = false;
        Requests blendRequests;
        unsigned long state = kNoState;
        std::vector<std::shared_ptr<MapItem>> subItems;
        std::shared_ptr<UnlockManager> unlockManager;
        bool subsUseThisAsRoot = true;
        bool unlockSmallerUnlocksToo = false;
        bool useSmallerBlendAnimsIfNess = false;
        std::vector<std::shared_ptr<MapCategorie<N>>> categories;
        unsigned long sortId;
        std::wstring source;
    };

    // A named group of map items, for display.
    template <unsigned long N>
    class MapCategorie : public Engine::NamedObject, public Engine::BaseManagerSharedPtr<MapItem<N>>
    {
    public:
        MapCategorie(Map<N>& map, const Engine::XML::Node& node);
        ~MapCategorie() override;

        std::vector<std::shared_ptr<MapItem<N>>> GetItemsSorted() const;
        unsigned long GetSortId() const { return sortId; }

    private:
        unsigned long sortId;
    };

    // The chapter map: its items by name, the prefabs they copy, their categories, and the
    // relay of the items' clicks, focus and state changes.
    template <unsigned long N>
    class Map : public Engine::BaseManagerSharedPtr<MapItem<N>>
    {
    public:
        using Item = MapItem<N>;
        using Categorie = MapCategorie<N>;
        using Registry = Engine::BaseManagerSharedPtr<MapItem<N>>;

        // Prefabs copy their sub items, so trees can grow fast: one Load makes at most this many
        // items (the same limit as the windows of one GUI load).
        static constexpr uint32_t kMaxItemsPerLoad = 100000;

        Map();
        ~Map() override;

        Map(const Map&) = delete;
        Map& operator=(const Map&) = delete;

        void Load(const Engine::XML::Node& root);
        void LoadFromFiles(const std::wstring& pattern, const int& sortFlags);
        void Init(std::shared_ptr<UnlockManager> unlocks, std::weak_ptr<Engine::GUISystem> gui);
        void UpdateAllStates();
        void ApplyAllStatesNow();

        std::vector<std::shared_ptr<Categorie>> GetCategories() const;
        std::vector<std::shared_ptr<Categorie>> GetCategoriesSorted() const;
        std::vector<std::shared_ptr<Item>> GetItemsSorted() const;
        std::shared_ptr<Item> GetPrefab(const std::wstring& name) const;

        bool IsManualCheckOnly() const { return manualCheckOnly; }
        bool IsThrowingGlobalEvents() const { return throwGlobalEvents; }

        // Items made by the Load that runs; false (with one ERR line per load) once count more
        // would pass the limit, and for everything after that in the same load.
        bool TakeItems(uint64_t count);

        int32_t onUnlockChanged(Unlock& unlock, const bool& unlocked);
        int32_t onItemStateChanged(Item& item, const unsigned long& newState, const unsigned long& oldState);
        int32_t onItemActiveChanged(Item& item, const bool& isActive);
        int32_t onItemClicked(Item& item);
        int32_t onItemFocusChanged(Item& item, const bool& hasFocus);

        SigSlot::signal3<Item&, const unsigned long&, const unsigned long&, SigSlot::multi_threaded_local> StateChanged;
        SigSlot::signal1<Item&, SigSlot::multi_threaded_local> ItemClicked;
        SigSlot::signal2<Item&, const bool&, SigSlot::multi_threaded_local> ItemFocusChanged;

    private:
        void throwEvent(const wchar_t* event, Item& item) const;

        std::shared_ptr<UnlockManager> unlockManager;
        std::map<std::wstring, std::shared_ptr<Item>> prefabs;
        std::map<std::wstring, std::shared_ptr<Categorie>> categories;
        bool manualCheckOnly = false;
        bool throwGlobalEvents = false;
        uint64_t itemsThisLoad = 0;
        bool limitReported = false;
        std::wstring loading;
    };

    extern template class MapItem<6>;
    extern template class MapCategorie<6>;
    extern template class Map<6>;
}
