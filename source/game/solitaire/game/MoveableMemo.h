#pragma once

#include "game/solitaire/table/Kartenstapel.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Solitaire
{
    class Karte;
    struct StackEntry;

    // Whether each card of the table would move, kept from one special-card pass to the next while
    // nothing the answer read has changed: the card's pile and that pile's move limits, and of the
    // card and of every card of its stack the face, lock, wildcard and joker flags, suit, value and
    // the cards lying on it. Nothing has to report a change: each pass compares what it finds with
    // what the answers read, so a flag written straight into a card counts too.
    class MoveableMemo
    {
    public:
        // Compares every card with what it was at the last refresh; cards[i] is asked as index i
        // until the next refresh. Call before asking, with nothing moving between the two.
        void Refresh(const std::vector<std::shared_ptr<Karte>>& cards);
        // What the last refresh saw on the way, which a pass asks before anything else: whether a
        // card was locked, whether an extra card lay on a pile, and whether a card lay on a goal
        // pile (ZIEL or END).
        bool AnyLocked() const { return anyLocked; }
        bool AnyExtraOnPile() const { return anyExtraOnPile; }
        bool AnyOnGoalPile() const { return anyOnGoalPile; }
        // Whether cards[index] moves off pile, which holds it: the kept answer while it still
        // holds, else the pile's. Each pile's move limits are taken once between refreshes.
        bool IsMoveable(const std::vector<std::shared_ptr<Karte>>& cards, const size_t& index,
                        const Kartenstapel& pile);
        // A card moved after the refresh: until the next one the piles are asked and nothing is kept.
        void Suspend()
        {
            suspended = true;
            limits.clear();
        }
        void Clear();

    private:
        struct Entry
        {
            // What the refresh found.
            const Karte* card = nullptr;
            bool visible = false;
            bool locked = false;
            bool wildcard = false;
            bool joker = false;
            int colour = 0;
            int value = 0;
            std::vector<const Karte*> above;
            // The refresh that last found the card changed.
            uint64_t changedAt = 0;
            // The kept answer, the refresh whose table it describes, and what else it read: the
            // pile, its limits and the other cards of the stack by index.
            bool known = false;
            uint64_t keptAt = 0;
            bool answer = false;
            const Kartenstapel* pile = nullptr;
            Kartenstapel::MoveLimits limits;
            std::vector<uint32_t> stack;
            // Where the pile's limits were found last time.
            uint32_t limitsSlot = 0;
        };

        const Kartenstapel::MoveLimits& limitsOf(const Kartenstapel& pile, uint32_t& slot);
        bool holds(const Entry& entry, const Kartenstapel& pile, const Kartenstapel::MoveLimits& limits) const;
        void keep(const std::vector<std::shared_ptr<Karte>>& cards, Entry& entry);

        std::vector<Entry> entries;
        std::vector<StackEntry> taken;
        // The limits of each pile asked since the last refresh or move.
        std::vector<std::pair<const Kartenstapel*, Kartenstapel::MoveLimits>> limits;
        // Each card's index; built again after the list changed.
        std::unordered_map<const Karte*, uint32_t> indexOf;
        bool indexStale = true;
        bool suspended = false;
        bool anyLocked = false;
        bool anyExtraOnPile = false;
        bool anyOnGoalPile = false;
        uint64_t refreshes = 0;
        // The last refresh that found any card changed: an answer kept since then holds as far as
        // the cards go.
        uint64_t lastChange = 0;
    };
}
