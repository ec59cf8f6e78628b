// A table of 104 cards at rest: the frame step of every card, beside a plain loop that reads one
// field of each card; aim: at most 2. A resting card must cost no more than a look at it.
#include "TimeAgainst.h"

#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"

#include <memory>
#include <vector>

namespace
{
    void BM_RestingCards(benchmark::State& state)
    {
        auto manager = std::make_shared<Solitaire::StyleManager>();
        auto style = std::make_shared<Solitaire::Style>(L"BENCH");
        manager->AddStyle(style);
        manager->SetActualStyle(style);
        auto set = std::make_shared<Solitaire::Kartenset>(Bench::ParseElement(L"<KARTENSET NAME=\"PLAIN\"/>"));
        manager->AddKartenset(set);
        manager->SetActualKartenset(set);

        std::vector<std::shared_ptr<Solitaire::Karte>> cards;
        for (int i = 0; i < 104; ++i)
        {
            auto card = std::make_shared<Solitaire::Karte>(i % 13, i / 26, 0, i, manager);
            card->Init(card);
            card->SetPosition(cml::vector2f(float(i % 8) * 100.0f, float(i / 8) * 20.0f), 1.0f, 0.0f);
            card->SetVisible(true, 1.0f, 0.0f);
            cards.push_back(card);
        }
        // Dealt, turned and settled: every trail record has aged out.
        for (int frame = 0; frame < 600; ++frame)
            for (const auto& card : cards)
                card->Update(1.0f / 60.0f);
        for (const auto& card : cards)
            if (!card->IsAtRest())
                state.SkipWithError("a card did not come to rest");

        Bench::TimeAgainst(
            state, "update/plain", 104,
            [&] {
                bool moved = false;
                for (const auto& card : cards)
                    moved |= card->Update(1.0f / 60.0f);
                benchmark::DoNotOptimize(moved);
            },
            [&] {
                bool flag = false;
                for (const auto& card : cards)
                    flag |= card->wildcard;
                benchmark::DoNotOptimize(flag);
            });
    }
    BENCHMARK(BM_RestingCards);
}

BENCHMARK_MAIN();
