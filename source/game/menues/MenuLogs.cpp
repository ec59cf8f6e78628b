/*
 * Gives the menu classes their logs. Each function builds one log on its first call, with the
 * category "MENU" and its own path under Logs, and returns that same object afterwards.
 */
#include "game/menues/MenuLogs.h"

#include "engine/engine/debug/UnitLog.h"

namespace Menues
{
    // Never deleted: menus still log while statics are torn down.
    const Engine::UnitLog& ManagerLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MENU", L"Logs\\Menumanager.log");
        return *log;
    }

    const Engine::UnitLog& MenuLog()
    {
        // C++ runs the initialiser of a local static once, even when several threads make the
        // first call together, so two objects never share one file here.
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MENU", L"Logs\\Menu.log");
        return *log;
    }

    const Engine::UnitLog& GUILog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MENU", L"Logs\\MenuGUI.log");
        return *log;
    }

    const Engine::UnitLog& ActionLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MENU", L"Logs\\MenuAction.log");
        return *log;
    }

    const Engine::UnitLog& TriggerLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MENU", L"Logs\\MenuTriggerConstraint.log");
        return *log;
    }

    const Engine::UnitLog& ChildLog()
    {
        static const Engine::UnitLog* const log = new Engine::UnitLog(L"MENU", L"Logs\\IMenuActionChild.log");
        return *log;
    }
}
