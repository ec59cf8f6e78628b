#pragma once

#include <mutex>

// Stand-in for the Windows critical section: a lock the owning thread may take again.
struct CRITICAL_SECTION
{
    std::recursive_mutex mutex;
};

inline void InitializeCriticalSection(CRITICAL_SECTION*)
{
}
inline void DeleteCriticalSection(CRITICAL_SECTION*)
{
}
inline void EnterCriticalSection(CRITICAL_SECTION* section)
{
    section->mutex.lock();
}
inline bool TryEnterCriticalSection(CRITICAL_SECTION* section)
{
    return section->mutex.try_lock();
}
inline void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    section->mutex.unlock();
}

namespace Platform
{
    // Holds a critical section for the lifetime of a scope.
    class CriticalSectionLock
    {
    public:
        explicit CriticalSectionLock(CRITICAL_SECTION& section) : section(section)
        {
            EnterCriticalSection(&this->section);
        }
        ~CriticalSectionLock() { LeaveCriticalSection(&section); }
        CriticalSectionLock(const CriticalSectionLock&) = delete;
        CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

    private:
        CRITICAL_SECTION& section;
    };
}
