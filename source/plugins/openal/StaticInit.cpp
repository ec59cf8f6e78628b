/*
 * Registers an OpenAL sound with the sound manager on construction and withdraws it on
 * destruction, through a manager pointer that must stay valid throughout.
 */
#include "plugins/openal/StaticInit.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/sound/SoundManager.h"
#include "plugins/openal/OALSound.h"

namespace OpenAL
{
    // The manager member is declared before the sound, whose initialiser already reads it.
    StaticInitClass::StaticInitClass(Engine::MyEngine* engine)
        : manager(engine->GetSoundManager()), sound(std::make_shared<OALSound>(engine, manager->GetParams()))
    {
        manager->InstallSound(sound);
    }

    StaticInitClass::~StaticInitClass()
    {
        manager->UninstallSound(sound);
    }
}
