#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Solitaire
{
    class Karte;

    // The cards of one table that have work to do, kept by the cards themselves: a card of the
    // table joins when something gives it work and leaves when it settles, is released by the
    // table or is destroyed. The frame steps them in the order of the table's card list, as a walk
    // over every card would, and a table at rest costs nothing per card.
    class BusyCards
    {
    public:
        BusyCards() = default;
        BusyCards(const BusyCards&) = delete;
        BusyCards& operator=(const BusyCards&) = delete;
        ~BusyCards();

        // The table's card list as it now is: its cards belong to self, the busy ones listed in
        // the list's order; a card no longer in it is released and never joins again unless a
        // later call takes it back.
        void Adopt(const std::vector<std::shared_ptr<Karte>>& table, const std::shared_ptr<BusyCards>& self);
        // One frame of every listed card, in the table's order; settled cards leave. Whether any
        // card changed; stirred becomes true when any card was stepped.
        bool Step(const float& dt, bool& stirred);
        size_t Count() const { return cards.size(); }

        // Called by the cards.
        void Join(Karte& card);
        void Leave(Karte& card);

    private:
        std::vector<Karte*> cards;
        // Which adoption a card's stamp must carry to belong to the table.
        uint32_t stamp = 0;
        bool unsorted = false;
        bool stepping = false;
    };
}
