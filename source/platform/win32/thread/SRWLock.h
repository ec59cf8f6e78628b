#pragma once

#include "platform/win32/WinTypes.h"

#include <atomic>
#include <cstdint>

// Stand-in for the slim reader/writer lock: one pointer-sized lock word, zero when free.
// The word counts shared holders, or is -1 while held exclusively. Unlike the original, a
// thread that holds the lock shared may take it shared again: the GUI and game code nest
// shared holds, and a counter allows that by construction.
struct SRWLOCK
{
    std::atomic<intptr_t> Ptr{0};
};
using PSRWLOCK = SRWLOCK*;

void InitializeSRWLock(PSRWLOCK lock);
void AcquireSRWLockShared(PSRWLOCK lock);
void AcquireSRWLockExclusive(PSRWLOCK lock);
BOOLEAN TryAcquireSRWLockShared(PSRWLOCK lock);
BOOLEAN TryAcquireSRWLockExclusive(PSRWLOCK lock);
void ReleaseSRWLockShared(PSRWLOCK lock);
void ReleaseSRWLockExclusive(PSRWLOCK lock);
