#include "game/solitaire/table/BusyCards.h"

#include "game/solitaire/table/Karte.h"

#include <algorithm>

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
                if (card->busyListed && card->busyList)
                    card->busyList->Leave(*card);
                card->busyList = self;
            }
            card->busyStamp = stamp;
            card->busyOrder = order++;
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
}
