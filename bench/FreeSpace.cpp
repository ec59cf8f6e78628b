// The free space a tutorial page darkens and lays its box out in: the sweep beside a plain
// decomposition that subtracts each blocked rectangle from a list of free ones, and the largest
// free rectangle per layout as a share of a 120 Hz frame.
#include "game/tutorial/FreeSpace.h"

#include "TimeAgainst.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{
    using Rect = Tutorial::FreeSpace::Rect;

    // Blocked rectangles on a 1024 x 768 screen, as highlighted windows lie: apart, of window size.
    std::vector<Rect> Blocks(int count)
    {
        std::mt19937 random(uint32_t(count) * 31u + 5u);
        std::uniform_real_distribution<float> x(0.0f, 900.0f);
        std::uniform_real_distribution<float> y(0.0f, 680.0f);
        std::uniform_real_distribution<float> size(20.0f, 120.0f);
        std::vector<Rect> blocks;
        for (int i = 0; i < count; ++i)
        {
            const float left = x(random);
            const float top = y(random);
            blocks.emplace_back(left, top, left + size(random), top + size(random) * 0.7f);
        }
        return blocks;
    }

    const Rect kScreen(0.0f, 0.0f, 1024.0f, 768.0f);

    void SweepAgainstSubtraction(benchmark::State& state)
    {
        const std::vector<Rect> blocks = Blocks(int(state.range(0)));
        Tutorial::FreeSpace space(kScreen);
        for (const Rect& block : blocks)
            space.AddBlocked(block, true);
        // Both sides hand back a new list of free rectangles, as a page gets it.
        std::vector<Rect> pieces;
        Bench::TimeAgainst(
            state, "sweep_vs_subtract", 1, [&] { benchmark::DoNotOptimize(space.GetFreeRects(0, false)); },
            [&] {
                std::vector<Rect> free(1, kScreen);
                for (const Rect& block : space.GetBlocked())
                {
                    pieces.clear();
                    for (const Rect& r : free)
                        if (!r.Overlaps(block) || !Rect::Subtract(pieces, r, block))
                            pieces.push_back(r);
                    free.swap(pieces);
                }
                benchmark::DoNotOptimize(free);
            });
    }

    void LargestPerLayout(benchmark::State& state)
    {
        const std::vector<Rect> blocks = Blocks(int(state.range(0)));
        double seconds = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            Tutorial::FreeSpace space(kScreen);
            for (const Rect& block : blocks)
                space.AddBlocked(block, true);
            benchmark::DoNotOptimize(space.GetLargestFreeRect());
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        {
            Tutorial::FreeSpace space(kScreen);
            for (const Rect& block : blocks)
                space.AddBlocked(block, true);
            state.counters["free_rects"] = double(space.GetFreeRects(0, false).size());
            space.GetFreeRects(0, true);
            state.counters["merges_direction_0"] = double(Tutorial::FreeSpace::LastMergeCount());
        }
        state.counters["share_of_120hz_frame"] =
            state.iterations() > 0 ? seconds / double(state.iterations()) * 120.0 : 0.0;
    }
}

BENCHMARK(SweepAgainstSubtraction)->Arg(1)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(LargestPerLayout)->Arg(1)->Arg(5)->Arg(20);
BENCHMARK_MAIN();
