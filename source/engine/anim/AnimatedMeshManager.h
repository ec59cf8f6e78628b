#pragma once

#include "engine/engine/core/Signals.h"

namespace Engine
{
    namespace AnimatedMesh2D
    {
        // Keeps the skeletal meshes and their animation rule sets by name.
        class AnimatedMeshManager : public SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
        public:
            AnimatedMeshManager();
            ~AnimatedMeshManager() override;
        };
    }
}
