#pragma once

#include "engine/engine/core/Signals.h"

#include <map>
#include <memory>
#include <string>

namespace Engine
{
    class Texture2D;

    // Keeps the sprite animations by name and hands out clones of them.
    class AnimationManager : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // A one-frame animation that shows a whole texture.
        struct DefaultAnimation
        {
            std::wstring name;
            std::shared_ptr<Texture2D> texture;
        };

        AnimationManager();
        ~AnimationManager() override;

        // Registers a one-frame animation of that name showing the whole texture; a name already
        // taken keeps its animation.
        bool AddDefaultAnimationFromTexture(const std::wstring& name, std::shared_ptr<Texture2D> texture);
        const DefaultAnimation* GetDefaultAnimation(const std::wstring& name) const;

    private:
        std::map<std::wstring, DefaultAnimation> defaultAnimations;
    };
}
