#pragma once

#include "engine/engine/math/Randomizer.h"

namespace Engine
{
    // The generator of every random choice of sprite animations (speeds, start steps, repetition
    // counts). It is never seeded, so every run of the program draws the same sequence.
    MyMath::RandomizerKISS& AnimationRandom();
}
