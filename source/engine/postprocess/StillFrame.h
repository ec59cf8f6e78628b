#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Rectangle.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Engine
{
    class DisplayModeFullscreen;
    class GUISystem;
    class IRenderer;
    class IWindow;
    class PostprocessManager;

    // Tells a render step whether its frame has to be drawn again. A frame nothing changed since
    // the last one drawn and presented need not be: the window keeps showing it. What changes
    // the picture: the GUI system's windows (it reports a still screen, which it is while it has
    // none), the statistics overlay and the console, a screenshot asked for, inputs of the active
    // post-processes that follow the clock or the display, and whatever wipes or resizes what the
    // window shows (a mode change, a device reset, the window uncovered). Anything else that
    // draws into the frame calls Invalidate.
    class StillFrame : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // postProcessing may be null; the display's window and renderer are followed as they come.
        // Without gui the engine's GUI system is the one whose windows are asked.
        explicit StillFrame(PostprocessManager* postProcessing, GUISystem* gui = nullptr);
        ~StillFrame() override;
        StillFrame(const StillFrame&) = delete;
        StillFrame& operator=(const StillFrame&) = delete;

        // True when the frame has to be drawn (always until one was drawn).
        bool NeedsDrawing();
        // After NeedsDrawing said true: whether only the GUI system's windows changed, so that
        // the frame may be drawn again where they lie.
        bool OnlyWindowsChanged() const { return onlyWindows; }
        // Before the frame is drawn: when only windows changed, they cover less than half of the
        // frame, every active post-process works per pixel, no post-processing ran inside the
        // GUI's last drawing and the renderer keeps its frame, the places where the changed
        // windows lay and lie (rounded out to pixels, one more on each side) are gathered into a
        // few parts and true is returned: the frame is drawn in those parts only (DrawParts).
        // False: draw it whole.
        bool BeginPart(IRenderer& renderer, GUISystem& gui);
        // Draws the frame part by part, the renderer clipped to each in turn: draw is called once
        // per part, first true, then false (the frame's changes were taken by the first).
        void DrawParts(IRenderer& renderer, const std::function<void(bool first)>& draw);
        // After the parts were drawn (before Present): lifts the clip; false when the changed
        // windows were drawn beyond the parts or post-processing ran inside the GUI's drawing,
        // then the frame has to be drawn again whole.
        bool EndPart(IRenderer& renderer, GUISystem& gui);
        const std::vector<RECTANGLE<int>>& GetParts() const { return parts; }
        // The rectangle around every part.
        RECTANGLE<int> GetPart() const;
        // Places apart are drawn apart: each part costs a walk over the windows, so two places
        // become one where drawing the pixels between costs less than that walk; overlapping
        // places always do, and no more than kMostParts stay.
        static void GatherParts(std::vector<RECTANGLE<int>>& places);
        static constexpr size_t kMostParts = 4;
        // The pixels a walk over the windows is worth: on the software rasteriser a part's walk,
        // clear and post-processing cost about what 8,000 pixels of the GUI's layers do.
        static constexpr int kPartWalkPixels = 8 * 1024;
        // The render step drew and presented its frame.
        void Drawn();
        // The next frame is drawn whatever else holds.
        void Invalidate() { invalid = true; }

        int32_t onModeChanged(const DisplayModeFullscreen& mode);
        int32_t onDeviceReset();
        int32_t onExposed();

    private:
        // Connects to the display's window and renderer when they changed since the last look.
        void follow();

        PostprocessManager* postProcessing;
        GUISystem* guiSystem;
        IWindow* window = nullptr;
        IRenderer* renderer = nullptr;
        bool invalid = true;
        bool onlyWindows = false;
        std::vector<RECTANGLE<int>> parts;
        uint64_t hookRunsAtPart = 0;
        // Post-processing ran inside the GUI's drawing of the frame drawn last.
        uint64_t hookRunsDrawn = 0;
        bool hookedFrame = true;
    };
}
