/*
 * Creates the tutorial manager and decides which tutorial belongs to the running level or to a
 * menu change. CreateTutorial loads the strips and connects the two menu handlers; after that,
 * tutorials start from startLevelTutorial, from the result screen's menu change or from a menu
 * event. Level tutorials are looked up by a name that LevelTutorialName builds from the level's
 * parameters, so the strip names must follow the same pattern.
 */
#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/enums/FoundationEnums.h"
#include "game/app/GameMenus.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/tutorial/TutorialManager.h"

// The game object's part for the tutorial: the manager, and the requests of the game's screens.
namespace Mahjongg
{
    namespace
    {
        constexpr uint32_t kTutorialSlotPriority = 0x7FFFFFFF;
        const wchar_t* const kTutorialLevelMenu = L"INGAME";
        const wchar_t* const kTutorialEvaluationMenu = L"AUSWERTUNG";
    }

    void StoryMahjonggGame::CreateTutorial()
    {
        tutorialManager =
            std::make_shared<Tutorial::TutorialManager>(L"SHOW_TUTORIALS", L"SHOWN_TUTORIALSTRIPS", unlockManager);
        // A new manager counts its serial from the start again.
        readyTutorialClosedAt.fill(kReadyTutorialOpen);
        tutorialManager->LoadFromFiles(L"tutorial*.tut", Engine::FileSearchFlags::DEFAULT);
        // gameMenus has to exist before this call for the two handlers to be connected here.
        // Without it, Bind receives a null menu manager and only the profile manager.
        const std::shared_ptr<Menues::MenuManager> menus = gameMenus ? gameMenus->GetManager() : nullptr;
        if (menus)
        {
            menus->MenuChanged.connect(this, &StoryMahjonggGame::onTutorialMenuChanged, kTutorialSlotPriority);
            menus->MenuEvent.connect(this, &StoryMahjonggGame::onTutorialMenuEvent, kTutorialSlotPriority);
        }
        tutorialManager->Bind(menus, profilManager);
    }

    std::wstring StoryMahjonggGame::LevelTutorialName(const LevelTypeParams& params)
    {
        // Any type other than NORMAL and DRAGON falls through to TUT_PHARAO, so a new level type
        // needs its own case here.
        const wchar_t* const type = params.type == LevelType::NORMAL   ? L"TUT_NORMAL"
                                    : params.type == LevelType::DRAGON ? L"TUT_DRAGON"
                                                                       : L"TUT_PHARAO";
        // Both conditions must hold: goal tiles on the board do not count unless the level checks
        // goals only. A DRAGON level with checkGoalsOnly, two GOAL tiles and one BONUS tile gives
        // TUT_DRAGON_GOALS_WBONUS; without checkGoalsOnly it gives TUT_DRAGON_NO_GOALS_WBONUS.
        const bool goals = params.checkGoalsOnly && params.kindCounts[SteinKind::GOAL] > 0;
        return std::wstring(type) + (goals ? L"_GOALS" : L"_NO_GOALS") +
               (params.kindCounts[SteinKind::BONUS] > 0 ? L"_WBONUS" : L"");
    }

    bool StoryMahjonggGame::tutorialHoldsLevel() const
    {
        return tutorialManager && tutorialManager->IsTutorialRunning();
    }

    int32_t StoryMahjonggGame::onTutorialMenuChanged(const std::wstring& now, const std::wstring&)
    {
        if (!tutorialManager || !runningLevel)
            return 0;
        // The tutorial name is the menu's name plus the level type, so each type can have its own
        // strip for the result screen. This needs runningLevel to be still set when that menu
        // opens.
        if (now == kTutorialEvaluationMenu)
            tutorialManager->StartTutorial(Misc::StartTutorialParams(
                std::wstring(L"AUSWERTUNG_") + LevelType::ToString(runningLevel->GetParams().type), 0, false, false,
                false));
        return 0;
    }

    void StoryMahjonggGame::startLevelTutorial()
    {
        // Nothing starts while a result is pending, even though the level itself is still set.
        if (!tutorialManager || !runningLevel || resultPending)
            return;
        const std::wstring name = LevelTutorialName(runningLevel->GetParams());
        // Back from the strip's own pages the strip runs on.
        const std::shared_ptr<Tutorial::TutorialStrip> strip = tutorialManager->FindStrip(name);
        // The test for a null strip matters: with no strip of that name and none active, two null
        // pointers would compare equal and the start below would be skipped.
        if (strip && strip == tutorialManager->GetActiveStrip())
            return;
        // The level's first tutorial shows even to players who switched tutorials off; while it
        // stands, started or waiting, the tiles stand in their places under it.
        const int started = tutorialManager->StartTutorial(Misc::StartTutorialParams(name, 0, false, false, true));
        // Only a started or queued tutorial finishes the board's start early; after any other
        // result the board is left as it is. runningBoard may give null, in which case there is
        // nothing to finish.
        if (started == Misc::BaseTutorialManager::STARTED || started == Misc::BaseTutorialManager::QUEUED)
            if (BaseLevel* const board = runningBoard())
                board->FinishStart(false);
    }

    int32_t StoryMahjonggGame::onTutorialMenuEvent(const std::wstring& eventName)
    {
        if (!tutorialManager)
            return 0;
        if (eventName == L"RESET_TUTORIALS")
            tutorialManager->ResetShownTutorials();
        else if (eventName == L"SHOW_GAME_TUTORIAL" && runningLevel && gameMenus)
        {
            // The name is worked out before the menu switch, since that switch can itself lead to
            // the level's tutorial being started.
            const std::wstring name = LevelTutorialName(runningLevel->GetParams());
            gameMenus->GetManager()->SetActiveMenu(kTutorialLevelMenu, -1.0);
            // Coming back to the level may have started it already.
            if (tutorialManager->FindStrip(name) != tutorialManager->GetActiveStrip())
                tutorialManager->StartTutorial(Misc::StartTutorialParams(name, 0, true, true, true));
        }
        return 0;
    }
}
