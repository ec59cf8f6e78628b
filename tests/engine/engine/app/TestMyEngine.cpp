#include "engine/engine/app/MyEngine.h"

#include "engine/engine/app/Environment.h"
#include "engine/engine/core/Error.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
                std::_Exit(e.message == L"No Environment created!" && told ? 0 : 2);
            }
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}
