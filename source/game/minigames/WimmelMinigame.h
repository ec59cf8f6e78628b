#pragma once

#include "engine/engine/core/Object.h"
#include "game/minigames/Minigame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Minigames
{
    // The hidden-object picture: every click steps an object's window through its anim goals; an
    // object is found while it shows its goal state, and the picture is won when every hidden
    // object is found. It draws nothing itself: the pictures are the windows' anim goals.
    class WimmelMinigame : public Minigame
    {
    public:
        class WimmelObjects : public Engine::NamedObject
        {
        public:
            // Refuses (false) an object whose goal list is empty; the reader tells why.
            explicit WimmelObjects(const Engine::XML::Node& node);

            bool IsUsable() const { return !goals.empty(); }
            bool IsFound() const { return hidden && static_cast<uint32_t>(index) == goalIndex; }
            void Start(const std::shared_ptr<Engine::GUIWindow>& game, const std::shared_ptr<Engine::GUIWindow>& gui);
            // Whether the click was on this object's window.
            bool OnClick(Engine::GUIWindow& window, const bool& back);

            std::wstring goalWindowName;
            std::wstring previewWindowName;
            std::wstring clickParticles;
            std::wstring clickSound;
            std::shared_ptr<Engine::GUIWindow> goalWindow;
            std::shared_ptr<Engine::GUIWindow> previewWindow;
            std::vector<std::wstring> goals{L"ANI_AN", L"ANI_AUS"};
            std::vector<std::wstring> previewGoals{L"ANI_AN", L"ANI_AUS"};
            bool cycle = true;
            bool rightClickStepsBack = true;
            bool hidden = true;
            int32_t index = 0;
            uint32_t goalIndex = 1;
            std::wstring counterName;

        private:
            void show(const float& speed);
        };

        class Counter : public Engine::NamedObject
        {
        public:
            explicit Counter(const Engine::XML::Node& node);

            void Start(const std::vector<std::shared_ptr<WimmelObjects>>& objects,
                       const std::shared_ptr<Engine::GUIWindow>& game, const std::shared_ptr<Engine::GUIWindow>& gui);
            // Returns how many of the counter's hidden objects are found.
            uint32_t Show(const std::vector<std::shared_ptr<WimmelObjects>>& objects, const bool& atOnce);

            std::wstring previewWindowName;
            std::wstring textWindowName;
            std::shared_ptr<Engine::GUIWindow> previewWindow;
            std::shared_ptr<Engine::GUIWindow> textWindow;
            std::vector<std::pair<std::wstring, uint32_t>> goals;
            bool reverse = true;
        };

        explicit WimmelMinigame(Minigamemanager& owner);

        // Counters shown again and the win tested.
        void CheckProgress();
        // Every counter shown, and the minigame's user counters of the same name given the
        // number found.
        void ShowCounters(const bool& atOnce);

        std::vector<std::shared_ptr<WimmelObjects>> objects;
        std::vector<std::shared_ptr<Counter>> counters;

    protected:
        void startImpl() override;
        void endImpl() override;
        void loadGameParamsImpl(const Engine::XML::Node& params) override;
        void onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action) override;
    };
}
