#pragma once

#include "engine/engine/core/Signals.h"

#include <memory>

namespace Engine
{
    class TextureManager;

    namespace AnimatedMesh2D
    {
        // Keeps the skeletal meshes and their animation rule sets by name, and tells its meshes in
        // which texture manager they find their textures.
        class AnimatedMeshManager : public SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
        public:
            AnimatedMeshManager();
            AnimatedMeshManager(const AnimatedMeshManager&) = delete;
            AnimatedMeshManager& operator=(const AnimatedMeshManager&) = delete;
            // Hands the own texture manager back to the renderer.
            ~AnimatedMeshManager() override;

            // A texture manager of this manager's own, kept by the renderer; a second one
            // replaces the first here, which then stays with the renderer.
            void CreateTextureManager();
            // The own texture manager while it exists, else the renderer's.
            TextureManager* GetTextureManager() const;
            bool HasOwnTextureManager() const { return hasOwnTextureManager; }

        private:
            std::weak_ptr<TextureManager> ownTextureManager;
            bool hasOwnTextureManager = false;
        };
    }
}
