/*
 * Keeps for each card the answer whether its pile lets it be moved, and asks the pile again only
 * when something behind that answer may have changed. Refresh compares the cards with what was
 * noted before and stamps the changed ones with a running count. IsMoveable then returns the kept
 * answer or fetches and keeps a new one. Entries are matched by index, so Refresh has to come
 * first and see the same list in the same order.
 */
#include "game/solitaire/game/MoveableMemo.h"

#include "game/solitaire/table/Karte.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        bool sameAbove(const std::vector<std::shared_ptr<Karte>>& above, const std::vector<const Karte*>& kept)
        {
            return above.size() == kept.size() &&
                   std::equal(above.begin(), above.end(), kept.begin(),
                              [](const std::shared_ptr<Karte>& card, const Karte* was) { return card.get() == was; });
        }
    }

    void MoveableMemo::Refresh(const std::vector<std::shared_ptr<Karte>>& cards)
    {
        suspended = false;
        // The limits of a pile count for one round: they are fetched at the first question after
        // this and then reused.
        limits.clear();
        anyLocked = false;
        anyExtraOnPile = false;
        anyOnGoalPile = false;
        ++refreshes;
        if (entries.size() != cards.size())
        {
            // Cards that left the list are no longer compared: what their stacks read is unknown.
            entries.resize(cards.size());
            indexStale = true;
            lastChange = refreshes;
        }
        for (size_t i = 0; i < cards.size(); ++i)
        {
            const Karte& card = *cards[i];
            Entry& entry = entries[i];
            const bool visible = card.IsVisible();
            const bool locked = card.IsLocked();
            const int colour = card.GetFarbe();
            const int value = card.GetWert();
            anyLocked = anyLocked || locked;
            if (const Kartenstapel* pile = card.GetStapelPointer())
            {
                anyExtraOnPile = anyExtraOnPile || colour == KartenFarbe::EXTRA;
                anyOnGoalPile = anyOnGoalPile || pile->goalMode != ZielStapel::NEIN;
            }
            // A card whose noted state is all the same keeps its old stamp, and with it the
            // answers that rest on it.
            if (entry.card == &card && entry.visible == visible && entry.locked == locked &&
                entry.wildcard == card.wildcard && entry.joker == card.joker && entry.colour == colour &&
                entry.value == value && sameAbove(card.GetAbove(), entry.above))
                continue;
            // Another card now sits at this index: the old answer is void, and the index by card
            // must be built again.
            if (entry.card != &card)
            {
                entry.card = &card;
                entry.known = false;
                indexStale = true;
            }
            entry.visible = visible;
            entry.locked = locked;
            entry.wildcard = card.wildcard;
            entry.joker = card.joker;
            entry.colour = colour;
            entry.value = value;
            entry.above.clear();
            for (const std::shared_ptr<Karte>& on : card.GetAbove())
                entry.above.push_back(on.get());
            entry.changedAt = refreshes;
            lastChange = refreshes;
        }
    }

    const Kartenstapel::MoveLimits& MoveableMemo::limitsOf(const Kartenstapel& pile, uint32_t& slot)
    {
        // The slot is where the pile was found last time. If it no longer fits, the search ends
        // either at the right slot or at limits.size(), which is just the place the new pair
        // takes.
        if (slot < limits.size() && limits[slot].first == &pile)
            return limits[slot].second;
        for (slot = 0; slot < limits.size(); ++slot)
            if (limits[slot].first == &pile)
                return limits[slot].second;
        return limits.emplace_back(&pile, pile.GetMoveLimits()).second;
    }

    bool MoveableMemo::holds(const Entry& entry, const Kartenstapel& pile, const Kartenstapel::MoveLimits& now) const
    {
        // An answer falls with a change of its own card, another pile or other move limits.
        if (suspended || !entry.known || entry.changedAt > entry.keptAt || entry.pile != &pile ||
            entry.limits.maxSize != now.maxSize || entry.limits.linkedFull != now.linkedFull)
            return false;
        // Nothing has changed since the answer was kept, so its stack need not be walked. Kept in
        // round 7 with the last change in round 5 it holds; with a change in round 9 it falls only
        // if a card of its stack was stamped after 7.
        if (entry.keptAt >= lastChange)
            return true;
        return std::none_of(entry.stack.begin(), entry.stack.end(), [this, &entry](const uint32_t& other) {
            return other >= entries.size() || entries[other].changedAt > entry.keptAt;
        });
    }

    bool MoveableMemo::IsMoveable(const std::vector<std::shared_ptr<Karte>>& cards, const size_t& index,
                                  const Kartenstapel& pile)
    {
        // A card that is not the one noted at this index is answered directly, and nothing is
        // kept.
        if (index >= entries.size() || entries[index].card != cards[index].get())
        {
            uint32_t slot = 0;
            taken.clear();
            return pile.IsMoveable(cards[index], limitsOf(pile, slot), taken);
        }
        Entry& entry = entries[index];
        const Kartenstapel::MoveLimits& now = limitsOf(pile, entry.limitsSlot);
        if (holds(entry, pile, now))
            return entry.answer;
        // A card that answers before its stack is taken leaves the scratch empty.
        taken.clear();
        entry.answer = pile.IsMoveable(cards[index], now, taken);
        // While suspended each question goes to the pile and no answer is kept, until Refresh or
        // Clear ends it.
        entry.known = !suspended;
        if (entry.known)
        {
            entry.keptAt = refreshes;
            entry.pile = &pile;
            entry.limits = now;
            // Called after known is set, because keep may take it back.
            keep(cards, entry);
        }
        return entry.answer;
    }

    void MoveableMemo::keep(const std::vector<std::shared_ptr<Karte>>& cards, Entry& entry)
    {
        entry.stack.clear();
        // A stack of one holds no other card whose change would have to be watched.
        if (taken.size() <= 1)
            return;
        // Built only when a stack needs it, and reused until the list changes.
        if (indexStale)
        {
            indexOf.clear();
            for (size_t i = 0; i < cards.size(); ++i)
                indexOf.emplace(cards[i].get(), static_cast<uint32_t>(i));
            indexStale = false;
        }
        for (const StackEntry& onIt : taken)
        {
            if (onIt.card.get() == entry.card)
                continue;
            const auto found = indexOf.find(onIt.card.get());
            // A card of no list is compared by nothing: its answer is not kept.
            if (found == indexOf.end())
            {
                entry.known = false;
                return;
            }
            entry.stack.push_back(found->second);
        }
    }

    void MoveableMemo::Clear()
    {
        // The running count goes on. With no entries left, questions are answered directly until
        // the next Refresh.
        entries.clear();
        limits.clear();
        indexOf.clear();
        indexStale = true;
        suspended = false;
    }
}
