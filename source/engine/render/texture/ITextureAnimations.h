#pragma once

#include <memory>
#include <string>

namespace Engine
{
    class Texture2D;

    // Where a texture flagged for a default animation (CREATE_ANIMATION) gets one: the animation
    // manager implements it, and the engine's default one stands in when a loader names none.
    class ITextureAnimations
    {
    public:
        // A one-frame animation of the whole texture under that name; false when the name is
        // taken already.
        virtual bool AddDefaultAnimationFromTexture(const std::wstring& name, std::shared_ptr<Texture2D> texture) = 0;

    protected:
        ~ITextureAnimations() = default;
    };
}
