#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Engine::MyMath
{
    class RandomizerKISS;
}

namespace Solitaire
{
    // The generator of the deck's card turns and of the draws after the deal: created on first use
    // and never seeded, so a game number deals the same cards but not the same turns later in a run.
    Engine::MyMath::RandomizerKISS& DeckRandom();

    // The deal's random numbers: one generator for the process, seeded with the game's seed, whose
    // sequence is fixed so that a game number always gives the same deal on every system:
    // s = s * 214013 + 2531011 mod 2^32, a draw being bits 16 to 30 of s.
    class DealRandom
    {
    public:
        static constexpr uint32_t kLargestDraw = 0x7FFF;

        static DealRandom& Get();

        void Seed(const uint32_t& seed) { state = seed; }
        // 0 to 32767.
        uint32_t Draw()
        {
            state = state * 214013u + 2531011u;
            return (state >> 16) & kLargestDraw;
        }
        // Uniform from 0 to k - 1 (0 for k of 0 or 1): draws are joined 15 bits at a time until they
        // cover k - 1, and a value from the uneven top of their range is drawn again.
        uint32_t Below(const uint32_t& k);

        // Exchanges element i with element Below(i + 1), for i from 1 on.
        template <typename T>
        void Shuffle(std::vector<T>& items)
        {
            for (size_t i = 1; i < items.size(); ++i)
                std::swap(items[i], items[Below(static_cast<uint32_t>(i + 1))]);
        }

    private:
        uint32_t state = 1;
    };
}
