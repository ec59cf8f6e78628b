/*
 * Drives the Win32 file calls, _wfopen_s and _wcserror_s among them, mostly on real files below a
 * temporary folder. The tests create files under one spelling and then find, open, move or delete
 * them under another, with either kind of slash. They compare the return value as well as what is
 * on disk afterwards, read through TempFolder or std::filesystem. The table of
 * NamesMatchLikeTheWindowsSearch needs no disk and fixes the wildcard rules that the search tests
 * then show on folders.
 */
#include "platform/win32/system/FileApi.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace
{
    // Keeps the names in the order the search yields them, without sorting, so comparing whole
    // vectors also fixes that order: by name regardless of case, as in notes.txt, one.xml,
    // Sub.dir, Two.XML. A pattern without a match and a missing folder both give an empty vector.
    std::vector<std::wstring> search(const std::wstring& pattern)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW data;
        HANDLE handle = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
        if (handle == INVALID_HANDLE_VALUE)
            return names;
        // The first call has already filled data with a match, so that name must be taken before
        // FindNextFileW overwrites it.
        do
        {
            names.emplace_back(data.cFileName);
        } while (FindNextFileW(handle, &data));
        EXPECT_TRUE(FindClose(handle));
        return names;
    }
}

TEST(FileApi, NamesMatchLikeTheWindowsSearch)
{
    struct Case
    {
        const wchar_t* pattern;
        const wchar_t* name;
        bool matches;
    };
    // A '?' may stand for one character or, before the dot, for none: level?.xml takes level1.xml
    // and level.xml but not level12.xml. A closing "." or ".*" may match nothing, so "config." and
    // "config.*" both take config, while "config." refuses config.cfg.
    const Case cases[] = {
        {L"*", L"anything.txt", true},
        {L"*.*", L"README", true},
        {L"*.xml", L"LEVEL.XML", true},
        {L"*.xml", L"level.xml.bak", false},
        {L"level?.xml", L"level1.xml", true},
        {L"level?.xml", L"level.xml", true},
        {L"level?.xml", L"level12.xml", false},
        {L"lev*l.x?l", L"Level.XML", true},
        {L"mahjong*.gob", L"mahjong_data.gob", true},
        {L"mahjong*.gob", L"other.gob", false},
        {L"config.*", L"config", true},
        {L"config.", L"config", true},
        {L"config.", L"config.cfg", false},
        {L"\u00e4rger.txt", L"\u00c4RGER.TXT", true},
        {L"a.txt", L"b.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::MatchFileName(c.pattern, c.name), c.matches) << c.pattern << L" / " << c.name;
}

TEST(FileApi, SearchFindsNamesWhateverTheirCaseAndReportsTheDiskSpelling)
{
    TestSupport::TempFolder folder;
    folder.Write("Data/Levels/one.xml", "1");
    folder.Write("Data/Levels/Two.XML", "2");
    folder.Write("Data/Levels/notes.txt", "n");
    // A folder whose name has a dot like a file's, to show that the search lists it among the
    // files.
    std::filesystem::create_directories(folder.Path() / "Data/Levels/Sub.dir");

    const std::wstring root = folder.Root();
    EXPECT_EQ(search(root + L"DATA\\levels\\ONE.xml"), std::vector<std::wstring>{L"one.xml"});
    EXPECT_EQ(search(root + L"data/LEVELS/*.xml"), (std::vector<std::wstring>{L"one.xml", L"Two.XML"}));
    // Folders are reported too, and "." and ".." never.
    EXPECT_EQ(search(root + L"data\\levels\\*"),
              (std::vector<std::wstring>{L"notes.txt", L"one.xml", L"Sub.dir", L"Two.XML"}));
    // After the last separator there is no name left to look for, so the folder's content is not
    // listed.
    EXPECT_TRUE(search(root + L"data\\levels\\").empty());
    EXPECT_TRUE(search(root + L"data\\missing\\*.xml").empty());
    EXPECT_TRUE(search(root + L"data\\levels\\three.xml").empty());
}

// A folder's names against patterns that fix how a name starts: letter case, a trailing "." or
// ".*" that may match nothing, and letters beyond ASCII all decide as the name matching does.
TEST(FileApi, SearchByTheStartOfANameTakesEveryNameThatMatches)
{
    TestSupport::TempFolder folder;
    // The bytes C3 A4 and C3 84 are the UTF-8 forms of U+00E4 and U+00C4, the two cases of one
    // letter that the patterns below use.
    for (const char* name : {"story.str", "Story_b.STR", "stories", "config", "config.cfg", "\xc3\xa4rger.txt",
                             "\xc3\x84rgerlich.txt", "other.str"})
        folder.Write(std::string("Data/") + name, "x");
    std::filesystem::create_directories(folder.Path() / "Data/Story_dir.str");
    struct Case
    {
        const wchar_t* pattern;
        std::vector<std::wstring> found;
    };
    // The near misses matter as much as the hits: "stories" shares only "stor" with STORY*,
    // Story_b.STR has two characters where story?.str allows one, and storz* leaves the names
    // beside it in sort order alone.
    const Case cases[] = {
        {L"STORY*.str", {L"story.str", L"Story_b.STR", L"Story_dir.str"}},
        {L"story?.str", {L"story.str"}},
        {L"CONFIG.", {L"config"}},
        {L"config.*", {L"config", L"config.cfg"}},
        {L"\u00c4r*.TXT", {L"\u00e4rger.txt", L"\u00c4rgerlich.txt"}},
        {L"\u00e4rger.*", {L"\u00e4rger.txt"}},
        {L"storz*", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(search(folder.Root() + L"data\\" + c.pattern), c.found) << c.pattern;
    // A folder's name is found in any case too, beyond ASCII as well.
    folder.Write("Data/\xc3\x84pfel/x.txt", "x");
    EXPECT_EQ(search(folder.Root() + L"DATA\\\u00e4PFEL\\X.TXT"), std::vector<std::wstring>{L"x.txt"});
    // The folder name is one letter short here; a shared beginning is not enough for a folder on
    // the way.
    EXPECT_TRUE(search(folder.Root() + L"data\\\u00e4PFE\\x.txt").empty());
}

// A folder whose listing was kept answers a missing name without reading it again; a name added
// later is still found in every spelling, even when the folder's time is put back as it was (a
// change in the tick of the last one leaves that time unchanged).
TEST(FileApi, NamesAddedToAFolderAreFoundAfterItsListingWasKept)
{
    TestSupport::TempFolder folder;
    folder.Write("Old/kept.txt", "k");
    const std::filesystem::path old = folder.Path() / "Old";
    // An hour back, so that the folder counts as settled; the end of this test covers a folder
    // that has only just changed.
    const auto settled = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Must come after the write, because adding a file moves the folder's own time.
    std::filesystem::last_write_time(old, settled);
    const std::wstring root = folder.Root() + L"old\\";

    EXPECT_TRUE(search(root + L"NEW.TXT").empty());
    std::FILE* file = nullptr;
    // A failed open is a lookup as well, and its "not there" must not outlive the file written
    // below as other.TXT.
    EXPECT_EQ(_wfopen_s(&file, (root + L"Other.txt").c_str(), L"rb"), ENOENT);
    EXPECT_EQ(search(root + L"KEPT.TXT"), std::vector<std::wstring>{L"kept.txt"});

    folder.Write("Old/New.txt", "n");
    EXPECT_EQ(search(root + L"new.TXT"), std::vector<std::wstring>{L"New.txt"});
    // In a later tick than the time put back first, so that the folder's change time moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    folder.Write("Old/other.TXT", "o");
    // Puts back the modification time the folder had when it was first searched, so that time
    // alone cannot give away the new name.
    std::filesystem::last_write_time(old, settled);
    ASSERT_EQ(_wfopen_s(&file, (root + L"OTHER.txt").c_str(), L"rb"), 0);
    std::fclose(file);
    EXPECT_EQ(search(root + L"Other.Txt"), std::vector<std::wstring>{L"other.TXT"});

    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::filesystem::remove(old / "New.txt");
    std::filesystem::last_write_time(old, settled);
    // The reverse case: a removed name must vanish although the modification time is the old one
    // again.
    EXPECT_TRUE(search(root + L"new.txt").empty());

    // A folder changed just now is read again each time: a name added in the same step of its
    // clock leaves its time as it was.
    folder.Write("Fresh/a.txt", "a");
    EXPECT_TRUE(search(folder.Root() + L"fresh\\B.txt").empty());
    folder.Write("Fresh/b.txt", "b");
    EXPECT_EQ(search(folder.Root() + L"fresh\\B.txt"), std::vector<std::wstring>{L"b.txt"});
}

TEST(FileApi, OpeningResolvesCaseAndRefusesFolders)
{
    TestSupport::TempFolder folder;
    folder.Write("Saves/Config.cfg", "old");

    std::FILE* file = nullptr;
    ASSERT_EQ(_wfopen_s(&file, (folder.Root() + L"saves\\CONFIG.CFG").c_str(), L"rb"), 0);
    char text[4] = {};
    // Reads three bytes into four zeroed ones, which leaves the closing zero that EXPECT_STREQ
    // needs.
    EXPECT_EQ(std::fread(text, 1, 3, file), 3u);
    std::fclose(file);
    EXPECT_STREQ(text, "old");

    // Writing through another spelling replaces the existing file instead of adding a second one.
    ASSERT_EQ(_wfopen_s(&file, (folder.Root() + L"SAVES/config.CFG").c_str(), L"wb+"), 0);
    std::fputs("new", file);
    std::fclose(file);
    EXPECT_EQ(folder.Read("Saves/Config.cfg"), "new");
    // One entry in the folder proves that no second file with another spelling was added.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path() / "Saves"), {}), 1);

    // On Linux, fopen with "rb" can open a folder and fail only when reading, so the refusal has
    // to happen at the open.
    EXPECT_EQ(_wfopen_s(&file, (folder.Root() + L"saves").c_str(), L"rb"), EISDIR);
    // The variable still held the stream closed above; null shows that a failed open clears it.
    EXPECT_EQ(file, nullptr);
    EXPECT_NE(_wfopen_s(&file, (folder.Root() + L"nowhere\\x.txt").c_str(), L"rb"), 0);
}

TEST(FileApi, FoldersAreCreatedOnceAndNeverDeletedAsFiles)
{
    TestSupport::TempFolder folder;
    EXPECT_TRUE(CreateDirectoryW((folder.Root() + L"Profiles").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW((folder.Root() + L"PROFILES").c_str(), nullptr));
    // The parent folder a does not exist, and the call creates only the last part of a path.
    EXPECT_FALSE(CreateDirectoryW((folder.Root() + L"a\\b").c_str(), nullptr));
    // The folder is empty at this point, so it is refused for being a folder and not for its
    // content.
    EXPECT_FALSE(DeleteFileW((folder.Root() + L"profiles").c_str()));
    EXPECT_TRUE(folder.Exists("Profiles"));

    folder.Write("Profiles/p.xml", "p");
    EXPECT_TRUE(DeleteFileW((folder.Root() + L"PROFILES\\P.XML").c_str()));
    EXPECT_FALSE(folder.Exists("Profiles/p.xml"));
    EXPECT_FALSE(DeleteFileW((folder.Root() + L"profiles\\p.xml").c_str()));
}

TEST(FileApi, MovingReplacesFilesOnlyWhenAskedAndNeverFolders)
{
    TestSupport::TempFolder folder;
    folder.Write("new.tmp", "new");
    folder.Write("target.cfg", "old");
    std::filesystem::create_directories(folder.Path() / "folder.cfg");

    const std::wstring root = folder.Root();
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    EXPECT_FALSE(MoveFileExW((root + L"new.tmp").c_str(), (root + L"target.cfg").c_str(), 0));
    EXPECT_FALSE(MoveFileExW((root + L"new.tmp").c_str(), (root + L"folder.cfg").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(folder.Read("target.cfg"), "old");
    // Both names are in another case than on disk. The target keeps its disk spelling, which is
    // why the Read below still finds target.cfg.
    EXPECT_TRUE(MoveFileExW((root + L"NEW.tmp").c_str(), (root + L"TARGET.cfg").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(folder.Read("target.cfg"), "new");
    EXPECT_FALSE(folder.Exists("new.tmp"));
}

TEST(FileApi, ErrorMessagesAreCut)
{
    wchar_t buffer[8];
    // Eight units hold "No such", seven characters of "No such file or directory", and the closing
    // zero; the cut still counts as success.
    EXPECT_EQ(_wcserror_s(buffer, 8, ENOENT), 0);
    EXPECT_EQ(std::wstring(buffer), L"No such");
}
