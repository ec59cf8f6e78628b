/*
 * Makes the game's cards and deals them to the piles. CreateKarten must run first, because
 * DealKarten works on a shuffled copy of the card list it fills. The deal first sets a card aside
 * for each wish the piles have, then fills the piles one after another, place by place, from those
 * reserved cards or from the rest of the deck. Wishes and the start rules of a pile narrow the
 * choice, and a random draw decides among what remains. Extra and bonus cards are made along with
 * the deck, and the wildcard and joker counts reached here are handed on to the special deal at
 * the end.
 */
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/render/display/Display.h"
#include "game/solitaire/SolitaireLog.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/KartenWunsch.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Solitaire
{
    // One generator for the whole program, made on the first call. It keeps its state between
    // games, so a new deck doesn't repeat the turns of the last one.
    Engine::MyMath::RandomizerKISS& DeckRandom()
    {
        static Engine::MyMath::RandomizerKISS generator;
        return generator;
    }

    namespace
    {
        constexpr int kColours[4] = {KartenFarbe::KREUZ, KartenFarbe::KARO, KartenFarbe::PIK, KartenFarbe::HERZ};
        // A pile's cards leave one after the other within about a second, the piles this far apart.
        constexpr float kPileDelay = 0.2f;
        // Twenty decks: more than any game lays out.
        constexpr uint32_t kMaxDeck = 1040;

        cml::vector2f centreOf(const Engine::RECTANGLE<float>& rect)
        {
            return cml::vector2f((rect.left + rect.right) * 0.5f, (rect.top + rect.bottom) * 0.5f);
        }

        cml::vector2f renderSize()
        {
            Engine::MyEngine* engine = Engine::MyEngine::GetInstance();
            Engine::Display* display = engine ? engine->GetDisplay() : nullptr;
            // Without an engine or a display there is no size to ask for, and a fixed one keeps
            // the start positions usable.
            if (!display)
                return cml::vector2f(1024.0f, 768.0f);
            const Engine::RECTANGLE<uint32_t> area = display->GetRenderRectangle();
            // The right and bottom edges serve as width and height, which holds for an area that
            // begins at 0, 0.
            return cml::vector2f(float(area.right), float(area.bottom));
        }
    }

    // Makes the ordinary deck by running through the 52 kinds as often as needed, then the extra
    // and bonus cards. Colour and value filters may thin out each run.
    int Kartenmanager::CreateKarten()
    {
        Engine::RECTANGLE<float> table;
        GetTableRect(table);
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const bool styleBack = style && style->useStyleBackground;
        const int styleBackNumber = styleManager ? styleManager->cardsBackgroundNumber : 0;
        Engine::MyMath::RandomizerKISS& turns = DeckRandom();
        // The id is the list's length before the card is added, so ids follow the order of
        // creation without gaps when the list starts empty.
        const auto make = [&](int valueOrNumber, int colour, int back, const cml::vector2f& at) {
            auto card = std::make_shared<Karte>(valueOrNumber, colour, static_cast<unsigned char>(back),
                                                static_cast<int>(karten.size()), styleManager);
            card->Init(card);
            card->SetPosition(at, 0.0f, 0.0f);
            const float r = static_cast<float>(turns.Next());
            const float m = static_cast<float>(turns.GetMaxRaw());
            // Spreads the raw number over a full turn: 0 gives -180 degrees, half of the maximum
            // gives 0 and the maximum gives 180.
            card->SetRotation(r / (m / 360.0f) - 180.0f, 0.0f, 0.0f, true);
            karten.push_back(card);
        };

        const cml::vector2f centre = centreOf(table);
        int back = styleBack ? styleBackNumber : 0;
        uint32_t wanted = params.anzahlKarten;
        if (wanted > kMaxDeck)
        {
            // A number from a damaged file would make cards until memory runs out.
            SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"ANZAHL_KARTEN ", wanted, L" of \"",
                                 params.name, L"\" (", levelFile, L") is more than ", kMaxDeck,
                                 L" cards: the deck has ", kMaxDeck);
            wanted = kMaxDeck;
        }
        uint32_t made = 0;
        // Each round is one run through the kinds, and the last may stop early: 60 cards without
        // filters take one full run and 8 cards of a second.
        while (made < wanted)
        {
            const uint32_t before = made;
            for (int outer = 0; outer < 13 * 4 && made < wanted; ++outer)
            {
                // The usual order runs through the values of one colour before the next, the
                // alternate one through the colours of one value. Index 17 is value 4 of KARO in
                // the first, and value 4 of KARO's neighbour-free second place in kColours either
                // way only when the remainders agree.
                const int value = params.alternateCardCreation ? outer / 4 : outer % 13;
                const int colour = params.alternateCardCreation ? kColours[outer % 4] : kColours[outer / 13];
                if (!IsDeckFarbe(colour) || !IsDeckWert(value))
                    continue;
                make(value, colour, back, centre);
                ++made;
            }
            if (made == before)
            {
                // Filters that admit no kind would make nothing however often the kinds were passed.
                SolitaireLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"The deck filters of \"",
                                     params.name, L"\" (", levelFile,
                                     L") admit no card: the game has only its extra and bonus cards");
                break;
            }
            // Each run through the kinds gets the next of four backs, so the same kind from two
            // neighbouring runs can be told apart. A style with its own back keeps that one
            // throughout.
            if (!styleBack)
                back = (back + 1) % 4;
        }

        // Special cards start 1000 units above the table's top edge, not at its centre like the
        // ordinary ones.
        const cml::vector2f above((table.left + table.right) * 0.5f, table.top - 1000.0f);
        back = styleBack ? styleBackNumber : 0;
        // The back is shared by reference with the loops below, so the special cards switch
        // between back 0 and back 1 across both kinds.
        const auto special = [&](int number, int colour) {
            make(number, colour, back, above);
            if (!styleBack)
                back = 1 - back;
        };
        const uint32_t extra = CountAutoExtraCardWishStapel();
        for (uint32_t i = 0; i < extra; ++i)
            special(static_cast<int>(params.sternTyp), KartenFarbe::EXTRA);
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
        {
            std::vector<KartenWunsch> wishes;
            pile->GetKartenWuensche(wishes);
            // Only wishes for bonus cards make a card here. Wishes for ordinary kinds are met from
            // the deck during the deal.
            for (const KartenWunsch& wish : wishes)
                if (wish.colour == KartenFarbe::BONUS)
                    special(static_cast<int>(wish.extraNumber), KartenFarbe::BONUS);
        }
        return static_cast<int>(stapel.size());
    }

    // Puts a card where its way to the pile begins, without moving it into the pile. By default
    // that is far above the table: with a top edge of 0 and a height of 768, y is -1768.
    void Kartenmanager::PlaceAtDealStart(const Engine::RECTANGLE<float>& table, std::shared_ptr<Karte> card,
                                         std::shared_ptr<Kartenstapel> pile)
    {
        cml::vector2f offset(0.0f, -1000.0f);
        float f = -1.0f;
        const std::shared_ptr<GameStyle> style = styleManager ? styleManager->GetActualGameStyle() : nullptr;
        // The style's list of start positions is only tested for being filled; the point itself is
        // worked out from the pile's direction.
        if (style && !style->GetStartPositions().empty() && pile)
        {
            const cml::vector2f c = centreOf(table);
            Engine::RECTANGLE<float> rect;
            pile->GetRect(rect, nullptr);
            cml::vector2f t = centreOf(rect);
            // A pile with a dynamic position is aimed at by its share of the table, which replaces
            // the centre of its rectangle.
            for (const DynamicStapelPos& pos : dynamicStapelPoses)
                if (pos.name == pile->GetName())
                    t = cml::vector2f(table.left + (table.right - table.left) * pos.position[0],
                                      table.top + (table.bottom - table.top) * pos.position[1]);
            cml::vector2f d = t - c;
            const float length = cml::length(d);
            // A pile on the table's centre has no direction of its own: its cards come from above.
            d = length > 0.0f ? d / length : cml::vector2f(0.0f, -1.0f);
            const cml::vector2f screen = renderSize();
            // The card starts from the table's centre, 1.25 screens away towards its pile. For a
            // pile straight to the right on a screen of 1024 by 768, the offset is 1280 and 0. The
            // factor f is set to 0.5 so that the height is also measured from the centre.
            offset = cml::vector2f(screen[0] * d[0] * 1.25f, screen[1] * d[1] * 1.25f);
            f = 0.5f;
        }
        card->SetPosition(cml::vector2f(table.left + (table.right - table.left) * 0.5f + offset[0],
                                        table.top + (table.bottom - table.top) * f + offset[1]),
                          0.0f, 0.0f);
        ++dealCounter;
    }

    // Deals in two stages, reserving cards for wishes and then filling the piles. With instant
    // set, the cards get no waiting times, the layout has speed 0 and no sounds are queued.
    void Kartenmanager::DealKarten(const unsigned& wildcards, const unsigned& jokers, const bool& instant)
    {
        Engine::RECTANGLE<float> table;
        GetTableRect(table);
        DealRandom& random = DealRandom::Get();
        std::vector<std::shared_ptr<Karte>> deck = karten;
        random.Shuffle(deck);

        std::vector<KartenWunsch> wishes;
        for (const std::shared_ptr<Kartenstapel>& pile : stapel)
            pile->GetKartenWuensche(wishes);
        const WrapAround noWrap;
        // Cards are set aside before any pile is filled; otherwise an early pile could be dealt
        // the very card a later one wishes for. A wish that finds no card is dropped here, and its
        // place is dealt by the search further down.
        for (auto wish = wishes.begin(); wish != wishes.end();)
        {
            const auto found = std::find_if(deck.begin(), deck.end(), [&](const std::shared_ptr<Karte>& card) {
                return KartenWunsch::Matches(*wish, card, nullptr, noWrap);
            });
            if (found == deck.end())
            {
                wish = wishes.erase(wish);
                continue;
            }
            wish->card = *found;
            deck.erase(found);
            ++wish;
        }

        const std::shared_ptr<GameStyle> gameStyle = styleManager ? styleManager->GetActualGameStyle() : nullptr;
        const std::shared_ptr<Style> style = styleManager ? styleManager->GetActualStyle() : nullptr;
        const float layoutSpeed = instant ? 0.0f : (style ? style->layoutSpeed : 1.0f);
        const uint32_t maxWildcards = gameStyle ? gameStyle->GetMaxWildcards() : 0u;
        const uint32_t maxJokers = gameStyle ? gameStyle->GetMaxJokers() : 0u;
        const uint32_t maxBoth = gameStyle ? gameStyle->GetMaxWildcardsJokers() : 0u;
        unsigned wildcardCount = wildcards;
        unsigned jokerCount = jokers;
        filledStapel = 0;
        std::vector<std::shared_ptr<Karte>> candidates;
        std::vector<std::shared_ptr<Karte>> kept;
        candidates.reserve(deck.size());
        kept.reserve(deck.size());
        for (size_t q = 0; q < stapel.size() && (!deck.empty() || !wishes.empty()); ++q)
        {
            const std::shared_ptr<Kartenstapel>& pile = stapel[q];
            const std::shared_ptr<Anordnung> root = pile->GetRootAnordnung();
            uint32_t faceUp = pile->initFaceUp;
            uint32_t faceDown = pile->initFaceDown;
            // The pile's own wish for an extra card needs one more place, which is counted as open
            // or covered depending on its position.
            if (root && root->HasAutoExtraCardWish())
                ++(pile->extraCardWishPosition != 0 ? faceUp : faceDown);
            // A pile asks for no more places than there are cards: a refused card counts as dealt,
            // so a full pile asking for millions would turn the deck over that often.
            const uint32_t total =
                static_cast<uint32_t>(std::min<uint64_t>(uint64_t(faceUp) + uint64_t(faceDown), karten.size()));
            // Only piles of four places or more get a dealing sound, one each, timed by the pile's
            // index: the third pile's is due after 0.4 seconds.
            if (total >= 4 && !instant && gameStyle)
            {
                const std::wstring& cue = gameStyle->GetSoundCues(SoundEvent::MOVE_START).first;
                delayedSounds.push_back({static_cast<float>(q) * kPileDelay, cue});
            }
            uint32_t dealtUp = 0;
            uint32_t dealtDown = 0;
            // Set when a place's wish found no card: the place is dealt once more without it.
            bool withoutWish = false;
            while (dealtUp + dealtDown < total && (!deck.empty() || !wishes.empty()))
            {
                KartenWunsch first;
                KartenWunsch second;
                int count = 0;
                if (root && !withoutWish)
                    count = root->GetNextKartenWunsch(first, second);
                candidates.clear();
                std::wstring userName;
                // Several reserved cards can carry the same wish number. They all become
                // candidates for this one place and leave the wish list together; those not drawn
                // go back to the deck afterwards.
                if (count > 0)
                    for (auto wish = wishes.begin(); wish != wishes.end();)
                    {
                        if (wish->number != first.number)
                        {
                            ++wish;
                            continue;
                        }
                        candidates.push_back(wish->card);
                        userName = wish->userName;
                        wish = wishes.erase(wish);
                    }
                if (candidates.empty())
                {
                    // One pass splits the deck into the candidates and the cards it keeps, both in
                    // deck order: taking candidates out one by one made a deal cubic in its cards.
                    const std::shared_ptr<Karte> below = pile->GetFirstKarte();
                    kept.clear();
                    for (std::shared_ptr<Karte>& card : deck)
                    {
                        const bool extra = card->GetFarbe() == KartenFarbe::EXTRA;
                        // Extra cards are dealt only to a place with a wish. They skip the pile's
                        // start rule there, but must still match the wish below.
                        bool fits = !extra || count > 0;
                        if (fits && !(extra && count > 0))
                            fits = MatchesRule(pile->initColour, pile->initValue, card->GetFarbe(), card->GetWert(),
                                               below, pile->wrapAround);
                        // A wish of two values is met by a card of either.
                        if (fits && count >= 1)
                            fits = KartenWunsch::Matches(first, card, below, pile->wrapAround) ||
                                   (count == 2 && KartenWunsch::Matches(second, card, below, pile->wrapAround));
                        (fits ? candidates : kept).push_back(std::move(card));
                    }
                    // The moved cards leave empty pointers behind in the old deck. After the swap
                    // those sit in the spare list, which is emptied before it is used again.
                    deck.swap(kept);
                    userName = count > 0 ? first.userName : std::wstring();
                }
                if (candidates.empty())
                {
                    // Without a wish, nothing in the deck suits the pile, so it stays short. With
                    // one, the place is tried again under the start rule alone, which is why this
                    // can repeat only once for each place.
                    if (count == 0)
                        break;
                    withoutWish = true;
                    continue;
                }
                // The candidate list can't be empty here, so the remainder is defined: a draw of
                // 17 among 5 candidates takes index 2.
                const size_t chosen = random.Draw() % candidates.size();
                const std::shared_ptr<Karte> card = candidates[chosen];
                card->userName = userName;
                PlaceAtDealStart(table, card, pile);
                const bool took = pile->AddKarte(true, true, false, card, nullptr);
                if (!instant)
                {
                    // Cards of one pile spread over one second, after 0.2 seconds for each pile
                    // already filled. The fifth of ten cards with two filled piles before it waits
                    // 0.4 + 0.4 = 0.8 seconds.
                    const float share = static_cast<float>(dealtUp + dealtDown) /
                                        static_cast<float>(std::min<size_t>(total, karten.size()));
                    card->SetWaitTimer(share + static_cast<float>(filledStapel) * kPileDelay,
                                       KartenChange::POSITION | KartenChange::VISIBILITY | KartenChange::SCALE |
                                           KartenChange::ROTATION | KartenChange::ALPHA);
                }
                // Covered places are dealt first, so three covered and one open leave the fourth
                // card face up. A refused card is counted too, and this is what brings the loop to
                // an end when a pile takes nothing.
                if (dealtDown < faceDown)
                {
                    card->SetVisible(false, 0.0f, 0.0f);
                    ++dealtDown;
                }
                else
                {
                    card->SetVisible(true, 0.0f, 0.0f);
                    ++dealtUp;
                }
                if (took && count > 0)
                {
                    // A wish may override the side set above: positive shows the card, negative
                    // hides it and 0 leaves it. The counts of dealt places don't change.
                    if (first.visible != 0)
                        card->SetVisible(first.visible > 0, 0.0f, 0.0f);
                    // The common limit is tested before the separate ones. A negative number in
                    // the wish means that it doesn't ask for that role. A card becomes a wildcard
                    // or a joker here, not both, and the joker gets its turn when the wildcard
                    // limit is reached.
                    if (wildcardCount + jokerCount < maxBoth)
                    {
                        if (first.wildcard >= 0.0f && wildcardCount < maxWildcards)
                        {
                            card->wildcard = true;
                            ++wildcardCount;
                        }
                        else if (first.joker >= 0.0f && jokerCount < maxJokers)
                        {
                            card->joker = true;
                            ++jokerCount;
                        }
                    }
                    card->SetLock(first.lock, 0.0f, 0.0f);
                    card->SetKey(first.key, 0.0f, 0.0f);
                    card->dealtForWish = true;
                }
                // An accepted card leaves the candidates before they return to the deck, or it
                // could be dealt a second time. A refused one stays among them and may still go to
                // another place.
                if (took)
                    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(chosen));
                deck.insert(deck.end(), std::make_move_iterator(candidates.begin()),
                            std::make_move_iterator(candidates.end()));
                withoutWish = false;
            }
            std::vector<std::shared_ptr<Karte>> held;
            pile->GetKarten(held, true, true);
            // Only piles that really hold cards add to the waiting time of the next, so an empty
            // pile leaves no pause in the deal.
            if (!held.empty())
                ++filledStapel;
            pile->Anordnen(layoutSpeed, {}, 0.0f);
            if (root)
                root->LinkKarten();
        }
        // The counts include the roles given out above, so the special deal can go on from them
        // instead of from the numbers passed in.
        dealSpecialKarten(wildcardCount, jokerCount, instant, table);
    }
}
