/*
 * Keeps the graph of neighbouring cards and moves, lifts or regroups cards along it. A link is
 * stored at both ends: changing it on one card makes the same change on the partner, and linkBusy
 * stops the partner's call back from running again. GetStack flattens the graph into a list of
 * cards with their distance from the start card, and the layout, base card and lifting methods
 * work on such lists. Neighbours are placed at stored offsets that match the two link lists index
 * for index.
 */
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace Solitaire
{
    namespace
    {
        bool holds(const std::vector<std::shared_ptr<Karte>>& list, const std::shared_ptr<Karte>& card)
        {
            return std::find(list.begin(), list.end(), card) != list.end();
        }

        bool inStack(const StackList& list, const Karte* card)
        {
            return std::any_of(list.begin(), list.end(), [card](const StackEntry& e) { return e.card.get() == card; });
        }

        // Appends the card unless it is there; a card met again keeps the smaller level.
        bool addEntry(StackList& out, const std::shared_ptr<Karte>& card, int level)
        {
            for (StackEntry& entry : out)
                if (entry.card == card)
                {
                    entry.level = std::min(entry.level, level);
                    return false;
                }
            out.emplace_back(card, level);
            return true;
        }

        // Sends every linked card of each entry to its offset from the entry's target; only cards
        // of the stack when one is given.
        void layOut(const float& speed, StackList stack, const StackList* only)
        {
            // Nearer cards go first, so that a card has its own new target before its neighbours
            // are placed relative to it.
            std::stable_sort(stack.begin(), stack.end(),
                             [](const StackEntry& a, const StackEntry& b) { return a.level < b.level; });
            for (const StackEntry& entry : stack)
            {
                Karte* card = entry.card.get();
                if (!card)
                    continue;
                card->PlaceLinked(speed, only);
            }
        }
    }

    void Karte::PlaceLinked(const float& speed, const StackList* only)
    {
        // Different lengths mean that links changed after the offsets were taken, so they are
        // measured again from the present targets. With a filter they stay as they are, and the
        // loops stop at the shorter list.
        if (!only && (belowOffsets.size() != below.size() || aboveOffsets.size() != above.size()))
            StoreLinkOffsets();
        const cml::vector2f base = position.to;
        for (size_t i = 0; i < below.size() && i < belowOffsets.size(); ++i)
            if (below[i] && (!only || inStack(*only, below[i].get())))
                below[i]->SetPosition(base + belowOffsets[i], speed, 0.0f);
        for (size_t i = 0; i < above.size() && i < aboveOffsets.size(); ++i)
            if (above[i] && (!only || inStack(*only, above[i].get())))
                above[i]->SetPosition(base + aboveOffsets[i], speed, 0.0f);
    }

    void Karte::AddBelowLink(const std::shared_ptr<Karte>& card)
    {
        // The test for an existing link also ends the mutual call when the partner calls back.
        if (card.get() == this || holds(below, card) || linkBusy)
            return;
        linkBusy = true;
        if (card)
        {
            // The link is stored here before the partner is told. self must refer to this card by
            // then; an expired one hands over null and leaves the link one-sided.
            below.push_back(card);
            card->AddAboveLink(self.lock());
        }
        linkBusy = false;
    }

    void Karte::AddAboveLink(const std::shared_ptr<Karte>& card)
    {
        if (card.get() == this || holds(above, card) || linkBusy)
            return;
        linkBusy = true;
        if (card)
        {
            above.push_back(card);
            card->AddBelowLink(self.lock());
        }
        linkBusy = false;
    }

    void Karte::RemoveBelowAt(const unsigned& at)
    {
        if (linkBusy || at >= below.size())
            return;
        linkBusy = true;
        // The copy keeps the card alive after the erase, as the entry may hold the last reference.
        const std::shared_ptr<Karte> card = below[at];
        below.erase(below.begin() + at);
        // The partner drops its entry and calls back into RemoveBelowLink here, which returns at
        // once because linkBusy is set.
        if (card)
            card->RemoveAboveLink(self.lock());
        linkBusy = false;
    }

    void Karte::RemoveAboveAt(const unsigned& at)
    {
        if (linkBusy || at >= above.size())
            return;
        linkBusy = true;
        const std::shared_ptr<Karte> card = above[at];
        above.erase(above.begin() + at);
        if (card)
            card->RemoveBelowLink(self.lock());
        linkBusy = false;
    }

    void Karte::RemoveBelowLink(const std::shared_ptr<Karte>& card)
    {
        // While busy, RemoveBelowAt erases nothing, so without this check the loop would stay on a
        // matching entry for good.
        if (linkBusy)
            return;
        for (unsigned i = 0; i < below.size();)
        {
            if (below[i] == card)
                RemoveBelowAt(i);
            else
                ++i;
        }
    }

    void Karte::RemoveAboveLink(const std::shared_ptr<Karte>& card)
    {
        if (linkBusy)
            return;
        for (unsigned i = 0; i < above.size();)
        {
            if (above[i] == card)
                RemoveAboveAt(i);
            else
                ++i;
        }
    }

    // With keepOnly, links to cards outside the list are cut, otherwise links to cards in it. For
    // neighbours A and B and a list holding A, true removes B.
    void Karte::RemoveLinks(const StackList& cards, const bool& keepOnly)
    {
        for (size_t i = 0; i < below.size();)
        {
            // A copy, not a reference into below: RemoveBelowLink goes on comparing with it after
            // erasing the entry.
            const std::shared_ptr<Karte> card = below[i];
            if (inStack(cards, card.get()) != keepOnly)
                RemoveBelowLink(card);
            else
                ++i;
        }
        for (size_t i = 0; i < above.size();)
        {
            const std::shared_ptr<Karte> card = above[i];
            if (inStack(cards, card.get()) != keepOnly)
                RemoveAboveLink(card);
            else
                ++i;
        }
    }

    void Karte::RemoveAllLinks(const bool& bridge, const bool& belowToo, const bool& aboveToo)
    {
        // Bridging takes the card out of the middle and joins each neighbour below to each one
        // above: two below and three above give six links.
        if (bridge && belowToo && aboveToo)
        {
            const std::shared_ptr<Karte> me = self.lock();
            // This holds off the partners' calls back, so both lists stay whole until the new
            // links are made from them.
            linkBusy = true;
            for (size_t i = below.size(); i-- > 0;)
                if (below[i])
                    below[i]->RemoveAboveLink(me);
            for (size_t i = above.size(); i-- > 0;)
                if (above[i])
                    above[i]->RemoveBelowLink(me);
            for (const std::shared_ptr<Karte>& lower : below)
                for (const std::shared_ptr<Karte>& upper : above)
                    if (lower && upper)
                    {
                        lower->AddAboveLink(upper);
                        upper->AddBelowLink(lower);
                    }
            below.clear();
            above.clear();
            linkBusy = false;
        }
        else
        {
            if (!(bridge && aboveToo))
                while (belowToo && !below.empty())
                {
                    // RemoveBelowAt does nothing while linkBusy is set; an unchanged size then
                    // ends the loop.
                    const size_t before = below.size();
                    RemoveBelowAt(0);
                    if (below.size() == before)
                        break;
                }
            while (aboveToo && !above.empty())
            {
                const size_t before = above.size();
                RemoveAboveAt(0);
                if (above.size() == before)
                    break;
            }
        }
        StoreLinkOffsets();
    }

    // Measures from target to target. With this card bound for (100, 50) and a neighbour for (100,
    // 80) the offset is (0, 30). A null link gets a zero offset so that later indices still match.
    void Karte::StoreLinkOffsets()
    {
        belowOffsets.clear();
        aboveOffsets.clear();
        for (const std::shared_ptr<Karte>& card : below)
            belowOffsets.push_back(card ? card->position.to - position.to : cml::vector2f(0.0f, 0.0f));
        for (const std::shared_ptr<Karte>& card : above)
            aboveOffsets.push_back(card ? card->position.to - position.to : cml::vector2f(0.0f, 0.0f));
    }

    std::shared_ptr<Karte> Karte::GetKarteBelow(const unsigned& at) const
    {
        return at < below.size() ? below[at] : nullptr;
    }

    // Lists this card at level 0 and the cards reached from it, each once. The limits count cards
    // added per direction over the whole walk, not depth; 0 shuts a direction and a negative
    // number leaves it unlimited. With breadthFirst both directions are followed from each card
    // found; otherwise the upward walk only goes up and the downward walk only down.
    void Karte::GetStack(StackList& out, const bool& breadthFirst, const int& belowLimit, const int& aboveLimit)
    {
        out.clear();
        out.emplace_back(self.lock(), 0);
        int belowCount = belowLimit;
        int aboveCount = aboveLimit;
        // Adds the linked cards of one list while the direction's count allows.
        auto walk = [&out](const std::vector<std::shared_ptr<Karte>>& list, int level, int& count,
                           std::deque<StackEntry>* queue) {
            for (const std::shared_ptr<Karte>& card : list)
            {
                if (count == 0)
                    return;
                if (!card)
                    continue;
                if (addEntry(out, card, level + 1))
                {
                    if (count > 0)
                        --count;
                    if (queue)
                        queue->emplace_back(card, level + 1);
                }
            }
        };
        if (breadthFirst)
        {
            for (size_t i = 0; i < out.size(); ++i)
            {
                // Taken as copies, because walk appends to out while they are in use.
                const std::shared_ptr<Karte> card = out[i].card;
                const int level = out[i].level;
                if (!card)
                    continue;
                walk(card->below, level, belowCount, nullptr);
                walk(card->above, level, aboveCount, nullptr);
            }
            return;
        }
        std::deque<StackEntry> up;
        std::deque<StackEntry> down;
        if (aboveLimit != 0)
            up.emplace_back(self.lock(), 0);
        if (belowLimit != 0)
            down.emplace_back(self.lock(), 0);
        // The directions take turns, one card each per round. With U1 and U2 stacked above and D1
        // below, the order is this card, U1, D1, U2 at levels 0, 1, 1, 2.
        while (!up.empty() || !down.empty())
        {
            if (!up.empty())
            {
                const StackEntry entry = up.front();
                up.pop_front();
                if (entry.card)
                    walk(entry.card->above, entry.level, aboveCount, &up);
            }
            if (!down.empty())
            {
                const StackEntry entry = down.front();
                down.pop_front();
                if (entry.card)
                    walk(entry.card->below, entry.level, belowCount, &down);
            }
        }
    }

    void Karte::GetBaseCards(StackList& out)
    {
        StackList stack;
        // Walks downwards only; this card itself is the result when nothing is linked below it.
        GetStack(stack, true, -1, 0);
        out.clear();
        for (StackEntry& entry : stack)
            if (entry.card && entry.card->below.empty())
                out.push_back(std::move(entry));
    }

    void Karte::Anordnen(const float& speed)
    {
        if (pile)
        {
            pile->Anordnen(speed, {}, 0.0f);
            return;
        }
        StackList stack;
        GetStack(stack, true, -1, -1);
        layOut(speed, std::move(stack), nullptr);
    }

    void Karte::AnordnenStack(const float& speed, const StackList& stack)
    {
        layOut(speed, stack, &stack);
    }

    void Karte::SetOnTop(const int& level, const bool& withStack)
    {
        liftedLevel = level;
        markPickStale();
        if (liftingBusy || !withStack)
            return;
        liftingBusy = true;
        StackList stack;
        GetStack(stack, false, -1, -1);
        // Each card gets its distance plus one, so this card ends at 1 and its direct neighbours
        // at 2 even when the call asked for 5. A level of 0 resets the whole group.
        for (const StackEntry& entry : stack)
            if (entry.card)
                entry.card->SetOnTop(level != 0 ? std::abs(0 - entry.level) + 1 : 0, false);
        liftingBusy = false;
    }

    void Karte::SetOnTopStack(const int& level, const StackList& stack)
    {
        liftedLevel = level;
        markPickStale();
        if (liftingBusy)
            return;
        // Distances count from this card's level in the list, or from 0 when it isn't listed.
        // Levels 0, 1, 2 with this card at 1 become 2, 1, 2.
        int mine = 0;
        for (const StackEntry& entry : stack)
            if (entry.card.get() == this)
            {
                mine = entry.level;
                break;
            }
        for (const StackEntry& entry : stack)
            if (entry.card)
            {
                entry.card->liftedLevel = level != 0 ? std::abs(mine - entry.level) + 1 : 0;
                entry.card->markPickStale();
            }
    }

    bool Karte::SwapCards(const std::shared_ptr<Karte>& a, const std::shared_ptr<Karte>& b)
    {
        if (!a || !b)
            return false;
        // Refusals come before the first exchange, so a false result leaves both cards as they
        // were.
        for (const Karte* card : {a.get(), b.get()})
            if (card->colour == KartenFarbe::EXTRA || card->wildcard || card->joker)
                return false;
        // Exchanges what belongs to each card's place; the link lists and the positions are not
        // touched here.
        std::swap(a->belowOffsets, b->belowOffsets);
        std::swap(a->aboveOffsets, b->aboveOffsets);
        std::swap(a->looseDepth, b->looseDepth);
        std::swap(a->zielStatus, b->zielStatus);
        std::swap(a->pile, b->pile);
        std::swap(a->pileName, b->pileName);
        const bool aVisible = a->IsVisible();
        const bool bVisible = b->IsVisible();
        a->SetVisible(bVisible, 0.0f, 0.0f);
        b->SetVisible(aVisible, 0.0f, 0.0f);
        const cml::vector4f aKey = a->GetKey();
        const cml::vector4f aLock = a->GetLock();
        a->SetKey(b->GetKey(), 0.0f, 0.0f);
        b->SetKey(aKey, 0.0f, 0.0f);
        a->SetLock(b->GetLock(), 0.0f, 0.0f);
        b->SetLock(aLock, 0.0f, 0.0f);
        Interp1 scale = a->scale;
        a->scale = b->scale;
        b->scale = scale;
        a->wake();
        b->wake();
        return true;
    }
}
