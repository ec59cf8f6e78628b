#include "engine/input/InputControllerManager.h"

namespace Engine
{
    InputControllerManager::InputControllerManager() = default;

    InputControllerManager::~InputControllerManager() = default;

    bool InputControllerManager::Init()
    {
        initialised = true;
        return true;
    }

    void InputControllerManager::Update(const float& /*elapsedSeconds*/)
    {
    }
}
