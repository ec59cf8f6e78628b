/*
 * Decides whether a stack of cards may be laid on a pile and whether a card may be taken off one.
 * A laying request passes the size limits, the name lists of both piles, the room test and the
 * jokers before it reaches the colour and value rules. A taking request collects the card with
 * what lies on it, then tests the length and, if the pile asks for it, the order. Both end in
 * CheckRule, which judges two neighbouring cards, the lower one first.
 */
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <algorithm>
#include <cstdlib>

namespace Solitaire
{
    namespace
    {
        bool IsRedRuleColour(const int colour)
        {
            return colour == KartenFarbe::KARO || colour == KartenFarbe::HERZ;
        }
        bool IsBlack(const int colour)
        {
            return colour == KartenFarbe::KREUZ || colour == KartenFarbe::PIK;
        }
        // Compares parity only, so the outcome hangs on how the colour enumerators are numbered.
        // Renumbering them would change the rules for same and alternating colours.
        bool SameClass(const int a, const int b)
        {
            return a % 2 == b % 2;
        }

        bool Contains(const std::vector<std::wstring>& names, const std::wstring& name)
        {
            return std::find(names.begin(), names.end(), name) != names.end();
        }

        bool IsWildKind(const StapelTyp::Enumeration kind)
        {
            return kind == StapelTyp::WILDCARD || kind == StapelTyp::JOKER || kind == StapelTyp::WILDCARD_JOKER;
        }

        bool ColourPasses(const int rule, const int c1, const int c2, const bool hasSecond)
        {
            switch (rule)
            {
            case AcceptFarbe::KREUZ:
            case AcceptFarbe::KARO:
            case AcceptFarbe::PIK:
            case AcceptFarbe::HERZ:
                return c1 == rule;
            case AcceptFarbe::ROT:
                return IsRedRuleColour(c1);
            case AcceptFarbe::SCHWARZ:
                return IsBlack(c1);
            case AcceptFarbe::ALLE_SELBE_FARBE:
            case AcceptFarbe::FARBE_VORHERIGE_TOP:
                return !hasSecond || SameClass(c1, c2);
            case AcceptFarbe::ALLE_WECHSEL_FARBE:
                return !hasSecond || !SameClass(c1, c2);
            case AcceptFarbe::NICHTS:
                return false;
            case AcceptFarbe::ROT_SCHWARZ:
                return !hasSecond || (IsBlack(c2) ? IsRedRuleColour(c1) : IsBlack(c1));
            case AcceptFarbe::FARBE_TOP:
                return !hasSecond || c1 == c2;
            default:
                // EXTRA, BONUS, ALLES, AF_NULL and anything a file makes up.
                return true;
            }
        }

        // Whether the stack's values, in stack order, run from..to by one.
        bool Ordered(const std::vector<StackEntry>& stack, const int from, const int step)
        {
            // Only a full run of 13 counts. Entry i must have the value from + step * i, so with
            // step -1 the fourth card must be three below the first.
            if (stack.size() != 13)
                return false;
            for (size_t i = 0; i < stack.size(); ++i)
                if (!stack[i].card || stack[i].card->GetWert() != from + step * static_cast<int>(i))
                    return false;
            return true;
        }

        // w1 belongs to the lower card and w2 to the one on it. For a lone card CheckRule passes
        // the same value twice, so a fixed-value rule tests that card.
        bool ValuePasses(const int rule, const int w1, const int w2, const bool hasSecond,
                         const std::vector<StackEntry>& stack, const WrapAround& wrap)
        {
            const bool wrapOn = wrap.IsActive();
            const int low = wrap.lowest;
            const int high = wrap.highest;
            if (rule >= AcceptWert::ASS && rule <= AcceptWert::KOENIG)
                return w2 == rule;
            switch (rule)
            {
            case AcceptWert::ZAHLEN:
                return w2 <= KartenWert::ZEHN;
            case AcceptWert::FIGUREN:
                return w2 >= KartenWert::BUBE;
            case AcceptWert::STAPEL_GEORDNET_PLUS:
                return Ordered(stack, KartenWert::ASS, 1);
            case AcceptWert::STAPEL_GEORDNET_MINUS:
                return Ordered(stack, KartenWert::KOENIG, -1);
            case AcceptWert::NICHTS:
                return false;
            case AcceptWert::WERT_TOP:
                return !hasSecond || w1 == w2;
            case AcceptWert::WERT_TOP_MINUS:
                // The next lower value, or a step round the end when wrapping is on. With lowest 2
                // and highest 8, a 5 takes a 4 and a 2 takes an 8; without wrapping the 2 takes
                // only a 1.
                return !hasSecond || w2 == w1 - 1 || (wrapOn && w1 == low && w2 == high);
            case AcceptWert::WERT_TOP_PLUS:
                return !hasSecond || w2 == w1 + 1 || (wrapOn && w1 == high && w2 == low);
            case AcceptWert::WERT_TOP_PLUS_MINUS:
                return !hasSecond || std::abs(w1 - w2) == 1 ||
                       (wrapOn && ((w1 == low && w2 == high) || (w1 == high && w2 == low)));
            default:
                // ALLES, the KLEINER and GROESSER rules, AW_NULL and anything a file makes up.
                return true;
            }
        }

        // Two cards that add up: their face values make the face value of the rule's card.
        bool PairPasses(const int rule, const int w1, const int w2, const bool hasSecond)
        {
            // The 1 comes from values stored one below the face value: a 3 and a 7 are stored as 2
            // and 6, and their sum 8 equals 9 - 1, where 9 stands for the ten.
            if (rule >= AcceptWert::ASS && rule <= AcceptWert::KOENIG)
                return w1 + w2 == rule - 1;
            if (rule >= AcceptWert::GROESSER_ASS && rule <= AcceptWert::GROESSER_KOENIG)
            {
                const int k = rule - AcceptWert::GROESSER_ASS;
                // Below k two cards must complete each other, while from k up any two go together.
                // For k = 10, values 3 and 6 pass because 3 + 6 + 1 = 10, values 10 and 12 pass as
                // both reach k, and 3 with 11 fails.
                return w1 < k ? w2 < k && w1 + w2 + 1 == k : w2 >= k;
            }
            switch (rule)
            {
            case AcceptWert::ALLES:
                return true;
            case AcceptWert::WERT_TOP:
                return !hasSecond || w1 == w2;
            default:
                return false;
            }
        }

        unsigned ChainCount(const Kartenstapel& pile)
        {
            const std::shared_ptr<Anordnung> root = pile.GetRootAnordnung();
            return root ? root->CountChainKarten() : 0u;
        }
    }

    bool Kartenstapel::CheckRule(const std::shared_ptr<Karte>& first, const std::shared_ptr<Karte>& second,
                                 const AcceptFarbe::Enumeration& colourRule, const AcceptWert::Enumeration& valueRule,
                                 const std::vector<StackEntry>& stack) const
    {
        if (!first)
            return false;
        const bool hasSecond = second != nullptr;
        const int c1 = first->GetFarbe();
        const int w1 = first->GetWert();
        const int c2 = hasSecond ? second->GetFarbe() : c1;
        const int w2 = hasSecond ? second->GetWert() : w1;
        // EXTRA and BONUS go only with their own colour: EXTRA with HERZ is refused, EXTRA with
        // EXTRA goes on to the rules. Standing before the wildcard test, this holds for wildcards
        // too.
        for (const int special : {int(KartenFarbe::EXTRA), int(KartenFarbe::BONUS)})
            if ((c1 == special || c2 == special) && c1 != c2)
                return false;
        // A wildcard on either side lifts the colour rule only; the value still has to fit below.
        if (!ColourPasses(colourRule, c1, c2, hasSecond) && !first->wildcard && !(hasSecond && second->wildcard))
            return false;
        if (pairs)
            return PairPasses(valueRule, w1, w2, hasSecond);
        return ValuePasses(valueRule, w1, w2, hasSecond, stack, wrapAround);
    }

    bool Kartenstapel::Accepts(const std::vector<StackEntry>& stack, const std::shared_ptr<Karte>& target) const
    {
        if (stack.empty() || !rootLayout)
            return false;
        std::vector<std::shared_ptr<Karte>> uncovered;
        GetFreeKarten(uncovered);
        return accepts(stack, target, uncovered, false);
    }

    bool Kartenstapel::accepts(const std::vector<StackEntry>& stack, const std::shared_ptr<Karte>& target,
                               const std::vector<std::shared_ptr<Karte>>& uncovered, const bool& namesChecked) const
    {
        const size_t n = stack.size();
        if (n == 0 || !rootLayout || !stack.front().card || n > acceptStackSize || n < minAcceptStackSize)
            return false;
        const std::shared_ptr<Karte>& first = stack.front().card;
        const Kartenstapel* source = first->GetStapel().get();
        if (source == this)
        {
            // Within its own pile a stack needs a given target card; without one the pile could
            // accept its own card wherever it fits.
            if (!target)
                return false;
        }
        else if (source)
        {
            // Both piles must agree: the source has to be in this pile's sourcePiles and this pile
            // in the source's targetPiles. A card without a pile skips this.
            if (!namesChecked &&
                (!Contains(sourcePiles, source->GetName()) || !Contains(source->targetPiles, GetName())))
                return false;
            // Whatever comes from a wild pile is accepted here, ahead of the room and card rules,
            // except a wildcard or joker bound for a pairs pile, which goes on through the tests
            // below.
            if (IsWildKind(source->kind) && !((first->wildcard || first->joker) && pairs))
                return true;
        }

        if (rootLayout->GetCapacity(true) < n)
        {
            // Without room a pairs pile takes only what pairs off at once: onto an uncovered card,
            // with a goal pile for the pair.
            if (!pairs || uncovered.empty() || !manager)
                return false;
            const bool goalFound = std::any_of(pairGoalPiles.begin(), pairGoalPiles.end(),
                                               [this](const std::wstring& name) { return manager->GetStapel(name); });
            if (!goalFound)
                return false;
        }

        const bool anyFaceUp = std::any_of(uncovered.begin(), uncovered.end(),
                                           [](const std::shared_ptr<Karte>& card) { return card->IsVisible(); });
        const std::shared_ptr<Karte>* from = uncovered.data();
        const std::shared_ptr<Karte>* to = uncovered.data() + uncovered.size();
        if (target)
        {
            from = std::find(from, to, target);
            if (from == to || target == first)
                return false;
            to = from + 1;
            if (target->joker)
                return true;
        }
        // A joker skips the rules, but on a pairs pile only if a card already lies there to pair
        // with.
        if (first->joker && (!pairs || ChainCount(*this) > 0))
            return true;

        bool passed = false;
        // Three cases: with a face-up card among the uncovered ones, the candidates are tried
        // until one fits; with nothing uncovered, the rules for an empty pile judge the first card
        // alone; with only face-down cards, passed stays false and the stack is refused.
        if (anyFaceUp)
        {
            for (const std::shared_ptr<Karte>* card = from; card != to; ++card)
            {
                if ((*card)->joker)
                    return true;
                if ((*card)->IsLocked())
                    continue;
                if (CheckRule(*card, first, acceptColour, acceptValue, stack))
                {
                    passed = true;
                    break;
                }
            }
        }
        else if (uncovered.empty())
            passed = CheckRule(first, nullptr, acceptColourEmpty, acceptValueEmpty, stack);
        if (!passed)
            return false;
        if (acceptStackCheck)
            for (size_t i = 0; i + 1 < n; ++i)
                if (stack[i].card->IsLocked() ||
                    !CheckRule(stack[i].card, stack[i + 1].card, acceptColour, acceptValue, stack))
                    return false;
        return true;
    }

    bool Kartenstapel::linkedPileHoldsCard() const
    {
        if (!manager)
            return false;
        for (const std::wstring& name : linkedPiles)
        {
            const std::shared_ptr<Kartenstapel> linked = manager->GetStapel(name);
            // Names that lead to no pile are passed over, and so is this pile itself, or its own
            // cards would block it.
            if (linked && linked.get() != this && ChainCount(*linked) > 0)
                return true;
        }
        return false;
    }

    bool Kartenstapel::IsMoveable(const std::shared_ptr<Karte>& card) const
    {
        // A face-down or locked card answers before the linked piles are looked up by name.
        if (!card || !canMoveStack || card->IsLocked() || !card->IsVisible())
            return false;
        std::vector<StackEntry> taken;
        return isMoveable(card, GetMoveStapelMaxSize(), onlyActiveIfLinkedEmpty && linkedPileHoldsCard(), taken);
    }

    // Lets a caller look up the linked piles once and test many cards with the result, which goes
    // stale when a linked pile fills or empties. With canMoveStack off the defaults do, because
    // IsMoveable refuses before reading them.
    Kartenstapel::MoveLimits Kartenstapel::GetMoveLimits() const
    {
        MoveLimits limits;
        if (!canMoveStack)
            return limits;
        limits.maxSize = GetMoveStapelMaxSize();
        limits.linkedFull = onlyActiveIfLinkedEmpty && linkedPileHoldsCard();
        return limits;
    }

    bool Kartenstapel::IsMoveable(const std::shared_ptr<Karte>& card, const MoveLimits& limits,
                                  std::vector<StackEntry>& taken) const
    {
        if (!card || !canMoveStack || card->IsLocked() || !card->IsVisible())
            return false;
        return isMoveable(card, limits.maxSize, limits.linkedFull, taken);
    }

    bool Kartenstapel::isMoveable(const std::shared_ptr<Karte>& card, const uint32_t& maxSize, const bool& linkedFull,
                                  std::vector<StackEntry>& taken) const
    {
        if (!card || !canMoveStack || card->IsLocked() || linkedFull || !card->IsVisible())
            return false;
        // A card always goes with every card lying on it: only MOVE_STAPEL 0 lets any number go.
        card->GetStack(taken, false, 0, -1);
        // The card itself is in taken, hence the minus 1: a limit of 3 lets four cards go. A
        // moveStack of 0 skips the limit, although GetMoveStapelMaxSize returns 0 for it.
        if (static_cast<int16_t>(moveStack) != 0 && taken.size() - 1 > maxSize)
            return false;
        if (moveStackCheck)
            for (size_t i = 0; i + 1 < taken.size(); ++i)
                if (taken[i].card->IsLocked() ||
                    !CheckRule(taken[i].card, taken[i + 1].card, moveColour, moveValue, taken))
                    return false;
        return true;
    }

    // Gives how many cards may lie on the one that is taken, not the length of the whole stack.
    // With moveStackMax 10 and moveStackMaxByEmptyLinked set, three empty piles among four linked
    // ones cap it at 3.
    uint32_t Kartenstapel::GetMoveStapelMaxSize() const
    {
        uint32_t most = moveStackMax;
        if (moveStackMaxByEmptyLinked)
        {
            uint32_t empty = 0;
            for (const std::wstring& name : linkedPiles)
            {
                const std::shared_ptr<Kartenstapel> linked = manager ? manager->GetStapel(name) : nullptr;
                if (linked && ChainCount(*linked) == 0)
                    ++empty;
            }
            most = std::min(most, empty);
        }
        // A negative moveStack gives 0 and so leaves only a card with nothing on it free to move.
        return static_cast<int16_t>(moveStack) >= 1 ? most : 0u;
    }
}
