#pragma once

#include <atomic>
#include <cstdint>

namespace Engine
{
    // Counts the writes of what a window's docking layout reads: a shape's relative corners, a
    // dock type, a layout area and its clamping. A layout that moved nothing keeps the count it
    // began with; while the count stands, running it again would move nothing either, so a
    // docked child asking its parent to lay out first may be spared the walk.
    //
    // Every write of options counts, whoever's they are: a write elsewhere only costs a layout
    // run that finds nothing to do. A shape's corners count only while its parent's layout reads
    // them (GUIShape::layoutInput): most windows are not docked, and a moving one would
    // otherwise make every resting parent lay out again each frame.
    class DockLayoutInputs
    {
    public:
        static uint64_t Serial() { return serial.load(std::memory_order_relaxed); }

        // A plain read and store: two threads writing at once may count one write, which still
        // moves the count off the value any layout took before them.
        static void Touch() { serial.store(serial.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

        // A member of the shape and the options, of no size: their assignment copies the inputs
        // wholesale, and the copy of this member counts that as a write.
        struct AssignmentMark
        {
            AssignmentMark() = default;
            AssignmentMark(const AssignmentMark&) = default;
            AssignmentMark& operator=(const AssignmentMark&)
            {
                Touch();
                return *this;
            }
        };

    private:
        static inline std::atomic<uint64_t> serial{0};
    };
}
