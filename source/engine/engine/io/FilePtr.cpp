#include "engine/engine/io/FilePtr.h"

#include "engine/engine/io/FileSystems.h"
#include "engine/engine/debug/Log.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace Engine
{
    namespace
    {
        const std::wstring kFileCategory = L"FILEIO";

        // Inflating works through a fixed window, so the memory beyond the result stays bounded
        // whatever the size of the stream.
        constexpr uInt kInflateWindow = 0x10000;

        // No file inflates beyond this. The game's largest content file is a few megabytes, while
        // a megabyte of deflated zeros inflates to a gigabyte: contents are outside input, and a
        // stream like that is refused once it passes the limit instead of filling the memory.
        constexpr size_t kMaxInflatedSize = size_t{64} << 20;

        enum class Inflated
        {
            Whole,
            Damaged,
            TooLarge,
        };

        // Inflates one zlib stream (header included) and counts what it gives in total. Without
        // out, what it gives passes through a small window and is dropped: so the size of the
        // result is found before any room is made for it, and a stream beyond limit costs no
        // memory. With out, limit bytes of room there take the result and only what does not
        // fit passes the window. It stops as soon as the total passes limit. A stream that ends
        // early, is corrupt or is followed by nothing it could use is damaged: it never loops
        // waiting for input that will not come.
        Inflated inflateStream(const uint8_t* data, uint32_t size, size_t limit, uint8_t* out, size_t& total)
        {
            total = 0;
            z_stream stream{};
            if (inflateInit(&stream) != Z_OK)
                return Inflated::Damaged;
            stream.next_in = const_cast<Bytef*>(data);
            stream.avail_in = size;
            uint8_t window[kInflateWindow];
            int status = Z_OK;
            while (status == Z_OK)
            {
                const bool intoOut = out != nullptr && total < limit;
                const size_t room = intoOut ? std::min<size_t>(limit - total, UINT32_MAX) : kInflateWindow;
                stream.next_out = intoOut ? out + total : window;
                stream.avail_out = static_cast<uInt>(room);
                status = inflate(&stream, Z_NO_FLUSH);
                const size_t produced = room - stream.avail_out;
                if (produced > limit - total)
                {
                    inflateEnd(&stream);
                    return Inflated::TooLarge;
                }
                total += produced;
                // Without room made or input left there is no way forward: the stream is cut.
                if (status == Z_BUF_ERROR && stream.avail_out != 0)
                    break;
                if (status == Z_BUF_ERROR)
                    status = Z_OK;
            }
            inflateEnd(&stream);
            return status == Z_STREAM_END ? Inflated::Whole : Inflated::Damaged;
        }

        // The larger of the compressor's own bound and the classic estimate for n source bytes.
        uLong compressionBound(uLong n)
        {
            const uLong classic = std::max<uLong>(n + (n / 31744) * 5 + 133, n * 110 / 100 + 128);
            return std::max<uLong>(classic, compressBound(n));
        }
    }

    // ---------------------------------------------------------------------------------------
    // FileBuffer

    FileBuffer::FileBuffer(const unsigned& size)
    {
        allocate(size);
    }

    FileBuffer::FileBuffer(const uint8_t* data, const unsigned& size)
    {
        allocate(size);
        if (this->size != 0)
            std::memcpy(this->data.get(), data, this->size);
    }

    FileBuffer::FileBuffer(const FileBuffer& other) : Object(other)
    {
        allocate(other.size);
        if (size != 0)
            std::memcpy(data.get(), other.data.get(), size);
    }

    FileBuffer& FileBuffer::operator=(const FileBuffer& other)
    {
        if (this == &other)
            return *this;
        Object::operator=(other);
        data.reset();
        size = 0;
        allocate(other.size);
        if (size != 0)
            std::memcpy(data.get(), other.data.get(), size);
        return *this;
    }

    FileBuffer::~FileBuffer() = default;

    void FileBuffer::allocate(const unsigned& size)
    {
        if (size == 0)
            return;
        data.reset(new (std::nothrow) uint8_t[size]);
        this->size = data ? size : 0;
    }

    // ---------------------------------------------------------------------------------------
    // LockedFilePtr

    LockedFilePtr::LockedFilePtr(std::FILE* handle) : handle(handle)
    {
        InitializeCriticalSection(&lock);
    }

    LockedFilePtr::~LockedFilePtr()
    {
        if (handle != nullptr)
            std::fclose(handle);
        DeleteCriticalSection(&lock);
    }

    LogOutput* LockedFilePtr::GetLogOutput()
    {
        static Output2FILEStream output(L"Logs\\LockedFilePtr.log");
        return &output;
    }

    const std::wstring& LockedFilePtr::GetLogCategory()
    {
        return kFileCategory;
    }

    std::FILE* LockedFilePtr::Lock()
    {
        EnterCriticalSection(&lock);
        if (Log::IsWanted(LogLevel::DBG, LogThreshold::L4, kFileCategory))
            Log(LogLevel::DBG, LogThreshold::L4, kFileCategory).Begin(GetLogOutput()) << "Engine::LockedFilePtr::Lock"
                                                                                      << " ID:" << GetObjectId();
        return handle;
    }

    bool LockedFilePtr::Unlock(std::FILE*& handle)
    {
        if (handle != this->handle)
            return false;
        handle = nullptr;
        LeaveCriticalSection(&lock);
        if (Log::IsWanted(LogLevel::DBG, LogThreshold::L4, kFileCategory))
            Log(LogLevel::DBG, LogThreshold::L4, kFileCategory).Begin(GetLogOutput()) << "Engine::LockedFilePtr::Unlock"
                                                                                      << " ID:" << GetObjectId();
        return true;
    }

    // ---------------------------------------------------------------------------------------
    // FilePtr

    FilePtr::FilePtr() = default;

    void FilePtr::Set(const std::wstring& name, const std::wstring& folder, int64_t start, int64_t end, bool dropBuffer,
                      const std::wstring& path, std::shared_ptr<IFileSystem> fileSystem,
                      std::shared_ptr<LockedFilePtr> lockedFile)
    {
        modified = false;
        if (dropBuffer)
            buffer.reset();
        this->lockedFile = std::move(lockedFile);
        this->fileSystem = std::move(fileSystem);
        this->start = start;
        this->end = end;
        this->name = name;
        this->folder = folder;
        this->path = path;
    }

    void FilePtr::Reset()
    {
        lockedFile.reset();
        fileSystem.reset();
        buffer.reset();
        modified = false;
        inflatedTooLarge = false;
        start = 0;
        end = 0;
        name.clear();
        folder.clear();
        path.clear();
    }

    bool FilePtr::ReadIn(bool decompress)
    {
        bool acquiredHere = false;
        if (!lockedFile && !buffer && fileSystem)
        {
            // GetFile rebinds this very object, so neither argument may refer into it.
            const std::shared_ptr<IFileSystem> fileSystem = this->fileSystem;
            const std::wstring path = this->path;
            acquiredHere = fileSystem->GetFile(*this, path);
        }
        if (lockedFile && !buffer)
            readWindow();
        // Contents that would inflate beyond the limit are refused as a whole: their stored bytes
        // are no more the file than the inflated ones would be.
        if (decompress && buffer && GetCompression() == FileCompression::COMPRESSED && !Decompress() &&
            inflatedTooLarge)
            buffer.reset();
        // A file that was detached stays detached: its contents are in memory now.
        if (acquiredHere)
            lockedFile.reset();
        return buffer != nullptr;
    }

    // One positioned read of the whole window. A read that comes up short (the file shrank, a
    // device error) gives no buffer rather than a buffer with bytes that were never read.
    bool FilePtr::readWindow()
    {
        const int64_t length = end - start;
        if (length < 0 || length > int64_t(UINT32_MAX))
            return false;
        const unsigned size = static_cast<unsigned>(length);
        auto buffer = std::make_shared<FileBuffer>(size);
        if (buffer->GetSize() != size)
            return false;

        std::FILE* handle = lockedFile->Lock();
        const bool positioned = handle != nullptr && fseeko(handle, start, SEEK_SET) == 0;
        const size_t read = positioned && size != 0 ? std::fread(buffer->GetData(), 1, size, handle) : 0;
        lockedFile->Unlock(handle);

        if (!positioned || read != size)
        {
            if (Log::IsWanted(LogLevel::ERR, LogThreshold::L1, kFileCategory))
                Log(LogLevel::ERR, LogThreshold::L1, kFileCategory).Begin(IFileSystem::GetLogOutput())
                    << "Engine::FilePtr::ReadIn"
                    << " " << path << " read " << read << " of " << size << " bytes!";
            return false;
        }
        this->buffer = std::move(buffer);
        return true;
    }

    FileCompression::Enumeration FilePtr::GetCompression() const
    {
        if (!buffer)
            return FileCompression::UNKNOWN;
        if (buffer->GetSize() <= 2)
            return FileCompression::UNCOMPRESSED;
        const uint8_t cmf = buffer->GetData()[0];
        const uint8_t flg = buffer->GetData()[1];
        // UTF-16 text and JPEG (FF ...) and PNG (89 50 ...) must not pass for zlib streams.
        if ((cmf >> 4) == 15 || ((cmf >> 4) == 8 && (cmf & 0x0F) > 7))
            return FileCompression::UNCOMPRESSED;
        const int16_t header = static_cast<int16_t>(static_cast<uint16_t>(cmf * 256 + flg));
        return header % 31 == 0 ? FileCompression::COMPRESSED : FileCompression::UNCOMPRESSED;
    }

    bool FilePtr::Decompress()
    {
        inflatedTooLarge = false;
        if (!ReadIn(false) || GetCompression() != FileCompression::COMPRESSED)
            return false;
        size_t inflatedSize = 0;
        const Inflated measured =
            inflateStream(buffer->GetData(), buffer->GetSize(), kMaxInflatedSize, nullptr, inflatedSize);
        if (measured == Inflated::TooLarge)
        {
            inflatedTooLarge = true;
            if (Log::IsWanted(LogLevel::ERR, LogThreshold::L0, kFileCategory))
                Log(LogLevel::ERR, LogThreshold::L0, kFileCategory).Begin(IFileSystem::GetLogOutput())
                    << "Engine::FilePtr::Decompress"
                    << " " << path << " refused: it inflates to more than " << kMaxInflatedSize << " bytes!";
            return false;
        }
        if (measured != Inflated::Whole)
            return false;
        auto contents = std::make_shared<FileBuffer>(static_cast<unsigned>(inflatedSize));
        size_t written = 0;
        if (inflatedSize != 0 && (contents->GetSize() != inflatedSize ||
                                  inflateStream(buffer->GetData(), buffer->GetSize(), inflatedSize, contents->GetData(),
                                                written) != Inflated::Whole ||
                                  written != inflatedSize))
            return false;
        return replaceContents(std::move(contents), inflatedSize);
    }

    bool FilePtr::Compress()
    {
        if (!ReadIn(false) || GetCompression() != FileCompression::UNCOMPRESSED)
            return false;
        const uLong sourceSize = buffer->GetSize();
        std::vector<uint8_t> result(compressionBound(sourceSize));
        uLongf length = result.size();
        if (compress2(result.data(), &length, buffer->GetData(), sourceSize, Z_DEFAULT_COMPRESSION) != Z_OK)
            return false;
        return replaceContents(std::make_shared<FileBuffer>(result.data(), static_cast<unsigned>(length)), length);
    }

    // Refuses a buffer whose allocation failed, so the contents are never lost to an empty one.
    bool FilePtr::replaceContents(std::shared_ptr<FileBuffer> contents, size_t expectedSize)
    {
        if (contents->GetSize() != expectedSize)
            return false;
        end = contents->GetSize();
        buffer = std::move(contents);
        modified = true;
        start = 0;
        return true;
    }

    void FilePtr::SetBuffer(std::shared_ptr<FileBuffer> buffer)
    {
        this->buffer = std::move(buffer);
        modified = true;
    }
}
