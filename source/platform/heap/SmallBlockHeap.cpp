#include "platform/heap/SmallBlockHeap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#if !defined(MAHJONGG_HEAP_CHECKED)
#define MAHJONGG_HEAP_CHECKED 1
#endif

namespace Platform
{
    namespace
    {
        constexpr size_t kLargestBlock = SmallBlockHeap::largestBlock;
        constexpr size_t kGranule = SmallBlockHeap::granule;
        constexpr unsigned kGranuleShift = 4;
        static_assert(size_t(1) << kGranuleShift == kGranule);
        constexpr size_t kClassCount = kLargestBlock / kGranule;
        // Each chunk of address space serves one size class.
        constexpr unsigned kChunkShift = 16;
        constexpr size_t kChunkBytes = size_t(1) << kChunkShift;
        // Below this a refused reservation is not retried smaller: the heap would run dry soon
        // after start-up, and the C library's heap serves as well.
        constexpr size_t kSmallestReservation = size_t(64) << 20;

        constexpr size_t ClassOf(size_t size)
        {
            return size == 0 ? 0 : (size - 1) / kGranule;
        }
        constexpr size_t SizeOfClass(size_t sizeClass)
        {
            return (sizeClass + 1) * kGranule;
        }

        void*& NextOf(void* block)
        {
            return *static_cast<void**>(block);
        }

        // What a checked heap knows of the block starting at a granule.
        enum Mark : uint8_t
        {
            NEVER_HANDED_OUT = 0,
            IN_USE = 1,
            FREED = 2
        };

        // A count that one thread changes and any thread reads: no read-modify-write is needed,
        // so it costs what a plain variable costs.
        struct Counter
        {
            std::atomic<size_t> value{0};

            size_t Get() const { return value.load(std::memory_order_relaxed); }
            void Set(size_t to) { value.store(to, std::memory_order_relaxed); }
            void Add(size_t amount) { Set(Get() + amount); }
            void Subtract(size_t amount) { Set(Get() - amount); }
        };

        // A stack of block addresses in memory of its own, mapped from the system so that it
        // never asks the heap it serves. Freed blocks are kept as addresses rather than linked
        // through themselves: a freed block is then never touched until it is handed out
        // again, and the blocks about to be handed out are known early enough to be fetched
        // into the cache before they are used.
        struct Stack
        {
            void** slots = nullptr;
            size_t count = 0;
            size_t capacity = 0;

            // Room for count + more addresses; false when the system has no more memory.
            bool Reserve(size_t more)
            {
                if (count + more <= capacity)
                    return true;
                size_t wanted = capacity == 0 ? 512 : capacity;
                while (wanted < count + more)
                    wanted *= 2;
                void* grown = capacity == 0
                                  ? mmap(nullptr, wanted * sizeof(void*), PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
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

        struct FreeList
        {
            Stack freed{};
            // Blocks not handed out yet, at the end of this thread's current chunk.
            char* bump = nullptr;
            char* bumpEnd = nullptr;
        };

        enum ThreadState : int
        {
            FRESH,
            CACHING,
            ENDED
        };

        // Plain data with a constant initialiser, so that the program heap's is usable from the
        // thread's first allocation to its very last free, after its other thread-local objects
        // are gone.
        struct ThreadCache
        {
            FreeList lists[kClassCount]{};
            Counter cachedBytes;
            Counter cachedBlocks;
            // Blocks handed out from chunks for the first time: every block so carved is in use,
            // cached by a thread or in the shared pool.
            Counter carvedBlocks;
            Counter carvedBytes;
            // 0 until the thread caches, and again once it ended: every free then goes to the
            // slow path.
            size_t limit = 0;
            ThreadState state = FRESH;
            // Calls of operator new on this thread, read only by the thread itself.
            uint64_t allocations = 0;
            // The heap's list of caching threads, which statistics read.
            ThreadCache* previous = nullptr;
            ThreadCache* next = nullptr;

            constexpr ThreadCache() = default;
            constexpr explicit ThreadCache(ThreadState initial) : state(initial) {}
        };
    }

    struct SmallBlockHeap::State
    {
        const Options options;
        // The reserved address space: first, when checked, a byte per granule marking the block
        // that starts there; then a byte per chunk naming its class (one more than its index, 0
        // for a chunk not handed out yet); then the chunks.
        std::atomic<uintptr_t> base{0};
        std::atomic<size_t> size{0};
        std::atomic<size_t> nextChunk{0};
        size_t tableBytes = 0;
        uint8_t* classes = nullptr;
        void* mapping = nullptr;
        size_t mappingBytes = 0;
        std::once_flag reserved;

        Shared shared[kClassCount];

        std::mutex threadsLock;
        ThreadCache* threads = nullptr;
        size_t threadCount = 0;
        // Blocks carved by threads that ended, or past their end.
        std::atomic<size_t> retiredCarvedBlocks{0};
        std::atomic<size_t> retiredCarvedBytes{0};

        constexpr explicit State(const Options& given) : options(given) {}
    };

    namespace
    {
        using State = SmallBlockHeap::State;

        // The program heap lives from before the first allocation to after the last free, so
        // nothing about it may need constructing or destroying.
        static_assert(std::is_trivially_destructible_v<State>);
        static_assert(std::is_trivially_destructible_v<ThreadCache>);

        constexpr SmallBlockHeap::Options ProgramOptions()
        {
            SmallBlockHeap::Options options;
            options.checked = MAHJONGG_HEAP_CHECKED != 0;
            return options;
        }

        constinit State programState{ProgramOptions()};
        constinit thread_local ThreadCache programCache;

        void* ReserveFromSystem(size_t bytes)
        {
            void* const space =
                mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            return space == MAP_FAILED ? nullptr : space;
        }

        // Address space is only reserved: pages are backed once a block on them is first used.
        // The largest reservation granted is taken.
        void Reserve(State& heap)
        {
            void* (*const reserve)(size_t) = heap.options.reserve ? heap.options.reserve : ReserveFromSystem;
            const size_t smallest = std::min(heap.options.largestReservation, kSmallestReservation);
            for (size_t bytes = heap.options.largestReservation; bytes >= smallest && bytes > kChunkBytes; bytes /= 4)
            {
                void* const space = reserve(bytes);
                if (!space)
                    continue;
                // Chunks start on a chunk boundary, so a block finds its chunk by its address.
                const uintptr_t start = reinterpret_cast<uintptr_t>(space);
                const uintptr_t aligned = (start + kChunkBytes - 1) & ~(kChunkBytes - 1);
                const size_t usable = (bytes - (aligned - start)) & ~(kChunkBytes - 1);
                const size_t markBytes = heap.options.checked ? usable >> kGranuleShift : 0;
                const size_t classBytes = usable >> kChunkShift;
                heap.tableBytes = (markBytes + classBytes + kChunkBytes - 1) & ~(kChunkBytes - 1);
                heap.classes = reinterpret_cast<uint8_t*>(aligned + markBytes);
                heap.mapping = space;
                heap.mappingBytes = bytes;
                heap.nextChunk.store(heap.tableBytes, std::memory_order_relaxed);
                heap.size.store(usable, std::memory_order_relaxed);
                heap.base.store(aligned, std::memory_order_release);
                return;
            }
        }

        void EnsureReserved(State& heap)
        {
            std::call_once(heap.reserved, Reserve, std::ref(heap));
        }

        // A chunk for sizeClass, or null when the reserved space is used up.
        char* NewChunk(State& heap, size_t sizeClass)
        {
            EnsureReserved(heap);
            const size_t size = heap.size.load(std::memory_order_relaxed);
            if (size == 0 || heap.nextChunk.load(std::memory_order_relaxed) >= size)
                return nullptr;
            const size_t offset = heap.nextChunk.fetch_add(kChunkBytes, std::memory_order_relaxed);
            if (offset >= size)
                return nullptr;
            heap.classes[offset >> kChunkShift] = static_cast<uint8_t>(sizeClass + 1);
            return reinterpret_cast<char*>(heap.base.load(std::memory_order_relaxed) + offset);
        }

        inline bool InRegion(const State& heap, const void* block, uintptr_t& offset)
        {
            offset = reinterpret_cast<uintptr_t>(block) - heap.base.load(std::memory_order_relaxed);
            return offset < heap.size.load(std::memory_order_relaxed);
        }

        // The mark of the block at offset; the marks table starts the region. Blocks change
        // hands between threads, so the marks are atomic, but only their owner writes them.
        inline std::atomic_ref<uint8_t> MarkOf(const State& heap, uintptr_t offset)
        {
            uint8_t* const marks = reinterpret_cast<uint8_t*>(heap.base.load(std::memory_order_relaxed));
            return std::atomic_ref<uint8_t>(marks[offset >> kGranuleShift]);
        }

        inline void MarkInUse(const State& heap, const void* block)
        {
            const uintptr_t offset = reinterpret_cast<uintptr_t>(block) - heap.base.load(std::memory_order_relaxed);
            MarkOf(heap, offset).store(IN_USE, std::memory_order_relaxed);
        }

        [[noreturn]] __attribute__((noinline, cold)) void Misuse(const char* what, const void* block)
        {
            // Nothing here may allocate: the heap is the one that was misused.
            char text[128];
            const int length = std::snprintf(text, sizeof text, "SmallBlockHeap: %s%p\n", what, block);
            if (length > 0)
            {
                const ssize_t written =
                    ::write(STDERR_FILENO, text, std::min(static_cast<size_t>(length), sizeof text - 1));
                (void)written;
            }
            std::abort();
        }

        // Before a block goes back on a free list: one that is not in use there would be handed
        // out twice.
        inline void CheckFree(const State& heap, const void* block, uintptr_t offset)
        {
            if ((offset & (kGranule - 1)) != 0) [[unlikely]]
                Misuse("free of a pointer the heap never handed out: ", block);
            const std::atomic_ref<uint8_t> mark = MarkOf(heap, offset);
            const uint8_t was = mark.load(std::memory_order_relaxed);
            if (was != IN_USE) [[unlikely]]
                Misuse(was == FREED ? "double free of block " : "free of a pointer the heap never handed out: ", block);
            mark.store(FREED, std::memory_order_relaxed);
        }

        void Register(State& heap, ThreadCache& cache)
        {
            const std::lock_guard<std::mutex> guard(heap.threadsLock);
            cache.previous = nullptr;
            cache.next = heap.threads;
            if (heap.threads)
                heap.threads->previous = &cache;
            heap.threads = &cache;
            ++heap.threadCount;
        }

        void BeginCaching(State& heap, ThreadCache& cache)
        {
            Register(heap, cache);
            cache.state = CACHING;
            cache.limit = heap.options.threadCacheBytes;
        }

        void CountCarved(State& heap, ThreadCache& cache, size_t size)
        {
            if (cache.state == CACHING)
            {
                cache.carvedBlocks.Add(1);
                cache.carvedBytes.Add(size);
                return;
            }
            heap.retiredCarvedBlocks.fetch_add(1, std::memory_order_relaxed);
            heap.retiredCarvedBytes.fetch_add(size, std::memory_order_relaxed);
        }

        // Hands every cached block to the other threads.
        void ReturnCache(State& heap, ThreadCache& cache)
        {
            for (size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
            {
                FreeList& list = cache.lists[sizeClass];
                if (list.freed.count == 0)
                    continue;
                const std::lock_guard<std::mutex> guard(heap.shared[sizeClass].lock);
                heap.shared[sizeClass].PutAll(list.freed);
            }
            cache.cachedBytes.Set(0);
            cache.cachedBlocks.Set(0);
        }

        // The thread ends: its blocks, and what it has not carved of its chunks, are anyone's.
        void EndThread(State& heap, ThreadCache& cache)
        {
            if (cache.state != CACHING)
                return;
            ReturnCache(heap, cache);
            for (size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
            {
                FreeList& list = cache.lists[sizeClass];
                list.freed.Release();
                Shared& pool = heap.shared[sizeClass];
                const std::lock_guard<std::mutex> guard(pool.lock);
                if (list.bump != list.bumpEnd && pool.bump == pool.bumpEnd)
                {
                    pool.bump = list.bump;
                    pool.bumpEnd = list.bumpEnd;
                }
                list.bump = list.bumpEnd = nullptr;
            }
            {
                const std::lock_guard<std::mutex> guard(heap.threadsLock);
                heap.retiredCarvedBlocks.fetch_add(cache.carvedBlocks.Get(), std::memory_order_relaxed);
                heap.retiredCarvedBytes.fetch_add(cache.carvedBytes.Get(), std::memory_order_relaxed);
                cache.carvedBlocks.Set(0);
                cache.carvedBytes.Set(0);
                if (cache.previous)
                    cache.previous->next = cache.next;
                else
                    heap.threads = cache.next;
                if (cache.next)
                    cache.next->previous = cache.previous;
                cache.previous = cache.next = nullptr;
                --heap.threadCount;
            }
            cache.limit = 0;
            cache.state = ENDED;
        }

        // Runs when a thread that used the program heap ends.
        struct ProgramThreadEnd
        {
            ~ProgramThreadEnd() { EndThread(programState, programCache); }
        };

        // Only the program heap's cache starts fresh: the others begin caching when made.
        void StartProgramCaching()
        {
            // Registering the end of the thread allocates with malloc, never with operator new.
            static thread_local ProgramThreadEnd end;
            (void)&end;
            BeginCaching(programState, programCache);
        }

        // The caches this thread keeps for heaps other than the program's, which only tests
        // make; finding one is a short search.
        struct OtherCaches
        {
            std::vector<std::pair<State*, std::unique_ptr<ThreadCache>>> caches;

            ~OtherCaches();
        };
        thread_local OtherCaches otherCaches;
        // Set once otherCaches is gone: the thread then frees straight into the shared pools.
        constinit thread_local bool otherCachesGone = false;
        constinit thread_local ThreadCache endedCache{ENDED};

        OtherCaches::~OtherCaches()
        {
            for (auto& [heap, cache] : caches)
                EndThread(*heap, *cache);
            otherCachesGone = true;
        }

        ThreadCache& CacheOf(State& heap)
        {
            if (&heap == &programState)
                return programCache;
            if (otherCachesGone)
                return endedCache;
            for (auto& [owner, cache] : otherCaches.caches)
            {
                if (owner == &heap)
                    return *cache;
            }
            auto cache = std::make_unique<ThreadCache>();
            BeginCaching(heap, *cache);
            otherCaches.caches.emplace_back(&heap, std::move(cache));
            return *otherCaches.caches.back().second;
        }

        // The destroying thread's cache goes with its heap.
        void DropCache(State& heap)
        {
            if (otherCachesGone)
                return;
            auto& caches = otherCaches.caches;
            const auto found =
                std::find_if(caches.begin(), caches.end(), [&](const auto& entry) { return entry.first == &heap; });
            if (found == caches.end())
                return;
            EndThread(heap, *found->second);
            caches.erase(found);
        }

        void SharedFree(State& heap, void* block, size_t sizeClass)
        {
            Shared& pool = heap.shared[sizeClass];
            const std::lock_guard<std::mutex> guard(pool.lock);
            pool.Put(block);
        }

        __attribute__((noinline)) void* AllocateSlow(State& heap, ThreadCache& cache, size_t sizeClass)
        {
            const size_t size = SizeOfClass(sizeClass);
            if (cache.state == FRESH)
                StartProgramCaching();
            FreeList& list = cache.lists[sizeClass];
            Shared& pool = heap.shared[sizeClass];
            {
                const std::lock_guard<std::mutex> guard(pool.lock);
                // All of them, when there is room: they are there because nobody else needed
                // them.
                if (cache.state != ENDED && pool.stack.count != 0)
                {
                    const size_t taken = pool.stack.count;
                    if (list.freed.TakeAll(pool.stack))
                    {
                        cache.cachedBytes.Add((taken - 1) * size);
                        cache.cachedBlocks.Add(taken - 1);
                        return list.freed.slots[--list.freed.count];
                    }
                }
                if (void* const block = pool.Take())
                    return block;
                if (pool.bump != pool.bumpEnd)
                {
                    char* const block = pool.bump;
                    pool.bump += size;
                    CountCarved(heap, cache, size);
                    return block;
                }
            }
            char* const chunk = NewChunk(heap, sizeClass);
            if (!chunk)
                return nullptr;
            CountCarved(heap, cache, size);
            char* const end = chunk + kChunkBytes - kChunkBytes % size;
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

        __attribute__((noinline)) void FreeSlow(State& heap, ThreadCache& cache, void* block, size_t sizeClass)
        {
            if (cache.state == FRESH)
                StartProgramCaching();
            FreeList& list = cache.lists[sizeClass];
            const size_t size = SizeOfClass(sizeClass);
            if (cache.state == CACHING && cache.cachedBytes.Get() + size <= cache.limit && list.freed.Reserve(1))
            {
                list.freed.slots[list.freed.count++] = block;
                cache.cachedBytes.Add(size);
                cache.cachedBlocks.Add(1);
                return;
            }
            // Past the thread's end, over its limit or out of room for addresses: everything
            // goes to the other threads, this block included.
            if (cache.state == CACHING)
                ReturnCache(heap, cache);
            SharedFree(heap, block, sizeClass);
        }

        // How far ahead of its use a freed block is fetched.
        constexpr size_t kPrefetchDistance = 8;

        // A block from the thread's cache or its current chunk, or null: the path taken for
        // nearly every allocation, kept free of calls so that it needs no stack frame.
        template <bool checked>
        inline void* AllocateFast(State& heap, ThreadCache& cache, size_t size)
        {
            if (size > kLargestBlock) [[unlikely]]
                return nullptr;
            const size_t sizeClass = ClassOf(size);
            FreeList& list = cache.lists[sizeClass];
            const size_t blockSize = SizeOfClass(sizeClass);
            if (list.freed.count != 0)
            {
                void** const top = list.freed.slots + --list.freed.count;
                if (list.freed.count >= kPrefetchDistance)
                    __builtin_prefetch(top[-static_cast<ptrdiff_t>(kPrefetchDistance)], 1);
                cache.cachedBytes.Subtract(blockSize);
                cache.cachedBlocks.Subtract(1);
                if constexpr (checked)
                    MarkInUse(heap, *top);
                return *top;
            }
            if (list.bump != list.bumpEnd)
            {
                char* const block = list.bump;
                list.bump += blockSize;
                cache.carvedBlocks.Add(1);
                cache.carvedBytes.Add(blockSize);
                if constexpr (checked)
                    MarkInUse(heap, block);
                return block;
            }
            return nullptr;
        }

        template <bool checked>
        __attribute__((noinline)) void* AllocateElsewhere(State& heap, ThreadCache& cache, size_t size)
        {
            if (size <= kLargestBlock)
            {
                if (void* const block = AllocateSlow(heap, cache, ClassOf(size)))
                {
                    if constexpr (checked)
                        MarkInUse(heap, block);
                    return block;
                }
            }
            return std::malloc(size == 0 ? 1 : size);
        }

        template <bool checked>
        inline void* AllocateBlock(State& heap, ThreadCache& cache, size_t size)
        {
            if (void* const block = AllocateFast<checked>(heap, cache, size)) [[likely]]
                return block;
            return AllocateElsewhere<checked>(heap, cache, size);
        }

        template <bool checked>
        inline void FreeBlock(State& heap, ThreadCache& cache, void* block)
        {
            uintptr_t offset;
            if (!InRegion(heap, block, offset))
            {
                std::free(block);
                return;
            }
            if constexpr (checked)
                CheckFree(heap, block, offset);
            const size_t sizeClass = heap.classes[offset >> kChunkShift] - 1u;
            const size_t size = SizeOfClass(sizeClass);
            FreeList& list = cache.lists[sizeClass];
            if (cache.cachedBytes.Get() + size > cache.limit || list.freed.count == list.freed.capacity)
            {
                FreeSlow(heap, cache, block, sizeClass);
                return;
            }
            list.freed.slots[list.freed.count++] = block;
            cache.cachedBytes.Add(size);
            cache.cachedBlocks.Add(1);
        }
    }

    SmallBlockHeap::SmallBlockHeap(const Options& options) : state(new State(options)), ownsState(true)
    {
    }

    constexpr SmallBlockHeap::SmallBlockHeap(ProgramTag) noexcept : state(&programState), ownsState(false)
    {
    }

    SmallBlockHeap::~SmallBlockHeap()
    {
        if (!ownsState)
            return;
        DropCache(*state);
        for (Shared& pool : state->shared)
            pool.stack.Release();
        if (state->mapping)
            munmap(state->mapping, state->mappingBytes);
        delete state;
    }

    SmallBlockHeap& SmallBlockHeap::Program() noexcept
    {
        // Never destroyed: blocks are freed up to the very end of the process.
        static constinit SmallBlockHeap program{ProgramTag{}};
        return program;
    }

    bool SmallBlockHeap::ServesOperatorNew() noexcept
    {
#if defined(MAHJONGG_WITH_SMALL_BLOCK_HEAP)
        return Program().Available();
#else
        return false;
#endif
    }

    int64_t ThreadAllocations() noexcept
    {
#if defined(MAHJONGG_WITH_SMALL_BLOCK_HEAP)
        return static_cast<int64_t>(programCache.allocations);
#else
        return -1;
#endif
    }

    void* SmallBlockHeap::Allocate(size_t size) noexcept
    {
        ThreadCache& cache = CacheOf(*state);
        return state->options.checked ? AllocateBlock<true>(*state, cache, size)
                                      : AllocateBlock<false>(*state, cache, size);
    }

    void SmallBlockHeap::Free(void* block) noexcept
    {
        ThreadCache& cache = CacheOf(*state);
        if (state->options.checked)
            FreeBlock<true>(*state, cache, block);
        else
            FreeBlock<false>(*state, cache, block);
    }

    void SmallBlockHeap::Free(void* block, size_t) noexcept
    {
        // A block's chunk tells its class; the size the caller knows adds nothing.
        Free(block);
    }

    bool SmallBlockHeap::Owns(const void* block) const noexcept
    {
        uintptr_t offset;
        return InRegion(*state, block, offset);
    }

    size_t SmallBlockHeap::BlockSize(const void* block) const noexcept
    {
        uintptr_t offset;
        if (!InRegion(*state, block, offset))
            return 0;
        const uint8_t sizeClass = state->classes[offset >> kChunkShift];
        return sizeClass == 0 ? 0 : SizeOfClass(sizeClass - 1u);
    }

    bool SmallBlockHeap::Available() noexcept
    {
        EnsureReserved(*state);
        return state->size.load(std::memory_order_relaxed) != 0;
    }

    bool SmallBlockHeap::Checked() const noexcept
    {
        return state->options.checked;
    }

    HeapStatistics SmallBlockHeap::Statistics() const noexcept
    {
        HeapStatistics statistics;
        size_t carvedBlocks = state->retiredCarvedBlocks.load(std::memory_order_relaxed);
        size_t carvedBytes = state->retiredCarvedBytes.load(std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> guard(state->threadsLock);
            for (const ThreadCache* cache = state->threads; cache; cache = cache->next)
            {
                carvedBlocks += cache->carvedBlocks.Get();
                carvedBytes += cache->carvedBytes.Get();
                statistics.threadCachedBlocks += cache->cachedBlocks.Get();
                statistics.threadCachedBytes += cache->cachedBytes.Get();
            }
            statistics.threads = state->threadCount;
        }
        for (size_t sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
        {
            Shared& pool = state->shared[sizeClass];
            const std::lock_guard<std::mutex> guard(pool.lock);
            const size_t blocks = pool.stack.count + pool.overflowCount;
            statistics.sharedBlocks += blocks;
            statistics.sharedBytes += blocks * SizeOfClass(sizeClass);
        }
        // Threads count without waiting for each other, so a reading taken meanwhile may briefly
        // see a block both freed and cached.
        const auto inUse = [](size_t carved, size_t cached, size_t shared) {
            return carved > cached + shared ? carved - cached - shared : 0;
        };
        statistics.blocksInUse = inUse(carvedBlocks, statistics.threadCachedBlocks, statistics.sharedBlocks);
        statistics.bytesInUse = inUse(carvedBytes, statistics.threadCachedBytes, statistics.sharedBytes);
        if (state->base.load(std::memory_order_acquire) != 0)
        {
            statistics.reservedBytes = state->mappingBytes;
            statistics.chunkBytes = std::min(state->nextChunk.load(std::memory_order_relaxed),
                                             state->size.load(std::memory_order_relaxed)) -
                                    state->tableBytes;
        }
        return statistics;
    }
}

#if defined(MAHJONGG_WITH_SMALL_BLOCK_HEAP)
namespace
{
    using Platform::programCache;
    using Platform::programState;
    constexpr bool kProgramChecked = Platform::ProgramOptions().checked;

    __attribute__((noinline)) void* AllocateOrThrow(std::size_t size)
    {
        for (;;)
        {
            if (void* const block = Platform::AllocateBlock<kProgramChecked>(programState, programCache, size))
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

    inline void FreeOrIgnore(void* block) noexcept
    {
        Platform::FreeBlock<kProgramChecked>(programState, programCache, block);
    }
}

void* operator new(std::size_t size)
{
    ++programCache.allocations;
    if (void* const block = Platform::AllocateFast<kProgramChecked>(programState, programCache, size)) [[likely]]
        return block;
    return AllocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    ++programCache.allocations;
    if (void* const block = Platform::AllocateFast<kProgramChecked>(programState, programCache, size)) [[likely]]
        return block;
    return AllocateOrThrow(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++programCache.allocations;
    return AllocateOrNull(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++programCache.allocations;
    return AllocateOrNull(size);
}

// A block's chunk tells its class: the sized forms ignore the size they are given.
void operator delete(void* block) noexcept
{
    FreeOrIgnore(block);
}

void operator delete[](void* block) noexcept
{
    FreeOrIgnore(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    FreeOrIgnore(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    FreeOrIgnore(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    FreeOrIgnore(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    FreeOrIgnore(block);
}
#endif
