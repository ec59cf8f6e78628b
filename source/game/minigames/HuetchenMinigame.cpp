/*
 * Runs a game of following cups through rounds of swaps. Loading gives each cup a place, and from
 * then on the places are exchanged, not the cups. StartRound queues a whole round as delayed
 * blends and leaves their total time in mixTimeLeft, which blocks clicks until the cups rest. A
 * pick updates the score and roundIndex and sets stepTimeLeft; updateImpl counts that down and
 * calls StartRound again, which finishes the game when no round is left.
 */
#include "game/minigames/HuetchenMinigame.h"

#include "engine/engine/app/StepDue.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/engine/time/Timer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/minigames/MinigameLog.h"
#include "game/minigames/MinigameSprites.h"
#include "game/minigames/MinigameWindows.h"

#include <algorithm>

namespace Minigames
{
    namespace
    {
        // Used for all blends of StartRound, which build on ones already queued; startImpl and
        // onClickImpl use DEL_ALL instead.
        constexpr Engine::GUIDelayDelType::Enumeration kAfter = Engine::GUIDelayDelType::DEL_AFTER;
        // How long after the cups come to rest the goal cups start to lift.
        constexpr float kShowDelay = 0.5f;
        // The random arrangement a mixing round starts from.
        constexpr int kArrangeSwaps = 10;
    }

    // ---- places and cups ----

    HuetchenMinigame::HuetchenPlace::HuetchenPlace(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        node.GetAttributeValue(startGoal, L"START_GOAL");
        // Copied before START_GOAL_END is read, so a place without that attribute rests in its
        // ordinary goal.
        startGoalEnd = startGoal;
        node.GetAttributeValue(startGoalEnd, L"START_GOAL_END");
        node.GetAttributeValue(turnBackGoal, L"TURN_BACK_GOAL");
    }

    HuetchenMinigame::HuetchenPlace::~HuetchenPlace() = default;

    HuetchenMinigame::Huetchen::Huetchen(const Engine::XML::Node& node) : Engine::NamedObject(node)
    {
        node.GetAttributeValue(windowName, L"GUI");
        node.GetAttributeValue(isGoal, L"IS_GOAL");
    }

    HuetchenMinigame::Huetchen::~Huetchen() = default;

    // ---- the kind ----

    HuetchenMinigame::HuetchenMinigame(Minigamemanager& owner) : Minigame(owner)
    {
    }

    void HuetchenMinigame::loadGameParamsImpl(const Engine::XML::Node& params)
    {
        std::vector<std::shared_ptr<HuetchenPlace>> places;
        for (const Engine::XML::Node* element : params.GetChildren(L"PLACE", false))
            places.push_back(std::make_shared<HuetchenPlace>(*element));
        std::vector<std::pair<std::shared_ptr<Huetchen>, const Engine::XML::Node*>> read;
        for (const Engine::XML::Node* element : params.GetChildren(L"CARD", false))
            read.emplace_back(std::make_shared<Huetchen>(*element), element);
        for (const Engine::XML::Node* element : params.GetChildren(L"ROUND", false))
        {
            Round round;
            element->GetAttributeValue(round.moves, L"MOVES");
            ReadFiniteAttribute(*element, round.speed, L"SPEED");
            rounds.push_back(round);
        }
        for (auto& [card, element] : read)
        {
            // Every blend of a cup names a goal of its place: a cup without one cannot play.
            if (places.empty())
            {
                MinigameLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, L"Minigames::HuetchenMinigame",
                                    L" card \"", card->GetName(), L"\" refused: every PLACE has its card",
                                    Engine::XML::Location(*element));
                continue;
            }
            connectWindow(card->windowName, *element, ConnectTo::CLICK);
            // Places are dealt from the back: with places A, B and C the first card gets C and the
            // third A. Spare places are dropped. Every card kept has a place, which the later code
            // relies on without a check.
            card->place = places.back();
            places.pop_back();
            cards.push_back(std::move(card));
        }
        ReadFiniteAttribute(params, showCardSpeed, L"SHOW_CARD_SPEED");
        ReadFiniteAttribute(params, showCardDuration, L"SHOW_CARD_DURATION");
        ReadFiniteAttribute(params, moveToStartSpeed, L"MOVE_TO_START_SPEED");
        ReadFiniteAttribute(params, pauseBetweenRounds, L"PAUSE_BETWEEN_ROUNDS");
        params.GetAttributeValue(mixAfterRound, L"MIX_AFTER_ROUND");
        params.GetAttributeValue(restartRoundAfterFailure, L"RESTART_ROUND_AFTER_FAILURE");
        params.GetAttributeValue(restartAllAfterFailure, L"RESTART_ALL_AFTER_FAILURE");
        params.GetAttributeValue(soundOnMixStart, L"SOUND_ON_MIX_START");
        params.GetAttributeValue(soundOnMixEnd, L"SOUND_ON_MIX_END");
        params.GetAttributeValue(soundOnMix, L"SOUND_ON_MIX");
        params.GetAttributeValue(soundOnRight, L"SOUND_ON_RIGHT");
        params.GetAttributeValue(soundOnFail, L"SOUND_ON_FAIL");
        const std::pair<const wchar_t*, std::vector<std::wstring>*> lists[] = {{L"WIN_COUNT", &winCounters},
                                                                               {L"LOSE_COUNT", &loseCounters},
                                                                               {L"ROUNDS_COUNT", &roundsCounters},
                                                                               {L"ROUND_NR", &roundNrCounters}};
        for (const auto& [key, names] : lists)
            if (const Engine::XML::Node* list = params.FindChild(key))
                list->GetPropertyValues(*names);
    }

    void HuetchenMinigame::startImpl()
    {
        losses = wins = roundIndex = 0;
        // Zero rather than a negative value lets the first updateImpl pass its check and start
        // round 0.
        mixTimeLeft = stepTimeLeft = 0.0f;
        for (const std::shared_ptr<Huetchen>& card : cards)
            if (gameWindow)
                card->window = SubWindow(gameWindow, card->windowName);
        for (const std::shared_ptr<Huetchen>& card : cards)
            BlendWindow(card->window, card->place->startGoal, 0.0f, 0.0f, Engine::GUIDelayDelType::DEL_ALL);
        UpdateCounters();
        showGoalAgain = false;
    }

    void HuetchenMinigame::endImpl()
    {
    }

    void HuetchenMinigame::updateImpl(const Engine::TimeMeasure& time)
    {
        if (state != MinigameState::PLAYING)
            return;
        const float dt = static_cast<float>(time.GetDelta(false));
        mixTimeLeft -= dt;
        // Negative means no round is waiting to start; the next pick sets the countdown anew.
        if (stepTimeLeft < 0.0f)
            return;
        stepTimeLeft -= dt;
        if (stepTimeLeft <= 0.0f)
            StartRound(roundIndex);
        else
            Engine::StepDue::Within(stepTimeLeft);
    }

    float HuetchenMinigame::latest(float t) const
    {
        for (const std::shared_ptr<Huetchen>& card : cards)
            if (card->window)
                t = std::max(t, card->window->GetRemainingBlendTime());
        return t;
    }

    size_t HuetchenMinigame::swapTwo(size_t& j)
    {
        const uint32_t n = static_cast<uint32_t>(cards.size());
        const size_t i = MinigameRandom().GetUInt(0, n);
        // Redraws until the two differ, which needs at least two cups; StartRound turns away fewer
        // than three.
        do
            j = MinigameRandom().GetUInt(0, n);
        while (j == i);
        // Each cup keeps its index, window and isGoal. The exchange takes effect at once while the
        // blends showing it are still queued, so when StartRound returns the places are already
        // the final ones.
        std::swap(cards[i]->place, cards[j]->place);
        return i;
    }

    void HuetchenMinigame::StartRound(const uint32_t& a)
    {
        // A draw is a success: 2 wins and 2 losses pass, 1 and 2 fail. With too few cups or no
        // rounds nothing was scored, which also ends as a success.
        if (a >= rounds.size() || cards.size() < 3)
        {
            result = wins < losses ? GameResult::FAIL : GameResult::SUCCESS;
            finish();
            return;
        }
        roundIndex = a;
        playSoundsNamed(soundOnMixStart, 0.0f, false);
        float t = 0.0f;
        for (const std::shared_ptr<Huetchen>& card : cards)
        {
            if (!card->window)
                continue;
            // Round 0 sets the cups down at once, later rounds move them. t becomes the longest of
            // these moves, and no swap below starts sooner.
            BlendWindow(card->window, card->place->startGoal, a == 0 ? 0.0f : moveToStartSpeed, 0.0f, kAfter);
            t = std::max(t, card->window->GetRemainingBlendTime());
        }
        bool show = showGoalAgain;
        // Without a new arrangement the cups keep their places from the round before, and the goal
        // cups are shown only after a wrong pick. A new one always forces the show, or the player
        // could not know where to look.
        if (mixAfterRound || a == 0)
        {
            for (int k = 0; k < kArrangeSwaps; ++k)
            {
                size_t j = 0;
                const size_t i = swapTwo(j);
                for (const size_t moved : {i, j})
                    BlendWindow(cards[moved]->window, cards[moved]->place->startGoal, 0.0f, t, kAfter);
            }
            show = true;
        }
        if (show)
        {
            for (const std::shared_ptr<Huetchen>& card : cards)
            {
                if (!card->isGoal || !card->window)
                    continue;
                BlendWindow(card->window, card->place->turnBackGoal, showCardSpeed,
                            card->window->GetRemainingBlendTime() + kShowDelay, kAfter);
                // The remaining time is read again to include the lift just queued. If the lift
                // ends at 1.0, the default showCardDuration of 2.0 starts lowering the cup at 3.0.
                BlendWindow(card->window, card->place->startGoal, showCardSpeed,
                            card->window->GetRemainingBlendTime() + showCardDuration, kAfter);
            }
            // Holds the swaps back until every goal cup is down again.
            t = latest(t);
        }
        const Round& round = rounds[a];
        for (uint32_t k = 0; k < round.moves; ++k)
        {
            size_t j = 0;
            const size_t i = swapTwo(j);
            for (const size_t moved : {i, j})
                BlendWindow(cards[moved]->window, cards[moved]->place->startGoal, round.speed, t, kAfter);
            playSoundsNamed(soundOnMix, t, true);
            // The next swap begins where the first cup's blend ends. From t = 3.0, five swaps of
            // 0.2 each end at 4.0.
            if (cards[i]->window)
                t = std::max(t, cards[i]->window->GetRemainingBlendTime());
        }
        for (const std::shared_ptr<Huetchen>& card : cards)
            BlendWindow(card->window, card->place->startGoalEnd, 0.0f, t, kAfter);
        mixTimeLeft = t;
        playSoundsNamed(soundOnMixEnd, t, true);
    }

    void HuetchenMinigame::onClickImpl(Engine::GUIWindow& clicked, const Engine::CursorAction::Enumeration&)
    {
        // The first timer covers the mix, the second the wait after a pick, so further clicks in
        // that wait are ignored.
        if (mixTimeLeft > 0.0f || stepTimeLeft > 0.0f)
            return;
        for (const std::shared_ptr<Huetchen>& card : cards)
        {
            if (card->window.get() != &clicked)
                continue;
            BlendWindow(card->window, card->place->turnBackGoal, showCardSpeed, 0.0f, Engine::GUIDelayDelType::DEL_ALL);
            if (card->isGoal)
            {
                ++wins;
                ++roundIndex;
                showGoalAgain = false;
                playSoundsNamed(soundOnRight, 0.0f, false);
            }
            else
            {
                playSoundsNamed(soundOnFail, 0.0f, false);
                // restartAllAfterFailure takes precedence and goes back to round 0. With only
                // restartRoundAfterFailure nothing is scored and the same round is played again.
                // With neither, the loss counts and the game moves on.
                if (restartAllAfterFailure)
                    losses = wins = roundIndex = 0;
                else if (!restartRoundAfterFailure)
                {
                    ++losses;
                    ++roundIndex;
                }
                // Makes the next round show the goal cups even if it does not rearrange them.
                showGoalAgain = true;
            }
            // Waits for the picked cup's blend and then the pause: 0.5 left and the default 1.0
            // give 1.5. The last pick gets the same wait before the game ends.
            stepTimeLeft = card->window->GetRemainingBlendTime() + pauseBetweenRounds;
            UpdateCounters();
        }
    }

    void HuetchenMinigame::UpdateCounters()
    {
        const uint32_t count = static_cast<uint32_t>(rounds.size());
        ShowOnCounters(winCounters, static_cast<float>(wins));
        ShowOnCounters(loseCounters, static_cast<float>(losses));
        ShowOnCounters(roundsCounters, static_cast<float>(count));
        // roundIndex starts at 0 and passes the last round after the final pick: with 3 rounds it
        // reaches 3, and the cap shows 3, not 4. Without rounds it shows 0.
        ShowOnCounters(roundNrCounters, static_cast<float>(std::min(roundIndex + 1, count)));
    }

    void HuetchenMinigame::SetPaused(const bool& paused)
    {
        for (const std::shared_ptr<Huetchen>& card : cards)
            if (card->window)
                card->window->SetBlendingPaused(paused);
    }
}
