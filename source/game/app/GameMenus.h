#pragma once

#include "engine/engine/core/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIWindow;
}

namespace Menues
{
    class MenuManager;
}

namespace Mahjongg
{
    // The game's screen flow: the menus of every "menu*.mnu" on the default GUI system. Buttons,
    // keys and the pause run from the menu files' actions; the game hears their events.
    class GameMenus : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        GameMenus();
        ~GameMenus() override;

        GameMenus(const GameMenus&) = delete;
        GameMenus& operator=(const GameMenus&) = delete;

        // The menus of every "menu*.mnu" and the windows they bring.
        void Load();
        // Activates the main menu when loading left none active; false (with an ERR line) when
        // there is none, so that the caller shows its own first screen.
        bool Start();
        void Update(const double& seconds);
        std::shared_ptr<Menues::MenuManager> GetManager() const { return manager; }

    private:
        // The windows the menu files brought along; they go with the menus.
        std::vector<std::shared_ptr<Engine::GUIWindow>> ownWindows;

        std::shared_ptr<Menues::MenuManager> manager;
    };
}
