#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"

namespace Engine
{
    class IRenderer;

    // Creates and keeps the textures of one renderer by name; the back end derives from it and
    // from the registry of its textures. The texture layer adds loading and lookup.
    class TextureManager : public Object, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        explicit TextureManager(IRenderer* renderer) : renderer(renderer) {}
        TextureManager(const TextureManager&) = delete;
        TextureManager& operator=(const TextureManager&) = delete;
        ~TextureManager() override = default;

        IRenderer* GetRenderer() const { return renderer; }

    protected:
        IRenderer* renderer;
    };
}
