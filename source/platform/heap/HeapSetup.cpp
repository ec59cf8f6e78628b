#include "platform/heap/HeapSetup.h"

#include <malloc.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes its allocator handed out and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Platform
{
    namespace
    {
        // Free memory at the top of the C library's heap is kept up to this much; what a
        // start-up's worth of loaded documents occupies stays well below it.
        constexpr int kTrimThreshold = 1 << 30;
        // Blocks up to the C library's largest setting come from its heap, so a whole file's
        // bytes are reused from one load to the next instead of being mapped and unmapped anew.
        constexpr int kMmapThreshold = 32 * 1024 * 1024;
    }

    void RetainFreedHeap()
    {
        // Settings the C library refuses leave its defaults in place, which are correct, only
        // slower. Small blocks are the small-block heap's, which never hands memory back.
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    }

    size_t CHeapBytesInUse()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' allocator serves malloc and keeps its own count.
        return __sanitizer_get_current_allocated_bytes();
#else
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
#endif
    }

    HeapStatistics ProgramHeapStatistics()
    {
        if (!SmallBlockHeap::ServesOperatorNew())
            return {};
        return SmallBlockHeap::Program().Statistics();
    }
}
