#include "FuzzSupport.h"

#include "engine/anim/FFD.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/File.h"
#include "engine/engine/io/FilePtr.h"
#include "engine/engine/io/FileSystems.h"
#include "engine/engine/xml/XMLNode.h"
#include "plugins/filesystems/GOB2FileSystem.h"
#include "plugins/filesystems/StaticInit.h"
#include "plugins/filesystems/WinFileSystem.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace FuzzSupport
{
    namespace
    {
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

        bool prepare()
        {
            static FileSystemPlugins::TypeRegistration folders(std::make_shared<WinFS::WinFileSystem>());
            static FileSystemPlugins::TypeRegistration archives(std::make_shared<GOBFS::GOB2FileSystem>());
            static const FixedEnvironment environment;
            Engine::Environment::SetSource(&environment);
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
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        const std::string root = m_path.string() + "/";
        m_fileSystem = Engine::FileSystems::Create(Engine::FileSystemParams(
            Engine::FileSystemType::NATIVE, 0, std::wstring(root.begin(), root.end()), true));
        if (!m_fileSystem)
            std::abort();
        Engine::FileSystems::Clear();
        Engine::FileSystems::Add(m_fileSystem);
    }

    ScratchFolder::~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::filesystem::path ScratchFolder::Write(const std::string& name, std::string_view bytes) const
    {
        const std::filesystem::path file = m_path / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
            std::abort();
        return file;
    }

    GlobalSettingsGuard::GlobalSettingsGuard()
        : m_toConsole(Engine::Log::ToConsole()),
          m_toOutput(Engine::Log::ToOutput()),
          m_consoleCategories(Engine::Log::ConsoleCategories()),
          m_outputCategories(Engine::Log::OutputCategories()),
          m_environment(*Engine::MyEngine::GetInstance()->GetEnvironment()),
          m_ffdTimeStep(Engine::FFD::TimeStep),
          m_ffdMaxAcceleration(Engine::FFD::MaxAcceleration),
          m_ffdMaxVelocity(Engine::FFD::MaxVelocity),
          m_ffdDamping(Engine::FFD::Damping),
          m_ffdUse(Engine::FFD::UseFFD)
    {
        for (int level = 0; level < kLevels; ++level)
        {
            m_reporting[level] = Engine::Log::ReportingLevel(level);
            m_console[level] = Engine::Log::ConsoleLevel(level);
        }
    }

    GlobalSettingsGuard::~GlobalSettingsGuard()
    {
        for (int level = 0; level < kLevels; ++level)
        {
            Engine::Log::ReportingLevel(level) = m_reporting[level];
            Engine::Log::ConsoleLevel(level) = m_console[level];
        }
        Engine::Log::ToConsole() = m_toConsole;
        Engine::Log::ToOutput() = m_toOutput;
        Engine::Log::ConsoleCategories() = m_consoleCategories;
        Engine::Log::OutputCategories() = m_outputCategories;
        *Engine::MyEngine::GetInstance()->GetEnvironment() = m_environment;
        Engine::FFD::TimeStep = m_ffdTimeStep;
        Engine::FFD::MaxAcceleration = m_ffdMaxAcceleration;
        Engine::FFD::MaxVelocity = m_ffdMaxVelocity;
        Engine::FFD::Damping = m_ffdDamping;
        Engine::FFD::UseFFD = m_ffdUse;
    }
}
