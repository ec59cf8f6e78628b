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
        minigameManager->LoadFromFiles(L"minigames*.mini", Engine::FileSearchFlags::DEFAULT);
    }

    bool StoryMahjonggGame::minigameHoldsLevel() const
    {
        return minigameManager && minigameManager->GetCurrent();
    }
}
