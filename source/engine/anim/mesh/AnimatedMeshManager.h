#pragma once

#include "engine/anim/mesh/AnimatedAnimations.h"
#include "engine/anim/mesh/AnimatedMesh.h"
#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Signals.h"

#include <memory>
#include <string>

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
            // Hands the own texture manager back to the renderer, then drops the rule sets
            // before the meshes.
            ~AnimatedMeshManager() override;

            // A mesh description: CREATE_NEW_TEXTURE_MANAGER, the texture files, then every
            // ANIMATED_MESH and ANIMATED_ANIMATION. Adds to what earlier calls loaded; a
            // prototype whose name is taken is dropped.
            void Load(const XML::Node& description);
            // A private copy of the named prototype; empty, and silent, when there is none.
            std::shared_ptr<AnimatedMesh> CloneAnimatedMesh(const std::wstring& name) const;
            // A private copy of the named rule set, unbound, so that SetMesh starts it.
            std::shared_ptr<AnimatedAnimations> CloneAnimatedAnimations(const std::wstring& name) const;

            // A texture manager of this manager's own, kept by the renderer; a second one
            // replaces the first here, which then stays with the renderer.
            void CreateTextureManager();
            // The own texture manager while it exists, else the renderer's.
            TextureManager* GetTextureManager() const;
            bool HasOwnTextureManager() const { return hasOwnTextureManager; }

        private:
            void loadTextureFiles(const XML::Node& description, const std::wstring& key);

            // Declared in this order so that the rule sets go before the meshes.
            BaseManagerSharedPtrMember<AnimatedMesh> meshes;
            BaseManagerSharedPtrMember<AnimatedAnimations> ruleSets;
            std::weak_ptr<TextureManager> ownTextureManager;
            bool hasOwnTextureManager = false;
        };
    }
}
