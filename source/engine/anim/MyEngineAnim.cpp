/*
 * Gives the engine ownership of its animation managers: created ones stay in its lists as shared
 * pointers, and callers get weak ones that may expire.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/anim/mesh/AnimatedMeshManager.h"
#include "engine/anim/sprite/AnimationManager.h"

// The engine's members that need the animation managers' full types.
namespace Engine
{
    void MyEngine::Install(std::shared_ptr<AnimationManager> manager)
    {
        animationManager = std::move(manager);
        // Taken from the member, since the move has left the parameter empty.
        textureAnimations = animationManager.get();
    }

    std::weak_ptr<AnimationManager> MyEngine::CreateAnimationManager()
    {
        animationManagers.push_back(std::make_shared<AnimationManager>());
        return animationManagers.back();
    }

    std::weak_ptr<AnimatedMesh2D::AnimatedMeshManager> MyEngine::CreateAnimatedMeshManager()
    {
        animatedMeshManagers.push_back(std::make_shared<AnimatedMesh2D::AnimatedMeshManager>());
        return animatedMeshManagers.back();
    }
}
