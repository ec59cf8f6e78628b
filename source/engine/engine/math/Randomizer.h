#pragma once

#include <algorithm>
#include <cstdint>

namespace Engine::MyMath
{
    // A source of raw 32-bit random values with range helpers scaled by the largest raw value.
    class Randomizer
    {
    public:
        explicit constexpr Randomizer(std::uint32_t maxRaw) : maxRaw(maxRaw) {}
        virtual ~Randomizer() = default;

        virtual void Seed(const std::uint32_t& seed) = 0;
        virtual std::uint32_t Next() = 0;

        // Between a and b, both ends possible; equal bounds return a without drawing.
        float GetFloat(const float& a, const float& b);
        // From a towards b: a possible, b never, so (0, n) gives 0..n-1 and (n, 0) gives 1..n.
        // Equal bounds return a without drawing.
        std::uint32_t GetUInt(const std::uint32_t& a, const std::uint32_t& b);

        std::uint32_t GetMaxRaw() const { return maxRaw; }

        // GetFloat's value for the raw value drawn, a and b apart: for a caller that draws
        // without the virtual call and must land on the same value.
        static float ScaleRaw(const std::uint32_t& raw, const std::uint32_t& maxRaw, const float& a, const float& b)
        {
            const float lo = std::min(a, b);
            const float hi = std::max(a, b);
            // Raw 0 gives lo and the largest raw value gives hi (up to float rounding).
            const auto scaled = static_cast<float>(static_cast<double>(raw));
            const auto max = static_cast<float>(static_cast<double>(maxRaw));
            return lo + scaled / (max / (hi - lo));
        }

    protected:
        std::uint32_t maxRaw;
    };

    // Marsaglia's KISS: a congruential generator, a 13/17/5 xorshift and a multiply-with-carry
    // with a 64-bit product, summed. Without a Seed call all four words start at 0, so only the
    // congruential part moves and every run of the program sees the same sequence.
    // Final and inline, so that a caller holding the generator by its own type draws without a
    // call: the particles take thousands of values a frame.
    class RandomizerKISS final : public Randomizer
    {
    public:
        explicit constexpr RandomizerKISS(std::uint32_t maxRaw = 0xFFFFFFFFu) : Randomizer(maxRaw) {}

        void Seed(const std::uint32_t& seed) override;
        std::uint32_t Next() override
        {
            x = 69069u * x + 12345u;

            y ^= y << 13;
            y ^= y >> 17;
            y ^= y << 5;

            const std::uint64_t t = 698769069ull * z + c;
            z = static_cast<std::uint32_t>(t);
            c = static_cast<std::uint32_t>(t >> 32);

            return x + y + z;
        }
        // GetFloat without the virtual call.
        [[gnu::always_inline]] float DrawFloat(const float& a, const float& b)
        {
            return a == b ? a : ScaleRaw(Next(), maxRaw, a, b);
        }

        // The generator of the polygon helpers; every other unit that draws keeps its own.
        static RandomizerKISS& GetInstance();

    private:
        std::uint32_t x = 0; // congruential
        std::uint32_t y = 0; // xorshift
        std::uint32_t z = 0; // multiply-with-carry, low word
        std::uint32_t c = 0; // multiply-with-carry, carry
    };
}
