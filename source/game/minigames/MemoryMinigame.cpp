/*
 * Plays the pairs game: deals cards onto shuffled places, turns them on clicks and succeeds once
 * no pair is left to find. loadGameParamsImpl reads places before cards and connects each card's
 * window for clicks; startImpl deals and resets the round. From then on onClickImpl drives
 * everything through openCard, the first card of a turn, and pendingPair, the last two that did
 * not match. A card's state changes at once when a blend is ordered, even if the blend is delayed,
 * so the game logic never waits for the picture. CheckProgress runs after the deal and after each
 * second card.
 */
#include "game/minigames/MemoryMinigame.h"

#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/MinigameSprites.h"
#include "game/minigames/MinigameWindows.h"
#include "game/misc/particles/PartikelToSpawn.h"

#include <cstdlib>

namespace Minigames
{
    // ---- places and cards ----

    MemoryMinigame::MemoryPlace::MemoryPlace(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        // The state value is the index, so START_GOAL lands in goals[0] and BLENDOUT_GOAL in
        // goals[3]. NONE, with the value 4, has no goal.
        node.GetAttributeValue(goals[MemoryCard::START], L"START_GOAL");
        node.GetAttributeValue(goals[MemoryCard::FACE_DOWN], L"TURN_BACK_GOAL");
        node.GetAttributeValue(goals[MemoryCard::FACE_UP], L"SHOW_GOAL");
        node.GetAttributeValue(goals[MemoryCard::TAKEN], L"BLENDOUT_GOAL");
    }

    MemoryMinigame::MemoryPlace::~MemoryPlace() = default;

    MemoryMinigame::MemoryCard::MemoryCard(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        node.GetAttributeValue(windowName, L"GUI");
        node.GetPropertyValues(partners);
    }

    MemoryMinigame::MemoryCard::~MemoryCard() = default;

    void MemoryMinigame::MemoryCard::SetState(const int& to, const float& speed, const float& delay)
    {
        // The upper bound keeps NONE out, as 4 would index past the four goals. A refused call
        // leaves the old state standing.
        if (!window || !place || to < 0 || to > TAKEN)
            return;
        BlendWindow(window, place->goals[static_cast<size_t>(to)], speed, delay, Engine::GUIDelayDelType::DEL_ALL);
        state = to;
    }

    // One-sided entries do not count: if A lists B but B does not list A, the two are no pair.
    bool MemoryMinigame::MemoryCard::Matches(const MemoryCard& other) const
    {
        return partners.count(other.GetName()) != 0 && other.partners.count(GetName()) != 0;
    }

    // ---- the kind ----

    MemoryMinigame::MemoryMinigame(Minigamemanager& owner) : Minigame(owner)
    {
    }

    void MemoryMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        ReadFiniteAttribute(params, blendFromStartTimer, L"BLEND_FROM_START_TIMER");
        ReadFiniteAttribute(params, blendBackTimer, L"BLEND_BACK_TIMER");
        ReadFiniteAttribute(params, blendOutTimer, L"BLEND_OUT_TIMER");
        // The match sound falls back on the blend-out time, so this stands after BLEND_OUT_TIMER
        // and before SOUND_MATCH_DELAY. With BLEND_OUT_TIMER at 1.5 and no delay given, the sound
        // waits 1.5 as well.
        soundMatchDelay = blendOutTimer;
        ReadFiniteAttribute(params, blendBackSpeedFast, L"BLEND_BACK_SPEED_FAST");
        params.GetAttributeValue(soundAufdeck, L"SOUND_AUFDECK");
        params.GetAttributeValue(soundAbdeck, L"SOUND_ABDECK");
        params.GetAttributeValue(soundMatch, L"SOUND_MATCH");
        ReadFiniteAttribute(params, soundMatchDelay, L"SOUND_MATCH_DELAY");
        // Places come first because the card loop below compares against their number. With four
        // places, a fifth card is refused.
        for (const Engine::XML::Node* element : params.GetChildren(L"PLACE", false))
            places.push_back(std::make_shared<MemoryPlace>(*element));
        for (const Engine::XML::Node* element : params.GetChildren(L"CARD", false))
        {
            // A card that can never be dealt would count towards the pairs and never be clicked.
            if (cards.size() >= places.size())
            {
                std::wstring name;
                element->GetAttributeValue(name, L"NAME");
                MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Minigames::MemoryMinigame",
                                    L" card \"", name, L"\" refused: the ", places.size(), L" places are taken",
                                    Engine::XML::Location(*element));
                continue;
            }
            auto card = std::make_shared<MemoryCard>(*element);
            connectWindow(card->windowName, *element, ConnectTo::CLICK);
            cards.push_back(std::move(card));
        }
        if (const Engine::XML::Node* list = params.FindChild(L"DONE_COUNT"))
            list->GetPropertyValues(doneCounters);
        if (const Engine::XML::Node* list = params.FindChild(L"TODO_COUNT"))
            list->GetPropertyValues(todoCounters);
    }

    void MemoryMinigame::startImpl()
    {
        // The process-wide generator, as the standard library's shuffle draws: every position
        // from the second on is swapped with one drawn from the first up to it.
        std::vector<std::shared_ptr<MemoryPlace>> shuffled = places;
        // With three places, i = 1 draws from two positions and i = 2 from three, which makes 2 *
        // 3 = 6 outcomes, one for each order.
        for (size_t i = 1; i < shuffled.size(); ++i)
            std::swap(shuffled[i], shuffled[static_cast<size_t>(std::rand()) % (i + 1)]);
        // A card left open or a pair left pending by the last round must not meet the first click
        // of this one.
        openCard.reset();
        pendingPair = {};
        size_t next = 0;
        for (const std::shared_ptr<MemoryCard>& card : cards)
        {
            // Loading admits no more cards than places, so each card gets its own; surplus places
            // stay empty, and which ones changes with the shuffle.
            if (next < shuffled.size())
                card->place = shuffled[next++];
            if (!gameWindow)
                continue;
            card->window = SubWindow(gameWindow, card->windowName);
            card->SetState(MemoryCard::FACE_UP, 0.0f, 0.0f);
            card->SetState(MemoryCard::FACE_DOWN, 0.0f, 0.0f);
            card->SetState(MemoryCard::START, 0.0f, 0.0f);
            // The state is FACE_DOWN from here on, so onClickImpl accepts the card even before
            // this delayed blend begins.
            card->SetState(MemoryCard::FACE_DOWN, 1.0f, blendFromStartTimer);
        }
        CheckProgress();
    }

    void MemoryMinigame::endImpl()
    {
    }

    void MemoryMinigame::onClickImpl(Engine::GUIWindow& clicked, const Engine::CursorAction::Enumeration&)
    {
        // The player need not wait for a mismatch to turn back: the next click sends both cards
        // down without delay. The same click then goes on below and may turn a card, even one of
        // these two, as their state is already FACE_DOWN.
        if (pendingPair[0] || pendingPair[1])
        {
            for (const std::shared_ptr<MemoryCard>& card : pendingPair)
                if (card)
                    card->SetState(MemoryCard::FACE_DOWN, blendBackSpeedFast, 0.0f);
            pendingPair = {};
        }
        for (const std::shared_ptr<MemoryCard>& card : cards)
        {
            // The state test also ignores a second click on openCard, which is FACE_UP, so a card
            // is never compared with itself.
            if (card->window.get() != &clicked || card->state != MemoryCard::FACE_DOWN)
                continue;
            playSoundsNamed(soundAufdeck, 0.0f, false);
            card->SetState(MemoryCard::FACE_UP, 1.0f, 0.0f);
            if (!openCard)
            {
                openCard = card;
                continue;
            }
            if (card->Matches(*openCard))
            {
                card->SetState(MemoryCard::TAKEN, 1.0f, blendOutTimer);
                openCard->SetState(MemoryCard::TAKEN, 1.0f, blendOutTimer);
                // Recipes are looked up by the card's name, so each of the two cards can have
                // particles of its own in its own window.
                for (const std::shared_ptr<MemoryCard>& taken : {card, openCard})
                    for (const std::shared_ptr<Misc::PartikelToSpawn>& recipe : GetPartikelToSpawn(taken->GetName()))
                        recipe->SpawnInWindow(partikelManagers, true, taken->window);
                playSoundsNamed(soundMatch, soundMatchDelay, true);
            }
            else
            {
                card->SetState(MemoryCard::FACE_DOWN, 1.0f, blendBackTimer);
                openCard->SetState(MemoryCard::FACE_DOWN, 1.0f, blendBackTimer);
                playSoundsNamed(soundAbdeck, blendBackTimer, true);
                // Kept so that the next click can cut the delay of blendBackTimer short.
                pendingPair = {card, openCard};
            }
            openCard.reset();
            CheckProgress();
        }
    }

    // Counts only cards that are taken or can still be paired. If A, B and C all match each other,
    // three count at first; once A and B are taken, C has no partner left, so found and counted
    // are both 2 and the game is won. A deal without any possible pair counts 0 of 0 and succeeds
    // at once.
    void MemoryMinigame::CheckProgress()
    {
        size_t counted = 0;
        size_t found = 0;
        for (const std::shared_ptr<MemoryCard>& card : cards)
        {
            if (card->state != MemoryCard::TAKEN)
            {
                // A card no card still in play pairs with can never be found.
                bool pairable = false;
                // A card may list its own name among its partners, so it is left out of its own
                // search.
                for (const std::shared_ptr<MemoryCard>& other : cards)
                    pairable =
                        pairable || (other != card && other->state != MemoryCard::TAKEN && card->Matches(*other));
                if (!pairable)
                    continue;
            }
            ++counted;
            if (card->state == MemoryCard::TAKEN)
                ++found;
        }
        // Whole-number division turns cards into pairs before the conversion: with 6 counted and 2
        // found, the counters show 1 done and 2 to do. An odd card is dropped, so 3 to go shows as
        // 1.
        ShowOnCounters(doneCounters, static_cast<float>(found / 2));
        ShowOnCounters(todoCounters, static_cast<float>((counted - found) / 2));
        if (found < counted)
            return;
        result = GameResult::SUCCESS;
        finish();
    }
}
