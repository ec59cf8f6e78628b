#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of sound and music: mixer controls and operations.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Engine
{
    // In files: CONTROLS.
    ENGINE_REFLECTED_ENUM(SoundControl, Plain, VOLUME, PITCH);
    using SoundMixerTarget = SoundControl; // the same enumeration under the name parts of the code know it by

    // In files: OPERATION.
    ENGINE_REFLECTED_ENUM(MixOperation, Plain, DEFAULT,ADD,MULTIPLY,MINIMIZE,MAXIMIZE,SET);
    using SoundMixerOperation = MixOperation; // the same enumeration under the name parts of the code know it by
}
