#pragma once

#include "engine/gui/CursorTestSupport.h"

#include "engine/gui/elements/GUIAnim.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputStates.h"

#include <memory>
#include <string>

namespace GUITest
{
    // An anim goal that changes nothing but the window's goal name, reached at once, so that the
    // goals a control asks for can be counted without moving anything.
    inline void AddMarkerGoal(Engine::GUIWindow& window, const std::wstring& name)
    {
        window.GetAnimGoals()[name] =
            std::make_shared<Engine::GUIAnimGoal>(Parse(L"<ANIM_GOAL NAME=\"" + name + L"\" SPEED=\"0\"/>"), &window);
    }

    // Counts the anim goals windows reached, as "window goal".
    class GoalLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        void Listen(Engine::GUIWindow& window) { window.AnimGoalReached.connect(this, &GoalLog::onReached); }
        int32_t onReached(Engine::GUIWindow& window, const std::wstring& goal)
        {
            events.push_back(window.GetName() + L" " + goal);
            return 0;
        }
        std::vector<std::wstring> events;
    };

    // Holds or releases a cursor action the way its bound control does.
    class HeldAction
    {
    public:
        HeldAction(Engine::Cursor& cursor, const std::wstring& controlName) : cursor(cursor), control(nullptr)
        {
            control.SetName(controlName);
        }
        void Press(float value = 1.0f)
        {
            Engine::InputControlState& state = control.GetState();
            state.active = true;
            state.value = value;
            state.processed.Clear();
            Engine::ProcessedList list(L"TEST");
            cursor.onControlStart(control, list);
        }
        void Release()
        {
            Engine::InputControlState& state = control.GetState();
            state.active = false;
            state.value = 0.0f;
            state.processed.Clear();
            Engine::ProcessedList list(L"TEST");
            cursor.onControlStop(control, list);
        }

    private:
        Engine::Cursor& cursor;
        Engine::InputControl control;
    };
}
