#include "engine/gui/system/GUISystem.h"

#include "engine/engine/app/StepDue.h"
#include "engine/engine/time/Timer.h"
#include "engine/gui/window/GUIWindow.h"

#include <cmath>

// The per-frame update of a user interface and the invalidation of all its windows.
namespace Engine
{
    void GUISystem::Update(TimeMeasure& time)
    {
        EnterCriticalSection(&stepLock);
        const float dt = time.GetDeltaF(false);
        properties.blinkTime += dt;
        const bool blink = std::fmod(properties.blinkTime, 0.5f) > 0.25f;
        if (blink != properties.blink)
        {
            properties.blink = blink;
            // Only a text cursor shows the blink; otherwise the picture stays as it was.
            if (textCursorShownLastFrame.load())
                noteCursorWindowsChanged();
        }
        if (textCursorShownLastFrame.load())
            StepDue::Within(0.25 - std::fmod(properties.blinkTime, 0.25f));
        // Slots of the windows may add or remove top-level windows: the walk goes over a copy.
        for (const std::shared_ptr<GUIWindow>& window : GetTopLevelWindows())
            window->Update(time, true);
        if (properties.constantFocusCheck)
            focusCheck();
        if (topLevelOrderDirty)
            SortTopLevelWindows();
        LeaveCriticalSection(&stepLock);
    }

    void GUISystem::InvalidateAll()
    {
        for (const std::shared_ptr<GUIWindow>& window : GetTopLevelWindows())
            window->Invalidate(true, true, true, true, true);
        SetRedraw(true);
    }

    int32_t GUISystem::onDisplayModeChanged(const DisplayModeFullscreen&)
    {
        InvalidateAll();
        return 0;
    }

    int32_t GUISystem::onSharedTextureRebuilt()
    {
        InvalidateAll();
        return 0;
    }
}
