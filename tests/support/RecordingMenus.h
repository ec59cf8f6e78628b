/*
 * Stands in for the menu manager by keeping a name, a stack of earlier names and a log of calls.
 * SetActiveMenu pushes and UndoLastActiveMenu pops; activating or deactivating a menu leaves no
 * trace.
 */
#pragma once

#include "game/misc/BaseMenuManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace TestSupport
{
    // Menus that remember the active one, their history and every switch; going back skips the
    // names asked to be ignored.
    class RecordingMenus : public Misc::BaseMenuManager
    {
    public:
        bool HasMenu(const std::wstring&) override { return true; }
        void SetActiveMenu(const std::wstring& name, const double&) override
        {
            calls.push_back(L"SET " + name);
            // The menu being left is pushed, so the first switch stores HAUPTMENU.
            history.push_back(active);
            active = name;
        }
        std::wstring GetActiveMenuName() const override { return active; }
        void ActivateMenu(const std::wstring&, const double&) override {}
        void DeactivateMenu(const std::wstring&, const double&) override {}
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring> ignore, const double&) override
        {
            calls.push_back(L"UNDO");
            // Ignored names are removed for good, but only from the end: with history A, B and B
            // ignored, A becomes active. If nothing remains, the active menu stays.
            while (!history.empty() && std::find(ignore.begin(), ignore.end(), history.back()) != ignore.end())
                history.pop_back();
            if (!history.empty())
            {
                active = history.back();
                history.pop_back();
            }
            return active;
        }

        std::wstring active = L"HAUPTMENU";
        std::vector<std::wstring> history;
        std::vector<std::wstring> calls;
    };
}
