#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The layout of GOB archives and the reading of their directory. An archive is outside input: a
// directory is only taken when every entry lies inside the archive, so nothing read from it can
// make a reader allocate or seek beyond the archive's own bytes.
//
// Version 1 ("GOB" and any fourth byte): entry count, then one 268-byte record per entry
// (offset, size, a 260-byte name ended by a zero byte). Version 2 ("2GOB"): entry count, then a
// chain of entries, each a 16-byte header (nameOffset, dataOffset, size, compressed), its name
// and its data; the next header follows the data. Numbers are unsigned 32-bit little-endian,
// offsets count from the archive's first byte, names are ANSI-code-page bytes with "\" between
// folders.
namespace GOBFS
{
    constexpr uint32_t kHeaderSize = 8;
    constexpr uint32_t kEntryHeaderSize = 16;
    constexpr uint32_t kRecordNameSize = 260;
    constexpr uint32_t kRecordSize = 8 + kRecordNameSize;

    struct GOBEntry
    {
        // Counted from the archive's first byte.
        uint32_t offset = 0;
        uint32_t size = 0;
        // Nonzero when the stored data is a zlib stream (version 2 only).
        uint32_t compressed = 0;
        // Lower-cased (A to Z only) when read.
        std::string name;
    };

    // Positioned reads from an archive's bytes.
    class ArchiveReader
    {
    public:
        virtual ~ArchiveReader() = default;
        virtual uint64_t GetSize() const = 0;
        // Exactly count bytes at offset; a range outside the archive or a short read is false.
        virtual bool Read(uint64_t offset, void* out, size_t count) = 0;
    };

    // An archive held in memory (an archive inflated out of another archive, or a test's).
    class BufferReader : public ArchiveReader
    {
    public:
        BufferReader(const uint8_t* data, size_t size) : data(data), size(size) {}
        uint64_t GetSize() const override { return size; }
        bool Read(uint64_t offset, void* out, size_t count) override;

    private:
        const uint8_t* data;
        size_t size;
    };

    enum class DirectoryResult
    {
        Read,
        // No GOB magic: the file is simply not an archive.
        NotAnArchive,
        // A GOB magic, but the directory does not fit the archive; why says where.
        Damaged,
    };

    // Reads the whole directory or nothing: on any result but Read, entries stays empty.
    DirectoryResult ReadDirectory(ArchiveReader& reader, std::vector<GOBEntry>& entries, std::wstring& why);

    // A name that can not leave the folder an archive is mounted for: not absolute, no drive,
    // no ".." step. Both "\" and "/" count as separators.
    bool IsSafeEntryName(const std::string& name);
}
