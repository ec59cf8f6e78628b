#include "platform/win32/thread/SRWLock.h"

#include <thread>

namespace
{
    constexpr intptr_t kExclusive = -1;
}

void InitializeSRWLock(PSRWLOCK lock)
{
    lock->Ptr.store(0, std::memory_order_release);
}

BOOLEAN TryAcquireSRWLockShared(PSRWLOCK lock)
{
    intptr_t holders = lock->Ptr.load(std::memory_order_relaxed);
    // Another reader changing the count is no reason to fail; only a writer is.
    while (holders != kExclusive)
    {
        if (lock->Ptr.compare_exchange_weak(holders, holders + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return 1;
    }
    return 0;
}

BOOLEAN TryAcquireSRWLockExclusive(PSRWLOCK lock)
{
    intptr_t expected = 0;
    return lock->Ptr.compare_exchange_strong(expected, kExclusive, std::memory_order_acquire, std::memory_order_relaxed)
               ? 1
               : 0;
}

void AcquireSRWLockShared(PSRWLOCK lock)
{
    while (!TryAcquireSRWLockShared(lock))
        std::this_thread::yield();
}

void AcquireSRWLockExclusive(PSRWLOCK lock)
{
    while (!TryAcquireSRWLockExclusive(lock))
        std::this_thread::yield();
}

void ReleaseSRWLockShared(PSRWLOCK lock)
{
    intptr_t holders = lock->Ptr.load(std::memory_order_relaxed);
    // Releasing a lock nobody holds shared must not turn the count into the writer mark.
    while (holders > 0)
    {
        if (lock->Ptr.compare_exchange_weak(holders, holders - 1, std::memory_order_release, std::memory_order_relaxed))
            return;
    }
}

void ReleaseSRWLockExclusive(PSRWLOCK lock)
{
    intptr_t expected = kExclusive;
    lock->Ptr.compare_exchange_strong(expected, 0, std::memory_order_release, std::memory_order_relaxed);
}
