#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/InputEnums.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUIWindow;
    class InputControl;
    class ProcessedList;
}

namespace Menues
{
    class MenuManager;
}

namespace Mahjongg
{
    // The game's screen flow: the menus of every "menu*.mnu" on the default GUI system, and the
    // buttons that lead between them until menus carry actions of their own.
    class GameMenus : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        GameMenus();
        ~GameMenus() override;

        GameMenus(const GameMenus&) = delete;
        GameMenus& operator=(const GameMenus&) = delete;

        // Activates the main menu when loading left none active; false (with an ERR line) when
        // there is none, so that the caller shows its own first screen.
        bool Start();
        void Update(const double& seconds);
        // From the level or its pause back to free play; false, switching nothing, elsewhere.
        bool LeaveLevel();
        std::shared_ptr<Menues::MenuManager> GetManager() const { return manager; }

    private:
        int32_t onPlay(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        int32_t onBack(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);

        // The buttons of the menus' own windows: each leads to a menu, an empty name goes back.
        void connectSwitches();
        int32_t onSwitch(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action);
        std::map<const Engine::GUIWindow*, std::wstring> switches;
        // The pause key: it opens the pause over the level and closes it again.
        int32_t onControlStarted(Engine::InputControl& control, Engine::ProcessedList& list);
        void resumeLevel();
        // The windows the menu files brought along; they go with the menus.
        std::vector<std::shared_ptr<Engine::GUIWindow>> ownWindows;

        std::shared_ptr<Menues::MenuManager> manager;
    };
}
