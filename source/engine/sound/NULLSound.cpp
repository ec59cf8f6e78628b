#include "engine/sound/NULLSound.h"

namespace NullS
{
    NULLSound::NULLSound(Engine::MyEngine* /*engine*/, Engine::SoundBaseParams* params) : ISound(L"NULLSOUND", params)
    {
    }

    std::weak_ptr<Engine::ISoundCue> NULLSound::CreateCue(const std::wstring& /*name*/, const float& /*delay*/,
                                                          const float* /*position*/, void* /*reserved*/)
    {
        // Nobody keeps the cue: the handle is expired on return.
        return std::make_shared<NULLSoundCue>(this, &defaultPrefab);
    }

    std::weak_ptr<Engine::IWave> NULLSound::CreateWave(const std::wstring& /*name*/, const float& /*delay*/,
                                                       void* /*waveReserved*/, void* /*reserved*/)
    {
        return std::make_shared<NULLWave>();
    }
}
