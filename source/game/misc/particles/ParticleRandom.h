#pragma once

#include "engine/engine/math/Randomizer.h"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace Misc
{
    namespace ParticleRandomDetail
    {
        // Constant-initialized: there is no first use to check for on every draw.
        inline constinit Engine::MyMath::RandomizerKISS generator;
    }

    // The particles' own source of random values: one KISS generator, never seeded, so every
    // program start replays the same particle draws. Nothing outside the particles draws from it.
    // Inline and by its own type: a step draws without a call.
    inline Engine::MyMath::RandomizerKISS& PartikelRandom()
    {
        return ParticleRandomDetail::generator;
    }

    // Puts the generator back into its unseeded state, as at program start; a test that compares
    // two runs of draws starts each run with it.
    void ResetPartikelRandom();

    // A value in [0, 1], both ends possible.
    inline float PartikelUnitDraw()
    {
        return PartikelRandom().DrawFloat(0.0f, 1.0f);
    }

    // The raw value divided by the largest raw value: also in [0, 1], computed in double so that
    // the largest raw value gives exactly 1.
    float PartikelUnitRaw();

    inline float Lerp(const float& a, const float& b, const float& u)
    {
        // A range of one value draws that value: the weighted sum can land an ulp beside it.
        if (a == b)
            return a;
        return (1.0f - u) * a + u * b;
    }

    // A uniform permutation drawn with the C library's rand(), as the particles shuffle their
    // spawn parameters and names.
    template <typename T>
    void ShuffleWithRand(std::vector<T>& items)
    {
        for (size_t i = items.size(); i > 1; --i)
        {
            const size_t j = static_cast<size_t>(std::rand()) % i;
            std::swap(items[i - 1], items[j]);
        }
    }
}
