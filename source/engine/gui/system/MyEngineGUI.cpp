/*
 * Keeps the cursor's receivers in step with the GUI systems the engine owns. A system is
 * registered once the engine holds it and taken off before the engine lets go of it, because the
 * cursor is handed only a bare pointer or reference.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/gui/system/GUISystem.h"
#include "engine/input/Cursor.h"

#include <algorithm>

// The engine's members that need the GUI system's full type. The engine's GUI systems are the
// receivers of its cursor: the default one first.
namespace Engine
{
    namespace
    {
        Cursor* cursorOf(const MyEngine& engine)
        {
            return engine.HasCursor() ? engine.GetCursor() : nullptr;
        }
    }

    void MyEngine::Install(std::shared_ptr<GUISystem> manager)
    {
        Cursor* const receiverOwner = cursorOf(*this);
        // The old default is taken off while guiSystem still holds it; the move below may destroy
        // it.
        if (receiverOwner && guiSystem)
            receiverOwner->RemoveReceiver(*guiSystem);
        guiSystem = std::move(manager);
        if (receiverOwner && guiSystem)
            receiverOwner->SetDefaultReceiver(guiSystem.get());
    }

    std::weak_ptr<GUISystem> MyEngine::CreateGUISystem()
    {
        guiSystems.push_back(std::make_shared<GUISystem>());
        if (Cursor* const receiverOwner = cursorOf(*this))
            receiverOwner->AddReceiver(*guiSystems.back());
        return guiSystems.back();
    }

    void MyEngine::ReleaseGUISystem(std::weak_ptr<GUISystem> system)
    {
        // The lock keeps the system alive until the function ends.
        const std::shared_ptr<GUISystem> released = system.lock();
        if (!released || std::find(guiSystems.begin(), guiSystems.end(), released) == guiSystems.end())
            return;
        if (Cursor* const receiverOwner = cursorOf(*this))
            receiverOwner->RemoveReceiver(*released);
        std::erase(guiSystems, released);
    }
}
