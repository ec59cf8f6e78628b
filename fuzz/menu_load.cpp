// Menu files ("menu*.mnu"): prefab sections, menus with their activate actions, GUIs and goals,
// read by a menu manager over a GUI system that holds a few windows with goals. Every registered
// menu is then switched to, the history is walked back and forth, and the menus run a few steps.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "game/menues/MenuManager.h"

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
        auto manager = std::make_shared<Menues::MenuManager>(&system);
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
        FuzzSupport::Check(manager->GetHistoryIndex() < int(manager->GetHistory().size()),
                           "the history index stays inside the history");
        FuzzSupport::Check(manager->GetHistory().empty() || manager->GetHistoryIndex() >= 0,
                           "a history has a position");
    }
    return 0;
}
