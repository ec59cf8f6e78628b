#include "plugins/filesystems/WinFileSystem.h"

#include "plugins/filesystems/PathSteps.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "platform/win32/system/FileApi.h"

#include <cerrno>

using Engine::Log;
using Engine::LogLevel;
using Engine::LogThreshold;

namespace WinFS
{
    namespace
    {
        bool isSeparator(wchar_t c)
        {
            return c == L'\\' || c == L'/';
        }

        // Every name the operating system's search reports for pattern.
        std::vector<std::wstring> searchDisk(const std::wstring& pattern)
        {
            std::vector<std::wstring> names;
            WIN32_FIND_DATAW data;
            HANDLE search =
                FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
            if (search == INVALID_HANDLE_VALUE)
                return names;
            do
            {
                names.emplace_back(data.cFileName);
            } while (FindNextFileW(search, &data));
            FindClose(search);
            return names;
        }

        std::wstring errorText(int code)
        {
            wchar_t message[256];
            _wcserror_s(message, 256, code);
            return message;
        }

        bool winFileSystemWants(int level, int verbosity)
        {
            return Log::IsWanted(level, verbosity, Engine::IFileSystem::GetLogCategory());
        }

        Log& winFileSystemLine(Log&& record)
        {
            return record.Begin(Engine::IFileSystem::GetLogOutput());
        }

        // The position of the last "." and of the separator the path helpers split at.
        struct Marks
        {
            size_t dot;
            size_t sep;
        };

        Marks marksOf(const std::wstring& path)
        {
            const size_t dot = path.rfind(L'.');
            const size_t lastSeparator = path.find_last_of(L"\\/");
            return {dot, lastSeparator == std::wstring::npos ? dot : lastSeparator};
        }

        bool namesFolder(const Marks& marks)
        {
            return marks.dot == std::wstring::npos || (marks.sep != std::wstring::npos && marks.dot < marks.sep);
        }

        bool writeAll(std::FILE* file, const Engine::FileBuffer& contents)
        {
            const size_t size = contents.GetSize();
            const bool written = size == 0 || std::fwrite(contents.GetData(), 1, size, file) == size;
            const bool flushed = std::fflush(file) == 0;
            const bool closed = std::fclose(file) == 0;
            return written && flushed && closed;
        }
    }

    WinFileSystem::WinFileSystem()
        : WinFileSystem(Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, L"", false))
    {
    }

    WinFileSystem::WinFileSystem(const Engine::FileSystemParams& params)
        : Engine::IFileSystem(params), root(FolderPart(NormalizePath(params.folderFile)))
    {
        // An absolute folder stays absolute: normalising alone would make it relative to the
        // working folder.
        if (!params.folderFile.empty() && isSeparator(params.folderFile.front()))
            root.insert(root.begin(), L'\\');
    }

    WinFileSystem::~WinFileSystem() = default;

    std::wstring WinFileSystem::NormalizePath(const std::wstring& path)
    {
        std::wstring p = path;
        for (wchar_t& c : p)
            if (c == L'/')
                c = L'\\';
        bool trimmed = false;
        while (!p.empty() && p.back() == L'\\')
        {
            p.pop_back();
            trimmed = true;
        }
        const size_t dot = trimmed ? std::wstring::npos : p.rfind(L'.');
        const size_t lastSeparator = p.rfind(L'\\');
        const size_t sep = lastSeparator == std::wstring::npos ? dot : lastSeparator;
        if (dot == std::wstring::npos || dot < sep)
            p += L'\\';
        // ".\a.xml" and "a.xml" are one file: an include must not get round the circle check by
        // naming itself in another spelling.
        return Engine::CollapseSeparators(p, true);
    }

    std::wstring WinFileSystem::FolderPart(const std::wstring& path)
    {
        const Marks marks = marksOf(path);
        if (namesFolder(marks))
            return path;
        const size_t separator = path.find_last_of(L"\\/", marks.dot);
        return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
    }

    std::wstring WinFileSystem::FileNamePart(const std::wstring& path)
    {
        const Marks marks = marksOf(path);
        if (namesFolder(marks))
            return std::wstring();
        const size_t separator = path.find_last_of(L"\\/", marks.dot);
        return separator == std::wstring::npos ? path : path.substr(separator + 1);
    }

    int WinFileSystem::CreateDirectories(const std::wstring& path)
    {
        const std::wstring absolute = (!path.empty() && isSeparator(path.front())) ? L"\\" : L"";
        const std::wstring folder = absolute + FolderPart(NormalizePath(path));
        // Folders that exist already refuse to be made again; that is fine.
        int failure = 0;
        for (size_t separator = folder.find(L'\\', absolute.size()); separator != std::wstring::npos;
             separator = folder.find(L'\\', separator + 1))
        {
            errno = 0;
            if (!CreateDirectoryW(folder.substr(0, separator).c_str(), nullptr) && errno != 0 && errno != EEXIST &&
                failure == 0)
                failure = errno;
        }
        return failure;
    }

    bool WinFileSystem::StaysInside(const std::wstring& relative)
    {
        // A drive name ("C:") would restart the path elsewhere.
        if (relative.size() >= 2 && relative[1] == L':')
            return false;
        size_t start = 0;
        while (start <= relative.size())
        {
            const size_t end = std::min(relative.find(L'\\', start), relative.size());
            if (relative.compare(start, end - start, L"..") == 0)
                return false;
            start = end + 1;
        }
        return true;
    }

    bool WinFileSystem::relativePath(const std::wstring& path, const wchar_t* operation, std::wstring& relative) const
    {
        relative = NormalizePath(path);
        if (StaysInside(relative))
            return true;
        if (winFileSystemWants(LogLevel::ERR, LogThreshold::L1))
            winFileSystemLine(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                << operation << " " << path << " refused: it leaves " << root << "!";
        return false;
    }

    bool WinFileSystem::Exists(const std::wstring& path)
    {
        std::wstring relative;
        return relativePath(path, L"WinFS::WinFileSystem::Exists", relative) && !searchDisk(root + relative).empty();
    }

    bool WinFileSystem::FindFiles(const std::wstring& pattern, std::vector<Engine::FileEntry>& out)
    {
        std::wstring relative;
        if (!relativePath(pattern, L"WinFS::WinFileSystem::FindFiles", relative))
            return false;
        const std::vector<std::wstring> names = searchDisk(root + relative);
        const std::wstring folder = FolderPart(pattern);
        for (const std::wstring& name : names)
            out.emplace_back(NormalizePath(folder + name), GetSelf());
        return !names.empty();
    }

    std::shared_ptr<Engine::LockedFilePtr> WinFileSystem::openForReading(const std::wstring& full, int64_t& size,
                                                                         std::wstring& diskName) const
    {
        std::FILE* handle = nullptr;
        const errno_t failure = Platform::OpenForReading(&handle, full, diskName, size);
        if (failure != 0)
        {
            errno = failure;
            return nullptr;
        }
        return std::make_shared<Engine::LockedFilePtr>(handle);
    }

    bool WinFileSystem::GetFile(Engine::FilePtr& out, const std::wstring& path)
    {
        bool found = false;
        return getFile(out, path, found, false);
    }

    bool WinFileSystem::GetFoundFile(Engine::FilePtr& out, const std::wstring& path, bool& found)
    {
        return getFile(out, path, found, true);
    }

    bool WinFileSystem::getFile(Engine::FilePtr& out, const std::wstring& path, bool& found, bool searching)
    {
        found = false;
        // out may hold path itself: keep a copy for the lines written after out is rebound.
        const std::wstring requested = path;
        std::wstring relative;
        if (!relativePath(requested, L"WinFS::WinFileSystem::GetFile", relative))
            return false;
        // Opened straight away rather than searched for first: the open finds the name as the disk
        // spells it, and a search before it would look at the same path again.
        const std::wstring full = root + relative;
        int64_t size = 0;
        std::wstring diskName;
        // A path without a file name names a folder, which is no file to find.
        auto handle = FileNamePart(relative).empty() ? nullptr : openForReading(full, size, diskName);
        if (!handle)
        {
            // Kept for the caller, past the line written here.
            const int reason = FileNamePart(relative).empty() ? ENOENT : errno;
            found = reason != ENOENT && reason != ENOTDIR;
            if (!found)
            {
                // Asked in a search of the mounts, a miss is no error of this folder.
                if (!searching && winFileSystemWants(LogLevel::ERR, LogThreshold::L4))
                    winFileSystemLine(Log(LogLevel::ERR, LogThreshold::L4, GetLogCategory()))
                        << "WinFS::WinFileSystem::GetFile"
                        << " " << root << requested << " not found!";
            }
            else if (winFileSystemWants(LogLevel::ERR, LogThreshold::L1))
                winFileSystemLine(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                    << "WinFS::WinFileSystem::GetFile"
                    << " FOPEN_S " << full << " Failed! " << errorText(reason);
            errno = reason;
            return false;
        }
        found = true;
        if (searching)
            relative = FolderPart(relative) + diskName;
        // The stored path is relative to the root, so reading the file again finds it here.
        out.Set(diskName, FolderPart(relative), 0, size, true, relative, GetSelf(), std::move(handle));
        if (winFileSystemWants(LogLevel::DBG, LogThreshold::L4))
            winFileSystemLine(Log(LogLevel::DBG, LogThreshold::L4, GetLogCategory()))
                << "WinFS::WinFileSystem::GetFile"
                << " " << root << requested << " succeded!";
        return true;
    }

    // The new contents go to a temporary file beside the target, which replaces the target only
    // once every byte is written, flushed and closed: a full disk or a crash never leaves a
    // half-written file behind. The temporary file's name is fixed for each target, so one that
    // a killed save left behind is taken over and moved away by the next save of that file.
    bool WinFileSystem::writeAndReplace(const std::wstring& target, const Engine::FileBuffer& contents,
                                        int folderFailure) const
    {
        const std::wstring temporary = target + L".tmp";
        std::FILE* file = nullptr;
        errno_t failure = _wfopen_s(&file, temporary.c_str(), L"wb+");
        // "No such file or directory" would hide why the folder is missing (a read-only disk, say).
        if (failure == ENOENT && folderFailure != 0)
            failure = folderFailure;
        if (failure != 0)
        {
            const std::wstring message = errorText(failure);
            if (winFileSystemWants(LogLevel::ERR, LogThreshold::L1))
                winFileSystemLine(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                    << "WinFS::WinFileSystem::SetFile"
                    << " FOPEN_S " << target << " Failed! " << message;
            throw Engine::error(L"FOPEN_S " + target + L" Failed! " + message);
        }
        errno = 0;
        const int writeFailure = writeAll(file, contents) ? 0 : (errno != 0 ? errno : EIO);
        const bool replaced = writeFailure == 0 && MoveFileExW(temporary.c_str(), target.c_str(),
                                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (replaced)
            return true;
        DeleteFileW(temporary.c_str());
        if (winFileSystemWants(LogLevel::ERR, LogThreshold::L1))
            winFileSystemLine(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                << "WinFS::WinFileSystem::SetFile"
                << " " << target << " not saved! "
                << (writeFailure != 0 ? errorText(writeFailure) : std::wstring(L"It could not replace the old file."));
        return false;
    }

    bool WinFileSystem::SetFile(Engine::FilePtr& file)
    {
        const std::shared_ptr<Engine::FileBuffer> contents = file.GetBuffer();
        if (!contents)
            return false;
        const bool own = file.GetFileSystem().get() == this;
        if (own)
            file.DropHandle();
        std::wstring relative;
        if (!relativePath(file.GetFolder() + file.GetFileName(), L"WinFS::WinFileSystem::SetFile", relative))
            return false;
        if (FileNamePart(relative).empty())
        {
            // A name without an extension stands for a folder: there is no file to write.
            if (winFileSystemWants(LogLevel::ERR, LogThreshold::L1))
                winFileSystemLine(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                    << "WinFS::WinFileSystem::SetFile"
                    << " " << root << relative << " names a folder!";
            return false;
        }
        const std::wstring target = root + relative;
        const int folderFailure = CreateDirectories(FolderPart(target));
        if (!writeAndReplace(target, *contents, folderFailure))
            return false;
        if (!own)
            return true;

        int64_t size = 0;
        std::wstring diskName;
        auto handle = openForReading(target, size, diskName);
        if (!handle)
        {
            const std::wstring message = errorText(errno);
            if (winFileSystemWants(LogLevel::ERR, LogThreshold::L1))
                winFileSystemLine(Log(LogLevel::ERR, LogThreshold::L1, GetLogCategory()))
                    << "WinFS::WinFileSystem::SetFile"
                    << " FOPEN_S " << target << " Failed!" << message;
            throw Engine::error(L"FOPEN_S " + target + L" Failed! " + message);
        }
        file.Set(FileNamePart(target), FolderPart(relative), 0, size, false, relative, GetSelf(), std::move(handle));
        return true;
    }

    bool WinFileSystem::DeleteFile(Engine::FilePtr& file)
    {
        const std::wstring path = file.GetPath();
        file.Reset();
        std::wstring relative;
        if (!relativePath(path, L"WinFS::WinFileSystem::DeleteFile", relative))
            return false;
        return DeleteFileW((root + relative).c_str());
    }

    bool WinFileSystem::GetTempFileName(std::wstring& out)
    {
        for (unsigned n = 0;; ++n)
        {
            out = L"tempfile_" + std::to_wstring(n) + L".tmp";
            if (searchDisk(root + out).empty())
                return true;
        }
    }

    std::shared_ptr<Engine::IFileSystem> WinFileSystem::Create(const Engine::FileSystemParams& params)
    {
        return std::make_shared<WinFileSystem>(params);
    }

    std::vector<std::shared_ptr<Engine::IFileSystem>> WinFileSystem::CreateAll(const Engine::FileSystemParams& params)
    {
        return {Create(params)};
    }
}
