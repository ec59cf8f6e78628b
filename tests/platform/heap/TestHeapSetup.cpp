#include "platform/heap/HeapSetup.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // The flags the system keeps for the mapping that holds the address ("VmFlags:" of smaps).
    std::string MappingFlags(uintptr_t address)
    {
        std::ifstream smaps("/proc/self/smaps");
        std::string line;
        bool inside = false;
        while (std::getline(smaps, line))
        {
            uintptr_t from = 0;
            uintptr_t to = 0;
            char dash = 0;
            std::istringstream head(line);
            if (head >> std::hex >> from >> dash >> to && dash == '-')
                inside = address >= from && address < to;
            else if (inside && line.rfind("VmFlags:", 0) == 0)
                return line;
        }
        return std::string();
    }

    // The process's resident bytes.
    size_t ResidentBytes()
    {
        std::ifstream statm("/proc/self/statm");
        size_t pages = 0;
        size_t resident = 0;
        statm >> pages >> resident;
        return resident * 4096;
    }
}

TEST(HeapSetup, LargeBlocksComeFromTheHeapsHugePageRegionAndAreReused)
{
    Platform::RetainFreedHeap();
    const Platform::HugePageRange range = Platform::BackHeapWithHugePages();
    if (range.begin == range.end)
        GTEST_SKIP() << "the C library's heap does not serve malloc in this build (sanitizers)";
    EXPECT_EQ(range.begin % (uintptr_t(2) << 20), 0u);
    EXPECT_GE(range.end - range.begin, uintptr_t(64) << 20);
    // Asked again, the heap does not grow again.
    const Platform::HugePageRange again = Platform::BackHeapWithHugePages();
    EXPECT_EQ(again.begin, range.begin);
    EXPECT_EQ(again.end, range.end);
    EXPECT_EQ(Platform::HeapHugePageRange().begin, range.begin);

    // A decoded image's worth of bytes lands in the region, which the system backs with huge
    // pages ("hg").
    const size_t size = size_t(4) << 20;
    void* const block = std::malloc(size);
    ASSERT_NE(block, nullptr);
    const auto at = reinterpret_cast<uintptr_t>(block);
    // It starts where the heap's free top started, which may lie below the region by as much as
    // the top held before the heap grew; it ends inside the region.
    EXPECT_GT(at + size, range.begin);
    EXPECT_LE(at + size, range.end);
    EXPECT_NE(MappingFlags(at + size - 1).find(" hg"), std::string::npos) << MappingFlags(at + size - 1);
    // Freed, it stays with the heap: the next block of its size takes the same pages.
    std::free(block);
    void* const next = std::malloc(size);
    EXPECT_EQ(next, block);
    std::free(next);
}

TEST(HeapSetup, FreedPagesInsideTheHeapGoBackOnlyWhenAsked)
{
    Platform::RetainFreedHeap();
    if (Platform::CHeapBytesInUse() == 0 || Platform::BackHeapWithHugePages().begin == 0)
        GTEST_SKIP() << "the C library's heap does not serve malloc in this build (sanitizers)";
    // A texture's storage in the driver, freed while a later block keeps the heap's top in use:
    // only a trim of the whole heap, not the top's, can give its pages back.
    const size_t size = size_t(16) << 20;
    auto* const storage = static_cast<char*>(std::malloc(size));
    void* const later = std::malloc(size_t(1) << 20);
    ASSERT_NE(storage, nullptr);
    ASSERT_NE(later, nullptr);
    for (size_t at = 0; at < size; at += 4096)
        storage[at] = 1;
    const size_t touched = ResidentBytes();
    std::free(storage);
    const size_t kept = ResidentBytes();
    EXPECT_GT(kept + (size_t(4) << 20), touched);
    EXPECT_TRUE(Platform::ReturnFreedHeap());
    EXPECT_LT(ResidentBytes() + (size_t(12) << 20), kept);
    std::free(later);
}

TEST(HeapSetup, PopulatedHugePagesAreResidentAndKeepWhatTheHeapWroteThere)
{
    Platform::RetainFreedHeap();
    const Platform::HugePageRange range = Platform::BackHeapWithHugePages();
    if (range.begin == range.end)
        GTEST_SKIP() << "the C library's heap does not serve malloc in this build (sanitizers)";
    // A block the heap handed out before the population, written.
    const size_t size = size_t(6) << 20;
    auto* const block = static_cast<unsigned char*>(std::malloc(size));
    ASSERT_NE(block, nullptr);
    for (size_t at = 0; at < size; ++at)
        block[at] = static_cast<unsigned char>(at * 7 + 3);

    // As far as the heap reaches: at least to the block's end.
    const size_t populated = Platform::PopulateHugePages(size_t(16) << 20);
    const auto blockEnd = reinterpret_cast<uintptr_t>(block) + size;
    ASSERT_GE(range.begin + populated, std::min(blockEnd, range.begin + (size_t(16) << 20)));
    std::vector<unsigned char> resident(populated / 4096);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(range.begin), populated, resident.data()), 0);
    size_t missing = 0;
    for (const unsigned char page : resident)
        missing += (page & 1) ? 0 : 1;
    EXPECT_EQ(missing, 0u);
    size_t changed = 0;
    for (size_t at = 0; at < size; ++at)
        changed += block[at] == static_cast<unsigned char>(at * 7 + 3) ? 0 : 1;
    EXPECT_EQ(changed, 0u);
    std::free(block);
}
