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

    // The range of the C library's heap whose pages the system backs with huge pages on first
    // touch; empty where there is none (another allocator, or the system refused).
    struct HugePageRange
    {
        uintptr_t begin = 0;
        uintptr_t end = 0;
    };
    // Grows the C library's heap once by a region of address space whose pages come as huge
    // pages: large blocks (a decoded image, a texture's storage in the driver, an atlas page)
    // are carved from it, and the first write to a fresh 4 KB page costs as much as a thousand
    // writes to a mapped one on a virtual machine, to a huge page a few. Untouched, the region
    // costs no memory. Call it right after RetainFreedHeap, which keeps blocks of up to 32 MB in
    // that heap and keeps them after they are freed.
    HugePageRange BackHeapWithHugePages();
    HugePageRange HeapHugePageRange();

    // Has the system back up to bytes at the start of the huge-page region now (no further than
    // the heap reaches), leaving what the heap already wrote there as it is; the bytes populated.
    // Meant for a thread of its own at the start, while the program waits for its window and the
    // graphics driver: on a virtual machine the first touch of the pages that the loading writes is
    // a third of the start's work. 0 when there is no region or the system cannot populate ahead.
    size_t PopulateHugePages(size_t bytes);

    // Hands the free pages of the C library's heap back to the system, wherever they lie in it:
    // for the moment the game lets go of a screen's pictures (the driver freed their storage),
    // when keeping them would hold a screen's worth of memory the player may never need again.
    // True when pages went back.
    bool ReturnFreedHeap();

    // The page faults of the whole process so far, minor and major: what touching fresh memory
    // cost, for a log line that compares two starts of one screen.
    long PageFaults();

    // What the program's small-block heap holds; all zero where operator new does not use it.
    HeapStatistics ProgramHeapStatistics();

    // The bytes of the C library's heap handed out and not freed (what every library of the
    // process took with malloc, larger blocks of operator new among them).
    size_t CHeapBytesInUse();

    // How often the calling thread has called operator new; -1 where the program's heap does not
    // serve it (the sanitizers bring their own). Benchmarks read it to show a path allocates nothing.
    int64_t ThreadAllocations() noexcept;
}
