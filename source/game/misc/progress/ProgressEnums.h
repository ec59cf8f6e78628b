#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of progress: unlocks, achievements, map items.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Misc
{
    // In files: TYPE.
    ENGINE_REFLECTED_ENUM(UnlockChangeType, Plain, CHANGE, INC, SET, OR, AND, NOR, NAND);

    // In files: TYPE.
    ENGINE_REFLECTED_ENUM(UnlockCompareType, Plain, UNLOCKED,LOCKED,SAME,GREATER,SMALLER,GREATER_SAME,SMALLER_SAME,OR,AND,NOR,NAND);

    ENGINE_REFLECTED_ENUM(AchiveMedal, Plain, NONE, BRONZE, SILBER, GOLD);

    // In files: TYPE.
    ENGINE_REFLECTED_ENUM(AchivementChangeType, Plain, INC, SET,MAXIMIZE,MINIMIZE);
    using AchiveChangeType = AchivementChangeType; // the same enumeration under the name parts of the code know it by

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(MapItemState, Plain, OFF = 0, LOCKED = 1, UNLOCKED = 2, OTHER = 3);
}
