/*
 * Serves a map of paths and contents as an engine file system and keeps two tallies: one of
 * pattern searches, one of openings per path. A test mounts it through MountCounting, lets engine
 * code find and read files, and compares the tallies before and after. Write changes the contents
 * without touching either tally, so a test can tell a kept result from a fresh read.
 */
#pragma once

#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"
#include "platform/win32/system/FileApi.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport
{
    // A few named files held in memory, which counts its searches and how often each file is
    // opened: for tests that prove a file is not looked for or read again.
    class CountingFileSystem : public Engine::IFileSystem
    {
    public:
        explicit CountingFileSystem(int32_t priority, std::map<std::wstring, std::string> files = {})
            : IFileSystem(Engine::FileSystemParams(Engine::FileSystemType::OTHER, priority, L"", true)),
              files(std::move(files))
        {
        }

        bool FindFiles(const std::wstring& pattern, std::vector<Engine::FileEntry>& out) override
        {
            // Counted before the matching, so a search that finds nothing counts as well.
            ++searches;
            bool found = false;
            for (const auto& [path, contents] : files)
                if (Platform::MatchFileName(pattern, path))
                {
                    out.emplace_back(path, GetSelf());
                    found = true;
                }
            return found;
        }

        // A check for existence changes neither tally.
        bool Exists(const std::wstring& path) override { return files.count(path) != 0; }

        bool GetFile(Engine::FilePtr& out, const std::wstring& path) override
        {
            const auto found = files.find(path);
            if (found == files.end())
                return false;
            // An unknown path has already returned false by now, so only openings of files in the
            // map are counted.
            ++opens[path];
            // Each opening gets its own temporary file with a copy of the contents, so a later
            // Write does not change a handle already given out.
            std::FILE* handle = std::tmpfile();
            std::fwrite(found->second.data(), 1, found->second.size(), handle);
            out.Set(path, L"", 0, static_cast<int64_t>(found->second.size()), true, path, GetSelf(),
                    std::make_shared<Engine::LockedFilePtr>(handle));
            return true;
        }

        std::shared_ptr<IFileSystem> Create(const Engine::FileSystemParams& params) override
        {
            // Only the priority is taken over: the new file system starts without files and with
            // its counts at zero.
            return std::make_shared<CountingFileSystem>(params.priority);
        }

        std::vector<std::shared_ptr<IFileSystem>> CreateAll(const Engine::FileSystemParams& params) override
        {
            return {Create(params)};
        }

        void Write(const std::wstring& path, const std::string& contents) { files[path] = contents; }
        int Opens(const std::wstring& path) const
        {
            const auto found = opens.find(path);
            // A path that was never opened has no entry and reads as 0; looking it up with find
            // adds none.
            return found == opens.end() ? 0 : found->second;
        }

        int searches = 0;

    private:
        std::map<std::wstring, std::string> files;
        std::map<std::wstring, int> opens;
    };

    // Mounts a counting file system of the files and returns it.
    inline std::shared_ptr<CountingFileSystem> MountCounting(int32_t priority,
                                                             std::map<std::wstring, std::string> files)
    {
        // The caller keeps a pointer to the very object it mounts, and reads the tallies from it.
        auto fileSystem = std::make_shared<CountingFileSystem>(priority, std::move(files));
        Engine::FileSystems::Add(fileSystem);
        return fileSystem;
    }
}
