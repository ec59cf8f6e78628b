// Card games. Making and dealing the deck of Klondike (52 cards) and Spider (104 cards) at once,
// every pile laid out (CreateKarten and DealKarten), beside shuffling a copy of the same cards with
// the same generator and giving each card one SetPosition to a point worked out before; aim: at
// most 5 (placement counts the places below each card, quadratic in a layout's cards, and a Spider
// column holds about 20). Reading the rule file stays outside the timing.
#include "PlainCardStyles.h"
#include "RetainedHeapMain.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
    void Release(Solitaire::Kartenmanager& manager)
    {
        for (const auto& card : manager.karten)
        {
            card->RemoveAllLinks(false, true, true);
            card->SetStapel(nullptr);
        }
    }

    void BM_TableDeal(benchmark::State& state, const wchar_t* game)
    {
        Bench::MountCardData();
        const auto styles = Bench::PlainCardStyles();
        Engine::XML::Node level;
        level.Load(std::wstring(L"Solitaire\\Games\\") + game + L".xml");
        using Clock = std::chrono::steady_clock;
        double dealing = 0.0;
        double plain = 0.0;
        size_t cards = 0;
        for (auto _ : state)
        {
            Solitaire::Kartenmanager manager(styles);
            manager.LoadLevel(level, L"");
            Solitaire::DealRandom::Get().Seed(4711);
            const Clock::time_point start = Clock::now();
            manager.CreateKarten();
            manager.DealKarten(0, 0, true);
            dealing += std::chrono::duration<double>(Clock::now() - start).count();
            cards = manager.karten.size();

            std::vector<cml::vector2f> points(cards);
            for (size_t i = 0; i < cards; ++i)
                points[i] = cml::vector2f(float(i % 13) * 100.0f, float(i / 13) * 30.0f);
            std::vector<std::shared_ptr<Solitaire::Karte>> copy = manager.karten;
            Solitaire::DealRandom::Get().Seed(4711);
            const Clock::time_point middle = Clock::now();
            Solitaire::DealRandom::Get().Shuffle(copy);
            for (size_t i = 0; i < cards; ++i)
                copy[i]->SetPosition(points[i], 0.0f, 0.0f);
            plain += std::chrono::duration<double>(Clock::now() - middle).count();
            benchmark::DoNotOptimize(copy.data());
            Release(manager);
        }
        state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(cards));
        state.counters["deal/plain"] = plain > 0.0 ? dealing / plain : 0.0;
        state.counters["deal_us"] = dealing / static_cast<double>(state.iterations()) * 1e6;
    }
    BENCHMARK_CAPTURE(BM_TableDeal, Klondike, L"klondike");
    BENCHMARK_CAPTURE(BM_TableDeal, Spider, L"spider");
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
