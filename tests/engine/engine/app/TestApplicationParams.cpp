/*
 * Checks how the application's identity and save folder come about: first from the executable's
 * version block, then from the attributes of an XML node given to Load. The tests swap the version
 * block or the environment variables, build the parameters and compare names, versions and paths.
 * A listener on the signals shows which loads count as a change. The block has to be replaced
 * before the parameters are constructed, because construction reads it.
 */
#include "engine/engine/app/ApplicationParams.h"

#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/DebugOutput.h"
#include "platform/win32/system/Process.h"
#include "platform/win32/system/VersionInfo.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using Engine::APP_SAVE_PATH;
using Engine::ApplicationParams;

namespace
{
    // Records what the three signals announce.
    struct ParamsListener : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        // Connects after the parameters are built, so what their construction sets is not in the
        // lists. The lists start empty and hold what later calls announce.
        explicit ParamsListener(ApplicationParams& params)
        {
            params.productNameChangedSignal.connect(this, &ParamsListener::onProductName);
            params.savePathChangedSignal.connect(this, &ParamsListener::onSavePath);
            params.versionChangedSignal.connect(this, &ParamsListener::onVersion);
        }

        int32_t onProductName(const std::wstring& name)
        {
            productNames.push_back(name);
            return false;
        }

        int32_t onSavePath(const APP_SAVE_PATH::Enumeration& kind, const std::wstring& path)
        {
            savePaths.emplace_back(kind, path);
            return false;
        }

        int32_t onVersion(const int32_t& major, const int32_t& minor, const int32_t& build, const int32_t& revision)
        {
            versions.push_back({major, minor, build, revision});
            return false;
        }

        std::vector<std::wstring> productNames;
        std::vector<std::pair<APP_SAVE_PATH::Enumeration, std::wstring>> savePaths;
        std::vector<ApplicationParams::Version> versions;
    };

    // Gives the test executable another version block for one test.
    class VersionBlockScope
    {
    public:
        // Without an argument the block is removed, with one it is replaced; the destructor brings
        // the real one back in both cases. As a scope object it does so even when an ASSERT leaves
        // the test early.
        VersionBlockScope() { Platform::RemoveVersionBlock(); }
        explicit VersionBlockScope(const Platform::VersionBlock& block) { Platform::ReplaceVersionBlock(block); }
        ~VersionBlockScope() { Platform::RestoreVersionBlock(); }
    };

    // The two versions share no number, so a mix-up between product and file version shows in the
    // results.
    Platform::VersionBlock blockWith(std::vector<Platform::VersionStrings> translations)
    {
        Platform::VersionBlock block;
        block.productVersion = {1, 2, 3, 4};
        block.fileVersion = {5, 6, 7, 8};
        block.translations = std::move(translations);
        return block;
    }

    Engine::XML::Node appParams(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> attributes)
    {
        Engine::XML::Node node(L"APP_PARAMS");
        for (const auto& [name, value] : attributes)
            node.AddAttribute(Engine::XML::Attribute(name, value));
        return node;
    }

    std::wstring ownExecutablePath()
    {
        wchar_t buffer[4096];
        // The call returns the length without the closing zero, which is just the count the string
        // constructor takes. The arguments belong to one expression, but the buffer is filled
        // before the constructor body reads it.
        return std::wstring(buffer, GetModuleFileNameW(nullptr, buffer, 4096));
    }
}

TEST(ApplicationParams, IdentityComesFromTheCompiledVersionBlock)
{
    const ApplicationParams params;
    EXPECT_EQ(params.GetExecutablePath(), ownExecutablePath());
    EXPECT_EQ(params.GetExecutableName(), L"engine_engine_tests");
    // Holds only because the test executable has no file extension: directory, backslash and name
    // give the whole path.
    EXPECT_EQ(params.GetApplicationDirectory() + L"\\" + params.GetExecutableName(), params.GetExecutablePath());
    EXPECT_EQ(params.GetWorkingDirectory(), Platform::ToWindowsPath(std::filesystem::current_path()));
    EXPECT_EQ(params.GetProductName(), L"Mahjongg");
    EXPECT_EQ(params.GetSaveDirectory(), L"Mahjongg");
    EXPECT_EQ(params.GetProductVersionText(), L"1.0.0.0");
    EXPECT_EQ(params.GetFileVersionText(), L"1.0.0.0");
    EXPECT_EQ(params.GetSavePathKind(), APP_SAVE_PATH::EXE);
    // The save path ends in a backslash, while the directory getters return their paths without
    // one.
    EXPECT_EQ(params.GetSavePath(), params.GetApplicationDirectory() + L"\\");
}

TEST(ApplicationParams, WithoutAVersionBlockTheExecutableNamesEverything)
{
    // The scope must stand before the parameters. They then find no block, take the executable's
    // name for product and save folder, and leave the version texts empty instead of showing
    // zeros.
    const VersionBlockScope scope;
    const ApplicationParams params;
    EXPECT_EQ(params.GetProductName(), L"engine_engine_tests");
    EXPECT_EQ(params.GetSaveDirectory(), L"engine_engine_tests");
    EXPECT_EQ(params.GetProductVersionText(), L"");
    EXPECT_EQ(params.GetFileVersionText(), L"");
    EXPECT_EQ(params.GetProductVersion(), (ApplicationParams::Version{0, 0, 0, 0}));
    EXPECT_EQ(params.GetSavePathKind(), APP_SAVE_PATH::EXE);
}

TEST(ApplicationParams, SaveFolderNamePrefersSavePathThenInternalNameThenProductName)
{
    struct Case
    {
        std::vector<std::pair<std::wstring, std::wstring>> values;
        std::wstring saveDirectory;
    };
    // Each case adds a value that outranks the one before it. In the last, SavePath wins although
    // all three names are present, and the product name stays the same throughout.
    const std::vector<Case> cases = {
        {{{L"ProductName", L"Tiles"}}, L"Tiles"},
        {{{L"ProductName", L"Tiles"}, {L"InternalName", L"tiles_internal"}}, L"tiles_internal"},
        {{{L"SavePath", L"TileSaves"}, {L"ProductName", L"Tiles"}, {L"InternalName", L"tiles_internal"}}, L"TileSaves"},
    };
    for (const Case& c : cases)
    {
        // The scope lives for one pass of the loop, so each case starts from the real block again.
        const VersionBlockScope scope(blockWith({{0x0409, 1200, c.values}}));
        const ApplicationParams params;
        EXPECT_EQ(params.GetProductName(), L"Tiles");
        EXPECT_EQ(params.GetSaveDirectory(), c.saveDirectory);
    }

    // A later translation overrides an earlier one.
    const VersionBlockScope scope(
        blockWith({{0x0407, 1252, {{L"ProductName", L"Steine"}, {L"FileDescription", L"Spiel"}}},
                   {0x0409, 1200, {{L"ProductName", L"Tiles"}, {L"Homepage", L"https://example.org"}}}}));
    const ApplicationParams params;
    EXPECT_EQ(params.GetProductName(), L"Tiles");
    // Translations are merged value by value. The second one replaces the product name but gives
    // no description, so that of the first remains.
    EXPECT_EQ(params.GetDescription(), L"Spiel");
    EXPECT_EQ(params.GetHomepage(), L"https://example.org");
    EXPECT_EQ(params.GetProductVersionText(), L"1.2.3.4");
    EXPECT_EQ(params.GetFileVersionText(), L"5.6.7.8");
}

TEST(ApplicationParams, VersionKeysChangeOnlyTheNumbersTheyGive)
{
    const VersionBlockScope scope(blockWith({}));
    ApplicationParams params;
    ParamsListener listener(params);

    params.Load(appParams({{L"VERSION", L"2.5"}}));
    EXPECT_EQ(params.GetProductVersion(), (ApplicationParams::Version{2, 5, 3, 4}));
    EXPECT_EQ(params.GetFileVersion(), (ApplicationParams::Version{2, 5, 7, 8}));
    EXPECT_EQ(params.GetProductVersionText(), L"2.5.3.4");
    // VERSION names the product's version: both texts show it, even where the file version's
    // numbers beyond the given ones differ.
    EXPECT_EQ(params.GetFileVersionText(), L"2.5.3.4");
    ASSERT_EQ(listener.versions.size(), 1u);
    EXPECT_EQ(listener.versions[0], (ApplicationParams::Version{2, 5, 3, 4}));

    // The fifth number is dropped. This key touches the file version alone and sends no signal, so
    // the listener still holds its one entry.
    params.Load(appParams({{L"FILE_VERSION", L"9.9.9.9.9"}}));
    EXPECT_EQ(params.GetFileVersionText(), L"9.9.9.9");
    EXPECT_EQ(params.GetProductVersionText(), L"2.5.3.4");
    EXPECT_EQ(listener.versions.size(), 1u);
    EXPECT_TRUE(listener.productNames.empty());
    EXPECT_TRUE(listener.savePaths.empty());
}

TEST(ApplicationParams, LoadAnnouncesOnlyRealChanges)
{
    ApplicationParams params;
    ParamsListener listener(params);

    Engine::XML::Node node =
        appParams({{L"PRODUCT_NAME", L"Mahjongg"}, {L"SAVE_DIRECTORY", L"Mahjongg"}, {L"COPYRIGHT", L"(c) us"}});
    // The description arrives as the text of a child node, not as an attribute like the other
    // values.
    Engine::XML::Node description(L"DESCRIPTION");
    description.AddProperty(Engine::XML::Property(L"A game of tiles"));
    node.AddChild(description);
    params.Load(node);
    EXPECT_TRUE(listener.productNames.empty());
    EXPECT_TRUE(listener.savePaths.empty());
    EXPECT_EQ(params.GetCopyright(), L"(c) us");
    EXPECT_EQ(params.GetDescription(), L"A game of tiles");

    params.Load(appParams({{L"PRODUCT_NAME", L"Tiles"}, {L"HOMEPAGE", L"h"}, {L"HOMEPAGE_UPDATE", L"u"}}));
    EXPECT_EQ(listener.productNames, std::vector<std::wstring>{L"Tiles"});
    EXPECT_EQ(params.GetHomepage(), L"h");
    EXPECT_EQ(params.GetUpdatePage(), L"u");

    // With the kind EXE the folder name does not enter the path: nothing moves.
    params.Load(appParams({{L"SAVE_DIRECTORY", L"Elsewhere"}}));
    EXPECT_TRUE(listener.savePaths.empty());

    // The kind changes from EXE to WORKINGDIR and the path moves with it, which gives the first
    // announcement of this test.
    params.Load(appParams({{L"APP_SAVE_PATH", L"WORKINGDIR"}}));
    ASSERT_EQ(listener.savePaths.size(), 1u);
    EXPECT_EQ(listener.savePaths[0].first, APP_SAVE_PATH::WORKINGDIR);
    EXPECT_EQ(listener.savePaths[0].second, params.GetWorkingDirectory() + L"\\");
}

TEST(ApplicationParams, SaveFolderOfEachKind)
{
    TestSupport::ScopedEnvironment environment;
    environment.Set("HOME", "/home/player");
    environment.Set("XDG_DATA_HOME", "/srv/data home");
    // Of the entries separated by colons the first is used, so the folder for all users lies below
    // /srv/shared.
    environment.Set("XDG_DATA_DIRS", "/srv/shared:/usr/share");

    ApplicationParams params;
    // The folder name is loaded once and stays in force, since the later loads carry nothing but
    // the kind. The kinds EXE and WORKINGDIR leave it out of their paths.
    params.Load(appParams({{L"SAVE_DIRECTORY", L"Tiles"}}));
    // The number 1 gives the same path as APPDATA. The unknown word reads as 0, which gives the
    // path of USER.
    const std::vector<std::pair<const wchar_t*, std::wstring>> cases = {
        {L"USER", L"\\home\\player\\Tiles\\"},
        {L"APPDATA", L"\\srv\\data home\\Tiles\\"},
        {L"ALLUSER", L"\\srv\\shared\\Tiles\\"},
        {L"EXE", params.GetApplicationDirectory() + L"\\"},
        {L"WORKINGDIR", params.GetWorkingDirectory() + L"\\"},
        {L"1", L"\\srv\\data home\\Tiles\\"},
        // A number that is no kind falls back on the name that sorts last; a word that is neither
        // a name nor a number reads as the number 0.
        {L"17", params.GetWorkingDirectory() + L"\\"},
        {L"NO_SUCH_KIND", L"\\home\\player\\Tiles\\"},
    };
    for (const auto& [kind, path] : cases)
    {
        params.Load(appParams({{L"APP_SAVE_PATH", kind}}));
        EXPECT_EQ(params.GetSavePath(), path) << Platform::Utf16UnitsToUtf8(kind);
    }

    // Without a data home the default below the home folder is used.
    environment.Unset("XDG_DATA_HOME");
    // The variable is read again when the kind is set, so its removal after construction takes
    // effect here.
    params.SetSavePathKind(APP_SAVE_PATH::APPDATA);
    EXPECT_EQ(params.GetSavePath(), L"\\home\\player\\.local\\share\\Tiles\\");
}

TEST(ApplicationParams, SetSavePathKindAnnouncesEvenAnUnchangedKind)
{
    ApplicationParams params;
    ParamsListener listener(params);
    // EXE is already the kind after construction, so neither call changes anything, yet each is
    // announced. Load differs: it stays silent when the path is unchanged.
    params.SetSavePathKind(APP_SAVE_PATH::EXE);
    params.SetSavePathKind(APP_SAVE_PATH::EXE);
    ASSERT_EQ(listener.savePaths.size(), 2u);
    EXPECT_EQ(listener.savePaths[1].first, APP_SAVE_PATH::EXE);
    EXPECT_EQ(listener.savePaths[1].second, params.GetApplicationDirectory() + L"\\");

    // The setter has no fallback for a number that is no kind and announces an empty path. The
    // same 17 as text in Load ends at the working directory.
    params.SetSavePathKind(APP_SAVE_PATH::Enumeration(17));
    EXPECT_EQ(listener.savePaths.back().second, L"");
}
