#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuGUI.h"
#include "game/misc/BaseMenuManager.h"
#include "platform/win32/thread/CriticalSection.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class Cursor;
    class GUISystem;
    class InputControllerManager;
    class LanguageManager;
    class TimeMeasure;
}

namespace Menues
{
    class IMenuActionChild;
    class MenuTriggerConstraint;

    // The screen flow read from menu files: every menu by name, the prefabs of its files, the
    // active menu and the history of visited menus.
    // For the menus' parts, whose manager may be absent.
    class MenuManager;
    void RequestVisit(MenuManager* manager);

    class MenuManager : public Misc::BaseMenuManager, public Engine::BaseManagerSharedPtr<Menu>
    {
    public:
        explicit MenuManager(Engine::GUISystem* guiSystem);
        ~MenuManager() override;

        MenuManager(const MenuManager&) = delete;
        MenuManager& operator=(const MenuManager&) = delete;

        void Load(const Engine::XML::Node& node) override;
        // The registry's own, under the lock of the steps, noting that the walk order must be
        // taken again.
        bool Add(std::shared_ptr<Menu> menu) override;
        bool Remove(const std::wstring& name) override;
        bool Remove(std::shared_ptr<Menu> menu) override;
        void Clear() override;
        // Walks the menus only when something may come out differently: an input event or a
        // control's start or stop since the last walk, or a request to visit (a wait running, a
        // trigger's state or a menu's activation changed). At rest it touches no trigger.
        void Update(const double& seconds) override;
        // The next update walks every menu.
        void RequestVisit() { visitDue = true; }
        // How many updates walked the menus.
        uint64_t GetWalkCount() const { return walks; }
        bool HasMenu(const std::wstring& name) override;
        void SetActiveMenu(const std::wstring& name, const double& speed) override;
        std::wstring GetActiveMenuName() const override;
        void ActivateMenu(const std::wstring& name, const double& speed) override;
        void DeactivateMenu(const std::wstring& name, const double& speed) override;
        std::wstring UndoLastActiveMenu(const int& steps, std::vector<std::wstring> ignoreNames,
                                        const double& speed) override;
        void ThrowEvent(const std::wstring& eventName) override;

        // Every file of the pattern ("|" between alternatives) in the order the sort flags give.
        void LoadFromFiles(const std::wstring& pattern, const int& sortFlags);
        std::shared_ptr<Menu> GetActiveMenu() const { return activeMenu; }
        // The menu UndoLastActiveMenu would switch to; empty when the history is empty.
        std::shared_ptr<Menu> FindInHistory(const int& steps, std::vector<std::wstring> ignoreNames) const;
        // Appends the registered menus named or numbered (all others with invert) that out does
        // not hold yet; returns how many it appended.
        int CollectMenus(std::vector<std::shared_ptr<Menu>>& out, const std::vector<std::wstring>& names,
                         const std::vector<int>& ids, bool invert) const;

        Engine::GUISystem* GetGUISystem() const { return guiSystem; }
        std::shared_ptr<MenuAction> GetMenuActionPrefab(const std::wstring& name) const;
        std::shared_ptr<MenuGUIGoal> GetGUIGoalPrefab(const std::wstring& name) const;
        std::shared_ptr<MenuGUI> GetGUIPrefab(const std::wstring& name) const;
        std::shared_ptr<MenuActivateAction> GetActivateActionPrefab(const std::wstring& name) const;
        std::shared_ptr<Menu> GetMenuPrefab(const std::wstring& name) const;

        const std::vector<std::shared_ptr<Menu>>& GetHistory() const { return history; }
        int GetHistoryIndex() const { return historyIndex; }

        SigSlot::signal2<std::shared_ptr<Menu>, std::shared_ptr<Menu>, SigSlot::multi_threaded_local> ActiveMenuChanged;
        SigSlot::signal1<Menu&, SigSlot::multi_threaded_local> ActivationFinished;
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> ActivationFinishedName;

        bool TRIGGERS_WAIT_FOR_INITIAL_INPUT = true;

        // ---- what triggers and action children reach outside the menus ----

        // Each entry left empty stands for the engine's own: its input controls, update timer,
        // languages, sound, key input and cursor. A missing engine part makes the call do nothing.
        struct Services
        {
            Engine::InputControllerManager* inputControllers = nullptr;
            Engine::TimeMeasure* updateTimer = nullptr;
            Engine::LanguageManager* languages = nullptr;
            Engine::Cursor* cursor = nullptr;
            std::function<void(const std::wstring&)> playSound;
            std::function<void(const bool&)> virtualKeyboard;
            std::function<void(const std::array<float, 2>&)> cursorPosition;
        };
        Services services;

        Engine::InputControllerManager* GetInputControllers() const;
        Engine::TimeMeasure* GetUpdateTimer() const;
        Engine::LanguageManager* GetLanguages() const;
        Engine::Cursor* GetCursor() const;
        void PlaySound(const std::wstring& name) const;
        void SetVirtualKeyboard(const bool& on) const;
        // Moves the cursor to the point (screen pixels).
        void SetCursorPosition(const std::array<float, 2>& point) const;
        // Taken by the trigger and action-child hooks that arrive from the input step.
        CRITICAL_SECTION& GetStepLock() const { return stepLock; }

        std::shared_ptr<MenuTriggerConstraint> GetTriggerPrefab(const std::wstring& name) const;
        std::shared_ptr<IMenuActionChild> GetActionChildPrefab(const std::wstring& name) const;

        // The most menu changes one step does: those asked for while a change or an update runs
        // wait for it and run after it, up to this many.
        static constexpr int kMaxQueuedChanges = 16;

    private:
        // A menu change asked for while another change or an update ran.
        struct QueuedChange
        {
            bool undo = false;
            std::wstring menu;
            int steps = 0;
            std::vector<std::wstring> ignoreNames;
            double speed = 0.0;
        };

        // Whether a change or an update runs: a change asked for now is queued.
        bool queueing() const { return stepDepth > 0; }
        void changeTo(const std::wstring& name, const double& speed);
        void undoTo(const int& steps, const std::vector<std::wstring>& ignoreNames, const double& speed);
        // Runs the queued changes once the outermost step is over; changes that would go on for
        // ever are refused with one line.
        void runQueuedChanges();

        // The history position the search of UndoLastActiveMenu ends on; -1 for an empty history.
        int search(const int& steps, const std::vector<std::wstring>& ignoreNames) const;
        void loadPrefabs(const Engine::XML::Node& prefabs);
        int32_t onMenuRenamed(Engine::Object& menu, const std::wstring& oldName, std::wstring& newName);
        // A removed menu is not kept alive by the walk order.
        void releaseWalkOrder();

        std::shared_ptr<Menu> activeMenu;
        int historyIndex = -1;
        std::vector<std::shared_ptr<Menu>> history;
        std::map<std::wstring, std::shared_ptr<MenuGUI>> guiPrefabs;
        std::map<std::wstring, std::shared_ptr<MenuGUIGoal>> guiGoalPrefabs;
        std::map<std::wstring, std::shared_ptr<MenuTriggerConstraint>> triggerPrefabs;
        std::map<std::wstring, std::shared_ptr<IMenuActionChild>> actionChildPrefabs;
        std::map<std::wstring, std::shared_ptr<MenuAction>> menuActionPrefabs;
        std::map<std::wstring, std::shared_ptr<Menu>> menuPrefabs;
        std::map<std::wstring, std::shared_ptr<MenuActivateAction>> activateActionPrefabs;
        Engine::GUISystem* guiSystem = nullptr;
        std::deque<QueuedChange> queuedChanges;
        int stepDepth = 0;
        bool visitDue = true;
        // The menus in name order for the walk, taken again after a menu came, went or was
        // renamed: a walk then copies no list.
        std::vector<std::shared_ptr<Menu>> walkOrder;
        bool walkOrderStale = true;
        uint64_t walkedInput = ~uint64_t(0);
        uint64_t walks = 0;
        bool loopTold = false;
        // Held by loading, updating and switching, for owners that run update and input as
        // workers; recursive, since switches run inside updates.
        mutable CRITICAL_SECTION stepLock;
    };
}
