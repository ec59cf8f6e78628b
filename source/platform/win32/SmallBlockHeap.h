#pragma once

#include <cstddef>

namespace Platform
{
    // The heap's front end for small blocks, as the low-fragmentation heap is on Windows: blocks
    // of one size class are carved from chunks of address space reserved at start, and freed
    // blocks stay in the freeing thread's cache for its next allocations of that size. Documents
    // are made of hundreds of thousands of names, values, elements and attributes of a few dozen
    // bytes each; the system heap re-carves its pages for them after every document freed, which
    // costs more than reading the document's text.
    //
    // In a program built with it, the global operator new and delete go through here, so every
    // standard container and string uses it. Blocks that are not its own (larger ones, and any
    // when the address space could not be reserved) come from and go back to the C library's heap.
    namespace SmallBlockHeap
    {
        // Blocks up to this many bytes come from the small-block heap.
        constexpr size_t largestBlock = 512;
        // Every block is aligned to this, as operator new promises.
        constexpr size_t granule = 16;

        // At least size bytes; null when neither this heap nor the C library's has room. A size
        // above largestBlock always goes to the C library's heap.
        void* Allocate(size_t size) noexcept;
        // Takes blocks from Allocate or from the C library's malloc; null is ignored.
        void Free(void* block) noexcept;
        // The same, for a block allocated with this size.
        void Free(void* block, size_t size) noexcept;

        // Whether the block lies in this heap's reserved address space.
        bool Owns(const void* block) noexcept;
        // The size of the class the block belongs to; 0 for a block that is not this heap's.
        size_t BlockSize(const void* block) noexcept;
        // Blocks of the class for size that no thread holds: returned by threads that ended or
        // that held more than their share.
        size_t SharedFreeBlocks(size_t size) noexcept;
        // Whether the address space was reserved; without it every block comes from the C
        // library's heap.
        bool Available() noexcept;
        // Whether this program's operator new and delete go through here.
        bool ServesOperatorNew() noexcept;
    }
}
