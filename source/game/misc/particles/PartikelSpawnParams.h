#pragma once

#include "engine/engine/core/Object.h"
#include "game/misc/particles/RandomValues.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Misc
{
    class Partikel;

    // When, how many and which children a particle emits during its life, and how they start
    // moving. A prefab of the manager; each started particle uses its own clone, reset with new
    // draws.
    class PartikelSpawnParams : public Engine::NamedObject
    {
    public:
        PartikelSpawnParams();
        // The PARTIKELSPAWNPARAM reader.
        explicit PartikelSpawnParams(const Engine::XML::Node& node);
        // Every field, the spawned count included.
        PartikelSpawnParams(const PartikelSpawnParams& other) = default;
        PartikelSpawnParams& operator=(const PartikelSpawnParams&) = delete;
        ~PartikelSpawnParams() override = default;

        PartikelSpawnParams* Clone() const override { return new PartikelSpawnParams(*this); }
        using NamedObject::Save;
        using NamedObject::Load;

        // New draws of the window, the speed, the spawn count and (when it is drawn) the maximum
        // count; the spawned count stays.
        void Reset();

        // A drawn count as an unsigned 32-bit number: negative and undefined draws give 0, draws
        // of 2^32 and beyond 4294967295.
        static uint32_t ClampCount(float drawn);

        uint32_t spawnCount = 1;
        // Every attribute value of the node, the settings' texts included: texts that name no
        // particle prefab never make a child.
        std::vector<std::wstring> prefabNames;
        float startAt = 0.0f;
        float endAt = 1.0f;
        uint32_t maxCount = 0xFFFFFFFFu;
        bool circle = false;
        bool setSpeed = true;
        // Negative: the start velocity keeps its length.
        float speed = -1.0f;
        bool cancelRest = false;
        bool canSpawn = true;
        bool killSpawnerOnMaxCount = false;
        uint32_t spawnedCount = 0;

        RandomRange spawnCountRange{1.0f, 1.0f};
        RandomRange startAtRange{0.0f, 0.0f};
        RandomRange endAtRange{1.0f, 1.0f};
        bool maxCountDrawn = false;
        RandomRange maxCountRange{4294967296.0f, 4294967296.0f};
        RandomRange speedRange{-1.0f, -1.0f};

        // The particle prefab each of prefabNames stood for (none for a text that names no
        // prefab) while the manager's registry was at resolvedGeneration: children are cloned
        // from these without a lookup by name. Generation 0: not looked up yet.
        std::vector<std::shared_ptr<Partikel>> resolvedPrefabs;
        uint64_t resolvedGeneration = 0;
    };
}
