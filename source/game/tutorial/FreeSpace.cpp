/*
 * Finds the rectangles inside the bounds that no blocked rectangle covers. AddBlocked clips what
 * comes in and keeps the blocked list free of overlaps, which the sweep builds on. GetFreeRects
 * turns the scene so that one top-to-bottom sweep serves four directions, cuts the free space into
 * rectangles, turns them back and on request merges them into larger ones. GetLargestFreeRect
 * compares the merged results of the four directions. The working lists are kept per thread, while
 * the merge count and its limit flag exist once and tell of the latest merging query.
 */
#include "game/tutorial/FreeSpace.h"

#include "engine/engine/debug/UnitLog.h"
#include "game/tutorial/TutorialLog.h"

#include <algorithm>

namespace Tutorial
{
    namespace
    {
        using Rect = FreeSpace::Rect;

        // Reset at the start of each makeMaximal; a query without merging leaves both as they
        // were.
        bool lastMergeHitBound = false;
        int lastMergeCount = 0;

        // (left, right, top, bottom) as the sweep reads them.
        Rect makeRect(float left, float right, float top, float bottom)
        {
            return Rect(left, top, right, bottom);
        }

        bool isEmpty(const Rect& r)
        {
            // Written as a negated comparison so that a NaN edge counts as empty too, as does a
            // rectangle with swapped edges.
            return !(r.right - r.left > 0.0f) || !(r.bottom - r.top > 0.0f);
        }

        // Into the frame the sweep runs in: it always goes from top to bottom.
        Rect toSweep(const Rect& r, const Rect& b, const int& direction)
        {
            // Direction 1 swaps the axes, 2 mirrors both, 3 does both. In bounds 100 wide and 50
            // high from 0, a rectangle with x 10 to 30 and y 5 to 20 becomes, for 3, x 30 to 45
            // and y 70 to 90.
            switch (direction)
            {
            case 1:
                return makeRect(r.top, r.bottom, r.left, r.right);
            case 2:
                return makeRect(b.left + b.right - r.right, b.left + b.right - r.left, b.top + b.bottom - r.bottom,
                                b.top + b.bottom - r.top);
            case 3:
                return makeRect(b.top + b.bottom - r.bottom, b.top + b.bottom - r.top, b.left + b.right - r.right,
                                b.left + b.right - r.left);
            default:
                return r;
            }
        }

        // Back from the sweep's frame; b are the bounds before the transformation.
        Rect fromSweep(const Rect& r, const Rect& b, const int& direction)
        {
            // Swapping and mirroring undo themselves, but their combination does not: it would
            // subtract from the wrong axis. For 3, the x 30 to 45 and y 70 to 90 of the example
            // above give x 100 - 90 = 10 to 30 and y 50 - 45 = 5 to 20 again.
            switch (direction)
            {
            case 1:
            case 2:
                return toSweep(r, b, direction);
            case 3:
                return makeRect(b.left + b.right - r.bottom, b.left + b.right - r.top, b.top + b.bottom - r.right,
                                b.top + b.bottom - r.left);
            default:
                return r;
            }
        }

        // A horizontal edge the sweep meets: start is the top of a blocked rectangle, where free
        // space ends, and no start its bottom, where free space begins again.
        struct Event
        {
            float x1;
            float x2;
            float y;
            bool start;
        };

        // A free column still growing downwards from top; it becomes a rectangle when an event
        // closes it.
        struct Interval
        {
            float x1;
            float x2;
            float top;
        };

        // Smaller y first, at equal y ends before starts, and of one kind a span left of another
        // first. Not a strict weak order, so no library sort takes it: an insertion sort moves an
        // event in front of an earlier one only where this puts it first, and keeps the order else.
        bool before(const Event& a, const Event& b)
        {
            if (a.y != b.y)
                return a.y < b.y;
            // Ends must come first: with a block over x 0 to 10 ending where one over 0 to 4
            // starts, the end opens 0 to 10 and the start cuts it to 4 to 10. The other way round,
            // the column would run into the second block.
            if (a.start != b.start)
                return !a.start;
            return a.x2 <= b.x1;
        }

        void sortEvents(std::vector<Event>& events)
        {
            for (size_t i = 1; i < events.size(); ++i)
            {
                // A copy, since the shifting below overwrites this slot.
                const Event moving = events[i];
                size_t j = i;
                for (; j > 0 && before(moving, events[j - 1]); --j)
                    events[j] = events[j - 1];
                events[j] = moving;
            }
        }

        // Spans of one kind that touch at one y become one; an end and a start of the same span at
        // one y cancel.
        void mergeEvents(std::vector<Event>& events)
        {
            // Only neighbours in the sorted list are compared. After a join i stays, so that the
            // widened span meets its next neighbour too: starts over 0 to 5 and 5 to 9 become one
            // over 0 to 9.
            size_t i = 1;
            while (i < events.size())
            {
                Event& a = events[i - 1];
                const Event& b = events[i];
                if (a.y == b.y && a.start == b.start && (a.x2 == b.x1 || a.x1 == b.x2))
                {
                    a.x1 = std::min(a.x1, b.x1);
                    a.x2 = std::max(a.x2, b.x2);
                    events.erase(events.begin() + std::ptrdiff_t(i));
                }
                else if (a.y == b.y && a.start != b.start && a.x1 == b.x1 && a.x2 == b.x2)
                {
                    events.erase(events.begin() + std::ptrdiff_t(i - 1), events.begin() + std::ptrdiff_t(i + 1));
                    // The removal brings two events together that were not neighbours before, so
                    // the comparison starts over.
                    i = 1;
                }
                else
                    ++i;
            }
        }

        // The sweep's working lists, kept between questions: a page asks on every layout and every
        // darkened frame, and the lists are small.
        struct Scratch
        {
            std::vector<Event> events;
            std::vector<Interval> open;
            std::vector<Interval> kept;
            std::vector<Interval> added;
            std::vector<Rect> turned;
        };

        // One set per thread, so that queries in different threads do not share lists. The lists
        // keep their capacity between calls.
        Scratch& scratch()
        {
            thread_local Scratch lists;
            return lists;
        }

        // Keeps the free columns at the current height in open and changes them event by event.
        // With bounds 0 to 10 both ways and a block at x 4 to 6, y 3 to 5, it yields x 0 to 10 by
        // y 0 to 3, x 0 to 4 by y 3 to 5, x 6 to 10 by y 3 to 10 and x 0 to 6 by y 5 to 10: areas
        // 30 + 8 + 28 + 30 = 96, the 100 less the block's 4.
        std::vector<Rect> sweep(const std::vector<Rect>& blocked, const Rect& bounds)
        {
            Scratch& lists = scratch();
            std::vector<Event>& events = lists.events;
            events.clear();
            for (const Rect& r : blocked)
            {
                events.push_back({r.left, r.right, r.top, true});
                events.push_back({r.left, r.right, r.bottom, false});
            }
            // The bottom of the bounds acts as a block across the full width, which closes the
            // columns still open.
            events.push_back({bounds.left, bounds.right, bounds.bottom, true});
            sortEvents(events);
            mergeEvents(events);

            std::vector<Rect> found;
            found.reserve(blocked.size() * 3 + 1);
            std::vector<Interval>& open = lists.open;
            std::vector<Interval>& kept = lists.kept;
            std::vector<Interval>& added = lists.added;
            open.assign(1, {bounds.left, bounds.right, bounds.top});
            // Columns opened and closed at the same height have no area and are dropped here.
            const auto emit = [&found](const Interval& q, const float& y) {
                const Rect r = makeRect(q.x1, q.x2, q.top, y);
                if (!isEmpty(r))
                    found.push_back(r);
            };
            for (const Event& e : events)
            {
                kept.clear();
                added.clear();
                bool joined = false;
                for (const Interval& q : open)
                {
                    // Strict comparisons: a column that only touches the block's side goes on
                    // growing.
                    if (e.start && q.x1 < e.x2 && q.x2 > e.x1)
                    {
                        emit(q, e.y);
                        if (q.x1 < e.x1)
                            added.push_back({q.x1, e.x1, e.y});
                        if (q.x2 > e.x2)
                            added.push_back({e.x2, q.x2, e.y});
                    }
                    else if (!e.start && q.x2 == e.x1)
                    {
                        // The column left of the ended block closes and goes on wider from here.
                        // Exact comparison works because the sweep only copies coordinates and
                        // computes none. A column on the right side is not joined; that is left to
                        // the merging.
                        emit(q, e.y);
                        added.push_back({q.x1, e.x2, e.y});
                        joined = true;
                    }
                    else
                        kept.push_back(q);
                }
                // No column ends at the block's left side, so the space below the block opens one
                // of its own.
                if (!e.start && !joined)
                    added.push_back({e.x1, e.x2, e.y});
                // The new columns join only after the loop, so this event does not treat them
                // again.
                open.swap(kept);
                open.insert(open.end(), added.begin(), added.end());
            }
            return found;
        }

        bool within(const float& lo, const float& hi, const float& outerLo, const float& outerHi)
        {
            return lo >= outerLo && hi <= outerHi;
        }

        // The merged rectangle of a and b with its leftovers, when a and b can be merged.
        bool tryMerge(const Rect& a, const Rect& b, Rect& merged, std::vector<Rect>& leftovers)
        {
            // Only rectangles that meet along an edge merge: most pairs end here.
            if (a.bottom != b.top && b.bottom != a.top && a.right != b.left && b.right != a.left)
                return false;
            if (a.Overlaps(b))
                return false;
            // The candidate must beat both areas. Above, x 0 to 10 by y 0 to 3 has 30 and below, x
            // 0 to 4 by y 3 to 5 has 8; the merged x 0 to 4 by y 0 to 5 has only 20 and is
            // refused. With the lower one reaching to y 13, 52 beats 30 and 40.
            const auto taken = [&](const Rect& candidate, const Rect& one, const Rect& other, const Rect& cut) {
                const float area = candidate.GetArea();
                if (!(area > one.GetArea() && area > other.GetArea()))
                    return false;
                merged = candidate;
                // cut is the wider of the two; its parts outside the candidate stay as leftovers,
                // so the covered space remains the same.
                Rect::Subtract(leftovers, cut, candidate);
                // Pieces of no width or height cover nothing.
                leftovers.erase(std::remove_if(leftovers.begin(), leftovers.end(), isEmpty), leftovers.end());
                return true;
            };
            {
                const Rect& upper = a.top < b.top ? a : b;
                const Rect& lower = a.top < b.top ? b : a;
                if (upper.bottom == lower.top)
                {
                    if (within(lower.left, lower.right, upper.left, upper.right))
                    {
                        if (taken(makeRect(lower.left, lower.right, upper.top, lower.bottom), upper, lower, upper))
                            return true;
                    }
                    else if (within(upper.left, upper.right, lower.left, lower.right))
                    {
                        if (taken(makeRect(upper.left, upper.right, upper.top, lower.bottom), upper, lower, lower))
                            return true;
                    }
                }
            }
            const Rect& left = a.left < b.left ? a : b;
            const Rect& right = a.left < b.left ? b : a;
            if (left.right != right.left)
                return false;
            if (within(right.top, right.bottom, left.top, left.bottom))
                return taken(makeRect(left.left, right.right, right.top, right.bottom), left, right, left);
            if (within(left.top, left.bottom, right.top, right.bottom))
                return taken(makeRect(left.left, right.right, left.top, left.bottom), left, right, right);
            return false;
        }

        void sortByArea(std::vector<Rect>& rects)
        {
            // Stable, so equal areas keep their order and the same input gives the same merges.
            std::stable_sort(rects.begin(), rects.end(),
                             [](const Rect& a, const Rect& b) { return a.GetArea() > b.GetArea(); });
        }

        // Takes the first pair that merges, larger rectangles tried first, then sorts and searches
        // anew, because the merged rectangle and the leftovers may fit others.
        void makeMaximal(std::vector<Rect>& rects)
        {
            lastMergeHitBound = false;
            lastMergeCount = 0;
            Rect merged;
            std::vector<Rect> leftovers;
            for (int merges = 0;; ++merges)
            {
                sortByArea(rects);
                bool found = false;
                for (size_t i = 0; i < rects.size() && !found; ++i)
                    for (size_t j = i + 1; j < rects.size() && !found; ++j)
                    {
                        leftovers.clear();
                        if (!tryMerge(rects[i], rects[j], merged, leftovers))
                            continue;
                        found = true;
                        // j goes before i: it is the larger index, and erasing i first would shift
                        // it.
                        rects.erase(rects.begin() + std::ptrdiff_t(j));
                        rects.erase(rects.begin() + std::ptrdiff_t(i));
                        rects.insert(rects.begin(), merged);
                        rects.insert(rects.end(), leftovers.begin(), leftovers.end());
                    }
                if (!found)
                    return;
                lastMergeCount = merges + 1;
                // Set as soon as the count reaches the limit, whether or not another pair would
                // still merge.
                if (merges + 1 >= FreeSpace::kMaxMerges)
                {
                    lastMergeHitBound = true;
                    TutorialLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L1,
                                        L"Tutorial::FreeSpace::GetFreeRects stopped merging after ",
                                        std::to_wstring(FreeSpace::kMaxMerges), L" merges");
                    return;
                }
            }
        }
    }

    bool FreeSpace::LastMergeHitBound()
    {
        return lastMergeHitBound;
    }

    // After GetLargestFreeRect this is the count of direction 3 alone, the last one it asks for.
    int FreeSpace::LastMergeCount()
    {
        return lastMergeCount;
    }

    bool FreeSpace::AddBlocked(const Rect& rect, const bool& split)
    {
        Rect clipped;
        // What lies outside the bounds, or leaves no area inside them, is refused.
        if (!Rect::Intersect(clipped, rect, bounds) || isEmpty(clipped))
            return false;
        const auto overlapping =
            std::find_if(blocked.begin(), blocked.end(), [&clipped](const Rect& r) { return r.Overlaps(clipped); });
        if (overlapping == blocked.end())
        {
            blocked.push_back(clipped);
            return true;
        }
        // Without split a rectangle that overlaps a blocked one is refused whole.
        if (!split)
            return false;
        // The pieces are complete before the first is added, since adding may grow blocked and
        // invalidate the iterator. Each piece is checked against the list again, as it may overlap
        // further blocks. The answer is true even when no piece was left.
        std::vector<Rect> pieces;
        Rect::Subtract(pieces, clipped, *overlapping);
        for (const Rect& piece : pieces)
            AddBlocked(piece, true);
        return true;
    }

    std::vector<FreeSpace::Rect> FreeSpace::GetFreeRects(const int& direction, const bool& maximal) const
    {
        std::vector<Rect> found;
        if (direction == 0)
            found = sweep(blocked, bounds);
        else
        {
            // Not the scratch's own list: the sweep clears and fills the others only.
            std::vector<Rect> turned;
            turned.swap(scratch().turned);
            turned.clear();
            for (const Rect& r : blocked)
                turned.push_back(toSweep(r, bounds, direction));
            // The bounds turn along with the blocks; the way back needs the unturned ones.
            found = sweep(turned, toSweep(bounds, bounds, direction));
            for (Rect& r : found)
                r = fromSweep(r, bounds, direction);
            // Handed back so that the next query on this thread reuses its capacity.
            turned.swap(scratch().turned);
        }
        if (maximal)
            makeMaximal(found);
        return found;
    }

    // The directions cut the same free space differently, so their merges can end in different
    // rectangles.
    FreeSpace::Rect FreeSpace::GetLargestFreeRect() const
    {
        std::vector<Rect> candidates;
        for (int direction = 0; direction < 4; ++direction)
        {
            const std::vector<Rect> found = GetFreeRects(direction, true);
            if (!found.empty())
                candidates.push_back(found.front());
        }
        // Nothing is free; the caller gets the whole bounds, just as when nothing is blocked.
        if (candidates.empty())
            return bounds;
        // At equal area the lower direction wins, as the sort is stable.
        sortByArea(candidates);
        return candidates.front();
    }
}
