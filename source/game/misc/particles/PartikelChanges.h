#pragma once

#include "game/misc/particles/ParticleEnums.h"

namespace Misc
{
    // The change records of a particle with their channels, in the order of their draws.
    template <typename Particle, typename Visit>
    void ForEachPartikelChange(Particle& particle, const Visit& visit)
    {
        visit(particle.forceChange, PartikelChannel::FORCE);
        visit(particle.accelerationChange, PartikelChannel::ACCELERATION);
        visit(particle.speedChange, PartikelChannel::SPEED);
        visit(particle.sizeChange, PartikelChannel::SIZE);
        visit(particle.positionChange, PartikelChannel::POSITION);
        visit(particle.colorChange, PartikelChannel::COLOR);
        visit(particle.rotationChange, PartikelChannel::ROTATION);
        visit(particle.rotationSpeedChange, PartikelChannel::ROTATION_SPEED);
    }
}
