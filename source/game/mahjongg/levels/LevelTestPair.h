#pragma once

#include "engine/engine/math/Vector.h"

namespace Mahjongg
{
    class BaseLevel;
    class Level;
    class SteinDrawer;
    class Stein;

    // Where a player clicks to take tiles, as the debug mode tells it: the pair a careful player
    // takes and the points of the two tiles that show.

    cml::vector2f TileCentre(const Stein& tile);
    // A point where a click finds the tile: its face's centre, or where a higher neighbour covers
    // that, the part of the face nearest to it that shows.
    cml::vector2f VisiblePoint(const Stein& tile, SteinDrawer& drawer);
    // Whether every tile of a normal board stands where its track ends (any other level counts as
    // at rest): a mix or an undo flies tiles for a while after the view has settled.
    bool TilesAtRest(const BaseLevel& running);
    // The free pair of a normal level that opens the board most, at the points the next frame
    // draws its tiles; false without a pair.
    bool NormalTestPair(Level& level, cml::vector2f& first, cml::vector2f& second);
    // The line "Mahjongg test pair: x1 y1 x2 y2" the debug mode writes for a player to click.
    void LogTestPair(const cml::vector2f& first, const cml::vector2f& second);
}
