#pragma once

// Menus for the benchmarks of the game's managers: they keep the active menu, take every switch
// and, where a benchmark asks for it, announce it as the real menus do.
#include "game/misc/BaseMenuManager.h"

#include <string>
#include <vector>

namespace BenchSupport
{
    class BenchMenus : public Misc::BaseMenuManager
    {
    public:
        explicit BenchMenus(const bool& announceSwitches = false) : announce(announceSwitches) {}

        bool HasMenu(const std::wstring&) override { return true; }
        void SetActiveMenu(const std::wstring& name, const double&) override
        {
            const std::wstring old = active;
            active = name;
            if (announce)
                MenuChanged.emit(name, old);
        }
        std::wstring GetActiveMenuName() const override { return active; }
        void ActivateMenu(const std::wstring&, const double&) override {}
        void DeactivateMenu(const std::wstring&, const double&) override {}
        std::wstring UndoLastActiveMenu(const int&, std::vector<std::wstring>, const double&) override
        {
            return active;
        }
        std::wstring active;

    private:
        bool announce;
    };
}
