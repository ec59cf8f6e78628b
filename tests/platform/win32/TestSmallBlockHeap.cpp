/*
 * Checks the small-block heap from outside: how requests round up to block sizes, which freed
 * block comes back first, what an ending thread leaves to the others, and whether blocks survive
 * being freed on another thread. The heap's state outlives each test, so every test frees the
 * blocks it takes, and the one that counts shared blocks measures against a starting value.
 * Addresses are gathered in sets to show that live blocks are distinct.
 */
#include "platform/win32/SmallBlockHeap.h"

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
#include <thread>
#include <vector>

namespace Heap = Platform::SmallBlockHeap;

namespace
{
    bool Aligned(const void* block)
    {
        return reinterpret_cast<uintptr_t>(block) % Heap::granule == 0;
    }
}

TEST(SmallBlockHeap, BlocksHaveTheirClassSizeAndLargeOnesComeFromTheSystemHeap)
{
    ASSERT_TRUE(Heap::Available());
    struct Case
    {
        size_t size;
        size_t blockSize;
    };
    // Sizes round up to the next multiple of 16, and zero still gets a 16-byte block: 17 becomes
    // 32 and 120 becomes 128. The last served size is 512; from 513 on, a block size of 0 marks a
    // block the heap does not own.
    const Case cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {120, 128}, {176, 176}, {511, 512}, {512, 512},
                          {513, 0}, {4096, 0}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        void* const block = Heap::Allocate(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_TRUE(Aligned(block)) << c.size;
        EXPECT_EQ(Heap::Owns(block), c.blockSize != 0) << c.size;
        EXPECT_EQ(Heap::BlockSize(block), c.blockSize) << c.size;
        // The whole block is usable.
        std::memset(block, 0xA5, c.size);
        blocks.push_back(block);
    }
    // The blocks are all still live here, so a duplicate address, which the set would swallow,
    // means one block was handed out twice.
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
    for (void* block : blocks)
        Heap::Free(block);

    // Null is ignored and a block of the C library's heap goes back there.
    Heap::Free(nullptr);
    Heap::Free(std::malloc(40));
    // The size 40 would fit a small class, yet the block came from malloc, so the size passed in
    // must not decide where it goes.
    Heap::Free(std::malloc(40), 40);
}

TEST(SmallBlockHeap, AFreedBlockIsTheNextOneOfItsSizeOnTheSameThread)
{
    void* const first = Heap::Allocate(200);
    void* const second = Heap::Allocate(200);
    // One free passes the size and the other does not; both must reach the same free list.
    Heap::Free(first, 200);
    Heap::Free(second);
    // 193 and 208 both round up to 208, the class of the two 200-byte blocks. The block freed last
    // comes back first.
    EXPECT_EQ(Heap::Allocate(193), second);
    EXPECT_EQ(Heap::Allocate(208), first);
    Heap::Free(first);
    Heap::Free(second);
}

TEST(SmallBlockHeap, AnEndingThreadLeavesItsFreedBlocksToTheOthers)
{
    // A size class that little else uses, so that the count is this test's own.
    constexpr size_t size = 448;
    constexpr size_t count = 1000;
    // Earlier tests may have left shared blocks of this class, so only the growth from here
    // counts.
    const size_t before = Heap::SharedFreeBlocks(size);
    std::set<void*> freedThere;
    std::thread([&] {
        std::vector<void*> blocks;
        for (size_t i = 0; i < count; ++i)
            blocks.push_back(Heap::Allocate(size));
        // Recorded while all the blocks are live, so the set reaches the full count only if the
        // addresses differ.
        freedThere.insert(blocks.begin(), blocks.end());
        for (void* block : blocks)
            Heap::Free(block);
    }).join();
    ASSERT_EQ(freedThere.size(), count);
    // The join above makes this reading valid: the thread has ended and given up its free blocks.
    // More than the count is allowed.
    EXPECT_GE(Heap::SharedFreeBlocks(size), before + count);

    // This thread, out of blocks of that size, takes them up.
    std::vector<void*> taken;
    size_t reused = 0;
    for (size_t i = 0; i < count; ++i)
    {
        taken.push_back(Heap::Allocate(size));
        // Looking up one address in a set gives 0 or 1, so this sums the blocks that came from the
        // ended thread.
        reused += freedThere.count(taken.back());
    }
    EXPECT_GT(reused, 0u);
    EXPECT_EQ(std::set<void*>(taken.begin(), taken.end()).size(), count);
    for (void* block : taken)
        Heap::Free(block);
}

// Threads allocate, fill and hand blocks to each other to check and free; a block handed out
// twice at once would show as a broken fill.
TEST(SmallBlockHeap, BlocksPassedBetweenThreadsStayIntact)
{
    constexpr int threads = 4;
    constexpr int rounds = 20000;
    // The size travels with the block because the expected fill is computed from it. The lock
    // guards the deque, which the neighbour fills and the owner empties.
    struct Mailbox
    {
        std::mutex lock;
        std::deque<std::pair<unsigned char*, size_t>> blocks;
    };
    // Sized once and never grown, since a mutex cannot be moved and the workers hold references to
    // the elements.
    std::vector<Mailbox> boxes(threads);
    std::atomic<int> broken{0};
    std::atomic<int> done{0};

    // Byte i must hold the low eight bits of size + i; a 300-byte block starts with 44. A bad
    // block counts once however many bytes differ. The block is freed here, so each one may be
    // checked only once.
    const auto check = [&](unsigned char* block, size_t size) {
        for (size_t i = 0; i < size; ++i)
        {
            if (block[i] != static_cast<unsigned char>(size + i))
            {
                ++broken;
                break;
            }
        }
        Heap::Free(block);
    };
    // Swapping the deque out keeps the lock short; checking and freeing run without holding up the
    // sender.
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
        // The index is copied because the loop changes it; everything else is shared by reference
        // and outlives the joined workers.
        workers.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<std::pair<unsigned char*, size_t>> kept;
            for (int round = 0; round < rounds; ++round)
            {
                const size_t size = 1 + random() % Heap::largestBlock;
                auto* const block = static_cast<unsigned char*>(Heap::Allocate(size));
                for (size_t i = 0; i < size; ++i)
                    block[i] = static_cast<unsigned char>(size + i);
                if (random() % 2 == 0)
                {
                    // The mailboxes form a ring, so thread 3 hands its blocks to thread 0.
                    Mailbox& next = boxes[(t + 1) % threads];
                    const std::lock_guard<std::mutex> guard(next.lock);
                    next.blocks.emplace_back(block, size);
                }
                else
                {
                    kept.emplace_back(block, size);
                }
                // Holding up to 64 blocks keeps many live at once, and the 65th has the batch
                // checked and freed.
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
    // A neighbour may post after a worker's last drain, so the leftovers are checked once all
    // workers have ended.
    for (Mailbox& box : boxes)
        drain(box);
    EXPECT_EQ(done.load(), threads);
    EXPECT_EQ(broken.load(), 0);
}

TEST(SmallBlockHeap, OperatorNewUsesItWhereTheProgramIsBuiltWithIt)
{
    const auto block = std::make_unique<std::array<char, 100>>();
    EXPECT_EQ(Heap::Owns(block.get()), Heap::ServesOperatorNew());
    // 5000 bytes is above the largest block, so this holds whichever way operator new is built.
    const auto large = std::make_unique<std::array<char, 5000>>();
    EXPECT_FALSE(Heap::Owns(large.get()));
}
