/*
 * Forwards the engine's input getters to the active plug-ins; the manager throws when a kind has
 * none assigned, so callers get an exception there instead of null.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"

// The engine's getters that reach through the input manager.
namespace Engine
{
    IKeyInput* MyEngine::GetKeyInput() const
    {
        return GetInputManager()->GetKeyInput();
    }

    IMouseInput* MyEngine::GetMouseInput() const
    {
        return GetInputManager()->GetMouseInput();
    }

    IJoyInput* MyEngine::GetJoyInput() const
    {
        return GetInputManager()->GetJoyInput();
    }

    // Goes through GetKeyInput, so it throws as well when no key plug-in is assigned.
    KeyState* MyEngine::GetKeyState() const
    {
        return GetKeyInput()->GetState(false);
    }

    MouseState* MyEngine::GetMouseState() const
    {
        return GetMouseInput()->GetState(false);
    }
}
