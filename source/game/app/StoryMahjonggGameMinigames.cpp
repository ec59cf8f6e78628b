/*
 * Creates the minigame manager with its loading put off, then completes that loading in one of two
 * ways: all at once when the manager is asked for, or one minigame at a time while the screen
 * rests. Both ways check IsLoadWaiting first, so either can finish what the other began, and the
 * one that finishes logs it.
 */
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "game/app/GameMenus.h"
#include "game/app/StoryMahjonggGame.h"
#include "game/menues/MenuManager.h"
#include "game/minigames/Minigamemanager.h"
#include "game/tutorial/TutorialManager.h"

// The game object's part for the minigames: the manager, which runs them on the game's screen.
namespace Mahjongg
{
    void StoryMahjonggGame::CreateMinigames()
    {
        Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
        minigameManager = std::make_shared<Minigames::Minigamemanager>(
            engine->GetGUISystem(), gameMenus ? gameMenus->GetManager() : nullptr, unlockManager, tutorialManager,
            achivementManager);
        minigameManager->LoadFromFilesLater(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    }

    // Asking for the manager forces any remaining load, so the caller may wait here; before
    // CreateMinigames it gets null.
    const std::shared_ptr<Minigames::Minigamemanager>& StoryMahjonggGame::GetMinigameManager()
    {
        loadMinigames();
        return minigameManager;
    }

    void StoryMahjonggGame::loadMinigames()
    {
        if (minigameManager && minigameManager->IsLoadWaiting())
        {
            minigameManager->LoadWaiting();
            logMinigamesLoaded();
        }
    }

    void StoryMahjonggGame::loadMinigamesAtRest()
    {
        if (!interactiveLogged || !minigameManager || !minigameManager->IsLoadWaiting())
            return;
        // One minigame a pause: a frame kept since the last one says the screen still rests.
        const uint64_t kept = Engine::FrameStatistics::keptFrames.load();
        // If the counter stood at 120 at the last load, nothing happens until it has moved, say to
        // 121.
        if (kept == keptFramesAtLastMinigame)
            return;
        keptFramesAtLastMinigame = kept;
        minigameManager->LoadNext();
        if (!minigameManager->IsLoadWaiting())
            logMinigamesLoaded();
    }

    bool StoryMahjonggGame::minigameHoldsLevel() const
    {
        return minigameManager && minigameManager->GetCurrent();
    }
}
