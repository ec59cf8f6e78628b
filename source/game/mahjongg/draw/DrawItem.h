#pragma once

#include "engine/engine/math/Quad.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/Transform2D.h"

#include <memory>

namespace Engine
{
    class Texture2D;
}

namespace Mahjongg
{
    class SteinDrawer;
    class Stein;
    struct BoardPlace;

    // What a draw item shows of its tile or place. Only faces answer the hit test.
    enum class DrawItemKind : int
    {
        FACE = 0,
        SLICE = 1,
        SHADOW = 2,
        MARK = 3,
        HOVER = 4,
        HINT = 5,
    };

    // One quad of a board: where it lies in board space (the screen space of window quads), its
    // two colour sets, its texture and its sort keys. The drawer picks a colour set and whether
    // an overlay shows in every frame.
    struct SteinDrawItem
    {
        // A tile's item.
        SteinDrawItem(const Engine::Transform2D& placement, const Engine::SpriteDrawParams& normal,
                      const Engine::SpriteDrawParams& notMoveable, std::weak_ptr<Engine::Texture2D> texture,
                      const float& height, Stein* tile, const DrawItemKind& kind, const bool& freeNow,
                      const bool& freeAtRest, const float& distance, SteinDrawer* drawer);
        // A place's item.
        SteinDrawItem(const Engine::Transform2D& placement, const Engine::SpriteDrawParams& normal,
                      const Engine::SpriteDrawParams& notMoveable, std::weak_ptr<Engine::Texture2D> texture,
                      const float& height, BoardPlace* place, const DrawItemKind& kind, const bool& freeNow,
                      const bool& freeAtRest, const float& distance, SteinDrawer* drawer);

        // The rectangle and its turn; quad is its four corners.
        Engine::Transform2D placement;
        Engine::QUAD<float> quad;
        Engine::SpriteDrawParams normal;
        Engine::SpriteDrawParams notMoveable;
        std::weak_ptr<Engine::Texture2D> texture;
        float height = 0.0f;
        bool tileItem = true;
        Stein* tile = nullptr;
        BoardPlace* place = nullptr;
        DrawItemKind kind = DrawItemKind::FACE;
        bool freeNow = false;
        bool freeAtRest = false;
        float distance = 0.0f;
        SteinDrawer* drawer = nullptr;
    };

    // The view of a board: zoom, offset, origin and layer shift, as the camera sets them.
    struct BoardView
    {
        cml::vector2f zoom{1.0f, 1.0f};
        cml::vector2f offset{0.0f, 0.0f};
        cml::vector2f origin{0.0f, 0.0f};
        cml::vector2f layerShift{-100.0f, -100.0f};
    };
}
