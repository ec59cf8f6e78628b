#include "engine/engine/MyEngine.h"

#include "engine/engine/ConsoleWindow.h"
#include "engine/engine/Environment.h"
#include "engine/engine/Error.h"
#include "platform/win32/DebugOutput.h"

#include <string>

namespace Engine
{
    namespace
    {
        // Getters that must not fail say so in the debugger output before they throw.
        [[noreturn]] void missingManager(const std::wstring& message)
        {
            OutputDebugStringW(message.c_str());
            throw error(message);
        }
    }

    MyEngine* MyEngine::GetInstance()
    {
        static MyEngine engine;
        return &engine;
    }

    // The engine answers console commands, but only connects to its own manager once it is up.
    MyEngine::MyEngine() : ConsoleCommandReceiver(false), console(&ConsoleWindow::Get())
    {
        environment.reset(new Environment);
    }

    MyEngine::~MyEngine()
    {
        Release();
    }

    void MyEngine::Release()
    {
        environment.reset();
    }

    Environment* MyEngine::GetEnvironment() const
    {
        if (!environment)
            missingManager(L"No Environment created!");
        return environment.get();
    }
}
