#pragma once

#include <cstddef>
#include <memory>
#include <typeinfo>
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

    // Records a history dropped, kept to be filled again instead of made anew. A Record is made
    // from and filled by a Source (Record(Source&), Fill(Source&)); a few cover the step that an
    // undo and a new move drop.
    template <class Record>
    class SpareRecords
    {
    public:
        // A kept record filled from source, or a new one.
        template <class Source>
        std::unique_ptr<Record> Take(Source& source)
        {
            if (spare.empty())
                return std::make_unique<Record>(source);
            std::unique_ptr<Record> record = std::move(spare.back());
            spare.pop_back();
            record->Fill(source);
            return record;
        }
        // The current entry filled in place when it is a Record; else replaced by one.
        template <class Source>
        void Refill(std::unique_ptr<UndoData>& current, Source& source)
        {
            if (current && isExactlyRecord(*current))
                static_cast<Record&>(*current).Fill(source);
            else
                current = Take(source);
        }
        // Keeps a dropped record of exactly that type while there is room; the rest is freed.
        void Keep(std::unique_ptr<UndoData> record)
        {
            if (record && spare.size() < kKept && isExactlyRecord(*record))
                spare.emplace_back(static_cast<Record*>(record.release()));
        }

    private:
        // Only a record of exactly that type is filled again: a derived one carries more.
        static bool isExactlyRecord(const UndoData& data) { return typeid(data) == typeid(Record); }

        static constexpr size_t kKept = 4;
        std::vector<std::unique_ptr<Record>> spare;
    };

    // to links weakly to from's objects, in order. Links already in place stay as they are: each
    // new one costs two atomic counts.
    template <class T>
    void LinkWeakly(std::vector<std::weak_ptr<T>>& to, const std::vector<std::shared_ptr<T>>& from)
    {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            if (to[i].owner_before(from[i]) || from[i].owner_before(to[i]))
                to[i] = from[i];
    }
}
