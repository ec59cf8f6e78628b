// GOB archives as the game mounts them: the input is written as "input.gob" into a mounted
// folder, mounted as an archive, and every entry is listed and read (compressed ones inflated).
// Entries that are archives themselves are mounted and read in turn, one level deep, and the
// directory is also read from memory, as it is for an archive inflated out of another one.
#include "FuzzSupport.h"

#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"
#include "plugins/filesystems/GOB2FileSystem.h"
#include "plugins/filesystems/GOBArchive.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
    using Engine::FileEntry;

    bool endsWithGob(const std::wstring& path)
    {
        return path.size() >= 4 && (path.compare(path.size() - 4, 4, L".gob") == 0);
    }

    // Reads every entry; the paths of those that are archives themselves go to nested.
    void readAll(const std::shared_ptr<GOBFS::GOB2FileSystem>& archive, std::vector<std::wstring>* nested)
    {
        // An empty pattern lists every entry; one with a wildcard goes through the matcher.
        std::vector<FileEntry> entries;
        archive->FindFiles(L"*.*", entries);
        entries.clear();
        archive->FindFiles(L"", entries);
        for (const FileEntry& entry : entries)
        {
            archive->Exists(entry.path);
            Engine::FilePtr file;
            if (!Engine::FileSystems::GetFile(file, entry.path, 0, archive))
                continue;
            file.ReadIn(true);
            if (nested && endsWithGob(entry.path))
                nested->push_back(entry.path);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    FuzzSupport::ScratchFolder::Get().Write("input.gob", FuzzSupport::Bytes(data, size));

    const Engine::FileSystemParams params(Engine::FileSystemType::GOB, 0, L"input.gob", true);
    const auto archive = std::make_shared<GOBFS::GOB2FileSystem>(params);
    std::vector<std::wstring> nested;
    readAll(archive, &nested);
    for (const std::wstring& path : nested)
    {
        const Engine::FileSystemParams inner(Engine::FileSystemType::GOB, 0, path, true);
        readAll(std::make_shared<GOBFS::GOB2FileSystem>(inner, FileEntry(path, archive)), nullptr);
    }

    GOBFS::BufferReader reader(data, size);
    std::vector<GOBFS::GOBEntry> entries;
    std::wstring why;
    GOBFS::ReadDirectory(reader, entries, why);
    return 0;
}
