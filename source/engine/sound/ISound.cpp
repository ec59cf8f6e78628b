/*
 * Implements the part of sound that back ends share: loading definitions, holding volumes and
 * mixing cues. The loaders fill the mixer map and the two variable registries. ApplyMixers
 * resolves a cue's mixer names through GetMixer on every call, and ReapplyMixers picks the cues to
 * send through it for one variable name. Volumes are read and written directly in the params
 * object given to the constructor, which must be non-null and outlive those calls.
 */
#include "engine/sound/ISound.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundManager.h"

#include <set>

namespace Engine
{
    ISound::ISound(const std::wstring& name, SoundBaseParams* params) : NamedObject(name), params(params)
    {
    }

    // The members go in reverse order after the signal: mixers, cue variables, global variables.
    ISound::~ISound()
    {
        // The base members still exist here, so handlers can look up mixers and variables. The
        // derived back end is already destroyed, so virtual calls no longer reach its overrides.
        destroyedSignal.emit();
    }

    std::shared_ptr<ISoundCueWaveListToPlayEntry> ISound::CreateCueWaveListEntry(const XML::Node& node)
    {
        return std::make_shared<ISoundCueWaveListToPlayEntry>(node);
    }

    std::weak_ptr<ISoundPlayAble> ISound::CreatePlayAble(const std::wstring& name, const float& delay,
                                                         void* waveReserved, const float* position, void* reserved)
    {
        // A cue wins over a wave of the same name. The local pointer ends on return, so the result
        // stays valid only if the back end itself owns the playable.
        if (std::shared_ptr<ISoundCue> cue = CreateCue(name, delay, position, reserved).lock())
            return cue;
        return CreateWave(name, delay, waveReserved, reserved).lock();
    }

    std::weak_ptr<IGlobalSoundVariable> ISound::GetGlobalVariable(const std::wstring& name) const
    {
        return globalVariables.Get(name);
    }

    std::weak_ptr<ICueSoundVariable> ISound::GetCueVariable(const std::wstring& name) const
    {
        return cueVariables.Get(name);
    }

    std::shared_ptr<ISoundMixer> ISound::GetMixer(const std::wstring& name) const
    {
        const auto found = mixers.find(name);
        return found == mixers.end() ? nullptr : found->second;
    }

    void ISound::LoadMixer(const XML::Node& root)
    {
        for (const XML::Node* child : root.GetChildren(L"MIXER", false))
        {
            auto mixer = std::make_shared<ISoundMixer>(*child, this);
            // std::move is only a cast here; the pointer is emptied inside the assignment, after
            // GetName has supplied the key.
            mixers[mixer->GetName()] = std::move(mixer);
        }
    }

    void ISound::LoadGlobalVariable(const XML::Node& root)
    {
        for (const XML::Node* child : root.GetChildren(L"GLOBAL_VARIABLE", false))
        {
            auto variable = std::make_shared<IGlobalSoundVariable>(this);
            // The variable is constructed without a name, so it is loaded before it enters a
            // registry that is searched by name.
            variable->Load(*child);
            globalVariables.Add(std::move(variable));
        }
    }

    void ISound::LoadCueVariable(const XML::Node& root)
    {
        for (const XML::Node* child : root.GetChildren(L"CUE_VARIABLE", false))
        {
            auto variable = std::make_shared<ICueSoundVariableDefault>(this);
            variable->Load(*child);
            cueVariables.Add(std::move(variable));
        }
    }

    void ISound::UpdateGlobalVariables(const float& elapsedSeconds)
    {
        for (const std::shared_ptr<IGlobalSoundVariable>& variable : globalVariables.GetAll())
            variable->Advance(elapsedSeconds);
    }

    void ISound::ReapplyMixers(const std::wstring& variableName)
    {
        // A set, because one cue may match several mixers, while a single ApplyMixers call already
        // runs all of its mixers.
        std::set<std::shared_ptr<ISoundCue>> affected;
        std::vector<std::shared_ptr<ISoundPlayAble>> playables;
        bool fetched = false;
        for (const auto& [mixerName, mixer] : mixers)
        {
            if (!mixer->ReadsVariable(variableName))
                continue;
            // The playables are fetched at most once, and not at all when no mixer reads the
            // variable.
            if (!fetched)
            {
                playables = GetAllPlayAbles();
                fetched = true;
            }
            for (const std::shared_ptr<ISoundPlayAble>& playable : playables)
            {
                // Only cues belong in the list; anything else has no mixers to re-apply.
                std::shared_ptr<ISoundCue> cue = std::dynamic_pointer_cast<ISoundCue>(playable);
                // This match uses the mixer's prefabNames, but ApplyMixers follows the prefab's
                // mixerNames. A prefab has to appear in both for the mixer to act on its cues.
                if (cue && cue->prefab && mixer->prefabNames.count(cue->prefab->GetName()) != 0)
                    affected.insert(std::move(cue));
            }
        }
        for (const std::shared_ptr<ISoundCue>& cue : affected)
            ApplyMixers(cue);
    }

    void ISound::ApplyMixers(const std::shared_ptr<ISoundCue>& cue)
    {
        if (!cue)
            return;
        // Mixing starts from these neutral values, not from the cue's current ones, so repeated
        // calls don't accumulate. A cue without a prefab receives them unchanged.
        float volume = 1.0f;
        float pitch = 0.0f;
        if (cue->prefab)
        {
            for (const std::wstring& mixerName : cue->prefab->mixerNames)
            {
                // A name with no loaded mixer is skipped.
                if (const std::shared_ptr<ISoundMixer> mixer = GetMixer(mixerName))
                    mixer->Evaluate(volume, pitch, cue);
            }
        }
        cue->SetVolumeAndPitch(volume, pitch);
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
        // Both volumes are read before either is set, so the shift rests on the old pair.
        const float sound = GetSoundVolume();
        const float music = GetMusicVolume();
        if (setBoth)
        {
            SetSoundVolume(volume);
            SetMusicVolume(volume);
            return;
        }
        // Shifting both equally keeps their difference: sound 0.4 and music 0.8 average 0.6, so a
        // volume of 0.5 shifts by -0.1 to 0.3 and 0.7.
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
