/*
 * Finds start points for child particles, either along a curve or on the visible texels of sprite
 * quads. Create picks the kind of shape from the node. The curve spaces its points by child index,
 * while the sprite shape ignores index and count and gives a random point at each call. Both
 * measure the direction from the middle of a unit square, (0.5, 0.5), and return false when they
 * have no point to offer, leaving the outputs unset.
 */
#include "game/misc/particles/PartikelSpawnObject.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/ColorKey.h"
#include "engine/render/texture/Texture2D.h"
#include "game/misc/particles/ParticleRandom.h"

#include <algorithm>
#include <cmath>

namespace Misc
{
    std::shared_ptr<PartikelSpawnObject> PartikelSpawnObject::Create(const Engine::XML::Node& node)
    {
        std::wstring type;
        if (node.GetAttributeValue(type, L"TYPE") && type == L"SPLINE")
            return std::make_shared<PartikelSpawnSpline>(node);
        return std::make_shared<PartikelSpawnSpriteTrisQuads>();
    }

    PartikelSpawnSpline::PartikelSpawnSpline(const Engine::XML::Node& node) : spline(std::make_shared<Spline>(node))
    {
    }

    PartikelSpawnSpline::PartikelSpawnSpline(const PartikelSpawnSpline& other)
        : PartikelSpawnObject(other), spline(other.spline ? std::make_shared<Spline>(*other.spline) : nullptr),
          transform(other.transform)
    {
    }

    bool PartikelSpawnSpline::GetSpawnPoint(cml::vector2f& point, cml::vector2f& direction, const int& index,
                                            const int& count)
    {
        if (!spline)
            return false;
        // With a count of 4 the children sit at 0, 0.25, 0.5 and 0.75 of the curve's length. The
        // end of the curve is left out, so on a closed curve the last child does not land on the
        // first.
        const float t = count >= 1 ? float(index) / float(count) : PartikelUnitDraw();
        const cml::vector2f p = spline->GetValue(t * spline->length).data;
        // Taken from the point before the transform, so moving or turning the shape does not
        // change the direction.
        direction = p - cml::vector2f(0.5f, 0.5f);
        const std::array<float, 9>& m = transform;
        point = cml::vector2f(m[0] * p[0] + m[3] * p[1] + m[6], m[1] * p[0] + m[4] * p[1] + m[7]);
        return true;
    }

    bool PartikelSpawnSpriteTrisQuads::GetSpawnPoint(cml::vector2f& point, cml::vector2f& direction,
                                                     const int& /*index*/, const int& /*count*/)
    {
        // The shuffle makes the choice of quad random: the first one that has a texture and a
        // visible texel wins. It works on a copy, so the owner's order stays.
        std::vector<Engine::SpriteQuad> shuffled = quads;
        ShuffleWithRand(shuffled);
        for (const Engine::SpriteQuad& quad : shuffled)
        {
            const std::shared_ptr<Engine::Texture2D>& texture = quad.texture;
            if (!texture)
                continue;
            Engine::Texture2DVisibleTexels* const texels =
                texture->HasComponent<Engine::Texture2DVisibleTexels>()
                    ? texture->GetComponent<Engine::Texture2DVisibleTexels>()
                    : texture->AddComponent(new Engine::Texture2DVisibleTexels(texture.get()));
            const cml::vector2f scale = Engine::SpriteVertex::TexelScale(texture.get());
            const Engine::RECTANGLE<int> storage = texture->GetStorageRect();
            float u0 = quad.vertices[0].texCoord[0];
            float v0 = quad.vertices[0].texCoord[1];
            float u1 = u0;
            float v1 = v0;
            for (const Engine::SpriteVertex& vertex : quad.vertices)
            {
                u0 = std::min(u0, vertex.texCoord[0]);
                u1 = std::max(u1, vertex.texCoord[0]);
                v0 = std::min(v0, vertex.texCoord[1]);
                v1 = std::max(v1, vertex.texCoord[1]);
            }
            const auto texel = [](float coord, float perTexel) { return perTexel > 0.0f ? coord / perTexel : 0.0f; };
            // Adding 0.5 before the floor rounds to the nearest texel, which absorbs small float
            // errors: 63.9998 gives 64, where a plain cast would give 63. Subtracting the corner
            // of the storage rectangle makes the result relative to it.
            const Engine::RECTANGLE<int> rect(int(std::floor(texel(u0, scale[0]) + 0.5f)) - storage.left,
                                              int(std::floor(texel(v0, scale[1]) + 0.5f)) - storage.top,
                                              int(std::floor(texel(u1, scale[0]) + 0.5f)) - storage.left,
                                              int(std::floor(texel(v1, scale[1]) + 0.5f)) - storage.top);
            int32_t x = 0;
            int32_t y = 0;
            if (!texels->GetRandomVisibleTexel(x, y, rect))
                continue;
            const int width = rect.right - rect.left;
            const int height = rect.bottom - rect.top;
            // The texel's place inside the rectangle as a fraction: 5 texels into a width of 20
            // gives 0.25. An empty width or height divides by 1 instead of 0.
            const float s = float(x - rect.left) / float(width == 0 ? 1 : width);
            const float t = float(y - rect.top) / float(height == 0 ? 1 : height);
            // The four corners are blended by weights that add up to 1, which carries the texel
            // over to the quad's position even when the quad is turned or stretched. With s and t
            // at 0.5 each corner counts a quarter.
            point = quad.vertices[0].position * ((1.0f - s) * (1.0f - t)) +
                    quad.vertices[1].position * (s * (1.0f - t)) + quad.vertices[2].position * ((1.0f - s) * t) +
                    quad.vertices[3].position * (s * t);
            direction = cml::vector2f(s - 0.5f, t - 0.5f);
            return true;
        }
        return false;
    }
}
