#include "engine/engine/app/MyEngine.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/io/FileSystems.h"
#include "platform/win32/system/DebugOutput.h"
#include "plugins/filesystems/WinFileSystem.h"

#include "support/TempFolder.h"
#include "support/Verdict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

TEST(MyEngine, GetInstanceYieldsOneEngineWithOneEnvironment)
{
    Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(Engine::MyEngine::GetInstance(), engine);

    Engine::Environment* const environment = engine->GetEnvironment();
    ASSERT_NE(environment, nullptr);
    EXPECT_EQ(engine->GetEnvironment(), environment);

    // Variables live in the engine's one environment, whoever set them.
    environment->SetVariable(L"ENGINE_TEST", L"1");
    bool value = false;
    EXPECT_TRUE(Engine::MyEngine::GetInstance()->GetEnvironment()->GetBool(L"ENGINE_TEST", value));
    EXPECT_TRUE(value);
}

// Releasing empties the process's one engine, so it runs in a child process of its own.
TEST(MyEngineDeathTest, GetEnvironmentAfterReleaseThrowsAndTellsTheDebugger)
{
    EXPECT_EXIT(
        {
            std::string debugOutput;
            Platform::SetDebugOutputObserver([&](const std::string& text) { debugOutput += text; });

            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            engine->Release();
            engine->Release();
            try
            {
                engine->GetEnvironment();
            }
            catch (const Engine::error& e)
            {
                const bool told = debugOutput.find("No Environment created!") != std::string::npos;
                std::_Exit(TestSupport::AllHold(
                               {{"the error says the environment is missing", e.message == L"No Environment created!"},
                                {"the debug output says so too", told}})
                               ? 0
                               : 2);
            }
            TestSupport::AllHold({{"asking for the released environment throws", false}});
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// The engine's source files all log to "Logs/MyEngine.log". Each opening of a log file empties it,
// so the lines of one file must not be lost when another file of the engine logs next. It runs in
// a process of its own, which has not opened the engine's log anywhere else.
TEST(MyEngineDeathTest, LinesFromEveryPartOfTheEngineStayInTheOneEngineLog)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const TestSupport::TempFolder folder;
            std::filesystem::create_directories(folder.Path() / "Logs");
            std::filesystem::current_path(folder.Path());
            Engine::Log::ReportingLevel(Engine::LogLevel::INFO) = Engine::LogThreshold::L0;
            Engine::Log::ToOutput() = true;

            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            engine->loadPlugin(L"Renderer");
            engine->Stop(5);

            std::ifstream file(folder.Path() / "Logs" / "MyEngine.log", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const size_t plugin = text.find("Engine::MyEngine::loadPlugin Renderer");
            const size_t stop = text.find("Engine::MyEngine::Stop Return Value5");
            const bool inOrder = plugin != std::string::npos && stop != std::string::npos && plugin < stop;
            const bool whole = text.find('\0') == std::string::npos;
            std::filesystem::current_path(std::filesystem::temp_directory_path());
            std::filesystem::remove_all(folder.Path());
            std::_Exit(TestSupport::AllHold(
                           {{"both lines are in the log, in order", inOrder}, {"the log holds no zero bytes", whole}})
                           ? 0
                           : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

// The engine is a static made on its first use and clears the mount list when it is destroyed at
// process end: a mount list first used after the engine was made must still be there then.
TEST(MyEngineDeathTest, AtProcessEndTheEngineStillFindsAMountListMadeAfterIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Engine::MyEngine::GetInstance();
            // The working folder is mounted on first use: a list with something to clear.
            Engine::FileSystems::RegisterType(std::make_shared<WinFS::WinFileSystem>());
            Engine::FileSystems::Get();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
