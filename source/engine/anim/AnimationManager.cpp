#include "engine/anim/AnimationManager.h"

namespace Engine
{
    AnimationManager::AnimationManager() = default;

    AnimationManager::~AnimationManager() = default;
}
