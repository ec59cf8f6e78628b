/*
 * Keeps one-frame animations in a map by name; a pointer from the lookup stays valid while the
 * manager lives, since entries are neither replaced nor erased.
 */
#include "engine/anim/AnimationManager.h"

namespace Engine
{
    AnimationManager::AnimationManager() = default;

    AnimationManager::~AnimationManager() = default;

    bool AnimationManager::AddDefaultAnimationFromTexture(const std::wstring& name, std::shared_ptr<Texture2D> texture)
    {
        if (!texture)
            return false;
        // A taken name also gives false.
        return defaultAnimations.emplace(name, DefaultAnimation{name, std::move(texture)}).second;
    }

    const AnimationManager::DefaultAnimation* AnimationManager::GetDefaultAnimation(const std::wstring& name) const
    {
        const auto found = defaultAnimations.find(name);
        return found == defaultAnimations.end() ? nullptr : &found->second;
    }
}
