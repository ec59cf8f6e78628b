#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of 2D animation: play modes, free-form deformation, animation conditions and effects.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Engine
{
    // In files: PLAY_MODE, PLAY_TYPE.
    ENGINE_REFLECTED_ENUM(AnimPlayMode, Plain, ONCE = 0, LOOP = 1,FORWARD_BACKWARD = 2,WITH_CARRY_OVER = 4);
    namespace AnimatedMesh2D
    {
        using PlayType = AnimPlayMode;
    }

    namespace AnimatedMesh2D
    {
        using PlayType = AnimPlayMode;
    }

    // In files: INTERPOL_MODE.
    // Engine::FFD adopts it as its nested InterpolMode.
    ENGINE_REFLECTED_ENUM(FFDInterpolMode, Plain, DEFAULT = 0,LINEAR = 1,CATMULL = 2);

    // In files: TYPE.
    // Engine::FFD_Spring adopts it as its nested SpringType.
    ENGINE_REFLECTED_ENUM(FFDMoveMode, Plain, NONE = 0,POINT = 1,NEXT_X = 2,NEXT_Y = 4,DIAGONAL = 8);

    // In files: CONDITION.
    ENGINE_REFLECTED_ENUM(AnimCondition, Plain, ON_INST_PLAY = 1, ON_INST_STOP = 2, ON_INST_LOOP = 4, ON_INST_LOOP_REACHED = 8, ON_INST_TIME = 16, ON_INST_TIME_REACHED = 32, ON_INST = 63, ON_LOOP = 64, ON_LOOP_REACHED = 128, ON_TIME = 256, ON_TIME_REACHED = 512);

    // In files: EFFECT.
    ENGINE_REFLECTED_ENUM(AnimEffect, Plain, PLAY_INST = 1, STOP_INST = 2, REWIND_INST = 4, SET_SPEED_INST = 8, REMOVE_INST = 16, ADD_INST = 32, PLAY_ADD_INST = 33, STOP_REMOVE_INST = 20, SET_PARAMS_INST = 64, SET_TIME = 128, INC_LOOP = 256);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(AlignFlags, Plain, LEFT = 1,RIGHT = 2,CENTER = 4,TOP = 8,BOTTOM = 16,VCENTER = 32);
}
