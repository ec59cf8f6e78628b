/*
 * Presents the entries of one GOB archive as a read-only file system. Mounting binds the archive
 * file, reads its directory and then builds the name index; lookups work on that index and do not
 * read the directory again. The entry list, the wide names and the same-name links all share one
 * entry number, so they have to be rebuilt together. A request is normalized, turned into an entry
 * number by findFirst, and bound by getEntry, which also inflates compressed entries.
 */
#include "plugins/filesystems/GOB2FileSystem.h"

#include "engine/engine/debug/Log.h"
#include "engine/engine/core/StringHelpers.h"
#include "plugins/filesystems/PathSteps.h"
#include "plugins/filesystems/WildcardPattern.h"

#include <cstdio>

using Engine::Log;
using Engine::LogLevel;
using Engine::LogThreshold;

namespace GOBFS
{
    namespace
    {
        // Ends a chain of entries with the same name.
        constexpr uint32_t kNoEntry = UINT32_MAX;

        // Asked before a record is built, so that an unwanted message costs no formatting.
        bool wants(int level, int verbosity)
        {
            return Log::IsWanted(level, verbosity, Engine::IFileSystem::GetLogCategory());
        }

        // The record is a temporary of the calling statement, so all its text has to be streamed
        // in that same statement; the returned reference must not be kept.
        Log& line(Log&& record)
        {
            return record.Begin(Engine::IFileSystem::GetLogOutput());
        }

        Engine::FileSystemParams prototypeParams()
        {
            return Engine::FileSystemParams(Engine::FileSystemType::GOB, 0, L"", false);
        }

        // An archive inside an open file: its bytes from start to end of the shared handle. The
        // handle stays locked for as long as the directory is being read.
        class HandleReader : public ArchiveReader
        {
        public:
            // Locks on construction and unlocks in the destructor, so the locked file must outlive
            // the reader. An end at or before start gives size 0, and every read of at least one
            // byte then fails.
            HandleReader(Engine::LockedFilePtr& lockedFile, int64_t start, int64_t end)
                : lockedFile(lockedFile), handle(lockedFile.Lock()), start(start),
                  size(end > start ? uint64_t(end - start) : 0)
            {
            }
            ~HandleReader() override { lockedFile.Unlock(handle); }

            // A copy would unlock the same handle a second time.
            HandleReader(const HandleReader&) = delete;
            HandleReader& operator=(const HandleReader&) = delete;

            uint64_t GetSize() const override { return size; }

            bool Read(uint64_t offset, void* out, size_t count) override
            {
                // The offset is tested first so that size - offset can not wrap. With size 100 and
                // offset 90, a count of 20 is refused because only 10 bytes remain; testing offset
                // + count instead could overflow.
                if (!handle || offset > size || count > size - offset)
                    return false;
                // Seeks before every read, because the handle is shared and its position may have
                // been left anywhere. Offsets count from the archive's start, which need not be
                // the start of the open file.
                if (fseeko(handle, static_cast<off_t>(start + int64_t(offset)), SEEK_SET) != 0)
                    return false;
                return std::fread(out, 1, count, handle) == count;
            }

        private:
            Engine::LockedFilePtr& lockedFile;
            std::FILE* handle;
            int64_t start;
            uint64_t size;
        };
    }

    GOB2FileSystem::GOB2FileSystem() : IFileSystem(prototypeParams())
    {
        notWritable = true;
    }

    GOB2FileSystem::GOB2FileSystem(const Engine::FileSystemParams& params) : IFileSystem(params)
    {
        notWritable = true;
        const bool bound = Engine::FileSystems::GetFile(archive, params.folderFile, 0, nullptr);
        mount(params.folderFile, bound);
    }

    // The parameter hides the member of the same name: this->archive is the file to bind, plain
    // archive is the search result.
    GOB2FileSystem::GOB2FileSystem(const Engine::FileSystemParams& params, const Engine::FileEntry& archive)
        : IFileSystem(params)
    {
        notWritable = true;
        // The file system that found the archive binds it: another one that happens to hold a
        // file of the same name must not be mounted in its place.
        const bool bound = Engine::FileSystems::GetFile(this->archive, archive.path, 0, archive.fileSystem);
        mount(archive.path, bound);
    }

    GOB2FileSystem::~GOB2FileSystem() = default;

    // A failed mount does not throw; it leaves a file system that finds nothing.
    void GOB2FileSystem::mount(const std::wstring& archivePath, bool bound)
    {
        // An archive that was not bound is not read at all.
        if (!bound || !readDirectory(archivePath))
            entries.clear();
        // Runs after a failure too, so that the index always matches the entry list, even an empty
        // one.
        indexNames();
    }

    bool GOB2FileSystem::readDirectory(const std::wstring& archivePath)
    {
        // The starting result stands when the archive has neither a buffer nor a locked file.
        std::wstring why;
        DirectoryResult result = DirectoryResult::NotAnArchive;
        // An archive that was itself stored compressed in another archive arrives inflated: its
        // directory is in the memory the inflated bytes are in, not in the outer handle.
        if (const auto& buffer = archive.GetBuffer())
        {
            BufferReader reader(buffer->GetData(), buffer->GetSize());
            result = ReadDirectory(reader, entries, why);
        }
        else if (const auto& lockedFile = archive.GetLockedFile())
        {
            // The reader lives only in this block, so the handle is unlocked again before anything
            // is logged.
            HandleReader reader(*lockedFile, archive.GetStart(), archive.GetEnd());
            result = ReadDirectory(reader, entries, why);
        }
        // Only a damaged archive is reported. A file without the GOB magic mounts empty without a
        // message.
        if (result == DirectoryResult::Damaged && wants(LogLevel::ERR, LogThreshold::L1))
            line(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                << "GOBFS::GOB2FileSystem::GOB2FileSystem"
                << " " << archivePath << " damaged: " << why << ", no entries mounted!";
        return result == DirectoryResult::Read;
    }

    // Links entries of equal name in archive order. For the names a, b, a, firstByName holds a at
    // 0 and b at 1, nextSameName[0] is 2, and the other two links stay kNoEntry. lastByName keeps
    // the tail of each chain, so adding a duplicate needs no walk.
    void GOB2FileSystem::indexNames()
    {
        wideNames.clear();
        firstByName.clear();
        wideNames.reserve(entries.size());
        nextSameName.assign(entries.size(), kNoEntry);
        std::unordered_map<std::wstring, uint32_t> lastByName;
        for (uint32_t index = 0; index < entries.size(); ++index)
        {
            wideNames.push_back(Engine::ToWide(entries[index].name, 0));
            const auto [last, isFirst] = lastByName.try_emplace(wideNames.back(), index);
            if (isFirst)
                firstByName.emplace(wideNames.back(), index);
            else
            {
                // The old tail is linked before the tail moves on. The other way round, the entry
                // would link to itself and FindFiles would never leave the chain.
                nextSameName[last->second] = index;
                last->second = index;
            }
        }
    }

    std::wstring GOB2FileSystem::NormalizePath(const std::wstring& path)
    {
        std::wstring result = Engine::ReplaceChar(path, L'/', L'\\');
        // Trailing separators go first, so the last component is judged without them: "maps/"
        // becomes "maps" and then gets its folder separator back below.
        while (!result.empty() && result.back() == L'\\')
            result.pop_back();
        const size_t dot = result.rfind(L'.');
        const size_t lastSeparator = result.rfind(L'\\');
        // Without any separator, sep is set to the dot itself, so "readme.txt" passes as a file.
        // In "a.b\c" the dot at 1 lies before the separator at 3, so it belongs to a folder and c
        // gets a trailing "\".
        const size_t sep = lastSeparator == std::wstring::npos ? dot : lastSeparator;
        if (dot == std::wstring::npos || dot < sep)
            result += L'\\';
        result = Engine::CollapseSeparators(result, false);
        // This has to be the same A to Z folding that the archive reader applies to entry names.
        // Folding further letters on this side alone would make names that contain them impossible
        // to find.
        for (wchar_t& c : result)
        {
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        return result;
    }

    // An exact path costs one hash lookup, a pattern a scan in archive order; both give the lowest
    // matching entry number. The signed 64-bit result holds every 32-bit entry number as well as
    // -1.
    int64_t GOB2FileSystem::findFirst(const std::wstring& path) const
    {
        const Engine::WildcardPattern pattern(NormalizePath(path));
        if (pattern.IsExact())
        {
            const auto found = firstByName.find(pattern.pieces.front());
            return found == firstByName.end() ? -1 : int64_t(found->second);
        }
        for (size_t index = 0; index < wideNames.size(); ++index)
        {
            if (pattern.Match(wideNames[index]))
                return int64_t(index);
        }
        return -1;
    }

    bool GOB2FileSystem::FindFiles(const std::wstring& pattern, std::vector<Engine::FileEntry>& out)
    {
        const Engine::WildcardPattern matcher(NormalizePath(pattern));
        // Results are appended to what the caller already has, so success means that this call
        // added something, not that out is filled.
        const size_t before = out.size();
        if (matcher.IsExact())
        {
            // Follows the same-name chain, so an exact name lists all its duplicates in archive
            // order, just as a pattern would. A name that is not there starts at kNoEntry and the
            // loop does not run.
            const auto found = firstByName.find(matcher.pieces.front());
            for (uint32_t index = found == firstByName.end() ? kNoEntry : found->second; index != kNoEntry;
                 index = nextSameName[index])
                out.emplace_back(wideNames[index], GetSelf());
            return out.size() > before;
        }
        for (const std::wstring& name : wideNames)
        {
            if (matcher.Match(name))
                out.emplace_back(name, GetSelf());
        }
        return out.size() > before;
    }

    bool GOB2FileSystem::Exists(const std::wstring& path)
    {
        return findFirst(path) >= 0;
    }

    void GOB2FileSystem::bindEntry(Engine::FilePtr& out, const GOBEntry& entry, const std::wstring& path)
    {
        out.Reset();
        const auto& archiveBuffer = archive.GetBuffer();
        if (!archiveBuffer)
        {
            // The entry's offset counts from the archive, the file's range from the open handle.
            // An archive starting at 1000 with an entry at 200 of 50 bytes gives the range 1200 to
            // 1250.
            const int64_t start = archive.GetStart() + int64_t(entry.offset);
            out.Set(path, L"", start, start + int64_t(entry.size), true, path, GetSelf(), archive.GetLockedFile());
            return;
        }
        // An archive held in memory has no handle to read an entry from later: the entry takes
        // its own copy of the bytes (the directory check keeps them inside the buffer).
        out.SetBuffer(std::make_shared<Engine::FileBuffer>(archiveBuffer->GetData() + entry.offset, entry.size));
        // The range starts at 0 because the copied buffer holds this entry alone.
        out.Set(path, L"", 0, int64_t(entry.size), false, path, GetSelf(), nullptr);
    }

    bool GOB2FileSystem::GetFile(Engine::FilePtr& out, const std::wstring& path)
    {
        // path may be out's own: reading a detached entry again hands its stored path back here.
        const std::wstring requested = path;
        // The file is bound under the caller's own spelling of the path, unlike in GetFoundFile.
        return getEntry(out, findFirst(requested), requested, requested);
    }

    bool GOB2FileSystem::GetFoundFile(Engine::FilePtr& out, const std::wstring& path, bool& found)
    {
        const std::wstring requested = path;
        const int64_t index = findFirst(requested);
        // Set apart from the return value: found with a false return means that the entry exists
        // but did not inflate.
        found = index >= 0;
        // A miss stops here, so getEntry logs no "not found" for it and -1 is never used as an
        // index into the names.
        return found && getEntry(out, index, requested, wideNames[size_t(index)]);
    }

    bool GOB2FileSystem::getEntry(Engine::FilePtr& out, int64_t index, const std::wstring& requested,
                                  const std::wstring& path)
    {
        // A miss leaves out as it was, whereas a failed inflation below resets it.
        if (index < 0)
        {
            if (wants(LogLevel::ERR, LogThreshold::L4))
                line(Log(LogLevel::ERR, LogThreshold::L4, GetLogCategory())) << "GOBFS::GOB2FileSystem::GetFile"
                                                                             << " " << requested << " not found!";
            return false;
        }
        const GOBEntry& entry = entries[size_t(index)];
        bindEntry(out, entry, path);
        // Stored bytes of a stream that does not inflate are not the file: handing them out as
        // its contents would pass damage on as data.
        if (entry.compressed != 0 && !out.Decompress())
        {
            // One that inflates too far has said so already.
            const bool tooLarge = out.InflatedTooLarge();
            // The flag is read before this reset, so it tells of the failed attempt and not of an
            // emptied file.
            out.Reset();
            if (!tooLarge && wants(LogLevel::ERR, LogThreshold::L1))
                line(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                    << "GOBFS::GOB2FileSystem::GetFile"
                    << " " << requested << " does not inflate!";
            return false;
        }
        if (wants(LogLevel::DBG, LogThreshold::L4))
            line(Log(LogLevel::DBG, LogThreshold::L4, GetLogCategory())) << "GOBFS::GOB2FileSystem::GetFile"
                                                                         << " " << requested << " succeded!";
        return true;
    }

    // Returns an object even when the archive can not be mounted; it then has no entries.
    std::shared_ptr<Engine::IFileSystem> GOB2FileSystem::Create(const Engine::FileSystemParams& params)
    {
        return std::make_shared<GOB2FileSystem>(params);
    }

    std::vector<std::shared_ptr<Engine::IFileSystem>> GOB2FileSystem::CreateAll(const Engine::FileSystemParams& params)
    {
        std::vector<std::shared_ptr<Engine::IFileSystem>> created;
        // A folderFile that matches nothing gives an empty list.
        for (const Engine::FileEntry& archive : Engine::FileSystems::FindFiles(params.folderFile, 0))
        {
            // Each archive gets parameters with its own path in place of the pattern; priority and
            // readOnly carry over.
            const Engine::FileSystemParams one(Engine::FileSystemType::GOB, params.priority, archive.path,
                                               params.readOnly);
            created.push_back(std::make_shared<GOB2FileSystem>(one, archive));
        }
        return created;
    }
}
