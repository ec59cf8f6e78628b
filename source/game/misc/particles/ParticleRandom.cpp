#include "game/misc/particles/ParticleRandom.h"

namespace Misc
{
    Engine::MyMath::RandomizerKISS& PartikelRandom()
    {
        static Engine::MyMath::RandomizerKISS generator;
        return generator;
    }

    void ResetPartikelRandom()
    {
        PartikelRandom() = Engine::MyMath::RandomizerKISS();
    }

    float PartikelUnitDraw()
    {
        return PartikelRandom().GetFloat(0.0f, 1.0f);
    }

    float PartikelUnitRaw()
    {
        Engine::MyMath::RandomizerKISS& generator = PartikelRandom();
        return static_cast<float>(static_cast<double>(generator.Next()) / static_cast<double>(generator.GetMaxRaw()));
    }
}
