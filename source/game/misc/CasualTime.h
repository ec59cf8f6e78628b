#pragma once

namespace Misc
{
    // How much longer casual mode lets the player take over a timed goal: the game-style file's
    // CASUAL_TIME_MULTIPLIER once the application has read it.
    extern float CasualTimeMultiplier;
}
