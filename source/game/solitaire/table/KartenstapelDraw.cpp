/*
 * Works out where a pile lies and turns it into sprite quads. Drawing, hit tests, the bounding
 * rectangle and the particle spawn area all start from GetRect, which gives table coordinates
 * without a camera and zoomed, shifted ones with it. QueueRender enters the pile in the render
 * queue under its renderIndex, and Render later adds the quads. The pictures come from the card
 * set's entry for the pile's kind, and a pile without such an entry draws none of its own.
 */
#include "engine/anim/sprite/Animation2D.h"
#include "engine/render/sprite/SpriteDrawParams.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/KartenDrawParams.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        // The pair (0.5, 0.5) is relative to the size, which puts it at the middle of the
        // rectangle whatever its width and height.
        Engine::Transform2D pileTransform(const Engine::RECTANGLE<float>& rect)
        {
            return Engine::Transform2D(rect, 0.0f, cml::vector2f(0.5f, 0.5f),
                                       Engine::Transform2DFlags::RELATIV_TO_SIZE);
        }

        // Pictures are optional: an image that is not set adds no quad, so callers need not test
        // for it.
        void drawPicture(const CardImage& image, const Engine::Transform2D& into, const Engine::ColorRGBA& colour,
                         std::vector<Engine::SpriteQuad>& quads)
        {
            if (!image)
                return;
            Engine::SpriteDrawParams params;
            params.color = colour;
            image->DrawInRect(quads, into, params, Engine::Animation2D::kCurrentStep);
        }

        // A symbol of a table that the rule indexes; a rule past the table, as the NULL values
        // are, has no symbol.
        template <size_t N>
        const CardImage* symbolOf(const std::array<CardImage, N>& table, int rule)
        {
            // A table of 4 has symbols for the rules 0 to 3, while 4 and -1 give null. The pointer
            // leads into the table itself and must not outlive it.
            return rule >= 0 && static_cast<size_t>(rule) < N ? &table[static_cast<size_t>(rule)] : nullptr;
        }
    }

    // The result belongs to the card set and is null when there is no set or the set has no entry
    // for this kind. Callers have to test it.
    const KartenStapelDrawParams* Kartenstapel::GetDrawParams() const
    {
        if (!cardSet)
            return nullptr;
        const auto found = cardSet->pileParams.find(kind);
        return found == cardSet->pileParams.end() ? nullptr : found->second.get();
    }

    cml::vector2f Kartenstapel::GetDrawSize() const
    {
        cml::vector2f size = cardSize;
        const KartenStapelDrawParams* params = GetDrawParams();
        // The card size is only ever shrunk to reach the wanted ratio of width to height, so the
        // picture stays within a card's place. A size of 100 by 150 becomes 75 by 150 for a ratio
        // of 0.5, and 100 by 100 for a ratio of 1. The tests for values above 0 keep both
        // divisions valid.
        if (params && params->aspectRatio > 0.0f && size[1] > 0.0f)
        {
            const float g = params->aspectRatio;
            const float h = size[0] / size[1];
            if (g < h)
                size[0] = size[1] * g;
            else if (g > h)
                size[1] = size[0] / g;
        }
        return size;
    }

    void Kartenstapel::GetRect(Engine::RECTANGLE<float>& rect, const std::shared_ptr<Camera>& camera) const
    {
        cml::vector2f centre = position;
        float z = 1.0f;
        if (camera)
        {
            // The zoom acts on the position before the offset is added, so the offset is in zoomed
            // units. Position (100, 50) with zoom 2 and offset (10, 0) gives the centre (210,
            // 100), and a size of 80 by 120 at scale 1 then reaches 80 and 120 to each side.
            z = camera->zoom.value;
            centre = centre * z + cml::vector2f(camera->offsetX.value, camera->offsetY.value);
        }
        const cml::vector2f half = GetDrawSize() * (scale * z * 0.5f);
        rect = Engine::RECTANGLE<float>(centre[0] - half[0], centre[1] - half[1], centre[0] + half[0],
                                        centre[1] + half[1]);
    }

    Engine::Transform2D Kartenstapel::GetShape()
    {
        Engine::RECTANGLE<float> rect;
        GetRect(rect, nullptr);
        return pileTransform(rect);
    }

    float Kartenstapel::GetOverlap(const HitTestParams& params) const
    {
        Engine::RECTANGLE<float> rect;
        GetRect(rect, params.camera);
        const Engine::RECTANGLE<float>& area = params.area;
        // Here only the middle of the area counts, and the answer is 1 or 0. Points on the edge
        // are inside, and min and max keep the test right for a rectangle whose sides are swapped.
        if (params.byCentre)
        {
            const float x = (area.left + area.right) * 0.5f;
            const float y = (area.top + area.bottom) * 0.5f;
            const bool insideX = x >= std::min(rect.left, rect.right) && x <= std::max(rect.left, rect.right);
            const bool insideY = y >= std::min(rect.top, rect.bottom) && y <= std::max(rect.top, rect.bottom);
            return insideX && insideY ? 1.0f : 0.0f;
        }
        Engine::RECTANGLE<float> common;
        if (!Engine::RECTANGLE<float>::Intersect(common, area, rect))
            return 0.0f;
        const float width = common.right - common.left;
        return width * width;
    }

    void Kartenstapel::GetBoundingRect(Engine::RECTANGLE<float>& rect, const bool& target) const
    {
        // The pile's own rectangle is the start, so an empty pile still has bounds, and the cards
        // can only widen them.
        GetRect(rect, nullptr);
        std::vector<std::shared_ptr<Karte>> cards;
        GetKarten(cards, true, true);
        for (const std::shared_ptr<Karte>& card : cards)
        {
            Engine::RECTANGLE<float> r;
            // The card takes the flag the other way round, hence the negation.
            card->GetRect(r, !target, nullptr);
            rect.left = std::min(rect.left, r.left);
            rect.top = std::min(rect.top, r.top);
            rect.right = std::max(rect.right, r.right);
            rect.bottom = std::max(rect.bottom, r.bottom);
        }
    }

    void Kartenstapel::QueueRender(const DrawParams& params, RenderQueue& queue)
    {
        if (drawStapel)
            queue.entries.push_back(new RenderEntry(self.lock(), renderIndex));
        else if (const KartenStapelDrawParams* drawing = GetDrawParams(); drawing && particleSpawn)
        {
            // An undrawn pile still gives its particles a place to start from.
            Engine::RECTANGLE<float> rect;
            GetRect(rect, params.camera);
            FitPartikelSpawn(drawing->shape, pileTransform(rect));
        }
        // This does not depend on drawStapel: an undrawn pile still passes the call on to its
        // layouts.
        if (params.drawFlags & 8)
            for (const auto& [name, layout] : layouts)
                layout->QueueRender(params, queue);
    }

    void Kartenstapel::Render(const DrawParams& params, std::vector<Engine::SpriteQuad>& quads)
    {
        // drawStapel is tested here as well, so a direct call on an undrawn pile adds no quads.
        const KartenStapelDrawParams* drawing = drawStapel ? GetDrawParams() : nullptr;
        if (!drawing)
            return;
        Engine::RECTANGLE<float> rect;
        GetRect(rect, params.camera);
        const Engine::Transform2D into = pileTransform(rect);
        const Engine::ColorRGBA a = params.GetColor(self.lock());
        // The symbols keep the pile's colour at about half its alpha: 1.0 becomes roughly 0.502.
        const Engine::ColorRGBA half(a.r, a.g, a.b, a.a * (128.0f / 255.0f));
        const Engine::ColorRGBA m(a.r * markColour.r, a.g * markColour.g, a.b * markColour.b, a.a * markColour.a);
        FitPartikelSpawn(drawing->shape, into);

        // The quads are appended from back to front: pile, additional pictures, random picture,
        // symbols, and the mark last.
        drawPicture(drawing->pile, into, a, quads);
        for (const CardImage& image : drawing->additional)
            drawPicture(image, into, a, quads);
        // The remainder keeps the index in range and gives the same picture in every frame while
        // randomValue stays the same: 7 with three pictures picks index 1. The test for an empty
        // list also prevents a division by 0.
        if (!drawing->random.empty())
            drawPicture(drawing->random[randomValue % drawing->random.size()], into, a, quads);
        // If either rule is NICHTS, neither symbol is shown.
        if (acceptColourEmpty != AcceptFarbe::NICHTS && acceptValueEmpty != AcceptWert::NICHTS)
        {
            if (const CardImage* symbol = symbolOf(drawing->colourSymbols, acceptColourEmpty))
                drawPicture(*symbol, into, half, quads);
            if (const CardImage* symbol = symbolOf(drawing->valueSymbols, acceptValueEmpty))
                drawPicture(*symbol, into, half, quads);
        }
        if (mark != 0)
            drawPicture(drawing->mark, into, m, quads);
    }
}
