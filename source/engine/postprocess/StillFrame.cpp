/*
 * Decides for each render step whether the picture must be drawn again, and if so whether
 * redrawing a few rectangles of it is enough. NeedsDrawing gathers the reasons for a redraw and
 * notes when the windows are the sole one. BeginPart then turns the changed window areas into clip
 * rectangles, DrawParts draws once per rectangle, and EndPart lifts the clip and checks that the
 * result can be kept. Drawn closes the cycle by clearing the invalid flag, which the signal slots
 * and follow set again. A running count of GUI draw hooks is compared between these calls, because
 * a frame in which hooks ran is not redrawn in parts.
 */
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
#include <climits>
#include <cmath>
#include <cstdint>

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

    // Compares the display's present window and renderer with the remembered pointers and moves
    // the signal connection over when one differs. A swap also marks the frame invalid, since
    // nothing has been drawn through the new object yet. Having no window or renderer counts as a
    // null pointer, so losing one is noticed as well.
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
            // When GetGUISystem throws, the assignment never happens and windowsChanged keeps its
            // false.
            windowsChanged = !(guiSystem ? guiSystem : engine->GetGUISystem())->IsStill();
        }
        catch (const error&)
        {
            // No GUI system: it shows nothing.
        }
        // Any other reason for drawing rules out a partial redraw, since its effect is not
        // confined to the window areas.
        onlyWindows = windowsChanged && !changed;
        return changed || windowsChanged;
    }

    void StillFrame::GatherParts(std::vector<RECTANGLE<int>>& places)
    {
        const auto area = [](const RECTANGLE<int>& place) {
            return int64_t(place.right - place.left) * int64_t(place.bottom - place.top);
        };
        // The comparisons are strict because right and bottom are exclusive: places that merely
        // share an edge do not overlap.
        const auto overlap = [](const RECTANGLE<int>& a, const RECTANGLE<int>& b) {
            return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        };
        // The pair whose joining adds the fewest pixels is joined first; overlapping ones before
        // any other, as a pixel drawn in two parts would be drawn twice.
        while (places.size() > 1)
        {
            size_t first = 0;
            size_t second = 1;
            int64_t cheapest = INT64_MAX;
            for (size_t a = 0; a < places.size(); ++a)
                for (size_t b = a + 1; b < places.size(); ++b)
                {
                    RECTANGLE<int> joined = places[a];
                    joined.Unite(places[b]);
                    // Two 100x100 places with a gap of 10 between them join to 210x100, which adds
                    // 1,000 pixels and is below kPartWalkPixels, so they merge. With a gap of 100
                    // the join adds 10,000 and they stay apart, unless there are more than
                    // kMostParts places. INT64_MIN lets an overlapping pair win over any gap.
                    const int64_t added =
                        overlap(places[a], places[b]) ? INT64_MIN : area(joined) - area(places[a]) - area(places[b]);
                    if (added < cheapest)
                    {
                        cheapest = added;
                        first = a;
                        second = b;
                    }
                }
            if (cheapest > kPartWalkPixels && places.size() <= kMostParts)
                return;
            // The union may now overlap a third place, so the search starts over. As second is
            // greater than first, erasing it leaves the index first valid.
            places[first].Unite(places[second]);
            places.erase(places.begin() + std::ptrdiff_t(second));
        }
    }

    bool StillFrame::BeginPart(IRenderer& renderer, GUISystem& gui)
    {
        // Cleared before the checks, so that after a false return GetParts and GetPart do not
        // report an earlier frame's places.
        parts.clear();
        if (!onlyWindows || hookedFrame || (postProcessing && !postProcessing->WorksPerPixel()))
            return false;
        std::vector<RECTANGLE<float>> changed;
        if (!gui.GetChangedAreas(changed))
            return false;
        const RECTANGLE<float> frame = GUISystem::GetRenderQuad().GetBoundingRect();
        for (const RECTANGLE<float>& area : changed)
        {
            // Rounded out, and a pixel more for filtering at the edges.
            const RECTANGLE<int> place(std::max(int(std::floor(area.left)) - 1, int(frame.left)),
                                       std::max(int(std::floor(area.top)) - 1, int(frame.top)),
                                       std::min(int(std::ceil(area.right)) + 1, int(frame.right)),
                                       std::min(int(std::ceil(area.bottom)) + 1, int(frame.bottom)));
            if (place.right > place.left && place.bottom > place.top)
                parts.push_back(place);
        }
        GatherParts(parts);
        float covered = 0.0f;
        for (const RECTANGLE<int>& part : parts)
            covered += float(part.GetArea());
        // GatherParts leaves no overlaps, so the sum counts each pixel once. The clip is requested
        // last: the earlier conditions short-circuit, so a refused partial redraw leaves no clip
        // behind.
        if (parts.empty() || 2.0f * covered >= frame.GetWidth() * frame.GetHeight() ||
            !renderer.SetFrameClip(&parts.front()))
        {
            parts.clear();
            return false;
        }
        hookRunsAtPart = FrameStatistics::guiDrawHookRuns.load();
        return true;
    }

    void StillFrame::DrawParts(IRenderer& renderer, const std::function<void(bool first)>& draw)
    {
        for (size_t n = 0; n < parts.size(); ++n)
        {
            // BeginPart has already set the clip for the first part.
            if (n > 0)
                renderer.SetFrameClip(&parts[n]);
            draw(n == 0);
        }
    }

    bool StillFrame::EndPart(IRenderer& renderer, GUISystem& gui)
    {
        // Lifted before the checks, so that a caller who gets false can draw the whole frame
        // straight away.
        renderer.SetFrameClip(nullptr);
        std::vector<RECTANGLE<float>> drawn;
        for (const RECTANGLE<int>& part : parts)
            drawn.emplace_back(float(part.left), float(part.top), float(part.right), float(part.bottom));
        if (FrameStatistics::guiDrawHookRuns.load() != hookRunsAtPart || !gui.ChangedWindowsDrawnInside(drawn))
            return false;
        ++FrameStatistics::partFrames;
        return true;
    }

    RECTANGLE<int> StillFrame::GetPart() const
    {
        if (parts.empty())
            return RECTANGLE<int>();
        // Starts from a real part, as uniting with a default rectangle could stretch the result
        // beyond the parts.
        RECTANGLE<int> around = parts.front();
        for (const RECTANGLE<int>& part : parts)
            around.Unite(part);
        return around;
    }

    void StillFrame::Drawn()
    {
        invalid = false;
        const uint64_t hookRuns = FrameStatistics::guiDrawHookRuns.load();
        // If the count was 7 at the last call and is 9 now, hooks ran and the next frame is drawn
        // whole. If it is still 9 at the following call, partial redraws are allowed again.
        hookedFrame = hookRuns != hookRunsDrawn;
        hookRunsDrawn = hookRuns;
    }

    int32_t StillFrame::onModeChanged(const DisplayModeFullscreen&)
    {
        // The slots just set the flag; the drawing itself waits for the next step that asks
        // NeedsDrawing.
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
