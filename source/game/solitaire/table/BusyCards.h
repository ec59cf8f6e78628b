#pragma once

#include "engine/engine/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Solitaire
{
    class Camera;
    class Karte;
    struct HitTestParams;
    struct StackEntry;

    // What a press needs of one card, kept by the card as its pose, depth or view changes, so that
    // a press reads one flat array instead of every card: the box its picture stays in (centre and
    // half extents in table units, widened by its tilt), its depth and the draw pass that found
    // it. A resting card writes nothing.
    struct PickBox
    {
        Karte* card = nullptr;
        cml::vector2f centre{0.0f, 0.0f};
        cml::vector2f reach{0.0f, 0.0f};
        float depth = 0.0f;
        int depthPass = -1;
        const Camera* view = nullptr;
        // Changed since it was written: read the card again.
        bool stale = true;
        bool drawsNothing = false;
        bool holdsDepth = false;
        bool disabled = false;
    };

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
        // The card drawn on top at the point, of the cards not excluded: the greatest depth of
        // that draw pass, of equal depths the later in the table's list; null for none.
        Karte* Pick(const HitTestParams& params, const uint32_t& pass, const std::vector<StackEntry>& exclude);

        // Called by the cards.
        void Join(Karte& card);
        void Leave(Karte& card);
        // The card's box while the card belongs to this list as adopted; null otherwise.
        PickBox* BoxOf(const uint32_t& cardStamp, const uint32_t& order)
        {
            return cardStamp == stamp && order < boxes.size() ? &boxes[order] : nullptr;
        }
        // A card going away or taken by another table: its box no longer names it.
        void Forget(const Karte& card);

    private:
        std::vector<Karte*> cards;
        // One box a card of the table, in the table's order.
        std::vector<PickBox> boxes;
        // Which adoption a card's stamp must carry to belong to the table.
        uint32_t stamp = 0;
        bool unsorted = false;
        bool stepping = false;
    };
}
