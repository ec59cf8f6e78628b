#pragma once

#include "engine/engine/core/Object.h"
#include "game/minigames/Minigame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Minigames
{
    // A picture of parts that each show one of several states: every click moves a part on (or
    // back), and the picture is won when every part shows its goal state. It draws nothing
    // itself: a state is an anim goal of the part's window.
    class DrehMinigame : public Minigame
    {
    public:
        class DrehObjects : public Engine::NamedObject
        {
        public:
            explicit DrehObjects(const Engine::XML::Node& node);

            // A start state can be drawn only with two states or more.
            bool IsUsable() const { return states.size() >= 2; }
            bool IsDone() const { return static_cast<uint32_t>(currentState) == goalState; }
            // A random state other than the goal, shown at once.
            void Start(const std::shared_ptr<Engine::GUIWindow>& game, const std::shared_ptr<Engine::GUIWindow>& gui);
            // Whether the click was on this part's window.
            bool OnClick(Engine::GUIWindow& window, const bool& back);
            // "<name>_<current state>".
            std::wstring GetStateName() const;

            std::wstring windowName;
            std::wstring clickSound;
            std::shared_ptr<Engine::GUIWindow> window;
            std::vector<std::wstring> states{L"ANI_AN", L"ANI_AUS"};
            bool wrapAround = true;
            bool stepBack = true;
            int32_t currentState = 0;
            uint32_t goalState = 1;
        };

        explicit DrehMinigame(Minigamemanager& owner);

        // Counters shown again and the win tested.
        void CheckProgress();

        std::vector<std::shared_ptr<DrehObjects>> parts;
        std::vector<std::wstring> doneCounters;
        std::vector<std::wstring> todoCounters;

    protected:
        void startImpl() override;
        void endImpl() override;
        void loadGameParamsImpl(const Engine::XML::Node& params) override;
        void onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action) override;
    };
}
