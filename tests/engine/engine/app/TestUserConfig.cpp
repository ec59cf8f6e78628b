/*
 * Checks how the user configuration is split into sections, each read and saved by an owner
 * through a pair of callbacks. A mask of ConfigFilePart bits picks the sections: Read hands
 * matching nodes to their owners, Build collects the owners' attributes into a CONFIG node, and
 * Save writes such a configuration to a given file system. The order DISPLAY, INPUT, SOUND,
 * LANGUAGE holds whatever order the owners or the file use. The Owners helper records its calls,
 * and the file tests run on two temporary folders to see where bytes end up.
 */
#include "engine/engine/app/UserConfig.h"

#include "engine/engine/io/FileSystems.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "support/XMLShape.h"

#include <gtest/gtest.h>

#include <filesystem>

using Engine::ConfigFilePart;
using Engine::ConfigSection;
using Engine::UserConfig;
using Engine::XML::Attribute;
using Engine::XML::Node;
using TestSupport::Shape;

namespace
{
    // Four owners that write one attribute each and record what they were given to read.
    class Owners
    {
    public:
        // Listed out of file order on purpose: the file order is the configuration's own.
        std::vector<ConfigSection> Sections()
        {
            return {section(ConfigFilePart::LANGUAGE, L"ACTIVE_LANGUAGE", L"de"),
                    section(ConfigFilePart::SOUND, L"SOUND_VOLUME", L"0.5"),
                    section(ConfigFilePart::DISPLAY, L"TITLE", L"t"),
                    section(ConfigFilePart::INPUT, L"DBL_CLICK_TIME", L"250")};
        }

        std::vector<std::wstring> read;
        std::vector<std::wstring> saved;

    private:
        // Builds the callbacks for one part. They hold a pointer to this Owners object, so it has
        // to outlive the sections and stay where it is; name, key and value are copied because
        // they are gone once this method returns.
        ConfigSection section(ConfigFilePart::Enumeration part, const std::wstring& key, const std::wstring& value)
        {
            const std::wstring name = ConfigFilePart::ToString(part);
            return {part,
                    [this, name, key](const Node& node) {
                        std::wstring text;
                        node.GetAttributeValue(text, key);
                        read.push_back(name + L"=" + text);
                    },
                    [this, name, key, value](Node& node) {
                        node.AddAttribute(Attribute(key, value));
                        saved.push_back(name);
                    }};
        }
    };

    // Decodes a saved UTF-16 file. It skips the two bytes of the byte order mark and joins each
    // pair low byte first, so 3C 00 becomes "<". The casts to unsigned char keep bytes from 80
    // upwards from being sign-extended into the high half. An empty file gives an empty text, and
    // an odd last byte is ignored.
    std::wstring fileText(const TestSupport::TempFolder& folder, const std::string& name)
    {
        const std::string bytes = folder.Read(name);
        std::wstring text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return text;
    }
}

TEST(UserConfig, PartNamesBecomeMasks)
{
    // The bits are DISPLAY 1, INPUT 2, SOUND 4 and LANGUAGE 8, while ALL is 0xFF and thus more
    // than their sum. "!" removes a bit: 0xFF without 8 is 0xF7. 255 is kept as it is because ALL
    // has that value.
    const std::vector<std::pair<std::wstring, int32_t>> cases = {
        {L"ALL", 0xFF},
        {L"ALL !LANGUAGE", 0xF7},
        {L"ALL !SOUND", 0xFB},
        {L"DISPLAY INPUT", 3},
        {L"  SOUND   INPUT ", 6},
        {L"", 0},
        // 15 is no value of the parts; the name that sorts last (SOUND) stands for it.
        {L"15", 4},
        {L"255", 0xFF},
    };
    for (const auto& [text, mask] : cases)
        EXPECT_EQ(Engine::FlagsFromString<ConfigFilePart>(text), mask) << text.size();
}

TEST(UserConfig, ReadHandsOnlyTheWantedSectionsToTheirOwnersInFileOrder)
{
    // The root's name does not matter to Read. The sections stand in neither the owners' order nor
    // the configuration's, and INPUT appears twice: only the first one, 300, is handed on.
    Node root(L"ANY_ROOT");
    root.AddChild(Node(L"LANGUAGE")).AddAttribute(Attribute(L"ACTIVE_LANGUAGE", L"fr"));
    root.AddChild(Node(L"SOUND")).AddAttribute(Attribute(L"SOUND_VOLUME", L"1"));
    root.AddChild(Node(L"INPUT")).AddAttribute(Attribute(L"DBL_CLICK_TIME", L"300"));
    root.AddChild(Node(L"INPUT")).AddAttribute(Attribute(L"DBL_CLICK_TIME", L"999"));

    Owners owners;
    UserConfig::Read(root, Engine::FlagsFromString<ConfigFilePart>(L"SOUND INPUT"), owners.Sections());
    EXPECT_EQ(owners.read, (std::vector<std::wstring>{L"INPUT=300", L"SOUND=1"}));

    Owners all;
    // No DISPLAY node exists, so that owner is not called even though ALL asks for it.
    UserConfig::Read(root, ConfigFilePart::ALL, all.Sections());
    EXPECT_EQ(all.read, (std::vector<std::wstring>{L"INPUT=300", L"SOUND=1", L"LANGUAGE=fr"}));
}

TEST(UserConfig, BuildAppendsWantedSectionsButLetsEveryOwnerSave)
{
    Owners owners;
    // The mask is 8 | 1, yet all four save callbacks run; what the unwanted owners write just does
    // not reach the result. A save callback must therefore expect calls for sections nobody
    // stores.
    const Node config = UserConfig::Build(ConfigFilePart::LANGUAGE | ConfigFilePart::DISPLAY, owners.Sections());
    EXPECT_EQ(Shape(config), L"CONFIG[DISPLAY[TITLE=t;]LANGUAGE[ACTIVE_LANGUAGE=de;]]");
    EXPECT_EQ(owners.saved, (std::vector<std::wstring>{L"DISPLAY", L"INPUT", L"SOUND", L"LANGUAGE"}));
}

// Sets up a save folder and a second writable one, both mounted. Members are initialised in the
// order they are declared, so the folders must stand before the file systems that mount them.
class UserConfigFiles : public ::testing::Test
{
protected:
    TestSupport::MountList mounts;
    TestSupport::TempFolder saveFolder;
    TestSupport::TempFolder otherFolder;
    // Mounted with the lowest possible priority, against 0 for the other one, so a save that
    // picked its target by priority could be told apart from one that uses the file system it was
    // given.
    std::shared_ptr<Engine::IFileSystem> saveFileSystem =
        TestSupport::MountList::MountFolder(saveFolder.Root(), INT32_MIN, false);
    // Another writable file system that nothing of the configuration may reach.
    std::shared_ptr<Engine::IFileSystem> other = TestSupport::MountList::MountFolder(otherFolder.Root(), 0, false);
    Owners owners;

    bool nothingWritten() const
    {
        return std::filesystem::is_empty(saveFolder.Path()) && std::filesystem::is_empty(otherFolder.Path());
    }
};

TEST_F(UserConfigFiles, WritesUtf16WithTheRootConfigIntoTheSaveFolder)
{
    // ASSERT stops the test here, as the checks below read the file this call writes.
    ASSERT_TRUE(UserConfig::Save(L"config.cfg", ConfigFilePart::ALL, owners.Sections(), saveFileSystem));
    const std::string bytes = saveFolder.Read("config.cfg");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    // rfind with position 0 can match only at the very start, so this tests a prefix without
    // searching the whole text.
    EXPECT_EQ(fileText(saveFolder, "config.cfg").rfind(L"<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<CONFIG>", 0),
              0u);
    EXPECT_TRUE(std::filesystem::is_empty(otherFolder.Path()));

    // Loading the file back shows that the order and values of all four sections survive the round
    // trip.
    Node loaded;
    ASSERT_TRUE(loaded.Load(Engine::FileEntry(L"config.cfg", saveFileSystem)));
    EXPECT_EQ(
        Shape(loaded),
        L"CONFIG[DISPLAY[TITLE=t;]INPUT[DBL_CLICK_TIME=250;]SOUND[SOUND_VOLUME=0.5;]LANGUAGE[ACTIVE_LANGUAGE=de;]]");
}

TEST_F(UserConfigFiles, AMaskWithoutPartsWritesNothingAndSucceeds)
{
    // 0x100 lies outside all the parts, so there is nothing to store. That counts as success, and
    // the owners' save callbacks still run.
    EXPECT_TRUE(UserConfig::Save(L"config.cfg", 0x100, owners.Sections(), saveFileSystem));
    EXPECT_TRUE(nothingWritten());
    EXPECT_EQ(owners.saved.size(), 4u);
}

// Three cases fail: an empty name, no file system, and a read-only one. None may fall back to the
// other mounted folder, which is why nothingWritten looks into both.
TEST_F(UserConfigFiles, NoNameOrNoSaveFileSystemWritesNothingAnywhere)
{
    EXPECT_FALSE(UserConfig::Save(L"", ConfigFilePart::ALL, owners.Sections(), saveFileSystem));
    EXPECT_FALSE(UserConfig::Save(L"config.cfg", ConfigFilePart::ALL, owners.Sections(), nullptr));
    saveFileSystem->SetReadOnly(true);
    EXPECT_FALSE(UserConfig::Save(L"config.cfg", ConfigFilePart::ALL, owners.Sections(), saveFileSystem));
    EXPECT_TRUE(nothingWritten());
}

// A save that would store what the file already reads as leaves the file alone; any other file
// (other settings, damaged, gone) is written.
TEST_F(UserConfigFiles, ASaveOfWhatTheFileAlreadyHoldsLeavesItAndAnyOtherFileIsWritten)
{
    // The same settings as the owners give, in UTF-8 and laid out by hand: bytes no save writes.
    const std::string same = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CONFIG>  <DISPLAY TITLE=\"t\"/>"
                             "<INPUT DBL_CLICK_TIME=\"250\"/><SOUND SOUND_VOLUME=\"0.5\"/>"
                             "<LANGUAGE ACTIVE_LANGUAGE=\"de\"/></CONFIG>\n";
    const struct
    {
        const char* name;
        std::string bytes;
        bool kept;
    } cases[] = {
        {"same settings", same, true},
        {"another value",
         "<CONFIG><DISPLAY TITLE=\"u\"/><INPUT DBL_CLICK_TIME=\"250\"/><SOUND SOUND_VOLUME=\"0.5\"/>"
         "<LANGUAGE ACTIVE_LANGUAGE=\"de\"/></CONFIG>",
         false},
        {"a section missing", "<CONFIG><DISPLAY TITLE=\"t\"/></CONFIG>", false},
        {"damaged", "<CONFIG><DISPLAY TITLE=\"t\"", false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        saveFolder.Write("config.cfg", test.bytes);
        // Save reports success whether it wrote the file or found the settings already there, so
        // the bytes have to be compared to tell which happened.
        ASSERT_TRUE(UserConfig::Save(L"config.cfg", ConfigFilePart::ALL, owners.Sections(), saveFileSystem));
        EXPECT_EQ(saveFolder.Read("config.cfg") == test.bytes, test.kept);
        // fileText reads the bytes as UTF-16. A kept UTF-8 file has two letters squeezed into each
        // character, so TITLE cannot be found in it; a rewritten file shows it, with the owners'
        // value "t".
        EXPECT_EQ(fileText(saveFolder, "config.cfg").find(L"TITLE=\"t\"") != std::wstring::npos, !test.kept);
    }
    // With the file gone there is nothing to compare against, so the save must create it anew,
    // byte order mark included.
    std::filesystem::remove(saveFolder.Path() / "config.cfg");
    ASSERT_TRUE(UserConfig::Save(L"config.cfg", ConfigFilePart::ALL, owners.Sections(), saveFileSystem));
    EXPECT_EQ(saveFolder.Read("config.cfg").substr(0, 2), "\xFF\xFE");
}
