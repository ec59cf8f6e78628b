#pragma once

#include "platform/win32/WinTypes.h"

// Stand-in for the interlocked increment: atomic, returns the new value, wraps around.
inline LONG InterlockedIncrement(LONG volatile* addend)
{
    return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
