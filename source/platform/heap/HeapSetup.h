#pragma once

#include "platform/heap/SmallBlockHeap.h"

#include <cstdint>

namespace Platform
{
    // Keeps memory that the program frees in its heap instead of handing it back to the system.
    // At start-up the program loads and frees document after document: given back, that memory
    // would be faulted in again page by page by the next load, which then costs several times the
    // reading itself. Call it first thing in main, before anything allocates much.
    void RetainFreedHeap();

    // What the program's small-block heap holds; all zero where operator new does not use it.
    HeapStatistics ProgramHeapStatistics();

    // The bytes of the C library's heap handed out and not freed (what every library of the
    // process took with malloc, larger blocks of operator new among them).
    size_t CHeapBytesInUse();

    // How often the calling thread has called operator new; -1 where the program's heap does not
    // serve it (the sanitizers bring their own). Benchmarks read it to show a path allocates nothing.
    int64_t ThreadAllocations() noexcept;
}
