#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/FoundationEnums.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class FilePtr;
    class LogOutput;

    namespace XML
    {
        class Node;
    }

    // A mount descriptor, read from the attributes TYPE, PRIORITY, FOLDER_FILE and READONLY.
    struct FileSystemParams
    {
        FileSystemParams() = default;
        FileSystemParams(int32_t type, int32_t priority, const std::wstring& folderFile, bool readOnly);
        // An absent attribute keeps its default.
        explicit FileSystemParams(const XML::Node& node);

        int32_t type = FileSystemType::NATIVE;
        // Lower values are searched first.
        int32_t priority = 0;
        // NATIVE: the root folder; GOB: the archive's path or a pattern naming several archives.
        std::wstring folderFile;
        bool readOnly = false;
    };

    class IFileSystem;

    // One search result: a path as the file system that found it takes it back in GetFile. With no
    // file system, the path is looked up in every mounted one.
    struct FileEntry
    {
        FileEntry() = default;
        FileEntry(const std::wstring& path, std::shared_ptr<IFileSystem> fileSystem)
            : path(path), fileSystem(std::move(fileSystem))
        {
        }

        std::wstring path;
        std::shared_ptr<IFileSystem> fileSystem;
    };

    // A mounted source of files. File systems are always held in shared pointers: the files they
    // bind keep them alive and find their way back to them to read again.
    class IFileSystem : public Object, public std::enable_shared_from_this<IFileSystem>
    {
    public:
        explicit IFileSystem(const FileSystemParams& params);
        ~IFileSystem() override;

        // Appends every match of pattern; true when there was one.
        virtual bool FindFiles(const std::wstring& pattern, std::vector<FileEntry>& out) = 0;
        virtual bool Exists(const std::wstring& path) = 0;
        // Binds out to the file.
        virtual bool GetFile(FilePtr& out, const std::wstring& path) = 0;
        // For a path without wildcards: binds out to the first match FindFiles gives, as GetFile
        // would; found tells whether there was one, whether or not it opened. Kinds that can tell
        // without a search open the path straight away.
        virtual bool GetFoundFile(FilePtr& out, const std::wstring& path, bool& found);
        // Stores the file's buffer under its folder and name.
        virtual bool SetFile(FilePtr& file);
        virtual bool DeleteFile(FilePtr& file);
        // A file name not yet in use.
        virtual bool GetTempFileName(std::wstring& out);

        const FileSystemParams& GetParams() const { return params; }
        bool IsWritable() const { return !params.readOnly && !notWritable; }
        bool IsReadOnly() const { return params.readOnly; }
        void SetReadOnly(bool readOnly) { params.readOnly = readOnly; }

        // A new file system of this one's kind for params.
        virtual std::shared_ptr<IFileSystem> Create(const FileSystemParams& params) = 0;
        // Every file system the descriptor names.
        virtual std::vector<std::shared_ptr<IFileSystem>> CreateAll(const FileSystemParams& params) = 0;

        // This file system as the files it binds hold it; empty while nobody shares it.
        std::shared_ptr<IFileSystem> GetSelf() { return weak_from_this().lock(); }

        // The log of every file system: "Logs\IFileSystem.log", category FILEIO.
        static LogOutput* GetLogOutput();
        static const std::wstring& GetLogCategory();

    protected:
        FileSystemParams params;
        // Set by the kinds that can never be written, whatever readOnly says.
        bool notWritable = false;
    };

    // The process-wide mount list, in ascending priority, and the registry of file-system types.
    // Neither has a lock: mounting and registering must not overlap a search, while searches may
    // run on several threads at once.
    class FileSystems
    {
    public:
        using List = std::vector<std::shared_ptr<IFileSystem>>;
        using Types = std::map<int32_t, std::shared_ptr<IFileSystem>>;

        // False, changing nothing, when the prototype's type is taken.
        static bool RegisterType(const std::shared_ptr<IFileSystem>& prototype);
        static bool UnregisterType(const std::shared_ptr<IFileSystem>& prototype);
        static const Types& GetTypes();

        // Empty when the descriptor's type has no prototype.
        static std::shared_ptr<IFileSystem> Create(const FileSystemParams& params);
        static List CreateAll(const FileSystemParams& params);

        // The list; when it is first used it mounts the working folder, read-only and searched
        // last, provided the NATIVE type is registered by then.
        static const List& Get();
        static void Add(const std::shared_ptr<IFileSystem>& fileSystem);
        static void Mount(const FileSystemParams& params);
        static void Remove(const std::shared_ptr<IFileSystem>& fileSystem);
        // Empties the list, as the engine does at shutdown.
        static void Clear();
        static std::shared_ptr<IFileSystem> GetWritable();
        // Counts the changes of the list (Add, Mount, Remove, Clear): a name may stand for another
        // file once it changed.
        static uint64_t GetGeneration();

        // Every match of every "|"-separated alternative, alternatives in order and file systems
        // in list order; sorted and thinned out as flags (FileSearchFlags) say.
        static std::vector<FileEntry> FindFiles(const std::wstring& patterns, const int& flags);
        // Binds out to the first match; with a file system given, only that one is asked. When
        // nothing is found out stays as it was.
        static bool GetFile(FilePtr& out, const std::wstring& path, const int& flags = 0,
                            const std::shared_ptr<IFileSystem>& fileSystem = nullptr);

    private:
        static List& list();
        static Types& types();
        static void sortByPriority();
        static std::vector<FileEntry> findFirst(const std::wstring& patterns);
    };
}
