/*
 * Sets up one quiet engine per process and turns raw fuzz input into views, texts, documents or
 * files on disk. Prepare has to come first, because it registers the file system types from which
 * ScratchFolder creates its mount. The log, the mount list and the engine are process-wide, so
 * what one input changes is still there for the next; GlobalSettingsGuard undoes this for the
 * settings it saves, but not for the mount list.
 */
#include "FuzzSupport.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "plugins/filesystems/GOB2FileSystem.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace FuzzSupport
{
    namespace
    {
        // The log levels handled here are 0 to 3. The arrays in GlobalSettingsGuard have their
        // size written out as 4, so both must change together.
        constexpr int kLevels = 4;

        // Fixed answers for the built-in variables: the live engine values they normally come
        // from (display, cursor, timers) are not there in a fuzz run.
        class FixedEnvironment : public Engine::IEnvironmentSource
        {
        public:
            std::array<int, 4> GetProductVersion() const override { return {1, 2, 3, 4}; }
            std::wstring GetProductName() const override { return L"Fuzz"; }
            std::wstring GetSavePath() const override { return L"save\\"; }
            std::wstring GetWorkingDirectory() const override { return L"work"; }
            std::wstring GetApplicationDirectory() const override { return L"app"; }
            std::array<float, 2> GetCursorPosition() const override { return {12.0f, 34.0f}; }
            std::array<uint32_t, 2> GetScreenSize() const override { return {800, 600}; }
            double GetElapsedTime() const override { return 1.5; }
            double GetDeltaTime() const override { return 0.02; }
            double GetRenderDeltaTime() const override { return 0.016; }
        };

        void silenceLog()
        {
            for (int level = 0; level < kLevels; ++level)
            {
                Engine::Log::ReportingLevel(level) = Engine::LogThreshold::OFF;
                Engine::Log::ConsoleLevel(level) = Engine::LogThreshold::OFF;
            }
            Engine::Log::ToConsole() = false;
            Engine::Log::ToOutput() = false;
        }

        // Returns true only so that a static initialiser can run it. The log is silenced before
        // the engine is built, so construction is quiet too, and the mount list is emptied
        // afterwards, so nothing mounted by then stays.
        bool prepare()
        {
            // Registered for the life of the process.
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            Engine::FileSystems::RegisterType(std::make_shared<GOBFS::GOB2FileSystem>());
            static const FixedEnvironment environment;
            Engine::Environment::SetSource(&environment);
            // Only the exact value 1 keeps the log; unset, empty, 0 or true silences it. The null
            // test comes first because a string cannot be built from a null pointer.
            const char* const keepLog = std::getenv("MAHJONGG_FUZZ_LOG");
            if (!keepLog || std::string(keepLog) != "1")
                silenceLog();
            // The engine is built before any input is read, so its construction is not charged
            // to the first input.
            Engine::MyEngine::GetInstance();
            Engine::FileSystems::Get();
            Engine::FileSystems::Clear();
            return true;
        }
    }

    void Prepare()
    {
        static const bool prepared = prepare();
        (void)prepared;
    }

    // Unlike assert, this also works in builds with NDEBUG. abort raises SIGABRT, which a fuzzer
    // records as a crash of the current input.
    void Check(bool holds, const char* property)
    {
        if (holds)
            return;
        std::fprintf(stderr, "fuzz check failed: %s\n", property);
        std::abort();
    }

    std::string_view Bytes(const uint8_t* data, size_t size)
    {
        return std::string_view(reinterpret_cast<const char*>(data), size);
    }

    std::wstring Text(const uint8_t* data, size_t size)
    {
        // 65001 is the UTF-8 code page. The string is built with its length, so a zero byte in the
        // input does not end it early.
        return Engine::ToWide(std::string(Bytes(data, size)), 65001);
    }

    bool ReadDocument(const uint8_t* data, size_t size, Engine::XML::Node& root, bool removeUnreadable)
    {
        Engine::File file;
        file.SetBuffer(std::make_shared<Engine::FileBuffer>(data, static_cast<unsigned>(size)));
        return root.LoadFromFile(file, removeUnreadable);
    }

    ScratchFolder& ScratchFolder::Get()
    {
        static ScratchFolder folder;
        return folder;
    }

    ScratchFolder::ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "mahjongg_fuzz_XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so pattern must be writable
        // and holds the real name only afterwards. Parallel fuzz processes each get their own
        // folder.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
        const std::string root = path.string() + "/";
        fileSystem = Engine::FileSystems::Create(
            Engine::FileSystemParams(Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true));
        if (!fileSystem)
            std::abort();
        // Drops whatever was mounted before, so a target that wants further mounts has to add them
        // after the first call of Get.
        Engine::FileSystems::Clear();
        Engine::FileSystems::Add(fileSystem);
    }

    ScratchFolder::~ScratchFolder()
    {
        // The error_code form reports file errors without throwing out of the destructor. Static
        // destructors do not run after abort, so a failed Check leaves the folder and its files on
        // disk.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    // name must be relative, since path / name drops the folder for an absolute one. An earlier
    // file of the same name is truncated, so no bytes of a longer previous input remain.
    std::filesystem::path ScratchFolder::Write(const std::string& name, std::string_view bytes) const
    {
        const std::filesystem::path file = path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test, so that a failed final flush shows in the stream state as well.
        out.close();
        if (!out)
            std::abort();
        return file;
    }

    GlobalSettingsGuard::GlobalSettingsGuard()
        : toConsole(Engine::Log::ToConsole()), toOutput(Engine::Log::ToOutput()),
          consoleCategories(Engine::Log::ConsoleCategories()), outputCategories(Engine::Log::OutputCategories()),
          environment(*Engine::MyEngine::GetInstance()->GetEnvironment()), ffdTimeStep(Engine::FFD::TimeStep),
          ffdMaxAcceleration(Engine::FFD::MaxAcceleration), ffdMaxVelocity(Engine::FFD::MaxVelocity),
          ffdDamping(Engine::FFD::Damping), ffdUse(Engine::FFD::UseFFD)
    {
        for (int level = 0; level < kLevels; ++level)
        {
            reporting[level] = Engine::Log::ReportingLevel(level);
            console[level] = Engine::Log::ConsoleLevel(level);
        }
    }

    // Assigns into the existing objects, the engine's environment included, instead of replacing
    // them. Nested guards must end in reverse order, as locals do, or the inner one's values would
    // be the last written.
    GlobalSettingsGuard::~GlobalSettingsGuard()
    {
        for (int level = 0; level < kLevels; ++level)
        {
            Engine::Log::ReportingLevel(level) = reporting[level];
            Engine::Log::ConsoleLevel(level) = console[level];
        }
        Engine::Log::ToConsole() = toConsole;
        Engine::Log::ToOutput() = toOutput;
        Engine::Log::ConsoleCategories() = consoleCategories;
        Engine::Log::OutputCategories() = outputCategories;
        *Engine::MyEngine::GetInstance()->GetEnvironment() = environment;
        Engine::FFD::TimeStep = ffdTimeStep;
        Engine::FFD::MaxAcceleration = ffdMaxAcceleration;
        Engine::FFD::MaxVelocity = ffdMaxVelocity;
        Engine::FFD::Damping = ffdDamping;
        Engine::FFD::UseFFD = ffdUse;
    }
}
