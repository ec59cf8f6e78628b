#pragma once

#include "engine/engine/ConsoleCommand.h"
#include "engine/engine/ConsoleInput.h"
#include "engine/engine/Signals.h"

#include <memory>

namespace Engine
{
    class ConsoleWindow;
    class Environment;
    class TypedConsoleCommand;

    // The one engine object of the process. It owns the engine-side managers, and every
    // subsystem reaches them through GetInstance and the getters, which throw Engine::error when
    // their manager is missing.
    class MyEngine : public ConsoleCommandReceiver
    {
    public:
        // Built on the first call, destroyed at process exit.
        static MyEngine* GetInstance();

        MyEngine(const MyEngine&) = delete;
        MyEngine& operator=(const MyEngine&) = delete;
        ~MyEngine();

        // Drops the managers in their fixed order; running it again finds them gone already.
        void Release();

        Environment* GetEnvironment() const;

        ConsoleWindow* GetConsole() const { return console; }
        ConsoleCommandManager& GetConsoleCommandManager() { return consoleCommandManager; }
        ConsoleInput& GetConsoleInput() { return consoleInput; }

        // The developer console's input view opens (true) or closes.
        SigSlot::signal1<const bool&, SigSlot::multi_threaded_local> consoleShownSignal;
        // The line being typed changed.
        SigSlot::signal1<TypedConsoleCommand*, SigSlot::multi_threaded_local> consoleCommandChangedSignal;
        // A line leaves the history; it is deleted after this signal.
        SigSlot::signal1<TypedConsoleCommand*, SigSlot::multi_threaded_local> consoleCommandRemovedSignal;
        // A new line entered the history at a position.
        SigSlot::signal2<TypedConsoleCommand*, const int&, SigSlot::multi_threaded_local> consoleCommandAddedSignal;

    private:
        MyEngine();

        std::shared_ptr<Environment> environment;
        ConsoleWindow* console;
        ConsoleCommandManager consoleCommandManager;
        ConsoleInput consoleInput;
    };
}
