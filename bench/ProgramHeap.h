#pragma once

// Included by a benchmark that loads large blocks: its heap is set up as the program's is before
// anything else runs (freed blocks kept, large ones carved from huge pages), so both sides of its
// comparisons pay what they would pay in the program. MAHJONGG_BENCH_HEAP=plain keeps the C
// library's defaults, to see what the setting is worth.
#include "platform/heap/HeapSetup.h"

#include <cstdlib>
#include <cstring>

namespace Bench
{
    struct ProgramHeap
    {
        ProgramHeap()
        {
            const char* const choice = std::getenv("MAHJONGG_BENCH_HEAP");
            if (choice && std::strcmp(choice, "plain") == 0)
                return;
            Platform::RetainFreedHeap();
            Platform::BackHeapWithHugePages();
        }
    };

    inline const ProgramHeap kProgramHeap;
}
