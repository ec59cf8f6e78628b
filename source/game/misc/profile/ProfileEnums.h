#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of player statistics.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Misc
{
    ENGINE_REFLECTED_ENUM(StatistikChangeType, Plain, NONE, INCREMENT, SET, SET_INC_PARENT, MAXIMIZE, MINIMIZE, ACCUM_SUBS, MAXIMIZE_SUBS, MINIMIZE_SUBS);
}
