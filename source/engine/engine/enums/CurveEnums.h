#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of curves: how a spline interpolates, and which data channels a point
// carries. Files use exactly these words; the blanks carry no meaning.

namespace Misc
{
    // In files: INTERPOL_TYPE.
    ENGINE_REFLECTED_ENUM(SplineInterpolType, Plain, NONE, LINEAR, LINEAR_PLUS, CATMULL, CATMULL_PLUS);

    // In files: DATA.
    ENGINE_REFLECTED_ENUM(SplineChannel, ShortNames, POSITION_X = 1,POSITION_Y = 2,POSITION_Z = 4, POSITION = 7, DIRECTION_X = 8,DIRECTION_Y = 16,DIRECTION_Z = 32, DIRECTION = 56, NORMAL_X = 64,NORMAL_Y = 128,NORMAL_Z = 256, NORMAL = 448, BINORMAL_X = 512,BINORMAL_Y = 1024,BINORMAL_Z = 2048, BINORMAL = 3584, USERDATA_X = 4096,USERDATA_Y= 8192, USERDATA_Z = 16384,USERDATA = 28672);
}
