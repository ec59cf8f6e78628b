#pragma once

#include "engine/sound/ISound.h"
#include "engine/sound/SoundManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <AL/alc.h>

namespace Engine
{
    class MyEngine;
    class UnitLog;
}

namespace OpenAL
{
    class OALWavebank;

    // The back end's log: category "SOUND", "Logs\OALSound.log".
    const Engine::UnitLog& SoundLog();

    // The back end's entry among the sound settings; it keeps nothing of its own.
    class OALSoundParams : public Engine::ISoundParams
    {
    public:
        OALSoundParams() : ISoundParams(L"OALSoundParams") {}
    };

    // The sound plug-in on OpenAL: the default device, the wave banks of the OPENAL_PARAMS
    // section, and the listener; the sound and music volumes and the window focus reach the
    // mixers as global variables.
    class OALSound : public Engine::ISound
    {
    public:
        OALSound(Engine::MyEngine* engine, Engine::SoundBaseParams* params);
        ~OALSound() override;

        // Opens the device once and reads the sound definition document.
        bool Init() override;
        uint64_t GetBufferBytes() const override;
        // An OPENAL_PARAMS element.
        bool load(const Engine::XML::Node& node);
        void Update(const float& elapsedSeconds) override;

        std::shared_ptr<Engine::ISoundCueWaveListToPlayEntry> CreateCueWaveListEntry(
            const Engine::XML::Node& node) override;
        void SetListener(const Engine::SoundListener& newListener) override;
        std::weak_ptr<Engine::ISoundCue> CreateCue(const std::wstring& name, const float& delay,
                                                   const float* position = nullptr, void* reserved = nullptr) override;
        std::weak_ptr<Engine::IWave> CreateWave(const std::wstring& name, const float& delay,
                                                void* waveReserved = nullptr, void* reserved = nullptr) override;
        void SetSoundVolume(const float& volume) override;
        void SetMusicVolume(const float& volume) override;
        void PauseAll() override;
        void ResumeAll() override;
        void SetFocus(const bool& focused) override;
        std::vector<std::shared_ptr<Engine::ISoundPlayAble>> GetAllPlayAbles() override;

        // The bank of exactly that name, or null.
        std::shared_ptr<OALWavebank> GetWavebank(const std::wstring& name) const;
        std::shared_ptr<OALWavebank> GetDefaultWavebank() const { return defaultBank; }
        const std::map<std::wstring, std::shared_ptr<OALWavebank>>& GetWavebanks() const { return banks; }
        const Engine::SoundListener& GetDefault3DState() const { return default3D; }
        bool IsInitialised() const { return context != nullptr; }
        // Position, at, up and velocity as the next update hands them to OpenAL.
        const float* GetListenerCache() const { return listenerCache; }

    private:
        void SetVariableAtOnce(const std::wstring& name, float value);
        // The default bank first, then the others in name order; the first that makes one wins.
        template <typename T, typename Create>
        std::shared_ptr<T> AskBanks(Create create) const;

        Engine::MyEngine* engine;
        ALCcontext* context = nullptr;
        ALCdevice* device = nullptr;
        float listenerCache[12] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
        Engine::SoundListener default3D;
        std::map<std::wstring, std::shared_ptr<OALWavebank>> banks;
        std::shared_ptr<OALWavebank> defaultBank;
        std::shared_ptr<OALSoundParams> paramObject;
        std::wstring focusVariable = L"SOUND_FOCUS";
        std::wstring soundVolumeVariable = L"SOUND_VOLUME";
        std::wstring musicVolumeVariable = L"MUSIC_VOLUME";
    };
}
