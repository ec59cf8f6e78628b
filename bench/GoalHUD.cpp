// The goal rows of the level screen, as every frame of play refreshes them: five goals of the
// shipped kinds described in English on five pairs of windows, beside showing the same finished
// texts and setting the same state goals directly. And the game's category file through the three
// free-play loaders beside reading it with the XML reader.
#include "GoalWindows.h"
#include "TimeAgainst.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/text/LanguageManager.h"
#include "engine/text/TextManager.h"
#include "game/mahjongg/categories/MahjonggLevelCategories.h"
#include "game/mahjongg/goals/MahjonggLevelGoal.h"
#include "game/mahjongg/levels/LevelTypeParams.h"
#include "game/misc/profile/Statistik.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using Mahjongg::MahjonggLevelGoalList;

    // The game's data mounted, and the engine's texts with the goal texts, English active.
    void Prepare()
    {
        // The initialiser of a function-local static runs once per process, so both benchmarks can
        // call Prepare and the file system is still added only once.
        static const bool prepared = [] {
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            // The path is widened character by character, which keeps it intact only as long as it
            // is plain ASCII.
            const std::string root = MAHJONGG_DATA_DIR;
            Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true)));
            // The language file is read through the file system added above, so this call has to
            // come after Add.
            Bench::LoadEnglishTexts(L"texte_ziele_en.lng");
            return true;
        }();
        (void)prepared;
    }

    // One untimed refresh fills the windows, then their texts and goal names are read back and
    // become the input of the reference side. Both sides thus end in the same window state, and
    // the ratio shows what describing the goals costs on top of showing them.
    void GoalHUDAgainstSetText(benchmark::State& state)
    {
        Prepare();
        Mahjongg::LevelTypeParams params;
        params.kindCounts = {136, 8, 0, 0};
        params.checkGoalsOnly = false;
        MahjonggLevelGoalList goals;
        goals.Load(Bench::ParseElement(
                       L"<L><GOAL STARS=\"STAR1 STAR2 STAR3\"/><GOAL TYPE=\"TIME\" MAX_TIME=\"600\" STARS=\"STAR2\"/>"
                       L"<GOAL TYPE=\"POINTS\" MIN_POINTS=\"2500\" STARS=\"STAR3\"/>"
                       L"<GOAL TYPE=\"COMBO\" MIN_COMBO=\"5\" STARS=\"STAR3\"/>"
                       L"<GOAL TYPE=\"BONUS\" BONUS_2=\"1\" MAX_USE=\"2\" STARS=\"STAR3\"/></L>"),
                   &params, true);
        auto run = std::make_shared<Misc::BaseStatistik>();
        // The values leave the goals half-way: 123.4 of 600 for the time, 1480 of the 2500 points,
        // a combo of 3 where 5 are asked, and one use of BONUS_2 where two are allowed.
        for (const auto& [name, value] :
             {std::pair{L"PLAYED_TIME", 123.4}, std::pair{L"POINTS", 1480.0}, std::pair{L"NORMAL_STONES_REMOVED", 40.0},
              std::pair{L"MAX_COMBO_LENGTH", 3.0}, std::pair{L"BONUS_2", 1.0}})
            run->ChangeValue(name, value, Misc::StatistikChangeType::SET, false, true);
        goals.SetStatistik(run);
        std::vector<MahjonggLevelGoalList::GoalWindowPair> pairs;
        // One pair for each of the five GOAL elements above; the first window of a pair carries
        // the state goal, the second the text.
        for (int i = 0; i < 5; ++i)
            pairs.emplace_back(Bench::GoalWindow(), Bench::GoalWindow());
        // This must run after SetStatistik and before the read-back below, which would otherwise
        // find windows that no goal has written to.
        goals.UpdateGUI(pairs, Mahjongg::GoalTextMode::INPROGRESS, 0);
        std::vector<std::wstring> finished;
        std::vector<std::wstring> states;
        for (const auto& pair : pairs)
        {
            std::wstring text;
            // The vectors keep copies, so the reference side does not query the windows while it
            // is timed.
            finished.push_back(pair.second->GetText(text));
            states.push_back(pair.first->GetCurrentGoalName());
        }
        int stars = 0;
        Bench::TimeAgainst(
            state, "hud_per_settext", 5, [&] { stars = goals.UpdateGUI(pairs, Mahjongg::GoalTextMode::INPROGRESS, 0); },
            [&] {
                for (size_t i = 0; i < pairs.size(); ++i)
                {
                    // The request is built anew for each row, so its construction counts towards
                    // the reference's time.
                    Engine::GUIWindow::BlendToAnimGoalParams request(states[i], 0.0f, 0.0f,
                                                                     Engine::GUIDelayDelType::DEL_ALL, false);
                    pairs[i].first->BlendToAnimGoal(request);
                    pairs[i].second->GetTextObject().SetText(finished[i], false);
                }
            });
        state.counters["stars"] = double(stars);
    }
    BENCHMARK(GoalHUDAgainstSetText)->Unit(benchmark::kMicrosecond);

    // Both sides parse the file once, so the ratio contains that parse: at a ratio of 3, the texts
    // and the three loaders together cost as much as two more parses.
    void CategoryLoadAgainstXML(benchmark::State& state)
    {
        Prepare();
        const std::wstring file = L"level\\categories.cat";
        size_t levels = 0;
        Bench::TimeAgainst(
            state, "load_per_xml", 1,
            [&] {
                Engine::XML::Node document;
                document.Load(file);
                // Reset on every run, so that the counter reports the levels of one load and not a
                // sum over all iterations.
                levels = 0;
                // As the game loads a category file: its level names once for all its trees.
                Mahjongg::MahjonggLevelCategoriesLoader::LoadTextFiles(document);
                for (const auto type :
                     {Mahjongg::LevelType::NORMAL, Mahjongg::LevelType::DRAGON, Mahjongg::LevelType::PHARAO})
                {
                    Mahjongg::MahjonggFreeLevelCategoriesLoader loader(type);
                    // This has to be set before Load, since the level names were already read for
                    // the whole document.
                    loader.SetReadsTextFiles(false);
                    // A loader that returns no tree adds nothing to the count.
                    if (const std::shared_ptr<Misc::Category> tree = loader.Load(document))
                        levels += tree->GetItems<Mahjongg::MahjonggLevelCategories>(true).size();
                }
            },
            [&] {
                Engine::XML::Node document;
                document.Load(file);
                // Using the name keeps the parsed document observable, so the optimiser cannot
                // drop the work.
                benchmark::DoNotOptimize(document.GetName());
            });
        state.counters["levels"] = double(levels);
    }
    BENCHMARK(CategoryLoadAgainstXML)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
