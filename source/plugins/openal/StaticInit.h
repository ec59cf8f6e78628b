#pragma once

#include <memory>

namespace Engine
{
    class MyEngine;
    class SoundManager;
}

namespace OpenAL
{
    class OALSound;

    // Installs the OpenAL sound in the engine's sound manager for as long as it lives, made with
    // the engine and the sound manager's settings.
    class StaticInitClass
    {
    public:
        explicit StaticInitClass(Engine::MyEngine* engine);
        ~StaticInitClass();

        StaticInitClass(const StaticInitClass&) = delete;
        StaticInitClass& operator=(const StaticInitClass&) = delete;

        const std::shared_ptr<OALSound>& GetSound() const { return sound; }

    private:
        Engine::SoundManager* manager;
        std::shared_ptr<OALSound> sound;
    };
}
