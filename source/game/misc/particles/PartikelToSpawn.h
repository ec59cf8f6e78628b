#pragma once

#include "engine/engine/core/Object.h"

#include <memory>
#include <vector>

namespace Engine
{
    class GUIWindow;
}

namespace Misc
{
    class PartikelManager;

    // A spawn recipe: a whole effect started by one name. Its runs start no particles yet; the
    // particles' life, which they need, comes with the manager's fixed steps.
    class PartikelToSpawn : public Engine::NamedObject
    {
    public:
        PartikelToSpawn() = default;

        // A run whose particles start on the visible pixels of window; with active false the
        // recipe lets go of what it started.
        void SpawnInWindow(const std::vector<PartikelManager*>& managers, const bool& active,
                           std::shared_ptr<Engine::GUIWindow> window);
    };
}
