#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "game/mahjongg/board/PosRotEbene.h"
#include "game/mahjongg/draw/DrawItem.h"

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

        // A ghost tile for an empty lit place, a faint shadow for a free place on the ground.
        void BuildDrawItems(const cml::vector2f& zoom, const cml::vector2f& offset, const cml::vector2f& origin,
                            const Engine::ColorRGBA& boardColor, const cml::vector2f& layerShift,
                            std::vector<SteinDrawItem>& items, SteinDrawer* drawer);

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
