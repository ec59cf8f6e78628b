// Card games. Reading each shipped rule file with its included templates into a card manager
// (LoadLevel, from the parsed file) beside parsing the same two files; aim: at most 3 (the
// template merge copies layouts and wishes). Then the statistics of the Spider table (19 piles,
// 104 cards) written once, as a share of a frame of 1/60 s: the lookups are linear in the piles
// and run per load and click, never per card per frame.
#include "PlainCardStyles.h"
#include "RetainedHeapMain.h"
#include "TimeAgainst.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/game/Kartenmanager.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Anordnung.h"
#include "game/solitaire/table/Karte.h"
#include "game/solitaire/table/Kartenset.h"
#include "game/solitaire/table/Kartenstapel.h"
#include "game/solitaire/table/Style.h"
#include "game/solitaire/table/StyleManager.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
    const wchar_t* const kGames[] = {L"klondike", L"freecell", L"spider", L"pyramid", L"golf", L"tripeaks", L"yukon"};

    // Plain styles with the shipped game styles, which the rule files select.
    std::shared_ptr<Solitaire::StyleManager> Styles()
    {
        Bench::MountCardData();
        const auto styles = Bench::PlainCardStyles();
        Engine::XML::Node file;
        file.Load(std::wstring(L"Solitaire\\style.xml"));
        for (const Engine::XML::Node* element : file.GetChildren(L"GAMESTYLE", false))
            styles->AddGameStyle(std::make_shared<Solitaire::GameStyle>(*element));
        return styles;
    }

    std::wstring PathOf(const wchar_t* game)
    {
        return std::wstring(L"Solitaire\\Games\\") + game + L".xml";
    }

    void BM_CardLevelLoad(benchmark::State& state)
    {
        const auto styles = Styles();
        std::vector<Engine::XML::Node> levels(std::size(kGames));
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i].Load(PathOf(kGames[i]));
        Bench::TimeAgainst(
            state, "level/xml", static_cast<int64_t>(levels.size()),
            [&] {
                for (const Engine::XML::Node& level : levels)
                {
                    Solitaire::Kartenmanager manager(styles);
                    manager.LoadLevel(level, L"");
                    benchmark::DoNotOptimize(manager.stapel.data());
                }
            },
            [&] {
                for (const wchar_t* game : kGames)
                {
                    Engine::XML::Node level;
                    Engine::XML::Node templates;
                    level.Load(PathOf(game));
                    templates.Load(std::wstring(L"Solitaire\\Games\\templates.xml"));
                    benchmark::DoNotOptimize(level.GetChildCount(L"STAPEL", false) +
                                             templates.GetChildCount(L"STAPEL_VORLAGE", false));
                }
            });
    }
    BENCHMARK(BM_CardLevelLoad);

    void BM_SpiderStatistik(benchmark::State& state)
    {
        const auto styles = Styles();
        Engine::XML::Node level;
        level.Load(PathOf(L"spider"));
        Solitaire::Kartenmanager manager(styles);
        manager.LoadLevel(level, L"");
        // Every pile gets the cards it is dealt, so that the counts walk a full table.
        int id = 0;
        for (const auto& pile : manager.stapel)
        {
            uint32_t up = 0;
            uint32_t down = 0;
            Solitaire::AcceptFarbe::Enumeration colour;
            Solitaire::AcceptWert::Enumeration value;
            pile->GetInitKarten(up, down, colour, value);
            for (uint32_t i = 0; i < up + down; ++i, ++id)
            {
                auto card = std::make_shared<Solitaire::Karte>(id % 13, (id / 13) % 4, 0, id, styles);
                card->Init(card);
                manager.karten.push_back(card);
                pile->AddKarte(true, true, false, card, nullptr);
            }
        }
        using Clock = std::chrono::steady_clock;
        double seconds = 0.0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(manager.UpdateStatistik());
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            manager.result = 0;
            manager.endSignalled = false;
        }
        state.counters["share_of_frame"] = seconds / static_cast<double>(state.iterations()) * 60.0;
        manager.Clear();
    }
    BENCHMARK(BM_SpiderStatistik);
}

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
