#include "game/solitaire/table/BusyCards.h"

#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/RenderQueue.h"

#include <algorithm>
#include <cmath>

namespace Solitaire
{
    BusyCards::~BusyCards()
    {
        for (Karte* card : cards)
            if (card)
                card->busyListed = false;
    }

    void BusyCards::Adopt(const std::vector<std::shared_ptr<Karte>>& table, const std::shared_ptr<BusyCards>& self)
    {
        for (Karte* card : cards)
            if (card)
                card->busyListed = false;
        cards.clear();
        boxes.clear();
        unsorted = false;
        ++stamp;
        uint32_t order = 0;
        for (const std::shared_ptr<Karte>& card : table)
        {
            if (!card || card->busyStamp == stamp)
                continue;
            if (card->busyList != self)
            {
                // Taken over from another table: it leaves that table's list first.
                if (card->busyList)
                {
                    if (card->busyListed)
                        card->busyList->Leave(*card);
                    card->busyList->Forget(*card);
                }
                card->busyList = self;
            }
            card->busyStamp = stamp;
            card->busyOrder = order++;
            boxes.emplace_back().card = card.get();
            if (!card->IsAtRest())
            {
                cards.push_back(card.get());
                card->busyListed = true;
            }
        }
    }

    bool BusyCards::Step(const float& dt, bool& stirred)
    {
        if (unsorted)
        {
            std::sort(cards.begin(), cards.end(),
                      [](const Karte* a, const Karte* b) { return a->busyOrder < b->busyOrder; });
            unsorted = false;
        }
        stepping = true;
        bool changed = false;
        size_t kept = 0;
        // A card stepped cannot wake another, so the list only shrinks here; the size is read
        // again all the same.
        for (size_t i = 0; i < cards.size(); ++i)
        {
            Karte* const card = cards[i];
            if (!card)
                continue;
            if (!card->IsAtRest())
            {
                stirred = true;
                changed = card->Update(dt) || changed;
            }
            if (card->IsAtRest())
                card->busyListed = false;
            else
                cards[kept++] = card;
        }
        cards.resize(kept);
        stepping = false;
        return changed;
    }

    void BusyCards::Join(Karte& card)
    {
        if (card.busyListed || card.busyStamp != stamp)
            return;
        if (!cards.empty() && cards.back() && cards.back()->busyOrder > card.busyOrder)
            unsorted = true;
        cards.push_back(&card);
        card.busyListed = true;
    }

    void BusyCards::Leave(Karte& card)
    {
        const auto at = std::find(cards.begin(), cards.end(), &card);
        if (at != cards.end())
        {
            if (stepping)
                *at = nullptr;
            else
                cards.erase(at);
        }
        card.busyListed = false;
    }

    void BusyCards::Forget(const Karte& card)
    {
        if (PickBox* box = BoxOf(card.busyStamp, card.busyOrder); box && box->card == &card)
            box->card = nullptr;
    }

    Karte* BusyCards::Pick(const HitTestParams& params, const uint32_t& pass, const std::vector<StackEntry>& exclude)
    {
        const Camera* const view = params.camera.get();
        const float zoom = view ? view->zoom.value : 1.0f;
        const cml::vector2f offset =
            view ? cml::vector2f(view->offsetX.value, view->offsetY.value) : cml::vector2f(0.0f, 0.0f);
        const float scale = std::fabs(zoom);
        const Engine::RECTANGLE<float>& area = params.area;
        const cml::vector2f middle((area.left + area.right) / 2.0f, (area.top + area.bottom) / 2.0f);
        // Looser by a pixel than the card's own test, so that rounding never keeps out a card that
        // test would let in: it only spares reading the cards that lie clear of the point.
        const auto clear = [&](const PickBox& box) {
            const cml::vector2f centre = box.centre * zoom + offset;
            const float reachX = box.reach[0] * scale + 2.0f;
            const float reachY = box.reach[1] * scale + 2.0f;
            if (params.byCentre)
                return std::fabs(middle[0] - centre[0]) > reachX || std::fabs(middle[1] - centre[1]) > reachY;
            return area.right < centre[0] - reachX || area.left > centre[0] + reachX ||
                   area.bottom < centre[1] - reachY || area.top > centre[1] + reachY;
        };
        // From the end of the list a card that only ties the best so far lies below it, so only
        // deeper cards are tested at all.
        Karte* best = nullptr;
        float bestDepth = 0.0f;
        for (size_t i = boxes.size(); i-- > 0;)
        {
            PickBox& box = boxes[i];
            Karte* const card = box.card;
            if (!card)
                continue;
            if (box.stale)
                card->fillPickBox(box);
            // Every card takes the view, as drawing it would.
            if (box.view != view)
                card->takeView(params.camera);
            if (box.drawsNothing)
                continue;
            const float at = static_cast<uint32_t>(box.depthPass) == pass || box.holdsDepth
                                 ? box.depth
                                 : card->ComputeDepth(static_cast<int>(pass));
            if ((best && !(at > bestDepth)) || box.disabled || clear(box))
                continue;
            if (std::any_of(exclude.begin(), exclude.end(),
                            [card](const StackEntry& excluded) { return excluded.card.get() == card; }))
                continue;
            // A card never given its own pointer cannot be handed out.
            if (card->GetOverlap(params) != 0.0f && !card->self.expired())
            {
                best = card;
                bestDepth = at;
            }
        }
        return best;
    }
}
