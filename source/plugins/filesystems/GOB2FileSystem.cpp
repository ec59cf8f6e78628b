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
        constexpr uint32_t kNoEntry = UINT32_MAX;

        bool wants(int level, int verbosity)
        {
            return Log::IsWanted(level, verbosity, Engine::IFileSystem::GetLogCategory());
        }

        Log& line(Log&& record) { return record.Begin(Engine::IFileSystem::GetLogOutput()); }

        Engine::FileSystemParams prototypeParams()
        {
            return Engine::FileSystemParams(Engine::FileSystemType::GOB, 0, L"", false);
        }

        // An archive inside an open file: its bytes from start to end of the shared handle. The
        // handle stays locked for as long as the directory is being read.
        class HandleReader : public ArchiveReader
        {
        public:
            HandleReader(Engine::LockedFilePtr& lockedFile, int64_t start, int64_t end)
                : m_lockedFile(lockedFile), m_handle(lockedFile.Lock()), m_start(start),
                  m_size(end > start ? uint64_t(end - start) : 0)
            {
            }
            ~HandleReader() override { m_lockedFile.Unlock(m_handle); }

            HandleReader(const HandleReader&) = delete;
            HandleReader& operator=(const HandleReader&) = delete;

            uint64_t GetSize() const override { return m_size; }

            bool Read(uint64_t offset, void* out, size_t count) override
            {
                if (!m_handle || offset > m_size || count > m_size - offset)
                    return false;
                if (fseeko(m_handle, static_cast<off_t>(m_start + int64_t(offset)), SEEK_SET) != 0)
                    return false;
                return std::fread(out, 1, count, m_handle) == count;
            }

        private:
            Engine::LockedFilePtr& m_lockedFile;
            std::FILE* m_handle;
            int64_t m_start;
            uint64_t m_size;
        };
    }

    GOB2FileSystem::GOB2FileSystem() : IFileSystem(prototypeParams())
    {
        m_notWritable = true;
    }

    GOB2FileSystem::GOB2FileSystem(const Engine::FileSystemParams& params) : IFileSystem(params)
    {
        m_notWritable = true;
        const bool bound = Engine::FileSystems::GetFile(m_archive, params.folderFile, 0, nullptr);
        mount(params.folderFile, bound);
    }

    GOB2FileSystem::GOB2FileSystem(const Engine::FileSystemParams& params, const Engine::FileEntry& archive)
        : IFileSystem(params)
    {
        m_notWritable = true;
        // The file system that found the archive binds it: another one that happens to hold a
        // file of the same name must not be mounted in its place.
        const bool bound = Engine::FileSystems::GetFile(m_archive, archive.path, 0, archive.fileSystem);
        mount(archive.path, bound);
    }

    GOB2FileSystem::~GOB2FileSystem() = default;

    void GOB2FileSystem::mount(const std::wstring& archivePath, bool bound)
    {
        if (!bound || !readDirectory(archivePath))
            m_entries.clear();
        indexNames();
    }

    bool GOB2FileSystem::readDirectory(const std::wstring& archivePath)
    {
        std::wstring why;
        DirectoryResult result = DirectoryResult::NotAnArchive;
        // An archive that was itself stored compressed in another archive arrives inflated: its
        // directory is in the memory the inflated bytes are in, not in the outer handle.
        if (const auto& buffer = m_archive.GetBuffer())
        {
            BufferReader reader(buffer->GetData(), buffer->GetSize());
            result = ReadDirectory(reader, m_entries, why);
        }
        else if (const auto& lockedFile = m_archive.GetLockedFile())
        {
            HandleReader reader(*lockedFile, m_archive.GetStart(), m_archive.GetEnd());
            result = ReadDirectory(reader, m_entries, why);
        }
        if (result == DirectoryResult::Damaged && wants(LogLevel::ERR, LogThreshold::L1))
            line(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                << "GOBFS::GOB2FileSystem::GOB2FileSystem" << " " << archivePath << " damaged: " << why
                << ", no entries mounted!";
        return result == DirectoryResult::Read;
    }

    void GOB2FileSystem::indexNames()
    {
        m_wideNames.clear();
        m_firstByName.clear();
        m_wideNames.reserve(m_entries.size());
        m_nextSameName.assign(m_entries.size(), kNoEntry);
        std::unordered_map<std::wstring, uint32_t> lastByName;
        for (uint32_t index = 0; index < m_entries.size(); ++index)
        {
            m_wideNames.push_back(Engine::ToWide(m_entries[index].name, 0));
            const auto [last, isFirst] = lastByName.try_emplace(m_wideNames.back(), index);
            if (isFirst)
                m_firstByName.emplace(m_wideNames.back(), index);
            else
            {
                m_nextSameName[last->second] = index;
                last->second = index;
            }
        }
    }

    std::wstring GOB2FileSystem::NormalizePath(const std::wstring& path)
    {
        std::wstring result = Engine::ReplaceChar(path, L'/', L'\\');
        while (!result.empty() && result.back() == L'\\')
            result.pop_back();
        const size_t dot = result.rfind(L'.');
        const size_t lastSeparator = result.rfind(L'\\');
        const size_t sep = lastSeparator == std::wstring::npos ? dot : lastSeparator;
        if (dot == std::wstring::npos || dot < sep)
            result += L'\\';
        result = Engine::CollapseSeparators(result, false);
        for (wchar_t& c : result)
        {
            if (c >= L'A' && c <= L'Z')
                c = static_cast<wchar_t>(c - L'A' + L'a');
        }
        return result;
    }

    int64_t GOB2FileSystem::findFirst(const std::wstring& path) const
    {
        const Engine::WildcardPattern pattern(NormalizePath(path));
        if (pattern.IsExact())
        {
            const auto found = m_firstByName.find(pattern.pieces.front());
            return found == m_firstByName.end() ? -1 : int64_t(found->second);
        }
        for (size_t index = 0; index < m_wideNames.size(); ++index)
        {
            if (pattern.Match(m_wideNames[index]))
                return int64_t(index);
        }
        return -1;
    }

    bool GOB2FileSystem::FindFiles(const std::wstring& pattern, std::vector<Engine::FileEntry>& out)
    {
        const Engine::WildcardPattern matcher(NormalizePath(pattern));
        const size_t before = out.size();
        if (matcher.IsExact())
        {
            const auto found = m_firstByName.find(matcher.pieces.front());
            for (uint32_t index = found == m_firstByName.end() ? kNoEntry : found->second; index != kNoEntry;
                 index = m_nextSameName[index])
                out.emplace_back(m_wideNames[index], GetSelf());
            return out.size() > before;
        }
        for (const std::wstring& name : m_wideNames)
        {
            if (matcher.Match(name))
                out.emplace_back(name, GetSelf());
        }
        return out.size() > before;
    }

    bool GOB2FileSystem::Exists(const std::wstring& path) { return findFirst(path) >= 0; }

    void GOB2FileSystem::bindEntry(Engine::FilePtr& out, const GOBEntry& entry, const std::wstring& path)
    {
        out.Reset();
        const auto& archiveBuffer = m_archive.GetBuffer();
        if (!archiveBuffer)
        {
            const int64_t start = m_archive.GetStart() + int64_t(entry.offset);
            out.Set(path, L"", start, start + int64_t(entry.size), true, path, GetSelf(), m_archive.GetLockedFile());
            return;
        }
        // An archive held in memory has no handle to read an entry from later: the entry takes
        // its own copy of the bytes (the directory check keeps them inside the buffer).
        out.SetBuffer(std::make_shared<Engine::FileBuffer>(archiveBuffer->GetData() + entry.offset, entry.size));
        out.Set(path, L"", 0, int64_t(entry.size), false, path, GetSelf(), nullptr);
    }

    bool GOB2FileSystem::GetFile(Engine::FilePtr& out, const std::wstring& path)
    {
        // path may be out's own: reading a detached entry again hands its stored path back here.
        const std::wstring requested = path;
        const int64_t index = findFirst(requested);
        if (index < 0)
        {
            if (wants(LogLevel::ERR, LogThreshold::L4))
                line(Log(LogLevel::ERR, LogThreshold::L4, GetLogCategory()))
                    << "GOBFS::GOB2FileSystem::GetFile" << " " << requested << " not found!";
            return false;
        }
        const GOBEntry& entry = m_entries[size_t(index)];
        bindEntry(out, entry, requested);
        // Stored bytes of a stream that does not inflate are not the file: handing them out as
        // its contents would pass damage on as data.
        if (entry.compressed != 0 && !out.Decompress())
        {
            // One that inflates too far has said so already.
            const bool tooLarge = out.InflatedTooLarge();
            out.Reset();
            if (!tooLarge && wants(LogLevel::ERR, LogThreshold::L1))
                line(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                    << "GOBFS::GOB2FileSystem::GetFile" << " " << requested << " does not inflate!";
            return false;
        }
        if (wants(LogLevel::DBG, LogThreshold::L4))
            line(Log(LogLevel::DBG, LogThreshold::L4, GetLogCategory()))
                << "GOBFS::GOB2FileSystem::GetFile" << " " << requested << " succeded!";
        return true;
    }

    std::shared_ptr<Engine::IFileSystem> GOB2FileSystem::Create(const Engine::FileSystemParams& params)
    {
        return std::make_shared<GOB2FileSystem>(params);
    }

    std::vector<std::shared_ptr<Engine::IFileSystem>> GOB2FileSystem::CreateAll(const Engine::FileSystemParams& params)
    {
        std::vector<std::shared_ptr<Engine::IFileSystem>> created;
        for (const Engine::FileEntry& archive : Engine::FileSystems::FindFiles(params.folderFile, 0))
        {
            const Engine::FileSystemParams one(Engine::FileSystemType::GOB, params.priority, archive.path, params.readOnly);
            created.push_back(std::make_shared<GOB2FileSystem>(one, archive));
        }
        return created;
    }
}
