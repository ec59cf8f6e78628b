#include "game/app/StoryMahjonggGame.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/controls/GUIChoosePanel.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/app/GameMenus.h"
#include "game/app/ShellWindows.h"
#include "game/mahjongg/MahjonggLog.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/mahjongg/select/Background.h"
#include "game/mahjongg/select/Stones.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuManager.h"
#include "game/misc/profile/Highscore.h"
#include "game/misc/profile/ProfilManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/misc/progress/Map.h"
#include "game/misc/progress/Unlock.h"
#include "platform/heap/HeapSetup.h"

#include <cmath>
#include <map>
#include <vector>

// The game object's part for levels from the level lists: the catalogues, the free-play trees,
// starting a chosen level, its goals on the level, goals and result screens, and its end.
namespace Mahjongg
{
    namespace
    {
        using ShellWindows::SetAtOnce;
        constexpr uint32_t kStoryMahjonggGameLevelsSlotPriority = 0x7FFFFFFF;
        const wchar_t* const kStoryMahjonggGameLevelsMainMenu = L"HAUPTMENU";
        const wchar_t* const kFreePlayMenu = L"FREIESSPIEL";
        const wchar_t* const kStoryMahjonggGameLevelsGoalsMenu = L"ZIELE";
        const wchar_t* const kResultMenu = L"AUSWERTUNG";
        const wchar_t* const kLevelMenu = L"INGAME";
        const wchar_t* const kPauseMenu = L"PAUSE";

        // A catalogue without a choice of the player's yet shows its default.
        template <class Manager>
        void SetupCatalogue(Manager& manager, const wchar_t* pattern,
                            const std::shared_ptr<Misc::ProfilManager<Misc::BaseProfil>>& profils)
        {
            Engine::XML::Node document;
            if (StoryMahjonggGame::LoadOptional(document, pattern))
                manager.Setup(profils, &document);
            else
                manager.Setup(profils);
            if (!manager.GetValue())
                manager.SetValueByName(manager.GetDefaultValue());
        }

        // A level's own flag, kept for its run only. Set to the value it holds it changes nothing:
        // the flag's listeners (minigames, map, stories, tutorials) are not woken for it.
        void SetLevelFlag(Misc::UnlockManager& unlocks, const std::wstring& name, const bool& on)
        {
            if (const std::shared_ptr<Misc::Unlock> unlock = unlocks.Get(name))
                if (unlock->GetValue() == (on ? unlock->GetThreshold() : unlock->GetDefaultValue()))
                    return;
            unlocks.SetUnlocked(name, on, true, false);
        }
    }

    void StoryMahjonggGame::LoadBackgrounds()
    {
        SetupCatalogue(*backgroundManager, L"backgrounds*.bg", profilManager);
    }

    void StoryMahjonggGame::LoadStones()
    {
        SetupCatalogue(*stonesManager, L"Stones*.stn", profilManager);
        if (mahjonggPropertys)
            MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0,
                                DescribeSteinSets(*mahjonggPropertys));
    }

    void StoryMahjonggGame::LoadLevelCategories()
    {
        const int flags = Engine::FileSearchFlags::SORT_BY_NAME | Engine::FileSearchFlags::SORT_BY_PRIORITY |
                          Engine::FileSearchFlags::REMOVE_DUPLICATE_NAME;
        for (const Engine::FileEntry& entry : Engine::FileSystems::FindFiles(L"level\\categories*.cat", flags))
        {
            Engine::XML::Node document;
            if (!document.Load(entry, true))
                continue;
            // One file's trees share its level names: read once, not once per tree.
            MahjonggLevelCategoriesLoader::LoadTextFiles(document);
            for (const LevelType::Enumeration type : {LevelType::NORMAL, LevelType::DRAGON, LevelType::PHARAO})
            {
                MahjonggFreeLevelCategoriesLoader loader(type);
                loader.SetReadsTextFiles(false);
                std::shared_ptr<Misc::Category> tree = loader.Load(document);
                if (!tree)
                    continue;
                // The tree replaced stores its levels' state before the new one reads it.
                std::shared_ptr<Misc::Category>& slot = freeLevels[LevelType::ToString(type)];
                slot.reset();
                tree->SetProfilManager(profilManager);
                slot = std::move(tree);
            }
            // The story trees, one per chapter of the map, by the chapter's name.
            if (chapterMap)
                for (const std::shared_ptr<Misc::MapCategorie<6>>& chapter : chapterMap->GetCategories())
                {
                    MahjonggLevelCategoriesLoader loader(chapter->GetName());
                    loader.SetReadsTextFiles(false);
                    std::shared_ptr<Misc::Category> tree = loader.Load(document);
                    if (!tree)
                        continue;
                    std::shared_ptr<Misc::Category>& slot = storyCategories[chapter->GetName()];
                    slot.reset();
                    tree->SetProfilManager(profilManager);
                    slot = std::move(tree);
                }
        }
        size_t levels = 0;
        for (const wchar_t* type : {L"NORMAL", L"DRAGON", L"PHARAO"})
            if (const std::shared_ptr<Misc::Category> tree = GetFreeLevels(type))
                levels += tree->GetItems<MahjonggLevelCategories>(true).size();
        MahjonggLog().Write(Engine::LogLevel::INFO, Engine::LogThreshold::L0, L"Free play: ", std::to_wstring(levels),
                            L" levels");
    }

    std::shared_ptr<Misc::Category> StoryMahjonggGame::GetFreeLevels(const std::wstring& type) const
    {
        const auto found = freeLevels.find(type);
        return found == freeLevels.end() ? nullptr : found->second;
    }

    std::array<std::vector<StoryMahjonggGame::GoalRow>, 4> StoryMahjonggGame::CollectGoalWindows(
        std::vector<std::shared_ptr<Engine::GUIWindow>>& evaluation)
    {
        std::array<std::vector<GoalRow>, 4> rows;
        evaluation.clear();
        for (int screen = 0; screen < 4; ++screen)
        {
            const std::wstring part = screen < 3
                                          ? GoalTextMode::ToString(static_cast<GoalTextMode::Enumeration>(screen))
                                          : GoalTextMode::ToString(GoalTextMode::INPROGRESS) + L"_INGAME";
            for (int n = 0; n < kGoalScreenRows; ++n)
            {
                const std::wstring number = std::to_wstring(n);
                rows[screen].emplace_back(FindWindow(L"GOAL_" + part + L"_HAKEN_" + number),
                                          FindWindow(L"GOAL_" + part + L"_TEXT_" + number));
                if (screen == GoalTextMode::AUSWERTUNG)
                    evaluation.push_back(FindWindow(L"GOAL_" + part + L"_" + number));
            }
        }
        return rows;
    }

    // The in-game rows of both kinds: those of an overlay and those of the level screen.
    void StoryMahjonggGame::showInProgressGoals(MahjonggLevelCategories& level, const int& override)
    {
        writeGoalRows(level, GoalTextMode::INPROGRESS, GoalTextMode::INPROGRESS, override);
        writeGoalRows(level, kInGameRows, GoalTextMode::INPROGRESS, override);
        // Whatever wrote them, the next frame writes them again from the run.
        shownGoalRows[GoalTextMode::INPROGRESS].values.clear();
    }

    void StoryMahjonggGame::refreshInProgressGoals(MahjonggLevelCategories& level)
    {
        if (goalRowsCurrent(level, GoalTextMode::INPROGRESS, 0))
            return;
        writeGoalRows(level, GoalTextMode::INPROGRESS, GoalTextMode::INPROGRESS, 0);
        writeGoalRows(level, kInGameRows, GoalTextMode::INPROGRESS, 0);
    }

    int StoryMahjonggGame::writeGoalRows(MahjonggLevelCategories& level, const size_t rows,
                                         const GoalTextMode::Enumeration mode, const int override)
    {
        const int stars = level.UpdateGoalGUI(goalWindows[rows], mode, override);
        goalRowStacks[rows].Stack(goalWindows[rows], level.GetGoals().GetGoals().size());
        return stars;
    }

    bool StoryMahjonggGame::goalRowsCurrent(const MahjonggLevelCategories& level,
                                            const GoalTextMode::Enumeration screen, const int override)
    {
        // The rows read the run's values as their texts show them: the played time in whole
        // seconds rounded as the clock rounds, the points whole. A row's tick reads its goal's
        // state, which can turn between two shown seconds (a time bound crossed), so the states
        // are compared as well. A board at rest changes none of them: they are compared where
        // they stand, and only a change builds the list again, once a second while a clock runs.
        const LevelTypeParams* const params = levelBoard ? levelBoard->GetLevelParams() : nullptr;
        const std::map<std::wstring, std::pair<double, bool>>* const run =
            params && params->statistik ? &params->statistik->GetValues() : nullptr;
        const auto asShown = [](const std::wstring& name, const double& value) {
            return name == L"PLAYED_TIME" || name == L"POINTS" ? std::round(value) : value;
        };
        const auto goalState = [](const MahjonggLevelGoal& goal) {
            return double((goal.IsFulfilled() ? 1 : 0) + (goal.IsFulfillable() ? 2 : 0));
        };
        const std::vector<std::shared_ptr<MahjonggLevelGoal>>& goals = level.GetGoals().GetGoals();
        Engine::TextManager* const texts = Engine::MyEngine::GetInstance()->GetTextManager();
        const void* const language = texts ? texts->GetLanguageManager().GetActiveLanguage().get() : nullptr;
        ShownGoalRows& shown = shownGoalRows[size_t(screen)];
        // Never empty, so that a run without values counts as written too: the values, the goals'
        // states, then the override.
        const size_t valueCount = run ? run->size() : 0;
        bool same = language == shown.language && shown.values.size() == valueCount + goals.size() + 1 &&
                    shown.values.back() == double(override);
        if (same && run)
        {
            size_t n = 0;
            for (const auto& [name, value] : *run)
                if (shown.values[n++] != asShown(name, value.first))
                {
                    same = false;
                    break;
                }
        }
        for (size_t n = 0; same && n < goals.size(); ++n)
            same = !goals[n] || shown.values[valueCount + n] == goalState(*goals[n]);
        if (same)
            return true;
        shown.values.clear();
        if (run)
            for (const auto& [name, value] : *run)
                shown.values.push_back(asShown(name, value.first));
        for (const std::shared_ptr<MahjonggLevelGoal>& goal : goals)
            shown.values.push_back(goal ? goalState(*goal) : 0.0);
        shown.values.push_back(double(override));
        shown.language = language;
        return false;
    }

    void StoryMahjonggGame::connectLevelWindows()
    {
        findManaWindows();
        for (const wchar_t* bonus : {L"BONUS_1", L"BONUS_2", L"BONUS_3", L"BONUS_4"})
            if (const std::shared_ptr<Engine::GUIWindow> button =
                    FindWindow(std::wstring(L"DRAW_LEVEL_HG|SIDE_PANEL|") + bonus))
                button->Clicked.connect(this, &StoryMahjonggGame::onBonusClicked, kStoryMahjonggGameLevelsSlotPriority);
        if (const std::shared_ptr<Engine::GUIWindow> board = FindWindow(L"DRAW_LEVEL_HG|DRAW_LEVEL"))
        {
            board->CursorStart.connect(this, &StoryMahjonggGame::onBoardCursorAction,
                                       kStoryMahjonggGameLevelsSlotPriority);
            board->CursorStartDBL.connect(this, &StoryMahjonggGame::onBoardClick, kStoryMahjonggGameLevelsSlotPriority);
            board->CursorMove.connect(this, &StoryMahjonggGame::onBoardCursorMove,
                                      kStoryMahjonggGameLevelsSlotPriority);
        }
        if (gameMenus)
            gameMenus->GetManager()->ActivationFinishedName.connect(this, &StoryMahjonggGame::onEvaluationFlow,
                                                                    kStoryMahjonggGameLevelsSlotPriority);
        if (gameMenus)
            gameMenus->GetManager()->ActiveMenuChanged.connect(this, &StoryMahjonggGame::onActiveMenuChanged,
                                                               kStoryMahjonggGameLevelsSlotPriority);
    }

    const std::wstring& StoryMahjonggGame::activeMenuName() const
    {
        // Asked every frame: the name stays with the menu, which the menus keep.
        static const std::wstring none;
        if (!gameMenus)
            return none;
        const std::shared_ptr<Menues::Menu> active = gameMenus->GetManager()->GetActiveMenu();
        return active ? active->GetName() : none;
    }

    bool StoryMahjonggGame::StartFreeGame()
    {
        // Before any choice the type's first level is the chosen one.
        if (!GetChosenFreeLevel())
            startFreeLevelType();
        return startFreeLevel(GetChosenFreeLevel());
    }

    bool StoryMahjonggGame::startFreeLevel(const std::shared_ptr<MahjonggLevelCategories>& level)
    {
        // Nothing to start changes nothing: the running level keeps its entry and its end.
        if (!level)
            return false;
        // Free play is played with the player's own looks: neither those a story level chose nor
        // those the entry names.
        restoreOwnLooks();
        return createLevel(level, true);
    }

    void StoryMahjonggGame::restoreOwnLooks()
    {
        if (backgroundManager && backgroundManager->GetPreviousValue())
            backgroundManager->SetValue(backgroundManager->GetPreviousValue());
        if (stonesManager && stonesManager->GetPreviousValue())
            stonesManager->SetValue(stonesManager->GetPreviousValue());
    }

    bool StoryMahjonggGame::startLevel(const std::shared_ptr<MahjonggLevelCategories>& level)
    {
        if (!level)
            return false;
        if (!createLevel(level, false))
            return false;
        levelEntry = level;
        return true;
    }

    bool StoryMahjonggGame::createLevel(const std::shared_ptr<MahjonggLevelCategories>& level, const bool free)
    {
        levelAskedAt = std::chrono::steady_clock::now();
        levelAskedFaults = Platform::PageFaults();
        level->CreateStatistik();
        // The run's changes wait for its end (endLevel hands them on).
        if (const std::shared_ptr<Misc::BaseStatistik>& run = level->GetStatistik())
            run->SetForwardImmediately(false);
        if (level->HasPreStartUnlocks() && unlockManager)
            unlockManager->ChangeUnlocks(level->GetPreStartUnlocks());
        if (!free && backgroundManager && !level->GetBackgroundType().empty())
            backgroundManager->SetTemporaryValueByName(level->GetBackgroundType());
        if (!free && stonesManager && !level->GetStonesType().empty())
            stonesManager->SetTemporaryValueByName(level->GetStonesType());
        // The new level is built before the old one goes: one that cannot be built leaves the
        // player where he was, with his own looks, and the running level as it was.
        std::wstring error;
        if (!buildLevel(&level->GetParams(), error))
        {
            MahjonggLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, level->GetSourceFile(), L"(",
                                std::to_wstring(level->GetSourceLine()), L"): the level ", level->GetName(),
                                L" could not be started: ", error);
            restoreOwnLooks();
            return false;
        }
        runningLevel = level;
        freePlay = free;
        if (free)
            levelEntry.reset();
        goalsShown = false;
        goalsAwaited = !free;
        resultPending = false;
        resultOverride = 0;
        resultDelay = -1.0f;
        evaluationStarsPending = false;
        pointsCounting = false;
        shownPointsText.clear();
        shownComboText.clear();
        shownTimeText.clear();
        if (unlockManager)
            SetLevelFlag(*unlockManager, L"ZIELE_SHOWN", false);
        BaseLevel& made = *levelBoard;
        connectLevelSignals(made);
        resetLevelHud(made);
        showLevelNames(*level);
        showInProgressGoals(*level, 0);
        if (unlockManager)
            SetLevelFlag(*unlockManager, L"IS_FREE_LEVEL", free);
        // Free play shows no time, and no goals screen: its goals stand on the side panel. A story
        // level's goals screen follows once the level's menu stands.
        SetAtOnce(FindWindow(L"I_TIME"), free ? L"ANI_OFF" : L"ANI_NORMAL");
        if (gameMenus)
        {
            const std::shared_ptr<Menues::Menu> levelMenu = gameMenus->GetManager()->Get(kLevelMenu);
            levelFlowDue = levelMenu && levelMenu->IsActive();
            gameMenus->GetManager()->SetActiveMenu(kLevelMenu, -1.0);
        }
        return true;
    }

    int32_t StoryMahjonggGame::onLevelFlow(const std::wstring& menu)
    {
        if (menu != kLevelMenu || !runningLevel)
            return 0;
        if (freePlay || goalsShown || tutorialHoldsLevel())
        {
            goalsAwaited = false;
            // The story's tasks stand beside the board once its goals were shown.
            setTasksShown(!freePlay && runningLevel->IsShowAufgaben());
            startLevelTutorial();
            return 0;
        }
        // A story level shows its goals once, when its board first stands.
        goalsShown = true;
        writeGoalRows(*runningLevel, GoalTextMode::ZIELE, GoalTextMode::ZIELE, 0);
        showInProgressGoals(*runningLevel, 0);
        if (gameMenus)
            gameMenus->GetManager()->SetActiveMenu(kStoryMahjonggGameLevelsGoalsMenu, -1.0);
        return 0;
    }

    void StoryMahjonggGame::updateRunningLevel()
    {
        if (!runningLevel)
            return;
        if (levelFlowDue && activeMenuName() == kLevelMenu)
        {
            levelFlowDue = false;
            onLevelFlow(kLevelMenu);
        }
        // The level screen closed the level (its "Back", or a fault in the level).
        if (!levelBoard)
        {
            runningLevel.reset();
            return;
        }
        const std::wstring& menu = activeMenuName();
        if (menu == kStoryMahjonggGameLevelsGoalsMenu)
        {
            if (!goalRowsCurrent(*runningLevel, GoalTextMode::ZIELE, 0))
                writeGoalRows(*runningLevel, GoalTextMode::ZIELE, GoalTextMode::ZIELE, 0);
            return;
        }
        if (menu == kResultMenu)
        {
            if (!goalRowsCurrent(*runningLevel, GoalTextMode::AUSWERTUNG, resultOverride))
                writeGoalRows(*runningLevel, GoalTextMode::AUSWERTUNG, GoalTextMode::AUSWERTUNG, resultOverride);
            return;
        }
        if (resultPending)
            return;
        refreshInProgressGoals(*runningLevel);
        if (runningLevel->GetGoals().IsComplete())
            levelBoard->EndLevel(true);
    }

    void StoryMahjonggGame::CloseResultScreen()
    {
        if (gameMenus)
        {
            // Back through the history to the chooser the level was started from: pushed anew,
            // the chooser would have the ended level's menus behind it, and its "Back" would show
            // them again.
            const std::shared_ptr<Menues::MenuManager> menus = gameMenus->GetManager();
            const std::vector<std::wstring> levelMenus = {kStoryMahjonggGameLevelsGoalsMenu, kLevelMenu, kPauseMenu,
                                                          kResultMenu};
            const std::shared_ptr<Menues::Menu> earlier = menus->FindInHistory(-1, levelMenus);
            if (earlier && earlier->GetName() == kFreePlayMenu)
                menus->UndoLastActiveMenu(-1, levelMenus, -1.0);
            else
                menus->SetActiveMenu(kFreePlayMenu, -1.0);
        }
        leaveEndedLevel();
    }

    void StoryMahjonggGame::leaveEndedLevel()
    {
        leaveLevel();
        runningLevel.reset();
        resultPending = false;
        resultDelay = -1.0f;
        pointsCounting = false;
    }

    int32_t StoryMahjonggGame::onActiveMenuChanged(std::shared_ptr<Menues::Menu> now,
                                                   std::shared_ptr<Menues::Menu> before)
    {
        // The tasks go with the level's menu, and come back with it.
        if (before && before->GetName() == kLevelMenu)
            setTasksShown(false);
        // A menu's blends may have reached the goal rows.
        for (ShownGoalRows& shown : shownGoalRows)
            shown.values.clear();
        if (!now || now->GetName() != kStoryMahjonggGameLevelsMainMenu)
            return 0;
        // Back on the main menu the player's own choices return.
        restoreOwnLooks();
        return 0;
    }
}
