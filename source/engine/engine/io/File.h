#pragma once

#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/core/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    // The named file that loaders hold: bound to a path by Open or from XML, read as bytes or
    // text, written back through a writable file system. A path may list alternatives separated
    // by "|", tried in order.
    class File : public NamedObject
    {
    public:
        File();
        // Binds the file as Load describes.
        explicit File(const XML::Node& node);
        ~File() override;

        File(const File&) = default;
        File& operator=(const File&) = default;

        // The object's own attributes, FILE_NAME and, when the contents are known, COMPRESS.
        void Save(XML::Node& node) const override;
        // Binds the file named by the first of FILE_NAME, FILENAME, NAME and FILE; inflates it
        // when COMPRESS says COMPRESSED. Found or not, the object is named after the path.
        void Load(const XML::Node& node) override;
        // As Load; when nothing is mounted under the path, defaultFolder + "\" + path is tried.
        void Load(const XML::Node& node, const std::wstring& defaultFolder);
        // The path Load would bind, without looking for it; false when the node names none.
        static bool PathNamedBy(const XML::Node& node, std::wstring& path);

        // Stores the contents as path in target when it is writable, else in this file's own
        // file system when writable, else in the first writable one mounted. compression 1
        // deflates this file's contents first, -1 inflates them. The file stays bound as before.
        virtual bool WriteTo(const std::wstring& path, int compression, std::shared_ptr<IFileSystem> target);
        // Stores the contents under the file's own name, in its own file system when that is
        // writable, else in the first writable one mounted.
        virtual bool Write(int compression);
        virtual std::wstring GetFileName() const;
        // Lets go of the open handle; the file can still be read again.
        virtual bool Close();
        // Asks the file system for the file again when no handle is held.
        virtual bool Reopen();
        virtual void Clear();

        // mode 1 inflates at once (a stream that does not inflate is kept as it is).
        bool Open(const std::wstring& path, int mode = 0);
        bool Open(const FileEntry& entry);

        // The contents, inflated, decoded by their byte-order mark or else from the code page.
        bool ReadText(std::wstring& out);
        std::wstring ReadText();
        // False only without a buffer. FF FE: UTF-16 little-endian; FE FF: big-endian; EF BB BF:
        // UTF-8; anything else: codePage. A lone byte after whole UTF-16 units is dropped.
        static bool DecodeText(const std::shared_ptr<FileBuffer>& buffer, std::wstring& out, const unsigned& codePage);

        // The inflated contents; throws Engine::error when they can not be read.
        FileBuffer& GetBuffer();
        // Hand the contents out and let go of both them and the handle; the next read asks the
        // file system again.
        std::shared_ptr<FileBuffer> TakeBuffer();
        bool GetFileBuffer(std::shared_ptr<FileBuffer>& out);
        // The contents become a copy of buffer.
        void SetBuffer(const FileBuffer& buffer);
        // The contents become buffer itself, shared.
        void SetBuffer(std::shared_ptr<FileBuffer> buffer);
        // The contents become text as UTF-16 little-endian with its byte-order mark.
        void SetText(const std::wstring& text);

        // The code page for text without a byte-order mark; 0 is the ANSI code page.
        uint32_t GetCodePage() const { return codePage; }
        void SetCodePage(uint32_t codePage) { this->codePage = codePage; }

        FilePtr& GetFilePtr() { return file; }
        const FilePtr& GetFilePtr() const { return file; }
        // A handle, a buffer or a file system: there is something to read.
        bool IsAttached() const { return file.IsAttached(); }

    private:
        bool bind(const std::wstring& path);
        void applyCompression(int compression);
        std::shared_ptr<IFileSystem> writableTarget(const std::shared_ptr<IFileSystem>& preferred) const;

        FilePtr file;
        uint32_t codePage = 0;
        std::wstring fileName;
    };
}
