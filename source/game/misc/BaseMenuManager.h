#pragma once

#include "engine/engine/core/Signals.h"

#include <string>

namespace Misc
{
    // What the game's parts need of the menu manager: the active menu and word of every switch.
    class BaseMenuManager
    {
    public:
        virtual ~BaseMenuManager() = default;

        // The active menu's name; empty when there is none.
        virtual std::wstring GetActiveMenuName() const = 0;

        // Emitted on every switch with the name of the menu being activated and the name of the
        // one it replaces (empty when there was none).
        SigSlot::signal2<const std::wstring&, const std::wstring&, SigSlot::multi_threaded_local> menuChangedSignal;
    };
}
