// Menu files ("menu*.mnu"): prefab sections, menus with their activate actions, GUIs and goals,
// read by a menu manager over a GUI system that holds a few windows with goals. Every registered
// menu is then switched to, the history is walked back and forth, and the menus run a few steps.
// Then every menu is switched to again and each of its actions is fired: the windows of every
// trigger are clicked, and every text child is typed into.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/engine/time/Timer.h"
#include "engine/input/InputControl.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputStates.h"
#include "engine/text/LanguageManager.h"
#include "game/menues/IMenuActionChild.h"
#include "game/menues/MenuAction.h"
#include "game/menues/MenuActionChilds.h"
#include "game/menues/MenuManager.h"
#include "game/menues/MenuTriggerConstraint.h"

#include <memory>
#include <string>

namespace
{
    std::wstring Windows()
    {
        std::wstring windows = L"<GUI>";
        for (const wchar_t* name : {L"A", L"B", L"C", L"D"})
            windows += std::wstring(L"<WINDOW NAME=\"") + name +
                       L"\"><WINDOW_PARAMS><SHAPE_GOALS><SHAPE_GOAL NAME=\"P\"><RELATIV L=\"0\" T=\"0\" R=\"1\" "
                       L"B=\"1\"/></SHAPE_GOAL></SHAPE_GOALS><ANIM_GOALS><ANIM_GOAL NAME=\"ON\" SHAPE=\"P\" "
                       L"SPEED=\"2\"/><ANIM_GOAL NAME=\"OFF\" SHAPE=\"P\" SPEED=\"0\"/></ANIM_GOALS></WINDOW_PARAMS>"
                       L"<WINDOW NAME=\"SUB\"/></WINDOW>";
        return windows + L"</GUI>";
    }

    void ClickAllTriggers(const Menues::MenuTriggerConstraint& trigger)
    {
        for (const auto& window : trigger.GetWindows())
        {
            ++Engine::InputControllerManager::EventCounter;
            window->Clicked.emit(*window, Engine::CursorAction::ACTION1);
            window->DoubleClicked.emit(*window, Engine::CursorAction::ACTION1);
        }
        for (const auto& sub : trigger.GetSubTriggers())
            ClickAllTriggers(*sub);
    }

    void FireChildren(const std::vector<std::shared_ptr<Menues::IMenuActionChild>>& children)
    {
        Engine::NULLKeyState keys;
        for (const auto& child : children)
        {
            ClickAllTriggers(*child->GetTrigger());
            Engine::ProcessedList list(L"fuzz");
            child->onKeyTyped(keys, L'a', list);
            Engine::ProcessedList hold(L"fuzz");
            child->onKeyHold(keys, Engine::VirtualKeyCode::VKC_BACK, hold);
            FireChildren(child->GetNestedChildren());
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::GlobalSettingsGuard settings;
    Engine::XML::Node root;
    if (!root.Deserialize(FuzzSupport::Text(data, size), false, true))
        return 0;

    Engine::GUISystem system;
    Engine::XML::Node windows;
    windows.Deserialize(Windows(), false, true);
    system.Load(windows);
    {
        // The manager's outside world stays inside the run.
        Engine::InputControllerManager controls;
        for (const wchar_t* name : {L"K", L"NAV_X", L"NAV_Y"})
        {
            auto control = std::make_shared<Engine::InputControl>(&controls);
            control->SetName(name);
            controls.Add(control);
        }
        Engine::Timer timer(L"TIMER_UPDATE", false);
        timer.CreateTimerSlot(L"INGAME");
        Engine::LanguageManager languages;
        languages.AddLanguage(L"GER");
        auto manager = std::make_shared<Menues::MenuManager>(&system);
        manager->services.inputControllers = &controls;
        manager->services.updateTimer = &timer;
        manager->services.languages = &languages;
        manager->services.playSound = [](const std::wstring&) {};
        manager->services.virtualKeyboard = [](const bool&) {};
        manager->services.cursorPosition = [](const std::array<float, 2>&) {};
        manager->Load(root);
        const auto menus = manager->GetAll();
        for (const auto& menu : menus)
        {
            manager->SetActiveMenu(menu->GetName(), 1.0);
            manager->Update(0.1);
        }
        for (const auto& menu : menus)
        {
            manager->UndoLastActiveMenu(-1, {}, -1.0);
            manager->Update(0.3);
            manager->UndoLastActiveMenu(1, {menu->GetName()}, 0.0);
            manager->ActivateMenu(menu->GetName(), 2.0);
            manager->DeactivateMenu(menu->GetName(), 0.5);
        }
        for (int step = 0; step < 5; ++step)
            manager->Update(0.5);
        for (const auto& menu : menus)
        {
            manager->SetActiveMenu(menu->GetName(), 0.0);
            // Copies: a fired action may switch menus and so change the lists.
            const auto actions = menu->GetMenuActions();
            for (const auto& action : actions)
            {
                ClickAllTriggers(*action->GetTrigger());
                FireChildren(action->GetChildren());
                ++Engine::InputControllerManager::EventCounter;
                manager->Update(0.1);
            }
        }
        FuzzSupport::Check(manager->GetHistoryIndex() < int(manager->GetHistory().size()),
                           "the history index stays inside the history");
        FuzzSupport::Check(manager->GetHistory().empty() || manager->GetHistoryIndex() >= 0,
                           "a history has a position");
    }
    return 0;
}
