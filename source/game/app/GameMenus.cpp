/*
 * Loads the menu files into a menu manager, starts the main menu if needed and passes frame time
 * on. Load has to run before Start, which looks among the loaded menus. The windows that appear
 * during loading are remembered, so that the destructor can take them off the shared GUI system
 * again.
 */
#include "game/app/GameMenus.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/Menu.h"
#include "game/menues/MenuLogs.h"
#include "game/menues/MenuManager.h"

#include <algorithm>

namespace Mahjongg
{
    namespace
    {
        const wchar_t* const kMainMenu = L"HAUPTMENU";
    }

    GameMenus::GameMenus()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        manager = std::make_shared<Menues::MenuManager>(gui);
    }

    void GameMenus::Load()
    {
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        // The windows present before loading; whatever is top-level afterwards and not in this
        // list came with the menus and is removed with them.
        const std::vector<std::shared_ptr<Engine::GUIWindow>> before = gui->GetTopLevelWindows();
        manager->LoadFromFiles(L"menu*.mnu", Engine::FileSearchFlags::DEFAULT);
        for (const std::shared_ptr<Engine::GUIWindow>& window : gui->GetTopLevelWindows())
            if (std::find(before.begin(), before.end(), window) == before.end())
                ownWindows.push_back(window);
    }

    GameMenus::~GameMenus()
    {
        // The manager is still alive during this body, since members are destroyed after it; the
        // engine instance must still exist too.
        Engine::GUISystem* const gui = Engine::MyEngine::GetInstance()->GetGUISystem();
        for (const std::shared_ptr<Engine::GUIWindow>& window : ownWindows)
            gui->RemoveTopLevelWindow(window);
    }

    bool GameMenus::Start()
    {
        // A menu that loading already made active is kept, and the main menu is not forced over
        // it.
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
}
