/*
 * Works out the tint of piles, cards and layouts, and frees and orders the entries of a render
 * queue. DrawParams hands an object to the condition for its kind; the condition compares it by
 * pointer identity, folds in its children and picks one of two colours. Entries are raw pointers
 * owned by the queue, so its destructor and an explicit clear share one routine.
 */
#include "game/solitaire/table/RenderQueue.h"

#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <algorithm>

namespace Solitaire
{
    // Folds the children in list order and inverts last, so the inversion covers the whole
    // subtree. With own true, OR and one failing child the fold gives true, which invert turns
    // into false.
    template <typename T>
    bool ColorCondition::finish(bool own, const T& target) const
    {
        bool result = own;
        for (const std::shared_ptr<ColorCondition>& child : children)
        {
            // A null child is skipped, not counted as a failed test, which under AND would force
            // the result to false.
            if (!child)
                continue;
            const bool matched = child->Matches(target);
            result = andChildren ? (result && matched) : (result || matched);
        }
        return invert ? !result : result;
    }

    bool ColorCondition::Matches(const std::shared_ptr<Kartenstapel>& target) const
    {
        // A null target is decided by noPile alone; comparing it directly would make it equal to
        // an unset pile.
        return finish(target ? target == pile : noPile, target);
    }

    bool ColorCondition::Matches(const std::shared_ptr<Karte>& target) const
    {
        bool own = target ? target == card : noCard;
        if (target)
        {
            // The node's own pile test: its children and its inversion apply once, to the card.
            const std::shared_ptr<Kartenstapel> owner = target->GetStapel();
            // With OR, a node that names only a pile matches the cards on it: own is false, onPile
            // true. With AND the same node fails for those cards, since no card is named.
            const bool onPile = owner ? owner == pile : noPile;
            own = andWithOwner ? (own && onPile) : (own || onPile);
        }
        return finish(own, target);
    }

    bool ColorCondition::Matches(const std::shared_ptr<Anordnung>& target) const
    {
        bool own = target ? target == layout : noLayout;
        if (target)
        {
            const Kartenstapel* const owner = target->GetStapel();
            const bool onPile = owner ? owner == pile.get() : noPile;
            own = andWithOwner ? (own && onPile) : (own || onPile);
        }
        return finish(own, target);
    }

    Engine::ColorRGBA ColorCondition::GetColor(const std::shared_ptr<Anordnung>& target) const
    {
        return Matches(target) ? colorTrue : colorFalse;
    }

    Engine::ColorRGBA ColorCondition::GetColor(const std::shared_ptr<Kartenstapel>& target) const
    {
        return Matches(target) ? colorTrue : colorFalse;
    }

    Engine::ColorRGBA ColorCondition::GetColor(const std::shared_ptr<Karte>& target) const
    {
        return Matches(target) ? colorTrue : colorFalse;
    }

    Engine::ColorRGBA DrawParams::GetColor(const std::shared_ptr<Kartenstapel>& pile) const
    {
        return pileColor ? pileColor->GetColor(pile) : Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }

    Engine::ColorRGBA DrawParams::GetColor(const std::shared_ptr<Karte>& card) const
    {
        return cardColor ? cardColor->GetColor(card) : Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }

    Engine::ColorRGBA DrawParams::GetColor(const std::shared_ptr<Anordnung>& layout) const
    {
        return layoutColor ? layoutColor->GetColor(layout) : Engine::ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }

    RenderQueue::~RenderQueue()
    {
        ClearRenderQueue(*this);
    }

    void ClearRenderQueue(RenderQueue& queue)
    {
        for (RenderEntry*& entry : queue.entries)
        {
            // Deleting the entry also gives up its share in the queued object.
            delete entry;
            entry = nullptr;
        }
        // Swapping with an empty temporary releases the storage, which clear() would keep.
        std::vector<RenderEntry*>().swap(queue.entries);
    }

    void SortRenderQueue(std::vector<RenderEntry*>::iterator first, std::vector<RenderEntry*>::iterator last)
    {
        // Both pointers are dereferenced, so the range must hold no null entries.
        std::stable_sort(first, last, [](const RenderEntry* a, const RenderEntry* b) { return a->depth < b->depth; });
    }

    // The point (10, 20) gives the area 10, 20, 11, 21.
    HitTestParams::HitTestParams(const cml::vector2f& point, std::shared_ptr<Camera> camera)
        : camera(std::move(camera)), area(point[0], point[1], point[0] + 1.0f, point[1] + 1.0f)
    {
    }
}
