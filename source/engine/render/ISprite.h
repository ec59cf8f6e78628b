#pragma once

#include "engine/engine/core/Object.h"

#include <string>

namespace Engine
{
    class IRenderer;

    // The renderer's 2D drawer, through which everything the game and the GUI draw reaches the
    // screen. The back end derives from it; the sprite layer adds placement, batching and drawing.
    class ISprite : public Object
    {
    public:
        ISprite(const std::wstring& name, IRenderer* renderer) : Object(name), renderer(renderer) {}
        ISprite(const ISprite&) = delete;
        ISprite& operator=(const ISprite&) = delete;
        ~ISprite() override = default;

        IRenderer* GetRenderer() const { return renderer; }

    protected:
        IRenderer* renderer;
    };
}
