/*
 * Keeps saved states in a list and moves an index through them. Records cut off or replaced go
 * through recordDropped, so a derived class can reuse them. TakeSnapshot leaves the index one past
 * the end, and Append has to fill that place before the current entry is used.
 */
#include "game/solitaire/table/UndoObjekt.h"

#include <algorithm>

namespace Solitaire
{
    UndoObjekt::~UndoObjekt() = default;

    void UndoObjekt::dropFrom(const size_t& keep)
    {
        for (size_t i = keep; i < entries.size(); ++i)
            recordDropped(std::move(entries[i]));
        if (entries.size() > keep)
            entries.resize(keep);
    }

    void UndoObjekt::TakeSnapshot()
    {
        // With four entries and index 1, two are kept and two dropped; index -1 keeps none.
        dropFrom(static_cast<size_t>(std::max(index + 1, 0)));
        ++index;
    }

    void UndoObjekt::Truncate(const int& from)
    {
        dropFrom(static_cast<size_t>(std::max(from, 0)));
        index = from - 1;
    }

    void UndoObjekt::ReplaceCurrent(std::unique_ptr<UndoData> record)
    {
        if (index >= 0 && index < GetCount())
        {
            recordDropped(std::move(entries[static_cast<size_t>(index)]));
            entries[static_cast<size_t>(index)] = std::move(record);
        }
    }

    int UndoObjekt::Step(const int& delta)
    {
        // Stepping an empty history would put the index at 0 and let the next snapshot land
        // behind it; it stays at -1 instead.
        if (entries.empty())
            return 0;
        const int previous = index;
        // Clamped to the list: from index 1 a delta of -5 leads to 0 and returns -1.
        index = std::max(0, std::min(index + delta, GetCount() - 1));
        if (UndoData* entry = entries[static_cast<size_t>(index)].get())
            entry->Restore();
        return index - previous;
    }

    void UndoObjekt::Append(std::unique_ptr<UndoData> record)
    {
        if (record)
            record->owner = this;
        // A null record still takes its place, which keeps positions in step with the index.
        entries.push_back(std::move(record));
    }
}
