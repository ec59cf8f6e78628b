#pragma once

#include "engine/gui/controls/GUIPanel.h"
#include "engine/gui/window/GUIWindow.h"

#include <cmath>
#include <memory>

namespace MahjonggTest
{
    // The chapter map shows the lantern: whole inside the panel, the map filling the panel, and
    // the lantern in the middle unless the map's edge stops it there.
    inline bool MapShows(const std::shared_ptr<Engine::GUIWindow>& panelWindow,
                         const std::shared_ptr<Engine::GUIWindow>& lantern)
    {
        const auto panel = std::dynamic_pointer_cast<Engine::GUIPanel>(panelWindow);
        const std::shared_ptr<Engine::GUIWindow> content = panel ? panel->GetContentWindow() : nullptr;
        Engine::RECTANGLE<float> items;
        if (!lantern || !content || !panel->GetItemsRect(items))
            return false;
        const Engine::RECTANGLE<float> rw = lantern->GetQuad().GetBoundingRect();
        const Engine::RECTANGLE<float> rc = content->GetQuad().GetBoundingRect();
        const bool filled = items.left <= rc.left + 0.5f && items.right >= rc.right - 0.5f;
        const bool shown = rw.left >= rc.left - 0.5f && rw.right <= rc.right + 0.5f;
        const bool centred = std::abs((rw.left + rw.right) - (rc.left + rc.right)) < 2.0f;
        const bool atEdge = std::abs(items.left - rc.left) < 0.5f || std::abs(items.right - rc.right) < 0.5f;
        return filled && shown && (centred || atEdge);
    }
}
