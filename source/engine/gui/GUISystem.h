#pragma once

#include "engine/engine/core/Signals.h"

#include <memory>
#include <string>

namespace Engine
{
    class GUIWindow;

    // One user interface: its windows, prefabs and shared settings, and how cursor and input
    // events reach the windows.
    class GUISystem : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        GUISystem();
        ~GUISystem() override;

        // The window of a path ("|" separates alternatives); out stays empty when none is found.
        std::shared_ptr<GUIWindow>& GetWindow(std::shared_ptr<GUIWindow>& out, const std::wstring& path);

        // The statistics overlay's line about the drawing cache.
        std::wstring& GetCachingStatus(std::wstring& out) const;
    };
}
