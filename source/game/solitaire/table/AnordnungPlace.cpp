/*
 * Works out where the cards of a layout lie, sends them there and draws the layout as guide lines.
 * A card's place is a base point plus an offset. The offset comes from counting the cards before
 * it by state, then following a spline or summing fixed steps; it is in card sizes until
 * multiplied by the pile's cardSize. The base point is the pile's position, or is combined from
 * the end points of the preceding layouts. Each end point needs its own layout's base point, so a
 * query recurses through the whole chain, which must hold no cycle.
 */
#include "engine/engine/math/Spline.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/KartenDrawParams.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <algorithm>
#include <cmath>

namespace Solitaire
{
    namespace
    {
        // The largest float below 2^127: added to any ordinary render index it stays itself, so
        // every guide shares one depth above the piles and keeps its queued order.
        constexpr float kGuideDepth = 1.7014117e38f;
        constexpr float kPi = 3.14159265358979f;

        // The pile's step units: the card offset times the offset factor.
        cml::vector2f stepUnits(const Kartenstapel& pile)
        {
            return pile.cardOffset * pile.offsetFactor;
        }

        // The heading of a vector in degrees, above -90 and up to 270: (1,-1) gives -45, (0,1)
        // gives 90, (-1,0) gives 180 and (0,-1) gives 270. A zero vector has no heading and gives
        // 90.
        float directionDegrees(float dx, float dy)
        {
            const float length = std::sqrt(dx * dx + dy * dy);
            const float cx = length > 0.0f ? dx / length : 0.0f;
            const float cy = length > 0.0f ? dy / length : 0.0f;
            float radians;
            // The arctangent only covers the right half plane, so a vector pointing left gets half
            // a turn added, and a vertical one is answered directly because its quotient would
            // divide by zero.
            if (cx > 0.0f)
                radians = std::atan(cy / cx);
            else if (cx < 0.0f)
                radians = std::atan(cy / cx) + kPi;
            else
                radians = cy < 0.0f ? 1.5f * kPi : 0.5f * kPi;
            return radians / 0.017453292f;
        }

        // Scale first, then shift: with zoom 2 and offset 5 the coordinate 10 becomes 25. Without
        // a camera the point stays in table units.
        cml::vector2f toScreen(const cml::vector2f& point, const std::shared_ptr<Camera>& camera)
        {
            if (!camera)
                return point;
            return point * camera->zoom.value + cml::vector2f(camera->offsetX.value, camera->offsetY.value);
        }

        // Blends all four channels, alpha included; t = 0 gives a and t = 1 gives b. t is not
        // clamped, so callers keep it within 0 to 1.
        Engine::ColorRGBA mix(const Engine::ColorRGBA& a, const Engine::ColorRGBA& b, float t)
        {
            return Engine::ColorRGBA(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                                     a.a + (b.a - a.a) * t);
        }
    }

    // Sorts the first upTo places into three counts. A marked card counts as selected whether or
    // not it is visible, as long as the pile uses the select offset. With one visible, one
    // invisible and one marked card, no extra cards and upTo = 5, the result is 1 visible, 3
    // invisible and 1 selected.
    void Anordnung::CountKartenByState(unsigned& visible, unsigned& invisible, unsigned& selected,
                                       const unsigned& upTo) const
    {
        visible = invisible = selected = 0;
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        // The fallbacks matter for a layout that has no style or pile yet: extra cards are then
        // left out and marked cards still count as selected.
        const bool hideExtra = style ? style->hideExtraCards : true;
        const bool markedStep = pile ? pile->useSelectCardsOffset : true;
        const size_t count = cards.size();
        for (size_t i = 0; i < upTo && i < count; ++i)
        {
            const Karte& card = *cards[i];
            if (hideExtra && card.GetFarbe() == KartenFarbe::EXTRA)
                continue;
            if (markedStep && card.GetMark() != 0)
                ++selected;
            else if (card.IsVisible())
                ++visible;
            else
                ++invisible;
        }
        if (upTo > count)
        {
            // Places past the last card count as invisible, so a layout can be measured beyond the
            // cards it holds. The decrement below cannot wrap, because this line has just added at
            // least one.
            invisible += upTo - static_cast<unsigned>(count);
            if (hideExtra && extraMark > static_cast<int32_t>(count))
                --invisible;
        }
    }

    // Turns a card index into x and y offsets and, as the third component, a rotation. The steps
    // of all places up to the index add up, so turning or marking one card shifts the cards after
    // it.
    cml::vector3f& Anordnung::GetKartenOffset(cml::vector3f& out, const unsigned& index, const unsigned& count) const
    {
        unsigned v = 0, i = 0, s = 0;
        // Unless the layout starts at zero, the card's own step is counted too. With visible cards
        // only, index 2 gives v = 3, or v = 2 when startAtZero is set.
        CountKartenByState(v, i, s, index + (startAtZero ? 0u : 1u));
        const cml::vector2f step = pile ? stepUnits(*pile) : cml::vector2f(0.0f, 0.0f);
        if (spline)
        {
            const float t = float(i) * weights[1] + float(v) * weights[0] + float(s) * weights[2];
            unsigned V = 0, I = 0, S = 0;
            // A layout laid out for no place has no last place to reach.
            CountKartenByState(V, I, S, count > 0 ? count - 1 : 0u);
            // The total weight that the whole spline stands for; an open start and an open end
            // each add one visible step. For five visible cards of weight 1 the total is 4 with
            // both ends closed, so the cards run from 0/4 to 4/4. With both ends open it is 6 and
            // they run from 1/6 to 5/6.
            const float g = float(I) * weights[1] +
                            float(V + (startAtZero ? 0u : 1u) + (endAtEnd ? 0u : 1u)) * weights[0] +
                            float(S) * weights[2];
            // The share of the spline's length to travel. When all weights cancel to zero, every
            // card sits at the start instead of dividing by zero.
            float h = g != 0.0f ? t / g : 0.0f;
            // A power other than 1 spaces the cards unevenly: with 2, the shares 0.25 and 0.5
            // become 0.0625 and 0.25, which crowds cards towards the start. For positive powers
            // the shares 0 and 1 stay put.
            if (splinePow != 1.0f)
                h = std::pow(h, splinePow);
            Misc::SplineControlPoint point;
            spline->GetPoint(spline->GetParam(h * spline->length), point);
            const cml::vector3f at = point.Get(Misc::SplineControlPoint::Position);
            const cml::vector3f direction = point.Get(Misc::SplineControlPoint::Direction);
            // Each spline point carries its own angle in the user data channel. The curve's
            // heading is added in degrees, so both must use that unit.
            float angle = point.channels[Misc::SplineControlPoint::UserData];
            if (useSplineDirection)
                angle += directionDegrees(direction[0], direction[1]);
            out.set((position[0] + at[0]) * step[0], (position[1] + at[1]) * step[1],
                    splineRotationFactor * angle + splineRotationOffset);
            return out;
        }
        // An overfull layout squeezes its visible and invisible steps: a fillRatio of 2 halves
        // them, so four visible steps take the room of two. Selected steps keep their full size,
        // and the rotation below is not squeezed either.
        const float e = fillRatio > 1.0f ? 1.0f / fillRatio : 1.0f;
        out[0] = float(v) * deltaVisible[0] * step[0] * e + float(i) * deltaInvisible[0] * step[0] * e +
                 float(s) * deltaSelect[0] * step[0];
        out[1] = float(v) * deltaVisible[1] * step[1] * e + float(i) * deltaInvisible[1] * step[1] * e +
                 float(s) * deltaSelect[1] * step[1];
        out[2] = float(v) * deltaVisible[2] + float(i) * deltaInvisible[2] + float(s) * deltaSelect[2];
        return out;
    }

    // The base point of the layout. With preceding layouts it is combined from their end points,
    // each axis by its own mode, so their cards decide where this layout begins. The entries of
    // previous are used unchecked and must not be null.
    void Anordnung::GetCenter(cml::vector2f& out) const
    {
        if (previous.empty())
        {
            out = pile ? pile->position : cml::vector2f(0.0f, 0.0f);
            return;
        }
        cml::vector2f sum(0.0f, 0.0f);
        cml::vector2f low(0.0f, 0.0f);
        cml::vector2f high(0.0f, 0.0f);
        bool first = true;
        for (const std::shared_ptr<Anordnung>& layout : previous)
        {
            cml::vector2f end;
            layout->GetEndPoint(end);
            sum += end;
            for (int axis = 0; axis < 2; ++axis)
            {
                // The first end point seeds both bounds; starting from the zeros above would
                // wrongly pull the range towards the origin.
                low[axis] = first ? end[axis] : std::min(low[axis], end[axis]);
                high[axis] = first ? end[axis] : std::max(high[axis], end[axis]);
            }
            first = false;
        }
        const int32_t modes[2] = {centerModeX, centerModeY};
        for (int axis = 0; axis < 2; ++axis)
            switch (modes[axis])
            {
            case 0:
                out[axis] = low[axis];
                break;
            case 1:
                out[axis] = sum[axis] / float(previous.size());
                break;
            case 2:
                out[axis] = high[axis];
                break;
            case 3:
                // A point between the extremes: with low 10, high 30 and ratio 0.25 the result is
                // 15. Ratio 0 matches mode 0 and ratio 1 matches mode 2.
                out[axis] = low[axis] + (high[axis] - low[axis]) * centerRatio[axis];
                break;
            default:
                out[axis] = 0.0f;
                break;
            }
    }

    namespace
    {
        // Shared by the start and end point. Position and offset are summed in card sizes before
        // scaling: centre 100, position 1, step 2, offset 3 and card size 50 give 100 + (2 + 3) *
        // 50 = 350. The rotation in the offset's third component is ignored.
        void placePoint(const Anordnung& layout, const cml::vector3f& offset, cml::vector2f& out)
        {
            const Kartenstapel* pile = layout.GetStapel();
            const cml::vector2f step = pile ? stepUnits(*pile) : cml::vector2f(0.0f, 0.0f);
            const cml::vector2f size = pile ? pile->cardSize : cml::vector2f(0.0f, 0.0f);
            layout.GetCenter(out);
            out[0] += (layout.position[0] * step[0] + offset[0]) * size[0];
            out[1] += (layout.position[1] * step[1] + offset[1]) * size[1];
        }
    }

    void Anordnung::GetEndPoint(cml::vector2f& out) const
    {
        // The index is one past the last card, so the result is the place after it. Layouts that
        // follow this one read it as their base, which makes them move when cards are added or
        // removed here.
        const unsigned n = static_cast<unsigned>(cards.size());
        cml::vector3f offset;
        placePoint(*this, GetKartenOffset(offset, n, n), out);
    }

    void Anordnung::GetStartPoint(cml::vector2f& out) const
    {
        cml::vector3f offset;
        placePoint(*this, GetKartenOffset(offset, 0, 0), out);
    }

    // Sends the cards to their places at the given speed. Excluded cards are not moved, but they
    // still count when the places of the others are worked out, so no gap closes over them.
    void Anordnung::Anordnen(const float& speed, const std::vector<std::shared_ptr<Karte>>& excluded)
    {
        if (!pile || cards.empty())
            return;
        cml::vector2f centre;
        GetCenter(centre);
        const cml::vector2f step = stepUnits(*pile);
        const cml::vector2f size = pile->cardSize;
        const float px = position[0] * step[0];
        const float py = position[1] * step[1];
        const float mx = pile->randomOffset[0] * deltaVisible[0];
        const float my = pile->randomOffset[1] * deltaVisible[1];
        // One amount of scatter serves both axes, the larger of the two products. With
        // randomOffset 0.1 on both axes and deltaVisible (0, 0.3), m is 0.03, so a purely vertical
        // fan is scattered sideways as well.
        const float m = mx >= my ? mx : my;
        const unsigned count = static_cast<unsigned>(cards.size());
        // With a card limit, a spline is divided for that many places rather than for the cards
        // present. Without one, it is divided anew whenever the number of cards changes.
        const unsigned n = maxCards == kNoLimit ? count : maxCards;
        for (unsigned k = 0; k < count; ++k)
        {
            const std::shared_ptr<Karte>& card = cards[k];
            if (std::find(excluded.begin(), excluded.end(), card) != excluded.end())
                continue;
            // The slot lists may be shorter than the card list; a card without an entry gets no
            // scatter and no extra turn.
            const cml::vector2f slot = k < slotOffsets.size() ? slotOffsets[k] : cml::vector2f(0.0f, 0.0f);
            const float turn = k < slotRotations.size() ? slotRotations[k] : 0.0f;
            cml::vector3f o;
            GetKartenOffset(o, k, n);
            const cml::vector2f target(centre[0] + px * size[0] + (o[0] + slot[0] * m) * size[0],
                                       centre[1] + py * size[1] + (o[1] + slot[1] * m) * size[1]);
            card->SetPosition(target, speed, 0.0f);
            card->SetRotation(turn * pile->randomRotation + (o[2] + position[2]), speed, 0.0f, true);
        }
    }

    // A rectangle around the base point, not around the cards: a quarter of the pile's draw size
    // times its scale. A draw size of 80 by 120 at scale 1 gives 20 by 30. With a camera both
    // centre and size are in screen units, without one in table units.
    void Anordnung::GetRect(Engine::RECTANGLE<float>& out, const std::shared_ptr<Camera>& camera) const
    {
        cml::vector2f centre;
        GetCenter(centre);
        cml::vector2f size(0.0f, 0.0f);
        if (pile)
            size = pile->GetDrawSize() * (pile->scale * 0.25f);
        if (camera)
        {
            centre = toScreen(centre, camera);
            size *= camera->zoom.value;
        }
        out = Engine::RECTANGLE<float>(centre[0] - size[0] * 0.5f, centre[1] - size[1] * 0.5f,
                                       centre[0] + size[0] * 0.5f, centre[1] + size[1] * 0.5f);
    }

    Engine::Transform2D Anordnung::GetShape()
    {
        Engine::RECTANGLE<float> rect;
        GetRect(rect, nullptr);
        return Engine::Transform2D(rect, 0.0f, cml::vector2f(0.5f, 0.5f), Engine::Transform2DFlags::RELATIV_TO_SIZE);
    }

    void Anordnung::QueueRender(const DrawParams& params, RenderQueue& queue)
    {
        // The same flag is tested again in Render, so both tests must change together.
        if (!(params.drawFlags & 8))
            return;
        const float index = pile ? pile->renderIndex : 0.0f;
        queue.entries.push_back(new RenderEntry(self.lock(), index + kGuideDepth));
    }

    void Anordnung::Render(const DrawParams& params, std::vector<Engine::SpriteQuad>&)
    {
        if (!(params.drawFlags & 8) || !params.lineDrawer || !pile)
            return;
        const auto& line = params.lineDrawer;
        const std::shared_ptr<Camera>& camera = params.camera;
        const Engine::ColorRGBA colour = params.GetColor(self.lock());
        // Black with the guide's own alpha: lines blended towards it darken along their way
        // instead of turning transparent.
        const Engine::ColorRGBA fade(0.0f, 0.0f, 0.0f, colour.a);
        const cml::vector2f step = stepUnits(*pile);
        const cml::vector2f size = pile->cardSize;
        cml::vector2f centre;
        GetCenter(centre);
        const auto onTable = [&](const cml::vector3f& at) {
            return toScreen(cml::vector2f(centre[0] + (position[0] + at[0]) * step[0] * size[0],
                                          centre[1] + (position[1] + at[1]) * step[1] * size[1]),
                            camera);
        };
        const auto marker = [&](const cml::vector2f& at, float extent, const Engine::ColorRGBA& c) {
            // A line exactly as long as it is thick shows as a square centred on the point.
            const float half = extent * 0.5f;
            line(at - cml::vector2f(half, 0.0f), at + cml::vector2f(half, 0.0f), extent, c, c);
        };
        if (spline)
        {
            const float length = spline->length;
            // One twenty-fifth of the length, kept between 0.01 and 0.1. A length of 1 gives steps
            // of 0.04 and about 25 segments, a length of 10 gives steps of 0.1 and about 100.
            const float delta = std::max(std::min(length / 25.0f, 0.1f), 0.01f);
            Misc::SplineControlPoint point;
            unsigned segments = 0;
            // The segment limit bounds the work for a very long spline. A remainder shorter than
            // one step is not drawn.
            for (float d = delta; d <= length && segments < kMaxGuideSegments; d += delta, ++segments)
            {
                spline->GetPoint(spline->GetParam(d - delta), point);
                const cml::vector2f from = onTable(point.Get(Misc::SplineControlPoint::Position));
                spline->GetPoint(spline->GetParam(d), point);
                const cml::vector2f to = onTable(point.Get(Misc::SplineControlPoint::Position));
                line(from, to, 5.0f, mix(colour, fade, (d - delta) / length), mix(colour, fade, d / length));
            }
            for (const Misc::SplineControlPoint& control : spline->points)
                marker(onTable(control.Get(Misc::SplineControlPoint::Position)), 20.0f, colour);
        }
        else
        {
            cml::vector2f start, end;
            GetStartPoint(start);
            GetEndPoint(end);
            // A layout with no places or with more than nine gets one plain line from start to
            // end; smaller ones are drawn place by place.
            if (maxCards == 0 || maxCards > 9)
                line(toScreen(end, camera), toScreen(start, camera), 10.0f, colour, colour);
            else
            {
                const unsigned present = static_cast<unsigned>(cards.size());
                cml::vector2f origin;
                GetCenter(origin);
                const auto place = [&](unsigned k) {
                    cml::vector3f o;
                    GetKartenOffset(o, k, maxCards);
                    return toScreen(cml::vector2f(origin[0] + (position[0] * step[0] + o[0]) * size[0],
                                                  origin[1] + (position[1] * step[1] + o[1]) * size[1]),
                                    camera);
                };
                for (unsigned k = 0; k < maxCards; ++k)
                {
                    Engine::ColorRGBA c = mix(colour, fade, float(k) / float(maxCards));
                    // Segment k leads from place k to the next. With four places and two cards,
                    // segments 2 and 3 are drawn at half alpha, which shows the room still free.
                    if (k + 1 > present)
                        c.a *= 0.5f;
                    line(place(k), place(k + 1), 10.0f, c, c);
                }
            }
        }
        cml::vector2f start;
        GetStartPoint(start);
        // Joins the end of each preceding layout to this start, which makes the chain read by
        // GetCenter visible.
        for (const std::shared_ptr<Anordnung>& layout : previous)
        {
            cml::vector2f end;
            layout->GetEndPoint(end);
            line(toScreen(end, camera), toScreen(start, camera), 5.0f, colour, colour);
        }
        cml::vector2f end;
        GetEndPoint(end);
        // The larger square marks the start and the smaller one the end, so the direction of the
        // layout can be read.
        marker(toScreen(start, camera), 30.0f, colour);
        marker(toScreen(end, camera), 20.0f, colour);
    }
}
