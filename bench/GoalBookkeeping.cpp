// The goal-pile bookkeeping after a move on a mid-game Spider table (104 cards, nothing to score,
// no special card), beside a plain count of the cards on the ZIEL and END piles, one look at each
// card's pile, in the same run; aim: at most 3.
#include "PlainCardStyles.h"
#include "RetainedHeapMain.h"
#include "SpiderTable.h"
#include "TimeAgainst.h"

#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
    void BM_GoalBookkeepingSpider(benchmark::State& state)
    {
        const std::shared_ptr<Solitaire::StyleManager> styles = Bench::PlainCardStyles();
        Solitaire::Kartenmanager manager(styles);
        manager.ReadStapel(Bench::ParseElement(Bench::SpiderLevel()), L"");
        Bench::DealSpider([&](const std::wstring& pile, int value, int colour, bool faceUp) {
            Bench::PutCard(manager, pile, value, colour, faceUp);
        });
        manager.UpdateZielKarten(false);
        uint32_t counted = 0;
        Bench::TimeAgainst(
            state, "bookkeeping/count", static_cast<int64_t>(manager.karten.size()),
            [&] { manager.UpdateZielKarten(true); },
            [&] {
                counted = 0;
                for (const std::shared_ptr<Solitaire::Karte>& card : manager.karten)
                {
                    const Solitaire::Kartenstapel* pile = card->GetStapel().get();
                    counted += pile && pile->goalMode != Solitaire::ZielStapel::NEIN ? 1u : 0u;
                }
                benchmark::DoNotOptimize(counted);
            });
        state.counters["cards"] = static_cast<double>(manager.karten.size());
        state.counters["on goal"] = static_cast<double>(manager.zielCount);
    }
    BENCHMARK(BM_GoalBookkeepingSpider);
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
