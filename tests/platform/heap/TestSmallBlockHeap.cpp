/*
 * Tests a heap that serves small blocks in size classes from reserved address space and passes
 * larger requests to the system heap. A freed block first stays in a cache of the freeing thread;
 * it moves to a shared pool when the cache passes its limit or the thread ends. The tests follow
 * blocks along this path by their addresses and by the counters in HeapStatistics. They build
 * heaps of their own from TestOptions, except the two on operator new and delete, which use the
 * program's heap and skip where the build does not serve them from it.
 */
#include "platform/heap/HeapSetup.h"
#include "platform/heap/SmallBlockHeap.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <sys/mman.h>

using Platform::HeapStatistics;
using Platform::SmallBlockHeap;

namespace
{
    // Small enough to reserve many times over in one run, large enough for every test.
    SmallBlockHeap::Options TestOptions()
    {
        SmallBlockHeap::Options options;
        options.largestReservation = size_t(256) << 20;
        return options;
    }

    bool Aligned(const void* block)
    {
        return reinterpret_cast<uintptr_t>(block) % SmallBlockHeap::granule == 0;
    }
}

TEST(SmallBlockHeap, BlocksHaveTheirClassSizeAndLargeOnesComeFromTheSystemHeap)
{
    SmallBlockHeap heap(TestOptions());
    ASSERT_TRUE(heap.Available());
    struct Case
    {
        size_t size;
        size_t blockSize;
    };
    // Requests round up to the block size, 17 to 32 and 120 to 128, and a request for 0 bytes
    // still gets a block of 16. From 513 on the system heap serves, which shows as a block size of
    // 0.
    const Case cases[] = {{0, 16},    {1, 16},    {16, 16},   {17, 32}, {120, 128},
                          {176, 176}, {511, 512}, {512, 512}, {513, 0}, {4096, 0}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* const block = heap.Allocate(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_TRUE(Aligned(block)) << c.size;
        EXPECT_EQ(heap.Owns(block), c.blockSize != 0) << c.size;
        EXPECT_EQ(heap.BlockSize(block), c.blockSize) << c.size;
        // The whole block is usable.
        std::memset(block, 0xA5, c.size);
        blocks.push_back(block);
    }
    // A set drops equal pointers, so equal counts mean that no two blocks held at once share an
    // address.
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
    for (void* block : blocks)
        heap.Free(block);

    // Null is ignored and a block of the C library's heap goes back there.
    heap.Free(nullptr);
    // 40 bytes would fit a small class, so Free has to tell the owner by the address. That holds
    // for the overload with a size too, where the size alone would point to the wrong heap.
    heap.Free(std::malloc(40));
    heap.Free(std::malloc(40), 40);
}

TEST(SmallBlockHeap, AFreedBlockIsTheNextOneOfItsSizeOnTheSameThread)
{
    SmallBlockHeap heap(TestOptions());
    void* const first = heap.Allocate(200);
    void* const second = heap.Allocate(200);
    // Freed once with and once without its size: both ways must lead to the same list. The
    // requests for 200, 193 and 208 bytes all fall into the class of 208, and the block freed last
    // comes back first.
    heap.Free(first, 200);
    heap.Free(second);
    EXPECT_EQ(heap.Allocate(193), second);
    EXPECT_EQ(heap.Allocate(208), first);
    heap.Free(first);
    heap.Free(second);
}

TEST(SmallBlockHeap, CountersFollowBlocksInUseCachedAndShared)
{
    SmallBlockHeap heap(TestOptions());
    EXPECT_EQ(heap.Statistics().reservedBytes, 0u) << "reserved before the first block";

    constexpr size_t count = 100;
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i)
        blocks.push_back(heap.Allocate(40)); // 48-byte blocks
    // Above the largest small block, so it must not appear in any of the counts below.
    void* const large = heap.Allocate(2000);

    HeapStatistics held = heap.Statistics();
    EXPECT_EQ(held.blocksInUse, count);
    EXPECT_EQ(held.bytesInUse, count * 48);
    // Blocks of a chunk that were never handed out do not count as cached.
    EXPECT_EQ(held.threadCachedBlocks, 0u);
    EXPECT_EQ(held.reservedBytes, size_t(256) << 20);
    EXPECT_GE(held.chunkBytes, count * 48);
    EXPECT_EQ(held.threads, 1u);

    // Half of the blocks, 50 of 48 bytes, move from in use to this thread's cache, which makes
    // 2400 bytes.
    for (size_t i = 0; i < count / 2; ++i)
        heap.Free(blocks[i]);
    heap.Free(large);
    const HeapStatistics half = heap.Statistics();
    EXPECT_EQ(half.blocksInUse, count / 2);
    EXPECT_EQ(half.bytesInUse, count / 2 * 48);
    EXPECT_EQ(half.threadCachedBlocks, count / 2);
    EXPECT_EQ(half.threadCachedBytes, count / 2 * 48);

    // Blocks freed by another thread stay with it until it ends, then go to the shared pool.
    std::thread([&] {
        for (size_t i = count / 2; i < count; ++i)
            heap.Free(blocks[i]);
        // Taken while the thread still runs, as its cache is handed over when it ends. The
        // counters cover all threads: 50 blocks cached here and 50 still cached by the main
        // thread.
        const HeapStatistics there = heap.Statistics();
        EXPECT_EQ(there.blocksInUse, 0u);
        EXPECT_EQ(there.threadCachedBlocks, count);
        EXPECT_EQ(there.threads, 2u);
    }).join();
    // By the time the join returns, the other thread's 50 blocks must be in the shared pool and
    // the thread itself no longer counted.
    const HeapStatistics after = heap.Statistics();
    EXPECT_EQ(after.blocksInUse, 0u);
    EXPECT_EQ(after.bytesInUse, 0u);
    EXPECT_EQ(after.threadCachedBlocks, count / 2);
    EXPECT_EQ(after.sharedBlocks, count / 2);
    EXPECT_EQ(after.sharedBytes, count / 2 * 48);
    EXPECT_EQ(after.threads, 1u);
}

TEST(SmallBlockHeap, AThreadAboveItsCacheLimitHandsItsBlocksToTheSharedPool)
{
    // 1000 blocks of 64 bytes are 64000 bytes: far above the limit of 4096, so that case
    // overflows, and below 1 MiB, so the other does not. They also fit into one chunk of 65536
    // bytes.
    constexpr size_t count = 1000;
    constexpr size_t size = 64;
    struct Case
    {
        size_t limit;
        bool overflows;
    };
    for (const Case c : {Case{4096, true}, Case{1 << 20, false}})
    {
        SmallBlockHeap::Options options = TestOptions();
        options.threadCacheBytes = c.limit;
        SmallBlockHeap heap(options);
        // A thread of its own starts with an empty cache, and its end hands over whatever it still
        // holds.
        std::thread([&] {
            std::vector<void*> blocks;
            for (size_t i = 0; i < count; ++i)
                blocks.push_back(heap.Allocate(size));
            for (void* block : blocks)
                heap.Free(block);
            const HeapStatistics freed = heap.Statistics();
            EXPECT_LE(freed.threadCachedBytes, c.limit) << c.limit;
            // No block may get lost between the cache and the pool, whichever way the limit splits
            // them.
            EXPECT_EQ(freed.threadCachedBlocks + freed.sharedBlocks, count) << c.limit;
            EXPECT_EQ(freed.sharedBlocks != 0, c.overflows) << c.limit;
        }).join();

        // This thread, out of blocks of that size, takes up what the other one left.
        std::set<void*> taken;
        for (size_t i = 0; i < count; ++i)
            taken.insert(heap.Allocate(size));
        EXPECT_EQ(taken.size(), count);
        // The chunk has room for 1024 such blocks, so only 24 were left uncarved. Another 1000 can
        // fit without a second chunk only if the freed ones are used again.
        EXPECT_EQ(heap.Statistics().chunkBytes, size_t(64) << 10) << "carved a new chunk instead of reusing";
        for (void* block : taken)
            heap.Free(block);
    }
}

// Threads allocate, fill and hand blocks to each other to check and free; a block handed out
// twice at once would show as a broken fill.
TEST(SmallBlockHeap, BlocksPassedBetweenThreadsStayIntact)
{
    SmallBlockHeap::Options options = TestOptions();
    // Small enough that the threads go through the shared pools often.
    options.threadCacheBytes = 16 << 10;
    SmallBlockHeap heap(options);
    constexpr int threads = 4;
    constexpr int rounds = 20000;
    struct Mailbox
    {
        std::mutex lock;
        std::deque<std::pair<unsigned char*, size_t>> blocks;
    };
    // Sized once and never grown: a mutex can be neither moved nor copied, and the workers keep
    // using these elements by reference.
    std::vector<Mailbox> boxes(threads);
    std::atomic<int> broken{0};
    std::atomic<int> done{0};

    // Byte i must hold size + i modulo 256, so the pattern depends on the block's size and a
    // second writer is likely to break it. A broken block counts once. The block is freed by the
    // thread that checks it, which is often not the one that allocated it.
    const auto check = [&](unsigned char* block, size_t size) {
        for (size_t i = 0; i < size; ++i)
        {
            if (block[i] != static_cast<unsigned char>(size + i))
            {
                ++broken;
                break;
            }
        }
        heap.Free(block);
    };
    // Takes the whole queue under the lock and checks it outside, so the neighbour can go on
    // posting meanwhile.
    const auto drain = [&](Mailbox& box) {
        std::deque<std::pair<unsigned char*, size_t>> mine;
        {
            const std::lock_guard<std::mutex> guard(box.lock);
            mine.swap(box.blocks);
        }
        for (const auto& [block, size] : mine)
            check(block, size);
    };

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        // The index is captured by value because the loop changes it while the worker already
        // runs.
        workers.emplace_back([&, t] {
            // Fixed seeds repeat each worker's sizes and choices from run to run; only the
            // interleaving of the threads varies.
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<std::pair<unsigned char*, size_t>> kept;
            for (int round = 0; round < rounds; ++round)
            {
                // Runs from 1 to the largest small block, so every request is one for the size
                // classes.
                const size_t size = 1 + random() % SmallBlockHeap::largestBlock;
                auto* const block = static_cast<unsigned char*>(heap.Allocate(size));
                for (size_t i = 0; i < size; ++i)
                    block[i] = static_cast<unsigned char>(size + i);
                if (random() % 2 == 0)
                {
                    // The workers form a ring: the last one, 3, posts to box 0.
                    Mailbox& next = boxes[(t + 1) % threads];
                    const std::lock_guard<std::mutex> guard(next.lock);
                    next.blocks.emplace_back(block, size);
                }
                else
                {
                    kept.emplace_back(block, size);
                }
                // Sizes average about 256 bytes, so the 65 blocks freed here come to roughly 16
                // KiB, about the cache limit, and such bursts push blocks into the shared pools.
                if (kept.size() > 64)
                {
                    for (const auto& [keptBlock, keptSize] : kept)
                        check(keptBlock, keptSize);
                    kept.clear();
                }
                if (round % 128 == 0)
                    drain(boxes[t]);
            }
            for (const auto& [keptBlock, keptSize] : kept)
                check(keptBlock, keptSize);
            ++done;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // A worker can finish before its neighbour posts for the last time. What is left is checked
    // and freed here, or the count of blocks in use would not reach 0.
    for (Mailbox& box : boxes)
        drain(box);
    EXPECT_EQ(done.load(), threads);
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(heap.Statistics().blocksInUse, 0u);
}

TEST(SmallBlockHeap, WithoutItsAddressSpaceEveryBlockComesFromTheSystemHeap)
{
    struct Case
    {
        const char* name;
        void* (*reserve)(size_t);
        size_t reserved;
    };
    // The options ask for 256 MiB. The first function refuses everything; the second grants at
    // most 64 MiB, so the heap has to come back with smaller requests and must end at exactly 64
    // MiB.
    const Case cases[] = {
        {"refused", [](size_t) -> void* { return nullptr; }, 0},
        {"only a smaller range granted",
         [](size_t bytes) -> void* {
             if (bytes > (size_t(64) << 20))
                 return nullptr;
             void* const space =
                 mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
             return space == MAP_FAILED ? nullptr : space;
         },
         size_t(64) << 20},
    };
    for (const Case& c : cases)
    {
        SmallBlockHeap::Options options = TestOptions();
        options.reserve = c.reserve;
        SmallBlockHeap heap(options);
        EXPECT_EQ(heap.Available(), c.reserved != 0) << c.name;

        std::vector<void*> blocks;
        // An empty request, a small one, the largest small one and the first size above it. All
        // must be served in both cases; only the owner differs.
        for (const size_t size : {0, 24, 512, 513})
        {
            void* const block = heap.Allocate(size);
            ASSERT_NE(block, nullptr) << c.name << ' ' << size;
            EXPECT_TRUE(Aligned(block)) << c.name << ' ' << size;
            EXPECT_EQ(heap.Owns(block), c.reserved != 0 && size <= SmallBlockHeap::largestBlock)
                << c.name << ' ' << size;
            std::memset(block, 0x5A, size);
            blocks.push_back(block);
        }
        EXPECT_EQ(heap.Statistics().reservedBytes, c.reserved) << c.name;
        for (void* block : blocks)
            heap.Free(block);
        EXPECT_EQ(heap.Statistics().blocksInUse, 0u) << c.name;
    }
}

TEST(SmallBlockHeapDeathTest, ACheckedHeapAbortsOnMisuseInsteadOfHandingABlockOutTwice)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // plain fork, which is unreliable once a process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        // The pointer to free a second time, given a block handed out and freed once, and one
        // in use.
        void* (*pointer)(void* freed, void* inUse);
        const char* message;
    };
    // Adding 16 stays on a granule but points inside a 48-byte block, so alignment alone cannot
    // expose it; adding 1 breaks the alignment. Adding 4096 lands beyond the two blocks this heap
    // has handed out.
    const Case cases[] = {
        {"twice", [](void* freed, void*) { return freed; }, "SmallBlockHeap: double free of block 0x"},
        {"into a block", [](void*, void* inUse) -> void* { return static_cast<char*>(inUse) + 16; },
         "SmallBlockHeap: free of a pointer the heap never handed out: 0x"},
        {"misaligned", [](void*, void* inUse) -> void* { return static_cast<char*>(inUse) + 1; },
         "SmallBlockHeap: free of a pointer the heap never handed out: 0x"},
        {"not carved yet", [](void*, void* inUse) -> void* { return static_cast<char*>(inUse) + 4096; },
         "SmallBlockHeap: free of a pointer the heap never handed out: 0x"},
    };
    for (const Case& c : cases)
    {
        // The heap is built inside the function, so it is the child process that creates it,
        // misuses it and aborts.
        const auto misuse = [&c] {
            SmallBlockHeap heap(TestOptions());
            void* const freed = heap.Allocate(48);
            void* const inUse = heap.Allocate(48);
            heap.Free(freed);
            heap.Free(c.pointer(freed, inUse));
        };
        EXPECT_DEATH(misuse(), c.message) << c.name;
    }

    // Unchecked, the same double free goes unnoticed: the check is what finds it.
    SmallBlockHeap::Options options = TestOptions();
    options.checked = false;
    SmallBlockHeap unchecked(options);
    void* const block = unchecked.Allocate(48);
    unchecked.Free(block);
    // Getting past this call is the whole check. Nothing is allocated from this heap afterwards,
    // as the block could then be handed out twice.
    unchecked.Free(block);
}

TEST(SmallBlockHeap, OperatorNewUsesTheProgramHeapWhereTheProgramIsBuiltWithIt)
{
    if (!SmallBlockHeap::ServesOperatorNew())
        GTEST_SKIP() << "operator new is the C library's in this build";
    SmallBlockHeap& program = SmallBlockHeap::Program();
    const auto block = std::make_unique<std::array<char, 100>>();
    EXPECT_TRUE(program.Owns(block.get()));
    // 100 bytes round up to 112, seven granules of 16.
    EXPECT_EQ(program.BlockSize(block.get()), 112u);
    const auto large = std::make_unique<std::array<char, 5000>>();
    EXPECT_FALSE(program.Owns(large.get()));

    // The counters the statistics overlay shows move with the program's own blocks.
    const size_t before = Platform::ProgramHeapStatistics().blocksInUse;
    std::vector<std::unique_ptr<std::string>> strings;
    for (int i = 0; i < 50; ++i)
        strings.push_back(std::make_unique<std::string>(40, 'x'));
    // Each round adds two blocks, the string object and its buffer, since 40 characters do not fit
    // inside the object. That makes 100; the vector's own storage may add to it, hence no exact
    // count.
    EXPECT_GE(Platform::ProgramHeapStatistics().blocksInUse, before + 100);

    // Every call of operator new counts, large blocks too: benchmarks read it to show that a
    // path allocates nothing.
    const int64_t calls = Platform::ThreadAllocations();
    auto one = std::make_unique<int>(1);
    auto many = std::make_unique<char[]>(5000);
    // One call for the int and one for the 5000 bytes, which count although the small classes do
    // not serve them.
    EXPECT_EQ(Platform::ThreadAllocations(), calls + 2);
}

TEST(SmallBlockHeapDeathTest, OperatorDeleteOfABlockTwiceAbortsWhereTheProgramHeapIsChecked)
{
    // Without the check the second delete would not abort, so the test only makes sense where the
    // program's heap both serves operator delete and is checked.
    if (!SmallBlockHeap::ServesOperatorNew() || !SmallBlockHeap::Program().Checked())
        GTEST_SKIP() << "operator delete is not the checked heap's in this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto deleteTwice = [] {
        auto* const block = new std::array<char, 24>();
        // Through a volatile pointer, so the compiler cannot see the second delete coming.
        std::array<char, 24>* volatile again = block;
        delete block;
        delete again;
    };
    EXPECT_DEATH(deleteTwice(), "SmallBlockHeap: double free of block 0x");
}
