// The normal level on "bridge" (144 tiles, the game's tile sets without their pictures):
// - construct_us against xml_us: building the level (layout, recount, deal, fly-in set-up, first
//   snapshot) against reading the layout file alone with Engine::XML::Node::Load; ratio_vs_xml
//   (aim at most 3);
// - the pair search of one frame (the recount of both poses with the deal keys, then the pairs
//   among the free tiles) against the plain double loop of bench/BoardModel over the same poses:
//   search_us, plain_us, ratio_vs_plain;
// - hint_us: one hint (the pair is drawn from the found pairs; expected O(1)).
#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"

#include "MahjonggContent.h"
#include "RetainedHeapMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace
{
    constexpr float kSideLimit = 1.25f;
    const std::wstring kLayout = L"level\\bridge.xml";

    struct Content
    {
        Content()
        {
            Bench::MountNative({MAHJONGG_DATA_DIR});
            settings = Bench::LoadMahjonggSettings();
            params.levelFile = kLayout;
        }

        std::unique_ptr<Mahjongg::Level> Make()
        {
            return std::make_unique<Mahjongg::Level>(&params, nullptr, nullptr, settings);
        }

        Mahjongg::LevelTypeParams params;
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
    };

    Content& Shared()
    {
        static Content content;
        return content;
    }

    void BM_Construct(benchmark::State& state)
    {
        Content& content = Shared();
        if (!content.settings->HasSteinSet() || content.Make()->GetTiles().size() != 144)
        {
            state.SkipWithError("bridge or the tile sets did not load");
            return;
        }
        double build = 0.0;
        double xml = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            {
                auto level = content.Make();
                benchmark::DoNotOptimize(level.get());
            }
            const auto middle = std::chrono::steady_clock::now();
            {
                Engine::XML::Node layout;
                benchmark::DoNotOptimize(layout.Load(kLayout));
            }
            const auto end = std::chrono::steady_clock::now();
            build += Bench::Seconds(start, middle);
            xml += Bench::Seconds(middle, end);
        }
        const double runs = static_cast<double>(state.iterations());
        state.counters["construct_us"] = 1e6 * build / runs;
        state.counters["xml_us"] = 1e6 * xml / runs;
        state.counters["ratio_vs_xml"] = xml > 0.0 ? build / xml : 0.0;
    }

    struct Spot
    {
        float x;
        float y;
        int layer;
        bool present;
    };

    // bench/BoardModel's plain double loop: the overlap and side tests of every ordered pair by
    // both poses, counted.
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

    void BM_PairSearch(benchmark::State& state)
    {
        Content& content = Shared();
        if (!content.settings->HasSteinSet())
        {
            state.SkipWithError("no tile set");
            return;
        }
        auto level = content.Make();
        level->FinishStart(false);
        level->Update(0.0);
        const std::vector<Mahjongg::Stein*>& tiles = level->GetTiles();
        std::vector<Spot> now(tiles.size());
        std::vector<Spot> atRest(tiles.size());
        double search = 0.0;
        double plain = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            level->checkZuege();
            const auto middle = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(PlainPairTests(tiles, now, atRest));
            const auto end = std::chrono::steady_clock::now();
            search += Bench::Seconds(start, middle);
            plain += Bench::Seconds(middle, end);
        }
        const double runs = static_cast<double>(state.iterations());
        state.counters["pairs"] = static_cast<double>(level->GetMoveCount());
        state.counters["search_us"] = 1e6 * search / runs;
        state.counters["plain_us"] = 1e6 * plain / runs;
        state.counters["ratio_vs_plain"] = plain > 0.0 ? search / plain : 0.0;
    }

    void BM_Hint(benchmark::State& state)
    {
        Content& content = Shared();
        if (!content.settings->HasSteinSet())
        {
            state.SkipWithError("no tile set");
            return;
        }
        auto level = content.Make();
        level->FinishStart(false);
        level->Update(0.0);
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(level->Tipp());
            state.PauseTiming();
            // The glow ends, so that the next hint is not refused.
            level->Update(3.0);
            state.ResumeTiming();
        }
    }
}

BENCHMARK(BM_Construct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Hint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
