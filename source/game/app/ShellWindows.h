#pragma once

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/sound/ISound.h"

#include <memory>
#include <string>

// Small steps the game's screens share: a cue played and forgotten, a window blended or set.
namespace Mahjongg::ShellWindows
{
    // A cue without a sound plug-in, or one the sounds do not know, plays nothing.
    inline void Play(const std::wstring& cue, const float& delay = 0.0f)
    {
        try
        {
            if (Engine::ISound* sound = Engine::MyEngine::GetInstance()->GetSound())
                sound->CreatePlayAble(cue, delay);
        }
        catch (const Engine::error&)
        {
        }
    }

    inline void Blend(const std::shared_ptr<Engine::GUIWindow>& window, const std::wstring& goal,
                      const float& speed = 1.0f, const float& delay = 0.0f, const bool& fast = false)
    {
        if (!window)
            return;
        Engine::GUIWindow::BlendToAnimGoalParams request(goal, speed, delay, Engine::GUIDelayDelType::DEL_ALL, fast);
        window->BlendToAnimGoal(request);
    }

    inline void SetAtOnce(const std::shared_ptr<Engine::GUIWindow>& window, const std::wstring& goal,
                          const bool& fast = false)
    {
        Blend(window, goal, 0.0f, 0.0f, fast);
    }

    // Whether the window stands at goal, or blends there by that name, with nothing waiting.
    // Asked for goal again it would only start over from where it stands, copying its state to do
    // so, and keep itself drawn for the length of a blend that moves nothing.
    inline bool HeadsFor(const Engine::GUIWindow& window, const std::wstring& goal, const bool& blendingCounts)
    {
        if (!window.GetDelayedRequests().empty())
            return false;
        if (!window.IsBlending())
            return window.GetCurrentGoalName() == goal;
        return blendingCounts && window.GetRunningRequest().goalName == goal && !window.GetRunningRequest().goal;
    }

    // A blend towards goal, unless the window stands there or is on its way already.
    inline void BlendUnlessThere(const std::shared_ptr<Engine::GUIWindow>& window, const std::wstring& goal)
    {
        if (window && !HeadsFor(*window, goal, true))
            Blend(window, goal);
    }

    // The goal at once, unless the window stands there already (one on its way there is set).
    inline void SetAtOnceUnlessThere(const std::shared_ptr<Engine::GUIWindow>& window, const std::wstring& goal)
    {
        if (window && !HeadsFor(*window, goal, false))
            SetAtOnce(window, goal);
    }
}
