#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Signals.h"
#include "game/minigames/Minigame.h"
#include "game/misc/particles/PartikelManager.h"

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUISystem;
    class GUIWindow;
    class TimeMeasure;
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    class AchivementManager;
    class BaseMenuManager;
    class BaseTutorialManager;
    class Unlock;
    class UnlockManager;
}

namespace Minigames
{
    // Every minigame of the "minigames*.mini" files by name, the queue of those on offer, and the
    // one that runs: the manager switches the game's menu for it, hangs its windows below the
    // game's two minigame roots, shows the play timer and the skip offer, reacts to the game
    // menus' skip, cancel and help events, and on the end applies the rewards and switches back.
    class Minigamemanager : public Engine::BaseManagerSharedPtr<Minigame>
    {
    public:
        // Any of the managers may be empty; the steps that need one are then left out.
        Minigamemanager(Engine::GUISystem* guiSystem, std::shared_ptr<Misc::BaseMenuManager> menuManager,
                        std::shared_ptr<Misc::UnlockManager> unlockManager,
                        std::shared_ptr<Misc::BaseTutorialManager> tutorialManager,
                        std::shared_ptr<Misc::AchivementManager> achievementManager);
        ~Minigamemanager() override;

        Minigamemanager(const Minigamemanager&) = delete;
        Minigamemanager& operator=(const Minigamemanager&) = delete;

        // The top element of one file: options (a later file overwrites only those it names), the
        // shared particles, then the minigames.
        void Load(const Engine::XML::Node& root);
        // Every file found for the pattern, in the order found; a file that does not read is
        // skipped (the reader names it).
        void LoadFromFiles(const std::wstring& pattern, const int& sortFlags);
        // LoadFromFiles with the minigames made later, one by LoadNext or the rest by LoadWaiting:
        // the files are read and their options and particles taken now. Each minigame brings a GUI
        // system and menus of its own, and a screen that shows none need not wait for them.
        void LoadFromFilesLater(const std::wstring& pattern, const int& sortFlags);
        // Makes the next waiting minigame; the last one sorts and offers them as Load does. False
        // when none waited.
        bool LoadNext();
        void LoadWaiting();
        bool IsLoadWaiting() const { return !waiting.empty(); }

        bool StartMinigame(const std::wstring& name);
        bool StartNextMinigame();
        // True only when the minigame was restarted.
        bool EndMinigame(const GameResult::Enumeration& result);
        // Once a frame; returns at once while nothing runs or waits.
        void Update(Engine::TimeMeasure& time);

        std::shared_ptr<Misc::UnlockManager> GetUnlockManager() const { return unlockManager; }
        std::shared_ptr<Misc::AchivementManager> GetAchivementManager() const { return achievementManager; }
        const std::vector<std::shared_ptr<Minigame>>& GetQueue() const { return queue; }
        Misc::PartikelManager& GetPartikelManager() { return partikelManager; }
        const std::shared_ptr<Minigame>& GetCurrent() const { return current; }
        const std::shared_ptr<Minigame>& GetPendingEnd() const { return pendingEnd; }
        bool IsEndingAfterTutorial() const { return endAfterTutorial; }

        int32_t onUnlockChanged(Misc::Unlock& unlock, const bool& unlocked);
        int32_t onMenuEvent(const std::wstring& event);
        int32_t onTutorialEnded();

        SigSlot::signal1<Minigame&, SigSlot::multi_threaded_local> minigameStarted;
        SigSlot::signal2<Minigame&, GameResult::Enumeration, SigSlot::multi_threaded_local> minigameEnded;
        SigSlot::signal1<const std::shared_ptr<Minigame>&, SigSlot::multi_threaded_local> nextMinigameChanged;

        // ---- options ----

        bool setMenues = false;
        std::wstring menuToSet;
        std::wstring menuToSetAtEnd;
        std::vector<std::wstring> menuesToIgnore;
        std::wstring skipEvent;
        std::wstring cancelEvent;
        std::wstring helpEvent;
        float skipTimer = 10.0f;
        std::shared_ptr<Engine::GUIWindow> gameRoot;
        std::shared_ptr<Engine::GUIWindow> guiRoot;
        std::shared_ptr<Engine::GUIWindow> timerWindow;
        std::shared_ptr<Engine::GUIWindow> skipButton;
        std::shared_ptr<Engine::GUIWindow> skipProgress;
        // Not yet, offered.
        std::array<std::wstring, 2> skipButtonGoals;
        std::array<std::wstring, 2> skipProgressGoals;
        bool autoStart = false;
        float endGameAfterDelay = -1.0f;
        float endGameAfter = -1.0f;

    private:
        void loadOptions(const Engine::XML::Node& options);
        // Options and particles of a minigame file.
        void loadShared(const Engine::XML::Node& root);
        void loadMinigame(const Engine::XML::Node& element);
        void sortAndOffer();
        void finishMinigame();
        void refreshQueue();
        void attachWindows(const std::shared_ptr<Engine::GUIWindow>& game,
                           const std::shared_ptr<Engine::GUIWindow>& gui);
        // Starts the request; pauses the minigame and waits for the tutorials only when a strip
        // runs afterwards. Whether it waits.
        bool startTutorialAndWait(const Misc::StartTutorialParams& params);
        void listenForTutorialsEnded();
        void showTimerAndSkip();

        std::shared_ptr<Misc::UnlockManager> unlockManager;
        std::shared_ptr<Misc::BaseMenuManager> menuManager;
        std::shared_ptr<Misc::BaseTutorialManager> tutorialManager;
        std::shared_ptr<Misc::AchivementManager> achievementManager;
        Engine::GUISystem* guiSystem;
        Misc::PartikelManager partikelManager;
        std::vector<std::shared_ptr<Minigame>> queue;
        // Every minigame registered by Load, in the registry's name order: the frame walks it
        // without copying the registry.
        std::vector<std::shared_ptr<Minigame>> loaded;
        // The MINIGAME elements LoadFromFilesLater left, in file order, with their documents.
        struct WaitingMinigame
        {
            std::shared_ptr<const Engine::XML::Node> document;
            const Engine::XML::Node* element;
        };
        std::deque<WaitingMinigame> waiting;
        std::shared_ptr<Minigame> current;
        std::shared_ptr<Minigame> pendingEnd;
        bool endAfterTutorial = false;

        // What the timer and the skip offer show, so that they are set only when it changes.
        std::array<float, 2> shownTime{-1.0f, -1.0f};
        int shownOffer = -1;
        float shownRatio = -1.0f;
    };
}
