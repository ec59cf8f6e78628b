// Card games. The goal rows of a card game as every frame of play refreshes them: five goals of the
// shipped kinds on five pairs of windows in English, the clock running, beside setting the same
// finished texts and state goals directly; aim: at most 2 (formatting five texts may remain). The
// same rows at rest beside an empty walk over the five pairs; aim: at most 2 (nothing is formatted
// or blended at rest). And a new Spider game (NewGame) beside making and dealing its cards alone;
// aim: at most 1.5 (the rest is the camera framing and the start bookkeeping).
#include "PlainCardStyles.h"
#include "RetainedHeapMain.h"
#include "GoalWindows.h"
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/misc/profile/Statistik.h"
#include "game/solitaire/game/DealRandom.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/goals/SolitaireLevelGoal.h"
#include "game/solitaire/table/Camera.h"
#include "game/solitaire/table/Karte.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{
    using Solitaire::SolitaireLevelGoalList;

    void PrepareTexts()
    {
        static const bool prepared = [] {
            Bench::MountCardData();
            Bench::LoadEnglishTexts(L"texte_karten_en.lng");
            return true;
        }();
        (void)prepared;
    }

    // Golf's goals and one more, on five pairs, shown once.
    struct Rows
    {
        Rows()
        {
            PrepareTexts();
            goals.Load(Bench::ParseElement(
                           L"<GAME_PARAMS><GOAL TYPE=\"WIN\"/>"
                           L"<GOAL TYPE=\"TIME\" PRE_TEXT=\"CARD_GOAL_TIME\" MAX_TIME=\"360\" STARS=\"STAR2 STAR3\"/>"
                           L"<GOAL TYPE=\"POINTS\" PRE_TEXT=\"CARD_GOAL_POINTS\" MIN_POINTS=\"300\" STARS=\"STAR3\"/>"
                           L"<GOAL TYPE=\"COMBO\" PRE_TEXT=\"CARD_GOAL_COMBO\" MIN_COMBO=\"6\" STARS=\"STAR3\"/>"
                           L"<GOAL TYPE=\"EXTRACARDS\" MIN_EXTRACARDS=\"1\" STARS=\"STAR3\"/></GAME_PARAMS>"),
                       true);
            for (const auto& [name, value] :
                 {std::pair{L"TIME", 12.0}, std::pair{L"POINTS", 120.0}, std::pair{L"MAX_COMBO_LENGTH", 2.0},
                  std::pair{L"EXTRACARDS_FOUND", 0.0}, std::pair{L"CARDS_ON_GOAL_NORMAL", 10.0}})
                statistik->ChangeValue(name, value, Misc::StatistikChangeType::SET, false, true);
            goals.SetStatistik(statistik);
            for (int i = 0; i < 5; ++i)
                pairs.emplace_back(Bench::GoalWindow(), Bench::GoalWindow());
            goals.Update(pairs, 0, 0, false);
            for (const auto& pair : pairs)
            {
                std::wstring text;
                finished.push_back(pair.second->GetText(text));
                states.push_back(pair.first->GetCurrentGoalName());
            }
        }

        SolitaireLevelGoalList goals;
        std::shared_ptr<Misc::BaseStatistik> statistik = std::make_shared<Misc::BaseStatistik>();
        std::vector<SolitaireLevelGoalList::WindowPair> pairs;
        std::vector<std::wstring> finished;
        std::vector<std::wstring> states;
    };

    // Every frame a second passes on the clock, so the time row formats a new text each frame: the
    // most the rows ever do.
    void CardGoalsPlaying(benchmark::State& state)
    {
        Rows rows;
        int stars = 0;
        Bench::TimeAgainst(
            state, "rows_per_settext", 5,
            [&] {
                rows.statistik->ChangeValue(L"TIME", 1.0, Misc::StatistikChangeType::INCREMENT, false, true);
                stars = rows.goals.Update(rows.pairs, 0, 0, false);
            },
            [&] {
                for (size_t i = 0; i < rows.pairs.size(); ++i)
                {
                    Engine::GUIWindow::BlendToAnimGoalParams request(rows.states[i], 0.0f, 0.0f,
                                                                     Engine::GUIDelayDelType::DEL_ALL, false);
                    rows.pairs[i].first->BlendToAnimGoal(request);
                    rows.pairs[i].second->GetTextObject().SetText(rows.finished[i], false);
                }
            });
        state.counters["stars"] = double(stars);
    }
    BENCHMARK(CardGoalsPlaying)->Unit(benchmark::kMicrosecond);

    void CardGoalsAtRest(benchmark::State& state)
    {
        Rows rows;
        int stars = 0;
        size_t seen = 0;
        Bench::TimeAgainst(
            state, "rest_per_walk", 5, [&] { stars = rows.goals.Update(rows.pairs, 0, 0, false); },
            [&] {
                for (const auto& pair : rows.pairs)
                {
                    seen += pair.first != nullptr;
                    benchmark::DoNotOptimize(seen);
                }
            });
        state.counters["stars"] = double(stars);
    }
    BENCHMARK(CardGoalsAtRest)->Unit(benchmark::kNanosecond);

    void Release(Solitaire::Kartenmanager& manager)
    {
        for (const auto& card : manager.karten)
        {
            card->RemoveAllLinks(false, true, true);
            card->SetStapel(nullptr);
        }
    }

    void CardNewGame(benchmark::State& state)
    {
        Bench::MountCardData();
        const auto styles = Bench::PlainCardStyles();
        Engine::XML::Node level;
        level.Load(std::wstring(L"Solitaire\\Games\\spider.xml"));
        using Clock = std::chrono::steady_clock;
        double starting = 0.0;
        double dealing = 0.0;
        for (auto _ : state)
        {
            Solitaire::Kartenmanager fresh(styles);
            fresh.LoadLevel(level, L"");
            const auto camera = std::make_shared<Solitaire::Camera>(10.0f, 1.0f);
            const auto statistik = std::make_shared<Misc::BaseStatistik>();
            const Clock::time_point start = Clock::now();
            fresh.NewGame(L"4711", true, {}, {}, 0.0f, camera, statistik, nullptr, nullptr, {});
            starting += std::chrono::duration<double>(Clock::now() - start).count();

            Solitaire::Kartenmanager plain(styles);
            plain.LoadLevel(level, L"");
            const Clock::time_point middle = Clock::now();
            Solitaire::DealRandom::Get().Seed(4711);
            plain.CreateKarten();
            plain.DealKarten(0, 0, true);
            dealing += std::chrono::duration<double>(Clock::now() - middle).count();
            Release(fresh);
            Release(plain);
        }
        state.counters["newgame/deal"] = dealing > 0.0 ? starting / dealing : 0.0;
        state.counters["newgame_us"] = starting / static_cast<double>(state.iterations()) * 1e6;
    }
    BENCHMARK(CardNewGame)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
