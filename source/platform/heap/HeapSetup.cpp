#include "platform/heap/HeapSetup.h"

#include <malloc.h>

namespace Platform
{
    namespace
    {
        // Free memory at the top of the C library's heap is kept up to this much; what a
        // start-up's worth of loaded documents occupies stays well below it.
        constexpr int trimThreshold = 1 << 30;
        // Blocks up to the C library's largest setting come from its heap, so a whole file's
        // bytes are reused from one load to the next instead of being mapped and unmapped anew.
        constexpr int mmapThreshold = 32 * 1024 * 1024;
    }

    void RetainFreedHeap()
    {
        // Settings the C library refuses leave its defaults in place, which are correct, only
        // slower. Small blocks are the small-block heap's, which never hands memory back.
        mallopt(M_TRIM_THRESHOLD, trimThreshold);
        mallopt(M_MMAP_THRESHOLD, mmapThreshold);
    }

    size_t CHeapBytesInUse()
    {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    HeapStatistics ProgramHeapStatistics()
    {
        if (!SmallBlockHeap::ServesOperatorNew())
            return {};
        return SmallBlockHeap::Program().Statistics();
    }
}
