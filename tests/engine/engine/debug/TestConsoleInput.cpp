/*
 * Draws typed command lines through ConsoleInput and reads the resulting cells back from the
 * console's input buffer. The drawing tests keep ownership of their TypedConsoleCommand objects
 * and pass raw pointers to the on... callbacks. The buffer comes from the one shared
 * ConsoleWindow, so a drawing can outlast its test. Removing the commands at the end clears it and
 * leaves no pointer to a command about to be destroyed.
 */
#include "engine/engine/debug/ConsoleInput.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/TypedConsoleCommand.h"

#include <gtest/gtest.h>

#include <memory>

using Engine::TypedConsoleCommand;

namespace
{
    Platform::ConsoleBufferView inputView()
    {
        return Platform::ReadConsoleBuffer(Engine::ConsoleWindow::Get().GetInputBuffer());
    }

    std::unique_ptr<TypedConsoleCommand> line(const std::wstring& text, int cursor = -1)
    {
        auto typed = std::make_unique<TypedConsoleCommand>(text);
        typed->SetCursor(cursor);
        return typed;
    }
}

TEST(ConsoleInput, LinesStandOneBlankRowApart)
{
    Engine::ConsoleInput input;
    const auto first = line(L"E_Exit 1");
    first->SetResult(L"Exiting...");
    const auto second = line(L"e_", 2);
    input.onCommandAdded(first.get(), 0);
    // Both calls pass 0, yet this line is drawn below the first: rows 0 and 1 hold the first line
    // and its result, row 2 stays blank.
    input.onCommandAdded(second.get(), 0);

    const Platform::ConsoleBufferView view = inputView();
    EXPECT_EQ(view.RowText(0), L">    E_Exit 1");
    EXPECT_EQ(view.RowText(1), L":    Exiting...");
    EXPECT_EQ(view.RowText(2), L"");
    EXPECT_EQ(view.RowText(3), L">    e_");
    EXPECT_EQ(view.Cell(0, 0).attributes, 7);
    EXPECT_EQ(view.Cell(20, 0).attributes, 0);
    input.onCommandRemoved(second.get());
    input.onCommandRemoved(first.get());
}

TEST(ConsoleInput, LongLineWrapsAfter79Characters)
{
    Engine::ConsoleInput input;
    const auto typed = line(std::wstring(95, L'x'));
    input.onCommandAdded(typed.get(), 0);
    const Platform::ConsoleBufferView view = inputView();
    // The prefix of five characters counts towards the 79, so 74 of the 95 characters fit here and
    // 21 go to the next row, which has no prefix.
    EXPECT_EQ(view.RowText(0), L">    " + std::wstring(74, L'x'));
    EXPECT_EQ(view.RowText(1), std::wstring(21, L'x'));
    EXPECT_EQ(view.Cell(79, 0).character, 0);
    input.onCommandRemoved(typed.get());
}

TEST(ConsoleInput, CursorAfterTheTextIsARedCell)
{
    Engine::ConsoleInput input;
    const auto typed = line(L"abc", 3);
    input.onCommandAdded(typed.get(), 0);
    const Platform::ConsoleBufferView view = inputView();
    // Column 8 is the prefix of 5 plus cursor 3. No character stands there, so the cell is red
    // alone.
    EXPECT_EQ(view.Cell(8, 0).attributes, BACKGROUND_RED);
    EXPECT_EQ(view.Cell(7, 0).attributes, 7);
    EXPECT_EQ(view.cursor.X, 8);
    EXPECT_EQ(view.cursor.Y, 0);

    typed->SetCursor(1);
    input.onCommandChanged(typed.get());
    // The cursor is now on the b at column 5 + 1 = 6, so red joins the text attribute 7, and the
    // redraw must clear the old cursor cell.
    EXPECT_EQ(inputView().Cell(6, 0).attributes, BACKGROUND_RED | 7);
    EXPECT_EQ(inputView().Cell(8, 0).attributes, 0);
    input.onCommandRemoved(typed.get());
}

TEST(ConsoleInput, ShorterDrawingClearsWhatALongerOneLeft)
{
    Engine::ConsoleInput input;
    const auto tall = line(L"tall");
    tall->SetCompletion(L"1\n2\n3\n4\n5\n6\n7\n8\n9");
    input.onCommandAdded(tall.get(), 0); // 9 completion rows, the line, a blank row: 11 rows
    input.onCommandAdded(tall.get(), 1); // the same line twice; removal drops both
    const auto small = line(L"small");
    small->SetResult(L"ok\nfine");
    input.onCommandAdded(small.get(), 2);
    // Two drawings of 11 rows each fill rows 0 to 21.
    EXPECT_EQ(inputView().RowText(22), L">    small");

    input.onCommandRemoved(tall.get());
    EXPECT_EQ(input.GetLines().size(), 1u);
    const Platform::ConsoleBufferView view = inputView();
    EXPECT_EQ(view.RowText(0), L">    small");
    EXPECT_EQ(view.RowText(2), L"     fine");
    // These rows held text of the taller drawing, so the redraw has to blank them.
    for (int row = 3; row < 30; ++row)
        EXPECT_EQ(view.RowText(row), L"") << row;
    input.onCommandRemoved(small.get());
    EXPECT_EQ(inputView().RowText(0), L"");
}

TEST(ConsoleInput, ShowingInputSwitchesTheConsoleView)
{
    Engine::ConsoleInput input;
    input.onShowInput(true);
    EXPECT_EQ(Platform::ReadConsoleWindow().active, Engine::ConsoleWindow::Get().GetInputBuffer());
    input.onShowInput(false);
    EXPECT_EQ(Platform::ReadConsoleWindow().active, Engine::ConsoleWindow::Get().GetLogBuffer());
}
