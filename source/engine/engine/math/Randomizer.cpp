#include "engine/engine/math/Randomizer.h"

#include <algorithm>

namespace Engine::MyMath
{
    float Randomizer::GetFloat(const float& a, const float& b)
    {
        if (a == b)
            return a;
        return ScaleRaw(Next(), maxRaw, a, b);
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

    void RandomizerKISS::Seed(const std::uint32_t& seed)
    {
        x = seed != 0 ? seed : 1;
        y = 362436000u;
        z = 521288629u;
        c = 7654321u;
    }

    RandomizerKISS& RandomizerKISS::GetInstance()
    {
        static RandomizerKISS instance(0xFFFFFFFFu);
        return instance;
    }
}
