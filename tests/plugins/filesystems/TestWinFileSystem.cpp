/*
 * Mounts real temporary folders with WinFileSystem, opens, finds, saves and deletes files through
 * FilePtr, and then looks at the disk through TempFolder, past the file system under test. GetFile
 * binds a FilePtr to its file system, SetBuffer gives it new contents, and SetFile writes them to
 * a ".tmp" neighbour that then takes the target's place. Paths are relative to the mounted root,
 * use backslashes and are looked up without regard to case.
 */
#include "plugins/filesystems/WinFileSystem.h"

#include "engine/engine/core/Error.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/debug/Log.h"
#include "platform/win32/system/DebugOutput.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using Engine::FileEntry;
using Engine::FilePtr;
using Engine::FileSystemParams;
using Engine::FileSystemType;
using WinFS::WinFileSystem;

namespace
{
    // Opened files and found entries point back to their file system, and the tests compare those
    // pointers with the one given here.
    std::shared_ptr<WinFileSystem> mount(const std::wstring& root, bool readOnly = false)
    {
        return std::make_shared<WinFileSystem>(FileSystemParams(FileSystemType::NATIVE, 0, root, readOnly));
    }

    // A failed read comes back as a text that no test writes, so it shows up as a plain mismatch
    // in the comparison.
    std::string winContentsOf(FilePtr& file)
    {
        if (!file.ReadIn(true))
            return "<unreadable>";
        const auto& buffer = file.GetBuffer();
        return std::string(reinterpret_cast<const char*>(buffer->GetData()), buffer->GetSize());
    }

    std::shared_ptr<Engine::FileBuffer> bufferOf(const std::string& text)
    {
        return std::make_shared<Engine::FileBuffer>(reinterpret_cast<const uint8_t*>(text.data()),
                                                    static_cast<unsigned>(text.size()));
    }

    std::vector<std::wstring> winPathsOf(const std::vector<FileEntry>& entries)
    {
        std::vector<std::wstring> paths;
        for (const FileEntry& entry : entries)
            paths.push_back(entry.path);
        return paths;
    }

    // Error lines of verbosity L1 reach the debugger output while a test watches it.
    class WinErrorLines
    {
    public:
        WinErrorLines() : saved(Engine::Log::ReportingLevel(Engine::LogLevel::ERR))
        {
            // ReportingLevel gives a reference, so this changes the setting for the whole process
            // until the destructor puts the saved value back.
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = Engine::LogThreshold::L4;
            // The observer keeps a pointer to this object, so it has to be taken away before the
            // object goes. Texts are joined, so a message arriving in parts is still found.
            Platform::SetDebugOutputObserver([this](const std::string& text) { seen += text; });
        }
        ~WinErrorLines()
        {
            Platform::SetDebugOutputObserver({});
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = saved;
        }
        bool Saw(const std::string& text) const { return seen.find(text) != std::string::npos; }

    private:
        int saved;
        std::string seen;
    };
}

TEST(WinFileSystem, PathHelpers)
{
    struct Case
    {
        std::wstring path, normalized;
    };
    // A last part without a dot is taken for a folder and gets a closing separator, so
    // "data/levels" becomes "data\levels\". Leading and doubled separators go, the case stays, and
    // ".." is kept so that the file system can still see and refuse it.
    const Case normalized[] = {
        {L"data/levels//a.xml", L"data\\levels\\a.xml"},
        {L"data/levels", L"data\\levels\\"},
        {L"my.folder\\", L"my.folder\\"},
        {L"\\\\a.xml", L"a.xml"},
        {L"\\", L""},
        {L"", L""},
        {L"Data\\Levels\\One.XML", L"Data\\Levels\\One.XML"},
        // "." steps name the folder they stand in: every spelling of a file comes out the same.
        {L".\\a.xml", L"a.xml"},
        {L".\\.\\.//a.xml", L"a.xml"},
        {L"data\\.\\levels\\.\\", L"data\\levels\\"},
        {L"..\\a.xml", L"..\\a.xml"},
        {L"a.\\b.xml", L"a.\\b.xml"},
    };
    for (const Case& c : normalized)
        EXPECT_EQ(WinFileSystem::NormalizePath(c.path), c.normalized) << c.path;

    // A path of 800,000 separators is read in one pass (erasing them one at a time took
    // seconds); what is left is the name.
    EXPECT_EQ(WinFileSystem::NormalizePath(std::wstring(800000, L'\\') + L"a.xml"), L"a.xml");
    EXPECT_EQ(WinFileSystem::NormalizePath(std::wstring(800000, L'/')), L"");

    struct Parts
    {
        std::wstring path, folder, name;
    };
    // The last part counts as a file name only if it has a dot itself. In "a.b\c" the dot belongs
    // to an earlier part, so all of it is folder. The parts are cut out as they stand, without
    // turning slashes or adding a separator.
    const Parts parts[] = {
        {L"a\\b\\c.txt", L"a\\b\\", L"c.txt"}, {L"c.txt", L"", L"c.txt"},   {L"a\\b\\", L"a\\b\\", L""},
        {L"a/b/c.txt", L"a/b/", L"c.txt"},     {L"a.b\\c", L"a.b\\c", L""},
    };
    for (const Parts& p : parts)
    {
        EXPECT_EQ(WinFileSystem::FolderPart(p.path), p.folder) << p.path;
        EXPECT_EQ(WinFileSystem::FileNamePart(p.path), p.name) << p.path;
    }
}

TEST(WinFileSystem, RootIsTheFolderTheDescriptorNames)
{
    // The descriptor may name a file, whose name part is then dropped.
    EXPECT_EQ(mount(L"C:\\Games\\file.gob")->GetRoot(), L"C:\\Games\\");
    EXPECT_EQ(mount(L"saves")->GetRoot(), L"saves\\");
    EXPECT_EQ(mount(L"")->GetRoot(), L"");
    // An absolute folder stays absolute.
    EXPECT_EQ(mount(L"/var//games/mahjongg")->GetRoot(), L"\\var\\games\\mahjongg\\");
}

TEST(WinFileSystem, FindsFilesWhateverTheCaseAndSpellsThemAsOnDisk)
{
    TestSupport::TempFolder folder;
    folder.Write("levels/cat1/level_one.xml", "<LEVEL/>");
    auto fileSystem = mount(folder.Root());

    FilePtr file;
    ASSERT_TRUE(fileSystem->GetFile(file, L"LEVELS/Cat1\\LEVEL_ONE.XML"));
    // The name is spelled as on disk, but the folder stays as it was asked for, with its
    // separators normalized.
    EXPECT_EQ(file.GetFileName(), L"level_one.xml");
    EXPECT_EQ(file.GetFolder(), L"LEVELS\\Cat1\\");
    EXPECT_EQ(file.GetFileSystem(), fileSystem);
    EXPECT_EQ(winContentsOf(file), "<LEVEL/>");
    EXPECT_TRUE(fileSystem->Exists(L"levels\\CAT1\\level_one.xml"));
    EXPECT_FALSE(fileSystem->Exists(L"levels\\cat1\\level_two.xml"));

    FilePtr untouched;
    EXPECT_FALSE(fileSystem->GetFile(untouched, L"levels\\cat1\\missing.xml"));
    EXPECT_FALSE(untouched.IsAttached());
}

TEST(WinFileSystem, AFolderIsNoFileToOpen)
{
    TestSupport::TempFolder folder;
    folder.Write("levels/one.xml", "<LEVEL/>");
    folder.Write("archive.d/two.xml", "<LEVEL/>");
    auto fileSystem = mount(folder.Root());

    // "levels" already looks like a folder by the path rules, but "archive.d" has a dot and passes
    // for a file name, so only a look at the disk can tell what it is.
    for (const wchar_t* path : {L"levels", L"LEVELS\\", L"archive.d"})
    {
        FilePtr untouched;
        EXPECT_FALSE(fileSystem->GetFile(untouched, path)) << path;
        EXPECT_FALSE(untouched.IsAttached()) << path;
    }
}

TEST(WinFileSystem, FindFilesGivesPathsRelativeToTheRoot)
{
    TestSupport::TempFolder folder;
    folder.Write("sub/b.xml", "b");
    folder.Write("sub/A.xml", "a");
    folder.Write("sub/c.txt", "c");
    folder.Write("top.xml", "t");
    std::filesystem::create_directories(folder.Path() / "sub" / "Inner");
    auto fileSystem = mount(folder.Root());

    std::vector<FileEntry> found;
    EXPECT_TRUE(fileSystem->FindFiles(L"sub\\*.xml", found));
    // Results are added to the list, not put in place of it, so the check below sees the matches
    // of both calls. Folders keep the spelling of the pattern, names that of the disk.
    EXPECT_TRUE(fileSystem->FindFiles(L"SUB/*.XML", found));
    EXPECT_EQ(winPathsOf(found),
              (std::vector<std::wstring>{L"sub\\A.xml", L"sub\\b.xml", L"SUB\\A.xml", L"SUB\\b.xml"}));
    EXPECT_TRUE(
        std::all_of(found.begin(), found.end(), [&](const FileEntry& e) { return e.fileSystem == fileSystem; }));

    // Folders are found too, and come back marked as folders.
    found.clear();
    // "*.*" also finds "Inner", which has no dot, as Windows wildcards do. The closing separator
    // is the mark of a folder. Plain character order would put "Inner" before "b.xml".
    EXPECT_TRUE(fileSystem->FindFiles(L"sub\\*.*", found));
    EXPECT_EQ(winPathsOf(found),
              (std::vector<std::wstring>{L"sub\\A.xml", L"sub\\b.xml", L"sub\\c.txt", L"sub\\Inner\\"}));

    found.clear();
    EXPECT_FALSE(fileSystem->FindFiles(L"sub\\*.png", found));
    EXPECT_TRUE(found.empty());
}

TEST(WinFileSystem, TemporaryNamesSkipThoseInUse)
{
    TestSupport::TempFolder folder;
    // Numbers are tried from 0 upwards, and a name differing only in case counts as taken, so 0
    // and 1 are both passed over.
    folder.Write("tempfile_0.tmp", "");
    folder.Write("TEMPFILE_1.TMP", "");
    std::wstring name;
    EXPECT_TRUE(mount(folder.Root())->GetTempFileName(name));
    EXPECT_EQ(name, L"tempfile_2.tmp");
}

TEST(WinFileSystem, PathsThatLeaveTheFolderAreRefused)
{
    TestSupport::TempFolder outside;
    outside.Write("secret.txt", "secret");
    outside.Write("mounted/inside.txt", "inside");
    // The mount is one level below the secret file, so "..\secret.txt" names a file that really
    // exists. A refusal can then not be mistaken for a file that was not found.
    auto fileSystem = mount(outside.Root() + L"mounted\\");

    FilePtr file;
    EXPECT_FALSE(fileSystem->GetFile(file, L"..\\secret.txt"));
    EXPECT_FALSE(fileSystem->GetFile(file, L"sub/../../secret.txt"));
    EXPECT_FALSE(fileSystem->Exists(L"../secret.txt"));
    std::vector<FileEntry> found;
    EXPECT_FALSE(fileSystem->FindFiles(L"..\\*.txt", found));
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(fileSystem->GetFile(file, L"C:\\secret.txt"));
    // A leading separator means the root of the mounted folder, never the disk's.
    EXPECT_TRUE(fileSystem->GetFile(file, L"\\inside.txt"));
    EXPECT_EQ(winContentsOf(file), "inside");

    FilePtr escaping;
    // For saving, the target comes from the folder and the name, so the step upwards is put into
    // the folder.
    escaping.Set(L"secret.txt", L"..\\", 0, 0, true, L"", nullptr, nullptr);
    escaping.SetBuffer(bufferOf("overwritten"));
    EXPECT_FALSE(fileSystem->SetFile(escaping));
    EXPECT_EQ(outside.Read("secret.txt"), "secret");

    FilePtr deleting;
    // Here folder and name stay inside, and the step upwards is in the full path, which deleting
    // has to check as well.
    deleting.Set(L"secret.txt", L"", 0, 0, true, L"..\\secret.txt", fileSystem, nullptr);
    EXPECT_FALSE(fileSystem->DeleteFile(deleting));
    EXPECT_TRUE(outside.Exists("secret.txt"));
}

TEST(WinFileSystem, SavingCreatesFoldersAndRebindsItsOwnFile)
{
    TestSupport::TempFolder folder;
    folder.Write("Profiles/old.xml", "old");
    auto fileSystem = mount(folder.Root());

    FilePtr file;
    // Opened in another spelling than on disk; the save has to land in the existing
    // "Profiles/old.xml" and not make a second file next to it.
    ASSERT_TRUE(fileSystem->GetFile(file, L"profiles\\OLD.XML"));
    file.SetBuffer(bufferOf("new contents"));
    ASSERT_TRUE(fileSystem->SetFile(file));
    EXPECT_EQ(folder.Read("Profiles/old.xml"), "new contents");
    EXPECT_FALSE(folder.Exists("Profiles/old.xml.tmp"));
    EXPECT_FALSE(file.IsModified());
    // The target is replaced during the save, so the file has to hold a handle again afterwards.
    EXPECT_NE(file.GetLockedFile(), nullptr);

    // Detached, the file is found again below the root, which is not added twice.
    file.DropBuffer();
    file.DropHandle();
    EXPECT_EQ(winContentsOf(file), "new contents");

    FilePtr fresh;
    // This file belongs to no file system and neither of its two folders exists yet.
    fresh.Set(L"a.xml", L"deep/er\\", 0, 0, true, L"", nullptr, nullptr);
    fresh.SetBuffer(bufferOf("deep"));
    ASSERT_TRUE(fileSystem->SetFile(fresh));
    EXPECT_EQ(folder.Read("deep/er/a.xml"), "deep");
    // A file of another file system keeps its binding.
    EXPECT_EQ(fresh.GetFileSystem(), nullptr);
}

TEST(WinFileSystem, ATemporaryFileLeftByAnInterruptedSaveGoesWithTheNextSave)
{
    // A save killed after writing its temporary file leaves it behind, half written.
    for (const char* leftover : {"Profiles/old.xml.tmp", "Profiles/OLD.XML.tmp"})
    {
        SCOPED_TRACE(leftover);
        TestSupport::TempFolder folder;
        folder.Write("Profiles/old.xml", "old");
        // The second spelling differs from the name the save would use. On a disk that minds case
        // it would survive unless the leftover is looked up without regard to case.
        folder.Write(leftover, "half writ");
        auto fileSystem = mount(folder.Root());

        FilePtr file;
        ASSERT_TRUE(fileSystem->GetFile(file, L"profiles\\old.xml"));
        file.SetBuffer(bufferOf("new contents"));
        ASSERT_TRUE(fileSystem->SetFile(file));
        EXPECT_EQ(folder.Read("Profiles/old.xml"), "new contents");
        EXPECT_FALSE(folder.Exists(leftover));
    }
}

TEST(WinFileSystem, AFileFromElsewhereLandsUnderTheRootAndStaysBound)
{
    TestSupport::TempFolder source;
    TestSupport::TempFolder saves;
    source.Write("levels/one.xml", "level");
    auto from = mount(source.Root(), true);
    auto to = mount(saves.Root());

    FilePtr file;
    ASSERT_TRUE(from->GetFile(file, L"levels\\one.xml"));
    // SetFile writes what is in the buffer and does not fetch it from the source, so the contents
    // have to be read in first.
    ASSERT_TRUE(file.ReadIn(false));
    // The folder "levels\" is taken over relative to the new root, while the file stays bound to
    // where it came from.
    ASSERT_TRUE(to->SetFile(file));
    EXPECT_EQ(saves.Read("levels/one.xml"), "level");
    EXPECT_EQ(file.GetFileSystem(), from);
}

TEST(WinFileSystem, AFailedSaveLeavesTheOldFileAndIsNeverASuccess)
{
    TestSupport::TempFolder folder;
    folder.Write("config.cfg", "old settings");
    auto fileSystem = mount(folder.Root());

    FilePtr file;
    file.Set(L"config.cfg", L"", 0, 0, true, L"", nullptr, nullptr);
    file.SetBuffer(bufferOf("new settings"));

    // The new file can not be made: a folder stands where it would go.
    std::filesystem::create_directories(folder.Path() / "config.cfg.tmp");
    {
        // The block ends the watching, and with it the raised log level, right after the save it
        // is meant for.
        WinErrorLines errors;
        // Not being able to open the temporary file throws, where a failed replacement further
        // down gives false. Callers have to expect both.
        EXPECT_THROW(fileSystem->SetFile(file), Engine::error);
        EXPECT_TRUE(errors.Saw("WinFS::WinFileSystem::SetFile FOPEN_S"));
    }
    EXPECT_EQ(folder.Read("config.cfg"), "old settings");
    // The blocking folder has to go, or it would stand in the way of later saves to config.cfg.
    std::filesystem::remove(folder.Path() / "config.cfg.tmp");

    // Written completely but it can not replace the target: a folder of that name.
    std::filesystem::create_directories(folder.Path() / "settings.cfg");
    FilePtr blocked;
    blocked.Set(L"settings.cfg", L"", 0, 0, true, L"", nullptr, nullptr);
    blocked.SetBuffer(bufferOf("x"));
    {
        WinErrorLines errors;
        // Here the temporary file was written, so the failure also has to clear it away, as
        // checked below.
        EXPECT_FALSE(fileSystem->SetFile(blocked));
        EXPECT_TRUE(errors.Saw("not saved"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "settings.cfg"));
    EXPECT_FALSE(folder.Exists("settings.cfg.tmp"));

    // The folder of the target is a file.
    folder.Write("Profiles", "a file, not a folder");
    FilePtr profile;
    profile.Set(L"p.xml", L"Profiles\\", 0, 0, true, L"", nullptr, nullptr);
    profile.SetBuffer(bufferOf("profile"));
    // "Profiles" can not be made a folder while a file has that name. This throws as well, and the
    // file in the way keeps its contents.
    EXPECT_THROW(fileSystem->SetFile(profile), Engine::error);
    EXPECT_EQ(folder.Read("Profiles"), "a file, not a folder");

    FilePtr noContents;
    noContents.Set(L"empty.cfg", L"", 0, 0, true, L"", nullptr, nullptr);
    // Without a buffer there is nothing to write, so the answer is false and no exception.
    EXPECT_FALSE(fileSystem->SetFile(noContents));
}

TEST(WinFileSystem, DeletingReleasesTheFileFirst)
{
    TestSupport::TempFolder folder;
    folder.Write("Saves/slot.sav", "slot");
    auto fileSystem = mount(folder.Root());

    FilePtr file;
    ASSERT_TRUE(fileSystem->GetFile(file, L"saves\\SLOT.SAV"));
    // The file is still attached here, and Windows may refuse to delete a file that is held open,
    // so the file lets go of it as part of the deletion.
    EXPECT_TRUE(fileSystem->DeleteFile(file));
    EXPECT_FALSE(file.IsAttached());
    EXPECT_FALSE(folder.Exists("Saves/slot.sav"));
    // The folder stays, even though its last file is gone.
    EXPECT_TRUE(folder.Exists("Saves"));

    FilePtr missing;
    // Names the file deleted above, by hand, as GetFile would no longer find it. Deleting what is
    // not there gives false.
    missing.Set(L"slot.sav", L"Saves\\", 0, 0, true, L"Saves\\slot.sav", fileSystem, nullptr);
    EXPECT_FALSE(fileSystem->DeleteFile(missing));
}

TEST(WinFileSystem, ReadOnlyMountsAreNotWritable)
{
    EXPECT_TRUE(mount(L"", false)->IsWritable());
    auto readOnly = mount(L"", true);
    EXPECT_FALSE(readOnly->IsWritable());
    // Read-only is a switch on the mount and can be changed after it was made.
    readOnly->SetReadOnly(false);
    EXPECT_TRUE(readOnly->IsWritable());
    EXPECT_EQ(readOnly->GetName(), L"NATIVE");

    // The new file system is made from the parameters given here alone: priority 3 and root "x\y\"
    // come from them, not from the object that is asked.
    auto created = readOnly->CreateAll(FileSystemParams(FileSystemType::NATIVE, 3, L"x/y/", false));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created.front()->GetParams().priority, 3);
    EXPECT_EQ(std::static_pointer_cast<WinFileSystem>(created.front())->GetRoot(), L"x\\y\\");
}
