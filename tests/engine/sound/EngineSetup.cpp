/*
 * Installs the sound manager during static initialisation, ahead of the tests.
 */
#include "engine/sound/SoundManager.h"

#include "support/EngineManagers.h"

namespace
{
    const bool kManagers = TestSupport::InstallEngineManagers<Engine::SoundManager>();
}
