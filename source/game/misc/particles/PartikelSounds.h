#pragma once

#include "engine/engine/core/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Misc
{
    class PartikelManager;

    // The sounds a particle plays when it starts, emits or dies: a few names, of which a number
    // are played at random.
    class PartikelSounds : public Engine::NamedObject
    {
    public:
        explicit PartikelSounds(PartikelManager* manager) : manager(manager) {}
        PartikelSounds(const PartikelSounds& other) = default;
        PartikelSounds& operator=(const PartikelSounds&) = delete;
        ~PartikelSounds() override = default;

        PartikelSounds* Clone() const override { return new PartikelSounds(*this); }
        using NamedObject::Save;
        // NAME; PREFAB (a sound prefab of the manager, whose names and play count replace these);
        // then the value of every attribute is a sound name, the settings' texts included;
        // PLAY_COUNT.
        void Load(const Engine::XML::Node& node) override;
        // Up to play count of the names, in a random order, each fire and forget; a name that
        // is no sound is heard as nothing.
        void Play() const;

        std::vector<std::wstring> soundNames;
        uint32_t playCount = 1;
        PartikelManager* manager;
        // Names handed to the sound plug-in so far (also without one): what the particles asked
        // to hear.
        mutable uint32_t playedCount = 0;
    };
}
