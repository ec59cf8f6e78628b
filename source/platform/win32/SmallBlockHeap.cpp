#include "platform/win32/SmallBlockHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace Platform
{
    namespace SmallBlockHeap
    {
        namespace
        {
            constexpr size_t classCount = largestBlock / granule;
            // Each chunk of address space serves one size class.
            constexpr unsigned chunkShift = 16;
            constexpr size_t chunkBytes = size_t(1) << chunkShift;
            // Address space is only reserved: pages are backed once a block on them is first
            // used. The largest reservation the system grants is taken.
            constexpr size_t reservations[] = {size_t(64) << 30, size_t(16) << 30, size_t(4) << 30, size_t(1) << 30};
            // What one thread keeps of the blocks it freed before it hands them all to the other
            // threads. A start-up's worth of loaded documents stays well below it.
            constexpr size_t threadCacheBytes = size_t(256) << 20;

            constexpr size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / granule; }
            constexpr size_t SizeOfClass(size_t sizeClass) { return (sizeClass + 1) * granule; }

            void*& NextOf(void* block) { return *static_cast<void**>(block); }

            // The reserved address space: first a byte per chunk naming its class (one more than
            // its index, 0 for a chunk not handed out yet), then the chunks.
            struct Region
            {
                std::atomic<uintptr_t> base{0};
                std::atomic<size_t> size{0};
                std::atomic<size_t> nextChunk{0};
                uint8_t* classes = nullptr;
                std::once_flag reserved;
            };
            Region region;

            void Reserve()
            {
                for (const size_t bytes : reservations)
                {
                    void* const space = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
                    if (space == MAP_FAILED)
                        continue;
                    // Chunks start on a chunk boundary, so a block finds its chunk by its address.
                    const uintptr_t start = reinterpret_cast<uintptr_t>(space);
                    const uintptr_t aligned = (start + chunkBytes - 1) & ~(chunkBytes - 1);
                    const size_t usable = (bytes - (aligned - start)) & ~(chunkBytes - 1);
                    const size_t chunks = usable >> chunkShift;
                    const size_t tableBytes = (chunks + chunkBytes - 1) & ~(chunkBytes - 1);
                    region.classes = reinterpret_cast<uint8_t*>(aligned);
                    region.nextChunk.store(tableBytes, std::memory_order_relaxed);
                    region.size.store(usable, std::memory_order_relaxed);
                    region.base.store(aligned, std::memory_order_release);
                    return;
                }
            }

            // A chunk for sizeClass, or null when the reserved space is used up.
            char* NewChunk(size_t sizeClass)
            {
                std::call_once(region.reserved, Reserve);
                const size_t size = region.size.load(std::memory_order_relaxed);
                if (size == 0 || region.nextChunk.load(std::memory_order_relaxed) >= size)
                    return nullptr;
                const size_t offset = region.nextChunk.fetch_add(chunkBytes, std::memory_order_relaxed);
                if (offset >= size)
                    return nullptr;
                region.classes[offset >> chunkShift] = static_cast<uint8_t>(sizeClass + 1);
                return reinterpret_cast<char*>(region.base.load(std::memory_order_relaxed) + offset);
            }

            // A stack of block addresses in memory of its own, mapped from the system so that it
            // never asks the heap it serves. Freed blocks are kept as addresses rather than linked
            // through themselves: a freed block is then never touched until it is handed out
            // again, and the blocks about to be handed out are known early enough to be fetched
            // into the cache before they are used.
            struct Stack
            {
                void** slots;
                size_t count;
                size_t capacity;

                // Room for count + more addresses; false when the system has no more memory.
                bool Reserve(size_t more)
                {
                    if (count + more <= capacity)
                        return true;
                    size_t wanted = capacity == 0 ? 512 : capacity;
                    while (wanted < count + more)
                        wanted *= 2;
                    void* grown =
                        capacity == 0
                            ? mmap(nullptr, wanted * sizeof(void*), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                            : mremap(slots, capacity * sizeof(void*), wanted * sizeof(void*), MREMAP_MAYMOVE);
                    if (grown == MAP_FAILED)
                        return false;
                    slots = static_cast<void**>(grown);
                    capacity = wanted;
                    return true;
                }

                // Moves every address of from onto this stack; false, nothing moved, without room.
                bool TakeAll(Stack& from)
                {
                    if (from.count == 0)
                        return true;
                    if (!Reserve(from.count))
                        return false;
                    std::memcpy(slots + count, from.slots, from.count * sizeof(void*));
                    count += from.count;
                    from.count = 0;
                    return true;
                }

                void Release()
                {
                    if (capacity != 0)
                        munmap(slots, capacity * sizeof(void*));
                    slots = nullptr;
                    count = capacity = 0;
                }
            };

            // Freed blocks of one class that no thread holds, and the unused end of a chunk that
            // an ending thread left. Blocks that found no room on the stack (the system was out of
            // memory) are linked through themselves instead.
            struct Shared
            {
                std::mutex lock;
                Stack stack{};
                void* overflow = nullptr;
                size_t overflowCount = 0;
                char* bump = nullptr;
                char* bumpEnd = nullptr;

                void Put(void* block)
                {
                    if (stack.Reserve(1))
                    {
                        stack.slots[stack.count++] = block;
                        return;
                    }
                    NextOf(block) = overflow;
                    overflow = block;
                    ++overflowCount;
                }

                void* Take()
                {
                    if (stack.count != 0)
                        return stack.slots[--stack.count];
                    void* const block = overflow;
                    if (block)
                    {
                        overflow = NextOf(block);
                        --overflowCount;
                    }
                    return block;
                }

                void PutAll(Stack& from)
                {
                    if (stack.TakeAll(from))
                        return;
                    while (from.count != 0)
                        Put(from.slots[--from.count]);
                }
            };
            Shared shared[classCount];

            struct FreeList
            {
                Stack freed;
                // Blocks not handed out yet, at the end of this thread's current chunk.
                char* bump;
                char* bumpEnd;
            };

            enum ThreadState : int
            {
                FRESH,
                CACHING,
                ENDED
            };

            // Plain data, so that it is usable from the thread's first allocation to its very
            // last free, after its other thread-local objects are gone.
            struct ThreadCache
            {
                FreeList lists[classCount];
                size_t cachedBytes;
                // 0 until the thread caches, and again once it ended: every free then goes to the
                // slow path.
                size_t limit;
                ThreadState state;
            };
            thread_local ThreadCache cache;

            // Hands every cached block to the other threads.
            void ReturnCache()
            {
                for (size_t sizeClass = 0; sizeClass < classCount; ++sizeClass)
                {
                    FreeList& list = cache.lists[sizeClass];
                    if (list.freed.count == 0)
                        continue;
                    const std::lock_guard<std::mutex> guard(shared[sizeClass].lock);
                    shared[sizeClass].PutAll(list.freed);
                }
                cache.cachedBytes = 0;
            }

            // Runs when the thread ends; its blocks are then anyone's.
            struct ThreadEnd
            {
                ~ThreadEnd()
                {
                    ReturnCache();
                    for (size_t sizeClass = 0; sizeClass < classCount; ++sizeClass)
                    {
                        FreeList& list = cache.lists[sizeClass];
                        list.freed.Release();
                        Shared& pool = shared[sizeClass];
                        const std::lock_guard<std::mutex> guard(pool.lock);
                        if (list.bump != list.bumpEnd && pool.bump == pool.bumpEnd)
                        {
                            pool.bump = list.bump;
                            pool.bumpEnd = list.bumpEnd;
                        }
                        list.bump = list.bumpEnd = nullptr;
                    }
                    cache.limit = 0;
                    cache.state = ENDED;
                }
            };

            void StartCaching()
            {
                // Registering the end of the thread allocates with malloc, never with operator new.
                static thread_local ThreadEnd end;
                (void)&end;
                cache.state = CACHING;
                cache.limit = threadCacheBytes;
            }

            void SharedFree(void* block, size_t sizeClass)
            {
                Shared& pool = shared[sizeClass];
                const std::lock_guard<std::mutex> guard(pool.lock);
                pool.Put(block);
            }

            __attribute__((noinline)) void* AllocateSlow(size_t sizeClass)
            {
                const size_t size = SizeOfClass(sizeClass);
                if (cache.state == FRESH)
                    StartCaching();
                FreeList& list = cache.lists[sizeClass];
                Shared& pool = shared[sizeClass];
                {
                    const std::lock_guard<std::mutex> guard(pool.lock);
                    // All of them, when there is room: they are there because nobody else needed
                    // them.
                    if (cache.state != ENDED && pool.stack.count != 0)
                    {
                        const size_t taken = pool.stack.count;
                        if (list.freed.TakeAll(pool.stack))
                        {
                            cache.cachedBytes += taken * size;
                            void* const block = list.freed.slots[--list.freed.count];
                            cache.cachedBytes -= size;
                            return block;
                        }
                    }
                    if (void* const block = pool.Take())
                        return block;
                    if (pool.bump != pool.bumpEnd)
                    {
                        char* const block = pool.bump;
                        pool.bump += size;
                        return block;
                    }
                }
                char* const chunk = NewChunk(sizeClass);
                if (!chunk)
                    return nullptr;
                char* const end = chunk + chunkBytes - chunkBytes % size;
                if (cache.state == ENDED)
                {
                    // A thread past its end keeps nothing; the rest of the chunk is for others.
                    const std::lock_guard<std::mutex> guard(pool.lock);
                    if (pool.bump == pool.bumpEnd)
                    {
                        pool.bump = chunk + size;
                        pool.bumpEnd = end;
                    }
                    return chunk;
                }
                list.bump = chunk + size;
                list.bumpEnd = end;
                return chunk;
            }

            __attribute__((noinline)) void FreeSlow(void* block, size_t sizeClass)
            {
                if (cache.state == FRESH)
                    StartCaching();
                FreeList& list = cache.lists[sizeClass];
                if (cache.state == CACHING && cache.cachedBytes + SizeOfClass(sizeClass) <= cache.limit &&
                    list.freed.Reserve(1))
                {
                    list.freed.slots[list.freed.count++] = block;
                    cache.cachedBytes += SizeOfClass(sizeClass);
                    return;
                }
                // Past the thread's end, over its limit or out of room for addresses: everything
                // goes to the other threads, this block included.
                if (cache.state == CACHING)
                    ReturnCache();
                SharedFree(block, sizeClass);
            }

            inline bool InRegion(const void* block, uintptr_t& offset)
            {
                offset = reinterpret_cast<uintptr_t>(block) - region.base.load(std::memory_order_relaxed);
                return offset < region.size.load(std::memory_order_relaxed);
            }

            // How far ahead of its use a freed block is fetched.
            constexpr size_t prefetchDistance = 8;

            // A block from the thread's cache or its current chunk, or null: the path taken for
            // nearly every allocation, kept free of calls so that it needs no stack frame.
            inline void* AllocateFast(size_t size)
            {
                if (size > largestBlock) [[unlikely]]
                    return nullptr;
                const size_t sizeClass = ClassOf(size);
                FreeList& list = cache.lists[sizeClass];
                const size_t blockSize = SizeOfClass(sizeClass);
                if (list.freed.count != 0)
                {
                    void** const top = list.freed.slots + --list.freed.count;
                    if (list.freed.count >= prefetchDistance)
                        __builtin_prefetch(top[-static_cast<ptrdiff_t>(prefetchDistance)], 1);
                    cache.cachedBytes -= blockSize;
                    return *top;
                }
                if (list.bump != list.bumpEnd)
                {
                    char* const block = list.bump;
                    list.bump += blockSize;
                    return block;
                }
                return nullptr;
            }

            __attribute__((noinline)) void* AllocateElsewhere(size_t size)
            {
                if (size <= largestBlock)
                {
                    if (void* const block = AllocateSlow(ClassOf(size)))
                        return block;
                }
                return std::malloc(size == 0 ? 1 : size);
            }

            inline void FreeClass(void* block, size_t sizeClass)
            {
                const size_t size = SizeOfClass(sizeClass);
                FreeList& list = cache.lists[sizeClass];
                if (cache.cachedBytes + size > cache.limit || list.freed.count == list.freed.capacity)
                {
                    FreeSlow(block, sizeClass);
                    return;
                }
                list.freed.slots[list.freed.count++] = block;
                cache.cachedBytes += size;
            }
        }

        void* Allocate(size_t size) noexcept
        {
            if (void* const block = AllocateFast(size)) [[likely]]
                return block;
            return AllocateElsewhere(size);
        }

        void Free(void* block) noexcept
        {
            uintptr_t offset;
            if (!InRegion(block, offset))
            {
                std::free(block);
                return;
            }
            FreeClass(block, region.classes[offset >> chunkShift] - 1u);
        }

        void Free(void* block, size_t) noexcept
        {
            // A block's chunk tells its class; the size the caller knows adds nothing.
            Free(block);
        }

        bool Owns(const void* block) noexcept
        {
            uintptr_t offset;
            return InRegion(block, offset);
        }

        size_t BlockSize(const void* block) noexcept
        {
            uintptr_t offset;
            if (!InRegion(block, offset))
                return 0;
            return SizeOfClass(region.classes[offset >> chunkShift] - 1u);
        }

        size_t SharedFreeBlocks(size_t size) noexcept
        {
            if (size > largestBlock)
                return 0;
            Shared& pool = shared[ClassOf(size)];
            const std::lock_guard<std::mutex> guard(pool.lock);
            return pool.stack.count + pool.overflowCount;
        }

        bool Available() noexcept
        {
            std::call_once(region.reserved, Reserve);
            return region.size.load(std::memory_order_relaxed) != 0;
        }

        bool ServesOperatorNew() noexcept
        {
#if defined(MAHJONGG_WITH_SMALL_BLOCK_HEAP)
            return Available();
#else
            return false;
#endif
        }
    }
}

#if defined(MAHJONGG_WITH_SMALL_BLOCK_HEAP)
namespace
{
    __attribute__((noinline)) void* AllocateOrThrow(std::size_t size)
    {
        for (;;)
        {
            if (void* const block = Platform::SmallBlockHeap::Allocate(size))
                return block;
            const std::new_handler handler = std::get_new_handler();
            if (!handler)
                throw std::bad_alloc();
            handler();
        }
    }

    void* AllocateOrNull(std::size_t size) noexcept
    {
        try
        {
            return AllocateOrThrow(size);
        }
        catch (...)
        {
            return nullptr;
        }
    }
}

void* operator new(std::size_t size)
{
    if (void* const block = Platform::SmallBlockHeap::AllocateFast(size)) [[likely]]
        return block;
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    if (void* const block = Platform::SmallBlockHeap::AllocateFast(size)) [[likely]]
        return block;
    return AllocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size);
}

void operator delete(void* block) noexcept
{
    Platform::SmallBlockHeap::Free(block);
}

void operator delete[](void* block) noexcept
{
    Platform::SmallBlockHeap::Free(block);
}

void operator delete(void* block, std::size_t size) noexcept
{
    Platform::SmallBlockHeap::Free(block, size);
}

void operator delete[](void* block, std::size_t size) noexcept
{
    Platform::SmallBlockHeap::Free(block, size);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    Platform::SmallBlockHeap::Free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    Platform::SmallBlockHeap::Free(block);
}
#endif
