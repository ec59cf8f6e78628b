#include "game/misc/profile/Snapshot.h"

#include <algorithm>

namespace Misc
{
    void SnapshotObject::TakeSnapshot(const bool& dropRedo, const bool& store)
    {
        if (dropRedo)
        {
            while (static_cast<int64_t>(snapshots.size()) - 1 > index)
                snapshots.pop_back();
        }
        if (store)
        {
            snapshots.push_back(CreateSnapshot());
            ++index;
        }
    }

    void SnapshotObject::Truncate(const int32_t& count)
    {
        // Nothing older than the start: a negative count empties the history. A count beyond
        // the end keeps everything, and the newest snapshot is the current one.
        int64_t kept = count < 0 ? 0 : count;
        while (static_cast<int64_t>(snapshots.size()) - 1 >= kept)
            snapshots.pop_back();
        kept = std::min<int64_t>(kept, static_cast<int64_t>(snapshots.size()));
        index = static_cast<int32_t>(kept - 1);
    }

    int64_t SnapshotObject::clampedTarget(int32_t delta) const
    {
        const int64_t count = static_cast<int64_t>(snapshots.size());
        int64_t target = static_cast<int64_t>(index) + delta;
        if (target >= count)
            target = count;
        if (target < 1)
            target = 0;
        return target;
    }

    void SnapshotObject::TruncateBy(const int32_t& delta)
    {
        Truncate(static_cast<int32_t>(clampedTarget(delta)));
    }

    int32_t SnapshotObject::RestoreSnapshot(const uint32_t& position)
    {
        const int32_t old = index;
        if (snapshots.empty())
            return 0;
        const size_t restored = position < snapshots.size() ? position : snapshots.size() - 1;
        // The index first: a snapshot that takes snapshots while it restores sees the new one.
        index = static_cast<int32_t>(restored);
        const int32_t moved = index - old;
        // Held here: the restore may change the history.
        const std::shared_ptr<Snapshot> snapshot = snapshots[restored];
        if (snapshot)
            snapshot->Restore();
        return moved;
    }

    int32_t SnapshotObject::Step(const int32_t& delta)
    {
        if (delta == 0)
            return RestoreSnapshot(0xFFFFFFFFu);
        return RestoreSnapshot(static_cast<uint32_t>(clampedTarget(delta)));
    }
}
