/*
 * Carries out the click modes that act as bonuses: shuffling a pile, adding cards, undo, hint and
 * turning cards up. SetClickMode is the entry; shuffle, add cards, undo and hint do their work
 * inside that call and leave the manager in the normal mode, while turning up waits for a later
 * click. The accept rules of the piles are run backwards here: from one free card and a rule, the
 * partner functions list the colours and values that could lie on it or under it, and adding cards
 * draws its new cards from those lists. Shuffle and add end with one snapshot, so each is a single
 * undo step.
 */
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/FlyAnimation.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "game/solitaire/table/TableEffect.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        // The move search's weights: turn-up, turn-up on a tableau, to a goal pile, from one, goal
        // to goal, other, gains nothing.
        constexpr float kBonusMoveWeights[7] = {25.0f, 100.0f, 100.0f, 5.0f, 10.0f, 50.0f, 1.0f};
        // Reshuffling the receiving pile until the new card is not first is bounded whatever the
        // generator gives.
        constexpr int kAddCardsShuffleRounds = 64;

        bool IsRedBonusColour(const int colour)
        {
            return colour == KartenFarbe::KARO || colour == KartenFarbe::HERZ;
        }

        std::vector<int> ColourClass(const bool red)
        {
            return red ? std::vector<int>{KartenFarbe::KARO, KartenFarbe::HERZ}
                       : std::vector<int>{KartenFarbe::KREUZ, KartenFarbe::PIK};
        }

        // Both ends belong to the result, so 10 to 12 gives three values; a start above the end
        // gives an empty list.
        std::vector<int> Range(const int from, const int to)
        {
            std::vector<int> values;
            for (int v = from; v <= to; ++v)
                values.push_back(v);
            return values;
        }

        // Turns a colour rule round for a card of colour c. With under set, c is the card being
        // laid and must itself satisfy a rule that names a colour or a colour class; otherwise c
        // already lies there and the rule limits the partner alone. An empty list means that no
        // partner exists.
        std::vector<int> PartnerColours(const int c, const AcceptFarbe::Enumeration rule, const bool under)
        {
            // The rule's number is used directly as a card colour, so the two enumerations must
            // keep the same numbers for the four suits. A HERZ card under the rule KREUZ gives
            // nothing when under is set, and KREUZ when it is not.
            if (rule >= AcceptFarbe::KREUZ && rule <= AcceptFarbe::HERZ)
                return !under || c == rule ? std::vector<int>{rule} : std::vector<int>{};
            switch (rule)
            {
            case AcceptFarbe::ROT:
                return !under || IsRedBonusColour(c) ? ColourClass(true) : std::vector<int>{};
            case AcceptFarbe::SCHWARZ:
                return !under || !IsRedBonusColour(c) ? ColourClass(false) : std::vector<int>{};
            case AcceptFarbe::ALLE_SELBE_FARBE:
            case AcceptFarbe::FARBE_VORHERIGE_TOP:
                // Being of the same class works both ways, so the under flag plays no part: KARO
                // gives KARO and HERZ.
                return ColourClass(IsRedBonusColour(c));
            case AcceptFarbe::ALLE_WECHSEL_FARBE:
            case AcceptFarbe::ROT_SCHWARZ:
                return ColourClass(!IsRedBonusColour(c));
            case AcceptFarbe::ALLES:
                return Range(KartenFarbe::KREUZ, KartenFarbe::HERZ);
            case AcceptFarbe::FARBE_TOP:
                // The top card's colour: the card's own.
                return {c};
            // A rule without a case here gives no colour, which makes Combine return no partner at
            // all.
            default:
                return {};
            }
        }

        // Lists the values that make a pair with w under a value rule. The rules handled first
        // work on sums, so the partner is what w still lacks.
        std::vector<int> ValuesOnCard(const int w, const AcceptWert::Enumeration rule)
        {
            // The two values must add up to the rule's number less one. With rule number 10, a
            // card of value 3 needs a 6, and a card of value 10 has no partner because it is
            // already above 9.
            if (rule >= AcceptWert::ASS && rule <= AcceptWert::KOENIG)
                return w <= rule - 1 ? std::vector<int>{rule - 1 - w} : std::vector<int>{};
            if (rule >= AcceptWert::GROESSER_ASS && rule <= AcceptWert::GROESSER_KOENIG)
            {
                // A pair passes with a sum below the threshold's pair sum, or any value from it up.
                const int k = rule - AcceptWert::GROESSER_ASS;
                // With k at 5, a card of value 2 needs another 2 to reach the sum of 4, while a
                // card of value 7 pairs with each value from 5 up to the king.
                return w < k ? std::vector<int>{k - 1 - w} : Range(k, KartenWert::KOENIG);
            }
            switch (rule)
            {
            case AcceptWert::ALLES:
                return Range(KartenWert::ASS, KartenWert::DAME);
            case AcceptWert::WERT_TOP:
                return {w};
            default:
                return {};
            }
        }

        // Lists the values on which a card of value w may be laid, so the step runs opposite to
        // the rule: a rule that wants one more than the top card gives w - 1 here.
        std::vector<int> ValuesUnderCard(const int w, const AcceptWert::Enumeration rule, const WrapAround& wrap)
        {
            // A rule naming a value speaks about the laid card. The card under it is given that
            // same value, and a card of another value finds no place.
            if (rule >= AcceptWert::ASS && rule <= AcceptWert::KOENIG)
                return w == rule ? std::vector<int>{rule} : std::vector<int>{};
            const int low = wrap.lowest;
            const int high = wrap.highest;
            std::vector<int> values;
            const bool minus = rule == AcceptWert::WERT_TOP_MINUS || rule == AcceptWert::WERT_TOP_PLUS_MINUS;
            const bool plus = rule == AcceptWert::WERT_TOP_PLUS || rule == AcceptWert::WERT_TOP_PLUS_MINUS;
            // The wrap is tested before the plain step. With a wrap from 0 to 12, a card of value
            // 0 goes on a 12; without a wrap it has nothing below it.
            if (plus)
            {
                if (wrap.IsActive() && w == low)
                    values.push_back(high);
                else if (w > KartenWert::ASS)
                    values.push_back(w - 1);
            }
            // The mirror of the step above: at the wrap's highest value the card goes on the
            // lowest, and without a wrap a king finds no higher card to lie on.
            if (minus)
            {
                if (wrap.IsActive() && w == high)
                    values.push_back(low);
                else if (w < KartenWert::KOENIG)
                    values.push_back(w + 1);
            }
            if (plus || minus)
            {
                // Both directions can name the same value. With a wrap from 3 to 4 and w at 3,
                // each adds a 4; if both stayed, that value would be drawn twice as often as the
                // others. The list must be sorted because unique removes only neighbours.
                std::sort(values.begin(), values.end());
                values.erase(std::unique(values.begin(), values.end()), values.end());
                return values;
            }
            switch (rule)
            {
            case AcceptWert::ZAHLEN:
                return Range(KartenWert::ASS, KartenWert::ZEHN);
            case AcceptWert::FIGUREN:
                return Range(KartenWert::BUBE, KartenWert::KOENIG);
            case AcceptWert::ALLES:
                return Range(KartenWert::ASS, KartenWert::KOENIG);
            case AcceptWert::WERT_TOP:
                return {w};
            default:
                return {};
            }
        }

        // Builds each pairing of a colour with a value, colour first in the pair. Two colours and
        // two values give four kinds, and one empty list empties the result. Extra and bonus cards
        // are left out because they have no suit and value for the rules to work on.
        std::vector<KartenPartner> Combine(const Karte& card, const std::vector<int>& colours,
                                           const std::vector<int>& values)
        {
            std::vector<KartenPartner> out;
            if (card.GetFarbe() == KartenFarbe::EXTRA || card.GetFarbe() == KartenFarbe::BONUS)
                return out;
            for (const int colour : colours)
                for (const int value : values)
                    out.emplace_back(colour, value);
            return out;
        }

        void ResetMultiplierForBonus(const Kartenmanager& manager)
        {
            if (manager.gameStyle && manager.gameStyle->GetBonusResetsMultiplier())
                manager.gameStyle->ResetMultiplier();
        }

        // Falls back to default settings when there is no style manager or no current style, so
        // callers can read speeds and positions without a check. The local pointer ends with the
        // call, so the returned reference relies on another owner keeping the style alive; don't
        // store it.
        const StyleSettings& StyleOf(const Kartenmanager& manager)
        {
            static const StyleSettings defaults;
            const std::shared_ptr<Style> style =
                manager.styleManager ? manager.styleManager->GetActualStyle() : nullptr;
            return style ? static_cast<const StyleSettings&>(*style) : defaults;
        }

        // Whether a check pile and the shuffled pile have a stack move between them.
        bool ShuffleFoundMove(const Kartenmanager& manager, const std::shared_ptr<Kartenstapel>& shuffled,
                              const std::shared_ptr<Kartenstapel>& wildcards,
                              const std::shared_ptr<Kartenstapel>& jokers)
        {
            const float* w = kBonusMoveWeights;
            std::vector<Zug> moves;
            for (const std::shared_ptr<Kartenstapel>& pile : manager.stapel)
            {
                // The wildcard and joker piles don't count as a place for a move even when their
                // names are in the check list. Either pointer may be null, which then excludes
                // nothing.
                if (pile == shuffled || pile == wildcards || pile == jokers ||
                    manager.params.checkAddCardsShuffleStapel.count(pile->GetName()) == 0)
                    continue;
                moves.clear();
                if (pile->CollectMoves({shuffled}, moves, w[0], w[1], w[2], w[3], w[4], w[5], w[6]) > 2)
                    return true;
                // The second question is the same with the piles exchanged, since a move may lead
                // either way. The list is only scratch space and is emptied before each call; the
                // returned number decides, and 2 or less counts as no move.
                moves.clear();
                if (shuffled->CollectMoves({pile}, moves, w[0], w[1], w[2], w[3], w[4], w[5], w[6]) > 2)
                    return true;
            }
            return false;
        }

        // Asks for the second kind only when the table has no pile of the first, so a combined
        // wildcard and joker pile stands in for a missing separate one. Gives null when neither
        // kind is there.
        std::shared_ptr<Kartenstapel> FirstOfKinds(const Kartenmanager& manager, const StapelTyp::Enumeration first,
                                                   const StapelTyp::Enumeration second)
        {
            std::vector<std::shared_ptr<Kartenstapel>> piles = manager.GetStapelByTyp(first);
            if (piles.empty())
                piles = manager.GetStapelByTyp(second);
            return piles.empty() ? nullptr : piles.front();
        }

        // Exchanges the free cards of the shuffle pile with covered ones until a move turns up or
        // the passes run out. The mode goes back to normal before anything can fail. Without a
        // shuffle pile it reports success and does nothing else.
        bool Shuffle(Kartenmanager& manager)
        {
            const std::shared_ptr<Kartenstapel> pile = manager.GetStapel(manager.params.shuffleStapelName);
            manager.clickMode = ClickMode::NORMAL;
            if (!pile)
                return true;
            std::vector<std::shared_ptr<Karte>> all;
            std::vector<std::shared_ptr<Karte>> free;
            pile->GetKarten(all, true, true);
            pile->GetFreeKarten(free);
            // With no covered card there is nothing to exchange a free one for, so the bonus is
            // refused before the multiplier, the cards or the history are touched.
            if (all.size() <= free.size())
            {
                manager.PlaySoundEvent(SoundEvent::BONI_ERROR);
                return false;
            }
            const std::shared_ptr<Kartenstapel> wildcards =
                FirstOfKinds(manager, StapelTyp::WILDCARD, StapelTyp::WILDCARD_JOKER);
            const std::shared_ptr<Kartenstapel> jokers =
                FirstOfKinds(manager, StapelTyp::JOKER, StapelTyp::WILDCARD_JOKER);
            std::vector<std::shared_ptr<Karte>> covered;
            for (size_t pass = 1;; ++pass)
            {
                // Each pass reads the pile again, because the swaps of the pass before changed
                // which cards are free.
                all.clear();
                free.clear();
                pile->GetKarten(all, true, true);
                pile->GetFreeKarten(free);
                covered.clear();
                for (const std::shared_ptr<Karte>& card : all)
                    if (std::find(free.begin(), free.end(), card) == free.end())
                        covered.push_back(card);
                // Mixing the covered cards first is what makes the swaps random, as they then pair
                // both lists by index. With 3 free and 5 covered cards, the first three of the
                // mixed five come free; with more free than covered cards, the surplus stays where
                // it is.
                DealRandom::Get().Shuffle(covered);
                for (size_t i = 0; i < free.size() && i < covered.size(); ++i)
                    Kartenstapel::SwapKarten(free[i], covered[i]);
                // The passes are limited by the number of covered cards, so 7 cards with 2 free
                // get at most 5 passes. The last arrangement is kept even if it offers no move.
                if (ShuffleFoundMove(manager, pile, wildcards, jokers) || pass >= covered.size())
                    break;
            }
            const std::shared_ptr<Style> style =
                manager.styleManager ? manager.styleManager->GetActualStyle() : nullptr;
            const std::shared_ptr<FlyAnimation> flight =
                style ? FlyAnimation::Find(style->clickModeFlyAnimations[ClickMode::SHUFFLE]) : nullptr;
            // The named flight moves the cards to their new places; without a style or a flight of
            // that name, the ordinary layout does it.
            if (flight)
                flight->FlyKarten({pile}, manager.delayedSounds, {}, manager.camera, manager.styleManager);
            else
                pile->Anordnen(StyleOf(manager).layoutSpeed, {}, 0.0f);
            ResetMultiplierForBonus(manager);
            manager.ScheduleCheck();
            // Taken after the last swap, so the history holds the final arrangement and none of
            // the passes that were tried on the way.
            manager.TakeSnapshot();
            all.clear();
            pile->GetKarten(all, true, true);
            for (const std::shared_ptr<Karte>& card : all)
                manager.StartCardEffect(Kartenset::SHUFFLE_CARDS, *card);
            manager.StartCardEffect(Kartenset::SHUFFLE, *pile);
            manager.PlaySoundEvent(SoundEvent::BONI_SHUFFLE);
            manager.ClickModeDone.emit(ClickMode::SHUFFLE, true);
            return true;
        }

        // The kinds the two new cards may have, one list for each. One kind is drawn from each
        // list, independently of the other.
        struct AddCardsCandidate
        {
            std::vector<KartenPartner> first;
            std::vector<KartenPartner> second;
        };

        // Makes one candidate for each free card of the check piles that has at least one partner.
        // In a pairs game the partner rules come from the card's own pile, otherwise from the
        // shuffle pile.
        std::vector<AddCardsCandidate> CollectAddCardsCandidates(const Kartenmanager& manager)
        {
            std::vector<AddCardsCandidate> candidates;
            const std::shared_ptr<Kartenstapel> shuffled = manager.GetStapel(manager.params.shuffleStapelName);
            std::vector<std::shared_ptr<Karte>> free;
            for (const std::shared_ptr<Kartenstapel>& pile :
                 manager.GetStapelListByNames(manager.params.checkAddCardsShuffleStapel))
            {
                free.clear();
                pile->GetFreeKarten(free);
                for (const std::shared_ptr<Karte>& card : free)
                {
                    AddCardsCandidate candidate;
                    if (manager.anyPairsStapel)
                    {
                        // The first new card copies the kind of the free card and the second is
                        // one that pairs with it, so the two new cards also suit each other.
                        candidate.first = {{card->GetFarbe(), card->GetWert()}};
                        candidate.second =
                            KartenAufKarte(*card, pile->acceptColour, pile->acceptValue, pile->wrapAround, true);
                    }
                    else if (shuffled)
                    {
                        candidate.first = KartenUnterKarte(*card, shuffled->acceptColour, shuffled->acceptValue,
                                                           shuffled->wrapAround, false);
                        // Both cards come from the same list, the kinds on which the free card
                        // could be laid, so they may turn out to be the same kind.
                        candidate.second = candidate.first;
                    }
                    // Also drops the free cards met when the game has neither pairs nor a shuffle
                    // pile, since both lists are then still empty.
                    if (!candidate.second.empty())
                        candidates.push_back(std::move(candidate));
                }
            }
            return candidates;
        }

        // The new card lies on the receiving pile, or is dropped with a WAR line when the pile
        // refuses it.
        std::shared_ptr<Karte> CreateAddedCard(Kartenmanager& manager, const KartenPartner& kind,
                                               const std::shared_ptr<Kartenstapel>& target)
        {
            // The card takes its value first and its colour second, the reverse of the order in
            // the pair.
            auto card =
                std::make_shared<Karte>(kind.second, kind.first, 0, manager.NextKartenId(), manager.styleManager);
            card->Init(card);
            // Its history starts as long as everyone else's, standing for the steps before it
            // existed, so that one undo step moves every history alike.
            for (int step = 0; step <= manager.GetIndex(); ++step)
                card->TakeSnapshot();
            if (!target->AddKarte(true, true, true, card, nullptr))
            {
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Solitaire: ",
                                     manager.levelFile, L": the pile ", target->GetName(),
                                     L" refuses an added card, which is dropped");
                return nullptr;
            }
            // Only an accepted card joins the manager's list. A refused one is owned by nothing
            // but the local pointer and goes away with it, leaving its id free for the next.
            manager.karten.push_back(card);
            if (manager.params.addCardsRandom)
            {
                std::vector<std::shared_ptr<Karte>> cards;
                target->GetKarten(cards, true, true);
                if (cards.size() > 1)
                {
                    // Mixes again only while the new card stands first. If it is still first after
                    // the last round, the search below passes over it, so the card is not swapped
                    // with itself.
                    for (int round = 0; round < kAddCardsShuffleRounds && cards.front() == card; ++round)
                        DealRandom::Get().Shuffle(cards);
                    const auto other = std::find_if(cards.begin(), cards.end(),
                                                    [&card](const std::shared_ptr<Karte>& c) { return c != card; });
                    if (other != cards.end())
                        Kartenstapel::SwapKarten(card, *other);
                }
            }
            // Speed 0 puts the cards in place at once, so the link offsets are stored from the
            // final layout and not from a card still on its way.
            target->Anordnen(0.0f, {}, 0.0f);
            card->StoreLinkOffsets();
            return card;
        }

        // Draws one candidate and adds up to two cards that give its free card something to do. A
        // missing receiving pile and an empty candidate list end the same way, with the error
        // sound and no change to the table.
        bool AddCards(Kartenmanager& manager)
        {
            manager.clickMode = ClickMode::NORMAL;
            const std::shared_ptr<Kartenstapel> target = manager.GetStapel(manager.params.addCardsStapelName);
            std::vector<AddCardsCandidate> candidates;
            if (target)
                candidates = CollectAddCardsCandidates(manager);
            if (candidates.empty())
            {
                manager.PlaySoundEvent(SoundEvent::BONI_ERROR);
                return false;
            }
            DealRandom& random = DealRandom::Get();
            // The mixed list's first entry is the draw. Its two kind lists are mixed in the same
            // way below, before a card is made from the first entry of each.
            random.Shuffle(candidates);
            std::vector<std::shared_ptr<Karte>> created;
            for (std::vector<KartenPartner>* list : {&candidates.front().first, &candidates.front().second})
            {
                random.Shuffle(*list);
                if (list->empty())
                    continue;
                if (std::shared_ptr<Karte> card = CreateAddedCard(manager, list->front(), target))
                    created.push_back(std::move(card));
            }
            const StyleSettings& style = StyleOf(manager);
            for (size_t i = 0; i < created.size(); ++i)
            {
                Karte& card = *created[i];
                if (manager.camera)
                {
                    Engine::RECTANGLE<float> rect;
                    card.GetRect(rect, true, manager.camera);
                    const float h = rect.GetHeight();
                    // Stacks the starting places by whole card heights so that the new cards don't
                    // cover each other. With a height of 100, the first is moved by 50 and the
                    // second by 150 from the style's start point.
                    const cml::vector2f start = manager.camera->ScreenToWorld(style.addCardsStartPosition, false) +
                                                cml::vector2f(0.0f, static_cast<float>(i) * h + h * 0.5f);
                    card.SetPosition(start, 0.0f, 0.0f);
                }
                manager.StartCardEffect(Kartenset::ADDCARDS_CARDS, card);
            }
            manager.StartCardEffect(Kartenset::ADDCARDS_STAPEL, *target);
            ResetMultiplierForBonus(manager);
            manager.PlaySoundEvent(SoundEvent::BONI_ADDCARD);
            // The cards were laid out at once when they were made and then set back to the start
            // point; this second layout is what lets them travel to the pile.
            target->Anordnen(style.layoutSpeedAddCards, {}, 0.0f);
            // When the pile refused each new card, there is nothing to record, so the check and
            // the snapshot are skipped and the history keeps its length.
            if (created.empty())
            {
                manager.PlaySoundEvent(SoundEvent::BONI_ERROR);
                return false;
            }
            // The new cards are one step of the history, so that an undo takes back only them.
            manager.ScheduleCheck();
            manager.TakeSnapshot();
            return true;
        }
    }

    // Kinds that could be laid on the given card. The wrap and the flag are accepted but not used,
    // so the result depends on the card and the two rules alone.
    std::vector<KartenPartner> KartenAufKarte(const Karte& card, const AcceptFarbe::Enumeration& colourRule,
                                              const AcceptWert::Enumeration& valueRule, const WrapAround&, const bool&)
    {
        return Combine(card, PartnerColours(card.GetFarbe(), colourRule, false),
                       ValuesOnCard(card.GetWert(), valueRule));
    }

    // Kinds on which the given card could be laid. For a HERZ of value 6 with alternating colours
    // and one more than the top, that is KREUZ and PIK of value 5. The flag is not used.
    std::vector<KartenPartner> KartenUnterKarte(const Karte& card, const AcceptFarbe::Enumeration& colourRule,
                                                const AcceptWert::Enumeration& valueRule, const WrapAround& wrap,
                                                const bool&)
    {
        return Combine(card, PartnerColours(card.GetFarbe(), colourRule, true),
                       ValuesUnderCard(card.GetWert(), valueRule, wrap));
    }

    // Returns whether the mode was entered or its work was done. On false, the error sound has
    // been played and the mode is normal, so callers needn't reset it.
    bool Kartenmanager::SetClickMode(const ClickMode::Enumeration& mode)
    {
        switch (mode)
        {
        case ClickMode::AUFDECKEN:
        {
            // Here the reset comes before the search and so takes place even if no card is found,
            // unlike undo and hint, which reset only after success.
            ResetMultiplierForBonus(*this);
            std::vector<std::shared_ptr<Karte>> faceDown;
            for (const std::shared_ptr<Kartenstapel>& pile : GetStapelByTyp(params.showStapelTyp))
                pile->GetKarten(faceDown, true, false);
            // The mode is entered only when there is a card to turn up; otherwise the game stays
            // in normal play.
            clickMode = faceDown.empty() ? ClickMode::NORMAL : ClickMode::AUFDECKEN;
            if (faceDown.empty())
                PlaySoundEvent(SoundEvent::BONI_ERROR);
            return !faceDown.empty();
        }
        case ClickMode::SHUFFLE:
            return Shuffle(*this);
        case ClickMode::ADD_CARDS:
            return AddCards(*this);
        case ClickMode::UNDO:
        case ClickMode::TIPP:
        {
            clickMode = ClickMode::NORMAL;
            // Both actions report whether they did anything. With nothing to undo or no hint to
            // show, the multiplier is left alone and no completion is signalled.
            const bool done = mode == ClickMode::UNDO ? Undo(-1, true, false) != 0 : ShowTipp(false, true);
            if (!done)
            {
                PlaySoundEvent(SoundEvent::BONI_ERROR);
                return false;
            }
            ResetMultiplierForBonus(*this);
            PlaySoundEvent(mode == ClickMode::UNDO ? SoundEvent::BONI_UNDO : SoundEvent::BONI_TIPP);
            ClickModeDone.emit(mode, true);
            return true;
        }
        default:
            // The remaining modes are only stored here; nothing is carried out or signalled yet.
            clickMode = mode;
            return true;
        }
    }

    // One past the highest id in use, so ids 0 to 51 give 52 and an empty list gives 0. The card
    // must join the list before the next call, or the same id is given out twice.
    int Kartenmanager::NextKartenId() const
    {
        int next = 0;
        for (const std::shared_ptr<Karte>& card : karten)
            next = std::max(next, card->GetId() + 1);
        return next;
    }

    // Starts the named flight for the whole table and passes on the number it returns. An unknown
    // name gives 0 and moves nothing.
    float Kartenmanager::PlayFlyAnimation(const std::wstring& name)
    {
        const std::shared_ptr<FlyAnimation> flight = FlyAnimation::Find(name);
        if (!flight)
            return 0.0f;
        std::vector<std::shared_ptr<Kartenstapel>> piles;
        std::vector<std::shared_ptr<Kartenstapel>> bonusPiles;
        // Bonus piles are handed over separately, so the flight can tell them from the piles that
        // hold the game's cards.
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            (pile->kind == StapelTyp::BONUS ? bonusPiles : piles).push_back(pile);
        return flight->FlyKarten(piles, delayedSounds, bonusPiles, camera, styleManager);
    }
}
