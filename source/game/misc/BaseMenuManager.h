#pragma once

#include "engine/engine/core/Signals.h"

#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

namespace Misc
{
    // What the game's parts need of a menu manager: the active menu, the switches and the events.
    class BaseMenuManager
    {
    public:
        // Owners hold and release their managers through this interface.
        virtual ~BaseMenuManager() = default;

        // THROW_GLOBAL_EVENTS; an absent key leaves the value.
        virtual void Load(const Engine::XML::Node& node);
        virtual void Update(const double& seconds);
        virtual bool HasMenu(const std::wstring& name) = 0;
        virtual void SetActiveMenu(const std::wstring& name, const double& speed) = 0;
        // The active menu's name; empty when there is none.
        virtual std::wstring GetActiveMenuName() const = 0;
        virtual void ActivateMenu(const std::wstring& name, const double& speed) = 0;
        virtual void DeactivateMenu(const std::wstring& name, const double& speed) = 0;
        virtual std::wstring UndoLastActiveMenu(const int& steps, std::vector<std::wstring> ignoreNames,
                                                const double& speed) = 0;
        // MenuEvent, and the engine's global event with the sender "MENU_MANAGER" when asked to.
        virtual void ThrowEvent(const std::wstring& eventName);

        // (new menu, old menu or empty, allow): a slot that clears allow cancels the switch.
        SigSlot::signal3<const std::wstring&, const std::wstring&, bool&, SigSlot::multi_threaded_local> MenuChanging;
        // (new menu, old menu or empty) after every switch.
        SigSlot::signal2<const std::wstring&, const std::wstring&, SigSlot::multi_threaded_local> MenuChanged;
        SigSlot::signal1<const std::wstring&, SigSlot::multi_threaded_local> MenuEvent;
        // (menu action name, allow) before a menu action starts its children.
        SigSlot::signal2<const std::wstring&, bool&, SigSlot::multi_threaded_local> ActionStarting;

        // The transition speed wherever a negative speed is passed.
        double DEFAULT_SPEED = 1.0;
        bool THROW_GLOBAL_EVENTS = false;
    };
}
