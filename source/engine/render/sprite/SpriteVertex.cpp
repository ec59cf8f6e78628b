/*
 * Fills sprite corners and blends between them. Setting a vertex turns texel units into texture
 * coordinates through a scale lookup, which climbs from a texture to the one whose size counts.
 * Blending treats a vertex as one flat run of floats, so it depends on the field layout.
 */
#include "engine/render/sprite/SpriteVertex.h"

#include "engine/render/texture/Texture2D.h"

namespace Engine
{
    cml::vector2f SpriteVertex::TexelScale(const Texture2D* texture)
    {
        if (!texture)
            return cml::vector2f(1.0f, 1.0f);
        const Texture2D* owner = texture;
        // Stops at the first cut texture, or at the root if none is cut.
        while (!owner->IsCut() && owner->GetParent())
            owner = owner->GetParent().get();
        if (owner->IsCut() && owner->IsPow2())
            return cml::vector2f(owner->GetTextureInvWidth(), owner->GetTextureInvHeight());
        return cml::vector2f(owner->GetImageInvWidth(), owner->GetImageInvHeight());
    }

    void SpriteVertex::Set(const cml::vector2f& position, const cml::vector2f& coord, const ColorRGBA& color,
                           const bool& absolute, const cml::vector4f& ffdParams, const cml::vector4f& userParams,
                           const std::shared_ptr<Texture2D>& texture)
    {
        this->position = position;
        this->color = color;
        this->ffdParams = ffdParams;
        this->userParams = userParams;
        texCoord = coord;
        if (!absolute && texture)
        {
            // With an inverse width of 1/256, a texel x of 64 becomes 0.25.
            const cml::vector2f scale = TexelScale(texture.get());
            texCoord = cml::vector2f(coord[0] * scale[0], coord[1] * scale[1]);
        }
    }

    SpriteVertex SpriteVertex::Lerp(const SpriteVertex& a, const SpriteVertex& b, const float& t)
    {
        // The loop runs from position through userParams by pointer, so padding or an extra field
        // would break it. t is not clamped.
        static_assert(sizeof(SpriteVertex) == 16 * sizeof(float));
        SpriteVertex out;
        const float* from = &a.position[0];
        const float* to = &b.position[0];
        float* result = &out.position[0];
        for (int i = 0; i < 16; ++i)
            result[i] = from[i] + (to[i] - from[i]) * t;
        return out;
    }
}
