/*
 * Counts, under a lock, how often receivers have handled an input event. TryProcess checks and
 * marks within one hold of the lock, so two threads cannot both win the same key.
 */
#include "engine/input/InputStates.h"

namespace Engine
{
    ProcessedList::ProcessedList(const std::wstring& label) : label(label)
    {
        InitializeCriticalSection(&lock);
    }

    ProcessedList::~ProcessedList()
    {
        DeleteCriticalSection(&lock);
    }

    // With a count of 0 the call succeeds but leaves the key unmarked.
    bool ProcessedList::TryProcess(const std::wstring& key, uint32_t count)
    {
        Platform::CriticalSectionLock hold(lock);
        uint32_t& entry = entries[key];
        if (entry != 0)
            return false;
        entry += count;
        return true;
    }

    void ProcessedList::Process(const std::wstring& key)
    {
        Platform::CriticalSectionLock hold(lock);
        ++entries[key];
    }

    void ProcessedList::Clear()
    {
        Platform::CriticalSectionLock hold(lock);
        entries.clear();
        changed = false;
    }

    // Searches with find, because operator[] would add an entry.
    uint32_t ProcessedList::GetCount(const std::wstring& key)
    {
        Platform::CriticalSectionLock hold(lock);
        const auto found = entries.find(key);
        return found == entries.end() ? 0 : found->second;
    }
}
