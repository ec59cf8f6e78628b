#pragma once

#include <memory>
#include <vector>

namespace Solitaire
{
    class UndoObjekt;

    // One saved state of a table object, able to put the object back.
    class UndoData
    {
    public:
        UndoData() = default;
        UndoData(const UndoData&) = delete;
        UndoData& operator=(const UndoData&) = delete;
        virtual ~UndoData() { owner = nullptr; }

        virtual void Restore() {}

        // Not owned; set by the derived record.
        UndoObjekt* owner = nullptr;
    };

    // The undo history of one object: saved states, oldest first, and the current index, -1 while
    // the history is empty. The owner of all objects snapshots them together, so their indices
    // stay equal.
    class UndoObjekt
    {
    public:
        UndoObjekt() = default;
        UndoObjekt(const UndoObjekt&) = delete;
        UndoObjekt& operator=(const UndoObjekt&) = delete;
        virtual ~UndoObjekt();

        // Drops what lies after the current entry and advances the index; the derived class then
        // appends its record, which lands at the new index.
        virtual void TakeSnapshot();
        // Drops the entries from position from on; the index becomes from - 1.
        virtual void Truncate(const int& from);
        // Stores the record in place of the current entry; without a current entry it is dropped.
        virtual void ReplaceCurrent(std::unique_ptr<UndoData> record);
        // Moves the index by delta within the list and restores that entry; the steps taken. An
        // empty history keeps its index -1 and takes no step.
        virtual int Step(const int& delta);
        virtual int GetIndex() const { return index; }

        int GetCount() const { return static_cast<int>(entries.size()); }

    protected:
        // Appends a record at the end of the list, as a derived TakeSnapshot does.
        void Append(std::unique_ptr<UndoData> record);
        // Takes every record the history drops or replaces; freed unless a derived class keeps it
        // to fill again.
        virtual void recordDropped(std::unique_ptr<UndoData> record) { record.reset(); }

        std::vector<std::unique_ptr<UndoData>> entries;
        int index = -1;

    private:
        void dropFrom(const size_t& keep);
    };
}
