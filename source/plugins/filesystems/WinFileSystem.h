#pragma once

#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"

#include <memory>
#include <string>
#include <vector>

namespace WinFS
{
    // The file system of type NATIVE: every file below one folder of the local disk, and the only
    // kind that can be written. Paths use "\" or "/"; names are found whatever their letter case.
    // No path handed in may leave the folder: ".." and drive names are refused, and a leading
    // separator only means "from the root of this folder".
    class WinFileSystem : public Engine::IFileSystem
    {
    public:
        // The prototype registered under NATIVE.
        WinFileSystem();
        // Mounts the folder that folderFile names, or the folder of the file it names.
        explicit WinFileSystem(const Engine::FileSystemParams& params);
        ~WinFileSystem() override;

        // Entries relative to the root, each with the name as the disk spells it; folders too.
        bool FindFiles(const std::wstring& pattern, std::vector<Engine::FileEntry>& out) override;
        bool Exists(const std::wstring& path) override;
        bool GetFile(Engine::FilePtr& out, const std::wstring& path) override;
        // Opens the path straight away: the open finds the name whatever its letter case. The
        // file keeps the name as the disk spells it, as a search would have given it.
        bool GetFoundFile(Engine::FilePtr& out, const std::wstring& path, bool& found) override;
        // Replaces the file on disk only once the new contents are completely written: a failed
        // save leaves the old file as it was. A file that can not be created throws Engine::error;
        // any later failure logs and returns false.
        bool SetFile(Engine::FilePtr& file) override;
        bool DeleteFile(Engine::FilePtr& file) override;
        // "tempfile_N.tmp" for the first N not in use, relative to the root.
        bool GetTempFileName(std::wstring& out) override;

        std::shared_ptr<Engine::IFileSystem> Create(const Engine::FileSystemParams& params) override;
        std::vector<std::shared_ptr<Engine::IFileSystem>> CreateAll(const Engine::FileSystemParams& params) override;

        // The folder every path is relative to, with a trailing "\"; empty for the working folder.
        const std::wstring& GetRoot() const { return root; }

        // "/" becomes "\", doubled and leading separators go, and a last component without an
        // extension gets a trailing "\" (it names a folder).
        static std::wstring NormalizePath(const std::wstring& path);
        // The folder of a file path with its trailing separator; a folder path itself.
        static std::wstring FolderPart(const std::wstring& path);
        // The file name of a file path; empty for a folder path.
        static std::wstring FileNamePart(const std::wstring& path);
        // Creates every missing folder on the way to the file or folder path names; the system's
        // reason (errno) why a missing folder could not be made, else 0.
        static int CreateDirectories(const std::wstring& path);
        // Whether a normalised relative path stays below the folder it is relative to.
        static bool StaysInside(const std::wstring& relative);

    private:
        // The normalised relative form of path, or false (after a log line) when it would leave
        // the folder.
        bool relativePath(const std::wstring& path, const wchar_t* operation, std::wstring& relative) const;
        // folderFailure: why the target's folder could not be made (0 when it could), the true
        // reason when the file then can not be opened for want of its folder.
        bool writeAndReplace(const std::wstring& target, const Engine::FileBuffer& contents, int folderFailure) const;
        // searching: asked in a search of the mounts, which names the file as the disk spells it.
        bool getFile(Engine::FilePtr& out, const std::wstring& path, bool& found, bool searching);
        std::shared_ptr<Engine::LockedFilePtr> openForReading(const std::wstring& full, int64_t& size,
                                                              std::wstring& diskName) const;

        std::wstring root;
    };
}
