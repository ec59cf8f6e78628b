#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/FoundationEnums.h"
#include "platform/win32/thread/CriticalSection.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace Engine
{
    class IFileSystem;
    class LogOutput;

    // An owned block of bytes. Data is absent exactly when the size is 0; an allocation that
    // fails leaves an empty buffer rather than a size without bytes.
    class FileBuffer : public Object
    {
    public:
        // size uninitialised bytes.
        explicit FileBuffer(const unsigned& size);
        FileBuffer(const uint8_t* data, const unsigned& size);
        FileBuffer(const FileBuffer& other);
        FileBuffer& operator=(const FileBuffer& other);
        ~FileBuffer() override;

        uint8_t* GetData() { return data.get(); }
        const uint8_t* GetData() const { return data.get(); }
        uint32_t GetSize() const { return size; }

    private:
        void allocate(const unsigned& size);

        std::unique_ptr<uint8_t[]> data;
        uint32_t size = 0;
    };

    // One open file handle, shared by every file read from it (all entries of an archive share
    // the archive's). Positioning and reading must not interleave between threads, so each read
    // holds the lock from Lock to Unlock.
    class LockedFilePtr : public Object
    {
    public:
        // Takes ownership of handle; the destructor closes it.
        explicit LockedFilePtr(std::FILE* handle);
        ~LockedFilePtr() override;

        LockedFilePtr(const LockedFilePtr&) = delete;
        LockedFilePtr& operator=(const LockedFilePtr&) = delete;

        std::FILE* Lock();
        // Only the holder of this object's own handle may leave: handle is then set to null.
        bool Unlock(std::FILE*& handle);

        static LogOutput* GetLogOutput();
        static const std::wstring& GetLogCategory();

    private:
        std::FILE* handle;
        CRITICAL_SECTION lock;
    };

    // One file as a mounted file system sees it: a byte window inside an open handle, the file
    // system that produced it and, once read, its contents in memory. Copies share the handle and
    // the buffer.
    class FilePtr : public Object
    {
    public:
        FilePtr();

        // File systems bind a file with this from their GetFile and SetFile.
        void Set(const std::wstring& name, const std::wstring& folder, int64_t start, int64_t end, bool dropBuffer,
                 const std::wstring& path, std::shared_ptr<IFileSystem> fileSystem,
                 std::shared_ptr<LockedFilePtr> lockedFile);
        void Reset();

        // Makes the contents available in memory, asking the file system again when the file was
        // detached; with decompress a zlib stream is inflated (one that does not inflate stays as
        // it is stored).
        bool ReadIn(bool decompress);
        FileCompression::Enumeration GetCompression() const;
        // Both change nothing and return false when the contents are not in the expected form.
        // Decompress also refuses, with a log line, contents that inflate beyond a fixed limit
        // far above any content file (InflatedTooLarge tells that apart).
        bool Decompress();
        bool InflatedTooLarge() const { return inflatedTooLarge; }
        bool Compress();

        // The contents become buffer; the file counts as modified.
        void SetBuffer(std::shared_ptr<FileBuffer> buffer);
        void DropBuffer() { buffer.reset(); }
        // Lets go of the open handle; file system and path stay, so the file can be read again.
        void DropHandle() { lockedFile.reset(); }

        const std::wstring& GetFileName() const { return name; }
        const std::wstring& GetFolder() const { return folder; }
        int64_t GetStart() const { return start; }
        int64_t GetEnd() const { return end; }
        const std::wstring& GetPath() const { return path; }
        const std::shared_ptr<IFileSystem>& GetFileSystem() const { return fileSystem; }
        const std::shared_ptr<LockedFilePtr>& GetLockedFile() const { return lockedFile; }
        const std::shared_ptr<FileBuffer>& GetBuffer() const { return buffer; }
        bool IsModified() const { return modified; }
        // A handle, a buffer or a file system: something the contents can come from.
        bool IsAttached() const { return lockedFile || buffer || fileSystem; }

    private:
        bool readWindow();
        bool replaceContents(std::shared_ptr<FileBuffer> contents, size_t expectedSize);

        std::wstring name;
        std::wstring folder;
        int64_t start = 0;
        int64_t end = 0;
        std::shared_ptr<IFileSystem> fileSystem;
        std::shared_ptr<LockedFilePtr> lockedFile;
        std::shared_ptr<FileBuffer> buffer;
        bool modified = false;
        bool inflatedTooLarge = false;
        std::wstring path;
    };
}
