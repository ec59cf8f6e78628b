#pragma once

#include "engine/engine/core/Signals.h"
#include "engine/engine/debug/TypedConsoleCommand.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Engine
{
    class ConsoleCommand;

    using ConsoleCommandSignal = SigSlot::signal2<ConsoleCommand&, TypedConsoleCommand&, SigSlot::multi_threaded_local>;

    // A developer-console command. The command is itself the signal emitted, with the command and
    // the typed line, whenever it runs, so code may listen to one command alone.
    class ConsoleCommand : public ConsoleCommandSignal
    {
    public:
        // usage: the name, the argument pattern, ";" and a description, e.g.
        // "E_SaveConfig; speichert Configfile". describeState: a call with too few arguments shows
        // the receiver's description of the current state under the usage text.
        ConsoleCommand(const std::wstring& name, const int& minimumArguments, const std::wstring& usage,
                       const bool& describeState);

        // Names compare without regard to the case of A to Z.
        bool Matches(const std::wstring& name) const;

        const std::wstring& GetName() const { return name; }
        const std::wstring& GetLowerName() const { return lowerName; }
        int GetMinimumArguments() const { return minimumArguments; }
        const std::wstring& GetUsage() const { return usage; }
        bool DescribesState() const { return describeState; }

    private:
        std::wstring name;
        std::wstring lowerName;
        int minimumArguments;
        std::wstring usage;
        bool describeState;
    };

    // One row of a receiver's command table.
    struct ConsoleCommandText
    {
        const wchar_t* name;
        int minimumArguments;
        const wchar_t* usage;
        bool describeState = true;
    };

    // Carries typed lines to every receiver: one request asks them to run the line, the other to
    // complete it. Receivers never stop an emission, so all of them see every request.
    class ConsoleCommandManager : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        ConsoleCommandManager() = default;

        // The line and a flag a receiver sets when it knows the command.
        SigSlot::signal2<TypedConsoleCommand&, bool&, SigSlot::multi_threaded_local> executeRequest;
        // The line and the list that receives the candidates.
        SigSlot::signal2<const TypedConsoleCommand&, std::vector<std::wstring>&, SigSlot::multi_threaded_local>
            completionRequest;
    };

    // Base of every component that offers console commands. Names are case-insensitive within a
    // receiver; two receivers may offer the same name, and both then answer.
    class ConsoleCommandReceiver : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Listens to the engine's console from construction on.
        ConsoleCommandReceiver();
        // Listens to the engine's console only when connect is true; ConnectConsole does it later.
        explicit ConsoleCommandReceiver(const bool& connect);
        // Leaves both requests before the commands go.
        ~ConsoleCommandReceiver() override;

        ConsoleCommandReceiver(const ConsoleCommandReceiver&) = delete;
        ConsoleCommandReceiver& operator=(const ConsoleCommandReceiver&) = delete;

        // Listens to the engine's requests, or to another manager's; to each at most once.
        void ConnectConsole();
        void ConnectConsole(ConsoleCommandManager& manager);

        // Keeps the command under its lower-case name; a name already taken keeps its first command.
        void AddCommand(std::shared_ptr<ConsoleCommand> command);
        // A command for every row, in order.
        void AddCommands(std::span<const ConsoleCommandText> table);

        // Writes the current state of the command into the line's result.
        virtual void DescribeCommand(ConsoleCommand& command, TypedConsoleCommand& line);
        // Runs the command and writes its answer into the line's result.
        virtual void ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line);
        // Argument candidates for a line whose command word names one of this receiver's commands.
        virtual void CompleteArguments(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates);

        int32_t onExecute(TypedConsoleCommand& line, bool& handled);
        int32_t onComplete(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates);

    protected:
        std::map<std::wstring, std::shared_ptr<ConsoleCommand>> commands;

    private:
        ConsoleCommandManager* manager = nullptr;
    };
}
