/*
 * Small archives are built in memory with GOBWriter, in some tests damaged byte by byte through
 * GOBBytes, and their directory is read back. The reader answers Read, Damaged or NotAnArchive,
 * and the tests pin down which input gives which answer and what the entry list then holds.
 * Version 1 keeps its records in one table after the header, while version 2 is a chain in which
 * an entry's data is followed by the next entry's header. The offsets used for damaging follow
 * from these two layouts, so a change of layout has to be carried into them.
 */
#include "plugins/filesystems/GOBArchive.h"
#include "plugins/filesystems/GOBWriter.h"

#include "GOBBytes.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>

using namespace GOBFS;

namespace
{
    // Each read also checks the reason text: it has to be filled for Damaged and stay empty for
    // Read and NotAnArchive, so every test that reads through here covers that rule.
    DirectoryResult readDirectory(const std::vector<uint8_t>& bytes, std::vector<GOBEntry>& entries)
    {
        BufferReader reader(bytes.data(), bytes.size());
        std::wstring why;
        const DirectoryResult result = ReadDirectory(reader, entries, why);
        EXPECT_EQ(result == DirectoryResult::Damaged, !why.empty());
        return result;
    }

    // The first name has capitals to show the lowering of names, and its data is 8 bytes long. The
    // second has 200 equal bytes, which compress well below their own length.
    std::vector<uint8_t> archiveTwoEntries(int version, bool compressSecond = false)
    {
        GOBWriter writer;
        writer.AddEntry("Level\\One.XML", std::string("<LEVEL/>"));
        writer.AddEntry("textures\\tile.dat", std::string(200, 'x'), compressSecond);
        return writer.Build(version);
    }

    // Gives the bytes as they lie in the archive, without inflating them. Nothing is checked
    // against the archive's end, so use it after a read that gave Read.
    std::string storedText(const std::vector<uint8_t>& archive, const GOBEntry& entry)
    {
        return std::string(archive.begin() + entry.offset, archive.begin() + entry.offset + entry.size);
    }

    // Where the fields of a version 2 archive's first two entries lie.
    constexpr size_t kFirstHeader = kHeaderSize;
    // The second header starts where the first entry's data ends: data offset (field at +4) plus
    // stored size (field at +8). It has to be worked out while the first header is still whole.
    size_t secondHeader(const std::vector<uint8_t>& archive)
    {
        return GOBBytes::Get(archive, kFirstHeader + 4) + GOBBytes::Get(archive, kFirstHeader + 8);
    }
    // Version 1 records have a fixed size, so the second one's place is known without reading the
    // first. A record holds the data offset at +0, the size at +4 and the name from +8.
    constexpr size_t kFirstRecord = kHeaderSize;
    constexpr size_t kSecondRecord = kHeaderSize + kRecordSize;
}

TEST(GOBArchive, BothVersionsReadTheirEntriesInOrderWithLowerCaseNames)
{
    for (const int version : {1, 2})
    {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> archive = archiveTwoEntries(version);
        std::vector<GOBEntry> entries;
        ASSERT_EQ(readDirectory(archive, entries), DirectoryResult::Read);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].name, "level\\one.xml");
        EXPECT_EQ(storedText(archive, entries[0]), "<LEVEL/>");
        EXPECT_EQ(entries[1].name, "textures\\tile.dat");
        EXPECT_EQ(storedText(archive, entries[1]), std::string(200, 'x'));
        EXPECT_EQ(entries[0].compressed, 0u);
    }
}

TEST(GOBArchive, CompressedVersion2EntriesAreZlibStreamsOfTheirData)
{
    const std::vector<uint8_t> archive = archiveTwoEntries(2, true);
    std::vector<GOBEntry> entries;
    ASSERT_EQ(readDirectory(archive, entries), DirectoryResult::Read);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].compressed, 0u);
    EXPECT_NE(entries[1].compressed, 0u);
    // The size in the directory is the stored one, not the 200 bytes that come out.
    EXPECT_LT(entries[1].size, 200u);

    std::vector<uint8_t> inflated(200);
    // Goes in as the room in the buffer and comes out as the number of bytes inflated. The room is
    // exactly 200, so a stream of more data would fail with Z_BUF_ERROR.
    uLongf length = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &length, archive.data() + entries[1].offset, entries[1].size), Z_OK);
    EXPECT_EQ(std::string(inflated.begin(), inflated.begin() + length), std::string(200, 'x'));
}

TEST(GOBArchive, Version1IgnoresCompressionAndTheFourthMagicByte)
{
    GOBWriter writer;
    // The last argument asks for compression, which Build(1) passes over: the text is stored as it
    // is.
    writer.AddEntry("a.txt", std::string("plain"), true);
    std::vector<uint8_t> archive = writer.Build(1);
    archive[3] = 'x';
    std::vector<GOBEntry> entries;
    ASSERT_EQ(readDirectory(archive, entries), DirectoryResult::Read);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].compressed, 0u);
    EXPECT_EQ(storedText(archive, entries[0]), "plain");
}

TEST(GOBArchive, AnEmptyArchiveReadsWithoutEntries)
{
    for (const int version : {1, 2})
    {
        std::vector<GOBEntry> entries;
        EXPECT_EQ(readDirectory(GOBWriter().Build(version), entries), DirectoryResult::Read);
        EXPECT_TRUE(entries.empty());
    }
}

TEST(GOBArchive, FilesWithoutTheMagicAreNoArchives)
{
    // Covers texts shorter than the magic, a foreign signature and the magic in lower case, as the
    // comparison minds the case. A file that has the magic but breaks off later counts as Damaged
    // instead.
    const std::vector<std::string> notArchives = {"", "GO", "2GO", "PK\x03\x04 and more", "gob lower case"};
    for (const std::string& text : notArchives)
    {
        SCOPED_TRACE(text);
        std::vector<GOBEntry> entries;
        EXPECT_EQ(readDirectory(std::vector<uint8_t>(text.begin(), text.end()), entries),
                  DirectoryResult::NotAnArchive);
    }
}

TEST(GOBArchive, Version2NamesEndAtTheirFirstZeroByte)
{
    std::vector<uint8_t> archive = archiveTwoEntries(2);
    // The first name's space ("level\one.xml" and its zero) ends in zeros and a stray letter.
    const size_t nameOffset = GOBBytes::Get(archive, kFirstHeader);
    // Index 5 of "level\one.xml" is the separator, so the name now ends after "level" and the
    // letter behind the zero must not show up.
    archive[nameOffset + 5] = 0;
    archive[nameOffset + 6] = 'Q';
    std::vector<GOBEntry> entries;
    ASSERT_EQ(readDirectory(archive, entries), DirectoryResult::Read);
    EXPECT_EQ(entries[0].name, "level");
}

TEST(GOBArchive, AVersion2NameOfNoBytesIsEmpty)
{
    // Only the sanitizers see a name of no bytes being searched; elsewhere this passes either way.
    std::vector<uint8_t> archive = archiveTwoEntries(2);
    // A name reaches from its own offset to the data offset. With both equal its length is 0,
    // while the data and the way to the second header stay as they were.
    GOBBytes::Put(archive, kFirstHeader, GOBBytes::Get(archive, kFirstHeader + 4));
    std::vector<GOBEntry> entries;
    ASSERT_EQ(readDirectory(archive, entries), DirectoryResult::Read);
    EXPECT_EQ(entries[0].name, "");
    EXPECT_EQ(storedText(archive, entries[0]), "<LEVEL/>");
    EXPECT_EQ(entries[1].name, "textures\\tile.dat");
}

TEST(GOBArchive, AVersion1NameWithoutZeroByteTakesTheWholeField)
{
    std::vector<uint8_t> archive = archiveTwoEntries(1);
    // The name field is filled to its last byte, so a search for the zero that ran on would end up
    // in the second record.
    for (size_t i = 0; i < kRecordNameSize; ++i)
        archive[kFirstRecord + 8 + i] = 'N';
    std::vector<GOBEntry> entries;
    ASSERT_EQ(readDirectory(archive, entries), DirectoryResult::Read);
    EXPECT_EQ(entries[0].name, std::string(kRecordNameSize, 'n'));
    EXPECT_EQ(entries[1].name, "textures\\tile.dat");
}

// Every kind of damage leaves the directory empty, however far the reading had come.
TEST(GOBArchive, DamagedDirectoriesAreRefusedWhole)
{
    struct Case
    {
        const char* what;
        int version;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Several numbers are chosen to overflow 32-bit sums. A version 1 offset of 0xFFFFFFF0 plus
    // the size 200 wraps to 184, which lies inside the archive, so the bounds check must not add
    // in 32 bits. With a count of 3, the third header would have to start at the very end of the
    // archive.
    const std::vector<Case> cases = {
        {"header cut short", 2, [](auto& a) { a.resize(6); }},
        {"count beyond the archive", 2, [](auto& a) { GOBBytes::Put(a, 4, 0xFFFFFFFF); }},
        {"count one too many", 2, [](auto& a) { GOBBytes::Put(a, 4, 3); }},
        {"data offset past the end", 2, [](auto& a) { GOBBytes::Put(a, kFirstHeader + 4, 0xFFFFFF00); }},
        {"size past the end", 2, [](auto& a) { GOBBytes::Put(a, kFirstHeader + 8, 0x7FFFFFFF); }},
        {"last entry truncated", 2, [](auto& a) { a.pop_back(); }},
        {"name after its data", 2,
         [](auto& a) { GOBBytes::Put(a, kFirstHeader, GOBBytes::Get(a, kFirstHeader + 4) + 1); }},
        {"name inside its header", 2, [](auto& a) { GOBBytes::Put(a, kFirstHeader, kFirstHeader + 4); }},
        {"chain pointing back", 2,
         [](auto& a) {
             const size_t second = secondHeader(a);
             // Name and data both point at the first header. The offsets and the 200 bytes from
             // there lie within the archive, so a bounds check alone lets them pass; what is wrong
             // is that they come before the header naming them.
             GOBBytes::Put(a, second, kFirstHeader);
             GOBBytes::Put(a, second + 4, kFirstHeader);
         }},
        {"version 1 header cut short", 1, [](auto& a) { a.resize(7); }},
        {"version 1 count beyond the archive", 1, [](auto& a) { GOBBytes::Put(a, 4, 0x10000000); }},
        {"version 1 offset past the end", 1, [](auto& a) { GOBBytes::Put(a, kSecondRecord, 0xFFFFFFF0); }},
        {"version 1 size past the end", 1, [](auto& a) { GOBBytes::Put(a, kSecondRecord + 4, 0xFFFFFFF0); }},
        {"version 1 last entry truncated", 1, [](auto& a) { a.pop_back(); }},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        std::vector<uint8_t> archive = archiveTwoEntries(test.version);
        test.damage(archive);
        // The list starts with one entry, so finding it empty shows that the reader cleared it and
        // did not just leave it alone.
        std::vector<GOBEntry> entries = {GOBEntry()};
        EXPECT_EQ(readDirectory(archive, entries), DirectoryResult::Damaged);
        EXPECT_TRUE(entries.empty());
    }
}

TEST(GOBArchive, NamesThatLeaveTheMountedFolderDamageTheArchive)
{
    // Any ".." step is refused, even in "a/../b.txt", which would end up inside the folder again.
    // Leading separators and drive letters are refused as well, with either kind of slash.
    const std::vector<std::string> escaping = {"..\\outside.txt", "a\\..\\..\\b.txt", "a/../b.txt",         "..",
                                               "\\root.txt",      "/root.txt",        "C:\\Windows\\x.dll", "c:x.txt"};
    for (const std::string& name : escaping)
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(IsSafeEntryName(name));
        for (const int version : {1, 2})
        {
            GOBWriter writer;
            // A good entry comes first, so one bad name has to refuse the entries already read
            // too. The writer takes the bad name as it is; the check is the reader's.
            writer.AddEntry("fine.txt", std::string("ok"));
            writer.AddEntry(name, std::string("evil"));
            std::vector<GOBEntry> entries;
            EXPECT_EQ(readDirectory(writer.Build(version), entries), DirectoryResult::Damaged);
        }
    }
    // Dots count only when ".." is a whole step between separators. The empty name has to pass, as
    // version 2 can hold a name of no bytes.
    for (const std::string name : {"a..b\\c.txt", "..a\\b.txt", "a\\b..", "", "a\\.\\b.txt"})
        EXPECT_TRUE(IsSafeEntryName(name)) << name;
}

TEST(GOBArchive, TheWriterRefusesWhatTheVersionCanNotHold)
{
    GOBWriter writer;
    // This name fills the version 1 field and leaves no room for a closing zero, so Build gives an
    // empty result, its sign of failure. Version 2 names have no fixed field, and version 3 is
    // unknown.
    writer.AddEntry(std::string(kRecordNameSize, 'n'), std::string("x"));
    EXPECT_TRUE(writer.Build(1).empty());
    EXPECT_FALSE(writer.Build(2).empty());
    EXPECT_TRUE(writer.Build(3).empty());
}
