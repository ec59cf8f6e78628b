/*
 * Reads the directory of a GOB archive into a list of entries, whether the bytes come from memory
 * or from a file handle. ReadDirectory tells the version by the magic, bounds the entry count by
 * the archive's size and hands over to readChain or readRecords. Those two append as they go and
 * may stop half way, so ReadDirectory clears the list on failure. Names are checked last, once the
 * whole directory has been read.
 */
#include "plugins/filesystems/GOBArchive.h"

#include <cstring>
#include <string_view>

namespace GOBFS
{
    namespace
    {
        // Neither magic has a terminating zero, so they are compared by their size and not as
        // strings.
        constexpr char kMagic2[4] = {'2', 'G', 'O', 'B'};
        constexpr char kMagic1[3] = {'G', 'O', 'B'};

        // Built by shifts, so neither the host's byte order nor alignment matters: the bytes 01 02
        // 00 00 give 513. Each byte is widened before its shift, because a high byte moved by 24
        // would not fit a signed int.
        uint32_t readUInt32(const uint8_t* bytes)
        {
            return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        }

        std::string lowerNameOf(const uint8_t* bytes, size_t size)
        {
            // A name of no bytes has no buffer behind it to search.
            if (size == 0)
                return {};
            // The search is limited to size, so a name without a zero byte ends at its field. What
            // follows a zero is dropped: 'A', 'b', 0, 'x' gives "ab".
            const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, size));
            std::string name(reinterpret_cast<const char*>(bytes), end ? size_t(end - bytes) : size);
            for (char& c : name)
            {
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            }
            return name;
        }

        // Entries are numbered from zero in these messages.
        std::wstring entryText(size_t index, const wchar_t* problem)
        {
            return L"entry " + std::to_wstring(index) + L" " + problem;
        }

        // The chain of version 2: each entry's name and data follow its header, and the next
        // header follows the data, so the directory reads forward and never loops.
        bool readChain(ArchiveReader& reader, uint32_t count, std::vector<GOBEntry>& entries, std::wstring& why)
        {
            const uint64_t archiveSize = reader.GetSize();
            // The first header follows the archive header directly, at 8, so the first name can
            // start at 24 at the earliest. If ten bytes of name put the data at 34 and its size is
            // 100, the next header is at 134.
            uint64_t position = kHeaderSize;
            std::vector<uint8_t> nameBytes;
            for (uint32_t index = 0; index < count; ++index)
            {
                uint8_t header[kEntryHeaderSize];
                if (!reader.Read(position, header, sizeof(header)))
                {
                    why = entryText(index, L"header lies past the end");
                    return false;
                }
                // Offsets are held in 64 bits so that the sums below can not wrap the way 32-bit
                // ones would.
                const uint64_t nameOffset = readUInt32(header);
                const uint64_t dataOffset = readUInt32(header + 4);
                GOBEntry entry;
                entry.size = readUInt32(header + 8);
                entry.compressed = readUInt32(header + 12);
                entry.offset = static_cast<uint32_t>(dataOffset);
                // The name may start later than its header's end, but not inside the header, and
                // the data may not start before the name.
                if (nameOffset < position + kEntryHeaderSize || dataOffset < nameOffset)
                {
                    why = entryText(index, L"name is out of place");
                    return false;
                }
                // Has to come before the name buffer is sized: with the data inside the archive,
                // the name in front of it is too, and its length can not exceed the archive.
                // bindEntry also relies on this bound when it copies from a buffer.
                if (dataOffset + entry.size > archiveSize)
                {
                    why = entryText(index, L"data lies past the end");
                    return false;
                }
                nameBytes.resize(dataOffset - nameOffset);
                if (!reader.Read(nameOffset, nameBytes.data(), nameBytes.size()))
                {
                    why = entryText(index, L"name could not be read");
                    return false;
                }
                entry.name = lowerNameOf(nameBytes.data(), nameBytes.size());
                entries.push_back(std::move(entry));
                // entry has been moved from, so the size is taken from the stored element.
                position = dataOffset + entries.back().size;
            }
            return true;
        }

        // Records lie in a fixed table: record 2 starts at 8 + 2 * 268 = 544. This version has no
        // compressed field, so it stays 0 and GetFile hands the stored bytes out as they are.
        bool readRecords(ArchiveReader& reader, uint32_t count, std::vector<GOBEntry>& entries, std::wstring& why)
        {
            const uint64_t archiveSize = reader.GetSize();
            for (uint32_t index = 0; index < count; ++index)
            {
                uint8_t record[kRecordSize];
                if (!reader.Read(kHeaderSize + uint64_t(index) * kRecordSize, record, sizeof(record)))
                {
                    why = entryText(index, L"record lies past the end");
                    return false;
                }
                GOBEntry entry;
                entry.offset = readUInt32(record);
                entry.size = readUInt32(record + 4);
                // Added in 64 bits: in 32, offset 4294967295 plus size 2 would wrap to 1 and pass.
                if (uint64_t(entry.offset) + entry.size > archiveSize)
                {
                    why = entryText(index, L"data lies past the end");
                    return false;
                }
                // A name that fills all 260 bytes is taken whole.
                entry.name = lowerNameOf(record + 8, kRecordNameSize);
                entries.push_back(std::move(entry));
            }
            return true;
        }

        // One refused name rejects the whole archive, not just its entry.
        bool namesAreSafe(const std::vector<GOBEntry>& entries, std::wstring& why)
        {
            for (size_t index = 0; index < entries.size(); ++index)
            {
                if (!IsSafeEntryName(entries[index].name))
                {
                    why = entryText(index, L"name leaves the archive's folder");
                    return false;
                }
            }
            return true;
        }
    }

    bool BufferReader::Read(uint64_t offset, void* out, size_t count)
    {
        if (offset > size || count > size - offset)
            return false;
        // An empty buffer may have a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (count != 0)
            std::memcpy(out, data + offset, count);
        return true;
    }

    DirectoryResult ReadDirectory(ArchiveReader& reader, std::vector<GOBEntry>& entries, std::wstring& why)
    {
        entries.clear();
        const uint64_t archiveSize = reader.GetSize();

        // A file shorter than the magic keeps the filler and matches neither version.
        char magic[4] = {'0', '0', '0', '0'};
        // A file of just "GO" is compared as "GO00" and is no archive. One of just "GOB" passes as
        // version 1 and is then reported as damaged, because its header is cut short.
        const size_t magicSize = archiveSize < sizeof(magic) ? size_t(archiveSize) : sizeof(magic);
        if (!reader.Read(0, magic, magicSize))
            return DirectoryResult::NotAnArchive;
        const bool version2 = std::memcmp(magic, kMagic2, sizeof(kMagic2)) == 0;
        if (!version2 && std::memcmp(magic, kMagic1, sizeof(kMagic1)) != 0)
            return DirectoryResult::NotAnArchive;

        uint8_t header[kHeaderSize];
        if (!reader.Read(0, header, sizeof(header)))
        {
            why = L"the header is cut short";
            return DirectoryResult::Damaged;
        }
        // Every entry takes at least its header or record: a count that could not fit is refused
        // before anything is reserved or read for it.
        const uint32_t count = readUInt32(header + 4);
        const uint64_t perEntry = version2 ? kEntryHeaderSize : kRecordSize;
        // The header has been read, so the archive has at least 8 bytes and the subtraction can
        // not wrap. In 1000 bytes, 992 / 268 allows 3 records of version 1, and 992 / 16 allows 62
        // entries of version 2. A count of 0 passes and gives an empty directory.
        if (count > (archiveSize - kHeaderSize) / perEntry)
        {
            why = L"the entry count " + std::to_wstring(count) + L" does not fit in " + std::to_wstring(archiveSize) +
                  L" bytes";
            return DirectoryResult::Damaged;
        }
        entries.reserve(count);
        const bool read = version2 ? readChain(reader, count, entries, why) : readRecords(reader, count, entries, why);
        if (!read || !namesAreSafe(entries, why))
        {
            entries.clear();
            return DirectoryResult::Damaged;
        }
        return DirectoryResult::Read;
    }

    // An empty name is accepted, and the emptiness test also keeps front() from being called on
    // one.
    bool IsSafeEntryName(const std::string& name)
    {
        if (!name.empty() && (name.front() == '\\' || name.front() == '/'))
            return false;
        // A drive ("c:") or any other colon has no place in a name inside an archive.
        if (name.find(':') != std::string::npos)
            return false;
        size_t begin = 0;
        while (begin <= name.size())
        {
            size_t end = name.find_first_of("\\/", begin);
            if (end == std::string::npos)
                end = name.size();
            // Only a whole component equal to ".." is refused: "a\..\b" fails at its second
            // component, while "a..b" passes.
            if (std::string_view(name).substr(begin, end - begin) == "..")
                return false;
            // Steps over the separator. After the last component begin is one past the size, which
            // ends the loop.
            begin = end + 1;
        }
        return true;
    }
}
