/*
 * Turns covered cards into wildcards and jokers by chance, within the limits of the active game
 * style. Where the game has pair piles, the colour and value of each turned card are noted, and an
 * ordinary twin is then made for the special pile. Chances and twin rotations are drawn from the
 * same DeckRandom generator, so adding, dropping or reordering a draw changes the results that
 * follow.
 */
#include "engine/engine/math/Randomizer.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <algorithm>

namespace Solitaire
{
    namespace
    {
        // A card next to one of these would make two special cards touch.
        bool isSpecial(const Karte& card)
        {
            return card.GetFarbe() == KartenFarbe::EXTRA || card.GetFarbe() == KartenFarbe::BONUS || card.wildcard ||
                   card.joker;
        }

        bool touchesSpecial(const Karte& card)
        {
            // Only the first neighbour on each side is looked at. Marks set earlier in the same
            // deal count too, since the flags are written to the cards at once.
            const std::vector<std::shared_ptr<Karte>>& above = card.GetAbove();
            const std::vector<std::shared_ptr<Karte>>& below = card.GetBelow();
            return (!above.empty() && above.front() && isSpecial(*above.front())) ||
                   (!below.empty() && below.front() && isSpecial(*below.front()));
        }

        // Colour and value are copied out, so twins can be built after the piles have been walked.
        struct Noted
        {
            KartenFarbe::Enumeration colour;
            KartenWert::Enumeration value;
        };
    }

    // The counts come in by value and grow with each card turned. With wildcards 2, jokers 2 and a
    // joint limit of 5, one more card can turn.
    void Kartenmanager::dealSpecialKarten(unsigned wildcards, unsigned jokers, const bool& instant,
                                          const Engine::RECTANGLE<float>& table)
    {
        const std::shared_ptr<GameStyle> rules = styleManager ? styleManager->GetActualGameStyle() : nullptr;
        // Without a game style all limits are 0: no card turns, nothing is noted, and the function
        // returns before it makes twins.
        const uint32_t maxWildcards = rules ? rules->GetMaxWildcards() : 0u;
        const uint32_t maxJokers = rules ? rules->GetMaxJokers() : 0u;
        const uint32_t maxBoth = rules ? rules->GetMaxWildcardsJokers() : 0u;
        Engine::MyMath::RandomizerKISS& random = DeckRandom();
        std::vector<Noted> noted;
        std::vector<std::shared_ptr<Karte>> cards;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            const std::shared_ptr<Anordnung> root = pile->GetRootAnordnung();
            if (!root || pile->kind == StapelTyp::WILDCARD || pile->kind == StapelTyp::JOKER ||
                pile->kind == StapelTyp::WILDCARD_JOKER)
                continue;
            cards.clear();
            root->GetKarten(true, true, cards);
            for (const std::shared_ptr<Karte>& card : cards)
            {
                // A card with nothing above it stays ordinary, because CheckSpecialKarten sends a
                // free wildcard or joker off to its own pile.
                if (card->GetAbove().empty() || isSpecial(*card) || card->dealtForWish || touchesSpecial(*card))
                    continue;
                if (wildcards + jokers >= maxBoth)
                    continue;
                // A number is drawn whenever the limits allow, whatever the chance: the deal of a
                // game number stays the same when a level changes its chances.
                if (wildcards < maxWildcards &&
                    params.globalMakeWildcardVerh * pile->wildcardChance > random.GetFloat(0.0f, 1.0f))
                {
                    card->wildcard = true;
                    ++wildcards;
                    noted.push_back({card->GetFarbe(), card->GetWert()});
                    continue;
                }
                // Reached only when the card did not become a wildcard, so a card can use up two
                // random numbers but never gets both flags here.
                if (jokers < maxJokers && params.globalMakeJokerVerh * pile->jokerChance > random.GetFloat(0.0f, 1.0f))
                {
                    card->joker = true;
                    ++jokers;
                    noted.push_back({card->GetFarbe(), card->GetWert()});
                }
            }
        }
        cards.clear();

        const std::shared_ptr<Kartenstapel> special = anyPairsStapel ? GetStapel(params.specialStapelName) : nullptr;
        if (!special || noted.empty())
            return;
        uint32_t up = 0, down = 0;
        AcceptFarbe::Enumeration colourRule;
        AcceptWert::Enumeration valueRule;
        special->GetInitKarten(up, down, colourRule, valueRule);
        const cml::vector2f centre((table.left + table.right) * 0.5f, (table.top + table.bottom) * 0.5f);
        const std::shared_ptr<Anordnung> root = special->GetRootAnordnung();
        bool tookAny = false;
        for (const Noted& twin : noted)
        {
            // One past the count, as the game has always numbered its twins.
            auto card = std::make_shared<Karte>(static_cast<int>(twin.value), static_cast<int>(twin.colour),
                                                static_cast<unsigned char>(0), static_cast<int>(karten.size()) + 1,
                                                styleManager);
            card->Init(card);
            card->SetPosition(centre, 0.0f, 0.0f);
            // The rotation is drawn before the pile is asked, so a refused twin still uses up a
            // number. It does not enter karten, however, and the next twin gets the same id.
            card->SetRotation(random.GetFloat(-180.0f, 180.0f), 0.0f, 0.0f, true);
            if (!special->AddKarte(true, true, false, card, nullptr))
                continue;
            tookAny = true;
            karten.push_back(card);
            if (instant)
                continue;
            const int onPile = root ? root->CountKarten(Engine::TriState::T_NONE, Engine::TriState::T_NONE) : 0;
            // A special pile that deals nothing only receives twins: its share would divide by 0.
            const uint64_t dealt = std::min<uint64_t>(uint64_t(up) + uint64_t(down), karten.size());
            const float divisor = dealt == 0 ? 1.0f : static_cast<float>(dealt);
            // Twins start one after another. With 10 cards dealt, 3 on the pile and filledStapel
            // at 5, the wait is 3 / 10 + 5 * 0.2 = 1.3.
            card->SetWaitTimer(static_cast<float>(onPile) / divisor + static_cast<float>(filledStapel) * 0.2f,
                               KartenChange::POSITION | KartenChange::VISIBILITY | KartenChange::SCALE |
                                   KartenChange::ROTATION | KartenChange::ALPHA);
        }
        if (!tookAny)
            return;
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        // One layout and one relinking serve all twins, after the last has been added.
        special->Anordnen(instant ? 0.0f : (style ? style->layoutSpeed : 1.0f), {}, 0.0f);
        if (root)
            root->LinkKarten();
    }
}
