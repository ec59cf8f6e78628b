/*
 * Checks how the space left around blocked rectangles is cut into free ones. A test sets the
 * bounds, adds blocks and then asks for the free rectangles, either as the sweep in one of four
 * directions finds them or merged into larger ones. Small cases are compared with lists worked out
 * by hand. Random ones are checked by what must hold for any set of blocks: no overlaps, and areas
 * that add up to the bounds.
 */
#include "game/tutorial/FreeSpace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using Tutorial::FreeSpace;
using Rect = FreeSpace::Rect;

namespace
{
    // (left, right, top, bottom), the order the free space is thought in.
    Rect R(float left, float right, float top, float bottom)
    {
        // The constructor wants left, top, right, bottom, so R(60, 100, 40, 100) becomes Rect(60,
        // 40, 100, 100).
        return Rect(left, top, right, bottom);
    }

    std::string Show(const Rect& r)
    {
        return "(" + std::to_string(r.left) + ", " + std::to_string(r.right) + ", " + std::to_string(r.top) + ", " +
               std::to_string(r.bottom) + ")";
    }

    // Compares without tolerance. That works because the tests use small whole numbers, which a
    // float holds exactly, and the edges of the results are edges that were put in.
    bool Same(const Rect& a, const Rect& b)
    {
        return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    }
}

TEST(FreeSpace, NothingBlockedLeavesTheBoundsFree)
{
    const FreeSpace space(R(0, 100, 0, 50));
    for (int direction = 0; direction < 4; ++direction)
    {
        const std::vector<Rect> free = space.GetFreeRects(direction, false);
        ASSERT_EQ(free.size(), 1u) << direction;
        EXPECT_TRUE(Same(free[0], R(0, 100, 0, 50))) << direction << Show(free[0]);
    }
    EXPECT_TRUE(Same(space.GetLargestFreeRect(), R(0, 100, 0, 50)));
}

TEST(FreeSpace, ABlockInTheMiddleLeavesFourRectanglesInSweepOrderAndAStripOfFortyAsTheLargest)
{
    FreeSpace space(R(0, 100, 0, 100));
    ASSERT_TRUE(space.AddBlocked(R(40, 60, 40, 60), true));
    const std::vector<Rect> free = space.GetFreeRects(0, false);
    // The areas are 4000, 800, 2400 and 2400, together 9600: the bounds of 10000 less the block of
    // 400.
    const std::vector<Rect> expected = {R(0, 100, 0, 40), R(0, 40, 40, 60), R(60, 100, 40, 100), R(0, 60, 60, 100)};
    ASSERT_EQ(free.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(Same(free[i], expected[i])) << i << " " << Show(free[i]);
    const Rect largest = space.GetLargestFreeRect();
    EXPECT_FLOAT_EQ(largest.GetArea(), 4000.0f) << Show(largest);
    // A strip of 40 by 100 fits on each side of the block, all with the same area. Which one is
    // returned is left open, so the test asks only that it runs the whole length one way.
    EXPECT_TRUE(largest.GetWidth() == 100.0f || largest.GetHeight() == 100.0f) << Show(largest);
}

TEST(FreeSpace, BlockedRectanglesAreClippedSplitOrRefused)
{
    // The rectangle to add, whether it may be split, whether AddBlocked must take it, and how many
    // blocked rectangles there are afterwards, the first one included.
    struct Case
    {
        const char* what;
        Rect rect;
        bool split;
        bool added;
        size_t blocked;
    };
    // A shared edge at 60 is no overlap, so the touching block goes in whole. The overlapping one
    // shares the corner from 50 to 60 with the first: without split it is refused entirely, with
    // split the L-shaped rest goes in as two pieces, which makes 3. The last one is cut to 90 to
    // 100 by 0 to 10.
    const Case cases[] = {
        {"outside", R(200, 300, 0, 10), true, false, 1},
        {"zero width", R(50, 50, 0, 10), true, false, 1},
        {"touching the first", R(60, 70, 40, 60), false, true, 2},
        {"overlap without split", R(50, 70, 50, 70), false, false, 1},
        {"overlap with split", R(50, 70, 50, 70), true, true, 3},
        {"reaching out, clipped", R(90, 150, -20, 10), false, true, 2},
    };
    for (const Case& c : cases)
    {
        FreeSpace space(R(0, 100, 0, 100));
        ASSERT_TRUE(space.AddBlocked(R(40, 60, 40, 60), false));
        EXPECT_EQ(space.AddBlocked(c.rect, c.split), c.added) << c.what;
        EXPECT_EQ(space.GetBlocked().size(), c.blocked) << c.what;
        for (size_t i = 0; i < space.GetBlocked().size(); ++i)
        {
            EXPECT_GE(space.GetBlocked()[i].left, 0.0f) << c.what;
            EXPECT_LE(space.GetBlocked()[i].right, 100.0f) << c.what;
            EXPECT_GE(space.GetBlocked()[i].top, 0.0f) << c.what;
            // However a block was added, what is stored must be free of overlaps; the area sums of
            // the random test count on that.
            for (size_t j = i + 1; j < space.GetBlocked().size(); ++j)
                EXPECT_FALSE(space.GetBlocked()[i].Overlaps(space.GetBlocked()[j])) << c.what;
        }
    }
}

TEST(FreeSpace, BlocksTouchingTheBoundsAndEachOtherLeaveNoEmptyRectangles)
{
    // The blocks share edges at 30 and lie on the bounds, where a sweep could easily produce
    // slices with no width or no height.
    FreeSpace space(R(0, 100, 0, 100));
    ASSERT_TRUE(space.AddBlocked(R(0, 30, 0, 30), true));
    ASSERT_TRUE(space.AddBlocked(R(30, 60, 0, 30), true));
    ASSERT_TRUE(space.AddBlocked(R(0, 30, 30, 100), true));
    ASSERT_TRUE(space.AddBlocked(R(70, 100, 70, 100), true));
    for (int direction = 0; direction < 4; ++direction)
        for (const bool maximal : {false, true})
            for (const Rect& r : space.GetFreeRects(direction, maximal))
                EXPECT_TRUE(r.GetWidth() > 0.0f && r.GetHeight() > 0.0f) << direction << maximal << Show(r);
}

// Random sets of blocked rectangles on a grid, so that edges meet exactly: in every direction the
// free rectangles never overlap each other or a blocked one and, with the blocked ones, cover the
// bounds; the maximal list starts with its largest rectangle.
TEST(FreeSpace, RandomBlocksAreCoveredExactlyInEveryDirection)
{
    // The seed is fixed, so a failing round can be run again.
    std::mt19937 random(7);
    // Cells from 0 to 20 times 10 and times 8 reach exactly 200 and 160, so blocks can lie on the
    // bounds but not beyond them.
    std::uniform_int_distribution<int> cell(0, 20);
    std::uniform_int_distribution<int> count(0, 12);
    const Rect bounds = R(0, 200, 0, 160);
    for (int round = 0; round < 500; ++round)
    {
        FreeSpace space(bounds);
        const int blocks = count(random);
        for (int b = 0; b < blocks; ++b)
        {
            const int x1 = cell(random);
            const int x2 = cell(random);
            const int y1 = cell(random);
            const int y2 = cell(random);
            // Two equal cells give a block without area, which is refused, and every second block
            // is refused if it overlaps. The result is not looked at, since any mix of taken and
            // refused blocks is a valid round.
            space.AddBlocked(R(float(std::min(x1, x2) * 10), float(std::max(x1, x2) * 10), float(std::min(y1, y2) * 8),
                               float(std::max(y1, y2) * 8)),
                             b % 2 == 0);
        }
        // Summed from what the space has stored and not from what was asked for, as blocks may
        // have been split or refused.
        float blockedArea = 0.0f;
        for (const Rect& r : space.GetBlocked())
            blockedArea += r.GetArea();
        for (int direction = 0; direction < 4; ++direction)
        {
            const std::vector<Rect> free = space.GetFreeRects(direction, false);
            float freeArea = 0.0f;
            for (size_t i = 0; i < free.size(); ++i)
            {
                freeArea += free[i].GetArea();
                EXPECT_TRUE(free[i].left >= bounds.left && free[i].right <= bounds.right && free[i].top >= bounds.top &&
                            free[i].bottom <= bounds.bottom)
                    << round << " " << direction << Show(free[i]);
                for (size_t j = i + 1; j < free.size(); ++j)
                    ASSERT_FALSE(free[i].Overlaps(free[j])) << round << " " << direction;
                for (const Rect& b : space.GetBlocked())
                    ASSERT_FALSE(free[i].Overlaps(b)) << round << " " << direction << Show(free[i]) << Show(b);
            }
            // The pieces lie within the bounds and do not overlap, so if their areas add up to 200
            // x 160 = 32000 there can be no gap either.
            ASSERT_FLOAT_EQ(freeArea + blockedArea, bounds.GetArea()) << round << " " << direction;

            const std::vector<Rect> maximal = space.GetFreeRects(direction, true);
            // The flag is static and tells of the last merge, so it has to be read before another
            // list is asked for.
            EXPECT_FALSE(FreeSpace::LastMergeHitBound()) << round << " " << direction;
            float maximalArea = 0.0f;
            for (const Rect& r : maximal)
                maximalArea += r.GetArea();
            // Merging may change the shapes but not the total, or space was lost or counted twice.
            EXPECT_FLOAT_EQ(maximalArea, freeArea) << round << " " << direction;
            // If everything is blocked, free is empty and the loop never reaches front() on an
            // empty list.
            for (const Rect& r : free)
                EXPECT_GE(maximal.front().GetArea(), r.GetArea()) << round << " " << direction;
        }
    }
}
