/*
 * Finds the legal moves and carries out those the game makes for the player. FindMoves fills
 * zuege, which hints and card marks read. Automatic moves pick a target through
 * MoveToAcceptingStapel or MoveToZielStapel and hand over to carryOut, which takes the stack off
 * its pile, adds it to the target and calls putBack if the target refuses. MoveAllToZiel repeats
 * such moves until none is left. The order of the piles in stapel decides which target is tried
 * first.
 */
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <algorithm>
#include <unordered_set>

namespace Solitaire
{
    namespace
    {
        // Turn-up, turn-up on a tableau, to a goal pile, from one, goal to goal, other, gains nothing.
        constexpr float kWeights[7] = {25.0f, 100.0f, 100.0f, 5.0f, 10.0f, 50.0f, 1.0f};

        // The kinds that hold cards for the player to fetch: targets of moves, never sources.
        bool IsSpecialKind(const StapelTyp::Enumeration kind)
        {
            return kind == StapelTyp::WILDCARD || kind == StapelTyp::JOKER || kind == StapelTyp::WILDCARD_JOKER ||
                   kind == StapelTyp::BONUS;
        }

        // Needed after cards were taken out of a pile or put back, before it is laid out, so that
        // the links match the cards it now holds.
        void Relink(Kartenstapel& pile)
        {
            if (const std::shared_ptr<Anordnung> root = pile.GetRootAnordnung())
                root->LinkKarten();
        }
    }

    uint32_t Kartenmanager::FindMoves()
    {
        // Kept from before the list is cleared, as the signals at the end depend on the change.
        const size_t old = zuege.size();
        zuege.clear();
        tippIndex = 0;
        // Every pile is a target of every other: its uncovered cards are taken once a search.
        uncoveredOfPiles.resize(stapel.size());
        for (size_t i = 0; i < stapel.size(); ++i)
        {
            uncoveredOfPiles[i].clear();
            stapel[i]->GetFreeKarten(uncoveredOfPiles[i]);
        }
        // Which pile gives cards to which follows from their name lists: resolved once for a set
        // of piles, not by string compares in every search.
        const size_t n = stapel.size();
        // The table of links holds as long as the same piles stand in the same order. A different
        // count, address or position rebuilds it.
        bool samePiles = moveLinkPiles.size() == n;
        for (size_t i = 0; i < n && samePiles; ++i)
            samePiles = moveLinkPiles[i] == stapel[i].get();
        if (!samePiles)
        {
            moveLinkPiles.resize(n);
            moveLinks.assign(n, std::vector<char>(n, 0));
            for (size_t i = 0; i < n; ++i)
            {
                moveLinkPiles[i] = stapel[i].get();
                // moveLinks[i][j] says whether pile i gives to pile j. Both directions are asked,
                // as they may differ: three piles need nine answers.
                for (size_t j = 0; j < n; ++j)
                    moveLinks[i][j] = stapel[i]->GivesTo(*stapel[j]);
            }
        }
        // Special piles are skipped as sources, but remain in the list of targets passed to the
        // others.
        for (size_t i = 0; i < n; ++i)
            if (!IsSpecialKind(stapel[i]->kind))
                stapel[i]->CollectMoves(stapel, uncoveredOfPiles, moveLinks[i], zuege, kWeights[0], kWeights[1],
                                        kWeights[2], kWeights[3], kWeights[4], kWeights[5], kWeights[6]);
        // Lets go of the cards, so that this scratch list doesn't keep them alive between
        // searches, while its outer size stays.
        for (std::vector<std::shared_ptr<Karte>>& cards : uncoveredOfPiles)
            cards.clear();
        // Stable, so moves that rank equal keep the order in which the piles gave them and hints
        // come in a repeatable order.
        std::stable_sort(zuege.begin(), zuege.end());
        const unsigned long count = zuege.size();
        MoveCountChanged.emit(count);
        // Sent only when the count crosses zero: 3 to 0 reports false, 0 to 2 reports true, and 3
        // to 2 reports nothing beyond the new count.
        if (old != 0 && count == 0)
            MovesLeftChanged.emit(false);
        else if (old == 0 && count != 0)
            MovesLeftChanged.emit(true);
        return static_cast<uint32_t>(count);
    }

    // The flags are ranked with max and not combined, so the result is one value, the highest that
    // applies. This relies on the numeric order of the MarkFlags constants.
    int32_t Kartenmanager::GetMoveMarkFlags(std::shared_ptr<Karte> card) const
    {
        int32_t flags = MarkFlags::MOVEABLE;
        for (const Zug& move : zuege)
            if (move.karte == card)
            {
                flags = std::max<int32_t>(flags, MarkFlags::HAS_LEGAL_MOVE);
                if (move.direction > 0)
                    flags = std::max<int32_t>(flags, MarkFlags::HAS_GOAL_MOVE);
            }
        return flags;
    }

    // Takes the first pile in list order that accepts the stack. If that pile then refuses it in
    // carryOut, no other pile is tried and the result is false.
    bool Kartenmanager::MoveToAcceptingStapel(std::vector<StackEntry> stack, std::shared_ptr<Karte> karte,
                                              std::shared_ptr<Kartenstapel> from)
    {
        if (!karte || stack.empty() || (from && !from->IsMoveable(karte)))
            return false;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            if (pile != from && pile->Accepts(stack, nullptr))
                return carryOut(stack, karte, from, pile, -1);
        return false;
    }

    bool Kartenmanager::MoveToZielStapel(std::vector<StackEntry> stack, const unsigned& index, const bool& goalOnly,
                                         std::shared_ptr<Karte> karte, std::shared_ptr<Kartenstapel> from)
    {
        if (!karte || stack.empty() || (from && !from->IsMoveable(karte)))
            return false;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            // With goalOnly just the goal piles count; without it, piles that take pairs do too.
            if (pile == from || (pile->goalMode != ZielStapel::ZIEL && (goalOnly || !pile->pairs)))
                continue;
            // The limit keeps the index from turning negative in the cast, since carryOut reads a
            // negative index as no delay.
            if (pile->Accepts(stack, nullptr))
                return carryOut(stack, karte, from, pile, static_cast<int>(std::min(index, 0x7FFFFFFFu)));
        }
        return false;
    }

    // Moves a stack that the target has said it accepts. A false result means that the target
    // refused after all and putBack has run.
    bool Kartenmanager::carryOut(const std::vector<StackEntry>& stack, const std::shared_ptr<Karte>& karte,
                                 const std::shared_ptr<Kartenstapel>& from, const std::shared_ptr<Kartenstapel>& target,
                                 const int& index)
    {
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const float speed = style ? style->layoutSpeedAuto : 2.0f;
        const float wait = style ? style->turnUpWait : 0.0f;
        const bool wild = target->kind == StapelTyp::WILDCARD || target->kind == StapelTyp::WILDCARD_JOKER;
        // Where the stack lay, should the target refuse it after all.
        const std::shared_ptr<Karte> under = karte->GetKarteBelow(0);
        for (const StackEntry& entry : stack)
        {
            if (!entry.card)
                continue;
            if (from)
                from->RemoveKarte(false, entry.card);
            entry.card->RemoveLinks(stack, true);
            // Staggers the moves of one automatic run: with a turnUpWait of 0.2, the first stack
            // waits 0 and the fourth, index 3, waits 0.6.
            if (index >= 0)
                entry.card->SetWaitTimer(static_cast<float>(index) * wait, -1);
            entry.card->wildcard = wild;
        }
        if (from)
        {
            Relink(*from);
            from->Anordnen(speed, {}, 0.0f);
        }
        if (!target->AddKarten(stack, nullptr))
        {
            putBack(stack, from, target, under);
            return false;
        }
        KartenMoved.emit(*karte, from, target);
        target->Anordnen(speed, {}, 0.0f);
        return true;
    }

    // Undoes a move whose target refused the stack after it had left its pile. The stack must not
    // be empty and its first entry must hold a card, as the warning at the end reads its name.
    void Kartenmanager::putBack(const std::vector<StackEntry>& stack, const std::shared_ptr<Kartenstapel>& from,
                                const std::shared_ptr<Kartenstapel>& target, const std::shared_ptr<Karte>& under)
    {
        // Cards a pair move took on to its goal stay there; the rest go back as they lay.
        std::vector<std::shared_ptr<Karte>> back;
        for (const StackEntry& entry : stack)
        {
            if (!entry.card)
                continue;
            const std::shared_ptr<Kartenstapel> holder = entry.card->GetStapel();
            if (holder && holder != target && holder->FindAnordnung(entry.card))
                continue;
            // The target may have taken some of the cards before refusing. Each one is removed and
            // stripped of links and pile, so that it can be added again like a loose card.
            target->RemoveKarte(false, entry.card);
            entry.card->RemoveAllLinks(false, true, true);
            entry.card->SetStapel(nullptr);
            back.push_back(entry.card);
        }
        Relink(*target);
        for (size_t i = 0; i < back.size(); ++i)
        {
            const std::shared_ptr<Karte>& card = back[i];
            // Rebuilds the stack from the bottom: the first card goes onto the one it lay on, each
            // further card onto the one before it. A stack of 9, 8, 7 that lay on a 10 is added as
            // 9 on 10, 8 on 9 and 7 on 8.
            std::shared_ptr<Karte> onto = i == 0 ? under : back[i - 1];
            // A card that is no longer on the source pile can't serve as a base, so the card is
            // then added without one.
            if (onto && (!from || onto->GetStapel() != from))
                onto.reset();
            // The second try drops the wanted position, as a card in another place on its pile is
            // better than a card on none.
            if (from &&
                (from->AddKarte(false, true, true, card, onto) || from->AddKarte(false, true, true, card, nullptr)))
                continue;
            // A stack that lay on no pile keeps lying on itself.
            if (i > 0)
            {
                back[i - 1]->AddAboveLink(card);
                card->AddBelowLink(back[i - 1]);
            }
        }
        if (from)
        {
            Relink(*from);
            from->Anordnen(0.0f, {}, 0.0f);
        }
        SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"<STAPEL> \"", target->GetName(),
                             L"\" refused the stack of card \"", stack.front().card->GetName(), L"\" from <STAPEL> \"",
                             from ? from->GetName() : std::wstring(), L"\": the stack went back");
    }

    // Moves cards to goal or pair piles until a full pass finds nothing, and tells whether any
    // card moved. Given one pile, it takes cards from that pile alone and doesn't test for special
    // kinds, which PressAt does beforehand.
    bool Kartenmanager::MoveAllToZiel(std::shared_ptr<Kartenstapel> only)
    {
        // A card already on a goal pile gains nothing by moving to another one.
        std::vector<std::shared_ptr<Kartenstapel>> piles;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            if ((only ? pile == only : !IsSpecialKind(pile->kind)) && pile->goalMode != ZielStapel::ZIEL)
                piles.push_back(pile);
        // A card moves at most once a call, so that piles giving each other cards cannot keep the
        // finish going: a call makes at most as many moves as there are cards.
        std::unordered_set<const Karte*> moved;
        unsigned count = 0;
        std::vector<std::shared_ptr<Karte>> cards;
        std::vector<StackEntry> stack;
        // Each move restarts the search at the first pile, because it may have uncovered a card or
        // opened a target for a pile already passed.
        for (bool again = true; again;)
        {
            again = false;
            for (size_t p = 0; p < piles.size() && !again; ++p)
            {
                cards.clear();
                piles[p]->GetKarten(cards, false, true);
                for (const std::shared_ptr<Karte>& card : cards)
                {
                    if (moved.count(card.get()) || !card->IsVisible() || card->IsLocked())
                        continue;
                    card->GetStack(stack, false, 0, -1);
                    // count serves as the index of the move, so each further stack waits one step
                    // longer before it sets off.
                    if (!MoveToZielStapel(stack, count, false, card, piles[p]))
                        continue;
                    // The whole stack is marked, not just its leading card, so no card that
                    // travelled along is moved again in this call.
                    for (const StackEntry& entry : stack)
                        moved.insert(entry.card.get());
                    if (statistik)
                        statistik->ChangeValue(L"CARDS_MOVED", static_cast<double>(stack.size()),
                                               Misc::StatistikChangeType::INCREMENT, true, true);
                    ++count;
                    autoMoveCount = static_cast<int32_t>(count);
                    again = true;
                    break;
                }
            }
        }
        // A value of 0 or more stands for a run in progress, so it is reset even when nothing was
        // moved.
        autoMoveCount = -1;
        return count > 0;
    }
}
