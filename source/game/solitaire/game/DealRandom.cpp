/*
 * Holds the process-wide deal generator and turns its 15-bit draws into evenly spread numbers
 * below a bound.
 */
#include "game/solitaire/game/DealRandom.h"

namespace Solitaire
{
    DealRandom& DealRandom::Get()
    {
        static DealRandom random;
        return random;
    }

    uint32_t DealRandom::Below(const uint32_t& k)
    {
        if (k <= 1)
            return 0;
        for (;;)
        {
            uint64_t value = Draw();
            uint64_t largest = kLargestDraw;
            while (largest < k - 1)
            {
                value = (value << 15) | Draw();
                largest = (largest << 15) | kLargestDraw;
            }
            // For k = 10 one draw is enough: 32767 / 10 is 3276, so 32760 to 32767 are drawn
            // again.
            if (value / k < largest / k || largest % k == k - 1)
                return static_cast<uint32_t>(value % k);
        }
    }
}
