#pragma once

#include "game/minigames/Minigame.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Minigames
{
    // Two pictures that differ in places: each difference is a pair of windows, one in each
    // picture, and a click on either finds it. The picture is won when no difference is left
    // open. It draws nothing itself.
    class UnterschiedeMinigame : public Minigame
    {
    public:
        explicit UnterschiedeMinigame(Minigamemanager& owner);

        // The counter window's text formatted with (open, total), or (found, total) reversed.
        void ShowCounter();

        std::vector<std::pair<std::wstring, std::wstring>> pairs;
        std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>> openPairs;
        std::wstring blendGoal = L"ANI_OFF";
        float blendSpeed = 1.0f;
        std::wstring sound;
        std::wstring counterWindowName;
        bool reverseCounter = false;
        std::shared_ptr<Engine::GUIWindow> counterWindow;

    protected:
        void startImpl() override;
        void endImpl() override;
        void loadGameParamsImpl(const Engine::XML::Node& params) override;
        void onClickImpl(Engine::GUIWindow& window, const Engine::CursorAction::Enumeration& action) override;
    };
}
