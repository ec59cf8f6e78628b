#pragma once

#include "engine/engine/math/Rectangle.h"

#include <vector>

namespace Tutorial
{
    // The part of a rectangle that blocked rectangles leave free: as rectangles that do not
    // overlap (for the darkening around highlighted areas) and as the largest free rectangle (where
    // the tutorial box goes). Made on the stack for one question and thrown away.
    class FreeSpace
    {
    public:
        using Rect = Engine::RECTANGLE<float>;

        // After this many merges of the maximal rectangles the list is taken as it stands.
        static constexpr int kMaxMerges = 4096;

        explicit FreeSpace(const Rect& bounds) : bounds(bounds) {}

        // Clipped to the bounds; an empty clip is refused. One overlapping an earlier blocked
        // rectangle is refused, or with split cut around it and its pieces added.
        bool AddBlocked(const Rect& rect, const bool& split);
        // Free rectangles that cover the free part without overlapping, swept top to bottom
        // (direction 0), left to right (1), bottom to top (2) or right to left (3); maximal merges
        // neighbours into larger ones, largest first.
        std::vector<Rect> GetFreeRects(const int& direction, const bool& maximal) const;
        // The largest maximal rectangle of the four directions, the lower direction on equal
        // areas; the bounds when nothing is free.
        Rect GetLargestFreeRect() const;

        const std::vector<Rect>& GetBlocked() const { return blocked; }
        const Rect& GetBounds() const { return bounds; }

        // Whether the last maximal list stopped at the merge bound, and how many merges it took
        // (for tests and the benchmark).
        static bool LastMergeHitBound();
        static int LastMergeCount();

    private:
        std::vector<Rect> blocked;
        Rect bounds;
    };
}
