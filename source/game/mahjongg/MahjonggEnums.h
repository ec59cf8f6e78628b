#pragma once

#include "engine/engine/core/ReflectedEnum.h"

// Reflected enumerations of the mahjong rules: tile kinds, points, mixing, level states and types, stars, goal texts.
// Files, settings and console commands use exactly these words; the blanks carry no meaning.

namespace Mahjongg
{
    // In files: TYP.
    ENGINE_REFLECTED_ENUM(SteinKind, Plain, NORMAL = 0,BONUS = 1,GOAL = 2,LEER = 3,END);

    // In files: POINTS_ followed by the name.
    ENGINE_REFLECTED_ENUM(PointsType, Plain, NORMAL = 0, BONUS = 1, GOAL = 2, AT_START, AT_WIN, AT_LOSE, DOWN_MULT, UNDO, MIX, TIPP, END);

    // In files: MIX_MODE.
    ENGINE_REFLECTED_ENUM(MixMode, Plain, ALL,ONLY_NORMAL,GOAL_NORMAL_SEPARATE);

    ENGINE_REFLECTED_ENUM(LevelState, Plain, PLAYING = 1, MIX_NEEDED = 2, WON = 4, LOST = 8);

    // In files: TYPE.
    ENGINE_REFLECTED_ENUM(LevelType, Plain, NORMAL,DRAGON,PHARAO,END);

    // In files: STARS.
    ENGINE_REFLECTED_ENUM(Stars, Plain, STAR1 = 1, STAR2 = 2, STAR3 = 4);

    ENGINE_REFLECTED_ENUM(GoalTextMode, Plain, INPROGRESS, AUSWERTUNG, ZIELE, END);
    using GameScreenState = GoalTextMode; // the same enumeration under the name parts of the code know it by
}

namespace Mahjongg
{
    // Which message a level's text box shows.
    ENGINE_REFLECTED_ENUM(TextBoxReason, Plain, WINMESSAGE1, WINMESSAGE2, LOSEMESSAGE1, LOSEMESSAGE2, MISCMESSAGE1,MISCMESSAGE2,END);
}
