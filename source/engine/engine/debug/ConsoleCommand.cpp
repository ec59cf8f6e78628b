/*
 * Holds named console commands and answers a console manager's two signals, one to run a typed
 * line and one to complete it. A receiver connects its slots to a manager and keeps its commands
 * under their lowered names, the form in which typed lines are looked up. A line with enough
 * arguments goes to the command's own slots and then to ExecuteCommand; a shorter one gets the
 * usage text as its result.
 */
#include "engine/engine/debug/ConsoleCommand.h"

#include "engine/engine/app/MyEngine.h"

namespace Engine
{
    // In the initialisers name means the parameter, so lowerName does not depend on the order of
    // the members.
    ConsoleCommand::ConsoleCommand(const std::wstring& name, const int& minimumArguments, const std::wstring& usage,
                                   const bool& describeState)
        : name(name), lowerName(LowerConsoleText(name)), minimumArguments(minimumArguments), usage(usage),
          describeState(describeState)
    {
    }

    bool ConsoleCommand::Matches(const std::wstring& name) const
    {
        return LowerConsoleText(name) == lowerName;
    }

    ConsoleCommandReceiver::ConsoleCommandReceiver()
    {
        ConnectConsole();
    }

    // With connect false the receiver hears no console until ConnectConsole is called.
    ConsoleCommandReceiver::ConsoleCommandReceiver(const bool& connect)
    {
        if (connect)
            ConnectConsole();
    }

    ConsoleCommandReceiver::~ConsoleCommandReceiver()
    {
        // Through the slot owner rather than the manager: the manager may be gone already.
        disconnect_all();
        commands.clear();
    }

    void ConsoleCommandReceiver::ConnectConsole()
    {
        ConnectConsole(MyEngine::GetInstance()->GetConsoleCommandManager());
    }

    void ConsoleCommandReceiver::ConnectConsole(ConsoleCommandManager& manager)
    {
        // Repeating the call with the current manager must not connect the slots a second time.
        if (this->manager == &manager)
            return;
        this->manager = &manager;
        // At the ordinary priority: receivers answer in the order they connected.
        manager.completionRequest.connect(this, &ConsoleCommandReceiver::onComplete);
        manager.executeRequest.connect(this, &ConsoleCommandReceiver::onExecute);
    }

    void ConsoleCommandReceiver::AddCommand(std::shared_ptr<ConsoleCommand> command)
    {
        if (!command)
            return;
        const std::wstring key = command->GetLowerName();
        commands.emplace(key, std::move(command));
    }

    void ConsoleCommandReceiver::AddCommands(std::span<const ConsoleCommandText> table)
    {
        for (const ConsoleCommandText& row : table)
            AddCommand(std::make_shared<ConsoleCommand>(row.name, row.minimumArguments, row.usage, row.describeState));
    }

    void ConsoleCommandReceiver::DescribeCommand(ConsoleCommand&, TypedConsoleCommand&)
    {
    }

    void ConsoleCommandReceiver::ExecuteCommand(ConsoleCommand&, TypedConsoleCommand&)
    {
    }

    void ConsoleCommandReceiver::CompleteArguments(const TypedConsoleCommand&, std::vector<std::wstring>&)
    {
    }

    int32_t ConsoleCommandReceiver::onExecute(TypedConsoleCommand& line, bool& handled)
    {
        const auto found = commands.find(line.GetLowerCommand());
        if (found == commands.end())
            return 0;
        // Set before the arguments are counted, so a known command with too few still counts as
        // handled. For an unknown name the flag stays as it came.
        handled = true;
        // Held here, so that a handler that drops commands can not pull it away mid-call.
        const std::shared_ptr<ConsoleCommand> command = found->second;
        if (line.GetArgumentCount() >= command->GetMinimumArguments())
        {
            command->emit(*command, line);
            ExecuteCommand(*command, line);
            return 0;
        }
        if (!command->DescribesState())
        {
            line.SetResult(command->GetUsage());
            return 0;
        }
        DescribeCommand(*command, line);
        // DescribeCommand has to run first, as its result is read back here and put below the
        // usage: usage "speed <n>" and result "5" give two lines.
        line.SetResult(command->GetUsage() + L"\n" + line.GetResult());
        return 0;
    }

    int32_t ConsoleCommandReceiver::onComplete(const TypedConsoleCommand& line, std::vector<std::wstring>& candidates)
    {
        const std::wstring& word = line.GetLowerCommand();
        const bool hasArguments = line.GetArgumentCount() > 0;
        for (const auto& [lowerName, command] : commands)
        {
            // An empty word without arguments matches every command. Once arguments are typed only
            // the exact name will do: "go" offers "goto", "go 1" does not.
            if (!lowerName.starts_with(word) || (hasArguments && lowerName != word))
                continue;
            if (lowerName.size() > word.size())
            {
                candidates.push_back(command->GetName());
                continue;
            }
            std::vector<std::wstring> arguments;
            CompleteArguments(line, arguments);
            // Candidates are whole lines, so the command's name is put before each argument.
            for (const std::wstring& argument : arguments)
                candidates.push_back(command->GetName() + L" " + argument);
        }
        return 0;
    }
}
