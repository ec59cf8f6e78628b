#include "engine/sound/ISound.h"

#include "engine/sound/SoundManager.h"

namespace Engine
{
    ISound::ISound(const std::wstring& name, SoundBaseParams* params) : NamedObject(name), params(params)
    {
    }

    ISound::~ISound()
    {
        destroyedSignal.emit();
    }

    void ISound::SetSoundVolume(const float& volume)
    {
        params->soundVolume = volume;
    }

    float ISound::GetSoundVolume() const
    {
        return params->soundVolume;
    }

    void ISound::SetMusicVolume(const float& volume)
    {
        params->musicVolume = volume;
    }

    float ISound::GetMusicVolume() const
    {
        return params->musicVolume;
    }

    void ISound::SetMasterVolume(const float& volume, const bool& setBoth)
    {
        const float sound = GetSoundVolume();
        const float music = GetMusicVolume();
        if (setBoth)
        {
            SetSoundVolume(volume);
            SetMusicVolume(volume);
            return;
        }
        const float shift = volume - (music + sound) * 0.5f;
        SetMusicVolume(music + shift);
        SetSoundVolume(sound + shift);
    }

    float ISound::GetMasterVolume(const int& mode) const
    {
        const float sound = GetSoundVolume();
        const float music = GetMusicVolume();
        if (mode == 1)
            return sound <= music ? sound : music;
        if (mode == 2)
            return music <= sound ? sound : music;
        return (music + sound) * 0.5f;
    }
}
