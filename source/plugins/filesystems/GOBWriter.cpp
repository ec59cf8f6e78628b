/*
 * Lays out the entries collected by AddEntry as one archive image in memory and can write that
 * image to disk. Version 1 puts a table of fixed-size records in front of all the data, while
 * version 2 keeps header, name and data together for each entry. Both builders signal failure with
 * an empty vector; an archive without entries still holds its magic and count, so WriteFile can
 * tell the two apart.
 */
#include "plugins/filesystems/GOBWriter.h"

#include "plugins/filesystems/GOBArchive.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace GOBFS
{
    namespace
    {
        // Stores the low 32 bits, lowest byte first, whatever the machine's byte order: 0x0102
        // becomes 02 01 00 00. Higher bits are dropped silently, so the builders must pass
        // fitsOffsets before handing out an archive.
        void appendUInt32(std::vector<uint8_t>& out, uint64_t value)
        {
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<uint8_t>(value >> shift));
        }

        void appendBytes(std::vector<uint8_t>& out, const void* data, size_t size)
        {
            const auto* bytes = static_cast<const uint8_t*>(data);
            out.insert(out.end(), bytes, bytes + size);
        }

        bool deflate(const std::vector<uint8_t>& data, std::vector<uint8_t>& out)
        {
            // compressBound gives the worst case, so the buffer is large enough; compress2 then
            // sets length to the bytes really used, and the second resize cuts the rest off.
            uLongf length = compressBound(static_cast<uLong>(data.size()));
            out.resize(length);
            if (compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) !=
                Z_OK)
                return false;
            out.resize(length);
            return true;
        }

        bool fitsOffsets(const std::vector<uint8_t>& archive)
        {
            return archive.size() <= UINT32_MAX;
        }
    }

    void GOBWriter::AddEntry(const std::string& name, const std::vector<uint8_t>& data, bool compress)
    {
        entries.push_back({name, data, compress});
    }

    void GOBWriter::AddEntry(const std::string& name, const std::string& text, bool compress)
    {
        AddEntry(name, std::vector<uint8_t>(text.begin(), text.end()), compress);
    }

    std::vector<uint8_t> GOBWriter::Build(int version) const
    {
        if (version == 1)
            return buildVersion1();
        if (version == 2)
            return buildVersion2();
        return {};
    }

    std::vector<uint8_t> GOBWriter::buildVersion1() const
    {
        std::vector<uint8_t> out = {'G', 'O', 'B', ' '};
        appendUInt32(out, entries.size());
        // The data begins behind the whole table, so the first offset is known before any record
        // is written.
        uint64_t dataOffset = kHeaderSize + uint64_t(entries.size()) * kRecordSize;
        for (const Entry& entry : entries)
        {
            // The name needs its zero byte inside the record.
            if (entry.name.size() >= kRecordNameSize)
                return {};
            appendUInt32(out, dataOffset);
            appendUInt32(out, entry.data.size());
            std::string name = entry.name;
            name.resize(kRecordNameSize, '\0');
            appendBytes(out, name.data(), name.size());
            dataOffset += entry.data.size();
        }
        // Must run in the order of the records, whose offsets were summed that way: after an entry
        // of 10 bytes, the next one starts 10 further on.
        for (const Entry& entry : entries)
            appendBytes(out, entry.data.data(), entry.data.size());
        return fitsOffsets(out) ? out : std::vector<uint8_t>();
    }

    std::vector<uint8_t> GOBWriter::buildVersion2() const
    {
        std::vector<uint8_t> out = {'2', 'G', 'O', 'B'};
        appendUInt32(out, entries.size());
        std::vector<uint8_t> deflated;
        for (const Entry& entry : entries)
        {
            if (entry.compress && !deflate(entry.data, deflated))
                return {};
            const std::vector<uint8_t>& stored = entry.compress ? deflated : entry.data;
            // out ends where this entry's header will begin, so its name follows the header and
            // its data follows the name's zero byte: "a.txt" at N puts the data at N + 6.
            const uint64_t nameOffset = out.size() + kEntryHeaderSize;
            const uint64_t dataOffset = nameOffset + entry.name.size() + 1;
            appendUInt32(out, nameOffset);
            appendUInt32(out, dataOffset);
            // This is the size after compression; the original size is not recorded.
            appendUInt32(out, stored.size());
            appendUInt32(out, entry.compress ? 1 : 0);
            appendBytes(out, entry.name.c_str(), entry.name.size() + 1);
            appendBytes(out, stored.data(), stored.size());
            if (!fitsOffsets(out))
                return {};
        }
        return out;
    }

    bool GOBWriter::WriteFile(const std::string& fileName, int version) const
    {
        const std::vector<uint8_t> archive = Build(version);
        if (archive.empty())
            return false;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "wb"), &std::fclose);
        if (!file)
            return false;
        const bool written = std::fwrite(archive.data(), 1, archive.size(), file.get()) == archive.size();
        // Closing flushes buffered bytes, so its result counts too. It comes first in the
        // condition to run even after a short write, and release keeps the deleter from closing
        // the file again.
        return std::fclose(file.release()) == 0 && written;
    }
}
