/*
 * Tests the FileSystems list of mounts: the order in which mounts are kept, how searching and
 * opening choose among them, and how registered types build new ones. A test declares a MountList
 * first, giving it a list of its own to fill, then adds in-memory mounts with add or real folders
 * with MountFolder. FindFiles returns entries, compared as text through describe, while GetFile
 * opens a single file whose contents contentsOf reads. Lower priority numbers are searched first,
 * and many expectations below follow from that.
 */
#include "engine/engine/io/FileSystems.h"

#include "engine/engine/io/FilePtr.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/FileApi.h"
#include "support/CountingFileSystem.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>

using Engine::FileEntry;
using Engine::FilePtr;
using Engine::FileSearchFlags;
using Engine::FileSystemParams;
using Engine::FileSystems;
using Engine::FileSystemType;

namespace
{
    // A file system of a few named files held in memory, of type OTHER, whose type makes two of
    // itself for a mount.
    class ListFileSystem : public TestSupport::CountingFileSystem
    {
    public:
        using CountingFileSystem::CountingFileSystem;

        // Just the priority is taken from the parameters, so the new file system holds no files.
        std::shared_ptr<IFileSystem> Create(const FileSystemParams& params) override
        {
            return std::make_shared<ListFileSystem>(params.priority);
        }

        std::vector<std::shared_ptr<IFileSystem>> CreateAll(const FileSystemParams& params) override
        {
            // Returning two lets a test tell Mount, which adds what CreateAll gives, from Create,
            // which builds one.
            return {Create(params), Create(params)};
        }
    };

    std::shared_ptr<ListFileSystem> add(int32_t priority, std::map<std::wstring, std::string> files)
    {
        auto fileSystem = std::make_shared<ListFileSystem>(priority, std::move(files));
        FileSystems::Add(fileSystem);
        return fileSystem;
    }

    // Each found entry as "path@priority".
    std::vector<std::wstring> describe(const std::vector<FileEntry>& entries)
    {
        std::vector<std::wstring> described;
        // The priority identifies the mount an entry came from, so tests give their mounts
        // distinct priorities where that matters. An entry must have a file system, as it is
        // dereferenced here.
        for (const FileEntry& entry : entries)
            described.push_back(entry.path + L"@" + std::to_wstring(entry.fileSystem->GetParams().priority));
        return described;
    }

    std::string contentsOf(FilePtr& file)
    {
        if (!file.ReadIn(true))
            return "<unreadable>";
        return std::string(reinterpret_cast<const char*>(file.GetBuffer()->GetData()), file.GetBuffer()->GetSize());
    }

    using DescribedFiles = std::vector<std::wstring>;
}

TEST(FileSystems, TheWorkingFolderIsMountedReadOnlyAndSearchedLast)
{
    TestSupport::MountList mounts;
    // Saved() holds the mounts that were in place before this test, here the working folder alone.
    // The live list is empty until something is added.
    ASSERT_EQ(mounts.Saved().size(), 1u);
    const auto& workingFolder = mounts.Saved().front();
    EXPECT_EQ(workingFolder->GetParams().priority, INT32_MAX);
    EXPECT_TRUE(workingFolder->IsReadOnly());
    EXPECT_EQ(std::static_pointer_cast<WinFS::WinFileSystem>(workingFolder)->GetRoot(), L"");

    FileSystems::Add(workingFolder);
    // The working folder is the one mount in the list and is read-only, so there is nothing to
    // write to.
    EXPECT_EQ(FileSystems::GetWritable(), nullptr);
    auto first = add(5, {});
    auto second = add(5, {});
    auto front = add(-1, {});
    // Mounts with equal priority keep the order they were added in, so first stays ahead of
    // second. A priority of -1 goes to the front although it was added last.
    EXPECT_EQ(FileSystems::Get(), (FileSystems::List{front, first, second, workingFolder}));
    // Removal goes by the mount itself, not its priority: second also has priority 5 and stays.
    FileSystems::Remove(first);
    EXPECT_EQ(FileSystems::Get(), (FileSystems::List{front, second, workingFolder}));
}

TEST(FileSystems, TheFirstWritableMountTakesWrites)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder readOnly, writable;
    // The read-only folder comes earlier in the list, 0 before 10, and still has to be passed
    // over.
    TestSupport::MountList::MountFolder(readOnly.Root(), 0, true);
    auto target = TestSupport::MountList::MountFolder(writable.Root(), 10, false);
    EXPECT_EQ(FileSystems::GetWritable(), target);
}

TEST(FileSystems, AlternativesComeInOrderAndEachInPriorityOrder)
{
    TestSupport::MountList mounts;
    add(2, {{L"a.xml", "2a"}, {L"b.xml", "2b"}});
    add(1, {{L"b.xml", "1b"}});

    // The order of alternatives outranks priority: both b.xml entries come first, from mount 1 and
    // then 2, and a.xml follows from mount 2.
    EXPECT_EQ(describe(FileSystems::FindFiles(L"b.xml|a.xml", 0)),
              (DescribedFiles{L"b.xml@1", L"b.xml@2", L"a.xml@2"}));
    // Empty alternatives between or around the bars are skipped, and an entirely empty path finds
    // nothing.
    EXPECT_EQ(describe(FileSystems::FindFiles(L"||a.xml|", 0)), (DescribedFiles{L"a.xml@2"}));
    EXPECT_TRUE(FileSystems::FindFiles(L"", 0).empty());

    // The first alternative that exists anywhere is opened, whatever the priorities say.
    FilePtr file;
    ASSERT_TRUE(FileSystems::GetFile(file, L"missing.xml|a.xml|b.xml"));
    EXPECT_EQ(contentsOf(file), "2a");
    // Both mounts have b.xml, so here priority decides, and 1 comes before 2.
    ASSERT_TRUE(FileSystems::GetFile(file, L"b.xml"));
    EXPECT_EQ(contentsOf(file), "1b");
}

TEST(FileSystems, OpeningAsksNoMountPastTheFirstThatHasTheFileUnlessTheFlagsSort)
{
    TestSupport::MountList mounts;
    auto first = add(1, {{L"a.xml", "1a"}});
    auto second = add(2, {{L"a.xml", "2a"}, {L"b.xml", "2b"}});

    FilePtr file;
    ASSERT_TRUE(FileSystems::GetFile(file, L"a.xml"));
    EXPECT_EQ(contentsOf(file), "1a");
    // The first mount already had a.xml, so the second was not searched.
    EXPECT_EQ(second->searches, 0);
    // The first mount has a.xml, but b.xml is named earlier, so the search must go on to the
    // second mount for it before a.xml is considered.
    ASSERT_TRUE(FileSystems::GetFile(file, L"b.xml|a.xml"));
    EXPECT_EQ(contentsOf(file), "2b");

    // Sorted, every mount has its say.
    ASSERT_TRUE(FileSystems::GetFile(file, L"a.xml", FileSearchFlags::SORT_BY_PRIORITY_REV));
    EXPECT_EQ(contentsOf(file), "2a");
}

TEST(FileSystems, SearchResultsSortAndThinOutAsTheFlagsSay)
{
    TestSupport::MountList mounts;
    // Two mounts share priority 1 and between them cover a, b and c. The mount with priority 3
    // repeats a and b, which gives the duplicates something to lose.
    add(3, {{L"b.xml", ""}, {L"a.xml", ""}});
    add(1, {{L"b.xml", ""}, {L"c.xml", ""}});
    add(1, {{L"a.xml", ""}});

    struct Case
    {
        int flags;
        DescribedFiles expected;
    };
    // DEFAULT orders by name and keeps one entry per name, the one with the lower priority number,
    // so the @3 entries drop out. SORT_BY_NAME keeps both and puts @1 ahead of @3. In the last
    // case the reversed priority comes first, so the duplicates that survive are the @3 ones, and
    // c.xml remains as the one name that mount lacks.
    const Case cases[] = {
        {FileSearchFlags::DEFAULT, {L"a.xml@1", L"b.xml@1", L"c.xml@1"}},
        {FileSearchFlags::SORT_BY_NAME, {L"a.xml@1", L"a.xml@3", L"b.xml@1", L"b.xml@3", L"c.xml@1"}},
        {FileSearchFlags::SORT_BY_NAME_REV | FileSearchFlags::SORT_BY_PRIORITY_REV,
         {L"c.xml@1", L"b.xml@3", L"b.xml@1", L"a.xml@3", L"a.xml@1"}},
        // Priority alone: equal priorities come in descending path order.
        {FileSearchFlags::SORT_BY_PRIORITY, {L"c.xml@1", L"b.xml@1", L"a.xml@1", L"b.xml@3", L"a.xml@3"}},
        // Duplicates alone: the whole result in descending path order first.
        {FileSearchFlags::REMOVE_DUPLICATE_NAME, {L"c.xml@1", L"b.xml@1", L"a.xml@1"}},
        {FileSearchFlags::SORT_BY_PRIORITY_REV | FileSearchFlags::REMOVE_DUPLICATE_NAME,
         {L"b.xml@3", L"a.xml@3", L"c.xml@1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(FileSystems::FindFiles(L"*.xml", c.flags)), c.expected) << c.flags;
}

TEST(FileSystems, MountsAreSearchedInPriorityOrder)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder low, high;
    // The two folders spell the same path differently, and the request uses a third spelling, so
    // matching must ignore case in folder and file names alike.
    low.Write("Textures/tile.png", "low");
    high.Write("textures/TILE.png", "high");
    TestSupport::MountList::MountFolder(low.Root(), 20, true);
    auto preferred = TestSupport::MountList::MountFolder(high.Root(), 10, true);

    FilePtr file;
    ASSERT_TRUE(FileSystems::GetFile(file, L"TEXTURES\\Tile.PNG"));
    EXPECT_EQ(file.GetFileSystem(), preferred);
    EXPECT_EQ(contentsOf(file), "high");

    FilePtr untouched;
    // The buffer serves as a marker: a failed GetFile must leave the caller's FilePtr as it was.
    untouched.SetBuffer(std::make_shared<Engine::FileBuffer>(1u));
    EXPECT_FALSE(FileSystems::GetFile(untouched, L"textures\\missing.png"));
    EXPECT_NE(untouched.GetBuffer(), nullptr);
}

// A plain path is opened without a search first, and must come out as the search would have it:
// the same mount, the same one of several spellings, the name as the disk spells it, and a
// file that is there but does not open is no reason to take another mount's.
TEST(FileSystems, OpeningAPlainPathTakesTheFileASearchGivesFirst)
{
    TestSupport::MountList mounts;
    TestSupport::TempFolder first, second;
    first.Write("Data/Two.xml", "first two");
    // These two names differ in case alone, so the test needs a disk that keeps them apart. On one
    // that ignores case, the second write would replace the first.
    first.Write("Data/three.XML", "first three upper");
    first.Write("Data/three.xml", "first three lower");
    // This is a folder with the name of a file. It hides the real four.xml in the second mount, as
    // the first match settles which mount is used.
    std::filesystem::create_directories(first.Path() / "Data/four.xml");
    second.Write("data/one.xml", "second one");
    second.Write("data/two.xml", "second two");
    second.Write("data/four.xml", "second four");
    TestSupport::MountList::MountFolder(first.Root(), 10, true);
    TestSupport::MountList::MountFolder(second.Root(), 20, true);

    struct Case
    {
        const wchar_t* path;
        const char* contents;
        const wchar_t* storedPath;
    };
    // THREE.xml matches neither spelling exactly and gives three.XML, while an exact spelling
    // gives that very file. In the stored path the folder part stays as it was asked for, with
    // slashes turned into backslashes, and the file name takes the spelling on disk: DATA\ONE.XML
    // becomes DATA\one.xml.
    const Case cases[] = {
        {L"DATA\\ONE.XML", "second one", L"DATA\\one.xml"},
        {L"data/two.XML", "first two", L"data\\Two.xml"},
        {L"Data\\THREE.xml", "first three upper", L"Data\\three.XML"},
        {L"Data\\three.xml", "first three lower", L"Data\\three.xml"},
        // A folder of the name in the first mount: found there, and it does not open.
        {L"data\\four.xml", nullptr, nullptr},
        {L"data\\five.xml", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        FilePtr file;
        const bool opened = FileSystems::GetFile(file, c.path);
        // With flags 0 the results stay in search order, so the front entry is the one that
        // opening has to agree with.
        const std::vector<FileEntry> searched = FileSystems::FindFiles(c.path, 0);
        // Null contents mark the paths that must not open.
        if (!c.contents)
        {
            EXPECT_FALSE(opened);
            continue;
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(contentsOf(file), c.contents);
        EXPECT_EQ(file.GetPath(), c.storedPath);
        ASSERT_FALSE(searched.empty());
        EXPECT_EQ(file.GetPath(), searched.front().path);
        EXPECT_EQ(file.GetFileSystem(), searched.front().fileSystem);
    }
}

TEST(FileSystems, TypesAreRegisteredOnceAndBuildTheirFileSystems)
{
    TestSupport::MountList mounts;
    auto prototype = std::make_shared<ListFileSystem>(0);
    ASSERT_TRUE(FileSystems::RegisterType(prototype));
    // One prototype is kept per type. A second of the same type is refused and does not replace
    // the first.
    EXPECT_FALSE(FileSystems::RegisterType(std::make_shared<ListFileSystem>(0)));
    EXPECT_EQ(FileSystems::GetTypes().at(FileSystemType::OTHER), prototype);

    const FileSystemParams params(FileSystemType::OTHER, 7, L"", false);
    auto created = FileSystems::Create(params);
    ASSERT_NE(created, nullptr);
    // A created file system must be able to hand out the shared pointer that owns it.
    EXPECT_EQ(created->GetSelf(), created);
    FileSystems::Mount(params);
    // The count is two because CreateAll returned two. The one made by Create above was not
    // mounted, or there would be three.
    EXPECT_EQ(FileSystems::Get().size(), 2u);

    // Unregistering needs the type to be registered, so the second call fails. Mounts already
    // built from the type stay in the list, as the final count shows.
    EXPECT_TRUE(FileSystems::UnregisterType(prototype));
    EXPECT_FALSE(FileSystems::UnregisterType(prototype));
    EXPECT_EQ(FileSystems::Create(params), nullptr);
    EXPECT_TRUE(FileSystems::CreateAll(params).empty());
    // A mount that cannot be built and a null file system both leave the list unchanged.
    FileSystems::Mount(FileSystemParams(FileSystemType::ZIP, 0, L"x.zip", false));
    FileSystems::Add(nullptr);
    EXPECT_EQ(FileSystems::Get().size(), 2u);
}

TEST(FileSystemParams, ReadFromXml)
{
    Engine::XML::Node node(L"FILE_SYSTEM");
    node.AddAttribute(Engine::XML::Attribute(L"TYPE", L"GOB"));
    node.AddAttribute(Engine::XML::Attribute(L"PRIORITY", L"-3"));
    node.AddAttribute(Engine::XML::Attribute(L"FOLDER_FILE", L"mahjong*.gob"));
    node.AddAttribute(Engine::XML::Attribute(L"READONLY", L"1"));
    const FileSystemParams params(node);
    EXPECT_EQ(params.type, FileSystemType::GOB);
    EXPECT_EQ(params.priority, -3);
    EXPECT_EQ(params.folderFile, L"mahjong*.gob");
    EXPECT_TRUE(params.readOnly);

    Engine::XML::Node numbered(L"FILE_SYSTEM");
    // TYPE may be given as a number as well as a name; 1 reads as GOB.
    numbered.AddAttribute(Engine::XML::Attribute(L"TYPE", L"1"));
    EXPECT_EQ(FileSystemParams(numbered).type, FileSystemType::GOB);
    // A node without attributes gives a writable NATIVE file system of priority 0.
    const FileSystemParams defaults{Engine::XML::Node(L"FILE_SYSTEM")};
    EXPECT_EQ(defaults.type, FileSystemType::NATIVE);
    EXPECT_EQ(defaults.priority, 0);
    EXPECT_FALSE(defaults.readOnly);
}
