#include "engine/anim/AnimatedMeshManager.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/render/IRenderer.h"
#include "engine/render/TextureManager.h"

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
            hasOwnTextureManager = true;
        }

        TextureManager* AnimatedMeshManager::GetTextureManager() const
        {
            if (const std::shared_ptr<TextureManager> own = ownTextureManager.lock())
                return own.get();
            return MyEngine::GetInstance()->GetRenderer()->GetTextureManager();
        }
    }
}
