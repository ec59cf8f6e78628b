#include "platform/heap/HeapSetup.h"

#include "platform/heap/AddressSanitizer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#if MAHJONGG_ADDRESS_SANITIZER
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
        // What the heap grows by at once for huge pages: more than the program's libraries take
        // with malloc while it runs (the driver's textures and targets, the sound library's
        // buffers). Address space only, until written.
        constexpr size_t kHugeRegion = size_t(128) << 20;
        constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
        // The C library gives each thread that allocates an arena of its own, up to eight per core,
        // and with the trim threshold above each keeps what its thread freed. The program's many
        // threads (the driver's rasterisers, the sound library's, the pool's) allocate little
        // once running: two arenas serve them without each keeping a heap of its own.
        constexpr int kArenaMax = 2;
        // Populated a few huge pages at a time: a call holds the address space's lock, and the
        // program maps its libraries and the driver's memory meanwhile.
        constexpr size_t kPopulateStep = size_t(4) << 20;
        // The C library's own default for the extra it takes whenever the heap grows.
        constexpr int kDefaultTopPad = 128 * 1024;

        HugePageRange hugeRange;
    }

    void RetainFreedHeap()
    {
        // Settings the C library refuses leave its defaults in place, which are correct, only
        // slower. Small blocks are the small-block heap's, which never hands memory back.
        mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
        mallopt(M_ARENA_MAX, kArenaMax);
    }

    HugePageRange BackHeapWithHugePages()
    {
        if (hugeRange.end != hugeRange.begin)
            return hugeRange;
        // A block below the mmap threshold that does not fit the heap's free top grows it by its
        // size and the top pad; freed, it stays as the free top (the trim threshold is far above).
        const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
        mallopt(M_TOP_PAD, static_cast<int>(kHugeRegion));
        const size_t probeSize = static_cast<size_t>(kMmapThreshold) / 2;
        void* const probe = std::malloc(probeSize);
        const auto grown = reinterpret_cast<uintptr_t>(sbrk(0));
        // Another allocator, or a heap that could not grow and took the block from elsewhere. The
        // block starts in what was the free top, below the old end.
        const auto at = reinterpret_cast<uintptr_t>(probe);
        const bool carved = probe && before != static_cast<uintptr_t>(-1) && grown >= before + kHugeRegion / 2 &&
                            at + probeSize <= grown && at + probeSize > before;
        std::free(probe);
        mallopt(M_TOP_PAD, kDefaultTopPad);
        if (!carved)
            return {};
        const uintptr_t begin = (before + kHugePage - 1) & ~(kHugePage - 1);
        const uintptr_t end = grown & ~(kHugePage - 1);
        if (end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) != 0)
            return {};
        hugeRange = {begin, end};
        return hugeRange;
    }

    HugePageRange HeapHugePageRange()
    {
        return hugeRange;
    }

    size_t PopulateHugePages(size_t bytes)
    {
        // A trim may have given the heap's free top back since the region was made.
        const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
        if (hugeRange.end == hugeRange.begin || top == static_cast<uintptr_t>(-1) || top <= hugeRange.begin)
            return 0;
        const uintptr_t end = std::min({hugeRange.end, top, hugeRange.begin + bytes});
        uintptr_t at = hugeRange.begin;
        for (; at < end; at += kPopulateStep)
        {
            const size_t length = std::min<uintptr_t>(kPopulateStep, end - at);
            if (madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0)
                break;
        }
        return std::min(at, end) - hugeRange.begin;
    }

    bool ReturnFreedHeap()
    {
        return malloc_trim(0) != 0;
    }

    long PageFaults()
    {
        rusage usage = {};
        if (getrusage(RUSAGE_SELF, &usage) != 0)
            return 0;
        return usage.ru_minflt + usage.ru_majflt;
    }

    size_t CHeapBytesInUse()
    {
#if MAHJONGG_ADDRESS_SANITIZER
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
