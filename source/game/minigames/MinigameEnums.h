#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of the minigames: results, connections, states.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Minigames
{
    // In files: UNLOCK_ON_, ACHIVE_ON_ and TUTORIAL_ON_ followed by the name.
    ENGINE_REFLECTED_ENUM(GameResult, Plain, SUCCESS, FAIL, SKIP, CANCEL ,END);

    // In files: CONNECT_TO.
    ENGINE_REFLECTED_ENUM(ConnectTo, Plain, DRAW = 1, ACTION_START = 2, ACTION_START_DBL = 4,ACTION_STOP = 8,ACTION_MOVE = 16,ACTION_HOLD = 32, CLICK = 64, DBLCLICK = 128);

    // Code only: no file carries these names.
    ENGINE_REFLECTED_ENUM(MinigameState, Plain, STARTING, PLAYING, ENDED, OFF);
}
