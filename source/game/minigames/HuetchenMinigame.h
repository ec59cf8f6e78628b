#pragma once

#include "engine/engine/core/Object.h"
#include "game/minigames/Minigame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Minigames
{
    // The shell game: the goal cups show what lies under them, then the cups swap places round
    // by round, faster and more often, and the player picks one. Every movement is a blend of a
    // cup's window, queued ahead for the whole round, so between rounds nothing runs but two
    // countdowns.
    class HuetchenMinigame : public Minigame
    {
    public:
        class HuetchenPlace : public Engine::NamedObject
        {
        public:
            explicit HuetchenPlace(const Engine::XML::Node& node);
            ~HuetchenPlace() override;

            std::wstring startGoal;
            std::wstring startGoalEnd;
            std::wstring turnBackGoal;
        };

        class Huetchen : public Engine::NamedObject
        {
        public:
            explicit Huetchen(const Engine::XML::Node& node);
            ~Huetchen() override;

            std::wstring windowName;
            std::shared_ptr<HuetchenPlace> place;
            bool isGoal = false;
            std::shared_ptr<Engine::GUIWindow> window;
        };

        struct Round
        {
            float speed = 10.0f;
            uint32_t moves = 1;
        };

        explicit HuetchenMinigame(Minigamemanager& owner);

        // Starts round a, or ends the game when there is none (or too few cups to play).
        void StartRound(const uint32_t& a);
        void UpdateCounters();
        // Holds the cups' blends; the game's own countdowns go on.
        void SetPaused(const bool& paused) override;

        std::vector<std::shared_ptr<Huetchen>> cards;
        std::vector<Round> rounds;
        uint32_t losses = 0;
        uint32_t wins = 0;
        uint32_t roundIndex = 0;
        float mixTimeLeft = 0.0f;
        float stepTimeLeft = 0.0f;
        float showCardSpeed = 2.0f;
        float showCardDuration = 2.0f;
        float moveToStartSpeed = 1.0f;
        float pauseBetweenRounds = 1.0f;
        bool mixAfterRound = true;
        bool restartRoundAfterFailure = false;
        bool restartAllAfterFailure = false;
        bool showGoalAgain = false;
        std::vector<std::wstring> winCounters;
        std::vector<std::wstring> loseCounters;
        std::vector<std::wstring> roundsCounters;
        std::vector<std::wstring> roundNrCounters;
        std::wstring soundOnMixStart;
        std::wstring soundOnMixEnd;
        std::wstring soundOnMix;
        std::wstring soundOnRight;
        std::wstring soundOnFail;

    protected:
        void startImpl() override;
        void endImpl() override;
        void updateImpl(const Engine::TimeMeasure& time) override;
        void loadGameParamsImpl(const Engine::XML::Node& params) override;
        void onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action) override;

    private:
        // Two different cups drawn at random exchange their places; the first is returned.
        size_t swapTwo(size_t& second);
        // The latest a cup's window is through with its blends, at least t.
        float latest(float t) const;
    };
}
