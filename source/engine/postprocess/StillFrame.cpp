#include "engine/postprocess/StillFrame.h"

#include "engine/render/display/Display.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/render/IRenderer.h"
#include "engine/engine/app/FrameStatistics.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
    namespace
    {
        constexpr uint32_t kPriority = 0x7FFFFFFF;
    }

    StillFrame::StillFrame(PostprocessManager* postProcessing, GUISystem* gui)
        : postProcessing(postProcessing), guiSystem(gui)
    {
        MyEngine::GetInstance()->GetDisplay()->modeChangedSignal.connect(this, &StillFrame::onModeChanged, kPriority);
        follow();
    }

    StillFrame::~StillFrame() = default;

    void StillFrame::follow()
    {
        Display* const display = MyEngine::GetInstance()->GetDisplay();
        IWindow* const shownWindow = display->HasWindow() ? display->GetWindow() : nullptr;
        IRenderer* const shownRenderer = display->HasRenderer() ? display->GetRenderer() : nullptr;
        if (shownWindow != window)
        {
            if (window)
                window->exposedSignal.disconnect(this);
            window = shownWindow;
            if (window)
                window->exposedSignal.connect(this, &StillFrame::onExposed, kPriority);
            invalid = true;
        }
        if (shownRenderer != renderer)
        {
            if (renderer)
                renderer->deviceResetSignal.disconnect(this);
            renderer = shownRenderer;
            if (renderer)
                renderer->deviceResetSignal.connect(this, &StillFrame::onDeviceReset, kPriority);
            invalid = true;
        }
    }

    bool StillFrame::NeedsDrawing()
    {
        follow();
        MyEngine* const engine = MyEngine::GetInstance();
        // The overlay shows in every frame of the debug mode, and its figures change.
        bool changed = invalid || engine->IsDebugMode() || engine->IsConsoleOpen() || engine->IsScreenshotRequested();
        // Asked every step, so the inputs' last values are the ones of the step before.
        if (postProcessing && postProcessing->InputsChanged())
            changed = true;
        bool windowsChanged = false;
        try
        {
            windowsChanged = !(guiSystem ? guiSystem : engine->GetGUISystem())->IsStill();
        }
        catch (const error&)
        {
            // No GUI system: it shows nothing.
        }
        onlyWindows = windowsChanged && !changed;
        return changed || windowsChanged;
    }

    bool StillFrame::BeginPart(IRenderer& renderer, GUISystem& gui)
    {
        if (!onlyWindows || hookedFrame || (postProcessing && !postProcessing->WorksPerPixel()))
            return false;
        RECTANGLE<float> changed;
        if (!gui.GetChangedArea(changed))
            return false;
        const RECTANGLE<float> frame = GUISystem::GetRenderQuad().GetBoundingRect();
        // Rounded out, and a pixel more for filtering at the edges.
        part = RECTANGLE<int>(std::max(int(std::floor(changed.left)) - 1, int(frame.left)),
                              std::max(int(std::floor(changed.top)) - 1, int(frame.top)),
                              std::min(int(std::ceil(changed.right)) + 1, int(frame.right)),
                              std::min(int(std::ceil(changed.bottom)) + 1, int(frame.bottom)));
        if (part.right <= part.left || part.bottom <= part.top ||
            2.0f * float(part.GetArea()) >= frame.GetWidth() * frame.GetHeight())
            return false;
        hookRunsAtPart = FrameStatistics::guiDrawHookRuns.load();
        return renderer.SetFrameClip(&part);
    }

    bool StillFrame::EndPart(IRenderer& renderer, GUISystem& gui)
    {
        renderer.SetFrameClip(nullptr);
        const RECTANGLE<float> drawn(float(part.left), float(part.top), float(part.right), float(part.bottom));
        if (FrameStatistics::guiDrawHookRuns.load() != hookRunsAtPart || !gui.ChangedWindowsDrawnInside(drawn))
            return false;
        ++FrameStatistics::partFrames;
        return true;
    }

    void StillFrame::Drawn()
    {
        invalid = false;
        const uint64_t hookRuns = FrameStatistics::guiDrawHookRuns.load();
        hookedFrame = hookRuns != hookRunsDrawn;
        hookRunsDrawn = hookRuns;
    }

    int32_t StillFrame::onModeChanged(const DisplayModeFullscreen&)
    {
        invalid = true;
        return 0;
    }

    int32_t StillFrame::onDeviceReset()
    {
        invalid = true;
        return 0;
    }

    int32_t StillFrame::onExposed()
    {
        invalid = true;
        return 0;
    }
}
