/*
 * Starts the multiplier at 2, so timed goals get double time.
 */
#include "game/misc/CasualTime.h"

namespace Misc
{
    float CasualTimeMultiplier = 2.0f;
}
