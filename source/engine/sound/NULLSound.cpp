#include "engine/sound/NULLSound.h"

namespace NullS
{
    NULLSound::NULLSound(Engine::MyEngine* /*engine*/, Engine::SoundBaseParams* params) : ISound(L"NULLSOUND", params)
    {
    }
}
