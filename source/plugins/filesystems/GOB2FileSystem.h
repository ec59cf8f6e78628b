#pragma once

#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"
#include "plugins/filesystems/GOBArchive.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace GOBFS
{
    // The file system of type GOB: the entries of one archive, read-only. The directory is read
    // once when the archive is mounted; every entry is then read through the archive's one open
    // handle. An archive that is not a GOB or whose directory does not fit its size mounts with
    // no entries.
    class GOB2FileSystem : public Engine::IFileSystem
    {
    public:
        // The prototype registered under GOB; opens nothing.
        GOB2FileSystem();
        // Mounts the archive that params' folderFile names, found through the mount list.
        explicit GOB2FileSystem(const Engine::FileSystemParams& params);
        // Mounts the archive that a search found, bound through the file system that found it.
        GOB2FileSystem(const Engine::FileSystemParams& params, const Engine::FileEntry& archive);
        ~GOB2FileSystem() override;

        // Paths and patterns are matched case-insensitively (A to Z) with "/" or "\" between
        // folders; "*" stands for any run of characters.
        bool FindFiles(const std::wstring& pattern, std::vector<Engine::FileEntry>& out) override;
        bool Exists(const std::wstring& path) override;
        // Binds out to the first entry that matches path; a compressed entry arrives inflated,
        // and one whose stream does not inflate is not handed out at all.
        bool GetFile(Engine::FilePtr& out, const std::wstring& path) override;
        // The file keeps the entry's name, as a search would have given it.
        bool GetFoundFile(Engine::FilePtr& out, const std::wstring& path, bool& found) override;

        std::shared_ptr<Engine::IFileSystem> Create(const Engine::FileSystemParams& params) override;
        // One file system per archive that folderFile names (a path or a pattern), in the order
        // the mount list finds them.
        std::vector<std::shared_ptr<Engine::IFileSystem>> CreateAll(const Engine::FileSystemParams& params) override;

        const std::vector<GOBEntry>& GetEntries() const { return entries; }

        // "/" becomes "\", trailing, doubled and leading separators go, a last component without
        // an extension gets a trailing "\" (a folder), and A to Z become lower case.
        static std::wstring NormalizePath(const std::wstring& path);

    private:
        void mount(const std::wstring& archivePath, bool bound);
        bool readDirectory(const std::wstring& archivePath);
        void indexNames();
        // The index of the first entry that path matches, or -1.
        int64_t findFirst(const std::wstring& path) const;
        void bindEntry(Engine::FilePtr& out, const GOBEntry& entry, const std::wstring& path);
        // Binds out to the entry found for requested under the name path.
        bool getEntry(Engine::FilePtr& out, int64_t index, const std::wstring& requested, const std::wstring& path);

        Engine::FilePtr archive;
        std::vector<GOBEntry> entries;
        // The names as lookups compare them, widened from the ANSI code page once at mount.
        std::vector<std::wstring> wideNames;
        // Exact names lead straight to their first entry; patterns test every name in order.
        std::unordered_map<std::wstring, uint32_t> firstByName;
        // For each entry, the next one of the same name, or UINT32_MAX.
        std::vector<uint32_t> nextSameName;
    };
}
