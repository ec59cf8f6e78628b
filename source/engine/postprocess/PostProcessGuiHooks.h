#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/GUIElementEnums.h"
#include "engine/engine/enums/RenderingEnums.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/sprite/SpriteParam.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class DisplayModeFullscreen;
    class GUIWindow;
    class PostprocessManager;
    class RenderToTexture;
    struct RTClearParams;

    // Runs post-processes on whatever is bound when one window reaches one draw step.
    class PostProcessOnGuiDraw : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        PostProcessOnGuiDraw(PostprocessManager* manager, const XML::Node& node);
        ~PostProcessOnGuiDraw() override;

        int32_t onDrawStep(GUIWindow& window, const GUIDrawStep::Enumeration& step, bool& handled);

        std::vector<std::wstring> postProcessNames;
        GUIDrawStep::Enumeration drawStep = GUIDrawStep::POST_WINDOW;
        std::weak_ptr<GUIWindow> window;
        PostprocessManager* manager;
    };

    // Captures what the GUI draws between a start step of one window and an end step of a window,
    // runs post-processes on the capture and draws the result over the display.
    class PostProcessBetweenGuiDraw : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        PostProcessBetweenGuiDraw(PostprocessManager* manager, const XML::Node& node);
        ~PostProcessBetweenGuiDraw() override;

        int32_t onDrawStepStart(GUIWindow& window, const GUIDrawStep::Enumeration& step, bool& handled);
        int32_t onDrawStepEnd(GUIWindow& window, const GUIDrawStep::Enumeration& step, bool& handled);
        // The capture targets go; the next start step makes them at the new size.
        int32_t onFullscreenChanged(const DisplayModeFullscreen& mode);

        std::vector<std::wstring> postProcessNames;
        GUIDrawStep::Enumeration startStep = GUIDrawStep::PRE_WINDOW;
        GUIDrawStep::Enumeration endStep = GUIDrawStep::POST_WINDOW;
        std::weak_ptr<GUIWindow> startWindow;
        std::weak_ptr<GUIWindow> endWindow;
        std::weak_ptr<RenderToTexture> renderToTexture;
        PostprocessManager* manager;
        DisplayFormat::Enumeration displayFormat = DisplayFormat::DEFAULT;
        DisplayFormat::Enumeration depthStencilFormat = DisplayFormat::UNKNOWN;
        XML::Node renderToTextureDescription;
        std::shared_ptr<RTClearParams> clear;
        std::wstring passName;
        std::wstring savedPassName;
        SpriteParam savedSpriteParams;
        SpriteParam defaultSpriteParams;
        bool hasDefaultSpriteParams = false;
    };
}
