// The game writes "profile.prf" after every level and reads it at start. Both sides run in the
// same iterations and the ratios of their processor times (and, with "_wall", of their wall-clock
// times) are reported:
// - ratio_vs_node_save: ProfilManager::SaveToDisc of 10 players, each with the statistics of a
//   300-entry level tree and everybody's highscores gathered through BeforeSave, against
//   XML::Node::Save of the same document built once: what gathering and building the document add
//   to writing it (aim at most 1.5).
// - ratio_vs_node_load: reading that file into a new manager (ProfilManager::LoadFromDisc) and
//   binding the tree to it, which loads the highscores and the active player's statistics,
//   against XML::Node::Load of the file (aim at most 2).
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/profile/Category.h"
#include "game/misc/profile/ProfilManager.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "support/LevelCategoriesFake.h"

#include "RetainedHeapMain.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
    using Manager = Misc::ProfilManager<Misc::BaseProfil>;
    using Misc::StatistikChangeType;

    constexpr int kPlayers = 10;
    constexpr int kGroups = 13;
    constexpr int kLevelsPerGroup = 22;
    constexpr int kHighscores = 5;

    // The root, 13 groups and 286 levels: 300 entries.
    std::wstring LevelTreeText()
    {
        std::wstring text = L"<LEVELS>";
        for (int group = 0; group < kGroups; ++group)
        {
            text += L"<LEVEL NAME=\"GROUP_" + std::to_wstring(group) + L"\" DEFAULT_UNLOCKED=\"" +
                    std::to_wstring(group == 0 ? 1 : 0) + L"\">";
            for (int level = 0; level < kLevelsPerGroup; ++level)
                text += L"<LEVEL NAME=\"LEVEL_" + std::to_wstring(group) + L"_" + std::to_wstring(level) + L"\"/>";
            text += L"</LEVEL>";
        }
        return text + L"</LEVELS>";
    }

    // Both sides' processor time (of this thread, writing included) and wall-clock time. On a
    // busy machine the wall clock also counts the other processes; the processor time does not.
    class SideTimes
    {
    public:
        void Begin() { take(startCpu, startWall); }
        // Ends the first side and begins the second.
        void Switch()
        {
            take(middleCpu, middleWall);
            firstCpu += middleCpu - startCpu;
            firstWall += middleWall - startWall;
        }
        void End()
        {
            double endCpu = 0.0;
            double endWall = 0.0;
            take(endCpu, endWall);
            secondCpu += endCpu - middleCpu;
            secondWall += endWall - middleWall;
        }

        void Report(benchmark::State& state, const std::string& counter) const
        {
            state.counters[counter] = secondCpu > 0.0 ? firstCpu / secondCpu : 0.0;
            state.counters[counter + "_wall"] = secondWall > 0.0 ? firstWall / secondWall : 0.0;
        }

    private:
        static void take(double& cpu, double& wall)
        {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            cpu = static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
            clock_gettime(CLOCK_MONOTONIC, &now);
            wall = static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
        }

        double startCpu = 0.0, startWall = 0.0, middleCpu = 0.0, middleWall = 0.0;
        double firstCpu = 0.0, firstWall = 0.0, secondCpu = 0.0, secondWall = 0.0;
    };

    struct Fixture
    {
        Fixture()
        {
            folder = std::filesystem::temp_directory_path() / ("mahjongg_profile_bench_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder);
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            Engine::FileSystems::Clear();
            const std::string root = folder.string() + "/";
            Engine::FileSystems::Mount(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0,
                                                                std::wstring(root.begin(), root.end()), false));
            Engine::XML::Node levels;
            levels.Deserialize(LevelTreeText(), false, true);
            tree = loader.Load(levels);
            manager = std::make_shared<Manager>(10u, 0u, std::wstring(), true);
            tree->SetProfilManager(manager);
            Play();
            manager->SaveToDisc(L"profile.prf");
            document.Load(std::wstring(L"profile.prf"));
        }

        ~Fixture()
        {
            tree.reset();
            manager.reset();
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }

        // Every player plays every level once; every level gets its five highscores.
        void Play()
        {
            const std::vector<std::shared_ptr<Fakes::LevelEntry>> entries = tree->GetItems<Fakes::LevelEntry>(true);
            for (int player = 0; player < kPlayers; ++player)
            {
                const std::wstring name = L"Player " + std::to_wstring(player);
                manager->AddProfil(true, std::make_shared<Misc::BaseProfil>(name));
                manager->GetActiveProfil()->SetValue(L"MUSIC_VOLUME", L"0.8");
                manager->GetActiveProfil()->SetValue(L"SHOW_TUTORIALS", L"1");
                for (size_t i = 0; i < entries.size(); ++i)
                {
                    Misc::BaseStatistik& statistik = entries[i]->statistik;
                    if (entries[i]->IsLeaf())
                        entries[i]->SetUnlocked(true);
                    statistik.ChangeValue(L"PAIRS_REMOVED", 72, StatistikChangeType::INCREMENT, true, true);
                    statistik.ChangeValue(L"GAMES_WON", 1, StatistikChangeType::INCREMENT, true, true);
                    statistik.ChangeValue(L"BEST_TIME", 100.0 + static_cast<double>(i) / 7.0,
                                          StatistikChangeType::MINIMIZE, false, true);
                    statistik.ChangeValue(L"POINTS", 1234567.0 + static_cast<double>(player * 1000 + i),
                                          StatistikChangeType::INCREMENT, true, true);
                }
            }
            for (size_t i = 0; i < entries.size(); ++i)
            {
                for (int place = 0; place < kHighscores; ++place)
                {
                    auto entry = std::make_shared<Misc::BaseHighscore>();
                    entry->SetPlayerName(L"Player " + std::to_wstring(place));
                    entry->SetScore(10000.5 * (place + 1) + static_cast<double>(i));
                    auto run = std::make_shared<Misc::BaseStatistik>();
                    run->ChangeValue(L"PAIRS_REMOVED", 72, StatistikChangeType::INCREMENT, false, true);
                    run->ChangeValue(L"TIME", 93.25 + place, StatistikChangeType::SET, false, true);
                    entry->SetStatistik(run);
                    entries[i]->highscores.AddHighscore(entry);
                }
            }
        }

        std::filesystem::path folder;
        Fakes::LevelLoader loader;
        std::shared_ptr<Misc::Category> tree;
        std::shared_ptr<Manager> manager;
        Engine::XML::Node document;
    };

    Fixture& TheFixture()
    {
        static Fixture fixture;
        return fixture;
    }

    void BM_SaveToDisc(benchmark::State& state)
    {
        Fixture& fixture = TheFixture();
        SideTimes times;
        for (auto _ : state)
        {
            times.Begin();
            if (!fixture.manager->SaveToDisc(L"profile.prf"))
                state.SkipWithError("the profiles were not written");
            times.Switch();
            if (!fixture.document.Save(L"document.prf", 0, true, nullptr))
                state.SkipWithError("the document was not written");
            times.End();
        }
        times.Report(state, "ratio_vs_node_save");
        state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(fixture.folder / "profile.prf"));
    }

    void BM_LoadFromDisc(benchmark::State& state)
    {
        Fixture& fixture = TheFixture();
        const std::shared_ptr<Misc::Category> tree = fixture.loader.Load([] {
            Engine::XML::Node levels;
            levels.Deserialize(LevelTreeText(), false, true);
            return levels;
        }());
        SideTimes times;
        for (auto _ : state)
        {
            times.Begin();
            auto manager = std::make_shared<Manager>(10u, 0u, std::wstring(), true);
            if (!manager->LoadFromDisc(L"profile.prf") || manager->GetCount() != kPlayers)
                state.SkipWithError("the profiles were not read");
            tree->SetProfilManager(manager);
            times.Switch();
            Engine::XML::Node document;
            if (!document.Load(std::wstring(L"profile.prf")))
                state.SkipWithError("the document was not read");
            times.End();

            // Unbound outside the timing: the next manager finds no profile to store into.
            tree->SetProfilManager(nullptr);
            tree->SetProfil(nullptr);
            benchmark::DoNotOptimize(document);
        }
        times.Report(state, "ratio_vs_node_load");
    }
}

BENCHMARK(BM_SaveToDisc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromDisc)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return Bench::RunWithRetainedHeap(argc, argv);
}
