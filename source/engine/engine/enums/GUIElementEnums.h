#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of GUI elements and animators: input flags, inheritance, docking, draw steps, corners.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Engine
{
    // In files: INPUT_FLAGS, FOCUS_FLAGS, INPUT_FOCUS_FLAGS.
    ENGINE_REFLECTED_ENUM(GUIInputFlags, Plain, NORMAL = 0,TO_PARENT = 1,IGNORE_THIS = 2,IGNORE_SUBS = 4);

    // In files: USE and the keys ending in _INHERT.
    ENGINE_REFLECTED_ENUM(GUIInheritMode, Plain, ORG,LAST,ACTUAL,NAME);

    // The four picture sets of a window state.

    // In files: DOCK_TYPE.
    ENGINE_REFLECTED_ENUM(GUIDockType, Plain, NONE,LEFT,RIGHT,TOP,BOTTOM,FILL);

    // In files: TEXT_SCALE_MODE.
    ENGINE_REFLECTED_ENUM(GUITextScaleMode, Plain, NONE, X, Y, MINIMUM, MAXIMUM, AVERAGE, SEPARATE,FIT);

    // In files: DRAW_STEPS, DRAW_ON_TYPE, DRAW_ON_STEP, ON_DRAW_STEP, ON_DRAW_STEP_START, ON_DRAW_STEP_END.
    ENGINE_REFLECTED_ENUM(GUIDrawStep, Plain, PRE_WINDOW = 1, WINDOW = 2, POST_WINDOW = 4, ALL_WINDOW = 7, PRE_BACKGROUND = 8, BACKGROUND = 16, POST_BACKGROUND = 32, ALL_BACKGROUND = 56, PRE_TEXTS = 64, TEXTS = 128, POST_TEXTS = 256, ALL_TEXTS = 448, PRE_SUBWINDOWS = 512, SUBWINDOWS = 1024, POST_SUBWINDOWS = 2048, ALL_SUBWINDOWS = 3584, ALL = 4095);

    // In files: SOUND_ON_ followed by the name.
    ENGINE_REFLECTED_ENUM(GUISoundEvent, Plain, VISIBLE,MOVE,CLICK_ACTION1,CLICK_ACTION2,ENDE);

    ENGINE_REFLECTED_ENUM(GUICorners, Plain, TL = 1, TR = 2, BL = 4, BR = 8, T = 3, B = 12, L = 5, R = 10, ALL = 15);
    using QuadCorner = GUICorners; // the same enumeration under the name parts of the code know it by

    // In files: DELAY_DEL_TYPE.
    ENGINE_REFLECTED_ENUM(GUIDelayDelType, Plain, NONE, DEL_BEFORE = 1, DEL_AFTER = 2, DEL_ALL = 3);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(GUIColorFlags, Plain, USE_COLOR_VALUE = 1, USE_ALPHA_VALUE = 2, R = 4, G = 8, B = 16, A = 32, ONE = 64);
}
