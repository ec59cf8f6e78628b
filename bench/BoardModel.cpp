// The board's recount: the neighbour lists of the 144 tiles of "bridge" by their current and
// their target poses, and every tile's deal key (a breadth-first walk per tile), against a plain
// double loop over the same poses with the same overlap and side tests in the same iterations.
// The recount runs in every frame in which a tile moves:
// - recount_us and plain_us: the two sides' times per run, in microseconds;
// - ratio_vs_plain: recount over plain (aim at most 3);
// - frame_share_120fps: the recount's share of a frame at 120 frames a second.
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/BaseLevel.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "game/mahjongg/levels/BoardLevel.h"

#include "RetainedHeapMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace
{
    constexpr float kSideLimit = 1.25f;

    struct Board
    {
        Board()
        {
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            const std::string root = MAHJONGG_DATA_DIR;
            Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true)));
            params.levelFile = L"level\\bridge.xml";
            Engine::XML::Node layout;
            layout.Load(params.levelFile);
            level = std::make_unique<MahjonggTest::BoardLevel>(&params, settings);
            level->Load(layout, true);
        }

        Mahjongg::LevelTypeParams params;
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings = std::make_shared<Mahjongg::MahjonggPropertys>();
        std::unique_ptr<MahjonggTest::BoardLevel> level;
    };

    struct Spot
    {
        float x;
        float y;
        int layer;
        bool present;
    };

    // The same two tests for every ordered pair, by both poses (gathered first, as the recount
    // gathers them), counted instead of listed.
    size_t PlainPairTests(const std::vector<Mahjongg::Stein*>& tiles, std::vector<Spot>& now, std::vector<Spot>& atRest)
    {
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            const Mahjongg::PosRotEbene& pose = tiles[i]->GetPose();
            const Mahjongg::PosRotEbene& target = tiles[i]->GetTargetPose();
            now[i] = {pose.x, pose.y, static_cast<int>(pose.ebene), !tiles[i]->removed};
            atRest[i] = {target.x, target.y, static_cast<int>(target.ebene), !tiles[i]->removed};
        }
        size_t found = 0;
        for (const std::vector<Spot>* spots : {&now, &atRest})
            for (const Spot& q : *spots)
                for (const Spot& s : *spots)
                {
                    if (&q == &s || !q.present || !s.present)
                        continue;
                    const float dx = std::fabs(q.x - s.x);
                    const float dy = std::fabs(q.y - s.y);
                    if (dx < 0.99f && dy < 0.99f && s.layer >= q.layer)
                        ++found;
                    else if (dx <= kSideLimit && dy < 0.99f && s.layer == q.layer)
                        found += q.x > s.x ? 2 : 3;
                }
        return found;
    }

    void BM_Recount(benchmark::State& state)
    {
        Board board;
        std::vector<Mahjongg::Stein*>& tiles = board.level->tiles;
        if (tiles.size() != 144)
        {
            state.SkipWithError("bridge did not load");
            return;
        }
        std::vector<Spot> now(tiles.size());
        std::vector<Spot> atRest(tiles.size());
        double recount = 0.0;
        double plain = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            board.level->Recount(kSideLimit);
            const auto middle = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(PlainPairTests(tiles, now, atRest));
            const auto end = std::chrono::steady_clock::now();
            recount += std::chrono::duration<double>(middle - start).count();
            plain += std::chrono::duration<double>(end - middle).count();
        }
        const double runs = static_cast<double>(state.iterations());
        state.counters["recount_us"] = 1e6 * recount / runs;
        state.counters["plain_us"] = 1e6 * plain / runs;
        state.counters["ratio_vs_plain"] = plain > 0.0 ? recount / plain : 0.0;
        state.counters["frame_share_120fps"] = recount / runs * 120.0;
    }
}

BENCHMARK(BM_Recount)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
