/*
 * Gives menu managers their common base: it reads the switch for global events and sends each
 * named event to the manager's own listeners first, then to the engine's if that switch is on.
 */
#include "game/misc/BaseMenuManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/xml/XMLNode.h"

namespace Misc
{
    void BaseMenuManager::Load(const Engine::XML::Node& node)
    {
        node.GetAttributeValue(THROW_GLOBAL_EVENTS, L"THROW_GLOBAL_EVENTS");
    }

    void BaseMenuManager::Update(const double&)
    {
    }

    void BaseMenuManager::ThrowEvent(const std::wstring& eventName)
    {
        MenuEvent.emit(eventName);
        if (THROW_GLOBAL_EVENTS)
        {
            if (Engine::MyEngine* const engine = Engine::MyEngine::GetInstance())
                engine->GlobalEvent.emit(L"MENU_MANAGER", eventName, nullptr);
        }
    }
}
