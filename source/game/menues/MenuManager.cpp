/*
 * Builds the menus and their prefabs from XML, switches between menus and walks them on update.
 * Loading fills the prefab maps first, then registers menus by name, then may activate one. A
 * switch asks the MenuChanging listeners, moves activeMenu and the history, activates the menu and
 * announces the change. Updates, switches and activations count themselves in stepDepth; a switch
 * or undo requested while that count is above zero goes into queuedChanges and runs once the
 * outermost step has ended. The recursive stepLock guards these steps, so a nested request comes
 * from the thread that already runs the step.
 */
#include "game/menues/MenuManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/text/TextManager.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/time/Timer.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"
#include "engine/input/Cursor.h"
#include "engine/input/IInput.h"
#include "engine/sound/ISound.h"
#include "engine/text/LanguageManager.h"
#include "game/menues/IMenuActionChild.h"
#include "game/menues/MenuAction.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuTriggerConstraint.h"

#include <algorithm>

namespace Menues
{
    namespace
    {
        constexpr uint32_t kMenuRenameSlotPriority = 0x7FFFFFFF;

        // Uses find rather than operator[], so asking for an unknown name yields null and adds no
        // empty entry. The caller gets the shared prefab object itself, not a copy.
        template <typename T>
        std::shared_ptr<T> Find(const std::map<std::wstring, std::shared_ptr<T>>& prefabs, const std::wstring& name)
        {
            const auto found = prefabs.find(name);
            return found == prefabs.end() ? nullptr : found->second;
        }

        // No menu gives an empty name, which is what the change signals carry as the old name on
        // the very first switch.
        std::wstring NameOf(const std::shared_ptr<Menu>& menu)
        {
            return menu ? menu->GetName() : std::wstring();
        }

        // Counts a step of the menus while it runs, however it ends.
        class StepDepth
        {
        public:
            // Holds a reference to the manager's counter. Since the destructor takes the step
            // back, an early return or an exception cannot leave the counter raised, which would
            // queue every later change without running it.
            explicit StepDepth(int& depth) : depth(depth) { ++depth; }
            ~StepDepth() { --depth; }
            StepDepth(const StepDepth&) = delete;
            StepDepth& operator=(const StepDepth&) = delete;

        private:
            int& depth;
        };

        // The file a TEXT_FILE or GUI_FILE child describes; false when it cannot be read.
        bool LoadDescribed(const Engine::XML::Node& description, Engine::XML::Node& into)
        {
            const Engine::File file(description);
            return into.Load(file);
        }
    }

    MenuManager::MenuManager(Engine::GUISystem* guiSystem) : guiSystem(guiSystem)
    {
        // A Win32 critical section may be entered again by the thread that holds it. Load relies
        // on this: it keeps the lock while calling Add and SetActiveMenu, which take it too.
        InitializeCriticalSection(&stepLock);
    }

    MenuManager::~MenuManager()
    {
        // The menus go before the lock; none is deactivated.
        activeMenu.reset();
        history.clear();
        menuPrefabs.clear();
        walkOrder.clear();
        Engine::BaseManagerSharedPtr<Menu>::Clear();
        menuActionPrefabs.clear();
        actionChildPrefabs.clear();
        triggerPrefabs.clear();
        DeleteCriticalSection(&stepLock);
    }

    // Can be called once per file; menus and prefabs add up across calls. The order matters: texts
    // and GUI files come first, then prefabs, then menus, and ACTIVE_MENU is looked at only when
    // the menus of this node are registered.
    void MenuManager::Load(const Engine::XML::Node& node)
    {
        Platform::CriticalSectionLock guard(stepLock);
        Misc::BaseMenuManager::Load(node);
        node.GetAttributeValue(TRIGGERS_WAIT_FOR_INITIAL_INPUT, L"TRIGGERS_WAIT_FOR_INITIAL_INPUT");
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        if (engine && engine->GetTextManager())
            for (const Engine::XML::Node* child : node.GetChildren(L"TEXT_FILE", false))
                engine->GetTextManager()->LoadFile(*child);
        for (const Engine::XML::Node* child : node.GetChildren(L"GUI_FILE", false))
        {
            // A GUI file that cannot be read is skipped without stopping the rest of the load.
            Engine::XML::Node gui;
            if (LoadDescribed(*child, gui) && guiSystem)
                guiSystem->Load(gui);
        }
        if (const Engine::XML::Node* prefabs = node.FindChild(L"PREFAB"))
            loadPrefabs(*prefabs);
        for (const Engine::XML::Node* child : node.GetChildren(L"MENU", false))
        {
            auto menu = std::make_shared<Menu>(this);
            menu->Load(*child);
            // Each menu is set inactive before it is registered, so a loaded menu becomes active
            // only through a later call such as the ACTIVE_MENU switch below.
            menu->SetInActive(0.0, true);
            // For menus the first one with a name stays and later ones are dropped, the opposite
            // of the prefab maps, where the later entry replaces the earlier.
            if (Get(menu->GetName()))
            {
                ManagerLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, L"Menues::MenuManager::Load",
                                   L" menu \"", menu->GetName(), L"\" dropped: the name is taken",
                                   Engine::XML::Location(*child));
                continue;
            }
            Add(menu);
        }
        std::wstring active;
        if (node.GetAttributeValue(active, L"ACTIVE_MENU"))
        {
            // Checked here because changeTo ignores an unknown name silently; this way a wrong
            // ACTIVE_MENU leaves a warning with its place in the XML.
            if (HasMenu(active))
                SetActiveMenu(active, 0.0);
            else
                ManagerLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Menues::MenuManager::Load",
                                   L" ACTIVE_MENU \"", active, L"\" names no menu", Engine::XML::Location(node));
        }
        // Read after the switch above, which passes its own speed of 0.0 and does not depend on
        // this value.
        node.GetAttributeValue(DEFAULT_SPEED, L"DEFAULT_SPEED");
        if (guiSystem)
            guiSystem->InvalidateAll();
    }

    // Each entry is stored by assignment under its name, so a later prefab of the same kind and
    // name replaces the earlier one, also across files. Whoever already holds the earlier object
    // keeps it alive through its shared pointer. A missing section is simply skipped.
    void MenuManager::loadPrefabs(const Engine::XML::Node& prefabs)
    {
        // Sections in this order, so that an entry can build on the kinds read before it.
        if (const Engine::XML::Node* section = prefabs.FindChild(L"TRIGGERS"))
        {
            for (const Engine::XML::Node* entry : section->GetChildren(L"TRIGGER", false))
            {
                std::shared_ptr<MenuTriggerConstraint> trigger = MenuTriggerConstraint::Create(this, *entry);
                triggerPrefabs[trigger->GetName()] = trigger;
            }
        }
        if (const Engine::XML::Node* section = prefabs.FindChild(L"ACTION_CHILDS"))
        {
            for (const Engine::XML::Node* entry : section->GetChildren(L"ACTION_CHILD", false))
            {
                std::shared_ptr<IMenuActionChild> child = IMenuActionChild::Create(this, *entry);
                actionChildPrefabs[child->GetName()] = child;
            }
        }
        if (const Engine::XML::Node* section = prefabs.FindChild(L"MENU_ACTIONS"))
        {
            for (const Engine::XML::Node* entry : section->GetChildren(L"MENU_ACTION", false))
            {
                auto action = std::make_shared<MenuAction>(this);
                action->Load(*entry);
                menuActionPrefabs[action->GetName()] = action;
            }
        }
        if (const Engine::XML::Node* section = prefabs.FindChild(L"GUI_GOALS"))
        {
            for (const Engine::XML::Node* entry : section->GetChildren(L"GUI_GOAL", false))
            {
                auto goal = std::make_shared<MenuGUIGoal>(this, *entry);
                guiGoalPrefabs[goal->GetName()] = goal;
            }
        }
        if (const Engine::XML::Node* section = prefabs.FindChild(L"GUIS"))
        {
            for (const Engine::XML::Node* entry : section->GetChildren(L"GUI", false))
            {
                auto gui = std::make_shared<MenuGUI>(this, *entry);
                guiPrefabs[gui->GetName()] = gui;
            }
        }
        if (const Engine::XML::Node* section = prefabs.FindChild(L"ACTIVATE_ACTIONS"))
        {
            for (const Engine::XML::Node* entry : section->GetChildren(L"ACTIVATE_ACTION", false))
            {
                auto action = std::make_shared<MenuActivateAction>(this, *entry);
                activateActionPrefabs[action->GetName()] = action;
            }
        }
        if (const Engine::XML::Node* section = prefabs.FindChild(L"MENUS"))
        {
            for (const Engine::XML::Node* entry : section->GetChildren(L"MENU", false))
            {
                auto menu = std::make_shared<Menu>(this);
                menu->Load(*entry);
                menuPrefabs[menu->GetName()] = menu;
            }
        }
    }

    // Files are loaded one after another in the order found, so ACTIVE_MENU of a file can name a
    // menu from that file or an earlier one, but not from a later one.
    void MenuManager::LoadFromFiles(const std::wstring& pattern, const int& sortFlags)
    {
        for (const Engine::FileEntry& entry :
             Engine::FileSystems::FindFiles(pattern, Engine::FileSearchFlags::Enumeration(sortFlags)))
        {
            Engine::XML::Node file;
            file.Load(entry, true);
            Load(file);
        }
    }

    void RequestVisit(MenuManager* manager)
    {
        if (manager)
            manager->RequestVisit();
    }

    void MenuManager::Update(const double& seconds)
    {
        Platform::CriticalSectionLock guard(stepLock);
        // Read once before the walk. If the counter moves while the menus are being updated, it
        // differs from walkedInput at the next update and causes another walk, so no input is
        // missed.
        const uint64_t input = Engine::InputControllerManager::InputCounter;
        // The first update walks in any case, since visitDue starts out true. With no new input
        // and no request, the whole block is skipped and only queued changes are looked at.
        if (visitDue || input != walkedInput)
        {
            // What the walk starts or leaves running asks for the next one itself.
            visitDue = false;
            walkedInput = input;
            ++walks;
            // A walk inside a walk must not take the order away from under the outer one.
            if (walkOrderStale && stepDepth == 0)
            {
                // Taken again only from the outermost step. Replacing the vector while an outer
                // loop iterates over it would leave that loop with invalid iterators.
                walkOrder = GetAll();
                walkOrderStale = false;
            }
            // Covers both loops and ends with this block. Changes that menus ask for during the
            // walk are therefore queued, and the depth is back at its former value when the queue
            // is run below.
            const StepDepth step(stepDepth);
            if (walkOrderStale)
            {
                // Reached only in a nested update after the set of menus or a name changed: the
                // list comes straight from the registry, and the flag stays set so that the next
                // outermost walk renews walkOrder.
                for (const std::shared_ptr<Menu>& menu : GetAll())
                    menu->Update(seconds);
            }
            else
            {
                for (const std::shared_ptr<Menu>& menu : walkOrder)
                    menu->Update(seconds);
            }
        }
        if (!queuedChanges.empty())
            runQueuedChanges();
    }

    bool MenuManager::Add(std::shared_ptr<Menu> menu)
    {
        Platform::CriticalSectionLock guard(stepLock);
        // The raw pointer is taken before the move, because the parameter is empty afterwards. It
        // is used only once the registry has accepted the menu.
        Menu* const added = menu.get();
        if (!Engine::BaseManagerSharedPtr<Menu>::Add(std::move(menu)))
            return false;
        walkOrderStale = true;
        // The walk order follows the names, so every registered menu has to report a rename to the
        // manager.
        added->GetComponent<Engine::Name>()->name_changed.connect(this, &MenuManager::onMenuRenamed,
                                                                  kMenuRenameSlotPriority);
        return true;
    }

    bool MenuManager::Remove(const std::wstring& name)
    {
        Platform::CriticalSectionLock guard(stepLock);
        walkOrderStale = true;
        // Dropped before the registry lets go of the menu, so that walkOrder does not hold the
        // last reference. During a walk the order stays, and a removed menu can live on until the
        // next outermost walk renews it.
        releaseWalkOrder();
        return Engine::BaseManagerSharedPtr<Menu>::Remove(name);
    }

    bool MenuManager::Remove(std::shared_ptr<Menu> menu)
    {
        Platform::CriticalSectionLock guard(stepLock);
        walkOrderStale = true;
        releaseWalkOrder();
        return Engine::BaseManagerSharedPtr<Menu>::Remove(std::move(menu));
    }

    void MenuManager::Clear()
    {
        Platform::CriticalSectionLock guard(stepLock);
        walkOrderStale = true;
        releaseWalkOrder();
        Engine::BaseManagerSharedPtr<Menu>::Clear();
    }

    void MenuManager::releaseWalkOrder()
    {
        // A walk that runs holds on to its order; the next one takes it again anyway.
        if (stepDepth == 0)
            walkOrder.clear();
    }

    // Leaves both names untouched and only notes that the order by name may no longer hold; the
    // sorting itself waits for the next outermost walk.
    int32_t MenuManager::onMenuRenamed(Engine::Object&, const std::wstring&, std::wstring&)
    {
        Platform::CriticalSectionLock guard(stepLock);
        walkOrderStale = true;
        return 0;
    }

    bool MenuManager::HasMenu(const std::wstring& name)
    {
        return Get(name) != nullptr;
    }

    std::wstring MenuManager::GetActiveMenuName() const
    {
        return NameOf(activeMenu);
    }

    void MenuManager::SetActiveMenu(const std::wstring& name, const double& speed)
    {
        Platform::CriticalSectionLock guard(stepLock);
        // Tested under the lock, so a depth above zero means that this same thread is inside a
        // step. Changing at once would nest one switch in another and mix up their history entries
        // and signals.
        if (queueing())
        {
            QueuedChange change;
            change.menu = name;
            change.speed = speed;
            queuedChanges.push_back(std::move(change));
            return;
        }
        {
            // The inner block ends the step before runQueuedChanges is called. If the counter were
            // still raised there, that method would return at once and the queue would wait for a
            // later step.
            const StepDepth step(stepDepth);
            changeTo(name, speed);
        }
        runQueuedChanges();
    }

    // Runs the queue front to back, so changes happen in the order requested. A change made here
    // may append further ones, which the same loop picks up until the limit is reached.
    void MenuManager::runQueuedChanges()
    {
        // An inner step leaves the queue to the outermost one, which calls this method after its
        // own counter is gone.
        if (queueing())
            return;
        std::wstring done = GetActiveMenuName();
        for (int count = 0; !queuedChanges.empty(); ++count)
        {
            // The count starts at 0, so sixteen queued changes run and the seventeenth is refused
            // together with the rest of the queue. The direct change that SetActiveMenu made
            // beforehand is not counted. Two menus that keep requesting each other thus stop here
            // instead of hanging the game.
            if (count == kMaxQueuedChanges)
            {
                if (!loopTold)
                    ManagerLog().Write(
                        Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Menues::MenuManager::SetActiveMenu",
                        L" the menus change to each other for ever (", done.substr(0, 256), L"): the change to \"",
                        queuedChanges.front().undo ? std::wstring(L"<undo>") : queuedChanges.front().menu,
                        L"\" and those after it refused");
                // Stays set for the life of the manager, so a loop that recurs on each update
                // writes one warning rather than flooding the log.
                loopTold = true;
                queuedChanges.clear();
                return;
            }
            // Taken out of the queue before it runs, because running it may add entries to the
            // same queue.
            const QueuedChange change = std::move(queuedChanges.front());
            queuedChanges.pop_front();
            const StepDepth step(stepDepth);
            if (change.undo)
                undoTo(change.steps, change.ignoreNames, change.speed);
            else
                changeTo(change.menu, change.speed);
            // Builds the trail of visited menus for the warning, such as "A > B > A". It stops
            // growing at about 256 characters, and the message cuts it to exactly that.
            if (done.size() < 256)
                done += L" > " + GetActiveMenuName();
        }
    }

    // An unknown name or a listener that clears allow ends the change before anything is touched:
    // active menu, history and the later signals stay as they were.
    void MenuManager::changeTo(const std::wstring& name, const double& speed)
    {
        const std::shared_ptr<Menu> menu = Get(name);
        if (!menu)
            return;
        // This copy keeps the previous menu alive until ActiveMenuChanged has been sent, even if
        // the activation removes it from the registry.
        const std::shared_ptr<Menu> old = activeMenu;
        const std::wstring oldName = NameOf(old);
        bool allow = true;
        MenuChanging.emit(name, oldName, allow);
        if (!allow)
            return;
        // Set before the menu is activated, so code that runs during the activation already sees
        // the new active menu.
        activeMenu = menu;
        if (menu != old)
        {
            // Drops whatever lay ahead of the current position, as a browser does. With history A,
            // B, C and index 0 after an undo, a change to D raises the index to 1, cuts the list
            // to A and appends D, giving A, D with index 1. Choosing the menu that is already
            // active adds no entry but still activates it and sends the signals.
            ++historyIndex;
            history.resize(size_t(std::max(historyIndex, 0)));
            history.push_back(menu);
            historyIndex = int(history.size()) - 1;
        }
        ManagerLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Menues::MenuManager::SetActiveMenu",
                           L" ", name);
        {
            Engine::LogIndentScope indent;
            menu->SetActive(speed, true);
        }
        ActiveMenuChanged.emit(menu, old);
        MenuChanged.emit(menu->GetName(), oldName);
    }

    // Activates a menu alongside the active one: activeMenu and the history stay as they are.
    // Unlike SetActiveMenu it is not queued, so it takes effect at once even inside a step; only
    // the switches it causes have to wait.
    void MenuManager::ActivateMenu(const std::wstring& name, const double& speed)
    {
        Platform::CriticalSectionLock guard(stepLock);
        if (const std::shared_ptr<Menu> menu = Get(name))
        {
            const StepDepth step(stepDepth);
            menu->SetActive(speed, true);
        }
        runQueuedChanges();
    }

    void MenuManager::DeactivateMenu(const std::wstring& name, const double& speed)
    {
        Platform::CriticalSectionLock guard(stepLock);
        if (const std::shared_ptr<Menu> menu = Get(name))
        {
            const StepDepth step(stepDepth);
            menu->SetInActive(speed, true);
        }
        runQueuedChanges();
    }

    // Starts steps away from the current position, clamped to the history, and goes on in the same
    // direction past ignored names; steps of 0 search backwards. With history A, B, C, D, index 3,
    // steps -1 and C ignored, it starts at 2, skips C and returns 1. With A, B and C ignored it
    // runs off the front and returns 0.
    int MenuManager::search(const int& steps, const std::vector<std::wstring>& ignoreNames) const
    {
        const int size = int(history.size());
        if (size == 0)
            return -1;
        int i = std::clamp(historyIndex + steps, 0, size - 1);
        int taken = i;
        while (i >= 0 && i < size)
        {
            taken = i;
            const std::wstring name = history[size_t(i)]->GetName();
            if (std::find(ignoreNames.begin(), ignoreNames.end(), name) == ignoreNames.end())
                break;
            i += steps > 0 ? 1 : -1;
        }
        // When every entry in the walking direction was to be skipped, the last one examined is
        // taken: the position stays inside the history.
        return taken;
    }

    std::shared_ptr<Menu> MenuManager::FindInHistory(const int& steps, std::vector<std::wstring> ignoreNames) const
    {
        const int position = search(steps, ignoreNames);
        return position < 0 ? nullptr : history[size_t(position)];
    }

    std::wstring MenuManager::UndoLastActiveMenu(const int& steps, std::vector<std::wstring> ignoreNames,
                                                 const double& speed)
    {
        Platform::CriticalSectionLock guard(stepLock);
        // When queued, the undo has not happened yet, so the name returned is that of the menu
        // active now, not of the one the undo will lead to. The history is searched when the undo
        // runs, after the changes queued before it.
        if (queueing())
        {
            QueuedChange change;
            change.undo = true;
            change.steps = steps;
            change.ignoreNames = std::move(ignoreNames);
            change.speed = speed;
            queuedChanges.push_back(std::move(change));
            return GetActiveMenuName();
        }
        {
            const StepDepth step(stepDepth);
            undoTo(steps, ignoreNames, speed);
        }
        runQueuedChanges();
        return GetActiveMenuName();
    }

    // Only moves the position and keeps the entries ahead, so positive steps can go forward again
    // until a change to another menu cuts them off. As in changeTo, a listener can refuse before
    // anything is altered.
    void MenuManager::undoTo(const int& steps, const std::vector<std::wstring>& ignoreNames, const double& speed)
    {
        const std::shared_ptr<Menu> old = activeMenu;
        const int position = search(steps, ignoreNames);
        if (position < 0)
            return;
        const std::shared_ptr<Menu> candidate = history[size_t(position)];
        const std::wstring oldName = NameOf(old);
        bool allow = true;
        MenuChanging.emit(candidate->GetName(), oldName, allow);
        if (!allow)
            return;
        activeMenu = candidate;
        historyIndex = position;
        ManagerLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L1, L"Menues::MenuManager::UndoLastActiveMenu",
                           L" ", candidate->GetName());
        {
            Engine::LogIndentScope indent;
            // Passes false where changeTo passes true, so the menu can tell a return through the
            // history from a fresh switch.
            candidate->SetActive(speed, false);
        }
        ActiveMenuChanged.emit(candidate, old);
        MenuChanged.emit(candidate->GetName(), oldName);
    }

    int MenuManager::CollectMenus(std::vector<std::shared_ptr<Menu>>& out, const std::vector<std::wstring>& names,
                                  const std::vector<int>& ids, bool invert) const
    {
        int appended = 0;
        for (const std::shared_ptr<Menu>& menu : GetAll())
        {
            const bool matches = std::find(names.begin(), names.end(), menu->GetName()) != names.end() ||
                                 std::find(ids.begin(), ids.end(), int(menu->MENU_ID)) != ids.end();
            // Skips matches when invert is set and non-matches when it is not. Empty names and ids
            // therefore select nothing normally and every registered menu with invert.
            if (matches == invert)
                continue;
            // Also covers menus the caller had put into out before the call; these are not counted
            // in the result.
            if (std::find(out.begin(), out.end(), menu) != out.end())
                continue;
            out.push_back(menu);
            ++appended;
        }
        return appended;
    }

    void MenuManager::ThrowEvent(const std::wstring& eventName)
    {
        ManagerLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L1, L"Menues::MenuManager::ThrowEvent", L" ",
                           eventName);
        Misc::BaseMenuManager::ThrowEvent(eventName);
    }

    std::shared_ptr<MenuAction> MenuManager::GetMenuActionPrefab(const std::wstring& name) const
    {
        return Find(menuActionPrefabs, name);
    }

    std::shared_ptr<MenuGUIGoal> MenuManager::GetGUIGoalPrefab(const std::wstring& name) const
    {
        return Find(guiGoalPrefabs, name);
    }

    std::shared_ptr<MenuGUI> MenuManager::GetGUIPrefab(const std::wstring& name) const
    {
        return Find(guiPrefabs, name);
    }

    std::shared_ptr<MenuActivateAction> MenuManager::GetActivateActionPrefab(const std::wstring& name) const
    {
        return Find(activateActionPrefabs, name);
    }

    std::shared_ptr<Menu> MenuManager::GetMenuPrefab(const std::wstring& name) const
    {
        return Find(menuPrefabs, name);
    }

    std::shared_ptr<MenuTriggerConstraint> MenuManager::GetTriggerPrefab(const std::wstring& name) const
    {
        return Find(triggerPrefabs, name);
    }

    std::shared_ptr<IMenuActionChild> MenuManager::GetActionChildPrefab(const std::wstring& name) const
    {
        return Find(actionChildPrefabs, name);
    }

    namespace
    {
        // The engine's part, or null when the engine has none.
        template <typename Get>
        auto EnginePart(Get&& get) -> decltype(get(*Engine::MyEngine::GetInstance()))
        {
            // Covers both fetching the engine and asking it for the part. An Engine::error from
            // either becomes null, so callers need to test only the pointer.
            try
            {
                if (Engine::MyEngine* const engine = Engine::MyEngine::GetInstance())
                    return get(*engine);
            }
            catch (const Engine::error&)
            {
            }
            return nullptr;
        }
    }

    // Like the getters after it, it returns an entry set in services without asking the engine at
    // all, which lets the menus work with parts supplied from elsewhere.
    Engine::InputControllerManager* MenuManager::GetInputControllers() const
    {
        if (services.inputControllers)
            return services.inputControllers;
        return EnginePart([](Engine::MyEngine& engine) { return engine.GetInputControllerManager(); });
    }

    Engine::TimeMeasure* MenuManager::GetUpdateTimer() const
    {
        if (services.updateTimer)
            return services.updateTimer;
        // The engine hands out its timer by reference; the address is taken so that null can stand
        // for a missing engine.
        return EnginePart([](Engine::MyEngine& engine) -> Engine::TimeMeasure* { return &engine.GetUpdateTimer(); });
    }

    Engine::LanguageManager* MenuManager::GetLanguages() const
    {
        if (services.languages)
            return services.languages;
        return EnginePart([](Engine::MyEngine& engine) { return engine.GetLanguageManager(); });
    }

    Engine::Cursor* MenuManager::GetCursor() const
    {
        if (services.cursor)
            return services.cursor;
        return EnginePart([](Engine::MyEngine& engine) { return engine.GetCursor(); });
    }

    void MenuManager::PlaySound(const std::wstring& name) const
    {
        // A function set in services replaces the engine's sound completely; the engine is not
        // tried as well.
        if (services.playSound)
        {
            services.playSound(name);
            return;
        }
        if (Engine::ISound* const sound = EnginePart([](Engine::MyEngine& engine) { return engine.GetSound(); }))
            sound->CreatePlayAble(name, 0.0f);
    }

    void MenuManager::SetVirtualKeyboard(const bool& on) const
    {
        if (services.virtualKeyboard)
        {
            services.virtualKeyboard(on);
            return;
        }
        if (Engine::IKeyInput* const keys = EnginePart([](Engine::MyEngine& engine) { return engine.GetKeyInput(); }))
            keys->SetVirtualKeyboard(on);
    }

    void MenuManager::SetCursorPosition(const std::array<float, 2>& point) const
    {
        if (services.cursorPosition)
        {
            services.cursorPosition(point);
            return;
        }
        // EnginePart catches errors only while the cursor is being looked up. Moving it happens
        // outside that call, so an Engine::error from SetPosition needs this catch of its own to
        // be ignored too.
        try
        {
            if (Engine::Cursor* const cursor = GetCursor())
                cursor->SetPosition(cml::vector2f(point[0], point[1]));
        }
        catch (const Engine::error&)
        {
        }
    }
}
