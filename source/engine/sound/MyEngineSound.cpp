#include "engine/engine/app/MyEngine.h"

#include "engine/sound/SoundManager.h"

// The engine's getter that reaches through the sound manager.
namespace Engine
{
    ISound* MyEngine::GetSound() const
    {
        return GetSoundManager()->GetSound();
    }
}
