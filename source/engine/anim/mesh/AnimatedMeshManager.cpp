/*
 * Loads prototypes of meshes and rule sets from XML and hands out copies, so that users do not
 * alter the stored ones. Load takes textures, meshes and rule sets in that order, and the textures
 * land in whichever manager GetTextureManager returns at that moment. A texture manager made here
 * belongs to the renderer; this class holds a weak reference and a flag, and asks for its release
 * on destruction.
 */
#include "engine/anim/mesh/AnimatedMeshManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/File.h"
#include "engine/render/IRenderer.h"
#include "engine/render/texture/TextureManager.h"

namespace Engine
{
    namespace AnimatedMesh2D
    {
        AnimatedMeshManager::AnimatedMeshManager() = default;

        AnimatedMeshManager::~AnimatedMeshManager()
        {
            if (!hasOwnTextureManager)
                return;
            // The engine releases its mesh managers while the display lives; a manager that
            // outlives the renderer has nothing left to hand back, since the renderer owned it.
            try
            {
                MyEngine::GetInstance()->GetRenderer()->ReleaseTextureManager(ownTextureManager);
            }
            catch (const error&)
            {
            }
        }

        void AnimatedMeshManager::CreateTextureManager()
        {
            ownTextureManager = MyEngine::GetInstance()->GetRenderer()->CreateTextureManager();
            // The flag is set after the call, so if a first creation throws, the destructor does
            // not try to release anything.
            hasOwnTextureManager = true;
        }

        void AnimatedMeshManager::Load(const XML::Node& description)
        {
            bool createTextureManager = false;
            // Made before any texture is read, so that the files below load into it and not into
            // the renderer's shared one.
            if (description.GetAttributeValue(createTextureManager, L"CREATE_NEW_TEXTURE_MANAGER") &&
                createTextureManager)
                CreateTextureManager();
            // Textures first: the meshes of the same description look theirs up while loading.
            loadTextureFiles(description, L"TEXTURE_FILE");
            loadTextureFiles(description, L"TEXTURES_FILE");
            for (const XML::Node* element : description.GetChildren(L"ANIMATED_MESH", false))
            {
                auto mesh = std::make_shared<AnimatedMesh>(this);
                // Loaded before it is added, so a load that throws leaves no half-read mesh among
                // the prototypes.
                mesh->Load(*element);
                meshes.Add(std::move(mesh));
            }
            for (const XML::Node* element : description.GetChildren(L"ANIMATED_ANIMATION", false))
                ruleSets.Add(std::make_shared<AnimatedAnimations>(*element));
        }

        void AnimatedMeshManager::loadTextureFiles(const XML::Node& description, const std::wstring& key)
        {
            const unsigned count = description.GetChildCount(key, false);
            for (unsigned index = 0; index < count; ++index)
            {
                const XML::Node* fileNode = description.GetChild(key, static_cast<int>(index), false);
                if (!fileNode)
                    continue;
                XML::Node definitions;
                // A file that fails to load is skipped, and the remaining ones are still read.
                if (definitions.Load(File(*fileNode)))
                    GetTextureManager()->Load(definitions, nullptr, TextureManager::GetBaseLoadParams());
            }
        }

        std::shared_ptr<AnimatedMesh> AnimatedMeshManager::CloneAnimatedMesh(const std::wstring& name) const
        {
            const std::shared_ptr<AnimatedMesh> prototype = meshes.Get(name);
            return prototype ? std::make_shared<AnimatedMesh>(*prototype) : nullptr;
        }

        std::shared_ptr<AnimatedAnimations> AnimatedMeshManager::CloneAnimatedAnimations(const std::wstring& name) const
        {
            const std::shared_ptr<AnimatedAnimations> prototype = ruleSets.Get(name);
            return prototype ? std::shared_ptr<AnimatedAnimations>(prototype->Clone()) : nullptr;
        }

        TextureManager* AnimatedMeshManager::GetTextureManager() const
        {
            // The lock ends with this function, so the raw pointer is good only as long as the
            // renderer keeps the manager. An expired reference falls through to the renderer's own
            // manager.
            if (const std::shared_ptr<TextureManager> own = ownTextureManager.lock())
                return own.get();
            return MyEngine::GetInstance()->GetRenderer()->GetTextureManager();
        }
    }
}
