/*
 * Times name lookups and a wildcard search in a mounted archive of small generated entries. The
 * first benchmark to run builds the shared fixture: it writes the archive to a temporary folder,
 * mounts the folder and the archive, and prepares one request string per entry. The benchmarks
 * then read that fixture without changing it, three through the archive's own file system object
 * and one through the global mount list, so the cost of the list can be compared with a direct
 * lookup.
 */
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"
#include "plugins/filesystems/GOB2FileSystem.h"
#include "plugins/filesystems/GOBWriter.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace
{
    constexpr int kEntries = 4096;

    std::string entryName(int index)
    {
        // Spreads the entries evenly over 16 folders, 256 in each: index 19 gives
        // level\cat3\tile19.xml.
        return "level\\cat" + std::to_string(index % 16) + "\\tile" + std::to_string(index) + ".xml";
    }

    // One archive of a few thousand small entries, written to a temporary folder and mounted
    // once for every benchmark of the run.
    class Archive
    {
    public:
        Archive()
        {
            // The process id keeps runs going on at the same time from sharing a folder and
            // deleting each other's archive.
            folder = std::filesystem::temp_directory_path() / ("gob_lookup_" + std::to_string(::getpid()));
            std::filesystem::create_directories(folder);
            GOBFS::GOBWriter writer;
            for (int index = 0; index < kEntries; ++index)
                writer.AddEntry(entryName(index), "<TILE ID=\"" + std::to_string(index) + "\"/>");
            writer.WriteFile((folder / "lookup.gob").string(), 2);

            // Both types are registered before Create is asked for a file system of either kind.
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            Engine::FileSystems::RegisterType(std::make_shared<GOBFS::GOB2FileSystem>());
            const std::string root = folder.string() + "/";
            Engine::FileSystems::Add(Engine::FileSystems::Create(Engine::FileSystemParams(
                Engine::FileSystemType::NATIVE, 100, std::wstring(root.begin(), root.end()), true)));
            // The archive is named without its folder, so the folder has to be mounted before this
            // call.
            gob = Engine::FileSystems::Create(
                Engine::FileSystemParams(Engine::FileSystemType::GOB, 0, L"lookup.gob", true));
            Engine::FileSystems::Add(gob);
            for (int index = 0; index < kEntries; ++index)
            {
                const std::string name = entryName(index);
                // Requests as data files spell them: mixed case, forward slashes.
                std::wstring request(name.begin(), name.end());
                // Entry 19 is requested as LeveL/cat3/tiLe19.xmL, so a lookup has to fold both
                // case and separators to match the stored name.
                for (wchar_t& c : request)
                    c = c == L'\\' ? L'/' : c == L'l' ? L'L' : c;
                requests.push_back(request);
            }
        }
        ~Archive() { std::filesystem::remove_all(folder); }

        std::shared_ptr<Engine::IFileSystem> gob;
        std::vector<std::wstring> requests;

    private:
        std::filesystem::path folder;
    };

    Archive& archive()
    {
        // Built on the first call, which each benchmark makes before its timed loop, so the setup
        // is not measured.
        static Archive instance;
        return instance;
    }

    // Binding a file by its exact name, as loaders open data files.
    void GetFileByName(benchmark::State& state)
    {
        Archive& shared = archive();
        Engine::FilePtr file;
        size_t next = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(shared.gob->GetFile(file, shared.requests[next]));
            // The odd step shares no factor with the 4096 requests, so each is used once before
            // any repeats, in scattered order: 0, 3823, 3550 and so on. Changing kEntries to a
            // multiple of 7919 would break this.
            next = (next + 7919) % shared.requests.size();
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel("lookups/s");
    }

    void ExistsByName(benchmark::State& state)
    {
        Archive& shared = archive();
        size_t next = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(shared.gob->Exists(shared.requests[next]));
            next = (next + 7919) % shared.requests.size();
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel("lookups/s");
    }

    // A pattern tests every entry of the archive in order.
    void FindFilesByPattern(benchmark::State& state)
    {
        Archive& shared = archive();
        std::vector<Engine::FileEntry> found;
        for (auto _ : state)
        {
            // Emptied each round so results cannot pile up; the vector keeps its capacity.
            found.clear();
            benchmark::DoNotOptimize(shared.gob->FindFiles(L"level/cat3/*.xml", found));
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel("searches/s");
    }

    // The whole way through the mount list: the archive, then the folder it lies in.
    void MountListGetFile(benchmark::State& state)
    {
        Archive& shared = archive();
        Engine::FilePtr file;
        size_t next = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(Engine::FileSystems::GetFile(file, shared.requests[next]));
            next = (next + 7919) % shared.requests.size();
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel("lookups/s");
    }
}

BENCHMARK(GetFileByName);
BENCHMARK(ExistsByName);
BENCHMARK(FindFilesByPattern);
BENCHMARK(MountListGetFile);

BENCHMARK_MAIN();
