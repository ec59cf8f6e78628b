#include "game/mahjongg/GameMenus.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"

namespace Mahjongg
{
    namespace
    {
        const wchar_t* const kMainMenu = L"HAUPTMENU";
        const wchar_t* const kLevelMenu = L"INGAME";
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;
    }

    GameMenus::GameMenus()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        manager = std::make_shared<Menues::MenuManager>(gui);
        manager->LoadFromFiles(L"menu*.mnu", Engine::FileSearchFlags::DEFAULT);

        std::shared_ptr<Engine::GUIWindow> button;
        if (gui->GetWindow(button, L"START_PANEL|PLAY"))
            button->Clicked.connect(this, &GameMenus::onPlay, kSlotPriority);
        button.reset();
        if (gui->GetWindow(button, L"DRAW_LEVEL_HG|SIDE_PANEL|Back"))
            button->Clicked.connect(this, &GameMenus::onBack, kSlotPriority);
    }

    GameMenus::~GameMenus() = default;

    bool GameMenus::Start()
    {
        if (manager->GetActiveMenu())
            return true;
        if (manager->HasMenu(kMainMenu))
        {
            manager->SetActiveMenu(kMainMenu, -1.0);
            return true;
        }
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
        manager->SetActiveMenu(kLevelMenu, -1.0);
        return 0;
    }

    int32_t GameMenus::onBack(Engine::GUIWindow&, const Engine::CursorAction::Enumeration&)
    {
        manager->UndoLastActiveMenu(-1, {}, -1.0);
        return 0;
    }
}
