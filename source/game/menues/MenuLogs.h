#pragma once

namespace Engine
{
    class UnitLog;
}

namespace Menues
{
    // Every class of the menus logs in the category "MENU" and to a file of its own.
    const Engine::UnitLog& ManagerLog();
    const Engine::UnitLog& MenuLog();
    const Engine::UnitLog& GUILog();
    const Engine::UnitLog& ActionLog();
    const Engine::UnitLog& TriggerLog();
    const Engine::UnitLog& ChildLog();
}
