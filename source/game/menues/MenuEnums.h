#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of menus: goal delays, goal setting, GUI event flags.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Menues
{
    // In files: DELAY_TYPE.
    ENGINE_REFLECTED_ENUM(DelayType, Plain, NO_WAIT,CHILDS_STARTED,CHILDS_FINISHED,PARENT_STARTED,PARENT_FINISHED);
    using MenuDelayType = DelayType; // the same enumeration under the name parts of the code know it by

    // In files: SET_GOAL_TYPE.
    ENGINE_REFLECTED_ENUM(SetGoalType, Plain, SET_NOW_IF_POSSIBLE, SET_LATER,FORCE_SET_LATER);

    ENGINE_REFLECTED_ENUM(GUIEventFlags, Plain, NONE = 0, GUI_ACTION1 = 1, GUI_ACTION1_DBL = 2, GUI_ACTION2 = 4, GUI_ACTION2_DBL = 8, GUI_FOCUS = 16, INPUT_CONTROL = 32, GUI_TEXT_CHANGED = 64);
    using MenuTriggerMode = GUIEventFlags; // the same enumeration under the name parts of the code know it by
}
