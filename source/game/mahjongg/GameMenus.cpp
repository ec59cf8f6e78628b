/*
 * Loads the menus and turns button clicks and the pause control into menu switches. The
 * constructor loads the menu files, remembers the windows they added and then connects the
 * buttons; the destructor takes those windows out again. Most of the buttons share one handler,
 * which looks up its target in the switches table, where an empty target means going back. The
 * level menu needs extra care, because its windows take on a dimmed goal under the pause and must
 * be returned to the shown one.
 */
#include "game/mahjongg/GameMenus.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"
#include "engine/sound/ISound.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"

#include <algorithm>

namespace Mahjongg
{
    namespace
    {
        const wchar_t* const kMainMenu = L"HAUPTMENU";
        const wchar_t* const kLevelMenu = L"INGAME";
        const wchar_t* const kFreePlayMenu = L"FREIESSPIEL";
        const wchar_t* const kPauseMenu = L"PAUSE";
        // The control of "input*.put" that opens and closes the pause.
        const wchar_t* const kPauseControl = L"PAUSE";
        // The goal that the level menu's windows are returned to after a pause, both on resuming
        // and on leaving the level.
        const wchar_t* const kShownGoal = L"FADE_IN";
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;

        // A screen sliding in; a missing cue costs the sound, not the switch.
        void PlayWhoosh()
        {
            // A missing sound system is passed over by the null test, and an engine error from the
            // cue ends here, so callers can go on with the switch either way.
            try
            {
                if (Engine::ISound* sound = Engine::MyEngine::GetInstance()->GetSound())
                    sound->CreatePlayAble(L"WHOOSH", 0.0f);
            }
            catch (const Engine::error&)
            {
            }
        }
    }

    GameMenus::GameMenus()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        manager = std::make_shared<Menues::MenuManager>(gui);
        // Taken before the load: windows present afterwards but not in this list came from the
        // menu files and belong to this object. Taken later, the list would already contain them
        // and ownWindows would stay empty.
        const std::vector<std::shared_ptr<Engine::GUIWindow>> before = gui->GetTopLevelWindows();
        manager->LoadFromFiles(L"menu*.mnu", Engine::FileSearchFlags::DEFAULT);
        for (const std::shared_ptr<Engine::GUIWindow>& window : gui->GetTopLevelWindows())
            if (std::find(before.begin(), before.end(), window) == before.end())
                ownWindows.push_back(window);
        // Buttons are looked up by path in the GUI system, so this has to follow the load that can
        // add them.
        connectSwitches();
        // Without an input controller manager the pause can still be opened and closed by its
        // buttons.
        if (Engine::InputControllerManager* input = Engine::MyEngine::GetInstance()->GetInputControllerManager())
            input->controlStarted.connect(this, &GameMenus::onControlStarted, kSlotPriority);

        std::shared_ptr<Engine::GUIWindow> button;
        if (gui->GetWindow(button, L"START_PANEL|PLAY"))
            button->Clicked.connect(this, &GameMenus::onPlay, kSlotPriority);
        button.reset();
        if (gui->GetWindow(button, L"DRAW_LEVEL_HG|SIDE_PANEL|Back"))
            button->Clicked.connect(this, &GameMenus::onBack, kSlotPriority);
    }

    GameMenus::~GameMenus()
    {
        // Only the windows added by the menu load are removed; top-level windows that stood before
        // it stay in the GUI system.
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        for (const std::shared_ptr<Engine::GUIWindow>& window : ownWindows)
            gui->RemoveTopLevelWindow(window);
    }

    void GameMenus::connectSwitches()
    {
        // Each row pairs a button's window path with the menu it opens. An empty menu name means
        // going back to the menu before, so one Options screen can return to the main menu or the
        // pause, whichever opened it.
        static const std::pair<const wchar_t*, const wchar_t*> kSwitches[] = {
            // Free play's "Start" shows the level's goals first (the game object starts it).
            {L"ZIELE_PANEL|ZIELE_PLAY", kLevelMenu},
            {L"FREE_PLAY_PANEL|FREE_PLAY_BACK", L""},
            {L"PROFILE_PANEL|PROFILE_OPTIONS", L"OPTIONEN"},
            {L"PROFILE_PANEL|PROFILE_BACK", L""},
            {L"OPTIONS_PANEL|OPTIONS_BACK", L""},
            {L"PAUSE_BUTTON_PANEL|PAUSE_OPEN", L"PAUSE"},
            {L"PAUSE_PANEL|PAUSE_RESUME", L""},
            {L"MAIN_MENU_ROW|MAIN_OPTIONS", L"OPTIONEN"},
            {L"MAIN_MENU_ROW|MAIN_PLAYERS", L"PROFIL"},
        };
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        for (const auto& [path, menu] : kSwitches)
        {
            std::shared_ptr<Engine::GUIWindow> button;
            // A button that the loaded menus do not have is skipped, and the other rows still
            // work.
            if (!gui->GetWindow(button, path))
                continue;
            // The window's address is the key by which onSwitch recognises the button that was
            // clicked.
            switches[button.get()] = menu;
            button->Clicked.connect(this, &GameMenus::onSwitch, kSlotPriority);
        }
    }

    int32_t GameMenus::onSwitch(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration&)
    {
        const auto found = switches.find(&window);
        if (found == switches.end())
            return 0;
        PlayWhoosh();
        // PAUSE_OPEN has the target PAUSE and activates that menu; PAUSE_RESUME has an empty
        // target and goes through resumeLevel. The same path serves the back buttons of the
        // profile, options and free-play screens.
        if (found->second.empty())
            resumeLevel();
        else
            manager->SetActiveMenu(found->second, -1.0);
        return 0;
    }

    void GameMenus::resumeLevel()
    {
        manager->UndoLastActiveMenu(-1, {}, -1.0);
        // The level's menu stays on under the pause, so going back to it switches nothing:
        // its windows leave the pause's dimmed goal here.
        const std::shared_ptr<Menues::Menu> active = manager->GetActiveMenu();
        // The menu is asked for after the undo, so this sees where the undo ended. Going back from
        // the options to the main menu, for example, leaves the goals alone; only a return to
        // INGAME restores the shown goal, and at once if possible.
        if (active && active->GetName() == kLevelMenu)
            active->SetActivateGoal(kShownGoal, Engine::TriState::T_NONE, Menues::SetGoalType::SET_NOW_IF_POSSIBLE);
    }

    int32_t GameMenus::onControlStarted(Engine::InputControl& control, Engine::ProcessedList&)
    {
        if (control.GetName() != kPauseControl)
            return 0;
        const std::shared_ptr<Menues::Menu> active = manager->GetActiveMenu();
        if (!active)
            return 0;
        // One control works both ways: in INGAME it opens the pause, in PAUSE it resumes the
        // level. In any other menu, such as the options opened from the pause, it does nothing.
        if (active->GetName() == kLevelMenu)
        {
            PlayWhoosh();
            manager->SetActiveMenu(kPauseMenu, -1.0);
        }
        else if (active->GetName() == kPauseMenu)
        {
            PlayWhoosh();
            resumeLevel();
        }
        return 0;
    }

    bool GameMenus::LeaveLevel()
    {
        const std::shared_ptr<Menues::Menu> active = manager->GetActiveMenu();
        // Leaving counts only from the level or its pause. From elsewhere the result is false and
        // no menu, goal or sound is touched, so a caller can tell whether a level was left.
        if (!active || (active->GetName() != kLevelMenu && active->GetName() != kPauseMenu))
            return false;
        PlayWhoosh();
        // Free play is activated directly and not by an undo, so the result is the same from
        // INGAME and from PAUSE.
        manager->SetActiveMenu(kFreePlayMenu, -1.0);
        // Left from the pause, the level's windows would come back dimmed next time.
        if (const std::shared_ptr<Menues::Menu> level = manager->Get(kLevelMenu))
            level->SetActivateGoal(kShownGoal, Engine::TriState::T_NONE, Menues::SetGoalType::SET_LATER);
        return true;
    }

    bool GameMenus::Start()
    {
        // A menu may already be active by now, and it then takes precedence over the main menu.
        if (manager->GetActiveMenu())
            return true;
        if (manager->HasMenu(kMainMenu))
        {
            manager->SetActiveMenu(kMainMenu, -1.0);
            return true;
        }
        // The failure is logged and reported as false, not thrown, so the caller decides how to go
        // on.
        Menues::ManagerLog().Write(Engine::LogLevel::ERR, Engine::LogThreshold::L0, L"Mahjongg::GameMenus::Start",
                                   L" no menu is active and none is called ", kMainMenu,
                                   L": the start screen shows without menus");
        return false;
    }

    void GameMenus::Update(const double& seconds)
    {
        manager->Update(seconds);
    }

    int32_t GameMenus::onPlay(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        PlayWhoosh();
        manager->SetActiveMenu(kFreePlayMenu, -1.0);
        return 0;
    }

    int32_t GameMenus::onBack(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        // The goals and result screens of a level are passed on the way back.
        manager->UndoLastActiveMenu(-1, {L"ZIELE", L"AUSWERTUNG"}, -1.0);
        return 0;
    }
}
