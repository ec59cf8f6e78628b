#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/enums/InputEnums.h"
#include "game/minigames/MinigameEnums.h"
#include "game/minigames/MinigameRecords.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/progress/Achivement.h"
#include "game/misc/progress/Unlock.h"
#include "game/misc/tutorial/StartTutorialParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    class AnimationManagerList;
    class Cursor;
    class GUICursorEventProcessed;
    class GUISystem;
    class GUIWindow;
    class ISoundPlayAble;
    class TimeMeasure;
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class PartikelToSpawn;
}

namespace Menues
{
    class MenuManager;
}

namespace Minigames
{
    class Minigamemanager;

    // One minigame of the content files: its definition, its own GUI system and menus (whose
    // prefabs it clones at every start), its rewards and its lifecycle. The kinds derive from it
    // and fill in their game through the hooks. The manager and the kinds work on the members
    // directly.
    class Minigame : public Engine::NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using UserCounter = Minigames::UserCounter;

        // The windows of one CONNECT_TO entry, each with the draw steps its draw hook runs in, and
        // the window events that reach the hooks.
        struct WindowConnection
        {
            std::vector<std::pair<std::wstring, uint32_t>> windows;
            uint32_t events = 0;
            // Where each window entry was read, and the entries told once as not found.
            std::vector<std::wstring> places;
            std::set<size_t> reported;
        };

        ~Minigame() override;
        Minigame(const Minigame&) = delete;
        Minigame& operator=(const Minigame&) = delete;

        // The kind TYPE names (the hidden-object picture for any other text), loaded from element.
        static std::shared_ptr<Minigame> Create(const Engine::XML::Node& element, Minigamemanager& owner);

        void Load(const Engine::XML::Node& element) override;

        // ---- lifecycle ----

        // Only from OFF: fresh clones of the two prefabs into the outputs, rewards for the start,
        // counters, the kind's start, the draw hooks and the start animations.
        bool start(std::shared_ptr<Engine::GUIWindow>& game, std::shared_ptr<Engine::GUIWindow>& gui);
        // From any state but OFF: the same without rewards, every window event disconnected first.
        bool restart(std::shared_ptr<Engine::GUIWindow>& game, std::shared_ptr<Engine::GUIWindow>& gui);
        void Update(Engine::TimeMeasure& time);
        // The end of play, only from PLAYING: input disconnected, result animations and sound.
        void finish();
        // The rewards of the result; false in OFF.
        bool doPreEnd();
        // Back to OFF; false when already there.
        bool end();
        // Offered: never ended with default unlocks, and its needed unlocks hold.
        bool IsPlayable() const;
        virtual void SetPaused(const bool& paused);

        // ---- window hooks ----

        void ConnectWindows(const unsigned long& mask);
        void DisconnectWindows(const unsigned long& mask);

        int32_t onWindowDraw(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& flag);
        int32_t onWindowClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onWindowDblClick(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onWindowActionStartDbl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                       const Engine::CursorAction::Enumeration& action,
                                       Engine::GUICursorEventProcessed& processed);
        int32_t onWindowActionStart(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                    const Engine::CursorAction::Enumeration& action,
                                    Engine::GUICursorEventProcessed& processed);
        int32_t onWindowActionStop(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                   const Engine::CursorAction::Enumeration& action,
                                   Engine::GUICursorEventProcessed& processed);
        int32_t onWindowActionHold(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                   const Engine::CursorAction::Enumeration& action,
                                   Engine::GUICursorEventProcessed& processed);
        int32_t onWindowCursorMove(Engine::GUIWindow& window, Engine::Cursor& cursor, const cml::vector2f& movement,
                                   Engine::GUICursorEventProcessed& processed);
        // Skip and cancel events of the minigame's own menus.
        int32_t onMenuEvent(const std::wstring& event);

        // ---- lookups by name, in list order ----

        std::vector<std::shared_ptr<Misc::PartikelToSpawn>> GetPartikelToSpawn(const std::wstring& name) const;
        std::vector<std::shared_ptr<SoundToPlay>> GetSoundsToPlay(const std::wstring& name) const;
        std::vector<std::shared_ptr<UserCounter>> GetUserCounters(const std::wstring& name) const;
        // Every counter answering to one of the names shows value.
        void ShowOnCounters(const std::vector<std::wstring>& names, const float& value) const;

        // ---- members ----

        Minigamemanager* owner;
        Misc::NeededUnlocks neededUnlocks;
        Misc::ChangeUnlocks unlocksOnStart;
        std::array<Misc::ChangeUnlocks, 4> unlocksOnResult;
        Misc::ChangeAchivement achievementsOnStart;
        std::array<Misc::ChangeAchivement, 4> achievementsOnResult;
        bool useDefaultUnlock = true;
        GameResult::Enumeration result = GameResult::CANCEL;
        MinigameState::Enumeration state = MinigameState::OFF;
        float endDelay = 3.0f;
        float endTimer = 3.0f;
        float startDelay = 1.0f;
        float startTimer = 1.0f;
        std::wstring skipEvent;
        std::wstring cancelEvent;
        float skipTimer = -1.0f;
        bool canSkip = true;
        uint32_t priority;
        std::wstring gameWindowName;
        std::wstring guiWindowName;
        std::shared_ptr<Engine::GUIWindow> gameWindow;
        std::shared_ptr<Engine::GUIWindow> guiWindow;
        // First written by start.
        float playTime = 0.0f;
        std::vector<WindowConnection> windowConnections;
        Misc::PartikelManager partikelManager;
        std::vector<Misc::PartikelManager*> partikelManagers;
        std::shared_ptr<Menues::MenuManager> menuManager;
        std::shared_ptr<Engine::GUISystem> guiSystem;
        bool updateGuiSystem = true;
        std::vector<std::shared_ptr<Misc::PartikelToSpawn>> partikelsToSpawn;
        std::vector<std::shared_ptr<SoundToPlay>> soundsToPlay;
        std::shared_ptr<Misc::StartTutorialParams> tutorial;
        std::array<std::shared_ptr<Misc::StartTutorialParams>, 4> tutorialsOnResult;
        std::shared_ptr<Engine::AnimationManagerList> animationManagers;
        std::vector<AnimationToPlay> animationsOnStart;
        std::array<std::vector<AnimationToPlay>, 4> animationsOnResult;
        std::vector<std::shared_ptr<UserCounter>> userCounters;
        std::wstring menuToSetAtEnd;
        std::vector<std::wstring> menuesToIgnore;
        bool hasMenuOptions = false;
        std::array<std::wstring, 4> soundsOnResult;
        std::vector<std::weak_ptr<Engine::ISoundPlayAble>> runningSounds;
        bool restartOnFail = false;

    protected:
        explicit Minigame(Minigamemanager& owner);

        virtual void startImpl() = 0;
        virtual void endImpl() = 0;
        virtual void updateImpl(const Engine::TimeMeasure& time);
        virtual void loadGameParamsImpl(const Engine::XML::Node& params) = 0;
        virtual void onDrawImpl(Engine::GUIWindow& window, const Engine::GUIDrawStep::Enumeration& step, bool& flag);
        virtual void onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        virtual void onDblClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        virtual void onActionStartDblImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                          const Engine::CursorAction::Enumeration& action);
        virtual void onActionStartImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                       const Engine::CursorAction::Enumeration& action);
        virtual void onActionStopImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                      const Engine::CursorAction::Enumeration& action);
        virtual void onActionHoldImpl(Engine::GUIWindow& window, Engine::Cursor& cursor,
                                      const Engine::CursorAction::Enumeration& action);
        virtual void onCursorMoveImpl(Engine::GUIWindow& window, Engine::Cursor& cursor, const cml::vector2f& movement);

        // A window connection of one window below the game window, read at where.
        void connectWindow(const std::wstring& window, const Engine::XML::Node& where, const uint32_t& events);
        // Every sound entry of the name played after delay; with keep its handles join
        // runningSounds, which the end stops.
        void playSoundsNamed(const std::wstring& name, const float& delay, const bool& keep);

        // Fresh windows, counters, the kind's start, draw hooks and start animations: the part
        // start and restart share.
        bool startWindows(std::shared_ptr<Engine::GUIWindow>& game, std::shared_ptr<Engine::GUIWindow>& gui);

    private:
        // The window of a connection entry: the game window or one below it, else the overlay's.
        std::shared_ptr<Engine::GUIWindow> findConnected(const std::wstring& name) const;
        void killSpawned();
        void setDefaultUnlock(Misc::UnlockManager& unlocks, const std::wstring& suffix) const;
    };
}
