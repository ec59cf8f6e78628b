#pragma once

#include "game/mahjongg/board/PosRotEbene.h"

#include <memory>
#include <vector>

namespace Mahjongg
{
    class MahjonggPropertys;

    // The record of one layout position, empty ones included: the pose its tile had when it was
    // made, and the places below, beside and on top of it. Records point at each other, so they
    // live in one vector that is not resized once their lists are filled.
    struct BoardPlace
    {
        BoardPlace(const PosRotEbene& pose, std::shared_ptr<MahjonggPropertys> settings)
            : pose(pose), settings(std::move(settings))
        {
        }

        PosRotEbene pose;
        bool hover = false;
        std::vector<BoardPlace*> below;
        std::vector<BoardPlace*> left;
        std::vector<BoardPlace*> right;
        std::vector<BoardPlace*> onTop;
        float weight = 0.0f;
        bool occupied = true;
        bool blocked = false;
        // Counts for the board's rectangle even while empty and unlit.
        bool framed = false;
        std::shared_ptr<MahjonggPropertys> settings;
    };
}
