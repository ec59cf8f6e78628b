/*
 * Turns one particle into textured quads appended to the caller's list. Draw leaves early for a
 * dead particle or a window it is not meant for, then multiplies the colour factors, scales the
 * size and builds one placement. From there a character particle becomes glyph quads, repeated for
 * the passes of its font style, and any other particle is drawn by its animation. With relative
 * coordinates both routes send their points through the window's quad, the glyph before its passes
 * and the animation after drawing.
 */
#include "game/misc/particles/Partikel.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/render/sprite/Transform2D.h"
#include "engine/text/FontStyle.h"

#include <algorithm>
#include <cmath>

namespace Misc
{
    namespace
    {
        constexpr float kRadiansPerDegree = 0.017453292f;

        // Relative vertices onto the window's quad.
        void MapToWindow(std::vector<Engine::SpriteQuad>& quads, size_t first, const Engine::QUAD<float>& windowQuad)
        {
            // Starts at first because the list may already hold quads of other draws, which must
            // not be mapped a second time.
            for (size_t i = first; i < quads.size(); ++i)
                for (Engine::SpriteVertex& vertex : quads[i].vertices)
                    vertex.position = windowQuad.GetPoint(vertex.position);
        }

        // The glyph's texel rectangle on the placed quad.
        Engine::SpriteQuad GlyphQuad(const Engine::QUAD<float>& placed, const Engine::RECTANGLE<float>& texels,
                                     const std::shared_ptr<Engine::Texture2D>& texture, const Engine::ColorRGBA& colour)
        {
            Engine::SpriteQuad quad;
            quad.texture = texture;
            const cml::vector4f none;
            // Vertices top-left, top-right, bottom-left, bottom-right.
            quad.vertices[0].Set(placed.P0, cml::vector2f(texels.left, texels.top), colour, false, none, none, texture);
            // The quad's points run around its edge while the vertices go row by row, so P3
            // belongs to vertex 2 and P2 to vertex 3. Keeping the numeric order would twist the
            // glyph.
            quad.vertices[1].Set(placed.P1, cml::vector2f(texels.right, texels.top), colour, false, none, none,
                                 texture);
            quad.vertices[2].Set(placed.P3, cml::vector2f(texels.left, texels.bottom), colour, false, none, none,
                                 texture);
            quad.vertices[3].Set(placed.P2, cml::vector2f(texels.right, texels.bottom), colour, false, none, none,
                                 texture);
            return quad;
        }
    }

    void Partikel::Draw(std::vector<Engine::SpriteQuad>& target, const Engine::ColorRGBA& modulation,
                        const std::wstring& windowName, const Engine::QUAD<float>& windowQuad) const
    {
        // An empty set of window names stands for every window; otherwise the name has to be in
        // the set.
        if (IsDead() || (!windowNames.empty() && !windowNames.count(windowName)))
            return;
        // The share of life that is over: age 1.5 of lifetime 6 reads the curves at 0.25. Without
        // a positive lifetime there is nothing to divide by, so the middle of the curves is used.
        const float t = lifetime > 0.0f ? age / lifetime : 0.5f;
        const cml::vector2f scale = scaleAtLifeTime.GetValue(t).data;
        const cml::vector4f colourFactor = colorAtLifeTime.GetValue(t).data;
        const cml::vector4f change = colorChange.GetValue();
        const Engine::ColorRGBA& own = drawParams.color;
        // A copy, since drawParams.color is itself a factor of the product below and must stay as
        // it is for the next draw.
        Engine::SpriteDrawParams params = drawParams;
        // Five factors per channel, so a single zero blanks it. Alpha factors 1, 0.5, 1, 0.8 and 1
        // give 0.4.
        params.color = Engine::ColorRGBA(color[0] * colourFactor[0] * own.r * modulation.r * change[0],
                                         color[1] * colourFactor[1] * own.g * modulation.g * change[1],
                                         color[2] * colourFactor[2] * own.b * modulation.b * change[2],
                                         color[3] * colourFactor[3] * own.a * modulation.a * change[3]);
        const cml::vector2f current = GetCurrentSize();
        // The life time scale affects only what is drawn; force fields measure with the unscaled
        // GetCurrentSize.
        const cml::vector2f drawSize(current[0] * scale[0], current[1] * scale[1]);
        const Engine::Transform2D placement(drawPosition, drawSize, drawRotation * kRadiansPerDegree, rotationCenter,
                                            Engine::Transform2DFlags::RELATIV_TO_SIZE |
                                                Engine::Transform2DFlags::MOVE_ROTCENTER_TO_POSITION);
        const bool relative = UsesRelativeCoords();

        if (isCharacter)
        {
            if (!glyphTexture)
                return;
            Engine::QUAD<float> placed = placement.GetQuad();
            // Mapped before the passes add their offsets, so an outline keeps its width whatever
            // the size of the window.
            if (relative)
                placed = Engine::QUAD<float>(windowQuad.GetPoint(placed.P0), windowQuad.GetPoint(placed.P1),
                                             windowQuad.GetPoint(placed.P2), windowQuad.GetPoint(placed.P3));
            if (!fontStyle || fontStyle->GetPassCount() == 0)
            {
                target.push_back(GlyphQuad(placed, glyphRect, glyphTexture, params.color));
                return;
            }
            // Outlines and shadows: the glyph once per sample of every pass, in screen pixels.
            for (const Engine::FontStyle::Pass& pass : fontStyle->GetPasses())
            {
                if (!pass.draw)
                    continue;
                const Engine::ColorRGBA colour = params.color * pass.colour;
                // At least one sample, because the angle below divides by this number.
                const uint32_t samples = std::max<uint32_t>(pass.samples, 1u);
                // The bound is inclusive: 2 rings with radius 4 give radii 0, 2 and 4, and 8
                // samples then make 24 quads. With 0 rings there is one round at the full radius.
                for (uint32_t ring = 0; ring <= pass.rings; ++ring)
                {
                    const float radius = (pass.rings == 0 ? 1.0f : float(ring) / float(pass.rings)) * pass.radius;
                    for (uint32_t sample = 1; sample <= samples; ++sample)
                    {
                        // Counting from 1 to samples covers the circle without a double: 4 samples
                        // lie at 90, 180, 270 and 360 degrees.
                        const float angle = float(sample) / float(samples) * 360.0f * kRadiansPerDegree;
                        const cml::vector2f offset(std::cos(angle) * radius + pass.offsetX,
                                                   std::sin(angle) * radius + pass.offsetY);
                        const Engine::QUAD<float> moved(placed.P0 + offset, placed.P1 + offset, placed.P2 + offset,
                                                        placed.P3 + offset);
                        target.push_back(GlyphQuad(moved, glyphRect, glyphTexture, colour));
                    }
                }
            }
            return;
        }
        if (!animation)
            return;
        // Remembers where the animation's quads will begin, for the mapping afterwards.
        const size_t first = target.size();
        animation->DrawInRect(target, placement, params, Engine::Animation2D::kCurrentStep);
        if (relative)
            MapToWindow(target, first, windowQuad);
    }
}
