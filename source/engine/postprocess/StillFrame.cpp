#include "engine/postprocess/StillFrame.h"

#include "engine/render/display/Display.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/postprocess/PostprocessManager.h"
#include "engine/render/IRenderer.h"

namespace Engine
{
    namespace
    {
        constexpr uint32_t kPriority = 0x7FFFFFFF;
    }

    StillFrame::StillFrame(PostprocessManager* postProcessing) : postProcessing(postProcessing)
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
        try
        {
            changed = changed || !engine->GetGUISystem()->IsStill();
        }
        catch (const error&)
        {
            // No GUI system: it shows nothing.
        }
        // Asked every step, so the inputs' last values are the ones of the step before.
        if (postProcessing && postProcessing->InputsChanged())
            changed = true;
        return changed;
    }

    void StillFrame::Drawn()
    {
        invalid = false;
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
