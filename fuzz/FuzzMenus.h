#pragma once

// Menus for the fuzz targets of the game's managers: they keep the active menu and go back to
// the main menu.
#include "game/misc/BaseMenuManager.h"

#include <string>
#include <vector>

namespace FuzzSupport
{
    class FuzzMenus : public Misc::BaseMenuManager
    {
    public:
        bool HasMenu(const std::wstring&) override { return true; }
        void SetActiveMenu(const std::wstring& name, const double&) override { active = name; }
        std::wstring GetActiveMenuName() const override { return active; }
        void ActivateMenu(const std::wstring&, const double&) override {}
        void DeactivateMenu(const std::wstring&, const double&) override {}
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring>, const double&) override
        {
            active = L"HAUPTMENU";
            return active;
        }

    private:
        std::wstring active = L"HAUPTMENU";
    };
}
