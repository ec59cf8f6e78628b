/*
 * Drives console commands along the path a typed line takes: Console emits the line through the
 * manager's signals, connected receivers look the command up, and the hooks of CommandReceiver
 * record the call or supply an answer. The outcome is read from the line's result text and the
 * handled flag, or from the candidate list for completion. A receiver has to be connected to a
 * manager before lines reach it, but commands may be added afterwards. The last tests destroy
 * receiver and manager in either order.
 */
#include "engine/engine/debug/ConsoleCommand.h"

#include <gtest/gtest.h>

using Engine::ConsoleCommand;
using Engine::ConsoleCommandManager;
using Engine::TypedConsoleCommand;

namespace
{
    // A receiver that records what its hooks were asked and answers like the engine's commands.
    class CommandReceiver : public Engine::ConsoleCommandReceiver
    {
    public:
        CommandReceiver() : ConsoleCommandReceiver(false) {}

        // Records the name as registered, not as typed, and replaces whatever result the line
        // held.
        void ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line) override
        {
            executed.push_back(command.GetName());
            line.SetResult(L"Set!");
        }
        // With an empty state the line's earlier result is left alone, and the usage tests then
        // see it come through.
        void DescribeCommand(ConsoleCommand&, TypedConsoleCommand& line) override
        {
            if (!state.empty())
                line.SetResult(state);
        }
        // Appends bare arguments without looking at what was typed. The command name in front of
        // them in the results is not added here.
        void CompleteArguments(const TypedConsoleCommand&, std::vector<std::wstring>& candidates) override
        {
            candidates.insert(candidates.end(), arguments.begin(), arguments.end());
        }

        void add(const std::wstring& name, int minimum, bool describeState = false)
        {
            AddCommand(std::make_shared<ConsoleCommand>(name, minimum, name + L" usage", describeState));
        }

        std::vector<std::wstring> executed;
        std::wstring state;
        std::vector<std::wstring> arguments;
    };

    struct Console
    {
        ConsoleCommandManager manager;

        // Sets the "not found" text and a false flag beforehand; both still stand after the
        // emission if no receiver knows the command.
        bool execute(TypedConsoleCommand& line)
        {
            line.SetResult(L"Befehl nicht gefunden!");
            bool handled = false;
            manager.executeRequest.emit(line, handled);
            return handled;
        }
        std::vector<std::wstring> complete(const std::wstring& text)
        {
            std::vector<std::wstring> candidates;
            manager.completionRequest.emit(TypedConsoleCommand(text), candidates);
            return candidates;
        }
    };
}

// Case is ignored, but the whole text has to agree: a trailing blank already makes it a different
// name.
TEST(ConsoleCommand, NamesMatchWithoutRegardToCase)
{
    const ConsoleCommand command(L"E_SaveConfig", 0, L"E_SaveConfig; speichert Configfile", false);
    EXPECT_EQ(command.GetLowerName(), L"e_saveconfig");
    EXPECT_TRUE(command.Matches(L"E_SAVECONFIG"));
    EXPECT_TRUE(command.Matches(L"e_saveconfig"));
    EXPECT_FALSE(command.Matches(L"e_saveconfig "));
}

TEST(ConsoleCommand, KnownCommandRunsWithEnoughArguments)
{
    Console console;
    CommandReceiver receiver;
    receiver.ConnectConsole(console.manager);
    receiver.add(L"E_SaveConfig", 0);
    receiver.add(L"E_Exit", 1);

    TypedConsoleCommand save(L"e_saveconfig");
    EXPECT_TRUE(console.execute(save));
    EXPECT_EQ(save.GetResult(), L"Set!");

    TypedConsoleCommand unknown(L"E_Nothing 1");
    EXPECT_FALSE(console.execute(unknown));
    EXPECT_EQ(unknown.GetResult(), L"Befehl nicht gefunden!");

    // The command wants one argument and gets none. The line counts as handled and shows the usage
    // text, but ExecuteCommand is not called, so only the first command appears in the executed
    // list.
    TypedConsoleCommand tooFew(L"E_EXIT");
    EXPECT_TRUE(console.execute(tooFew));
    EXPECT_EQ(tooFew.GetResult(), L"E_Exit usage");
    EXPECT_EQ(receiver.executed, std::vector<std::wstring>{L"E_SaveConfig"});
}

TEST(ConsoleCommand, CommandSignalRunsBeforeTheReceiver)
{
    Console console;
    CommandReceiver receiver;
    receiver.ConnectConsole(console.manager);
    auto command =
        std::make_shared<ConsoleCommand>(L"F_CanUseFFD", 0, L"F_CanUseFFD [0|1]; FFD aktivieren/deaktivieren", true);
    // Stores the result text as it stood when the command's signal ran. Seeing the preset text
    // there, and "Set!" only at the end, proves that the signal comes before ExecuteCommand.
    struct Listener : SigSlot::has_slots<>
    {
        std::wstring seen;
        int32_t onRun(ConsoleCommand& command, TypedConsoleCommand& line)
        {
            seen = command.GetName() + L":" + line.GetResult();
            return 0;
        }
    } listener;
    command->connect(&listener, &Listener::onRun);
    receiver.AddCommand(command);
    TypedConsoleCommand line(L"f_canuseffd 1");
    console.execute(line);
    EXPECT_EQ(listener.seen, L"F_CanUseFFD:Befehl nicht gefunden!");
    EXPECT_EQ(line.GetResult(), L"Set!");
}

TEST(ConsoleCommand, TooFewArgumentsShowUsageAndDescribedState)
{
    Console console;
    CommandReceiver receiver;
    receiver.ConnectConsole(console.manager);
    // Registered with the describing flag, so the usage is followed by a line break and the line's
    // result after DescribeCommand has run.
    receiver.add(L"E_MaxConsoleHistory", 1, true);

    receiver.state = L"anz = 4294967295";
    TypedConsoleCommand described(L"E_MaxConsoleHistory");
    console.execute(described);
    EXPECT_EQ(described.GetResult(), L"E_MaxConsoleHistory usage\nanz = 4294967295");

    // With nothing to describe, the hook leaves the preset text in place, and that is what follows
    // the usage.
    receiver.state.clear();
    TypedConsoleCommand silent(L"E_MaxConsoleHistory");
    console.execute(silent);
    EXPECT_EQ(silent.GetResult(), L"E_MaxConsoleHistory usage\nBefehl nicht gefunden!");
    EXPECT_TRUE(receiver.executed.empty());
}

TEST(ConsoleCommand, FirstRegistrationOfANameStays)
{
    Console console;
    CommandReceiver receiver;
    receiver.ConnectConsole(console.manager);
    receiver.add(L"E_Exit", 0);
    // Differs from the first in case and in its minimum of 5. Had it replaced the first, the line
    // without arguments would show the usage and executed would stay empty.
    receiver.add(L"e_exit", 5);
    TypedConsoleCommand line(L"E_Exit");
    console.execute(line);
    EXPECT_EQ(receiver.executed, std::vector<std::wstring>{L"E_Exit"});
}

TEST(ConsoleCommand, EveryReceiverOfANameAnswersInConnectionOrder)
{
    Console console;
    CommandReceiver first, second;
    first.ConnectConsole(console.manager);
    second.ConnectConsole(console.manager);
    // Connecting twice to the same manager must not make the receiver answer twice; its count
    // below is still 1.
    second.ConnectConsole(console.manager);
    first.add(L"D_SetFullscreen", 0);
    second.add(L"D_SetFullscreen", 0);
    TypedConsoleCommand line(L"D_SetFullscreen 1");
    // The first receiver's answer does not end the emission, so the second one runs the command as
    // well.
    console.execute(line);
    EXPECT_EQ(first.executed.size(), 1u);
    EXPECT_EQ(second.executed.size(), 1u);
}

TEST(ConsoleCommand, CompletionListsPrefixMatchesAsRegistered)
{
    Console console;
    CommandReceiver engine, display;
    engine.ConnectConsole(console.manager);
    display.ConnectConsole(console.manager);
    engine.add(L"E_SaveConfig", 0);
    engine.add(L"E_Exit", 1);
    engine.add(L"LOG_TO_CONSOLE", 0);
    display.add(L"D_SetFullscreen", 0);

    // The names come back in their registered spelling and sorted, although E_SaveConfig was added
    // first.
    EXPECT_EQ(console.complete(L"e_"), (std::vector<std::wstring>{L"E_Exit", L"E_SaveConfig"}));
    EXPECT_EQ(console.complete(L"E_EXIT 1"), std::vector<std::wstring>{});
    // A name typed in full is not offered as its own completion while the command has no arguments
    // to suggest.
    EXPECT_EQ(console.complete(L"e_exit"), std::vector<std::wstring>{});
    // An empty prefix matches the three commands of one receiver and the one of the other.
    EXPECT_EQ(console.complete(L"").size(), 4u);
    EXPECT_EQ(console.complete(L"x"), std::vector<std::wstring>{});

    // From here the hook supplies arguments, and each candidate is the registered name plus one of
    // them. The typed "1" does not narrow the list, since this hook returns both.
    engine.arguments = {L"0", L"1"};
    EXPECT_EQ(console.complete(L"e_exit 1"), (std::vector<std::wstring>{L"E_Exit 0", L"E_Exit 1"}));
    EXPECT_EQ(console.complete(L"e_exit"), (std::vector<std::wstring>{L"E_Exit 0", L"E_Exit 1"}));
}

TEST(ConsoleCommand, DeadReceiverNoLongerAnswers)
{
    Console console;
    auto receiver = std::make_unique<CommandReceiver>();
    receiver->ConnectConsole(console.manager);
    receiver->add(L"E_Exit", 0);
    receiver.reset();
    TypedConsoleCommand line(L"E_Exit");
    EXPECT_FALSE(console.execute(line));
    // The receiver's destructor must have left both of the manager's signals, not just the one for
    // executing.
    EXPECT_FALSE(console.manager.executeRequest.has_connections());
    EXPECT_FALSE(console.manager.completionRequest.has_connections());
}

// Asserts nothing: a connection left dangling shows as a use after free under the sanitizers.
TEST(ConsoleCommand, ReceiverOutlivesItsManager)
{
    // Declared outside the block, so the manager and its signals are gone before the receiver is
    // used again and destroyed.
    CommandReceiver receiver;
    {
        Console console;
        receiver.ConnectConsole(console.manager);
    }
    receiver.add(L"E_Exit", 0);
}
