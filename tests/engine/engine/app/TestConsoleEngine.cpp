/*
 * Checks that console commands and the input view work through the engine's own signals. A
 * receiver answers requests sent by the engine's command manager for as long as it lives, and
 * ConsoleInput follows the added, changed, removed and shown signals once ConnectSignals has run.
 * The engine and the console window are shared by the whole process, so each test undoes what it
 * added.
 */
#include "engine/engine/debug/ConsoleCommand.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/app/MyEngine.h"

#include <gtest/gtest.h>

using Engine::ConsoleCommand;
using Engine::MyEngine;
using Engine::TypedConsoleCommand;

namespace
{
    class EngineReceiver : public Engine::ConsoleCommandReceiver
    {
    public:
        EngineReceiver() { AddCommand(std::make_shared<ConsoleCommand>(L"Z_Ping", 0, L"Z_Ping; antwortet", false)); }
        void ExecuteCommand(ConsoleCommand&, TypedConsoleCommand& line) override { line.SetResult(L"Pong"); }
    };

    // The signal has no return value; a receiver reports through the handled reference, which
    // stays false when nobody answers.
    bool executeOnEngine(TypedConsoleCommand& line)
    {
        bool handled = false;
        MyEngine::GetInstance()->GetConsoleCommandManager().executeRequest.emit(line, handled);
        return handled;
    }
}

TEST(ConsoleEngine, EngineOwnsTheProcessConsole)
{
    EXPECT_EQ(MyEngine::GetInstance()->GetConsole(), &Engine::ConsoleWindow::Get());
}

TEST(ConsoleEngine, DefaultReceiverAnswersTheEngineUntilItDies)
{
    // Typed in lower case on purpose: the command is registered as Z_Ping and must still be found.
    TypedConsoleCommand line(L"z_ping");
    {
        EngineReceiver receiver;
        EXPECT_TRUE(executeOnEngine(line));
        EXPECT_EQ(line.GetResult(), L"Pong");

        std::vector<std::wstring> candidates;
        MyEngine::GetInstance()->GetConsoleCommandManager().completionRequest.emit(TypedConsoleCommand(L"Z_"),
                                                                                   candidates);
        EXPECT_EQ(candidates, std::vector<std::wstring>{L"Z_Ping"});
    }
    // Clears the old "Pong", so an answer from the dead receiver could not be mistaken for it.
    line.SetResult(L"");
    EXPECT_FALSE(executeOnEngine(line));
    EXPECT_EQ(line.GetResult(), L"");
}

TEST(ConsoleEngine, InputViewFollowsTheEngineSignals)
{
    MyEngine* const engine = MyEngine::GetInstance();
    Engine::ConsoleInput input;
    input.ConnectSignals();

    TypedConsoleCommand line(L"");
    line.SetCursor(0);
    engine->consoleCommandAddedSignal.emit(&line, 0);
    ASSERT_EQ(input.GetLines().size(), 1u);

    line.Parse(L"E_Exit");
    line.SetCursor(6);
    engine->consoleCommandChangedSignal.emit(&line);
    const HANDLE view = Engine::ConsoleWindow::Get().GetInputBuffer();
    EXPECT_EQ(Platform::ReadConsoleBuffer(view).RowText(0), L">    E_Exit");
    // The prompt takes five cells, ">" and four blanks, so cursor position 6 in the text is column
    // 11.
    EXPECT_EQ(Platform::ReadConsoleBuffer(view).cursor.X, 11);

    engine->consoleShownSignal.emit(true);
    EXPECT_EQ(Platform::ReadConsoleWindow().title, L"Inputconsole");
    engine->consoleShownSignal.emit(false);
    EXPECT_EQ(Platform::ReadConsoleWindow().title, L"Logs");

    // The same address that was announced as added is now given as removed, while the line still
    // exists; its row must be blank afterwards.
    engine->consoleCommandRemovedSignal.emit(&line);
    EXPECT_TRUE(input.GetLines().empty());
    EXPECT_EQ(Platform::ReadConsoleBuffer(view).RowText(0), L"");
}
