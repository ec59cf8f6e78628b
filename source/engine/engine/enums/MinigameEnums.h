#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of the minigames: results, connections, spline channels, states.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Minigames
{
    // In files: UNLOCK_ON_, ACHIVE_ON_ and TUTORIAL_ON_ followed by the name.
    ENGINE_REFLECTED_ENUM(GameResult, Plain, SUCCESS, FAIL, SKIP, CANCEL ,END);

    // In files: CONNECT_TO.
    ENGINE_REFLECTED_ENUM(ConnectTo, Plain, DRAW = 1, ACTION_START = 2, ACTION_START_DBL = 4,ACTION_STOP = 8,ACTION_MOVE = 16,ACTION_HOLD = 32, CLICK = 64, DBLCLICK = 128);
}

namespace Misc
{
    // In files: DATA.
    ENGINE_REFLECTED_ENUM(SplineChannel, ShortNames, POSITION_X = 1,POSITION_Y = 2,POSITION_Z = 4, POSITION = 7, DIRECTION_X = 8,DIRECTION_Y = 16,DIRECTION_Z = 32, DIRECTION = 56, NORMAL_X = 64,NORMAL_Y = 128,NORMAL_Z = 256, NORMAL = 448, BINORMAL_X = 512,BINORMAL_Y = 1024,BINORMAL_Z = 2048, BINORMAL = 3584, USERDATA_X = 4096,USERDATA_Y= 8192, USERDATA_Z = 16384,USERDATA = 28672);
}

namespace Minigames
{
    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(MinigameState, Plain, STARTING, PLAYING, ENDED, OFF);
}
