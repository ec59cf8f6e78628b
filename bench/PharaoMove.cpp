// The pharaoh level on "temple" with its side layouts (the game's tile sets without their
// pictures):
// - choice_us against count_us: the pharaoh's choice with full hands (the list update of the five
//   areas, the place weights, the candidate order, the tile choice by the pair count) against the
//   pair count of the same hand against the board alone; ratio_vs_count (aim at most 5); beside
//   them move_us, the whole move (the choice, the lay-out, the refill and the start of the
//   player's turn with its pair search and snapshot), and its ratio move_vs_count;
// - update_us against recount_us: the pharaoh level's list update of one frame against the
//   normal level's recount on the same board; ratio_vs_normal (aim at most 2).
#include "engine/engine/xml/XMLNode.h"
#include "game/mahjongg/MahjonggPropertys.h"
#include "game/mahjongg/board/Stein.h"
#include "game/mahjongg/levels/Level.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/mahjongg/levels/PharaoLevel.h"

#include "MahjonggContent.h"
#include "RetainedHeapMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace
{
    struct Content
    {
        Content()
        {
            Bench::MountNative({MAHJONGG_DATA_DIR});
            settings = Bench::LoadMahjonggSettings();
            pharao.levelFile = L"level\\temple.xml";
            pharao.type = Mahjongg::LevelType::PHARAO;
            pharao.additionalFiles = {L"level\\temple_player.xml", L"level\\temple_pharao.xml",
                                      L"level\\temple_next.xml", L"level\\temple_stock.xml"};
            pharao.pharaoStoneCount = 144;
            pharao.pharaoInitScore = 100;
            normal.levelFile = pharao.levelFile;
        }

        std::unique_ptr<Mahjongg::PharaoLevel> MakePharao()
        {
            auto level = std::make_unique<Mahjongg::PharaoLevel>(&pharao, nullptr, nullptr, settings);
            level->FinishStart(false);
            level->Update(10.0);
            return level;
        }

        Mahjongg::LevelTypeParams pharao;
        Mahjongg::LevelTypeParams normal;
        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
    };

    Content& Shared()
    {
        static Content content;
        return content;
    }

    void BM_PharaoMove(benchmark::State& state)
    {
        Content& content = Shared();
        if (!content.settings->HasSteinSet() ||
            content.MakePharao()->GetTiles(Mahjongg::PharaoLevel::PHARAO).size() != 6)
        {
            state.SkipWithError("temple or the tile sets did not load");
            return;
        }
        double choice = 0.0;
        double move = 0.0;
        double count = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            auto level = content.MakePharao();
            const std::vector<Mahjongg::Stein*> hand = level->GetTiles(Mahjongg::PharaoLevel::PHARAO);
            const std::vector<Mahjongg::Stein*> board = level->GetTiles(Mahjongg::PharaoLevel::FIELD);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            Mahjongg::BoardPlace* place = nullptr;
            Mahjongg::Stein* tile = nullptr;
            benchmark::DoNotOptimize(level->choosePharaoMove(place, tile));
            const auto chosen = std::chrono::steady_clock::now();
            unsigned pairs = 0;
            for (Mahjongg::Stein* candidate : hand)
                pairs += Mahjongg::BaseLevel::countPairs({candidate}, board);
            benchmark::DoNotOptimize(pairs);
            const auto counted = std::chrono::steady_clock::now();
            level->pharaoMove();
            const auto moved = std::chrono::steady_clock::now();
            choice += Bench::Seconds(start, chosen);
            count += Bench::Seconds(chosen, counted);
            move += Bench::Seconds(counted, moved);
            state.PauseTiming();
            level.reset();
            state.ResumeTiming();
        }
        const double runs = static_cast<double>(state.iterations());
        state.counters["choice_us"] = 1e6 * choice / runs;
        state.counters["count_us"] = 1e6 * count / runs;
        state.counters["move_us"] = 1e6 * move / runs;
        state.counters["ratio_vs_count"] = count > 0.0 ? choice / count : 0.0;
        state.counters["move_vs_count"] = count > 0.0 ? move / count : 0.0;
    }

    void BM_ListUpdate(benchmark::State& state)
    {
        Content& content = Shared();
        if (!content.settings->HasSteinSet())
        {
            state.SkipWithError("no tile set");
            return;
        }
        auto pharao = content.MakePharao();
        auto normal = std::make_unique<Mahjongg::Level>(&content.normal, nullptr, nullptr, content.settings);
        normal->FinishStart(false);
        normal->Update(0.0);
        double update = 0.0;
        double recount = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            pharao->updateStoneLists();
            const auto middle = std::chrono::steady_clock::now();
            normal->updateStoneLists();
            const auto end = std::chrono::steady_clock::now();
            update += Bench::Seconds(start, middle);
            recount += Bench::Seconds(middle, end);
        }
        const double runs = static_cast<double>(state.iterations());
        state.counters["update_us"] = 1e6 * update / runs;
        state.counters["recount_us"] = 1e6 * recount / runs;
        state.counters["ratio_vs_normal"] = recount > 0.0 ? update / recount : 0.0;
    }
}

BENCHMARK(BM_PharaoMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListUpdate)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
