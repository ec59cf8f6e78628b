#pragma once

#include <atomic>
#include <cstdint>

namespace Engine
{
    // The per-frame counters of the statistics overlay. The renderer back end counts draw calls,
    // sprites and quads and the GUI windows count what they drew and updated; the engine's steps
    // set them to 0. Atomic, because the overlay reads the update step's counter from the render
    // step when the two run as workers.
    struct FrameStatistics
    {
        static inline std::atomic<uint32_t> drawCalls{0};
        static inline std::atomic<uint32_t> sprites{0};
        static inline std::atomic<uint32_t> quads{0};
        static inline std::atomic<uint32_t> drawnWindows{0};
        static inline std::atomic<uint32_t> updatedWindows{0};
        // Since the start: frames drawn and frames presented by the render step. A frame nothing
        // changed is neither.
        static inline std::atomic<uint64_t> drawnFrames{0};
        static inline std::atomic<uint64_t> presentedFrames{0};
        // Since the start: render steps that kept the frame shown, nothing in it having changed.
        static inline std::atomic<uint64_t> keptFrames{0};
        // Since the start: drawn frames of which only a part was drawn again, the rest kept
        // from the frame before.
        static inline std::atomic<uint64_t> partFrames{0};
        // Since the start: windows that left their own drawing out of a part of a frame drawn
        // again in parts, lying wholly outside it.
        static inline std::atomic<uint64_t> windowsOutsidePart{0};
        // Since the start: post-processing run from inside the GUI's drawing (a hook on a
        // window's draw step).
        static inline std::atomic<uint64_t> guiDrawHookRuns{0};
        // Since the start: window texts that changed what they show.
        static inline std::atomic<uint64_t> textChanges{0};
        // Since the start: the main loop's waits for window messages between its steps.
        static inline std::atomic<uint64_t> loopWaits{0};

        // The render step's counters.
        static void ResetRender()
        {
            drawCalls = 0;
            sprites = 0;
            quads = 0;
            drawnWindows = 0;
        }

        // The update step's counter.
        static void ResetUpdate() { updatedWindows = 0; }
    };
}
