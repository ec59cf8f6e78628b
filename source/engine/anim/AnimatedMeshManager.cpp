#include "engine/anim/AnimatedMeshManager.h"

namespace Engine
{
    namespace AnimatedMesh2D
    {
        AnimatedMeshManager::AnimatedMeshManager() = default;

        AnimatedMeshManager::~AnimatedMeshManager() = default;
    }
}
