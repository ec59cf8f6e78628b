/*
 * Resets the particles' shared generator by assigning a newly constructed one, and scales its raw
 * draws to the unit interval.
 */
#include "game/misc/particles/ParticleRandom.h"

namespace Misc
{
    void ResetPartikelRandom()
    {
        PartikelRandom() = Engine::MyMath::RandomizerKISS();
    }

    float PartikelUnitRaw()
    {
        Engine::MyMath::RandomizerKISS& generator = PartikelRandom();
        return static_cast<float>(static_cast<double>(generator.Next()) / static_cast<double>(generator.GetMaxRaw()));
    }
}
