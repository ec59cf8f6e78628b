#include "main/PluginRegistrar.h"
#include "main/WinMain.h"

#include "engine/render/display/Display.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/render/display/IWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/app/UserConfig.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/input/InputManager.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundManager.h"
#include "platform/heap/AddressSanitizer.h"
#include "platform/video/MediaDecoderModule.h"
#include "platform/win32/system/Process.h"
#include "support/DeflatedZeros.h"
#include "support/MountList.h"
#include "support/PNGHeader.h"
#include "support/TempFolder.h"
#include "support/WorkingFolderGuard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sched.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    // Found from this executable's own place in the build tree, so that nothing in the build
    // names the folder the tree lies in.
    std::filesystem::path programPath()
    {
        return (std::filesystem::canonical("/proc/self/exe").parent_path() / MAHJONGG_PROGRAM_FROM_TESTS)
            .lexically_normal();
    }

    bool typeRegistered(int32_t type)
    {
        return Engine::FileSystems::GetTypes().count(type) != 0;
    }

    struct Finished
    {
        int exitCode = -1000;
        bool stoppedBySignal = false;
        std::string errorOutput;
    };

    // Whether an OpenGL context can be made here at all, as the program needs one to start.
    // Asked in a child process, so that this one's video state stays untouched.
    bool CanMakeOpenGLContext()
    {
        const pid_t child = fork();
        if (child == 0)
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            if (SDL_Init(SDL_INIT_VIDEO) != 0)
                _exit(1);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_Window* const window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            _exit(window != nullptr && SDL_GL_CreateContext(window) != nullptr ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The engine did not start (-1): that may only happen where no OpenGL context can be made.
    void ExpectStartedUnlessNoOpenGL(const int exitCode, const std::string& errorOutput)
    {
        if (exitCode != 255)
            return;
        if (CanMakeOpenGLContext())
            ADD_FAILURE() << "The engine did not start, though an OpenGL context can be made: " << errorOutput;
        else
            GTEST_SKIP() << "No OpenGL context can be made here: " << errorOutput;
    }

    // Everything the program logged into the Logs folder of its own folder.
    std::string LogsOf(const std::filesystem::path& programFolder)
    {
        std::string text;
        for (const auto& file : std::filesystem::directory_iterator(programFolder / "Logs"))
        {
            std::ifstream in(file.path(), std::ios::binary);
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return text;
    }

    // The program's folder of its own: the executable (it finds its folder by its own path, so a
    // link to it will not do), the start-up file, the effects, fonts and post-processes, and what
    // else of the shipped content a case names.
    std::filesystem::path CopyOfTheProgram(const TestSupport::TempFolder& program,
                                           std::initializer_list<const char*> content = {})
    {
        const std::filesystem::path original = programPath();
        const std::filesystem::path executable = program.Path() / original.filename();
        std::error_code linkFailure;
        std::filesystem::create_hard_link(original, executable, linkFailure);
        if (linkFailure)
            std::filesystem::copy_file(original, executable);
        std::filesystem::copy_file(original.parent_path() / "Init.ini", program.Path() / "Init.ini");
        std::vector<const char*> copied = {"Effects", "Fonts", "postprocess.pp"};
        copied.insert(copied.end(), content.begin(), content.end());
        for (const char* name : copied)
            if (std::filesystem::exists(original.parent_path() / name))
                std::filesystem::copy(original.parent_path() / name, program.Path() / name,
                                      std::filesystem::copy_options::recursive);
        std::filesystem::create_directories(program.Path() / "Logs");
        return executable;
    }

    // Logged as the first frame goes through the post-processes: the program shows its frames.
    constexpr const char* kFrameShown = "Post-processing every frame with";

    // Whether a program run from programFolder has shown a frame yet; its logs are written as it goes.
    std::function<bool()> FrameShown(const std::filesystem::path& programFolder)
    {
        return [programFolder] { return LogsOf(programFolder).find(kFrameShown) != std::string::npos; };
    }

    // Some lines come only after the first frame (the main menu is entered after it), so a case
    // that looks for them waits for them too.
    std::function<bool()> LogsHold(const std::filesystem::path& programFolder, std::vector<std::string> lines)
    {
        return [programFolder, lines = std::move(lines)] {
            const std::string logs = LogsOf(programFolder);
            return std::all_of(lines.begin(), lines.end(),
                               [&](const std::string& line) { return logs.find(line) != std::string::npos; });
        };
    }

    // Long enough for a start under the sanitizers on a busy machine; a program that shows a
    // frame is closed at once.
    constexpr std::chrono::seconds kUntilAFrame(60);

    std::vector<std::filesystem::path> CacheFiles(const std::filesystem::path& folder)
    {
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists(folder))
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                files.push_back(entry.path());
        return files;
    }

    std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string Repeated(const std::string& piece, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    }

    // Runs the program from startFolder with the user folders below home. A program that still
    // runs after runFor gets SIGTERM, as from a terminal; one that ignores that too is killed.
    // Environment variables set for the program beyond those runProgram sets.
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // Exit code of a child whose set-up before the program (beforeStart) failed.
    constexpr int kSetUpFailed = 122;

    // ready, when given, is asked while the program runs: once it holds, the program is closed
    // at once rather than at the end of runFor.
    Finished runProgram(const std::filesystem::path& startFolder, const std::filesystem::path& home,
                        std::chrono::seconds runFor, const std::filesystem::path& executable = programPath(),
                        const Environment& environment = {}, const std::function<bool()>& beforeStart = {},
                        const std::function<bool()>& ready = {})
    {
        const std::filesystem::path errors = home / "stderr.txt";
        const pid_t child = fork();
        if (child == 0)
        {
            if (beforeStart && !beforeStart())
                _exit(kSetUpFailed);
            if (chdir(startFolder.c_str()) != 0)
                _exit(120);
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("ALSOFT_DRIVERS", "null", 1);
            for (const auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(errorFile, STDERR_FILENO);
            execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
            _exit(121);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + runFor;
        bool terminated = false;
        while (waitpid(child, &status, WNOHANG) == 0)
        {
            const auto now = std::chrono::steady_clock::now();
            if (now > deadline + std::chrono::seconds(30))
                kill(child, SIGKILL);
            else if (!terminated && (now > deadline || (ready && ready())))
            {
                kill(child, SIGTERM);
                terminated = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Finished finished;
        finished.stoppedBySignal = WIFSIGNALED(status);
        finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errors);
        finished.errorOutput.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return finished;
    }
}

TEST(Program, TheWorkingFolderBecomesTheExecutablesFolder)
{
    const TestSupport::WorkingFolderGuard guard;
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    SetCurrentDirectoryToApplication();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical("/proc/self/exe").parent_path());
}

TEST(Program, TheRegistrarInstallsAndReleasesTheFileSystemTypes)
{
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    {
        STATIC_INIT registrar;
        EXPECT_FALSE(typeRegistered(Engine::FileSystemType::NATIVE));

        engine->registerFileSystemsSignal.emit();
        EXPECT_TRUE(typeRegistered(Engine::FileSystemType::NATIVE));
        EXPECT_TRUE(typeRegistered(Engine::FileSystemType::GOB));

        // Asked again, the records stay, and so do their types.
        engine->registerFileSystemsSignal.emit();
        EXPECT_TRUE(typeRegistered(Engine::FileSystemType::NATIVE));
        EXPECT_TRUE(typeRegistered(Engine::FileSystemType::GOB));

        engine->releasePluginsSignal.emit();
        EXPECT_FALSE(typeRegistered(Engine::FileSystemType::NATIVE));
        EXPECT_FALSE(typeRegistered(Engine::FileSystemType::GOB));

        engine->registerFileSystemsSignal.emit();
        EXPECT_TRUE(typeRegistered(Engine::FileSystemType::GOB));
    }
    // Its end releases what it still holds and leaves the engine's signals.
    EXPECT_FALSE(typeRegistered(Engine::FileSystemType::GOB));
    engine->registerFileSystemsSignal.emit();
    EXPECT_FALSE(typeRegistered(Engine::FileSystemType::NATIVE));
}

TEST(Program, StartedFromAnotherFolderItWorksInItsOwnFolderAndEnds)
{
    const TestSupport::TempFolder start;
    const TestSupport::TempFolder home;
    const std::filesystem::path programFolder = programPath().parent_path();
    ASSERT_TRUE(std::filesystem::exists(programFolder / "Init.ini"));
    const std::filesystem::path log = programFolder / "Logs" / "log.log";
    std::filesystem::remove(log);

    // Closed after five seconds as from a terminal, or as soon as its first frame is shown.
    const Finished finished = runProgram(start.Path(), home.Path(), std::chrono::seconds(5), programPath(), {}, {},
                                         [&log] { return ReadFile(log).find(kFrameShown) != std::string::npos; });
    ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;

    // Nothing of the program lands in the folder it was started from: its log is beside it.
    EXPECT_TRUE(std::filesystem::is_empty(start.Path()));
    EXPECT_TRUE(std::filesystem::exists(log));

    const std::filesystem::path config = home.Path() / "data" / "Mahjongg" / "config.cfg";
    if (finished.exitCode == 255)
    {
        // The engine did not start (-1): its error was shown, and nothing was saved.
        EXPECT_NE(finished.errorOutput.find("Error!"), std::string::npos) << finished.errorOutput;
        EXPECT_FALSE(std::filesystem::exists(config));
        ExpectStartedUnlessNoOpenGL(finished.exitCode, finished.errorOutput);
        return;
    }
    EXPECT_EQ(finished.exitCode, 0) << finished.errorOutput;
    // On a slow machine the terminal may close the window while the intro plays or the game still
    // loads: the start ends there, before anything is saved.
    if (!std::filesystem::exists(config))
    {
        std::ifstream lines(log);
        const std::string text((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(text.find("closed while the game loaded") != std::string::npos ||
                    text.find(" Canceled!") != std::string::npos)
            << text;
        return;
    }
    // The engine ran until the terminal closed it, and saved the user's configuration with the
    // windowed default of the start-up file beside the program.
    const std::string bytes = home.Read("data/Mahjongg/config.cfg");
    std::string ascii;
    for (size_t i = 2; i < bytes.size(); i += 2)
        ascii += bytes[i];
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(ascii.find("<CONFIG>"), std::string::npos) << ascii;
    EXPECT_NE(ascii.find("FULLSCREEN=\"0\""), std::string::npos) << ascii;
}

TEST(Program, TheStartUpFileBesideTheProgramDefaultsToAWindowOf1024x768)
{
    const TestSupport::MountList mounts;
    const std::filesystem::path programFolder = programPath().parent_path();
    const auto folder = TestSupport::MountList::MountFolder(Platform::ToWindowsPath(programFolder) + L"\\", 0, true);
    Engine::XML::Node init;
    ASSERT_TRUE(init.Load(Engine::FileEntry(L"Init.ini", folder)));

    const Engine::XML::Node* start = init.GetChild(L"INIT", -1, false);
    ASSERT_NE(start, nullptr);
    std::wstring parts;
    EXPECT_TRUE(start->GetAttributeValue(parts, L"CONFIG_FILE_PARTS"));
    EXPECT_EQ(Engine::FlagsFromString<Engine::ConfigFilePart>(parts), Engine::ConfigFilePart::ALL);

    const Engine::XML::Node* defaults = init.GetChild(L"DEFAULT_CONFIG", -1, false);
    ASSERT_NE(defaults, nullptr);
    const Engine::XML::Node* display = defaults->GetChild(L"DISPLAY", -1, false);
    ASSERT_NE(display, nullptr);
    const Engine::XML::Node* mode = display->GetChild(L"ACTUAL_MODE", -1, false);
    ASSERT_NE(mode, nullptr);
    std::wstring fullscreen, resolution, windowSize;
    EXPECT_TRUE(mode->GetAttributeValue(fullscreen, L"FULLSCREEN"));
    EXPECT_TRUE(mode->GetAttributeValue(resolution, L"RESOLUTION"));
    EXPECT_TRUE(mode->GetAttributeValue(windowSize, L"WINDOW_SIZE"));
    EXPECT_EQ(fullscreen, L"0");
    EXPECT_EQ(resolution, L"1024 768");
    EXPECT_EQ(windowSize, L"1024 768");
}

TEST(Program, TheRegistrarInstallsTheDesktopWindowAndTheWindowsInputs)
{
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    Engine::InputManager* const inputs = engine->GetInputManager();
    Engine::Display* const display = engine->GetDisplay();
    STATIC_INIT registrar;
    engine->registerPluginsSignal.emit();
    ASSERT_TRUE(display->HasWindow());
    EXPECT_EQ(display->GetWindow()->GetName(), L"WinDesktopWindow");
    EXPECT_NE(inputs->FindKeyInput(L"WinKeyInput"), nullptr);
    EXPECT_NE(inputs->FindMouseInput(L"WinMouseInput"), nullptr);

    engine->releasePluginsSignal.emit();
    EXPECT_FALSE(display->HasWindow());
    EXPECT_EQ(inputs->FindKeyInput(L"WinKeyInput"), nullptr);
    EXPECT_EQ(inputs->FindMouseInput(L"WinMouseInput"), nullptr);
}

TEST(Program, DamagedContentIsRefusedWithALogLineAndTheProgramGoesOn)
{
    // A folder of the program's own, with damaged content beside it.
    const TestSupport::TempFolder program;
    const TestSupport::TempFolder home;
    const std::filesystem::path executable = CopyOfTheProgram(program);

    // The sound list the start-up file names includes itself under several spellings, a
    // document nested 100,000 deep, a decompression bomb and a file by a path of a megabyte.
    program.Write("deep.xml", Repeated("<A>", 100000));
    program.Write("bomb.xml", TestSupport::DeflatedZeros(96));
    program.Write("part.xml", "<PART/>");
    std::string sounds = "<SOUNDS>";
    for (const char* spelling :
         {"sounds.tload", ".\\sounds.tload", ".\\.\\SOUNDS.TLOAD", "./sounds.tload", "sounds.t*"})
        sounds += std::string("<XML_INCLUDE FILE=\"") + spelling + "\"/>";
    sounds += "<XML_INCLUDE FILE=\"deep.xml\"/><XML_INCLUDE FILE=\"bomb.xml\"/>";
    sounds += "<XML_INCLUDE FILE=\"" + std::string(1 << 20, '\\') + "part.xml\"/></SOUNDS>";
    program.Write("sounds.tload", sounds);
    // The user's configuration is the deep document itself.
    home.Write("data/Mahjongg/config.cfg", "<CONFIG>\n" + Repeated("<A>", 5000) + "</CONFIG>");
    // A texts file of variables that each use the next twice (2^41 characters unbounded), and two
    // that use each other.
    std::string texts = "<TEXTE><TEXT NAME=\"$(V40)\">\"|xy|\"</TEXT>";
    for (int i = 39; i >= 0; --i)
        texts += "<TEXT NAME=\"$(V" + std::to_string(i) + ")\">\"|$(V" + std::to_string(i + 1) + ")$(V" +
                 std::to_string(i + 1) + ")|\"</TEXT>";
    texts += "<TEXT NAME=\"$(PING)\">\"|p$(PONG)$(PONG)|\"</TEXT><TEXT NAME=\"$(PONG)\">\"|q$(PING)$(PING)|\"</TEXT>"
             "<TEXT NAME=\"SHOWN\" LANG=\"GER\">\"|$(V0) $(PING)|\"</TEXT></TEXTE>";
    program.Write("texte_zz.lng", texts);

    // LeakSanitizer's stop-the-world tracer crashes as this game ends (signal 11 in the tracer,
    // then exit code 1), after its frame; the damaged content is what is tested here.
    const char* const sanitizer = std::getenv("ASAN_OPTIONS");
    const Environment noLeakCheck = {{"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"}};
    const Finished finished =
        runProgram(program.Path(), home.Path(), kUntilAFrame, executable, noLeakCheck, {}, FrameShown(program.Path()));
    ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;
    ExpectStartedUnlessNoOpenGL(finished.exitCode, finished.errorOutput);
    if (finished.exitCode == 255)
        return;
    EXPECT_EQ(finished.exitCode, 0) << finished.errorOutput;

    const std::string logs = LogsOf(program.Path());
    for (
        const char* line : {
            kFrameShown,
            "Engine::XML::Node::load Include .\\sounds.tload skipped: it leads round in a circle!",
            "Engine::XML::Node::load Include sounds.t* skipped: it leads round in a circle!",
            "Engine::XML::Node::Deserialize Document refused: its elements nest deeper than 1000 levels (deep.xml, line 1)!",
            "Engine::FilePtr::Decompress bomb.xml refused: it inflates to more than 67108864 bytes!",
            "Engine::XML::Node::Deserialize Document refused: its elements nest deeper than 1000 levels (config.cfg, line 2)!",
            "Engine::XML::Node::Load config.cfg not loaded!",
            "Engine::LanguageText $(V0) cut to 65536 characters: its variables make it longer!",
            "Engine::MyEngine::Start MainLoop ended with:0",
        })
        EXPECT_NE(logs.find(line), std::string::npos) << line << "\n" << logs.substr(0, 4000);

    // It went on with its defaults and saved them in place of the damaged configuration.
    const std::string saved = home.Read("data/Mahjongg/config.cfg");
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
}

TEST(Program, ADamagedStartScreenIsRefusedWithItsLineAndTheProgramRunsWithoutIt)
{
    const TestSupport::TempFolder program;
    const TestSupport::TempFolder home;
    const std::filesystem::path executable = CopyOfTheProgram(program, {"GUI"});
    // Cut off inside a tag.
    program.Write("GUI/start.gui", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<GUI>\n\t<WINDOW NAME=\"BROKEN\">\n"
                                   "\t\t<WINDOW_PARAMS LAZY=\"1\n");

    const Finished finished =
        runProgram(program.Path(), home.Path(), kUntilAFrame, executable, {}, {}, FrameShown(program.Path()));
    ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;
    ExpectStartedUnlessNoOpenGL(finished.exitCode, finished.errorOutput);
    if (finished.exitCode == 255)
        return;
    EXPECT_EQ(finished.exitCode, 0) << finished.errorOutput;
    const std::string logs = LogsOf(program.Path());
    EXPECT_NE(logs.find(kFrameShown), std::string::npos);
    EXPECT_NE(logs.find("Engine::MyEngine::Start MainLoop ended with:0"), std::string::npos);
    // One ERR line of the XML reader names the file and the line.
    bool named = false;
    for (size_t at = logs.find("start.gui, line"); at != std::string::npos && !named;
         at = logs.find("start.gui, line", at + 1))
    {
        const size_t lineStart = logs.rfind('\n', at) + 1;
        const std::string line = logs.substr(lineStart, at - lineStart);
        named = line.find(" ERR ") != std::string::npos && line.find("Engine::XML::Node") != std::string::npos;
    }
    EXPECT_TRUE(named) << logs.substr(0, 4000);
}

TEST(Program, WithoutASoundDeviceItRunsSilentAndSaysWhy)
{
    // With the game's sounds and music, which then go to the silent plug-in.
    const TestSupport::TempFolder program;
    const TestSupport::TempFolder home;
    const std::filesystem::path executable = CopyOfTheProgram(program, {"sounds.tload", "Sounds", "music.msc"});

    // A driver list that names no driver OpenAL has: no device opens, as on a machine without
    // sound hardware or with a broken sound server.
    const Finished finished = runProgram(program.Path(), home.Path(), kUntilAFrame, executable,
                                         {{"ALSOFT_DRIVERS", "no-such-driver"}}, {}, FrameShown(program.Path()));
    ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;
    ExpectStartedUnlessNoOpenGL(finished.exitCode, finished.errorOutput);
    if (finished.exitCode == 255)
        return;
    EXPECT_EQ(finished.exitCode, 0) << finished.errorOutput;
    const std::string text = LogsOf(program.Path());
    for (const char* line :
         {"OpenAL::OALSound::Init alcOpenDevice Failed!",
          "Engine::SoundManager::Init OALSound did not start -> running without sound (NULLSOUND)!", kFrameShown,
          "Engine::MyEngine::Start MainLoop ended with:0",
          // Where the memory went, on one line as the program ends.
          "Engine::MyEngine::Start Memory: resident ", " MiB; heap in use ", ", sound buffers 0.0 MiB"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text.substr(0, 4000);
}

TEST(Program, DamagedEffectCacheFilesAreRecompiledAndRewrittenWithoutAMessageBox)
{
    const TestSupport::TempFolder program;
    const TestSupport::TempFolder home;
    const std::filesystem::path executable = CopyOfTheProgram(program);
    const std::filesystem::path cache = home.Path() / "data" / "Mahjongg" / "FXCache";

    // The first start compiles the effects and fills the cache.
    const Finished first =
        runProgram(program.Path(), home.Path(), kUntilAFrame, executable, {}, {}, FrameShown(program.Path()));
    ASSERT_FALSE(first.stoppedBySignal) << first.errorOutput;
    ExpectStartedUnlessNoOpenGL(first.exitCode, first.errorOutput);
    if (first.exitCode == 255)
        return;
    const std::vector<std::filesystem::path> files = CacheFiles(cache);
    ASSERT_GE(files.size(), 3u);

    // Garbage, garbage behind the compiled form's mark, and a sound header over an effect that
    // has no technique (it passes the checksum, and used to make an effect with nothing in it).
    const auto u32 = [](uint32_t value) {
        std::string bytes;
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    const std::string text = "@glsl v\nvoid main() {}\n@end\n";
    // The text, no driver identity, no program binaries.
    const std::string payload = u32(static_cast<uint32_t>(text.size())) + text + u32(0) + u32(0);
    uint32_t checksum = 2166136261u;
    for (const char byte : payload)
        checksum = (checksum ^ static_cast<uint8_t>(byte)) * 16777619u;
    const std::string noTechnique =
        "MJFX" + u32(1) + u32(static_cast<uint32_t>(payload.size())) + u32(checksum) + payload;
    const std::string damaged[] = {"garbage, not an effect at all\n", "MJFX and then garbage", noTechnique};
    for (size_t i = 0; i < files.size(); ++i)
    {
        std::ofstream out(files[i], std::ios::binary | std::ios::trunc);
        out << damaged[i % 3];
    }
    for (const auto& log : std::filesystem::directory_iterator(program.Path() / "Logs"))
        std::filesystem::remove(log.path());

    const Finished second =
        runProgram(program.Path(), home.Path(), kUntilAFrame, executable, {}, {}, FrameShown(program.Path()));
    ASSERT_FALSE(second.stoppedBySignal) << second.errorOutput;
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_EQ(second.errorOutput.find("Error!"), std::string::npos) << "no message box: " << second.errorOutput;
    const std::string logs = LogsOf(program.Path());
    size_t notOk = 0;
    for (size_t at = logs.find("Cache is not OK -> Trying recompile!"); at != std::string::npos;
         at = logs.find("Cache is not OK -> Trying recompile!", at + 1))
        ++notOk;
    // Once in the effect log and once in the main log for every file.
    EXPECT_GE(notOk, files.size()) << logs.substr(0, 4000);
    EXPECT_NE(logs.find(kFrameShown), std::string::npos) << logs.substr(0, 4000);
    EXPECT_NE(logs.find("Engine::MyEngine::Start MainLoop ended with:0"), std::string::npos);
    for (const std::filesystem::path& file : files)
    {
        const std::string rewritten = ReadFile(file);
        EXPECT_EQ(rewritten.substr(0, 4), "MJFX") << file;
        EXPECT_NE(rewritten.find("@technique"), std::string::npos) << file;
    }
}

TEST(Program, ItsFirstStartTakesTheEffectsTheBuildCompiledAndCompilesNone)
{
    const TestSupport::TempFolder program;
    const TestSupport::TempFolder home;
    const std::filesystem::path executable = CopyOfTheProgram(program, {"FXCache"});
    if (CacheFiles(program.Path() / "FXCache").empty())
        GTEST_SKIP() << "The build had no OpenGL device to compile the effects with";

    const Finished first =
        runProgram(program.Path(), home.Path(), kUntilAFrame, executable, {}, {}, FrameShown(program.Path()));
    ASSERT_FALSE(first.stoppedBySignal) << first.errorOutput;
    ExpectStartedUnlessNoOpenGL(first.exitCode, first.errorOutput);
    if (first.exitCode == 255)
        return;
    EXPECT_EQ(first.exitCode, 0) << first.errorOutput;
    const std::string logs = LogsOf(program.Path());
    EXPECT_NE(logs.find(kFrameShown), std::string::npos) << logs.substr(0, 4000);
    // Every effect came from the shipped files: none failed its check, and none was compiled or
    // made again for this driver, either of which writes its file into the save folder (as a first
    // start without them does).
    EXPECT_EQ(logs.find("Cache is not OK"), std::string::npos) << logs.substr(0, 4000);
    EXPECT_TRUE(CacheFiles(home.Path() / "data" / "Mahjongg" / "FXCache").empty());
}

TEST(Program, ImagesTooLargeForTheDeviceAreRefusedFromTheirHeaderAndTheProgramGoesOn)
{
    // The game's tile sets, with pictures of a few dozen bytes that claim 10^10 pixels, 83
    // million pixels (332 MB decoded) and, behind a .png name, a TGA whose loader would ask for
    // a block of 2^64 bytes.
    const TestSupport::TempFolder program;
    const TestSupport::TempFolder home;
    // The tile sets come with their catalogue.
    const std::filesystem::path executable = CopyOfTheProgram(program, {"Stones", "Stones.stn"});
    ASSERT_TRUE(std::filesystem::exists(program.Path() / "Stones" / "classic_faces.png"));
    program.Write("Stones/classic_faces.png", TestSupport::PNGHeader(100000, 100000));
    program.Write("Stones/jade_faces.png", TestSupport::PNGHeader(8769, 9479));
    program.Write("Stones/classic_parts.png",
                  std::string("\x40\0\x0a\0\0\0\0\0\0\0\0\0\x08\0\x04\0\x20\x08\x83\0\x32\x64\x96", 23));

    const Finished finished =
        runProgram(program.Path(), home.Path(), kUntilAFrame, executable, {}, {}, FrameShown(program.Path()));
    ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;
    ExpectStartedUnlessNoOpenGL(finished.exitCode, finished.errorOutput);
    if (finished.exitCode == 255)
        return;
    EXPECT_EQ(finished.exitCode, 0) << finished.errorOutput;
    const std::string logs = LogsOf(program.Path());
    for (const char* line :
         {"Stones\\classic_faces.png refused: an image of 100000 x 100000 is larger than the largest texture",
          "Stones\\jade_faces.png refused: an image of 8769 x 9479 ",
          "Stones\\classic_parts.png refused: a TARGA image; the game reads PNG and JPEG", kFrameShown,
          "Engine::MyEngine::Start MainLoop ended with:0"})
        EXPECT_NE(logs.find(line), std::string::npos) << line << "\n" << logs.substr(0, 4000);
}

TEST(Program, WithASaveFolderItCanNotWriteItRunsAndSaysWhy)
{
    const TestSupport::TempFolder program;
    const TestSupport::TempFolder home;
    const std::filesystem::path executable = CopyOfTheProgram(program);
    const std::filesystem::path save = home.Path() / "data" / "Mahjongg";
    std::filesystem::create_directories(save);

    // Root writes through permissions, so the folder is mounted read-only over itself in a mount
    // namespace of the program's own; elsewhere its permissions do.
    // A process that can write there anyway (root without a mount namespace of its own, or a
    // process with the capability to override permissions) has no read-only folder to test.
    const auto readOnly = [&save] {
        const bool madeReadOnly =
            geteuid() != 0
                ? chmod(save.c_str(), 0555) == 0
                : unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      mount(save.c_str(), save.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                      mount(nullptr, save.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        const std::filesystem::path probe = save / "probe";
        const int written = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
        if (written < 0)
            return madeReadOnly;
        close(written);
        unlink(probe.c_str());
        return false;
    };
    const Finished finished =
        runProgram(program.Path(), home.Path(), kUntilAFrame, executable, {}, readOnly, FrameShown(program.Path()));
    ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;
    if (finished.exitCode == kSetUpFailed)
        GTEST_SKIP() << "The save folder can not be made read-only here: this process writes it anyway";
    ExpectStartedUnlessNoOpenGL(finished.exitCode, finished.errorOutput);
    if (finished.exitCode == 255)
        return;
    EXPECT_EQ(finished.exitCode, 0) << finished.errorOutput;
    const std::string logs = LogsOf(program.Path());
    for (const char* line : {"D3D9::D3DEffect::CreateFromNode DEFAULT cache file FXCache\\",
                             "not written, the effect goes on as compiled: FOPEN_S", kFrameShown,
                             "Engine::MyEngine::Start MainLoop ended with:0"})
        EXPECT_NE(logs.find(line), std::string::npos) << line << "\n" << logs.substr(0, 4000);
    // The cache's folder could not be made: its reason is told, not the missing folder's.
    EXPECT_EQ(logs.find("No such file or directory"), std::string::npos) << logs.substr(0, 4000);
    EXPECT_NE(logs.find(geteuid() == 0 ? "Read-only file system" : "Permission denied"), std::string::npos)
        << logs.substr(0, 4000);
    EXPECT_TRUE(CacheFiles(save / "FXCache").empty());
    EXPECT_FALSE(std::filesystem::exists(save / "config.cfg"));
}

namespace
{
    // Notes, when the sound goes, which of its neighbours in the release order are still there.
    struct SoundReleaseWitness : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onSoundDestroyed()
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            rendererPresent = engine->GetDisplay()->HasRenderer();
            keyInputPresent = engine->GetInputManager()->FindKeyInput(L"WinKeyInput") != nullptr;
            destroyed = true;
            return 0;
        }
        bool destroyed = false;
        bool rendererPresent = true;
        bool keyInputPresent = false;
    };
}

TEST(Program, TheRegistrarInstallsTheOpenALSoundAndReleasesItAfterTheRendererBeforeTheInputs)
{
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    STATIC_INIT registrar;
    engine->registerPluginsSignal.emit();
    Engine::ISound* const sound = engine->GetSound();
    EXPECT_EQ(sound->GetName(), L"OALSound");
    SoundReleaseWitness witness;
    sound->destroyedSignal.connect(&witness, &SoundReleaseWitness::onSoundDestroyed);

    engine->releasePluginsSignal.emit();
    EXPECT_TRUE(witness.destroyed);
    EXPECT_FALSE(witness.rendererPresent);
    EXPECT_TRUE(witness.keyInputPresent);
    EXPECT_THROW(engine->GetSoundManager()->GetSound(), Engine::error);
}

TEST(Program, InAProgramFolderItCanNotWriteTheLogsGoToTheSaveFolderAndTheLogSaysWhere)
{
    const TestSupport::TempFolder program;
    const TestSupport::TempFolder home;
    const std::filesystem::path executable = CopyOfTheProgram(program);
    const std::filesystem::path save = home.Path() / "data" / "Mahjongg";
    const std::filesystem::path folder = program.Path();
    // As for the save folder above: read-only by a mount of the program's own when run as root.
    const auto readOnly = [&folder] {
        const bool madeReadOnly =
            geteuid() != 0
                ? chmod(folder.c_str(), 0555) == 0 && chmod((folder / "Logs").c_str(), 0555) == 0
                : unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                      mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        const std::filesystem::path probe = folder / "Logs" / "probe";
        const int written = open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
        if (written < 0)
            return madeReadOnly;
        close(written);
        unlink(probe.c_str());
        return false;
    };
    const Finished finished = runProgram(folder, home.Path(), kUntilAFrame, executable, {}, readOnly, [&save] {
        return std::filesystem::exists(save / "Logs") && LogsOf(save).find(kFrameShown) != std::string::npos;
    });
    chmod(folder.c_str(), 0755);
    chmod((folder / "Logs").c_str(), 0755);
    ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;
    if (finished.exitCode == kSetUpFailed)
        GTEST_SKIP() << "The program folder can not be made read-only here: this process writes it anyway";
    ASSERT_TRUE(std::filesystem::exists(save / "Logs")) << finished.errorOutput;
    const std::string logs = LogsOf(save);
    EXPECT_NE(logs.find("the logs are written to"), std::string::npos) << logs.substr(0, 2000);
    EXPECT_NE(logs.find("Mahjongg\\Logs"), std::string::npos) << logs.substr(0, 2000);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "Logs"));
}

namespace
{
    // Leaves this process and what it starts without the capabilities that pass over file
    // permissions, so that even root keeps to the permissions of the files it owns.
    bool DropCapabilities()
    {
        // An exec gives root every capability of the bounding set back: the two that pass over a
        // file's permissions leave it first.
        if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
            return false;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2] = {};
        return syscall(SYS_capset, &header, none) == 0;
    }

    std::string Players(int count, const std::string& firstName = "P0")
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PROFILMANAGER>";
        for (int i = 0; i < count; ++i)
            text += "<PROFIL><NAME> \"|" + (i == 0 ? firstName : "P" + std::to_string(i)) + "|\" </NAME></PROFIL>";
        return text + "<ACTIVE_PROFIL> \"|P1|\" </ACTIVE_PROFIL></PROFILMANAGER>";
    }

    // The shipped menus with two more that change to each other at once, entered from the main menu.
    std::string MenusChangingToEachOther(const std::filesystem::path& shipped)
    {
        std::string menus = ReadFile(shipped);
        const auto changeTo = [](const std::string& menu) {
            return "<MENU_ACTION NAME=\"AT_ONCE\"><ACTION_CHILD TYPE=\"CHANGE_MENU\" MENU=\"" + menu +
                   "\"/></MENU_ACTION>";
        };
        const std::string mainMenu = "<MENU NAME=\"HAUPTMENU\">";
        const size_t main = menus.find(mainMenu);
        const size_t end = menus.rfind("</MENU_FILE>");
        if (main == std::string::npos || end == std::string::npos)
            return std::string();
        menus.insert(end, "<MENU NAME=\"CYCLE_A\">" + changeTo("CYCLE_B") + "</MENU><MENU NAME=\"CYCLE_B\">" +
                              changeTo("CYCLE_A") + "</MENU>\n");
        menus.insert(main + mainMenu.size(), changeTo("CYCLE_A"));
        return menus;
    }
}

// A player file that could not be opened was replaced by an empty one at the end; menus changing
// to each other crashed the program at its start; ten thousand players or a name of a megabyte
// took minutes and gigabytes.
TEST(Program, DamagedPlayersAndMenusNeverStopTheProgramAndTheUnreadablePlayersStay)
{
    const struct
    {
        const char* what;
        std::string profile;
        bool unreadable;
        bool cyclingMenus;
        const char* said;
        bool garbageStartUpFile = false;
    } cases[] = {
        {"ten thousand players", Players(10000), false, false,
         "profile.prf: 9990 players beyond the most of 10 refused"},
        {"a name of a megabyte", Players(2, std::string(1 << 20, 'x')), false, false,
         "profile.prf: a player name of 1048576 characters refused"},
        // A known player, so that the start goes on to the main menu.
        {"menus changing to each other", Players(2), false, true, "CYCLE_A > CYCLE_B > CYCLE_A > CYCLE_B"},
        // The program's folder of these cases has no font file of its own.
        {"no font file", "", false, false, "no font file (font*.fnt) found: the texts use the system's DejaVu Sans!"},
        {"a garbage start-up file", "", false, false,
         "Engine::MyEngine::readInitFile Init.ini does not load: the built-in defaults are used!", true},
        // Last: where a file can not be made unreadable, the case is skipped.
        {"an unreadable profile", Players(2), true, false,
         "LoadFromDisc profile.prf can not be opened (Permission denied)"},
    };
    for (const auto& damaged : cases)
    {
        SCOPED_TRACE(damaged.what);
        const TestSupport::TempFolder program;
        const TestSupport::TempFolder home;
        const std::filesystem::path executable = CopyOfTheProgram(program, {"menu.mnu"});
        const std::filesystem::path save = home.Path() / "data" / "Mahjongg";
        std::filesystem::create_directories(save);
        if (!damaged.profile.empty())
            home.Write("data/Mahjongg/profile.prf", damaged.profile);
        if (damaged.garbageStartUpFile)
            program.Write("Init.ini", "\x01\x02\xFF garbage");
        if (damaged.cyclingMenus)
        {
            const std::string menus = MenusChangingToEachOther(program.Path() / "menu.mnu");
            ASSERT_FALSE(menus.empty());
            program.Write("menu.mnu", menus);
        }
        const std::filesystem::path profile = save / "profile.prf";
        const auto unreadable = [&] {
            return chmod(profile.c_str(), 0) == 0 && (geteuid() != 0 || DropCapabilities()) &&
                   open(profile.c_str(), O_RDONLY) < 0;
        };
        const Finished finished =
            runProgram(program.Path(), home.Path(), kUntilAFrame, executable, {},
                       damaged.unreadable ? std::function<bool()>(unreadable) : std::function<bool()>(),
                       LogsHold(program.Path(), {kFrameShown, damaged.said}));
        chmod(profile.c_str(), 0644);
        ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;
        if (finished.exitCode == kSetUpFailed)
            GTEST_SKIP() << "The profile can not be made unreadable here";
        ExpectStartedUnlessNoOpenGL(finished.exitCode, finished.errorOutput);
        if (finished.exitCode == 255)
            return;
        EXPECT_EQ(finished.exitCode, 0) << finished.errorOutput;
        const std::string logs = LogsOf(program.Path());
        for (const char* line : {kFrameShown, damaged.said, "Engine::MyEngine::Start MainLoop ended with:0"})
            EXPECT_NE(logs.find(line), std::string::npos) << line << "\n" << logs.substr(0, 4000);
        if (damaged.garbageStartUpFile)
        {
            // The window kept the built-in size, which the configuration then saved (UTF-16).
            const std::string size("1\0"
                                   "0\0"
                                   "2\0"
                                   "4\0 \0"
                                   "7\0"
                                   "6\0"
                                   "8\0",
                                   16);
            EXPECT_NE(ReadFile(save / "config.cfg").find(size), std::string::npos);
        }
        if (damaged.unreadable)
        {
            EXPECT_EQ(ReadFile(profile), damaged.profile) << "kept byte for byte";
            EXPECT_FALSE(std::filesystem::exists(save / "profile.prf.bad"));
        }
    }
}

namespace
{
    // The whole shipped program in a folder of its own: the executable linked hard, every other
    // entry of the build's program folder linked but those named in own (left for the case to
    // write), and a start-up file that logs the load steps and the interactive main menu (L2).
    std::filesystem::path ShippedProgramFolder(const std::filesystem::path& root, const std::vector<std::string>& own)
    {
        namespace fs = std::filesystem;
        const fs::path content = programPath().parent_path();
        fs::create_directories(root / "Logs");
        for (const fs::directory_entry& entry : fs::directory_iterator(content))
        {
            const std::string name = entry.path().filename().string();
            if (name == "Logs" || name == "Init.ini" || entry.path() == programPath() ||
                std::find(own.begin(), own.end(), name) != own.end())
                continue;
            fs::create_symlink(fs::absolute(entry.path()), root / name);
        }
        fs::create_hard_link(programPath(), root / programPath().filename());
        std::string init = ReadFile(content / "Init.ini");
        const std::string quiet = "LOG_INFO=\"L0\"";
        if (const size_t at = init.find(quiet); at != std::string::npos)
            init.replace(at, quiet.size(), "LOG_INFO=\"L2\"");
        std::ofstream(root / "Init.ini", std::ios::binary) << init;
        return root / programPath().filename();
    }

    // The main menu, or for a start without a player the first player's creation.
    constexpr const char* kMenuInteractive = " interactive after ";

#if MAHJONGG_ADDRESS_SANITIZER
    // The sanitizers make a start several times slower, and a busy machine slower again: a start
    // that passes the watchdog is closed before it reaches the menu.
    constexpr std::chrono::seconds kWatchdog(90);
#else
    constexpr std::chrono::seconds kWatchdog(20);
#endif
}

TEST(Program, EachStartFileMissingOrDamagedStillLeadsToAPresentedFrameWithTheMainMenuActive)
{
    const std::string intro = ReadFile(programPath().parent_path() / "intro.wmv");
    ASSERT_GT(intro.size(), 1000u);
    struct Case
    {
        const char* what;
        const char* file;    // in the program's folder; "profile.prf" is the player's
        std::string content; // empty: missing
    };
    const Case cases[] = {
        {"no splash file", "splash.spl", ""},
        {"a splash file cut inside a tag", "splash.spl", "<SPLASH SPLASH_WINDOW=\"SPLASH_PICTURE\">\n<GUI_FILE FILE_"},
        {"a second menu file cut short", "menu_extra.mnu", "<MENUES>\n<MENU NAME=\"EXTRA\">\n<ACTIVATE"},
        {"no style of play", "gamestyle.sty", ""},
        {"a style of play of garbage", "gamestyle.sty", std::string("\x01\xFF\xFE garbage <<<", 15)},
        {"a player file of garbage", "profile.prf", std::string("\x78\x9C garbage", 10)},
        {"no intro video", "intro.wmv", ""},
        {"an intro video that is text", "intro.wmv", "This is no video.\n"},
        {"an intro video cut short", "intro.wmv", intro.substr(0, intro.size() / 3)},
        {"no video decoders beside the program", Platform::MediaDecoderModuleName(), ""},
    };
    for (const Case& damaged : cases)
    {
        SCOPED_TRACE(damaged.what);
        const TestSupport::TempFolder program;
        const TestSupport::TempFolder home;
        const std::string file = damaged.file;
        const std::filesystem::path executable = ShippedProgramFolder(program.Path(), {file});
        if (file == "profile.prf")
            home.Write("data/Mahjongg/profile.prf", damaged.content);
        else if (!damaged.content.empty())
            program.Write(file, damaged.content);

        const std::filesystem::path folder = program.Path();
        const Finished finished = runProgram(folder, home.Path(), kWatchdog, executable, {}, {}, [folder] {
            return LogsOf(folder).find(kMenuInteractive) != std::string::npos;
        });
        ASSERT_FALSE(finished.stoppedBySignal) << finished.errorOutput;
        ExpectStartedUnlessNoOpenGL(finished.exitCode, finished.errorOutput);
        if (finished.exitCode == 255)
            return;
        EXPECT_EQ(finished.exitCode, 0) << finished.errorOutput;
        const std::string logs = LogsOf(folder);
        EXPECT_NE(logs.find(kMenuInteractive), std::string::npos) << logs.substr(0, 6000);
        if (file == Platform::MediaDecoderModuleName())
        {
            EXPECT_NE(logs.find("intro.wmv not played"), std::string::npos) << logs.substr(0, 6000);
        }
    }
}
