/*
 * Drives the effect manager and its effects without compiling any shader. Parameters set on an
 * effect are cached and pass to the Impl hooks when applied, where RecordingEffect notes type and
 * name; definition and include files come from a temporary folder mounted as a file system. The
 * effect root folder and the log levels outlive a single test, so the code that changes them saves
 * the old value first and puts it back afterwards.
 */
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/effect/Effect.h"
#include "engine/render/effect/EffectManager.h"
#include "platform/win32/system/Console.h"
#include "plugins/filesystems/WinFileSystem.h"
#include "support/MountList.h"
#include "support/TempFolder.h"
#include "engine/render/TextureTestRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace
{
    // Records what reaches the back end; "creates" an effect from whatever its node names.
    class RecordingEffect : public Engine::Effect
    {
    public:
        explicit RecordingEffect(Engine::EffectManager* manager) : Effect(L"New Effect", manager) {}

        // Clear comes first, so nothing from an earlier creation remains. The preprocessed text is
        // kept instead of being compiled, which lets tests read how macros and includes were
        // resolved.
        bool CreateFromString(const std::wstring& text, const bool) override
        {
            Clear();
            source = Preprocess(text);
            created = true;
            return true;
        }

        bool CreateFromNode(const Engine::XML::Node& node) override
        {
            Clear();
            Load(node);
            return true;
        }

        void* GetHandle() override { return nullptr; }
        // The hooks note a type prefix and the name but not the value, so the tests can tell which
        // parameters arrive and in what order, not what they hold.
        void setVector4Impl(const std::wstring& name, const Float4&) override { handed.push_back(L"v4 " + name); }
        void setVector3Impl(const std::wstring& name, const Float3&) override { handed.push_back(L"v3 " + name); }
        void setVector2Impl(const std::wstring& name, const Float2&) override { handed.push_back(L"v2 " + name); }
        void setMatrix4x4Impl(const std::wstring& name, const Matrix4x4&) override { handed.push_back(L"m4 " + name); }
        void setMatrix3x3Impl(const std::wstring& name, const Matrix3x3&) override { handed.push_back(L"m3 " + name); }
        void setFloatImpl(const std::wstring& name, float) override { handed.push_back(L"f " + name); }
        void setIntImpl(const std::wstring& name, int32_t) override { handed.push_back(L"i " + name); }
        void setTextureImpl(const std::wstring& name, std::shared_ptr<Engine::BaseTexture> texture) override
        {
            handed.push_back(std::wstring(texture ? L"t " : L"t- ") + name);
        }
        void CommitChanges() override { ++commits; }

        std::vector<std::wstring> handed;
        int commits = 0;
        std::wstring source;
    };

    class RecordingManager : public Engine::EffectManager, public Engine::BaseManagerSharedPtrMember<Engine::Effect>
    {
    public:
        RecordingManager() : EffectManager(nullptr) {}
        std::weak_ptr<Engine::Effect> GetEffect(const std::wstring& name) override { return Get(name); }
        bool AddEffect(std::shared_ptr<Engine::Effect> effect) override { return Add(std::move(effect)); }
        // Effects defined in XML are made here too, which is what makes the cast to
        // RecordingEffect in the definitions test valid.
        Engine::Effect* newEffectImpl() override { return new RecordingEffect(this); }
        using BaseManagerSharedPtrMember<Engine::Effect>::GetAll;
    };

    class EffectTest : public TextureTest
    {
    protected:
        void SetUp() override
        {
            TextureTest::SetUp();
            // The accessor returns a reference to shared state; the old folder must be copied
            // before the next line overwrites it, or TearDown has nothing to restore.
            savedRoot = Engine::EffectManager::GetEffectRootFolder();
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            TestSupport::MountList::MountFolder(folder.Root(), 0, true);
        }
        void TearDown() override
        {
            Engine::EffectManager::GetEffectRootFolder() = savedRoot;
            TextureTest::TearDown();
        }

        std::wstring savedRoot;
        TestSupport::MountList mounts;
        TestSupport::TempFolder folder;
        RecordingManager manager;
    };

    // QUALITY is defined both as a default and by POST, NO_DEFINITION has no text to offer, BLUR
    // holds a nested effect, and the last two effects have no name. The first test checks the
    // outcome of each case.
    const char* const kDefinitions = R"(<EFFECTS>
  <DEFAULT_MACROS>
    <MACRO NAME="QUALITY" DEFINITION="low"/>
    <MACRO NAME="NO_DEFINITION"/>
  </DEFAULT_MACROS>
  <EFFECT NAME="POST">
    <MACRO NAME="QUALITY" DEFINITION="high"/>
    <EFFECT NAME="COPY"/>
    <EFFECT NAME="BLUR"><EFFECT NAME="INNER"/></EFFECT>
  </EFFECT>
  <EFFECT/>
  <EFFECT/>
</EFFECTS>
)";
}

TEST_F(EffectTest, DefinitionsLoadOnceButDefaultMacrosAppendAgain)
{
    folder.Write("Effects/defs.eff", kDefinitions);
    manager.Load(std::wstring(L"defs.eff"));
    auto post = manager.GetEffect(L"POST").lock();
    ASSERT_TRUE(post);
    // Two unnamed effects: the second one's default name is taken.
    EXPECT_EQ(manager.GetAll().size(), 2u);
    EXPECT_TRUE(manager.GetEffect(L"New Effect").lock());
    EXPECT_EQ(post->GetSubEffects().size(), 2u);
    ASSERT_TRUE(post->GetSubEffect(L"BLUR").lock());
    EXPECT_TRUE(post->GetSubEffect(L"BLUR").lock()->GetSubEffect(L"INNER").lock());
    EXPECT_EQ(manager.GetDefaultMacros(), (Engine::Effect::Macros{{L"QUALITY", L"low"}}));

    manager.Load(std::wstring(L"defs.eff"));
    // The same object, not an equal new one: a second load leaves an existing effect alone, so
    // pointers held by callers stay current. Default macros have no such check and are appended,
    // which gives QUALITY twice.
    EXPECT_EQ(manager.GetEffect(L"POST").lock(), post);
    EXPECT_EQ(manager.GetAll().size(), 2u);
    EXPECT_EQ(manager.GetDefaultMacros(), (Engine::Effect::Macros{{L"QUALITY", L"low"}, {L"QUALITY", L"low"}}));

    // The effect's own macro overrides the default one.
    ASSERT_TRUE(post->CreateFromString(L"QUALITY", false));
    EXPECT_EQ(static_cast<RecordingEffect&>(*post).source, L"high");
}

TEST_F(EffectTest, EffectFilesAreFoundUnderTheirNameOrInTheRootFolder)
{
    folder.Write("Effects/inc/common.fxh", "#define C 3\n");
    folder.Write("top.fx", "T");
    Engine::File file;
    ASSERT_TRUE(Engine::EffectManager::LoadEffectFile(file, L"top.fx"));
    EXPECT_EQ(file.GetFileName(), L"top.fx");
    // The root folder and the name are joined as they stand.
    ASSERT_TRUE(Engine::EffectManager::LoadEffectFile(file, L"inc/common.fxh"));
    // The root already ends in a backslash and joining adds another, hence the two in front of
    // inc.
    EXPECT_EQ(file.GetFileName(), L"Effects\\\\inc/common.fxh");
    EXPECT_FALSE(Engine::EffectManager::LoadEffectFile(file, L"missing.fx"));

    // The preprocessor finds its includes the same way.
    RecordingEffect effect(&manager);
    ASSERT_TRUE(effect.CreateFromString(L"#include \"inc/common.fxh\"\nC", false));
    // The two line breaks are what remains of the #define line and the #include line; C then
    // becomes 3.
    EXPECT_EQ(effect.source, L"\n\n3");
}

namespace
{
    // A folder whose files are all listed and none opens, as files that are there but unreadable.
    class UnreadableFolder : public WinFS::WinFileSystem
    {
    public:
        using WinFileSystem::WinFileSystem;
        // Only opening is refused; the listing still comes from WinFileSystem, so a lookup sees
        // the file and then fails to open it.
        bool GetFile(Engine::FilePtr&, const std::wstring&) override { return false; }
    };

    // The console's last rows, joined as they wrap, while the lines of category FILEIO reach it.
    std::wstring FileLinesOnTheConsole(const std::function<void()>& run)
    {
        const int reporting = Engine::Log::ReportingLevel(Engine::LogLevel::ERR);
        const int console = Engine::Log::ConsoleLevel(Engine::LogLevel::ERR);
        const bool categoryOn = Engine::Log::IsToConsole(L"FILEIO");
        Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = Engine::LogThreshold::L4;
        Engine::Log::ConsoleLevel(Engine::LogLevel::ERR) = Engine::LogThreshold::L4;
        Engine::Log::SetToConsole(L"FILEIO", true);
        run();
        Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = reporting;
        Engine::Log::ConsoleLevel(Engine::LogLevel::ERR) = console;
        Engine::Log::SetToConsole(L"FILEIO", categoryOn);

        const Platform::ConsoleBufferView view =
            Platform::ReadConsoleBuffer(Engine::ConsoleWindow::Get().GetLogBuffer());
        std::wstring shown;
        // Eight rows above the cursor at most; near the top of the buffer the start is held at 0,
        // so a cursor in row 5 gives rows 0 to 4.
        for (int row = std::max(0, view.cursor.Y - 8); row < view.cursor.Y; ++row)
        {
            std::wstring text = view.RowText(row);
            // Padding to full width keeps blanks that fall at the end of a row, so a message
            // broken over two rows joins back to its original text.
            text.resize(static_cast<size_t>(view.width), L' ');
            shown += text;
        }
        return shown;
    }
}

// A file that is there but does not open ends the lookup: no fallback to the root folder, and it
// is not reported missing.
TEST_F(EffectTest, AnEffectFileThatDoesNotOpenIsNeitherFoundNorMissing)
{
    TestSupport::TempFolder unreadable;
    unreadable.Write("locked.fx", "L");
    Engine::FileSystems::Add(std::make_shared<UnreadableFolder>(
        Engine::FileSystemParams(Engine::FileSystemType::NATIVE, -1, unreadable.Root(), true)));
    // A readable copy in the root folder: if the lookup fell back to it, locked would become true.
    folder.Write("Effects/locked.fx", "R");

    Engine::File file;
    bool locked = true;
    bool absent = true;
    const std::wstring shown = FileLinesOnTheConsole([&] {
        locked = Engine::EffectManager::LoadEffectFile(file, L"locked.fx");
        absent = Engine::EffectManager::LoadEffectFile(file, L"absent.fx");
    });
    EXPECT_FALSE(locked);
    EXPECT_FALSE(absent);
    EXPECT_NE(shown.find(L"Engine::EffectManager::LoadEffectFile absent.fx not found!"), std::wstring::npos)
        << std::string(shown.begin(), shown.end());
    // Means something only together with the check above, which proves that such messages do reach
    // the rows being read.
    EXPECT_EQ(shown.find(L"locked.fx"), std::wstring::npos);
}

TEST_F(EffectTest, ParametersReachTheBackEndOnlyWhenChanged)
{
    RecordingEffect effect(&manager);
    effect.SetVector4(L"v", {1, 2, 3, 4});
    effect.SetMatrix4x4(L"m", {});
    effect.SetFloat(L"f", 0.5f);
    effect.SetInt(L"i", 7);
    effect.ApplyParameters();
    // Not the order of the calls: the matrix was set second but arrives last, after the float and
    // the integer.
    EXPECT_EQ(effect.handed, (std::vector<std::wstring>{L"v4 v", L"f f", L"i i", L"m4 m"}));

    effect.handed.clear();
    effect.SetVector4(L"v", {1, 2, 3, 4});
    effect.SetMatrix4x4(L"m", {});
    effect.SetFloat(L"f", 0.5f);
    // The third argument applies at once, so no ApplyParameters is needed, and the pending matrix
    // goes out with it. The equal vector and float are skipped and 8 replaces 7, but the matrix is
    // sent although it was set to the same {} again: matrices are not compared.
    effect.SetInt(L"i", 8, true);
    EXPECT_EQ(effect.handed, (std::vector<std::wstring>{L"i i", L"m4 m"}));

    // A NaN always differs; nothing dirty still commits once.
    effect.handed.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    effect.SetVector2(L"n", {nan, 0});
    effect.SetVector2(L"n", {nan, 0});
    effect.ApplyParameters();
    EXPECT_EQ(effect.handed, (std::vector<std::wstring>{L"v2 n"}));
    const int commits = effect.commits;
    effect.handed.clear();
    effect.ApplyParameters();
    EXPECT_TRUE(effect.handed.empty());
    EXPECT_EQ(effect.commits, commits + 1);

    // Creating again empties the caches.
    effect.CreateFromString(L"", false);
    effect.ApplyParameters();
    EXPECT_TRUE(effect.handed.empty());
}

TEST_F(EffectTest, TexturesAreBoundAgainAfterALostDevice)
{
    auto texture = MakeTexture();
    auto other = MakeTexture();
    RecordingEffect effect(&manager);
    effect.SetTexture(L"a", texture);
    // Applying b immediately also sends the pending a, so the repeated set of a below has nothing
    // to hand over.
    effect.SetTexture(L"b", other, true);
    effect.handed.clear();
    effect.SetTexture(L"a", texture, true);
    EXPECT_TRUE(effect.handed.empty());

    effect.MarkTexturesDirty();
    // Drops the test's own reference. The effect must not keep the texture alive itself, or b
    // would still arrive as "t b".
    other.reset();
    effect.ApplyParameters();
    // A texture that no longer exists goes out as an empty pointer.
    EXPECT_EQ(effect.handed, (std::vector<std::wstring>{L"t a", L"t- b"}));
}
