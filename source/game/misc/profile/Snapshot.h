#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Misc
{
    // The state of an object at one moment, which it can put back.
    class Snapshot
    {
    public:
        virtual ~Snapshot() = default;
        virtual void Restore() = 0;
    };

    // An undo and redo history: snapshots oldest first and the index of the current one (-1
    // while there is none). The object decides what a snapshot holds.
    class SnapshotObject
    {
    public:
        SnapshotObject() = default;
        virtual ~SnapshotObject() = default;

        // With dropRedo the snapshots after the current one go; with store a new one is appended
        // and the index moves on by one.
        virtual void TakeSnapshot(const bool& dropRedo, const bool& store);
        // Keeps the first count snapshots (a negative count as 0); the last kept is current.
        virtual void Truncate(const int32_t& count);
        // Keeps the snapshots up to the current one moved by delta, clamped to the history.
        virtual void TruncateBy(const int32_t& delta);
        // Restores the snapshot at position, the newest for a position beyond the end, and makes
        // it current. The positions moved (0 without snapshots, which restores nothing).
        virtual int32_t RestoreSnapshot(const uint32_t& position);
        // Undo is -1, redo 1, 0 the newest snapshot. Restores even when the index stays; the
        // positions moved, 0 when there was nothing to undo or redo.
        virtual int32_t Step(const int32_t& delta);
        virtual std::shared_ptr<Snapshot> CreateSnapshot() = 0;

        int32_t GetIndex() const { return index; }
        size_t GetCount() const { return snapshots.size(); }

    private:
        // The position index + delta, clamped as Step and TruncateBy clamp it.
        int64_t clampedTarget(int32_t delta) const;

        std::vector<std::shared_ptr<Snapshot>> snapshots;
        int32_t index = -1;
    };
}
