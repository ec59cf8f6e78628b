/*
 * Gives the minigame kinds their common base: creation by type, loading from XML, window hooks and
 * lookups by name. Create picks the kind and calls Load, which fills the shared members and passes
 * GAME_PARAMS to the kind last. Window hooks are first only recorded in windowConnections;
 * ConnectWindows later finds the windows by name and connects their signals to the onWindow slots,
 * which forward to virtual methods a kind may override. ConnectWindows and DisconnectWindows need
 * the game or GUI window to be set, since names are searched there. Sounds, particles and counters
 * are found by name among the loaded entries, and several may answer to one name.
 */
#include "game/minigames/Minigame.h"

#include "engine/anim/sprite/AnimationManager.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/MenuManager.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/Minigamemanager.h"
#include "game/minigames/DrehMinigame.h"
#include "game/minigames/HuetchenMinigame.h"
#include "game/minigames/MahjonggMinigame.h"
#include "game/minigames/MemoryMinigame.h"
#include "game/minigames/PuzzleMinigame.h"
#include "game/minigames/ScheibenPuzzleMinigame.h"
#include "game/minigames/SolitaireMinigame.h"
#include "game/minigames/UnterschiedeMinigame.h"
#include "game/minigames/WimmelMinigame.h"
#include "game/misc/particles/PartikelToSpawn.h"

namespace Minigames
{
    namespace
    {
        // The position of a name is the index into the arrays kept per result, and the name
        // completes the XML names: FAIL at index 1 makes UNLOCK_ON_FAIL fill unlocksOnResult[1].
        // Changing the order would store entries under another result.
        const std::array<const wchar_t*, 4> kResultNames = {L"SUCCESS", L"FAIL", L"SKIP", L"CANCEL"};

        // The document an Engine::File element describes; false when it does not read (the XML
        // reader says why).
        // Never doubled: a second call leaves one connection.
        template <typename Signal, typename Slot>
        void reconnectOn(Signal& signal, Minigame* target, Slot slot)
        {
            signal.disconnect(target);
            signal.connect(target, slot, 0x7FFFFFFF);
        }

        // Load skips a document for which this gives false and carries on, so an unreadable menu
        // or particle file does not stop the rest of the minigame from loading.
        bool LoadDescribed(const Engine::XML::Node& description, Engine::XML::Node& document)
        {
            return document.Load(Engine::File(description));
        }
    }

    // The object id serves as priority until Load finds a PRIORITY attribute.
    Minigame::Minigame(Minigamemanager& owner) : owner(&owner), priority(GetObjectId()), partikelManager(nullptr)
    {
        MinigameLog().Write(Engine::LogLevel::DBG, Engine::LogThreshold::L3, L"Minigames::Minigame::Minigame");
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        // CreateGUISystem hands out a weak reference. The locked pointer is kept as a member and
        // given back to the engine in the destructor; it is null if the system is already gone.
        guiSystem = engine->CreateGUISystem().lock();
        menuManager = std::make_shared<Menues::MenuManager>(guiSystem.get());
        menuManager->MenuEvent.connect(this, &Minigame::onMenuEvent, 0x7FFFFFFF);
        animationManagers = std::make_shared<Engine::AnimationManagerList>(true);
        // Plain pointers to this object's own manager and to the owner's, in that order. The owner
        // therefore has to outlive the minigame.
        partikelManagers = {&partikelManager, &owner.GetPartikelManager()};
    }

    Minigame::~Minigame()
    {
        // Signals are cut first, so none of them can call into an object that is being taken
        // apart.
        disconnect_all();
        killSpawned();
        // The menu manager was built on a plain pointer to the GUI system, so it gives up its
        // reference before the system is released.
        menuManager.reset();
        if (guiSystem)
        {
            Engine::MyEngine::GetInstance()->ReleaseGUISystem(guiSystem);
            guiSystem.reset();
        }
    }

    // Always gives a minigame, never null: a missing or unknown TYPE falls back to WimmelMinigame.
    std::shared_ptr<Minigame> Minigame::Create(const Engine::XML::Node& element, Minigamemanager& owner)
    {
        std::wstring type;
        const bool typed = element.GetAttributeValue(type, L"TYPE");
        std::shared_ptr<Minigame> made;
        if (type == L"UNTERSCHIEDE")
            made.reset(new UnterschiedeMinigame(owner));
        else if (type == L"DREHBILD")
            made.reset(new DrehMinigame(owner));
        else if (type == L"SCHEIBENPUZZLE")
            made.reset(new ScheibenPuzzleMinigame(owner));
        else if (type == L"PUZZLE")
            made.reset(new PuzzleMinigame(owner));
        else if (type == L"MEMORY")
            made.reset(new MemoryMinigame(owner));
        else if (type == L"HUETCHEN")
            made.reset(new HuetchenMinigame(owner));
        else if (type == L"MAHJONGG")
            made.reset(new MahjonggMinigame(owner));
        else if (type == L"SOLITAIRE")
            made.reset(new SolitaireMinigame(owner));
        else
        {
            // Told only for a type that was written and not recognised. A missing TYPE and
            // WIMMELBILD both reach the fallback silently.
            if (typed && type != L"WIMMELBILD")
                MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Minigames::Minigame::Create",
                                    L" TYPE \"", type, L"\" names no kind that is there: a hidden-object picture",
                                    Engine::XML::Location(element));
            made.reset(new WimmelMinigame(owner));
        }
        // Loading waits until the object is complete, because Load calls the virtual
        // loadGameParamsImpl; from the base constructor that call could not reach the kind.
        made->Load(element);
        return made;
    }

    // Entries such as counters, sounds, animations and window connections are appended to their
    // lists, so a second call on the same object would add them again. General entries are read
    // before those for a single result, and the kind's own parameters come last.
    void Minigame::Load(const Engine::XML::Node& element)
    {
        Engine::NamedObject::Load(element);
        for (const Engine::XML::Node* description : element.GetChildren(L"MENU_FILE", false))
        {
            Engine::XML::Node document;
            if (LoadDescribed(*description, document))
                menuManager->Load(document);
        }
        // Without a GUI system there is no manager of its own to add, and the list stays as the
        // constructor made it.
        if (Engine::AnimationManager* own = guiSystem ? guiSystem->GetAnimationManager() : nullptr)
            animationManagers->Add(own, 0);
        if (const Engine::XML::Node* particles = element.FindChild(L"PARTIKELSYSTEM"))
            partikelManager.Load(*particles);
        // An inline PARTIKELSYSTEM and a file may both be given; both are loaded into the same
        // manager, the file second.
        if (const Engine::XML::Node* description = element.FindChild(L"PARTIKELSYSTEM_FILE"))
        {
            Engine::XML::Node document;
            if (LoadDescribed(*description, document))
                partikelManager.Load(document);
        }
        if (const Engine::XML::Node* needed = element.FindChild(L"NEEDED_UNLOCKS"))
            neededUnlocks.Load(*needed);
        element.GetAttributeValue(skipEvent, L"SKIP_EVENT");
        element.GetAttributeValue(cancelEvent, L"CANCEL_EVENT");
        element.GetAttributeValue(endTimer, L"END_TIMER");
        element.GetAttributeValue(startTimer, L"START_TIMER");
        element.GetAttributeValue(skipTimer, L"SKIP_TIMER");
        element.GetAttributeValue(canSkip, L"CAN_SKIP");
        element.GetAttributeValue(restartOnFail, L"RESTART_ON_FAIL");
        if (const Engine::XML::Node* request = element.FindChild(L"TUTORIAL"))
        {
            tutorial = std::make_shared<Misc::StartTutorialParams>();
            tutorial->Load(*request);
        }
        // The _ON_END entries stand for every result and go into each slot first. The loop over
        // kResultNames then applies the entries of single results to the same slots, so the order
        // of the two passes matters.
        if (const Engine::XML::Node* change = element.FindChild(L"UNLOCK_ON_END"))
            for (Misc::ChangeUnlocks& record : unlocksOnResult)
                record.Load(*change);
        if (const Engine::XML::Node* change = element.FindChild(L"ACHIVE_ON_END"))
            for (Misc::ChangeAchivement& record : achievementsOnResult)
                record.Load(*change);
        if (const Engine::XML::Node* request = element.FindChild(L"TUTORIAL_ON_END"))
            for (std::shared_ptr<Misc::StartTutorialParams>& record : tutorialsOnResult)
            {
                // Each result gets an object of its own, so no two results share one request.
                record = std::make_shared<Misc::StartTutorialParams>();
                record->Load(*request);
            }
        // Animations add up instead of replacing each other: with two ANIMATION_END and one
        // ANIMATION_SUCCESS, the SUCCESS list holds three and the other lists two.
        for (const Engine::XML::Node* animation : element.GetChildren(L"ANIMATION_END", false))
            for (std::vector<AnimationToPlay>& list : animationsOnResult)
                list.emplace_back(*animation);
        for (size_t r = 0; r < kResultNames.size(); ++r)
        {
            const std::wstring name = kResultNames[r];
            if (const Engine::XML::Node* change = element.FindChild(L"UNLOCK_ON_" + name))
                unlocksOnResult[r].Load(*change);
            if (const Engine::XML::Node* change = element.FindChild(L"ACHIVE_ON_" + name))
                achievementsOnResult[r].Load(*change);
            if (const Engine::XML::Node* request = element.FindChild(L"TUTORIAL_ON_" + name))
            {
                // A tutorial for one result takes the place of the one from TUTORIAL_ON_END; the
                // other results keep theirs.
                tutorialsOnResult[r] = std::make_shared<Misc::StartTutorialParams>();
                tutorialsOnResult[r]->Load(*request);
            }
            for (const Engine::XML::Node* animation : element.GetChildren(L"ANIMATION_" + name, false))
                animationsOnResult[r].emplace_back(*animation);
            element.GetAttributeValue(soundsOnResult[r], L"SOUND_ON_" + name);
        }
        if (const Engine::XML::Node* change = element.FindChild(L"UNLOCK_ON_START"))
            unlocksOnStart.Load(*change);
        if (const Engine::XML::Node* change = element.FindChild(L"ACHIVE_ON_START"))
            achievementsOnStart.Load(*change);
        for (const Engine::XML::Node* animation : element.GetChildren(L"ANIMATION_START", false))
            animationsOnStart.emplace_back(*animation);
        element.GetAttributeValue(useDefaultUnlock, L"USE_DEFAULT_UNLOCK");
        element.GetAttributeValue(priority, L"PRIORITY");
        element.GetAttributeValue(gameWindowName, L"GAME_WINDOW");
        element.GetAttributeValue(guiWindowName, L"GUI_WINDOW");
        for (const Engine::XML::Node* counter : element.GetChildren(L"USER_COUNTER", false))
            userCounters.push_back(std::make_shared<UserCounter>(*counter));
        for (const Engine::XML::Node* connection : element.GetChildren(L"CONNECT_TO", false))
        {
            WindowConnection read;
            std::wstring events;
            // Without CONNECT the events keep the default of WindowConnection.
            if (connection->GetAttributeValue(events, L"CONNECT"))
                read.events = static_cast<uint32_t>(ConnectTo::FlagsFromString(events));
            for (const Engine::XML::Node* window : connection->GetChildren(L"GUI", false))
            {
                std::wstring name;
                // An entry without a window name is left out of both lists, so windows and places
                // stay in step.
                if (!window->GetAttributeValue(name, L"GUI"))
                    continue;
                // The draw hook of a window read from a file runs in the window step unless the
                // entry names its steps.
                uint32_t steps = Engine::GUIDrawStep::WINDOW;
                std::wstring stepNames;
                if (window->GetAttributeValue(stepNames, L"DRAW_STEP"))
                    steps = static_cast<uint32_t>(Engine::GUIDrawStep::FlagsFromString(stepNames));
                read.windows.emplace_back(name, steps);
                // Pushed together with the window, so places[i] tells where windows[i] was read;
                // ConnectWindows needs it for its warning.
                read.places.push_back(Engine::XML::Location(*window));
            }
            windowConnections.push_back(std::move(read));
        }
        for (const Engine::XML::Node* recipe : element.GetChildren(L"PARTIKEL_TO_SPAWN", false))
            partikelsToSpawn.push_back(std::make_shared<Misc::PartikelToSpawn>(*recipe));
        for (const Engine::XML::Node* sound : element.GetChildren(L"SOUND_TO_PLAY", false))
            soundsToPlay.push_back(std::make_shared<SoundToPlay>(*sound));
        if (const Engine::XML::Node* menus = element.FindChild(L"MENU_OPTIONS"))
        {
            // hasMenuOptions is set only when one of the two settings is really there; an empty
            // MENU_OPTIONS element changes nothing.
            if (menus->GetAttributeValue(menuToSetAtEnd, L"MENU_TO_SET_AT_END"))
                hasMenuOptions = true;
            if (const Engine::XML::Node* ignore = menus->FindChild(L"MENUES_TO_IGNORE"))
            {
                // The list from the file replaces the one held so far, so an element without
                // entries leaves no menu to ignore.
                menuesToIgnore.clear();
                hasMenuOptions = true;
                ignore->GetPropertyValues(menuesToIgnore);
            }
        }
        // Comes last so that a kind can rely on everything read above; MahjonggMinigame, for
        // example, connects gameWindowName from here. Without GAME_PARAMS the kind's method is not
        // called at all.
        if (const Engine::XML::Node* params = element.FindChild(L"GAME_PARAMS"))
            loadGameParamsImpl(*params);
    }

    // ---- window hooks ----

    std::shared_ptr<Engine::GUIWindow> Minigame::findConnected(const std::wstring& name) const
    {
        // The game window is searched before the GUI window, each by its own name first and then
        // through its sub windows. A name found in both therefore means the one in the game
        // window. While neither window is set, the answer is null.
        for (const auto& [window, windowName] :
             {std::pair{gameWindow, &gameWindowName}, std::pair{guiWindow, &guiWindowName}})
        {
            if (!window)
                continue;
            if (name == *windowName)
                return window;
            std::shared_ptr<Engine::GUIWindow> found;
            if (window->GetSubWindow(found, name))
                return found;
        }
        return nullptr;
    }

    // Connects those events that an entry asks for and the mask allows: an entry with CLICK and
    // DRAW under a mask of CLICK connects only Clicked. It may be called again, since reconnectOn
    // first removes the earlier connection.
    void Minigame::ConnectWindows(const unsigned long& mask)
    {
        for (WindowConnection& connection : windowConnections)
        {
            const unsigned long flags = connection.events & mask;
            if (flags == 0)
                continue;
            // Counted by index because the place of the entry and the record of warnings already
            // given both go by it.
            for (size_t i = 0; i < connection.windows.size(); ++i)
            {
                const std::shared_ptr<Engine::GUIWindow> window = findConnected(connection.windows[i].first);
                if (!window)
                {
                    // A misspelt name leaves the hook without effect; it is told once.
                    if (i < connection.places.size() && connection.reported.insert(i).second)
                        MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0,
                                            L"Minigames::Minigame::ConnectWindows", L" ", GetName(), L": no window \"",
                                            connection.windows[i].first, L"\" to connect", connection.places[i]);
                    continue;
                }
                // The events are separate bits, so each is tested on its own and one entry can
                // connect several signals of the same window.
                if (flags & ConnectTo::DRAW)
                    reconnectOn(window->DrawStep, this, &Minigame::onWindowDraw);
                if (flags & ConnectTo::ACTION_START)
                    reconnectOn(window->CursorStart, this, &Minigame::onWindowActionStart);
                if (flags & ConnectTo::ACTION_START_DBL)
                    reconnectOn(window->CursorStartDBL, this, &Minigame::onWindowActionStartDbl);
                if (flags & ConnectTo::ACTION_STOP)
                    reconnectOn(window->CursorStop, this, &Minigame::onWindowActionStop);
                if (flags & ConnectTo::ACTION_MOVE)
                    reconnectOn(window->CursorMove, this, &Minigame::onWindowCursorMove);
                if (flags & ConnectTo::ACTION_HOLD)
                    reconnectOn(window->CursorHold, this, &Minigame::onWindowActionHold);
                if (flags & ConnectTo::CLICK)
                    reconnectOn(window->Clicked, this, &Minigame::onWindowClick);
                if (flags & ConnectTo::DBLCLICK)
                    reconnectOn(window->DoubleClicked, this, &Minigame::onWindowDblClick);
            }
        }
    }

    // The counterpart of ConnectWindows, with the same masks. It finds the windows by name again,
    // so it has to run while gameWindow and guiWindow are still the ones that were connected.
    // Windows that are not found are passed over without a warning.
    void Minigame::DisconnectWindows(const unsigned long& mask)
    {
        for (const WindowConnection& connection : windowConnections)
        {
            const unsigned long flags = connection.events & mask;
            if (flags == 0)
                continue;
            for (const auto& entry : connection.windows)
            {
                const std::shared_ptr<Engine::GUIWindow> window = findConnected(entry.first);
                if (!window)
                    continue;
                if (flags & ConnectTo::DRAW)
                    window->DrawStep.disconnect(this);
                if (flags & ConnectTo::ACTION_START)
                    window->CursorStart.disconnect(this);
                if (flags & ConnectTo::ACTION_START_DBL)
                    window->CursorStartDBL.disconnect(this);
                if (flags & ConnectTo::ACTION_STOP)
                    window->CursorStop.disconnect(this);
                if (flags & ConnectTo::ACTION_MOVE)
                    window->CursorMove.disconnect(this);
                if (flags & ConnectTo::ACTION_HOLD)
                    window->CursorHold.disconnect(this);
                if (flags & ConnectTo::CLICK)
                    window->Clicked.disconnect(this);
                if (flags & ConnectTo::DBLCLICK)
                    window->DoubleClicked.disconnect(this);
            }
        }
    }

    // DrawStep reports the step being drawn, while an entry holds a set of steps as bits. The kind
    // is called only if an entry for this window includes the current step.
    int32_t Minigame::onWindowDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& flag)
    {
        const std::wstring& name = window.GetName();
        for (const WindowConnection& connection : windowConnections)
            for (const auto& [windowName, steps] : connection.windows)
                if (windowName == name && (steps & static_cast<uint32_t>(step)) != 0)
                {
                    onDrawImpl(window, step, flag);
                    // The first matching entry ends the search, so a window named by several
                    // entries is still drawn once per step.
                    return 0;
                }
        return 0;
    }

    // Passes the click on to the kind. Each of these slots returns 0, whatever the kind does with
    // the event.
    int32_t Minigame::onWindowClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action)
    {
        onClickImpl(window, action);
        return 0;
    }

    int32_t Minigame::onWindowDblClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action)
    {
        onDblClickImpl(window, action);
        return 0;
    }

    // The last argument has no name and stays untouched, here and in the other cursor slots, so
    // the kind neither sees it nor can mark the event as processed.
    int32_t Minigame::onWindowActionStartDbl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                             const Engine::CursorAction::Enumeration& action,
                                             Engine::GUICursorEventProcessed&)
    {
        onActionStartDblImpl(window, cursor, action);
        return 0;
    }

    int32_t Minigame::onWindowActionStart(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                          const Engine::CursorAction::Enumeration& action,
                                          Engine::GUICursorEventProcessed&)
    {
        onActionStartImpl(window, cursor, action);
        return 0;
    }

    int32_t Minigame::onWindowActionStop(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                         const Engine::CursorAction::Enumeration& action,
                                         Engine::GUICursorEventProcessed&)
    {
        onActionStopImpl(window, cursor, action);
        return 0;
    }

    int32_t Minigame::onWindowActionHold(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                         const Engine::CursorAction::Enumeration& action,
                                         Engine::GUICursorEventProcessed&)
    {
        onActionHoldImpl(window, cursor, action);
        return 0;
    }

    int32_t Minigame::onWindowCursorMove(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                         const cml::vector2f& movement, Engine::GUICursorEventProcessed&)
    {
        onCursorMoveImpl(window, cursor, movement);
        return 0;
    }

    // This and the empty methods below are defaults that do nothing, so a kind overrides only the
    // events it needs and a hook without an override has no effect.
    void Minigame::updateImpl(const Engine::TimeMeasure&)
    {
    }
    void Minigame::onDrawImpl(Engine::GUIWindow&, const Engine::GUIDrawStep::Enumeration&, bool&)
    {
    }
    void Minigame::onClickImpl(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
    }
    void Minigame::onDblClickImpl(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
    }
    void Minigame::onActionStartDblImpl(Engine::GUIWindow&, Engine::Cursor&, const Engine::CursorAction::Enumeration&)
    {
    }
    void Minigame::onActionStartImpl(Engine::GUIWindow&, Engine::Cursor&, const Engine::CursorAction::Enumeration&)
    {
    }
    void Minigame::onActionStopImpl(Engine::GUIWindow&, Engine::Cursor&, const Engine::CursorAction::Enumeration&)
    {
    }
    void Minigame::onActionHoldImpl(Engine::GUIWindow&, Engine::Cursor&, const Engine::CursorAction::Enumeration&)
    {
    }
    void Minigame::onCursorMoveImpl(Engine::GUIWindow&, Engine::Cursor&, const cml::vector2f&)
    {
    }
    // Pausing changes nothing unless a kind overrides this.
    void Minigame::SetPaused(const bool&)
    {
    }

    // ---- lookups ----

    std::vector<std::shared_ptr<Misc::PartikelToSpawn>> Minigame::GetPartikelToSpawn(const std::wstring& name) const
    {
        // Every recipe that answers to the name is returned, in the order it was loaded, and an
        // unknown name gives an empty list. The pointers are shared, so callers work on the loaded
        // recipes themselves and not on copies. The two lookups below follow the same pattern.
        std::vector<std::shared_ptr<Misc::PartikelToSpawn>> found;
        for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : partikelsToSpawn)
            if (recipe->AnswersTo(name))
                found.push_back(recipe);
        return found;
    }

    std::vector<std::shared_ptr<SoundToPlay>> Minigame::GetSoundsToPlay(const std::wstring& name) const
    {
        std::vector<std::shared_ptr<SoundToPlay>> found;
        for (const std::shared_ptr<SoundToPlay>& sound : soundsToPlay)
            if (sound->AnswersTo(name))
                found.push_back(sound);
        return found;
    }

    std::vector<std::shared_ptr<UserCounter>> Minigame::GetUserCounters(const std::wstring& name) const
    {
        std::vector<std::shared_ptr<UserCounter>> found;
        for (const std::shared_ptr<UserCounter>& counter : userCounters)
            if (counter->AnswersTo(name))
                found.push_back(counter);
        return found;
    }

    // Writes the value to each counter answering to one of the names; names without a counter are
    // passed over. The method can be const because it changes the shared counters and not the list
    // that holds them.
    void Minigame::ShowOnCounters(const std::vector<std::wstring>& names, const float& value) const
    {
        for (const std::wstring& name : names)
            for (const std::shared_ptr<UserCounter>& counter : GetUserCounters(name))
                counter->SetValue(value);
    }

    // Only records the wish; the signals are connected when ConnectWindows runs with a matching
    // mask, so a kind calls this while loading. The node given as where supplies the place for the
    // warning about a window that is not found.
    void Minigame::connectWindow(const std::wstring& window, const Engine::XML::Node& where, const uint32_t& events)
    {
        WindowConnection connection;
        // Hooks made in code draw in the POST_BACKGROUND step, unlike those from CONNECT_TO, which
        // use WINDOW by default. The step matters only if events contains DRAW.
        connection.windows.emplace_back(window, Engine::GUIDrawStep::POST_BACKGROUND);
        connection.places.push_back(Engine::XML::Location(where));
        connection.events = events;
        windowConnections.push_back(std::move(connection));
    }

    // Plays every entry that answers to the name, each with the same delay; an unknown name plays
    // nothing.
    void Minigame::playSoundsNamed(const std::wstring& name, const float& delay, const bool& keep)
    {
        for (const std::shared_ptr<SoundToPlay>& entry : GetSoundsToPlay(name))
        {
            std::vector<std::weak_ptr<Engine::ISoundPlayAble>> handles = entry->Play(delay);
            // With keep set, the handles are added to runningSounds, as the memory game asks for
            // its delayed sounds. They are weak references, so the list does not keep a sound
            // alive, and a handle has to be locked before use.
            if (keep)
                runningSounds.insert(runningSounds.end(), handles.begin(), handles.end());
        }
    }
}
