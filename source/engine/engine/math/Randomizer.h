#pragma once

#include <cstdint>

namespace Engine::MyMath
{
    // A source of raw 32-bit random values with range helpers scaled by the largest raw value.
    class Randomizer
    {
    public:
        explicit Randomizer(std::uint32_t maxRaw);
        virtual ~Randomizer() = default;

        virtual void Seed(const std::uint32_t& seed) = 0;
        virtual std::uint32_t Next() = 0;

        // Between a and b, both ends possible; equal bounds return a without drawing.
        float GetFloat(const float& a, const float& b);
        // From a towards b: a possible, b never, so (0, n) gives 0..n-1 and (n, 0) gives 1..n.
        // Equal bounds return a without drawing.
        std::uint32_t GetUInt(const std::uint32_t& a, const std::uint32_t& b);

        std::uint32_t GetMaxRaw() const { return maxRaw; }

    protected:
        std::uint32_t maxRaw;
    };

    // Marsaglia's KISS: a congruential generator, a 13/17/5 xorshift and a multiply-with-carry
    // with a 64-bit product, summed. Without a Seed call all four words start at 0, so only the
    // congruential part moves and every run of the program sees the same sequence.
    class RandomizerKISS : public Randomizer
    {
    public:
        explicit RandomizerKISS(std::uint32_t maxRaw = 0xFFFFFFFFu);

        void Seed(const std::uint32_t& seed) override;
        std::uint32_t Next() override;

        // The generator of the polygon helpers; every other unit that draws keeps its own.
        static RandomizerKISS& GetInstance();

    private:
        std::uint32_t x = 0; // congruential
        std::uint32_t y = 0; // xorshift
        std::uint32_t z = 0; // multiply-with-carry, low word
        std::uint32_t c = 0; // multiply-with-carry, carry
    };
}
