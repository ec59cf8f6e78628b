/*
 * Builds windows with named goals and records what their signals report, as shared groundwork for
 * window tests. MakeWindow creates a window and gives it its own owning pointer; AddGoal then
 * stores a shape goal and an anim goal on it under one name. A SignalLog joined to the window
 * through Listen collects the emissions in the order they arrive, and ExpectQuadNear compares the
 * quads that result.
 */
#pragma once

#include "engine/gui/GUITestSupport.h"

#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GUITest
{
    // A window held the way the GUI system holds one: in a shared pointer it knows.
    inline std::shared_ptr<Engine::GUIWindow> MakeWindow(const std::wstring& name, Engine::GUISystem* system = nullptr)
    {
        auto window = std::make_shared<Engine::GUIWindow>(system);
        window->GetComponent<Engine::Name>()->SetName(name);
        // The pointer can be handed over only after make_shared returns, since no owner exists
        // while the constructor runs.
        window->SetSharedPtr(window);
        return window;
    }

    // An anim goal named name whose shape goal of the same name places the window at the
    // relative rectangle (left, top, right, bottom); extra goes into the anim goal's element.
    inline Engine::GUIAnimGoal& AddGoal(Engine::GUIWindow& window, const std::wstring& name, float left, float top,
                                        float right, float bottom, const std::wstring& extra = L"")
    {
        // to_wstring writes six decimals, so 0.1f becomes "0.100000" in the element, and finer
        // differences between coordinates are lost.
        const std::wstring quad = L"L=\"" + std::to_wstring(left) + L"\" T=\"" + std::to_wstring(top) + L"\" R=\"" +
                                  std::to_wstring(right) + L"\" B=\"" + std::to_wstring(bottom) + L"\"";
        // The anim goal below refers to this shape goal by name through its SHAPE attribute.
        // Adding a goal again under the same name replaces both entries.
        window.GetShapeGoals()[name] = std::make_shared<Engine::GUIShapeGoal>(
            Parse(L"<SHAPE_GOAL NAME=\"" + name + L"\"><RELATIV " + quad + L"/></SHAPE_GOAL>"), &window);
        auto goal = std::make_shared<Engine::GUIAnimGoal>(
            Parse(L"<ANIM_GOAL NAME=\"" + name + L"\" SHAPE=\"" + name + L"\" " + extra + L"/>"), &window);
        window.GetAnimGoals()[name] = goal;
        // The window's map keeps the goal alive, so the reference holds until that entry is
        // replaced or erased.
        return *goal;
    }

    // Records what the window signals report.
    class SignalLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // One log may listen to several windows. The entries in changed and events still tell them
        // apart; reached and quadChanges do not.
        void Listen(Engine::GUIWindow& window)
        {
            window.Changed.connect(this, &SignalLog::onChanged);
            window.FocusGained.connect(this, &SignalLog::onFocusGained);
            window.FocusLost.connect(this, &SignalLog::onFocusLost);
            window.AnimGoalReached.connect(this, &SignalLog::onReached);
            window.QuadChanged.connect(this, &SignalLog::onQuadChanged);
        }

        int32_t onChanged(Engine::GUIWindow& window)
        {
            // Logged before onChange runs, so a change made from inside the callback lands behind
            // the one that caused it. An empty callback is skipped, since calling it would throw.
            changed.push_back(&window);
            if (onChange)
                onChange(window);
            return 0;
        }
        int32_t onFocusGained(Engine::GUIWindow& window)
        {
            events.push_back(L"gained " + window.GetName());
            return 0;
        }
        int32_t onFocusLost(Engine::GUIWindow& window)
        {
            events.push_back(L"lost " + window.GetName());
            return 0;
        }
        int32_t onReached(Engine::GUIWindow&, const std::wstring& goal)
        {
            reached.push_back(goal);
            return 0;
        }
        int32_t onQuadChanged(Engine::GUIWindow&)
        {
            ++quadChanges;
            return 0;
        }

        // Plain pointers for identity checks; they do not keep the windows alive.
        std::vector<Engine::GUIWindow*> changed;
        std::vector<std::wstring> events;
        std::vector<std::wstring> reached;
        int quadChanges = 0;
        std::function<void(Engine::GUIWindow&)> onChange;
    };

    inline void ExpectQuadNear(const Engine::QUAD<float>& actual, const Engine::QUAD<float>& expected,
                               float tolerance = 1e-3f)
    {
        // The message shows the opposite corners P0 and P2, which are enough to place an upright
        // rectangle.
        EXPECT_TRUE(actual.IsEqual(expected, tolerance))
            << "P0 " << actual.P0[0] << "," << actual.P0[1] << " P2 " << actual.P2[0] << "," << actual.P2[1]
            << " expected P0 " << expected.P0[0] << "," << expected.P0[1] << " P2 " << expected.P2[0] << ","
            << expected.P2[1];
    }
}
