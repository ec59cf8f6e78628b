/*
 * Works out where a card sits, how deep it lies in the table and which sprites it is made of.
 * GetRect is the shared base: it combines position, scale, flip and camera into a rectangle, which
 * the hit test and Render then turn into a rotated transform. GetOverlap first rejects distant
 * cards with outOfReach and only then does the exact test. ComputeDepth derives a card's depth
 * from the cards below it, once per pass, and like takeView it keeps the cached pick box in step.
 * Render appends quads in layer order, from the trail and shadow up to keys, locks and mark.
 */
#include "engine/anim/sprite/Animation2D.h"
#include "engine/render/sprite/SpriteDraw.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "engine/render/sprite/SpriteVertex.h"
#include "engine/render/texture/Texture2D.h"
#include "game/misc/particles/PartikelSpawnObject.h"
#include "game/solitaire/table/BusyCards.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/KartenDrawParams.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/Style.h"

#include <algorithm>
#include <cmath>

namespace Solitaire
{
    namespace
    {
        constexpr float kDegrees = 3.14159265358979f / 180.0f;
        const cml::vector2f kCentre(0.5f, 0.5f);

        // Takes degrees and passes radians on. With the size-relative flag, kCentre at (0.5, 0.5)
        // puts the pivot in the middle of the rectangle, so turning a card does not shift it.
        Engine::Transform2D transformOf(const Engine::RECTANGLE<float>& rect, float degrees)
        {
            return Engine::Transform2D(rect, degrees * kDegrees, kCentre, Engine::Transform2DFlags::RELATIV_TO_SIZE);
        }

        Engine::RECTANGLE<float> moved(Engine::RECTANGLE<float> rect, const cml::vector2f& by)
        {
            rect.left += by[0];
            rect.right += by[0];
            rect.top += by[1];
            rect.bottom += by[1];
            return rect;
        }

        // A null image is skipped here, so callers can pass optional pictures without checking
        // them first.
        void draw(const CardImage& image, std::vector<Engine::SpriteQuad>& quads, const Engine::Transform2D& transform,
                  const Engine::ColorRGBA& colour)
        {
            if (!image)
                return;
            Engine::SpriteDrawParams params;
            params.color = colour;
            image->DrawInRect(quads, transform, params, Engine::Animation2D::kCurrentStep);
        }

        Engine::ColorRGBA times(const Engine::ColorRGBA& a, const Engine::ColorRGBA& b)
        {
            return Engine::ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
        }
    }

    // The pointer stays owned by the card set, so use it briefly and do not store it. It is null
    // when there is no set or no entry under this card's name, and callers must check for that.
    const KartenDrawParams* Karte::drawParams() const
    {
        if (!cardSet)
            return nullptr;
        const auto found = cardSet->cardParams.find(GetName());
        return found == cardSet->cardParams.end() ? nullptr : found->second.get();
    }

    // True only for an unlifted card in the middle of a long enough move. With width 100 and a
    // minimum of 1.5, the path must be longer than 150 table units.
    bool Karte::rotatesOnMove() const
    {
        if (!style || !style->rotateOnMoving || liftedLevel != 0 || position.t >= 1.0f || position.speed <= 0.0f)
            return false;
        return cml::length(position.to - position.from) > width * style->rotationMinMoveDistance;
    }

    // Lifted cards take the constant hand scale and skip the fade below. Other cards grow only
    // during a move longer than the minimum distance, and are back at 1 when it ends.
    float Karte::movingScale() const
    {
        if (!style || !style->scaleOnMoving)
            return 1.0f;
        if (liftedLevel != 0)
            return style->handScale;
        const float t = position.t;
        if (t >= 1.0f || position.speed <= 0.0f ||
            cml::length(position.to - position.from) <= width * style->scaleMinMoveDistance)
            return 1.0f;
        const float fade = style->scaleFadeTime;
        const float extra = style->movingScale - 1.0f;
        // Ramps up over the first part of the move and down over the last, so the size does not
        // jump. With a fade of 0.2 and a moving scale of 1.1, t = 0.1 gives 1 + 0.1 * 0.1 / 0.2 =
        // 1.05.
        if (fade > 0.0f && t < fade)
            return 1.0f + extra * t / fade;
        if (fade > 0.0f && t > 1.0f - fade)
            return 1.0f + extra * (1.0f - t) / fade;
        return style->movingScale;
    }

    // With current set, the rectangle follows the running animation; otherwise it is the one the
    // card is heading for. Rotation is not included, so callers add the angle themselves through
    // transformOf.
    void Karte::GetRect(Engine::RECTANGLE<float>& rect, const bool& current, const std::shared_ptr<Camera>& view) const
    {
        const float f = current ? face.value : face.to;
        // Width factor of the flip: 1 at face 0 or 1, 0 at 0.5 where the card is edge-on. A face
        // of 0.25 gives 0.5, half the width.
        const float flip = std::fabs(f - 0.5f) * 2.0f;
        cml::vector2f p;
        float s;
        if (current)
        {
            p = position.value + markOffset.value;
            s = scale.value;
        }
        else
        {
            // A position change still waiting on its timer has not reached position.to yet, so the
            // pending position is the real target.
            const bool waiting = waitTimer > 0.0f && (pendingFlags & KartenChange::POSITION);
            p = (waiting ? pendingPosition : position.to) + markOffset.to;
            s = scale.to;
        }
        if (view)
        {
            const float zoom = view->zoom.value;
            // Zoom applies before the offset, which is therefore in view units: (10, 20) at zoom 2
            // with offset (5, 0) becomes (25, 40). outOfReach repeats this formula and must change
            // along with it.
            p = p * zoom + cml::vector2f(view->offsetX.value, view->offsetY.value);
            s *= zoom;
        }
        if (current)
            s *= movingScale();
        float w = width;
        float h = height;
        const KartenDrawParams* params = drawParams();
        const float ratio = params && params->aspectRatio > 0.0f ? params->aspectRatio : 1.0f;
        // Shrinks one side to fit the picture's ratio inside the card and never enlarges. A 100 by
        // 150 card becomes 75 by 150 at ratio 0.5, and 100 by 100 at ratio 1. The height check
        // keeps the division valid.
        if (h > 0.0f)
        {
            if (ratio < w / h)
                w = h * ratio;
            else if (ratio > w / h)
                h = w / ratio;
        }
        rect.left = p[0] - s * flip * w / 2.0f;
        rect.right = p[0] + s * flip * w / 2.0f;
        rect.top = p[1] - s * h / 2.0f;
        rect.bottom = p[1] + s * h / 2.0f;
    }

    Engine::Transform2D Karte::GetShape()
    {
        Engine::RECTANGLE<float> rect;
        GetRect(rect, true, nullptr);
        return transformOf(rect, markAngle.value + rotation.value);
    }

    // A cheap early exit for GetOverlap. It may let a distant card through, but must not reject
    // one the exact test would hit, so anything that enlarges the drawn rectangle has to be
    // reflected here.
    bool Karte::outOfReach(const HitTestParams& params) const
    {
        cml::vector2f centre = position.value + markOffset.value;
        float size = scale.value * movingScale();
        if (params.camera)
        {
            const Camera& view = *params.camera;
            centre = centre * view.zoom.value + cml::vector2f(view.offsetX.value, view.offsetY.value);
            size *= view.zoom.value;
        }
        // The picture is at most the card's size (a narrower aspect or a turn of the face only
        // shrinks it). Turned by a, its box spans w |cos a| + h |sin a| across, and |sin a| is at
        // most min(|a|, 1) in radians: tight for the small tilts of a dealt table. The slack
        // covers rounding.
        const float w = std::fabs(size * width);
        const float h = std::fabs(size * height);
        const float tilt = std::min(std::fabs((markAngle.value + rotation.value) * kDegrees), 1.0f);
        // A 100 by 150 card tilted by 0.1 radians reaches (100 + 15) / 2 + 1 = 58.5 to each side
        // of its centre.
        const float reachX = (w + h * tilt) * 0.5f + 1.0f;
        const float reachY = (h + w * tilt) * 0.5f + 1.0f;
        const Engine::RECTANGLE<float>& area = params.area;
        if (params.byCentre)
        {
            const float x = (area.left + area.right) / 2.0f;
            const float y = (area.top + area.bottom) / 2.0f;
            return std::fabs(x - centre[0]) > reachX || std::fabs(y - centre[1]) > reachY;
        }
        return area.right < centre[0] - reachX || area.left > centre[0] + reachX || area.bottom < centre[1] - reachY ||
               area.top > centre[1] + reachY;
    }

    // Rewrites the whole cached box from the animated values and then clears stale. The extra unit
    // of slack from outOfReach is not part of this reach.
    void Karte::fillPickBox(PickBox& box) const
    {
        // The same box outOfReach works out, in table units: the camera is applied by the pick.
        box.centre = position.value + markOffset.value;
        const float size = scale.value * movingScale();
        const float w = std::fabs(size * width);
        const float h = std::fabs(size * height);
        const float tilt = std::min(std::fabs((markAngle.value + rotation.value) * kDegrees), 1.0f);
        box.reach = cml::vector2f((w + h * tilt) * 0.5f, (h + w * tilt) * 0.5f);
        box.depth = depth;
        box.depthPass = depthPass;
        box.view = camera.get();
        box.drawsNothing = alpha.value == 0.0f;
        box.holdsDepth = depthHoldTime > 0.0f;
        box.disabled = !enabled;
        box.stale = false;
    }

    // The pick box keeps a raw pointer to the camera, so both must change together; assigning
    // camera directly would leave the box pointing at the previous one.
    void Karte::takeView(const std::shared_ptr<Camera>& view)
    {
        camera = view;
        if (PickBox* box = pickBox())
            box->view = camera.get();
    }

    // Returns 0 for a miss. By centre, a hit is exactly 1; otherwise the result grows with the
    // horizontal overlap, so candidates can be compared.
    float Karte::GetOverlap(const HitTestParams& params) const
    {
        if (!enabled || outOfReach(params))
            return 0.0f;
        Engine::RECTANGLE<float> rect;
        GetRect(rect, true, params.camera);
        const Engine::Transform2D transform = transformOf(rect, markAngle.value + rotation.value);
        const Engine::RECTANGLE<float>& area = params.area;
        if (params.byCentre)
        {
            const cml::vector2f point((area.left + area.right) / 2.0f, (area.top + area.bottom) / 2.0f);
            const KartenDrawParams* drawing = drawParams();
            const CardImage faceImage = drawing ? (joker ? drawing->joker : drawing->front) : nullptr;
            // With the texture check on, the picture's own pixels decide, and a point over a
            // transparent spot is a miss even inside the card's outline.
            if (cardSet && cardSet->useTextureCheck && faceImage)
            {
                std::vector<Engine::SpriteDraw> parts;
                faceImage->GetDrawParts(parts, transform, Engine::SpriteDrawParams(),
                                        Engine::Animation2D::kCurrentStep);
                for (const Engine::SpriteDraw& part : parts)
                {
                    const Engine::QUAD<float> quad = part.GetPositionQuad();
                    if (!part.texture || !quad.Contains(point))
                        continue;
                    const cml::vector2f uv = quad.GetUV(point);
                    // Maps the position within the quad to a texel of the source rectangle: u =
                    // 0.25 in a source from 100 to 200 reads column 125.
                    const float x = part.source.left + uv[0] * (part.source.right - part.source.left);
                    const float y = part.source.top + uv[1] * (part.source.bottom - part.source.top);
                    Engine::ColorRGBA texel;
                    // Alpha of 32/255 or less counts as a hole. The loop then goes on, since
                    // another part may be solid at the same point.
                    if (part.texture->GetTexel(texel, int32_t(std::floor(x)), int32_t(std::floor(y))) &&
                        texel.a > 32.0f / 255.0f)
                        return 1.0f;
                }
                return 0.0f;
            }
            return transform.GetQuad().Contains(point) ? 1.0f : 0.0f;
        }
        const Engine::RECTANGLE<float> bounds = transform.GetQuad().GetBoundingRect();
        const float overlap = std::min(bounds.right, area.right) - std::max(bounds.left, area.left);
        const float vertical = std::min(bounds.bottom, area.bottom) - std::max(bounds.top, area.top);
        // Rectangles that merely touch at an edge do not overlap.
        if (overlap <= 0.0f || vertical <= 0.0f)
            return 0.0f;
        return overlap * overlap;
    }

    float Karte::ComputeDepth(const int& pass)
    {
        // The depth is computed once per pass and reused. While the hold timer runs the old depth
        // stays and depthPass is not updated, so the first call after the hold computes afresh.
        if (pass == depthPass || depthHoldTime > 0.0f)
            return depth;
        // Set before the recursion below, so a card reached again in the same pass returns its
        // stored depth instead of recursing without end.
        depthPass = pass;
        const float movingPart = (1.0f - position.t) * 50.0f;
        float base = 0.0f;
        const bool lifted = liftedLevel != 0;
        // Each card once: links never form a cycle, but a damaged state must not grow the list.
        std::vector<Karte*> work;
        const auto visit = [&work](Karte* card) {
            if (card && std::find(work.begin(), work.end(), card) == work.end())
                work.push_back(card);
        };
        for (const std::shared_ptr<Karte>& card : below)
            visit(card.get());
        // Indexed on purpose: visit appends to work during the loop, which could invalidate
        // iterators.
        for (size_t i = 0; i < work.size(); ++i)
        {
            Karte* card = work[i];
            // Only cards in the same lifted state raise the base. A card in the other state is
            // looked through to the ones beneath it, so a resting card is not pushed up by a
            // lifted one.
            if ((card->liftedLevel != 0) == lifted)
                base = std::max(base, card->ComputeDepth(pass));
            else
                for (const std::shared_ptr<Karte>& further : card->below)
                    visit(further.get());
        }
        // A card without a pile ignores what lies below it and uses its loose depth. In a pile,
        // the bottom card starts from the pile's render index, and the cards above build on that.
        if (!pile)
            base = static_cast<float>(looseDepth);
        else if (below.empty())
            base = static_cast<float>(pile->renderIndex);
        // On a pile with render index 3, a resting bottom card gets 4 and the next one 5. A move
        // adds 50 at its start, falling to 0 at t = 1, and lifting adds 1000.
        depth = 1.0f + (lifted ? 1000.0f : 0.0f) + movingPart + base;
        if (PickBox* box = pickBox())
        {
            box->depth = depth;
            box->depthPass = depthPass;
        }
        return depth;
    }

    // Adds an entry only if PickDepth accepts the card for this camera; at then holds the depth it
    // reported. Nothing here frees the entry, so it is left to the queue.
    void Karte::QueueRender(const DrawParams& params, RenderQueue& queue)
    {
        float at = 0.0f;
        if (PickDepth(params.camera, queue.stamp, at))
            queue.entries.push_back(new RenderEntry(self.lock(), at));
    }

    void Karte::Render(const DrawParams& params, std::vector<Engine::SpriteQuad>& quads)
    {
        // Must come before GetRect, which below reads the member camera rather than the one in
        // params.
        if (camera != params.camera)
            takeView(params.camera);
        const KartenDrawParams* drawing = drawParams();
        if (!cardSet || !style || !drawing)
            return;
        const CardImage& faceImage = joker ? drawing->joker : drawing->front;
        if (!faceImage)
            return;
        Engine::RECTANGLE<float> rect;
        GetRect(rect, true, camera);
        float angle = markAngle.value + rotation.value;
        // One full turn over the whole move: t = 0.25 adds 90 degrees. Since 360 degrees looks
        // like 0, the card lands without a jump.
        if (rotatesOnMove())
            angle += position.t * 360.0f;
        const Engine::Transform2D transform = transformOf(rect, angle);
        const Engine::ColorRGBA tint = params.GetColor(self.lock());

        FitPartikelSpawn(drawing->shape, transform);

        // Front and back swap at 0.5, exactly where GetRect makes the card edge-on, so the change
        // of picture is not visible.
        const bool faceUp = face.value > 0.5f;
        Engine::ColorRGBA c(tint.r, tint.g, tint.b, tint.a * alpha.value);
        // Shading changes only red, green and blue; the opacity stays as computed above.
        // Face-down, locked and EXTRA cards keep the plain tint.
        if (faceUp && !noShading && colour != KartenFarbe::EXTRA && !IsLocked())
        {
            // The pile's index is a number from a file; only 0 and 1 name a colour.
            const unsigned shadingIndex = pile && pile->abschattung <= 1 ? pile->abschattung : 0u;
            const Engine::ColorRGBA& shade = style->shading[shadingIndex];
            c = Engine::ColorRGBA(c.r * shade.r, c.g * shade.g, c.b * shade.b, c.a);
        }

        // Trail quads are appended before the card's own, oldest positions included, and use the
        // rectangle and angle stored in each record.
        if (trailMoving)
            for (size_t i = 0; i < trail.size(); ++i)
            {
                const TrailRecord& record = trail[i];
                const CardImage& blur = record.faceUp ? drawing->motionBlur : drawing->motionBlurBack;
                if (!blur)
                    continue;
                Engine::ColorRGBA faded = c;
                const float span = style->positionSaveSpan;
                // Fades linearly with age: at a span of 0.4, a record aged 0.1 keeps 0.75 of the
                // opacity. A span of zero gives full transparency and avoids the division.
                faded.a *= span > 0.0f ? 1.0f - trail.Age(record) / span : 0.0f;
                draw(blur, quads, transformOf(record.rect, record.rotation), faded);
            }

        const float w = rect.GetWidth();
        const float h = rect.GetHeight();
        // In the middle of a flip the width reaches 0 and none of the layers below are added.
        if (w > 0.0f && h > 0.0f)
        {
            if (faceUp)
            {
                // Picks the style's shadow settings: 0 for a card lying on the table, 1 for a
                // lifted one.
                const size_t set = liftedLevel != 0 ? 1 : 0;
                const Engine::ColorRGBA shadow = times(times(style->shadowColor[set], c), tint);
                // The style gives offset and blur in hundredths of the card's size: its defaults of
                // 3 and 2 would otherwise put the shadow three card widths away.
                cml::vector2f offset = style->shadowOffset[set] * (movingScale() / 100.0f);
                // w and h come from the drawn rectangle, so the offset follows the zoom and
                // narrows during a flip. An offset of 3 at width 80 and moving scale 1 gives 2.4.
                offset[0] *= w;
                offset[1] *= h;
                if (style->newShadowMode)
                {
                    const auto image = drawing->shadows.find(style->shadowImage[set]);
                    if (image != drawing->shadows.end() && image->second)
                    {
                        Engine::RECTANGLE<float> area = moved(rect, offset);
                        const float grow = style->shadowImageScale[set];
                        // Half the growth goes to each side, which keeps the shadow centred: width
                        // 100 and scale 1.2 add 10 left and 10 right.
                        const float dx = (w * grow - w) / 2.0f;
                        const float dy = (h * grow - h) / 2.0f;
                        area.left -= dx;
                        area.right += dx;
                        area.top -= dy;
                        area.bottom += dy;
                        draw(image->second, quads, transformOf(area, angle), shadow);
                    }
                }
                else
                {
                    // Based on the width for both axes, so the copies form circles rather than
                    // ellipses.
                    const float blur = style->shadowBlur[set] / 100.0f * w;
                    const uint32_t rings = style->shadowRings[set];
                    const uint32_t samples = style->shadowSamples[set];
                    if (shadow.a != 0.0f && samples != 0)
                        for (uint32_t i = 0; i < samples; ++i)
                        {
                            const float a = 2.0f * 3.14159265358979f * float(i) / float(samples);
                            const cml::vector2f d(std::sin(a), std::cos(a));
                            // Starts at 1, so no copy sits at the centre and the last ring lies at
                            // the full blur radius. Two rings with a blur of 4 use radii 2 and 4.
                            // The cost is samples times rings draws per card.
                            for (uint32_t j = 1; j <= rings; ++j)
                                draw(faceImage, quads,
                                     transformOf(moved(rect, offset + d * (blur * float(j) / float(rings))), angle),
                                     shadow);
                        }
                }
                draw(faceImage, quads, transform, c);
                for (const CardImage& image : drawing->additional)
                    draw(image, quads, transform, c);
                // The modulo keeps any stored value within the list, and the empty check prevents
                // a modulo by zero. The same value picks the same picture every frame.
                if (!drawing->random.empty())
                    draw(drawing->random[randomValue % drawing->random.size()], quads, transform, c);
                if (wildcard && !joker)
                    draw(drawing->wildcard, quads, transform, c);
                if (liftedLevel != 0 && drawing->mark)
                {
                    // Deeper lift levels get a fainter mark, down to markMinimum. Level 1 has k =
                    // 0 and full opacity; level 3 with a falloff of 10 has k = 0.2 and opacity
                    // 0.8.
                    const float k = std::max(
                        0.0f, std::min(1.0f - style->markMinimum, float(liftedLevel - 1) / float(style->markFalloff)));
                    const Engine::ColorRGBA markTint =
                        times(times(times(Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f - k), cardSet->markColor), c), tint);
                    draw(drawing->mark, quads, transform, markTint);
                }
                draw(drawing->ignoreBonus, quads, transform, c);
            }
            else
                draw(drawing->back, quads, transform, c);
            // Keys and locks sit outside the face test, so they show on both sides of the card.
            // Each slot's animated value is its opacity, and 0 skips the draw.
            for (int i = 0; i < 4; ++i)
            {
                const auto image = drawing->keys.find(i);
                if (key.value[i] != 0.0f && image != drawing->keys.end())
                    draw(image->second, quads, transform, times(Engine::ColorRGBA(1.0f, 1.0f, 1.0f, key.value[i]), c));
            }
            for (int i = 0; i < 4; ++i)
            {
                const auto image = drawing->locks.find(i);
                if (lock.value[i] != 0.0f && image != drawing->locks.end())
                    draw(image->second, quads, transform, times(Engine::ColorRGBA(1.0f, 1.0f, 1.0f, lock.value[i]), c));
            }
            // Marks an unlifted card in its own mark colour, on either face. Lifted cards are
            // excluded because they take the level-based mark above.
            if (liftedLevel == 0 && mark != MarkFlags::NONE && drawing->mark)
            {
                const Engine::ColorRGBA m = times(markColour, c);
                if (m.a != 0.0f)
                    draw(drawing->mark, quads, transform, m);
            }
        }
    }
}
