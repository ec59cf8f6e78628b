/*
 * Builds archives in memory with GOBWriter, writes them to a temporary folder, mounts them and
 * reads their entries, directly through the file system or by way of the mount list. The fixture
 * registers the archive type and mounts the folder at priority 100; archives get lower numbers and
 * are therefore asked first. Both archive versions, wildcards, nested archives and threads are
 * covered. Other tests patch sizes and offsets in the finished bytes to see that a broken archive
 * or entry is refused with a message in the log, which Gob2ErrorLines collects.
 */
#include "plugins/filesystems/GOB2FileSystem.h"

#include "engine/engine/io/File.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/DebugOutput.h"
#include "plugins/filesystems/GOBWriter.h"
#include "support/DeflatedZeros.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include "GOBBytes.h"

#include <gtest/gtest.h>

#include <thread>

using Engine::FileEntry;
using Engine::FilePtr;
using Engine::FileSystemParams;
using Engine::FileSystems;
using Engine::FileSystemType;
using GOBFS::GOB2FileSystem;
using GOBFS::GOBWriter;

namespace
{
    // Returns a marker when the file cannot be read, which matches none of the expected contents,
    // so the comparison in the test fails. The size comes from the buffer, so zeros in the data do
    // not cut the text short.
    std::string gob2ContentsOf(FilePtr& file)
    {
        if (!file.ReadIn(true))
            return "<unreadable>";
        const auto& buffer = file.GetBuffer();
        return std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetSize());
    }

    std::string textOf(const std::vector<uint8_t>& bytes)
    {
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<std::wstring> gob2PathsOf(const std::vector<FileEntry>& entries)
    {
        std::vector<std::wstring> paths;
        for (const FileEntry& entry : entries)
            paths.push_back(entry.path);
        return paths;
    }

    // The usual archive of these tests. The order of the entries and the 300 bytes of the second
    // matter to the tests that damage it, as they patch fixed positions.
    GOBWriter gob2TwoEntries(const std::string& levelText = "<LEVEL/>", bool compress = false)
    {
        GOBWriter writer;
        writer.AddEntry("level\\one.xml", levelText, compress);
        writer.AddEntry("textures\\tile.dat", std::string(300, 't'), compress);
        return writer;
    }

    // Error lines reach the debugger output while a test watches it.
    class Gob2ErrorLines
    {
    public:
        // ReportingLevel returns a reference, so the old level is copied in the initializer before
        // the body overwrites it. The observer holds the address of this object, which is why
        // copying is ruled out below.
        Gob2ErrorLines() : saved(Engine::Log::ReportingLevel(Engine::LogLevel::ERR))
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = Engine::LogThreshold::L1;
            Platform::SetDebugOutputObserver([this](const std::string& text) { seen += text; });
        }
        // The observer goes first, before the string it appends to is destroyed.
        ~Gob2ErrorLines()
        {
            Platform::SetDebugOutputObserver({});
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = saved;
        }
        Gob2ErrorLines(const Gob2ErrorLines&) = delete;
        Gob2ErrorLines& operator=(const Gob2ErrorLines&) = delete;

        const std::string& Seen() const { return seen; }

    private:
        int saved;
        std::string seen;
    };

    // A temporary folder mounted ahead of the working folder, with the GOB type registered.
    class GOB2FileSystemTest : public ::testing::Test
    {
    protected:
        // RegisterType tells whether the type was new. The destructor removes it only in that
        // case, so a registration made elsewhere outlives the fixture.
        GOB2FileSystemTest()
        {
            gobRegisteredHere = FileSystems::RegisterType(std::make_shared<GOB2FileSystem>());
            TestSupport::MountList::MountFolder(folder.Root(), 100, true);
        }
        ~GOB2FileSystemTest() override
        {
            if (gobRegisteredHere)
                FileSystems::UnregisterType(FileSystems::GetTypes().at(FileSystemType::GOB));
        }

        // An empty result from the writer is reported here, before a file is written that would
        // merely look like a broken archive later on.
        void WriteArchive(const std::string& name, const std::vector<uint8_t>& bytes)
        {
            ASSERT_FALSE(bytes.empty());
            folder.Write(name, textOf(bytes));
        }

        // Mounts one archive under its exact name and returns it, so that a test can ask it
        // directly and remove it again. The name is looked up in what is already mounted, which
        // lets an archive be found inside another. FileSystems::Mount is used where a wildcard has
        // to be expanded.
        std::shared_ptr<Engine::IFileSystem> MountOne(const std::wstring& name, int32_t priority = 0)
        {
            auto fileSystem = FileSystems::Create(FileSystemParams(FileSystemType::GOB, priority, name, false));
            FileSystems::Add(fileSystem);
            return fileSystem;
        }

        // The cast is unchecked: the argument must have been created with the GOB type, as
        // MountOne does.
        static size_t EntryCount(const std::shared_ptr<Engine::IFileSystem>& fileSystem)
        {
            return static_cast<GOB2FileSystem&>(*fileSystem).GetEntries().size();
        }

        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        bool gobRegisteredHere = false;
    };
}

TEST(GOB2FileSystemPaths, NormalizePath)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Level/Cat*.CAT", L"level\\cat*.cat"},
        {L"textures/", L"textures\\"},
        {L"textures\\", L"textures\\"},
        {L"textures", L"textures\\"},
        {L"my.folder\\", L"my.folder"},
        {L"my.folder\\sub", L"my.folder\\sub\\"},
        {L"\\\\a//b.xml", L"a\\b.xml"},
        {L"*", L"*\\"},
        {L"", L""},
        {L"\\", L""},
        {L"LEVEL\\ONE.XML", L"level\\one.xml"},
    };
    for (const auto& [path, normalized] : cases)
        EXPECT_EQ(GOB2FileSystem::NormalizePath(path), normalized) << path;

    // A path of 800,000 separators is read in one pass (replacing doubled ones from the front
    // again and again took seconds).
    EXPECT_EQ(GOB2FileSystem::NormalizePath(std::wstring(800000, L'\\') + L"A.XML"), L"a.xml");
}

// Runs the same checks on versions 1 and 2 of the format, which lay out their directory
// differently but must behave alike.
TEST_F(GOB2FileSystemTest, TwoEntryArchivesOfBothVersionsServeTheirEntries)
{
    for (const int version : {1, 2})
    {
        SCOPED_TRACE(version);
        const std::string name = "two" + std::to_string(version) + ".gob";
        WriteArchive(name, gob2TwoEntries().Build(version));
        auto gob = MountOne(std::wstring(name.begin(), name.end()));
        ASSERT_EQ(EntryCount(gob), 2u);
        EXPECT_FALSE(gob->IsWritable());

        std::vector<FileEntry> found;
        // The pattern * has no dot and is normalized to *\, a folder, which matches neither file.
        // The empty pattern is the one that lists everything.
        EXPECT_FALSE(gob->FindFiles(L"*", found));
        EXPECT_TRUE(found.empty());
        EXPECT_TRUE(gob->FindFiles(L"", found));
        EXPECT_EQ(gob2PathsOf(found), (std::vector<std::wstring>{L"level\\one.xml", L"textures\\tile.dat"}));
        EXPECT_EQ(found[0].fileSystem, gob);

        FilePtr file;
        ASSERT_TRUE(gob->GetFile(file, L"level/one.xml"));
        // The file keeps the path as it was asked for, with its slash; the normalized form serves
        // the search alone.
        EXPECT_EQ(file.GetFileName(), L"level/one.xml");
        EXPECT_EQ(file.GetPath(), L"level/one.xml");
        EXPECT_EQ(file.GetFileSystem(), gob);
        EXPECT_EQ(gob2ContentsOf(file), "<LEVEL/>");
        ASSERT_TRUE(gob->GetFile(file, L"textures\\tile.dat"));
        EXPECT_EQ(gob2ContentsOf(file), std::string(300, 't'));

        // Through the mount list, the archive comes before the folder it lies in.
        Engine::File opened;
        ASSERT_TRUE(opened.Open(L"level\\one.xml"));
        EXPECT_EQ(opened.GetFilePtr().GetFileSystem(), gob);
        EXPECT_EQ(opened.ReadText(), L"<LEVEL/>");

        // An archive is read-only, so storing and deleting are refused.
        EXPECT_FALSE(gob->SetFile(file));
        EXPECT_FALSE(gob->DeleteFile(file));
        // The archive of the next round holds the same paths. If this one stayed mounted, it could
        // answer in the other's place.
        FileSystems::Remove(gob);
    }
}

TEST_F(GOB2FileSystemTest, UpperCaseAndSlashedRequestsFindLowerCaseEntries)
{
    GOBWriter writer;
    writer.AddEntry("Level\\One.XML", std::string("one"));
    WriteArchive("case.gob", writer.Build(2));
    auto gob = MountOne(L"case.gob");
    for (const wchar_t* request : {L"LEVEL\\ONE.XML", L"Level/One.xml", L"level\\one.xml", L"/LEVEL//one.xml"})
    {
        FilePtr file;
        EXPECT_TRUE(gob->Exists(request)) << request;
        ASSERT_TRUE(gob->GetFile(file, request)) << request;
        EXPECT_EQ(gob2ContentsOf(file), "one");
    }
    EXPECT_FALSE(gob->Exists(L"level\\one.xm"));
    EXPECT_FALSE(gob->Exists(L"level"));
}

// The names are deliberately unsorted, and level\b.xml occurs twice. Searches list the matches in
// the order they were added, duplicates included, and opening takes the first match.
TEST_F(GOB2FileSystemTest, PatternsFindEntriesInArchiveOrderAndMayOpenThem)
{
    GOBWriter writer;
    writer.AddEntry("level\\b.xml", std::string("b"));
    writer.AddEntry("level\\a.xml", std::string("a"));
    writer.AddEntry("readme.txt", std::string("r"));
    writer.AddEntry("level\\b.xml", std::string("second b"));
    WriteArchive("order.gob", writer.Build(2));
    auto gob = MountOne(L"order.gob");

    std::vector<FileEntry> found;
    EXPECT_TRUE(gob->FindFiles(L"LEV*\\*.xml", found));
    EXPECT_EQ(gob2PathsOf(found), (std::vector<std::wstring>{L"level\\b.xml", L"level\\a.xml", L"level\\b.xml"}));
    found.clear();
    // An exact name lists every entry of that name, and opens the first.
    EXPECT_TRUE(gob->FindFiles(L"level\\b.xml", found));
    EXPECT_EQ(found.size(), 2u);
    FilePtr file;
    ASSERT_TRUE(gob->GetFile(file, L"level\\b.xml"));
    EXPECT_EQ(gob2ContentsOf(file), "b");
    ASSERT_TRUE(gob->GetFile(file, L"*.txt"));
    EXPECT_EQ(gob2ContentsOf(file), "r");
    // An empty path matches everything and so opens the first entry of the archive. The * in the
    // last check opens nothing, for it is normalized to a folder.
    ASSERT_TRUE(gob->GetFile(file, L""));
    EXPECT_EQ(gob2ContentsOf(file), "b");
    EXPECT_FALSE(gob->GetFile(file, L"*"));
}

TEST_F(GOB2FileSystemTest, CompressedEntriesInflate)
{
    const std::string level = "<LEVEL>" + std::string(5000, 'x') + "</LEVEL>";
    WriteArchive("packed.gob", gob2TwoEntries(level, true).Build(2));
    auto gob = MountOne(L"packed.gob");
    FilePtr file;
    ASSERT_TRUE(gob->GetFile(file, L"level\\one.xml"));
    // The buffer is there straight after GetFile, before anything has called ReadIn.
    ASSERT_TRUE(file.GetBuffer());
    EXPECT_EQ(gob2ContentsOf(file), level);
    ASSERT_TRUE(gob->GetFile(file, L"textures\\tile.dat"));
    EXPECT_EQ(gob2ContentsOf(file), std::string(300, 't'));

    Engine::File opened;
    ASSERT_TRUE(opened.Open(L"LEVEL\\ONE.XML"));
    EXPECT_EQ(Engine::ToNarrow(opened.ReadText(), 0), level);
}

// Once its buffer has been taken away, a file has to fetch its contents anew through the archive
// it came from. Stored and compressed entries take different ways there, so both are tried.
TEST_F(GOB2FileSystemTest, DetachedEntriesAreReadAgainThroughTheArchive)
{
    for (const bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        WriteArchive("again.gob", gob2TwoEntries("<LEVEL/>", compressed).Build(2));
        auto gob = MountOne(L"again.gob");
        Engine::File file;
        ASSERT_TRUE(file.Open(L"Level\\One.xml"));
        ASSERT_TRUE(file.TakeBuffer());
        EXPECT_FALSE(file.GetFilePtr().GetBuffer());
        EXPECT_EQ(file.ReadText(), L"<LEVEL/>");
        // The next round writes again.gob anew; the archive mounted here still describes the old
        // contents.
        FileSystems::Remove(gob);
    }
}

// A wildcard mounts one file system per matching archive, whatever the letter case of its name,
// and base_notes.txt is left out. The lower number comes first although it was mounted last:
// priority 5 stands before 10, and the folder with 100 at the end. So level\one.xml is read from
// the patch, while the tile comes from base1.gob.
TEST_F(GOB2FileSystemTest, WildcardMountsOneFileSystemPerArchiveInPriorityOrder)
{
    GOBWriter patch;
    patch.AddEntry("level\\one.xml", std::string("patched"));
    WriteArchive("mahjong_patch.gob", patch.Build(2));
    WriteArchive("base1.gob", gob2TwoEntries("base").Build(2));
    GOBWriter second;
    second.AddEntry("sounds\\click.wav", std::string("RIFF"));
    WriteArchive("BASE2.GOB", second.Build(1));
    folder.Write("base_notes.txt", "not an archive");

    FileSystems::Mount(FileSystemParams(FileSystemType::GOB, 10, L"base*.gob", false));
    FileSystems::Mount(FileSystemParams(FileSystemType::GOB, 5, L"mahjong_*.gob", false));
    const auto& list = FileSystems::Get();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->GetParams().folderFile, L"mahjong_patch.gob");
    EXPECT_EQ(list[0]->GetParams().priority, 5);
    EXPECT_EQ(list[1]->GetParams().folderFile, L"base1.gob");
    EXPECT_EQ(list[2]->GetParams().folderFile, L"BASE2.GOB");
    EXPECT_EQ(list[2]->GetParams().priority, 10);
    EXPECT_EQ(list[3]->GetParams().type, FileSystemType::NATIVE);

    Engine::File file;
    ASSERT_TRUE(file.Open(L"level\\one.xml"));
    EXPECT_EQ(file.ReadText(), L"patched");
    ASSERT_TRUE(file.Open(L"sounds\\click.wav"));
    EXPECT_EQ(file.ReadText(), L"RIFF");
    ASSERT_TRUE(file.Open(L"textures\\tile.dat"));
    EXPECT_EQ(file.GetFilePtr().GetFileSystem()->GetParams().folderFile, L"base1.gob");
}

// Each archive a search finds is bound through the folder that holds it, even when another
// folder holds an archive of the same name.
TEST_F(GOB2FileSystemTest, ArchivesOfTheSameNameInTwoFoldersMountEach)
{
    TestSupport::TempFolder other;
    TestSupport::MountList::MountFolder(other.Root(), 200, true);
    GOBWriter first;
    first.AddEntry("first.txt", std::string("1"));
    WriteArchive("dup.gob", first.Build(2));
    GOBWriter second;
    second.AddEntry("second.txt", std::string("2"));
    other.Write("dup.gob", textOf(second.Build(2)));

    // If the archives were opened by name alone, both mounts would reach the dup.gob in the folder
    // at priority 100, and second.txt would be missing.
    FileSystems::Mount(FileSystemParams(FileSystemType::GOB, 0, L"dup*.gob", false));
    Engine::File file;
    ASSERT_TRUE(file.Open(L"first.txt"));
    EXPECT_EQ(file.ReadText(), L"1");
    ASSERT_TRUE(file.Open(L"second.txt"));
    EXPECT_EQ(file.ReadText(), L"2");
}

TEST_F(GOB2FileSystemTest, AWildcardMatchingNoArchiveMountsNothing)
{
    FileSystems::Mount(FileSystemParams(FileSystemType::GOB, 0, L"nothing*.gob", false));
    // The one file system left is the folder the fixture mounted.
    EXPECT_EQ(FileSystems::Get().size(), 1u);
}

TEST_F(GOB2FileSystemTest, ArchivesFoundInsideArchivesMount)
{
    for (const bool compressInner : {false, true})
    {
        SCOPED_TRACE(compressInner);
        GOBWriter inner;
        inner.AddEntry("deep\\file.txt", std::string("inner contents"));
        inner.AddEntry("deep\\packed.txt", std::string(1000, 'p'), true);
        GOBWriter outer;
        // Moves the inner archive away from the start of the outer one's data. Offsets counted
        // from the wrong place would then miss its entries.
        outer.AddEntry("padding.bin", std::string(77, '-'));
        outer.AddEntry("inner.gob", textOf(inner.Build(2)), compressInner);
        const std::string name = compressInner ? "outer_packed.gob" : "outer.gob";
        WriteArchive(name, outer.Build(2));
        // The outer archive has to be mounted first, because inner.gob is found through it.
        auto outerGob = MountOne(std::wstring(name.begin(), name.end()), 0);
        auto innerGob = MountOne(L"inner.gob", 1);
        ASSERT_EQ(EntryCount(innerGob), 2u);

        FilePtr file;
        ASSERT_TRUE(innerGob->GetFile(file, L"deep\\file.txt"));
        EXPECT_EQ(gob2ContentsOf(file), "inner contents");
        ASSERT_TRUE(innerGob->GetFile(file, L"deep\\packed.txt"));
        EXPECT_EQ(gob2ContentsOf(file), std::string(1000, 'p'));
        // Taken down in reverse order, the inner archive before the one it was found in. Both must
        // go, as the next round mounts another inner.gob.
        FileSystems::Remove(innerGob);
        FileSystems::Remove(outerGob);
    }
}

// A file that does not begin like an archive is no damaged archive: it mounts with no entries, and
// the log does not speak of damage. Two bytes are too short for the magic, and the third file does
// not exist.
TEST_F(GOB2FileSystemTest, FilesWithoutGOBMagicMountEmptyWithoutAMessage)
{
    folder.Write("text.gob", "just some text");
    folder.Write("short.gob", "2G");
    Gob2ErrorLines errors;
    for (const wchar_t* name : {L"text.gob", L"short.gob", L"missing.gob"})
    {
        auto gob = MountOne(name);
        EXPECT_EQ(EntryCount(gob), 0u);
        FilePtr file;
        EXPECT_FALSE(gob->GetFile(file, L""));
    }
    EXPECT_EQ(errors.Seen().find("damaged"), std::string::npos);
}

// Damage anywhere in the directory mounts nothing, and says why.
TEST_F(GOB2FileSystemTest, DamagedArchivesMountNothingAndLogWhy)
{
    // The sound archive is copied three times and each copy broken in one place. The count stands
    // at byte 4 and the first entry starts at byte 8.
    const std::vector<uint8_t> good = gob2TwoEntries().Build(2);
    std::vector<std::vector<uint8_t>> damaged(3, good);
    GOBBytes::Put(damaged[0], 4, 0x7FFFFFFF);     // count
    GOBBytes::Put(damaged[1], 8 + 4, 0xFFFFFF00); // first data offset
    damaged[2].resize(good.size() - 10);          // the last entry cut short
    std::vector<uint8_t> version1 = gob2TwoEntries().Build(1);
    // An offset this close to the top of 32 bits tests the addition of the size: 0xFFFFFFF0 + 300
    // wraps around to 284, which would seem to lie within the archive.
    GOBBytes::Put(version1, 8 + 268, 0xFFFFFFF0); // second offset
    damaged.push_back(version1);

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::string name = "damaged" + std::to_string(i) + ".gob";
        WriteArchive(name, damaged[i]);
        // Made anew in each round, so a message about the archive before cannot satisfy the check.
        Gob2ErrorLines errors;
        auto gob = MountOne(std::wstring(name.begin(), name.end()));
        // One bad entry costs the whole directory: the other entry is not served either, even
        // where its own data is intact.
        EXPECT_EQ(EntryCount(gob), 0u);
        EXPECT_NE(errors.Seen().find(name + " damaged: "), std::string::npos) << errors.Seen();
        FilePtr file;
        EXPECT_FALSE(gob->GetFile(file, L"level\\one.xml"));
        EXPECT_FALSE(gob->Exists(L""));
    }
}

TEST_F(GOB2FileSystemTest, ACompressedEntryThatDoesNotInflateIsNotHandedOut)
{
    GOBWriter writer;
    writer.AddEntry("fine.txt", std::string("fine"), true);
    writer.AddEntry("cut.txt", std::string(4000, 'c') + "tail", true);
    std::vector<uint8_t> archive = writer.Build(2);
    // The last entry's stream loses its second half; the directory still fits the archive.
    const size_t secondHeader = GOBBytes::Get(archive, 8 + 4) + GOBBytes::Get(archive, 8 + 8);
    // Headers and data alternate in version 2, so the second header was found at the end of the
    // first entry's data. Within a header the data offset is at 4 and the stored size at 8.
    const uint32_t dataOffset = GOBBytes::Get(archive, secondHeader + 4);
    const uint32_t halfSize = GOBBytes::Get(archive, secondHeader + 8) / 2;
    // The size is halved along with the data, so the entry ends exactly where the archive does.
    // With the old size the directory check would refuse the whole archive at mounting, and
    // inflating would not be reached.
    GOBBytes::Put(archive, secondHeader + 8, halfSize);
    archive.resize(dataOffset + halfSize);
    WriteArchive("cut.gob", archive);

    Gob2ErrorLines errors;
    auto gob = MountOne(L"cut.gob");
    ASSERT_EQ(EntryCount(gob), 2u);
    FilePtr file;
    EXPECT_FALSE(gob->GetFile(file, L"cut.txt"));
    EXPECT_FALSE(file.GetBuffer());
    EXPECT_NE(errors.Seen().find("cut.txt does not inflate!"), std::string::npos) << errors.Seen();
    // The broken stream spoils its own entry alone; the other one is still served.
    ASSERT_TRUE(gob->GetFile(file, L"fine.txt"));
    EXPECT_EQ(gob2ContentsOf(file), "fine");
}

TEST_F(GOB2FileSystemTest, AnEntryThatInflatesBeyondTheLimitIsRefused)
{
    // 80 MiB of zeros, beyond the 64 MiB any file may inflate to; the archive records no size
    // for the inflated entry, so the limit is the one every file has.
    const std::string deflated = TestSupport::DeflatedZeros(80);
    const std::vector<uint8_t> stream(deflated.begin(), deflated.end());

    // The writer would deflate 80 MiB itself: the entry takes the stream as it stands, flagged.
    GOBWriter writer;
    writer.AddEntry("bomb.xml", stream, false);
    writer.AddEntry("fine.txt", std::string("fine"), true);
    std::vector<uint8_t> archive = writer.Build(2);
    const uint32_t firstHeader = 8;
    // Byte 12 of the header marks the entry as compressed. Without it the stream would be handed
    // out as it is, and nothing would be inflated.
    GOBBytes::Put(archive, firstHeader + 12, 1);
    WriteArchive("bomb.gob", archive);

    Gob2ErrorLines errors;
    auto gob = MountOne(L"bomb.gob");
    FilePtr file;
    EXPECT_FALSE(gob->GetFile(file, L"bomb.xml"));
    EXPECT_FALSE(file.GetBuffer());
    EXPECT_NE(
        errors.Seen().find("Engine::FilePtr::Decompress bomb.xml refused: it inflates to more than 67108864 bytes!"),
        std::string::npos)
        << errors.Seen();
    // Reaching the limit is told apart from a broken stream: the log has the message about the
    // size and not the one about inflating.
    EXPECT_EQ(errors.Seen().find("does not inflate"), std::string::npos) << errors.Seen();
    ASSERT_TRUE(gob->GetFile(file, L"fine.txt"));
    EXPECT_EQ(gob2ContentsOf(file), "fine");
}

TEST_F(GOB2FileSystemTest, AnEntryIncludingItselfUnderAnySpellingIsSkipped)
{
    // Wildcards and letter case name the entry actually opened: the circle is seen through them.
    GOBWriter writer;
    // Five includes name this very entry: by its own path, in capitals, with a doubled slash, and
    // twice with a wildcard, once behind leading separators. Comparing the text of the paths would
    // catch just the first.
    writer.AddEntry("levels\\loop.xml", std::string("<LOOP><XML_INCLUDE FILE=\"levels\\loop.xml\"/>"
                                                    "<XML_INCLUDE FILE=\"LEVELS\\LOOP.XML\"/>"
                                                    "<XML_INCLUDE FILE=\"levels//loop.xml\"/>"
                                                    "<XML_INCLUDE FILE=\"\\\\levels\\lo*.xml\"/>"
                                                    "<XML_INCLUDE FILE=\"levels\\*p.xml\"/><END/></LOOP>"));
    WriteArchive("loop.gob", writer.Build(2));
    MountOne(L"loop.gob");

    Engine::XML::Node node;
    ASSERT_TRUE(node.Load(FileEntry(L"levels\\loop.xml", nullptr), true));
    // END is the one child left. The skipped includes bring nothing in and do not stay behind as
    // elements.
    EXPECT_EQ(node.GetChildCount(std::wstring(), true), 1u);
    EXPECT_NE(node.GetChild(L"END", 0, true), nullptr);
}

// Eight threads read one entry each, fifty times over, through the same file system. File 0 is
// filled with a, file 7 with h, so bytes taken from a neighbour's entry show up as a wrong text.
TEST_F(GOB2FileSystemTest, EntriesOfOneArchiveReadFromSeveralThreads)
{
    GOBWriter writer;
    for (int i = 0; i < 8; ++i)
        writer.AddEntry("file" + std::to_string(i) + ".txt", std::string(4096, char('a' + i)));
    WriteArchive("threads.gob", writer.Build(2));
    auto gob = MountOne(L"threads.gob");

    std::vector<std::thread> readers;
    // Each thread counts in an element of its own, so the counters need no lock.
    std::vector<int> failures(8, 0);
    for (int i = 0; i < 8; ++i)
    {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference and outlives them, as they are joined below.
        readers.emplace_back([&, i] {
            for (int round = 0; round < 50; ++round)
            {
                FilePtr file;
                const std::wstring path = L"file" + std::to_wstring(i) + L".txt";
                if (!gob->GetFile(file, path) || gob2ContentsOf(file) != std::string(4096, char('a' + i)))
                    ++failures[i];
            }
        });
    }
    // The counters may be read only after the joins, and a thread destroyed without one would end
    // the program.
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}
