#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of the tutorial.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Tutorial
{
    // Tutorial::TutorialPage adopts it as its nested SizeOptions.
    ENGINE_REFLECTED_ENUM(ChangeFlags, Plain, NONE, CHANGE_POSITION = 1, CHANGE_SIZE = 2, CONTINUOUS_CHECK = 4);
}
