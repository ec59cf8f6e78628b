/*
 * Keeps two process-wide tables: prototypes by type number, which create file systems, and the
 * mounted file systems, sorted so that the lowest priority number is asked first. Mounting looks
 * up a prototype, lets it create the file systems, appends them and sorts again. Searches walk the
 * mounted list in that order and collect entries that remember their file system, and GetFile
 * opens the first suitable one. Types must be registered before anything is created from them,
 * including the working folder that the list mounts on its first use.
 */
#include "engine/engine/io/FileSystems.h"

#include "engine/engine/io/FilePtr.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"

#include <algorithm>
#include <climits>
#include <set>

namespace Engine
{
    namespace
    {
        const std::wstring kFileSystemsFileCategory = L"FILEIO";

        // An entry without a file system counts as INT32_MAX, so it goes last in ascending order.
        int32_t priorityOf(const FileEntry& entry)
        {
            return entry.fileSystem ? entry.fileSystem->GetParams().priority : INT32_MAX;
        }

        // Entries compare by name and then by priority as the flags ask; what is left undecided
        // falls back to the paths, descending unless SORT_BY_NAME_REV says otherwise.
        bool comesFirst(const FileEntry& a, const FileEntry& b, int flags)
        {
            const bool byName = flags & (FileSearchFlags::SORT_BY_NAME | FileSearchFlags::SORT_BY_NAME_REV);
            // Equal paths fall through to the priority test. If both name flags are set,
            // SORT_BY_NAME wins.
            if (byName && a.path != b.path)
                return (flags & FileSearchFlags::SORT_BY_NAME) ? a.path < b.path : b.path < a.path;
            const bool byPriority = flags & (FileSearchFlags::SORT_BY_PRIORITY | FileSearchFlags::SORT_BY_PRIORITY_REV);
            // With SORT_BY_PRIORITY alone, priority 1 comes before 5, while two entries of
            // priority 1 go on to the path comparison, which puts "b" before "a".
            if (byPriority && priorityOf(a) != priorityOf(b))
                return (flags & FileSearchFlags::SORT_BY_PRIORITY) ? priorityOf(a) < priorityOf(b)
                                                                   : priorityOf(a) > priorityOf(b);
            return (flags & FileSearchFlags::SORT_BY_NAME_REV) ? a.path < b.path : b.path < a.path;
        }

        void logNotFound(const std::wstring& path)
        {
            if (Log::ReportingLevel(LogLevel::ERR) >= LogThreshold::L0 && Log::IsToConsole(kFileSystemsFileCategory))
                Log(LogLevel::ERR, LogThreshold::L0).Begin(nullptr) << "Engine::FileSystems::GetFile"
                                                                    << " " << path << " not found!";
        }

        void removeDuplicatePaths(std::vector<FileEntry>& entries)
        {
            // insert reports false in second for a path already seen, so the first entry of each
            // path survives and the order on entry decides which one that is. The set is captured
            // by reference because remove_if may copy the predicate, and the copies must share
            // what was seen.
            std::set<std::wstring> seen;
            const auto duplicate = [&seen](const FileEntry& entry) { return !seen.insert(entry.path).second; };
            entries.erase(std::remove_if(entries.begin(), entries.end(), duplicate), entries.end());
        }
    }

    // ---------------------------------------------------------------------------------------
    // FileSystemParams

    FileSystemParams::FileSystemParams(int32_t type, int32_t priority, const std::wstring& folderFile, bool readOnly)
        : type(type), priority(priority), folderFile(folderFile), readOnly(readOnly)
    {
    }

    // Each attribute is optional: a missing one leaves the member's default. The priority passes
    // through a long that starts at that default.
    FileSystemParams::FileSystemParams(const XML::Node& node)
    {
        std::wstring typeName;
        if (node.GetAttributeValue(typeName, L"TYPE"))
            type = FileSystemType::FromString(typeName);
        long readPriority = priority;
        if (node.GetAttributeValue<long>(readPriority, L"PRIORITY"))
            priority = static_cast<int32_t>(readPriority);
        node.GetAttributeValue(folderFile, L"FOLDER_FILE");
        node.GetAttributeValue<bool>(readOnly, L"READONLY");
    }

    // ---------------------------------------------------------------------------------------
    // IFileSystem

    IFileSystem::IFileSystem(const FileSystemParams& params)
        : Object(FileSystemType::ToString(FileSystemType::Enumeration(params.type))), params(params)
    {
    }

    IFileSystem::~IFileSystem() = default;

    // found and the result differ on purpose: found true with result false means that the path
    // exists here but could not be opened. FileSystems::GetFile relies on this to stop at such a
    // mount.
    bool IFileSystem::GetFoundFile(FilePtr& out, const std::wstring& path, bool& found)
    {
        std::vector<FileEntry> matches;
        found = FindFiles(path, matches) && !matches.empty();
        return found && GetFile(out, matches.front().path);
    }

    // The base refuses to store, delete or name temporary files; the false reaches callers such as
    // File::Write as a plain failure.
    bool IFileSystem::SetFile(FilePtr&)
    {
        return false;
    }
    bool IFileSystem::DeleteFile(FilePtr&)
    {
        return false;
    }
    bool IFileSystem::GetTempFileName(std::wstring&)
    {
        return false;
    }

    LogOutput* IFileSystem::GetLogOutput()
    {
        static Output2FILEStream output(L"Logs\\IFileSystem.log");
        return &output;
    }

    const std::wstring& IFileSystem::GetLogCategory()
    {
        return kFileSystemsFileCategory;
    }

    // ---------------------------------------------------------------------------------------
    // FileSystems

    FileSystems::Types& FileSystems::types()
    {
        // Never destroyed: plug-in records made after its first use unregister their types at
        // process end, and a library that ends the process with exit() from deep inside a frame
        // (Xlib does when the display goes away) runs those records' destructors after every
        // static made earlier is gone.
        static Types& registered = *new Types;
        return registered;
    }

    FileSystems::List& FileSystems::list()
    {
        // Never destroyed either: the engine singleton clears it when it ends at process exit,
        // and when the engine was made before the list's first use, a list destroyed in reverse
        // order of construction would already be gone by then. The engine's end (or Clear)
        // still releases the file systems it holds.
        static List& mounted = *new List([] {
            List initial;
            // INT32_MAX puts the working folder behind mounts with a smaller number. This runs
            // once, on first use: if no NATIVE prototype is registered by then, Create gives null,
            // the list starts empty and the folder is not tried again.
            const FileSystemParams workingFolder(FileSystemType::NATIVE, INT32_MAX, L"", true);
            if (auto fileSystem = Create(workingFolder))
                initial.push_back(std::move(fileSystem));
            return initial;
        }());
        return mounted;
    }

    // emplace does not replace: a second prototype with the same type number is refused and the
    // first stays.
    bool FileSystems::RegisterType(const std::shared_ptr<IFileSystem>& prototype)
    {
        if (!prototype)
            return false;
        return types().emplace(prototype->GetParams().type, prototype).second;
    }

    // Finds the entry by type number. File systems already mounted are not touched, since the list
    // holds its own pointers to them.
    bool FileSystems::UnregisterType(const std::shared_ptr<IFileSystem>& prototype)
    {
        return prototype && types().erase(prototype->GetParams().type) != 0;
    }

    const FileSystems::Types& FileSystems::GetTypes()
    {
        return types();
    }

    // Null for a type that is not registered. The new file system is not mounted; that takes Add.
    std::shared_ptr<IFileSystem> FileSystems::Create(const FileSystemParams& params)
    {
        const auto found = types().find(params.type);
        return found == types().end() ? nullptr : found->second->Create(params);
    }

    // One set of parameters may give several file systems, or none when the type is unknown.
    FileSystems::List FileSystems::CreateAll(const FileSystemParams& params)
    {
        const auto found = types().find(params.type);
        return found == types().end() ? List() : found->second->CreateAll(params);
    }

    // This is the live list, not a copy, so do not mount or remove anything while iterating over
    // it.
    const FileSystems::List& FileSystems::Get()
    {
        return list();
    }

    void FileSystems::sortByPriority()
    {
        // The stable sort keeps mounts of equal priority in the order they were added: with 5, 10
        // and INT32_MAX in the list, a new 10 lands behind the old 10 and before INT32_MAX.
        std::stable_sort(list().begin(), list().end(), [](const auto& a, const auto& b) {
            return a->GetParams().priority < b->GetParams().priority;
        });
    }

    namespace
    {
        // Goes up with each change to the mounts after the list's first fill. An equal value means
        // no such call came between; a different one means only that the mounts may have changed,
        // as Mount and Remove count even when they find nothing to do.
        uint64_t& mountGeneration()
        {
            static uint64_t generation = 0;
            return generation;
        }
    }

    uint64_t FileSystems::GetGeneration()
    {
        return mountGeneration();
    }

    void FileSystems::Add(const std::shared_ptr<IFileSystem>& fileSystem)
    {
        // Returns before counting, so a null leaves the generation as it was.
        if (!fileSystem)
            return;
        ++mountGeneration();
        list().push_back(fileSystem);
        sortByPriority();
    }

    void FileSystems::Mount(const FileSystemParams& params)
    {
        ++mountGeneration();
        for (auto& fileSystem : CreateAll(params))
            if (fileSystem)
                list().push_back(std::move(fileSystem));
        sortByPriority();
    }

    void FileSystems::Remove(const std::shared_ptr<IFileSystem>& fileSystem)
    {
        ++mountGeneration();
        List& mounted = list();
        // Compares pointers, so a file system mounted twice is taken out twice, and another one
        // with equal parameters stays.
        mounted.erase(std::remove(mounted.begin(), mounted.end(), fileSystem), mounted.end());
    }

    // The working folder goes too and does not come back by itself, because the first fill of the
    // list runs only once.
    void FileSystems::Clear()
    {
        ++mountGeneration();
        list().clear();
    }

    std::shared_ptr<IFileSystem> FileSystems::GetWritable()
    {
        // The list is in priority order: with a read-only mount at 5 and writable ones at 10 and
        // 20, the one at 10 is returned.
        for (const auto& fileSystem : list())
            if (fileSystem->IsWritable())
                return fileSystem;
        return nullptr;
    }

    std::vector<FileEntry> FileSystems::FindFiles(const std::wstring& patterns, const int& flags)
    {
        std::vector<FileEntry> found;
        // Alternatives form the outer loop, so each match of the first precedes those of the
        // second: "a|b" over two mounts gives a from both, then b from both.
        for (const std::wstring& pattern : Split(patterns, L'|'))
            for (const auto& fileSystem : list())
                fileSystem->FindFiles(pattern, found);
        if (flags == 0)
            return found;
        std::stable_sort(found.begin(), found.end(),
                         [flags](const FileEntry& a, const FileEntry& b) { return comesFirst(a, b, flags); });
        // Must follow the sort, which decides the survivor. Equal paths that the flags do not
        // separate keep their search order, so the copy from the mount asked first stays.
        if (flags & FileSearchFlags::REMOVE_DUPLICATE_NAME)
            removeDuplicatePaths(found);
        return found;
    }

    // Unsorted, the first match is the first file system's that has one for the first alternative
    // that matches anywhere: the file systems after it need not be asked.
    std::vector<FileEntry> FileSystems::findFirst(const std::wstring& patterns)
    {
        std::vector<FileEntry> found;
        for (const std::wstring& pattern : Split(patterns, L'|'))
            for (const auto& fileSystem : list())
            {
                fileSystem->FindFiles(pattern, found);
                if (!found.empty())
                    return found;
            }
        return found;
    }

    bool FileSystems::GetFile(FilePtr& out, const std::wstring& path, const int& flags,
                              const std::shared_ptr<IFileSystem>& fileSystem)
    {
        // A given file system is asked alone; flags and the other mounts play no part.
        if (fileSystem)
            return fileSystem->GetFile(out, path);
        // A plain path is asked of each mount in turn: most kinds open it straight away, where a
        // search first would look at the same path twice.
        if (flags == 0 && path.find_first_of(L"*?|") == std::wstring::npos)
        {
            for (const auto& mounted : list())
            {
                bool found = false;
                // The first mount that has the path settles the result, even when opening fails
                // there: a later mount's file does not silently stand in for it.
                const bool opened = mounted->GetFoundFile(out, path, found);
                if (found)
                    return opened;
            }
            logNotFound(path);
            return false;
        }
        // With flags the whole search is needed, because sorting may bring an entry of a later
        // mount to the front.
        const std::vector<FileEntry> found = flags == 0 ? findFirst(path) : FindFiles(path, flags);
        if (found.empty())
        {
            logNotFound(path);
            return false;
        }
        const FileEntry& first = found.front();
        return first.fileSystem && first.fileSystem->GetFile(out, first.path);
    }
}
