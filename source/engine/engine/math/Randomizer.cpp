#include "engine/engine/math/Randomizer.h"

#include <algorithm>

namespace Engine::MyMath
{
    Randomizer::Randomizer(std::uint32_t maxRaw) : maxRaw(maxRaw)
    {
    }

    float Randomizer::GetFloat(const float& a, const float& b)
    {
        if (a == b)
            return a;
        const float lo = std::min(a, b);
        const float hi = std::max(a, b);
        // Raw 0 gives lo and the largest raw value gives hi (up to float rounding).
        const auto raw = static_cast<float>(static_cast<double>(Next()));
        const auto max = static_cast<float>(static_cast<double>(maxRaw));
        return lo + raw / (max / (hi - lo));
    }

    std::uint32_t Randomizer::GetUInt(const std::uint32_t& a, const std::uint32_t& b)
    {
        if (a == b)
            return a;
        const std::uint32_t distance = a < b ? b - a : a - b;
        const std::uint32_t base = a < b ? a : b;
        // Beyond 65535 apart the scaled draw can pass the far bound (and with a small maxRaw the
        // step could be 0): keep the step at least 1 and draw again until the value is in range.
        const std::uint32_t step = std::max<std::uint32_t>(maxRaw / distance, 1);
        for (;;)
        {
            const std::uint64_t offset = Next() / step;
            if (offset > distance)
                continue;
            const auto value = static_cast<std::uint32_t>(base + offset);
            if (value != b)
                return value;
        }
    }

    RandomizerKISS::RandomizerKISS(std::uint32_t maxRaw) : Randomizer(maxRaw)
    {
    }

    void RandomizerKISS::Seed(const std::uint32_t& seed)
    {
        x = seed != 0 ? seed : 1;
        y = 362436000u;
        z = 521288629u;
        c = 7654321u;
    }

    std::uint32_t RandomizerKISS::Next()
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

    RandomizerKISS& RandomizerKISS::GetInstance()
    {
        static RandomizerKISS instance(0xFFFFFFFFu);
        return instance;
    }
}
