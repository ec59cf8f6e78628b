#pragma once

#include "engine/engine/time/Timer.h"
#include "game/misc/particles/Partikel.h"
#include "game/misc/particles/PartikelManager.h"
#include "game/misc/particles/PartikelSpawnInfo.h"

#include "ParticleFixtures.h"

#include <functional>
#include <memory>
#include <string>

namespace ParticleTests
{
    // One frame of a hand-driven clock.
    inline void Frame(Misc::PartikelManager& manager, double seconds)
    {
        const Engine::TimeMeasure measure(seconds, 0.0);
        manager.Update(measure);
    }

    // One step of a particle by hand.
    inline void Step(Misc::Partikel& particle, double seconds)
    {
        const Engine::TimeMeasure measure(seconds, 0.0);
        particle.Update(measure);
    }

    // A particle of the manager with constant start values, set up by the caller before it
    // starts.
    inline std::shared_ptr<Misc::Partikel> Started(Misc::PartikelManager& manager,
                                                   const std::function<void(Misc::Partikel&)>& setUp = nullptr,
                                                   const Misc::PartikelSpawnInfo& info = Misc::PartikelSpawnInfo())
    {
        auto particle = std::make_shared<Misc::Partikel>(&manager);
        if (setUp)
            setUp(*particle);
        particle->Start(info);
        return particle;
    }

    inline Misc::RandomVector Constant(float x, float y)
    {
        return Misc::RandomVector::Box({x, y}, {x, y}, true);
    }
}
