#pragma once

#include <cstddef>

namespace Platform
{
    // What a small-block heap holds, for the statistics overlay. Counts are of small blocks only:
    // larger ones belong to the C library's heap. Threads update their own counters without
    // synchronising, so a reading taken while others allocate is approximate.
    struct HeapStatistics
    {
        // Handed out and not freed yet.
        size_t blocksInUse = 0;
        size_t bytesInUse = 0;
        // Address space reserved at start, and how much of it has been carved into chunks.
        size_t reservedBytes = 0;
        size_t chunkBytes = 0;
        // Freed, kept by the threads that freed them for their next allocations.
        size_t threadCachedBlocks = 0;
        size_t threadCachedBytes = 0;
        // Freed, in the pool that every thread takes from.
        size_t sharedBlocks = 0;
        size_t sharedBytes = 0;
        // Threads that keep a cache.
        size_t threads = 0;
    };

    // The heap's front end for small blocks, as the low-fragmentation heap is on Windows: blocks
    // of one size class are carved from chunks of address space reserved at start, and freed
    // blocks stay in the freeing thread's cache for its next allocations of that size. Documents
    // are made of hundreds of thousands of names, values, elements and attributes of a few dozen
    // bytes each; the system heap re-carves its pages for them after every document freed, which
    // costs more than reading the document's text.
    //
    // In a program built with it, the global operator new and delete go through Program(), so
    // every standard container and string uses it. Blocks that are not its own (larger ones, and
    // any when the address space could not be reserved) come from and go back to the C library's
    // heap.
    //
    // A checked heap marks each block as handed out or freed, and aborts with a message when a
    // block is freed twice or a pointer it never handed out comes back: either would otherwise
    // put a block on the free lists twice and hand it to two owners.
    class SmallBlockHeap
    {
    public:
        // Blocks up to this many bytes come from the small-block heap.
        static constexpr size_t largestBlock = 512;
        // Every block is aligned to this, as operator new promises.
        static constexpr size_t granule = 16;

        struct Options
        {
            // What one thread keeps of the blocks it freed before it hands them all to the
            // other threads. A start-up's worth of loaded documents stays well below the default.
            size_t threadCacheBytes = size_t(256) << 20;
            // The most address space asked for; smaller reservations are tried when it is
            // refused.
            size_t largestReservation = size_t(64) << 30;
            bool checked = true;
            // Maps bytes of address space, read-write and not yet backed, or returns null when
            // it cannot; the heap gives the space back with munmap. Null: mmap.
            void* (*reserve)(size_t bytes) = nullptr;
        };

        explicit SmallBlockHeap(const Options& options);
        // Every thread that used the heap, except the one destroying it, must have ended.
        ~SmallBlockHeap();
        SmallBlockHeap(const SmallBlockHeap&) = delete;
        SmallBlockHeap& operator=(const SmallBlockHeap&) = delete;

        // The heap of this program's operator new; never destroyed.
        static SmallBlockHeap& Program() noexcept;
        // Whether this program's operator new and delete go through Program().
        static bool ServesOperatorNew() noexcept;

        // At least size bytes; null when neither this heap nor the C library's has room. A size
        // above largestBlock always goes to the C library's heap.
        void* Allocate(size_t size) noexcept;
        // Takes blocks from Allocate or from the C library's malloc; null is ignored.
        void Free(void* block) noexcept;
        // The same, for a block allocated with this size.
        void Free(void* block, size_t size) noexcept;

        // Whether the block lies in this heap's reserved address space.
        bool Owns(const void* block) const noexcept;
        // The size of the class the block belongs to; 0 for a block that is not this heap's.
        size_t BlockSize(const void* block) const noexcept;
        // Whether the address space was reserved; without it every block comes from the C
        // library's heap.
        bool Available() noexcept;
        bool Checked() const noexcept;
        HeapStatistics Statistics() const noexcept;

        struct State;

    private:
        struct ProgramTag
        {
        };
        constexpr explicit SmallBlockHeap(ProgramTag) noexcept;

        State* state;
        bool ownsState;
    };
}
