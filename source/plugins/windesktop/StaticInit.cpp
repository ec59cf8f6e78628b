/*
 * Ties the desktop window to the engine's display, and the key and mouse inputs to its input
 * manager, through two separate guard objects. Each constructor makes its objects and registers
 * them, and each destructor asks the engine again for the display or manager rather than keeping a
 * pointer, because either may be gone by then.
 */
#include "plugins/windesktop/StaticInit.h"

#include "engine/render/display/Display.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/input/InputManager.h"

#include "plugins/windesktop/WinDesktopWindow.h"
#include "plugins/windesktop/WinKeyInput.h"
#include "plugins/windesktop/WinMouseInput.h"

namespace WinDesktop
{
    StaticInitClass::StaticInitClass(Engine::MyEngine* engine)
        : engine(engine),
          window(std::make_shared<WinDesktopWindow>(engine, &engine->GetDisplay()->GetParams()))
    {
        engine->GetDisplay()->InstallWindow(window);
    }

    StaticInitClass::~StaticInitClass()
    {
        // An exception leaving a destructor would end the program, so the engine's error is caught
        // here.
        try
        {
            engine->GetDisplay()->UninstallWindow(window);
        }
        catch (const Engine::error&)
        {
            // The engine has released its display already: there is nothing to leave.
        }
    }
}

namespace Input
{
    StaticInitClass::StaticInitClass(Engine::MyEngine* engine)
        : engine(engine)
    {
        Engine::InputManager* const manager = engine->GetInputManager();
        keyInput = std::make_shared<WinKeyInput>(engine, manager->GetParams());
        manager->AddKeyInput(keyInput);
        mouseInput = std::make_shared<WinMouseInput>(engine, manager->GetParams());
        manager->AddMouseInput(mouseInput);
    }

    StaticInitClass::~StaticInitClass()
    {
        try
        {
            Engine::InputManager* const manager = engine->GetInputManager();
            // Removal runs in the reverse order of the constructor: mouse first, then keys.
            manager->RemoveMouseInput(mouseInput);
            manager->RemoveKeyInput(keyInput);
        }
        catch (const Engine::error&)
        {
            // The engine has released its input manager already: there is nothing to leave.
        }
    }
}
