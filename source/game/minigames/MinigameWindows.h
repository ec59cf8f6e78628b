#pragma once

#include "engine/gui/window/GUIWindow.h"
#include "game/mahjongg/MahjonggEnums.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Minigames
{
    // The window named below parent, or none (also without a parent).
    inline std::shared_ptr<Engine::GUIWindow> SubWindow(const std::shared_ptr<Engine::GUIWindow>& parent,
                                                        const std::wstring& name)
    {
        std::shared_ptr<Engine::GUIWindow> found;
        if (parent)
            parent->GetSubWindow(found, name);
        return found;
    }

    // The ten goal lines of an overlay, each its check mark "GOAL_INPROGRESS_HAKEN_n" and its text
    // "GOAL_INPROGRESS_TEXT_n" below gui; a missing window stays an empty pointer in its pair.
    inline std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>>
    InProgressGoalWindows(const std::shared_ptr<Engine::GUIWindow>& gui)
    {
        constexpr int kLines = 10;
        const std::wstring mode = Mahjongg::GoalTextMode::ToString(Mahjongg::GoalTextMode::INPROGRESS);
        std::vector<std::pair<std::shared_ptr<Engine::GUIWindow>, std::shared_ptr<Engine::GUIWindow>>> lines;
        for (int n = 0; n < kLines; ++n)
        {
            const std::wstring number = std::to_wstring(n);
            lines.emplace_back(SubWindow(gui, L"GOAL_" + mode + L"_HAKEN_" + number),
                               SubWindow(gui, L"GOAL_" + mode + L"_TEXT_" + number));
        }
        return lines;
    }

    // Every queued request of the window dropped and a blend to the goal started; speed 0 sets it
    // at once. Without a window nothing happens.
    inline void BlendWindow(const std::shared_ptr<Engine::GUIWindow>& window, const std::wstring& goal,
                            const float& speed)
    {
        if (!window)
            return;
        Engine::GUIWindow::BlendToAnimGoalParams request(goal, speed, 0.0f, Engine::GUIDelayDelType::DEL_ALL, false);
        window->BlendToAnimGoal(request);
    }

    // A blend to the goal after delay seconds; mode says which queued requests of the window it
    // drops. Without a window nothing happens.
    inline void BlendWindow(const std::shared_ptr<Engine::GUIWindow>& window, const std::wstring& goal,
                            const float& speed, const float& delay, const Engine::GUIDelayDelType::Enumeration& mode)
    {
        if (!window)
            return;
        Engine::GUIWindow::BlendToAnimGoalParams request(goal, speed, delay, mode, false);
        window->BlendToAnimGoal(request);
    }

    // The state after one step through n states: forward, or back when asked and allowed; with
    // wrap-around the ends meet, without it they hold.
    inline int32_t StepState(const int32_t& index, const int32_t& n, const bool& back, const bool& stepsBack,
                             const bool& wrap)
    {
        if (n <= 0)
            return 0;
        if (back && stepsBack)
            return wrap ? (index + n - 1) % n : (index - 1 > 0 ? index - 1 : 0);
        return wrap ? (index + 1) % n : (index + 1 < n ? index + 1 : n - 1);
    }
}
