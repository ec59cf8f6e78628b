#pragma once

#include "engine/engine/app/MyEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace TestSupport
{
    // The default managers that the code of a subsystem below the application reaches through the
    // engine, put into the engine before the program's first case: without the application
    // library the engine holds only the ground's parts. Listed in the order the application
    // builds them, as a manager may ask the engine for those before it; the engine drops them
    // when it goes at exit.
    template <typename... Managers>
    class EngineManagers : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            Engine::MyEngine* const engine = Engine::MyEngine::GetInstance();
            (engine->Install(std::make_shared<Managers>()), ...);
        }
    };

    // Registers them for the test program; use at namespace scope of one of its files:
    //   const bool kManagers = TestSupport::InstallEngineManagers<Engine::Display>();
    template <typename... Managers>
    bool InstallEngineManagers()
    {
        ::testing::AddGlobalTestEnvironment(new EngineManagers<Managers...>());
        return true;
    }
}
