#pragma once

// The main of a benchmark whose heap is set up as the program's main sets it up: freed blocks
// are kept for the next allocation.
#include "platform/heap/HeapSetup.h"

#include <benchmark/benchmark.h>

namespace Bench
{
    inline int RunWithRetainedHeap(int argc, char** argv)
    {
        Platform::RetainFreedHeap();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
}
