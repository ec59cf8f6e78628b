/*
 * Installs the cursor, input manager, controller manager and display while the program's static
 * objects are initialized, ahead of the tests.
 */
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"
#include "engine/render/display/Display.h"

#include "support/EngineManagers.h"

namespace
{
    const bool kManagers = TestSupport::InstallEngineManagers<Engine::Cursor, Engine::InputManager,
                                                              Engine::InputControllerManager, Engine::Display>();
}
