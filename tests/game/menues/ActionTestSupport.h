/*
 * Gives menu action tests a world they can move by hand: controls, a timer, languages and emitted
 * window signals stand in for devices, and recorders keep what the menu code announces.
 * ActionFixture hands its doubles to the manager's services and turns XML snippets into single
 * triggers, children or actions. A test moves the static event counter with Tick, Press, Hold or
 * Release, then emits a signal or calls an update, and reads the recorders. The counter is shared
 * by the whole process, and the fixture must let go of the manager before the doubles it points to
 * are destroyed.
 */
#pragma once

#include "engine/engine/time/Timer.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"
#include "engine/text/LanguageManager.h"
#include "game/menues/IMenuActionChild.h"
#include "game/menues/MenuAction.h"
#include "game/menues/MenuActionChilds.h"
#include "game/menues/MenuTriggerConstraint.h"
#include "game/menues/MenuTestSupport.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace MenuTest
{
    // Counts what a trigger announces.
    struct SignalRecorder : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // One recorder can watch several triggers; the counts then add up and lastId tells only
        // the latest.
        void Watch(Menues::MenuTriggerConstraint& trigger)
        {
            trigger.StartSignal.connect(this, &SignalRecorder::onStart);
            trigger.EndSignal.connect(this, &SignalRecorder::onEnd);
            trigger.ActiveSignal.connect(this, &SignalRecorder::onActive);
        }
        int32_t onStart(const std::wstring& id)
        {
            ++starts;
            lastId = id;
            return 0;
        }
        // The id is dropped, so after an end lastId still names the latest start or active signal.
        int32_t onEnd(const std::wstring&)
        {
            ++ends;
            return 0;
        }
        int32_t onActive(const std::wstring& id)
        {
            ++actives;
            lastId = id;
            return 0;
        }
        int starts = 0;
        int ends = 0;
        int actives = 0;
        std::wstring lastId;
    };

    // Menu events and action starts as the game would see them; a veto list cancels starts.
    struct GameRecorder : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        explicit GameRecorder(Menues::MenuManager& manager)
        {
            manager.MenuEvent.connect(this, &GameRecorder::onEvent);
            manager.ActionStarting.connect(this, &GameRecorder::onStarting);
        }
        int32_t onEvent(const std::wstring& name)
        {
            events.push_back(name);
            return 0;
        }
        int32_t onStarting(const std::wstring& name, bool& allow)
        {
            // The name is stored before the veto, so a denied start shows up here too. Without a
            // veto allow keeps the value the caller gave it.
            starting.push_back(name);
            if (veto)
                allow = false;
            return 0;
        }
        std::vector<std::wstring> events;
        std::vector<std::wstring> starting;
        bool veto = false;
    };

    // The manager's outside services as test doubles: controls moved by hand, a timer with the
    // slot "INGAME", two languages, and recorded sounds, keyboard and cursor calls.
    class ActionFixture : public MenuFixture
    {
    protected:
        ActionFixture() : timer(L"TIMER_UPDATE", false)
        {
            for (const wchar_t* name : {L"K", L"L", L"NAV_X", L"NAV_Y"})
            {
                auto control = std::make_shared<Engine::InputControl>(&controls);
                control->SetName(name);
                controls.Add(control);
            }
            slot = timer.CreateTimerSlot(L"INGAME");
            languages.AddLanguage(L"GER");
            languages.AddLanguage(L"ENG");
            languages.SetActiveLanguage(L"GER");
            // The services get raw pointers and lambdas over this, so they are valid only while
            // the fixture's members live.
            manager->services.inputControllers = &controls;
            manager->services.updateTimer = &timer;
            manager->services.languages = &languages;
            manager->services.playSound = [this](const std::wstring& name) { sounds.push_back(name); };
            manager->services.virtualKeyboard = [this](const bool& on) { keyboard.push_back(on); };
            manager->services.cursorPosition = [this](const std::array<float, 2>& point) { cursor.push_back(point); };
            // The counter is static and keeps its value between tests, so each fixture sets the
            // same start; the first Tick makes it 101.
            Engine::InputControllerManager::EventCounter = 100;
        }

        // The manager is a base class member, and derived members are destroyed first. Without the
        // reset here it would be released only after controls, timer and languages were gone.
        ~ActionFixture() override { manager.reset(); }

        // One step of the input event counter.
        static void Tick() { ++Engine::InputControllerManager::EventCounter; }

        // Press, Hold and Release use the result without a check, so they need one of the names
        // added in the constructor.
        std::shared_ptr<Engine::InputControl> Control(const std::wstring& name) { return controls.Get(name); }

        // Hand-driven controls: a control without combos is found inactive by each check, so a
        // held one is put back after the check of every counter step.
        void Press(const std::wstring& name, float value = 1.0f)
        {
            // The counter moves first, so startStamp carries the new step: from 100, the first
            // press is stamped 101.
            Tick();
            const auto control = Control(name);
            control->Check(false, nullptr);
            control->GetState().active = true;
            control->GetState().value = value;
            control->GetState().startStamp = Engine::InputControllerManager::EventCounter;
        }
        // Sets no new value or startStamp, unlike Press, so the step is not stamped as a fresh
        // press.
        void Hold(const std::wstring& name)
        {
            Tick();
            const auto control = Control(name);
            control->Check(false, nullptr);
            control->GetState().active = true;
        }
        void Release(const std::wstring& name)
        {
            Tick();
            Control(name)->Check(false, nullptr);
            Control(name)->GetState().active = false;
        }

        std::shared_ptr<Menues::MenuTriggerConstraint> Trigger(const std::wstring& xml)
        {
            return Menues::MenuTriggerConstraint::Create(manager.get(), Parse(xml));
        }
        std::shared_ptr<Menues::IMenuActionChild> Child(const std::wstring& xml)
        {
            return Menues::IMenuActionChild::Create(manager.get(), Parse(xml));
        }
        // The action is put into no menu here, so a test calls SetActive, Update and SetInActive
        // on it itself.
        std::shared_ptr<Menues::MenuAction> Action(const std::wstring& xml)
        {
            auto action = std::make_shared<Menues::MenuAction>(manager.get());
            action->Load(Parse(xml));
            return action;
        }
        // Emits the window's signal directly and leaves the counter alone; call Tick first when
        // the click should belong to a new step. The window must exist, because the lookup is
        // dereferenced.
        void Click(const std::wstring& window,
                   const Engine::CursorAction::Enumeration& action = Engine::CursorAction::ACTION1)
        {
            Win(window)->Clicked.emit(*Win(window), action);
        }

        Engine::InputControllerManager controls;
        Engine::Timer timer;
        std::shared_ptr<Engine::TimerSlot> slot;
        Engine::LanguageManager languages;
        std::vector<std::wstring> sounds;
        std::vector<bool> keyboard;
        std::vector<std::array<float, 2>> cursor;
    };
}
