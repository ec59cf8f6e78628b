/*
 * Collects the moves a pile offers to the search and puts a moved stack onto a pile. The three
 * CollectMoves overloads feed one another: the first finds the free cards of all piles, the second
 * works out which piles this one may give to, and the third tries the cards against them. A caller
 * that asks many piles can prepare those lists itself and enter further down. Cards that can be
 * turned up come first and hide all other moves; a click on the empty pile is the last resort.
 */
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        // The click move's weight is no parameter of the search.
        constexpr float kClickWeight = 10.0f;

        // Any mode other than NEIN makes a pile a goal for the weights and directions below.
        bool IsGoal(const Kartenstapel& pile)
        {
            return pile.goalMode != ZielStapel::NEIN;
        }
    }

    uint32_t Kartenstapel::CollectMoves(const std::vector<std::shared_ptr<Kartenstapel>>& piles,
                                        std::vector<Zug>& moves, const float& turnUp, const float& turnUpTableau,
                                        const float& toGoal, const float& fromGoal, const float& goalToGoal,
                                        const float& other, const float& settled) const
    {
        // The lists share their index with piles. A null pile keeps an empty list so that the
        // later places do not shift.
        std::vector<std::vector<std::shared_ptr<Karte>>> uncoveredOfPiles(piles.size());
        for (size_t i = 0; i < piles.size(); ++i)
            if (piles[i])
                piles[i]->GetFreeKarten(uncoveredOfPiles[i]);
        return CollectMoves(piles, uncoveredOfPiles, moves, turnUp, turnUpTableau, toGoal, fromGoal, goalToGoal, other,
                            settled);
    }

    uint32_t Kartenstapel::CollectMoves(const std::vector<std::shared_ptr<Kartenstapel>>& piles,
                                        const std::vector<std::vector<std::shared_ptr<Karte>>>& uncoveredOfPiles,
                                        std::vector<Zug>& moves, const float& turnUp, const float& turnUpTableau,
                                        const float& toGoal, const float& fromGoal, const float& goalToGoal,
                                        const float& other, const float& settled) const
    {
        std::vector<char> open(piles.size(), 0);
        // A null pile counts as closed, which is why the search may use piles[j] without a test
        // once open[j] is set.
        for (size_t j = 0; j < piles.size(); ++j)
            open[j] = piles[j] && GivesTo(*piles[j]);
        return CollectMoves(piles, uncoveredOfPiles, open, moves, turnUp, turnUpTableau, toGoal, fromGoal, goalToGoal,
                            other, settled);
    }

    // Both sides have to agree: the target names this pile as a source, and this pile names the
    // target. One entry alone opens nothing, and a pile never gives to itself.
    bool Kartenstapel::GivesTo(const Kartenstapel& target) const
    {
        return &target != this &&
               std::find(target.sourcePiles.begin(), target.sourcePiles.end(), GetName()) != target.sourcePiles.end() &&
               std::find(targetPiles.begin(), targetPiles.end(), target.GetName()) != targetPiles.end();
    }

    // The result tells the kind of moves found: 0 for none, 1 for cards to turn up, 2 for a click
    // on the empty pile, and the number of card moves plus 2 otherwise, so three card moves return
    // 5.
    uint32_t Kartenstapel::CollectMoves(const std::vector<std::shared_ptr<Kartenstapel>>& piles,
                                        const std::vector<std::vector<std::shared_ptr<Karte>>>& uncoveredOfPiles,
                                        const std::vector<char>& open, std::vector<Zug>& moves, const float& turnUp,
                                        const float& turnUpTableau, const float& toGoal, const float& fromGoal,
                                        const float& goalToGoal, const float& other, const float& settled) const
    {
        // All three lists are read with the same index, so lists of different length are turned
        // away before any access.
        if (!rootLayout || uncoveredOfPiles.size() != piles.size() || open.size() != piles.size())
            return 0;
        const std::shared_ptr<Kartenstapel> me = self.lock();
        const std::shared_ptr<Misc::PartikelManager> particles = manager ? manager->GetPartikelManager() : nullptr;

        std::vector<std::shared_ptr<Karte>> uncovered;
        GetFreeKarten(uncovered);
        bool turned = false;
        for (const std::shared_ptr<Karte>& card : uncovered)
            if (!card->IsVisible() && clickOnFaceDown != ClickFlags::NICHTS && !card->IsLocked())
            {
                moves.emplace_back(particles, me, card, kind == StapelTyp::TABLEAU ? turnUpTableau : turnUp, 0,
                                   styleManager);
                turned = true;
            }
        // While a card can be turned up, the pile offers nothing else, even if other cards of it
        // could move.
        if (turned)
            return 1;

        std::vector<std::shared_ptr<Karte>> cards;
        GetKarten(cards, true, true);
        const bool fromGoalPile = IsGoal(*this);
        uint32_t count = 0;
        if (canMoveStack && !cards.empty())
        {
            // What holds for every card of the pile is asked once: the largest stack and the linked
            // piles.
            const uint32_t maxSize = GetMoveStapelMaxSize();
            // The linked piles are looked at only when the rule asks for it.
            const bool linkedFull = onlyActiveIfLinkedEmpty && linkedPileHoldsCard();
            std::vector<StackEntry> stack;
            for (const std::shared_ptr<Karte>& card : cards)
            {
                // The card goes with every card lying on it, as the press takes it.
                if (!isMoveable(card, maxSize, linkedFull, stack))
                    continue;
                const std::vector<std::shared_ptr<Karte>>& under = card->GetBelow();
                bool gainsNothing = false;
                // A card that already lies on one fitting card wins little by moving to another
                // such place. If the rules allow a six on a seven, a six lying on a seven gets the
                // weight settled instead of other. A card with nothing below it is measured by the
                // rule for an empty pile, and one lying on several cards never counts as settled.
                if (under.size() == 1)
                {
                    const std::vector<StackEntry> below{StackEntry(card, 0), StackEntry(under.front(), -1)};
                    gainsNothing = CheckRule(under.front(), card, acceptColour, acceptValue, below);
                }
                else if (under.empty())
                    gainsNothing = CheckRule(card, nullptr, acceptColourEmpty, acceptValueEmpty, stack);
                for (size_t j = 0; j < piles.size(); ++j)
                {
                    if (!open[j])
                        continue;
                    const std::shared_ptr<Kartenstapel>& pile = piles[j];
                    const std::vector<std::shared_ptr<Karte>>& targets = uncoveredOfPiles[j];
                    const bool toGoalPile = IsGoal(*pile);
                    float weight = 0.0f;
                    // settled and other differ only between two piles that are not goals; as soon
                    // as a goal takes part, its own weight is used.
                    if (fromGoalPile)
                        weight = toGoalPile ? goalToGoal : fromGoal;
                    else
                        weight = toGoalPile ? toGoal : (gainsNothing ? settled : other);
                    int direction = 0;
                    // The test for pairs comes before the one for leaving a goal, so a move from a
                    // goal to a pile with pairs gets 1 and not -1.
                    if ((!fromGoalPile && toGoalPile) || pile->pairs)
                        direction = 1;
                    else if (fromGoalPile && !toGoalPile)
                        direction = -1;
                    // An empty pile is tried once, with no target card.
                    const size_t tries = targets.empty() ? 1 : targets.size();
                    for (size_t t = 0; t < tries; ++t)
                    {
                        const std::shared_ptr<Karte> target = targets.empty() ? nullptr : targets[t];
                        // Each target card that accepts the stack gives a move of its own, so one
                        // card can appear several times for the same pile.
                        if (!pile->accepts(stack, target, targets, true))
                            continue;
                        moves.emplace_back(particles, me, pile, card, target, stack, weight, direction, styleManager);
                        ++count;
                    }
                }
            }
        }
        if (count > 0)
            return count + 2;

        // Only a pile without cards gets here with a click to offer; one whose cards cannot move
        // returns 0.
        if (cards.empty() && ClickFetches())
        {
            moves.emplace_back(particles, me, kClickWeight, 0, styleManager);
            return 2;
        }
        return 0;
    }

    // Answers whether OnClickLeer would bring cards, without touching restCount. The conditions on
    // the flag, the count and the linked piles have to follow that method, or the search would
    // offer a click that fetches nothing.
    bool Kartenstapel::ClickFetches() const
    {
        const int flags = clickOnEmpty;
        if (!(flags & RestHolen::VERKN_STAPEL_KARTEN_HOLEN_ALLE))
            return false;
        if ((flags & RestHolen::VERKN_HOLEN_xMULT) && restCount == 0)
            return false;
        if (!manager)
            return false;
        for (const std::wstring& name : linkedPiles)
        {
            const std::shared_ptr<Kartenstapel> linked = manager->GetStapel(name);
            if (linked && linked.get() != this && linked->rootLayout && linked->rootLayout->CountChainKarten() > 0)
                return true;
        }
        return false;
    }

    // Expects the stack with its lowest card first. A false result does not undo anything: the
    // cards that were accepted stay in the pile.
    bool Kartenstapel::AddKarten(const std::vector<StackEntry>& stack, const std::shared_ptr<Karte>& onto)
    {
        if (stack.empty() || !rootLayout)
            return false;
        bool all = true;
        for (size_t i = 0; i < stack.size(); ++i)
        {
            const std::shared_ptr<Karte>& card = stack[i].card;
            if (!card)
            {
                all = false;
                continue;
            }
            card->RemoveAllLinks(false, true, true);
            // With a stack of 7, 6, 5 put onto an 8, the 7 goes on the 8, the 6 on the 7 and the 5
            // on the 6. Without a card to lay them on, each card is added with none below it.
            const std::shared_ptr<Karte> under = !onto ? nullptr : i == 0 ? onto : stack[i - 1].card;
            // AddKarte stands on the left so that it is still called after an earlier card has
            // failed.
            all = AddKarte(false, false, false, card, under) && all;
        }
        // The links are made once, when the whole stack is in place.
        rootLayout->LinkKarten();
        return all;
    }
}
