#pragma once

#include "engine/engine/math/Randomizer.h"

namespace Mahjongg
{
    // The one generator of the mahjong rules, shared by tiles and levels: made on first use and
    // never seeded, so deals and animations repeat from one program start to the next.
    Engine::MyMath::RandomizerKISS& LevelRandom();
    // Back to the never-seeded state, for tests that expect the sequence from its start.
    void ResetLevelRandom();
}
