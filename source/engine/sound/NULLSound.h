#pragma once

#include "engine/sound/ISound.h"
#include "engine/sound/SoundCue.h"

namespace Engine
{
    class MyEngine;
}

namespace NullS
{
    // A wave that plays nothing and always succeeds.
    class NULLWave : public Engine::IWave
    {
    public:
        NULLWave() : IWave(L"NULLWave") {}

    protected:
        void pauseImpl(const bool&) override {}
        bool stopImpl() override { return true; }
        bool playImpl() override { return true; }
        void setVolumeImpl(const float&) override {}
        void setPitchImpl(const float&) override {}
    };

    // A cue without waves.
    class NULLSoundCue : public Engine::ISoundCue
    {
    public:
        using ISoundCue::ISoundCue;

        void SetVariable(const float&, const std::wstring&) override {}
        void SetPosition(const float*) override {}
        bool ChooseWave() override { return false; }

    protected:
        void pauseImpl(const bool&) override {}
        bool stopImpl() override { return true; }
        bool playImpl() override { return true; }
    };

    // The silent plug-in the sound manager installs at once, so that a plug-in is always there.
    // Its cues and waves are gone by the time the caller gets the handle: an expired handle
    // means nothing to play.
    class NULLSound : public Engine::ISound
    {
    public:
        NULLSound(Engine::MyEngine* engine, Engine::SoundBaseParams* params);

        void Update(const float&) override {}
        bool Init() override { return true; }
        std::weak_ptr<Engine::ISoundCue> CreateCue(const std::wstring& name, const float& delay, const float* position,
                                                   void* reserved) override;
        std::weak_ptr<Engine::IWave> CreateWave(const std::wstring& name, const float& delay, void* waveReserved,
                                                void* reserved) override;
        std::vector<std::shared_ptr<Engine::ISoundPlayAble>> GetAllPlayAbles() override { return {}; }
        void PauseAll() override {}
        void ResumeAll() override {}
        void SetFocus(const bool&) override {}

    private:
        // No wave lists, no mixers, one pass.
        Engine::ISoundCuePrefab defaultPrefab;
    };
}
