/*
 * Ties a path or an XML node to a FilePtr and turns its bytes into text and back. Opening clears
 * the object first, then resolves the path through FileSystems, and fileName is set only once that
 * has worked. The readers go through FilePtr::ReadIn, which loads and inflates on demand, so they
 * need no separate loading step. Writing picks a writable file system, loads the bytes as stored,
 * applies the requested compression and hands a FilePtr to that file system.
 */
#include "engine/engine/io/File.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"

#include <string>

namespace Engine
{
    namespace
    {
        // The attributes that may name the file, the first present one wins.
        const wchar_t* const kFileNameKeys[] = {L"FILE_NAME", L"FILENAME", L"NAME", L"FILE"};

        bool findPath(const XML::Node& node, std::wstring& path)
        {
            for (const wchar_t* key : kFileNameKeys)
                if (node.GetAttributeValue(path, key))
                    return true;
            return false;
        }

        // Each pair of bytes becomes one wchar_t, so a surrogate pair stays two units. The loop
        // starts at 2, behind the byte-order mark, and needs both bytes of a unit: with size 5 it
        // reads bytes 2 and 3 and stops at i = 4, as 5 < 5 fails. Big-endian 04 10 gives high 04
        // and low 10, hence 0x0410.
        std::wstring decodeUtf16(const uint8_t* data, uint32_t size, bool littleEndian)
        {
            std::wstring out;
            out.reserve(size / 2);
            for (uint32_t i = 2; i + 1 < size; i += 2)
            {
                const unsigned low = littleEndian ? data[i] : data[i + 1];
                const unsigned high = littleEndian ? data[i + 1] : data[i];
                out += static_cast<wchar_t>(high << 8 | low);
            }
            return out;
        }
    }

    File::File() = default;

    File::File(const XML::Node& node)
    {
        File::Load(node);
    }

    File::~File()
    {
        file.Reset();
        codePage = 0;
        fileName.clear();
    }

    // Leaves fileName to its callers, which set it only when this returns true.
    bool File::bind(const std::wstring& path)
    {
        return FileSystems::GetFile(file, path, 0, nullptr);
    }

    bool File::Open(const std::wstring& path, int mode)
    {
        // This also sets codePage back to 0, so a caller that needs another one must set it after
        // opening.
        Clear();
        if (!bind(path))
            return false;
        if (mode == 1)
            file.Decompress();
        fileName = path;
        return true;
    }

    bool File::Open(const FileEntry& entry)
    {
        // An entry that knows its file system is opened there alone; a mount asked earlier can not
        // put its own file of the same path in its place.
        if (!entry.fileSystem)
            return Open(entry.path, 0);
        Clear();
        if (!entry.fileSystem->GetFile(file, entry.path))
            return false;
        fileName = entry.path;
        return true;
    }

    // When the read fails, out keeps its old value, whereas DecodeText empties it before anything
    // else.
    bool File::ReadText(std::wstring& out)
    {
        if (!file.ReadIn(true))
            return false;
        return DecodeText(file.GetBuffer(), out, codePage);
    }

    // An unreadable file and an empty one both give an empty string here; the other overload tells
    // them apart.
    std::wstring File::ReadText()
    {
        std::wstring text;
        ReadText(text);
        return text;
    }

    bool File::DecodeText(const std::shared_ptr<FileBuffer>& buffer, std::wstring& out, const unsigned& codePage)
    {
        out.clear();
        if (!buffer)
            return false;
        const uint8_t* data = buffer->GetData();
        const uint32_t size = buffer->GetSize();
        // Bytes past the end count as 0, so the tests for a mark need no length checks and data is
        // not touched when the buffer is empty.
        const auto byteAt = [&](uint32_t i) { return i < size ? data[i] : 0; };
        if (byteAt(0) == 0xFF && byteAt(1) == 0xFE)
        {
            out = decodeUtf16(data, size, true);
            return true;
        }
        if (byteAt(0) == 0xFE && byteAt(1) == 0xFF)
        {
            out = decodeUtf16(data, size, false);
            return true;
        }
        const bool utf8 = byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF;
        // A buffer of just EF BB BF has size 3 and skip 3: out stays empty and the result is still
        // true. The size test also keeps the null data of an empty buffer away from std::string.
        const uint32_t skip = utf8 ? 3 : 0;
        if (size > skip)
            out = ToWide(std::string(reinterpret_cast<const char*>(data) + skip, size - skip), utf8 ? 65001 : codePage);
        return true;
    }

    FileBuffer& File::GetBuffer()
    {
        // The error shows itself in the debugger output as it is made.
        if (!file.ReadIn(true))
            throw error(L" m_fileptr->ReadIn() Error");
        return *file.GetBuffer();
    }

    std::shared_ptr<FileBuffer> File::TakeBuffer()
    {
        std::shared_ptr<FileBuffer> buffer;
        GetFileBuffer(buffer);
        return buffer;
    }

    bool File::GetFileBuffer(std::shared_ptr<FileBuffer>& out)
    {
        if (!file.ReadIn(true))
            return false;
        // out must take its share before DropBuffer, or there would be nothing left to hand over.
        out = file.GetBuffer();
        file.DropBuffer();
        file.DropHandle();
        return true;
    }

    void File::SetBuffer(const FileBuffer& buffer)
    {
        file.SetBuffer(std::make_shared<FileBuffer>(buffer));
    }

    void File::SetBuffer(std::shared_ptr<FileBuffer> buffer)
    {
        file.SetBuffer(std::move(buffer));
    }

    void File::SetText(const std::wstring& text)
    {
        // Two bytes for the mark and two per unit: "AB" takes 6 and becomes FF FE 41 00 42 00.
        // After a failed allocation the size is 0 and there is no room to write to.
        auto buffer = std::make_shared<FileBuffer>(static_cast<unsigned>(text.size() * 2 + 2));
        if (buffer->GetSize() != 0)
        {
            uint8_t* out = buffer->GetData();
            *out++ = 0xFF;
            *out++ = 0xFE;
            for (const wchar_t unit : text)
            {
                *out++ = static_cast<uint8_t>(unit & 0xFF);
                *out++ = static_cast<uint8_t>((unit >> 8) & 0xFF);
            }
        }
        file.SetBuffer(std::move(buffer));
    }

    std::wstring File::GetFileName() const
    {
        return fileName;
    }

    void File::Clear()
    {
        file.Reset();
        codePage = 0;
        fileName.clear();
    }

    bool File::Close()
    {
        file.DropHandle();
        return true;
    }

    bool File::Reopen()
    {
        // Copies rather than references, since GetFile rebinds the FilePtr that both values come
        // from.
        const std::shared_ptr<IFileSystem> fileSystem = file.GetFileSystem();
        if (!file.GetLockedFile() && fileSystem)
        {
            const std::wstring path = file.GetPath();
            fileSystem->GetFile(file, path);
        }
        return file.GetLockedFile() != nullptr;
    }

    bool File::PathNamedBy(const XML::Node& node, std::wstring& path)
    {
        return findPath(node, path);
    }

    void File::Load(const XML::Node& node)
    {
        Load(node, std::wstring());
    }

    void File::Load(const XML::Node& node, const std::wstring& defaultFolder)
    {
        Clear();
        Object::Load(node);
        std::wstring path;
        if (findPath(node, path))
        {
            const bool useDefaultFolder = !defaultFolder.empty() && FileSystems::FindFiles(path, 0).empty();
            const std::wstring opened = useDefaultFolder ? defaultFolder + L"\\" + path : path;
            if (bind(opened))
                fileName = opened;
            // The name is the path as the node gives it, while fileName includes the default
            // folder if that was used.
            SetName(path);
        }
        std::wstring compression;
        if (node.GetAttributeValue(compression, L"COMPRESS") &&
            FileCompression::FromString(compression) == FileCompression::COMPRESSED)
            file.Decompress();
    }

    void File::Save(XML::Node& node) const
    {
        Object::Save(node);
        node.AddAttribute(XML::Attribute(L"FILE_NAME", fileName));
        // Looks only at the buffer in memory: a file not read yet gives UNKNOWN, and saving does
        // not read it.
        const FileCompression::Enumeration compression = file.GetCompression();
        if (IsAttached() && compression != FileCompression::UNKNOWN)
            node.AddAttribute(XML::Attribute(L"COMPRESS", FileCompression::ToString(compression)));
    }

    std::shared_ptr<IFileSystem> File::writableTarget(const std::shared_ptr<IFileSystem>& preferred) const
    {
        if (preferred && preferred->IsWritable())
            return preferred;
        const std::shared_ptr<IFileSystem>& own = file.GetFileSystem();
        if (own && own->IsWritable())
            return own;
        return FileSystems::GetWritable();
    }

    void File::applyCompression(int compression)
    {
        // Other values, such as 0, leave the bytes alone, and so do Compress and Decompress when
        // the contents already have the wanted form.
        if (compression == 1)
            file.Compress();
        else if (compression == -1)
            file.Decompress();
    }

    bool File::Write(int compression)
    {
        const std::shared_ptr<IFileSystem> target = writableTarget(nullptr);
        // Reading without inflating keeps a stored zlib stream deflated, so it is written back
        // that way unless compression is -1.
        if (!target || !file.ReadIn(false))
            return false;
        applyCompression(compression);
        return target->SetFile(file);
    }

    bool File::WriteTo(const std::wstring& path, int compression, std::shared_ptr<IFileSystem> target)
    {
        if (!IsAttached())
            return false;
        const std::shared_ptr<IFileSystem> writable = writableTarget(target);
        if (!writable || !file.ReadIn(false))
            return false;
        applyCompression(compression);
        // The copy takes the new name, so SetFile can rebind it without moving this file. It
        // shares the buffer just read in, and passing false for dropBuffer keeps that buffer.
        FilePtr copy(file);
        copy.Set(path, L"", copy.GetStart(), copy.GetEnd(), false, copy.GetPath(), copy.GetFileSystem(),
                 copy.GetLockedFile());
        return writable->SetFile(copy);
    }
}
