#include "platform/win32/HeapSetup.h"

#include <cstddef>
#include <malloc.h>

#if defined(MAHJONGG_WITH_TCMALLOC)
#include <gperftools/malloc_extension.h>
#endif

namespace Platform
{
    namespace
    {
#if defined(MAHJONGG_WITH_TCMALLOC)
        // Blocks freed by a thread stay in its own cache up to this much in all, so the next
        // document's names and values come straight back out of it instead of from the shared
        // lists. A start-up's worth of loaded documents stays well below it.
        constexpr size_t threadCacheBytes = size_t(1) << 30;
#else
        // Free memory at the top of the heap is kept up to this much; what a start-up's worth of
        // loaded documents occupies stays well below it.
        constexpr int trimThreshold = 1 << 30;
        // Blocks up to the C library's largest setting come from the heap, so a whole file's
        // bytes are reused from one load to the next instead of being mapped and unmapped anew.
        constexpr int mmapThreshold = 32 * 1024 * 1024;
#endif
    }

    void RetainFreedHeap()
    {
        // Settings the allocator refuses leave its defaults in place, which are correct, only
        // slower.
#if defined(MAHJONGG_WITH_TCMALLOC)
        MallocExtension* const allocator = MallocExtension::instance();
        allocator->SetNumericProperty("tcmalloc.max_total_thread_cache_bytes", threadCacheBytes);
        // Freed pages stay with the program: a whole file's bytes are then reused from one load
        // to the next instead of being handed back and faulted in anew, page by page.
        allocator->SetMemoryReleaseRate(0);
#else
        mallopt(M_TRIM_THRESHOLD, trimThreshold);
        mallopt(M_MMAP_THRESHOLD, mmapThreshold);
#endif
    }
}
