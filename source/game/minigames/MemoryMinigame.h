#pragma once

#include "engine/engine/core/Object.h"
#include "game/minigames/Minigame.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Minigames
{
    // The pairs game: cards lie face down on places dealt anew at every start; two are turned at
    // a time and taken when they belong together. Every movement of a card is a blend of its
    // window to a goal its place names, so the kind keeps no timers and draws nothing.
    class MemoryMinigame : public Minigame
    {
    public:
        // The four poses of a card lying on the place, indexed by the card's state.
        class MemoryPlace : public Engine::NamedObject
        {
        public:
            explicit MemoryPlace(const Engine::XML::Node& node);
            ~MemoryPlace() override;

            // START_GOAL, TURN_BACK_GOAL, SHOW_GOAL, BLENDOUT_GOAL.
            std::array<std::wstring, 4> goals;
        };

        class MemoryCard : public Engine::NamedObject
        {
        public:
            enum State : int32_t
            {
                START = 0,
                FACE_DOWN = 1,
                FACE_UP = 2,
                TAKEN = 3,
                NONE = 4
            };

            explicit MemoryCard(const Engine::XML::Node& node);
            ~MemoryCard() override;

            // A blend to the place's pose of that state; without window or place nothing happens.
            void SetState(const int& state, const float& speed, const float& delay);
            // Each lists the other among its partners.
            bool Matches(const MemoryCard& other) const;

            std::wstring windowName;
            std::shared_ptr<MemoryPlace> place;
            std::set<std::wstring> partners;
            std::shared_ptr<Engine::GUIWindow> window;
            int32_t state = NONE;
        };

        explicit MemoryMinigame(Minigamemanager& owner);

        // Counters shown again and the win tested.
        void CheckProgress();

        std::vector<std::shared_ptr<MemoryPlace>> places;
        std::vector<std::shared_ptr<MemoryCard>> cards;
        std::shared_ptr<MemoryCard> openCard;
        std::array<std::shared_ptr<MemoryCard>, 2> pendingPair;
        float blendBackTimer = 3.0f;
        float blendOutTimer = 3.0f;
        float blendFromStartTimer = 2.0f;
        float blendBackSpeedFast = 3.0f;
        std::wstring soundAufdeck;
        std::wstring soundAbdeck;
        std::wstring soundMatch;
        float soundMatchDelay = 3.0f;
        std::vector<std::wstring> doneCounters;
        std::vector<std::wstring> todoCounters;

    protected:
        void startImpl() override;
        void endImpl() override;
        void loadGameParamsImpl(const Engine::XML::Node& params) override;
        void onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action) override;
    };
}
