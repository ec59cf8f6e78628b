#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of particles: sound events and channels.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Misc
{
    ENGINE_REFLECTED_ENUM(PartikelSoundEvent, Plain, ON_INIT, ON_SPAWN, ON_KILL, END);

    ENGINE_REFLECTED_ENUM(PartikelChannel, Plain, FORCE = 1, ACCELERATION = 2, SPEED = 4, POSITION = 8, SIZE = 16, ROTATION = 32, ROTATION_SPEED = 64, MASS = 128, DAMPING = 256, RESTITUTION = 512, SPLINE_FORCE = 1024, ROTATION_CENTER = 2048, COLOR = 4096, LIFETIME = 8192, PPS = 16384, PARTICELS = 32768, MAXSPEED = 65536);
}
