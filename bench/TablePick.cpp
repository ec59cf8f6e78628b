// What a press on the card table costs beside the plain way, on the mid-game Spider table of the
// card benchmarks laid out at rest (the pick also on every pile heaped on one spot):
//   PickObjekt, once per press, release and 100 ms of hovering: every card queued, the queue
//   sorted and walked from the top, beside a reverse loop over the cards' rectangles; aim: at
//   most 3 (O(n log n) against O(n)).
//   Kartenmanager::Update on the whole table at rest, every frame: the card step, the pile step,
//   the score display and the hover test, beside a plain loop that reads one flag per card; aim:
//   at most 2.
//   TakeSnapshot of 52 cards, once per move: every card's, pile's and the manager's record (the
//   step dropped again, as a later undo or a new step does), beside copying the card list and
//   each card's pose into a plain array; aim: at most 5.
#include "PlainCardStyles.h"
#include "RetainedHeapMain.h"
#include "SpiderTable.h"
#include "TimeAgainst.h"

#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/RenderQueue.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
    // The Spider table with at most cards cards, laid out and at rest: the columns side by side a
    // card's width and a little apart with the foundations in a row above them, as a table shows
    // them, or (heaped) every pile on one spot.
    struct PickTable
    {
        explicit PickTable(const int cards, const bool heaped = false)
        {
            manager.ReadStapel(Bench::ParseElement(Bench::SpiderLevel()), L"");
            for (size_t i = 0; i < manager.stapel.size() && !heaped; ++i)
            {
                const bool column = manager.stapel[i]->GetName()[0] == L'C';
                const float place = static_cast<float>(column ? i - 8 : i);
                manager.stapel[i]->position = cml::vector2f(100.0f * place, column ? 150.0f : 0.0f);
            }
            int dealt = 0;
            Bench::DealSpider([&](const std::wstring& pile, int value, int colour, bool faceUp) {
                if (dealt++ < cards)
                    Bench::PutCard(manager, pile, value, colour, faceUp);
            });
            for (const auto& pile : manager.stapel)
                pile->Anordnen(0.0f, {}, 0.0f);
            for (int frame = 0; frame < 600; ++frame)
                manager.UpdateTable(1.0f / 60.0f);
        }

        ~PickTable()
        {
            manager.Truncate(0);
            for (const auto& card : manager.karten)
            {
                card->RemoveAllLinks(false, true, true);
                card->SetStapel(nullptr);
            }
        }

        std::shared_ptr<Solitaire::StyleManager> styles = Bench::PlainCardStyles();
        Solitaire::Kartenmanager manager{styles};
        std::shared_ptr<Solitaire::Camera> camera = std::make_shared<Solitaire::Camera>(10.0f, 1.0f);
    };

    void BM_PickObjekt(benchmark::State& state)
    {
        PickTable table(104, state.range(0) != 0);
        Solitaire::Kartenmanager& manager = table.manager;
        // The middle of a card half way down a column: the top cards are passed over first.
        const std::shared_ptr<Solitaire::Karte> target = manager.karten[manager.karten.size() / 2];
        Engine::RECTANGLE<float> rect;
        target->GetRect(rect, true, table.camera);
        const cml::vector2f point((rect.left + rect.right) * 0.5f, rect.top + 2.0f);
        const Solitaire::HitTestParams pick(table.camera->WorldToScreen(point, true), table.camera);
        std::shared_ptr<Solitaire::Karte> found;
        std::shared_ptr<Solitaire::Kartenstapel> pile;
        const Solitaire::Karte* plain = nullptr;
        Bench::TimeAgainst(
            state, "pick/loop", 1, [&] { manager.PickObjekt(pick, found, pile, {}); },
            [&] {
                plain = nullptr;
                for (auto card = manager.karten.rbegin(); card != manager.karten.rend() && !plain; ++card)
                {
                    Engine::RECTANGLE<float> shown;
                    (*card)->GetRect(shown, true, table.camera);
                    if (point[0] >= shown.left && point[0] <= shown.right && point[1] >= shown.top &&
                        point[1] <= shown.bottom)
                        plain = card->get();
                }
                benchmark::DoNotOptimize(plain);
            });
        state.counters["same card"] = found.get() == plain ? 1.0 : 0.0;
        state.counters["found"] = found ? 1.0 : 0.0;
        state.counters["cards"] = double(manager.karten.size());
    }
    // 0 the laid-out table; 1 every pile on one spot, where most cards lie under the point and
    // the list's order says little about their depths.
    BENCHMARK(BM_PickObjekt)->Arg(0)->Arg(1);

    void BM_RestingUpdate(benchmark::State& state)
    {
        PickTable table(104);
        Solitaire::Kartenmanager& manager = table.manager;
        manager.camera = table.camera;
        const cml::vector2f cursor(5.0f, 5.0f);
        for (int frame = 0; frame < 60; ++frame)
            manager.Update(1.0 / 60.0, 1.0 / 60.0, cursor, false);
        for (const auto& card : manager.karten)
            if (!card->IsAtRest())
                state.SkipWithError("a card did not come to rest");
        bool moving = false;
        Bench::TimeAgainst(
            state, "update/flags", 1, [&] { manager.Update(1.0 / 60.0, 1.0 / 60.0, cursor, false); },
            [&] {
                moving = false;
                for (const auto& card : manager.karten)
                    moving = moving || !card->IsAtRest();
                benchmark::DoNotOptimize(moving);
            });
        state.counters["cards"] = double(manager.karten.size());
    }
    BENCHMARK(BM_RestingUpdate);

    struct Pose
    {
        const Solitaire::Karte* card;
        cml::vector2f position;
        float rotation;
        float scale;
        bool faceUp;
    };

    void BM_TakeSnapshot(benchmark::State& state)
    {
        PickTable table(52);
        Solitaire::Kartenmanager& manager = table.manager;
        manager.TakeSnapshot();
        std::vector<std::shared_ptr<Solitaire::Karte>> copied;
        std::vector<Pose> poses;
        Bench::TimeAgainst(
            state, "snapshot/copy", 1,
            [&] {
                manager.TakeSnapshot();
                manager.Truncate(manager.GetIndex());
            },
            [&] {
                copied = manager.karten;
                std::vector<Pose>().swap(poses);
                poses.reserve(copied.size());
                for (const auto& card : copied)
                    poses.push_back({card.get(), card->GetPosition(true), card->GetRotation(true), card->GetScale(true),
                                     card->IsVisible()});
                benchmark::DoNotOptimize(poses.data());
            });
        state.counters["cards"] = double(manager.karten.size());
    }
    BENCHMARK(BM_TakeSnapshot);
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
