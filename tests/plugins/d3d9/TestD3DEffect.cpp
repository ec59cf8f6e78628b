#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/math/Tiger.h"
#include "engine/render/effect/EffectManager.h"
#include "platform/d3dx/EffectBinary.h"
#include "platform/win32/system/Console.h"
#include "platform/win32/window/MessageBox.h"
#include "plugins/d3d9/D3DEffect.h"
#include "RendererFixture.h"
#include "support/MountList.h"
#include "support/TempFolder.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <filesystem>

namespace
{
    const char* const kShared = "@glsl vs\n"
                                "in vec2 POSITION;\n"
                                "void main() { gl_Position = DeviceClip(vec4(POSITION, 0.0, 1.0)); }\n"
                                "@end\n";

    const char* const kEffect = "#include \"shared.fxh\"\n"
                                "@glsl fs\n"
                                "uniform vec4 g_Colour;\n"
                                "out vec4 colour;\n"
                                "void main() { colour = g_Colour * SCALE; }\n"
                                "@end\n"
                                "@technique Render2D_DX9\n"
                                "#ifdef D3D9\n"
                                "@pass P0 vertex=vs fragment=fs\n"
                                "#endif\n";

    // Lets the effect log's ERR, WARN and INFO lines through to the console while it lives and reads
    // back what came since. Blanks are dropped on both sides, since the console wraps long lines.
    class EffectLogLines
    {
    public:
        EffectLogLines()
        {
            for (const int level : {Engine::LogLevel::ERR, Engine::LogLevel::WARN, Engine::LogLevel::INFO})
            {
                saved.push_back({level, Engine::Log::ReportingLevel(level), Engine::Log::ConsoleLevel(level)});
                Engine::Log::ReportingLevel(level) = Engine::LogThreshold::L4;
                Engine::Log::ConsoleLevel(level) = Engine::LogThreshold::L4;
            }
            Engine::Log::SetToConsole(L"EFFECT", true);
            static int marks = 0;
            mark = L"<mark" + std::to_wstring(++marks) + L">";
            const std::wstring line = mark + L"\n";
            uint32_t written = 0;
            WriteConsoleW(Engine::ConsoleWindow::Get().GetLogBuffer(), line.c_str(), static_cast<uint32_t>(line.size()),
                          &written, nullptr);
        }

        ~EffectLogLines()
        {
            for (const Saved& level : saved)
            {
                Engine::Log::ReportingLevel(level.level) = level.reporting;
                Engine::Log::ConsoleLevel(level.level) = level.console;
            }
            Engine::Log::ConsoleCategories().erase(L"EFFECT");
        }

        bool Saw(std::wstring text) const
        {
            const Platform::ConsoleBufferView view =
                Platform::ReadConsoleBuffer(Engine::ConsoleWindow::Get().GetLogBuffer());
            std::wstring all;
            for (int row = 0; row <= view.cursor.Y && row < view.height; ++row)
                all += view.RowText(row);
            std::erase(all, L' ');
            std::erase(text, L' ');
            const size_t since = all.rfind(mark);
            return since != std::wstring::npos && all.find(text, since) != std::wstring::npos;
        }

    private:
        struct Saved
        {
            int level, reporting, console;
        };
        std::vector<Saved> saved;
        std::wstring mark;
    };

    std::string Definitions(const std::string& scale)
    {
        return "<EFFECTS><DEFAULT_MACROS><MACRO NAME=\"SCALE\" DEFINITION=\"" + scale +
               "\"/></DEFAULT_MACROS>"
               "<EFFECT NAME=\"MAIN\" FILE_NAME=\"main.fx\"/>"
               "<EFFECT NAME=\"CONTAINER\"><EFFECT NAME=\"INNER\" FILE_NAME=\"main.fx\"/></EFFECT>"
               "</EFFECTS>";
    }

    class D3DEffectTest : public RendererFixture
    {
    protected:
        void SetUp() override
        {
            RendererFixture::SetUp();
            InitDisplay();
            savedRoot = Engine::EffectManager::GetEffectRootFolder();
            Engine::EffectManager::GetEffectRootFolder() = L"Effects\\";
            content.Write("Effects/shared.fxh", kShared);
            content.Write("Effects/main.fx", kEffect);
            TestSupport::MountList::MountFolder(content.Root(), 0, true);
            TestSupport::MountList::MountFolder(save.Root(), 10, false);
            Platform::SetMessageBoxObserver([this](const std::wstring& text, const std::wstring& caption, UINT) {
                boxes.push_back(caption + L": " + text);
            });
        }

        void TearDown() override
        {
            Platform::SetMessageBoxObserver(nullptr);
            Engine::EffectManager::GetEffectRootFolder() = savedRoot;
            RendererFixture::TearDown();
        }

        // A fresh manager (a later start) loading the definitions.
        std::shared_ptr<D3D9::D3DEffectManager> Start(const std::string& scale = "1.0")
        {
            content.Write("Effects/defs.eff", Definitions(scale));
            auto manager = std::make_shared<D3D9::D3DEffectManager>(renderer.get());
            manager->Load(std::wstring(L"defs.eff"));
            return manager;
        }

        // A later start while the effect log is watched: each of the lines must show.
        std::shared_ptr<D3D9::D3DEffectManager> StartLogging(const std::vector<std::wstring>& expected)
        {
            const EffectLogLines lines;
            auto manager = Start();
            for (const std::wstring& line : expected)
                EXPECT_TRUE(lines.Saw(line)) << line;
            return manager;
        }

        std::vector<std::string> CacheFiles() const
        {
            std::vector<std::string> names;
            if (std::filesystem::exists(save.Path() / "FXCache"))
                for (const auto& entry : std::filesystem::directory_iterator(save.Path() / "FXCache"))
                    names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        }

        // Whether the driver hands out program binaries, which the cache then carries.
        bool BinariesOffered() const
        {
            GLint formats = 0;
            if (renderer->GetDevice()->MakeCurrent())
                glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
            return formats > 0;
        }

        std::wstring savedRoot;
        TestSupport::MountList mounts;
        TestSupport::TempFolder content;
        TestSupport::TempFolder save;
        std::vector<std::wstring> boxes;
    };
}

TEST_F(D3DEffectTest, TheFirstStartCompilesAndWritesTheSecondLoadsTheCache)
{
    const int compiledBefore = Platform::EffectShaderCompilations();
    auto first = Start();
    auto effect = first->GetEffect(L"MAIN").lock();
    ASSERT_TRUE(effect);
    EXPECT_NE(effect->GetHandle(), nullptr);
    // The container has no device effect of its own; its sub-effect shares MAIN's cache file.
    auto container = first->GetEffect(L"CONTAINER").lock();
    ASSERT_TRUE(container);
    EXPECT_EQ(container->GetHandle(), nullptr);
    ASSERT_TRUE(container->GetSubEffect(L"INNER").lock());
    const std::vector<std::string> written = CacheFiles();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written[0].ends_with(".fx9c")) << written[0];
    EXPECT_TRUE(boxes.empty());
    // MAIN's program is compiled once, its two shaders, not again to make the effect; INNER,
    // same text and macros, already finds MAIN's file.
    EXPECT_EQ(Platform::EffectShaderCompilations() - compiledBefore, 2);

    // Same text, same macros: the same file, and it is read rather than compiled.
    const auto before = std::filesystem::last_write_time(save.Path() / "FXCache" / written[0]);
    const int compiledFirst = Platform::EffectShaderCompilations();
    auto second = StartLogging({L"D3D9::D3DEffect::CreateFromNode MAIN (cached) is OK",
                                L"D3D9::D3DEffect::CreateFromNode INNER (cached) is OK"});
    const int compiledSecond = Platform::EffectShaderCompilations() - compiledFirst;
    EXPECT_NE(second->GetEffect(L"MAIN").lock()->GetHandle(), nullptr);
    EXPECT_EQ(CacheFiles(), written);
    EXPECT_EQ(std::filesystem::last_write_time(save.Path() / "FXCache" / written[0]), before);
    // The file carries the program binaries: the second start compiles nothing.
    if (BinariesOffered())
    {
        EXPECT_EQ(compiledSecond, 0);
    }

    // One macro value and one included file each select another file.
    Start("0.5");
    EXPECT_EQ(CacheFiles().size(), 2u);
    content.Write("Effects/shared.fxh", std::string(kShared) + "// changed\n");
    Start("0.5");
    EXPECT_EQ(CacheFiles().size(), 3u);
}

TEST_F(D3DEffectTest, ACacheFileThatIsNoSoundCompiledEffectIsReportedRecompiledAndOverwritten)
{
    Start();
    const std::vector<std::string> written = CacheFiles();
    ASSERT_EQ(written.size(), 1u);
    const auto compiledForm = [](const std::string& text) {
        Platform::CompiledEffect effect;
        effect.text = text;
        const std::vector<uint8_t> bytes = Platform::WriteCompiledEffect(effect);
        return std::string(bytes.begin(), bytes.end());
    };
    const struct
    {
        const char* what;
        std::string bytes;
        // Shaders compiled in trying the damaged file itself.
        int tried;
    } damaged[] = {
        {"the format's mark over garbage", "MJFX garbage", 0},
        // The effect maker takes text as a source: this one would make an effect with nothing in it.
        {"garbage without the mark", "this is no effect at all\n", 0},
        {"a sound header over a body that does not build",
         compiledForm("@glsl fs\nvoid main() { broken }\n@end\n@technique T\n@pass P vertex=fs fragment=fs\n"), 2},
        {"a sound header over an effect without a technique", compiledForm("@glsl fs\nvoid main() {}\n@end\n"), 0},
    };
    for (const auto& c : damaged)
    {
        SCOPED_TRACE(c.what);
        save.Write("FXCache/" + written[0], c.bytes);
        const int compiledBefore = Platform::EffectShaderCompilations();
        auto manager = StartLogging({L"D3D9::D3DEffect::CreateFromNode MAIN Cache is not OK -> Trying recompile!",
                                     L"D3D9::D3DEffect::CreateFromNode MAIN is OK"});
        EXPECT_NE(manager->GetEffect(L"MAIN").lock()->GetHandle(), nullptr);
        // Cache trouble is no reason to stop the program at a message box.
        EXPECT_TRUE(boxes.empty());
        // MAIN is compiled again; INNER then reads the file MAIN wrote over the damaged one.
        EXPECT_EQ(Platform::EffectShaderCompilations() - compiledBefore, c.tried + 2);
        const std::string rewritten = save.Read("FXCache/" + written[0]);
        Platform::CompiledEffect read;
        EXPECT_TRUE(
            Platform::ReadCompiledEffect(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size(), read));
        EXPECT_NE(read.text.find("@technique"), std::string::npos);
        EXPECT_EQ(CacheFiles(), written);
    }
}

TEST_F(D3DEffectTest, ACacheShippedWithTheGameIsTakenOnTheFirstStartAndOneThatFailsIsMadeAgainInTheSaveFolder)
{
    // What the build makes: the files a start writes, moved into a read-only folder searched after
    // the save folder, as the program's own folder is.
    Start();
    const std::vector<std::string> written = CacheFiles();
    ASSERT_EQ(written.size(), 1u);
    const TestSupport::TempFolder shipped;
    const std::string shippedBytes = save.Read("FXCache/" + written[0]);
    shipped.Write("FXCache/" + written[0], shippedBytes);
    std::filesystem::remove_all(save.Path() / "FXCache");
    TestSupport::MountList::MountFolder(shipped.Root(), 20, true);

    {
        SCOPED_TRACE("the shipped file");
        const int compiledBefore = Platform::EffectShaderCompilations();
        auto manager = StartLogging({L"D3D9::D3DEffect::CreateFromNode MAIN (cached) is OK"});
        EXPECT_NE(manager->GetEffect(L"MAIN").lock()->GetHandle(), nullptr);
        if (BinariesOffered())
        {
            EXPECT_EQ(Platform::EffectShaderCompilations() - compiledBefore, 0);
        }
        EXPECT_TRUE(CacheFiles().empty());
    }

    const auto compiledForm = [](const Platform::CompiledEffect& effect) {
        const std::vector<uint8_t> bytes = Platform::WriteCompiledEffect(effect);
        return std::string(bytes.begin(), bytes.end());
    };
    Platform::CompiledEffect otherDriver;
    ASSERT_TRUE(Platform::ReadCompiledEffect(reinterpret_cast<const uint8_t*>(shippedBytes.data()), shippedBytes.size(),
                                             otherDriver));
    otherDriver.renderer = "another driver|1.0";
    const struct
    {
        const char* what;
        std::string bytes;
        const wchar_t* line;
        // Shaders compiled by the start that finds it: the file's text, or the source again.
        int compiled;
    } shippedFiles[] = {
        {"damaged", "MJFX garbage", L"D3D9::D3DEffect::CreateFromNode MAIN Cache is not OK -> Trying recompile!", 2},
        // Its programs are of no use here; its text is, and builds the effect.
        {"made for another driver", compiledForm(otherDriver), L"D3D9::D3DEffect::CreateFromNode MAIN (cached) is OK",
         2},
    };
    for (const auto& c : shippedFiles)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(save.Path() / "FXCache");
        shipped.Write("FXCache/" + written[0], c.bytes);
        const int compiledBefore = Platform::EffectShaderCompilations();
        auto manager = StartLogging({c.line});
        EXPECT_NE(manager->GetEffect(L"MAIN").lock()->GetHandle(), nullptr);
        EXPECT_EQ(Platform::EffectShaderCompilations() - compiledBefore, c.compiled);
        EXPECT_TRUE(boxes.empty());
        // The program's folder is left as it came; the save folder has this driver's file, which the
        // next start takes.
        EXPECT_EQ(shipped.Read("FXCache/" + written[0]), c.bytes);
        ASSERT_EQ(CacheFiles(), written);
        const std::string rewritten = save.Read("FXCache/" + written[0]);
        Platform::CompiledEffect read;
        ASSERT_TRUE(
            Platform::ReadCompiledEffect(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size(), read));
        EXPECT_EQ(read.renderer, Platform::DriverIdentity());
        const int compiledNext = Platform::EffectShaderCompilations();
        StartLogging({L"D3D9::D3DEffect::CreateFromNode MAIN (cached) is OK"});
        if (BinariesOffered())
        {
            EXPECT_EQ(Platform::EffectShaderCompilations() - compiledNext, 0);
        }
    }
}

TEST_F(D3DEffectTest, ACacheThatCanNotBeWrittenIsLoggedAndTheEffectGoesOn)
{
    // A file where the cache folder should be: no cache file can be made below it, root or not.
    save.Write("FXCache", "in the way");
    const EffectLogLines lines;
    auto manager = Start();
    EXPECT_NE(manager->GetEffect(L"MAIN").lock()->GetHandle(), nullptr);
    EXPECT_TRUE(lines.Saw(L"D3D9::D3DEffect::CreateFromNode MAIN cache file FXCache\\"));
    EXPECT_TRUE(lines.Saw(L"not written, the effect goes on as compiled: FOPEN_S"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(D3DEffectTest, InDebugModeTheCacheIsNeitherReadNorWritten)
{
    engine->SetDebugMode(true);
    auto manager = Start();
    engine->SetDebugMode(false);
    EXPECT_NE(manager->GetEffect(L"MAIN").lock()->GetHandle(), nullptr);
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(D3DEffectTest, BrokenSourcesAreLoggedAndNotRegistered)
{
    const struct
    {
        const char* source;
        const wchar_t* line;
    } broken[] = {
        {"@glsl fs\nvoid main() { broken }\n@end\n@technique T\n@pass P vertex=fs fragment=fs\n",
         L"CompileEffect() failed!"},
        {"@glsl fs\nvoid main() {}\n@end\n", L"no @technique"},
    };
    for (const auto& c : broken)
    {
        SCOPED_TRACE(c.source);
        content.Write("Effects/main.fx", c.source);
        const EffectLogLines lines;
        auto manager = Start();
        EXPECT_FALSE(manager->GetEffect(L"MAIN").lock());
        EXPECT_TRUE(lines.Saw(c.line));
        // Effects are content: a broken one is no reason for a message box.
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(CacheFiles().empty());
    }
}

TEST_F(D3DEffectTest, SettersOnANeverCreatedEffectDoNothingAndTheRendererHandsOutItsManager)
{
    D3D9::D3DEffect effect(renderer.get(), L"E", renderer->GetEffectManager());
    effect.SetVector4(L"g_Colour", {1, 2, 3, 4}, true);
    effect.SetTexture(L"g_Texture0", nullptr, true);
    effect.OnLostDevice();
    EXPECT_EQ(effect.GetHandle(), nullptr);
    EXPECT_EQ(renderer->GetEffectManager()->GetDefaultMacros().front(),
              (std::pair<std::wstring, std::wstring>{L"D3D9", L"1"}));
}
