/*
 * Checks how a snapshot history moves its index, cuts its ends and restores states. A test double
 * hands out numbered snapshots, and each one writes its number into its owner's list when
 * restored, so a test can read which state was put back and how often. The tests fill a history
 * with Moves, then step, restore, retake or truncate, and compare the count, the index and that
 * list.
 */
#include "game/misc/profile/Snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    // A history whose snapshots are numbered in the order they were taken and report every
    // restore.
    class Counted : public Misc::SnapshotObject
    {
    public:
        class Numbered : public Misc::Snapshot
        {
        public:
            // Keeps a reference to the history, so a snapshot may only be restored while that
            // history is alive.
            Numbered(Counted& owner, int number) : owner(owner), number(number) {}
            void Restore() override { owner.restored.push_back(number); }

        private:
            Counted& owner;
            int number;
        };

        // The number comes from a counter that never goes back, so a snapshot taken after an undo
        // differs from the dropped one whose place it takes.
        std::shared_ptr<Misc::Snapshot> CreateSnapshot() override { return std::make_shared<Numbered>(*this, taken++); }

        // Takes count snapshots after moves.
        void Moves(int count)
        {
            for (int i = 0; i < count; ++i)
                TakeSnapshot(true, true);
        }

        int taken = 0;
        std::vector<int> restored;
    };
}

TEST(Snapshots, AFreshHistoryRestoresNothing)
{
    Counted history;
    EXPECT_EQ(history.Step(-1), 0);
    EXPECT_EQ(history.Step(0), 0);
    EXPECT_EQ(history.RestoreSnapshot(0), 0);
    EXPECT_TRUE(history.restored.empty());
    EXPECT_EQ(history.GetIndex(), -1);
}

TEST(Snapshots, StepsMoveWithinTheHistoryAndAlwaysRestore)
{
    const struct
    {
        int32_t from;
        int32_t delta;
        int expectedRestore;
        // The distance really travelled, not the one asked for: from 2 by -5 stops at 0 and gives
        // -2. A delta of 0 goes to the newest snapshot, so from 0 it gives 2.
        int32_t moved;
    } cases[] = {
        {2, -1, 1, -1}, {2, -5, 0, -2}, {2, 1, 2, 0}, {0, -1, 0, 0}, {0, 0, 2, 2}, {1, 7, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " by " << c.delta);
        Counted history;
        history.Moves(3);
        ASSERT_EQ(history.GetIndex(), 2);
        history.RestoreSnapshot(static_cast<uint32_t>(c.from));
        // Getting to the start position records a restore of its own, which must not count towards
        // the step.
        history.restored.clear();
        EXPECT_EQ(history.Step(c.delta), c.moved);
        EXPECT_EQ(history.restored, std::vector<int>{c.expectedRestore});
        EXPECT_EQ(history.GetIndex(), c.expectedRestore);
    }

    Counted history;
    history.Moves(3);
    // An index past the end lands on the newest snapshot, 2. The history already stands there, so
    // the distance is 0, yet the restore still happens.
    EXPECT_EQ(history.RestoreSnapshot(99), 0);
    EXPECT_EQ(history.restored, std::vector<int>{2});
}

TEST(Snapshots, ANewMoveAfterUndoDropsTheRedoPart)
{
    Counted history;
    history.Moves(3);
    // Goes from index 2 to 0, so the next snapshot replaces numbers 1 and 2 and becomes number 3
    // at index 1.
    history.Step(-2);
    history.TakeSnapshot(true, true);
    EXPECT_EQ(history.GetCount(), 2u);
    EXPECT_EQ(history.GetIndex(), 1);
    history.restored.clear();
    history.Step(0);
    EXPECT_EQ(history.restored, std::vector<int>{3});

    // Only cutting the redo part.
    history.Step(-1);
    history.TakeSnapshot(true, false);
    EXPECT_EQ(history.GetCount(), 1u);
    EXPECT_EQ(history.GetIndex(), 0);
}

TEST(Snapshots, TruncatingKeepsTheStartOfTheHistory)
{
    const struct
    {
        const char* what;
        // By delta, the count kept is the index plus the amount, held within the history: at index
        // 2, 0 keeps 2, 5 keeps 3 and -5 keeps none. Otherwise the amount is itself the count to
        // keep.
        bool byDelta;
        int32_t amount;
        size_t count;
        int32_t index;
    } cases[] = {
        {"by a delta past the end", true, 5, 3, 2},
        {"by a delta below the start", true, -5, 0, -1},
        {"by 0 drops the current one", true, 0, 2, 1},
        {"to one", false, 1, 1, 0},
        // The index stays on the newest snapshot, not beyond the history.
        {"to more than there are", false, 9, 3, 2},
        // Nothing older than the start is there to keep.
        {"to a negative count", false, -1, 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Counted history;
        history.Moves(3);
        if (c.byDelta)
            history.TruncateBy(c.amount);
        else
            history.Truncate(c.amount);
        EXPECT_EQ(history.GetCount(), c.count);
        EXPECT_EQ(history.GetIndex(), c.index);
        EXPECT_TRUE(history.restored.empty());
    }
}
