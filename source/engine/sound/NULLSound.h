#pragma once

#include "engine/sound/ISound.h"

namespace Engine
{
    class MyEngine;
}

namespace NullS
{
    // The silent plug-in the sound manager installs at once, so that a plug-in is always there.
    class NULLSound : public Engine::ISound
    {
    public:
        NULLSound(Engine::MyEngine* engine, Engine::SoundBaseParams* params);

        void Update(const float&) override {}
        bool Init() override { return true; }
        void PauseAll() override {}
        void ResumeAll() override {}
        void SetFocus(const bool&) override {}
    };
}
