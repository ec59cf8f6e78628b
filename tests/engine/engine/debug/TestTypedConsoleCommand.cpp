/*
 * Parses console lines into a command and arguments, and formats them with completion and result
 * for display. Parse replaces only the text and the parts derived from it; result, completion and
 * cursor are set separately and survive. Format returns the whole block and reports the cursor
 * position through its reference parameter.
 */
#include "engine/engine/debug/TypedConsoleCommand.h"

#include <gtest/gtest.h>

using Engine::TypedConsoleCommand;

TEST(TypedConsoleCommand, OnlyBlanksSeparateWords)
{
    struct Case
    {
        std::wstring text;
        std::wstring command;
        std::vector<std::wstring> arguments;
    };
    // Runs of blanks count as one separator, but a tab stays inside its word. A line of blanks
    // only has no word, so the command is the whole text.
    const Case cases[] = {
        {L"e_exit  1", L"e_exit", {L"1"}},
        {L"  E_SetMaxFPS   60 30  ", L"E_SetMaxFPS", {L"60", L"30"}},
        {L"a\tb c", L"a\tb", {L"c"}},
        {L"   ", L"   ", {}},
        {L"", L"", {}},
    };
    for (const Case& c : cases)
    {
        TypedConsoleCommand line(L"");
        EXPECT_EQ(line.Parse(c.text), static_cast<int>(c.arguments.size())) << c.text;
        EXPECT_EQ(line.GetText(), c.text);
        EXPECT_EQ(line.GetCommand(), c.command);
        EXPECT_EQ(line.GetArguments(), c.arguments);
    }
}

TEST(TypedConsoleCommand, LowerFormsLowerOnlyAToZ)
{
    // The umlaut keeps its case because lowering touches only A to Z; GetArgument still returns
    // the original spelling.
    const TypedConsoleCommand line(L"LOG_TO_CONSOLE_CAT GUI \u00c4X");
    EXPECT_EQ(line.GetLowerCommand(), L"log_to_console_cat");
    EXPECT_EQ(line.GetLowerArguments(), (std::vector<std::wstring>{L"gui", L"\u00c4x"}));
    EXPECT_EQ(line.GetLowerText(), L"log_to_console_cat gui \u00c4x");
    EXPECT_EQ(line.GetArgument(0), L"GUI");
}

TEST(TypedConsoleCommand, ArgumentsOutOfRangeAreEmpty)
{
    const TypedConsoleCommand line(L"E_SetMaxFPS 60 2.5 1");
    // Three arguments make 0 to 2 the valid indexes. Outside them the text is empty, and the
    // number and bool forms give 0 and false.
    EXPECT_EQ(line.GetArgument(-1), L"");
    EXPECT_EQ(line.GetArgument(3), L"");
    EXPECT_EQ(line.GetIntArgument(0), 60);
    EXPECT_DOUBLE_EQ(line.GetDoubleArgument(1), 2.5);
    EXPECT_TRUE(line.GetBoolArgument(2));
    EXPECT_EQ(line.GetIntArgument(7), 0);
    EXPECT_FALSE(line.GetBoolArgument(7));
}

TEST(TypedConsoleCommand, ParseKeepsResultCompletionAndCursor)
{
    TypedConsoleCommand line(L"e_");
    line.SetResult(L"r");
    line.SetCompletion(L"c");
    line.SetCursor(2);
    line.Parse(L"e_exit 1");
    EXPECT_EQ(line.GetResult(), L"r");
    EXPECT_EQ(line.GetCompletion(), L"c");
    EXPECT_EQ(line.GetCursor(), 2);
}

TEST(TypedConsoleCommand, FormatShowsCompletionLineAndResultBlocks)
{
    TypedConsoleCommand line(L"e_");
    line.SetCompletion(L"E_DebugMode\nE_Exit");
    line.SetResult(L"Usage\nState");
    line.SetCursor(2);
    int offset = -1;
    const std::wstring shown = line.Format(offset);
    const std::wstring completion = L"-    E_DebugMode\n     E_Exit\n";
    EXPECT_EQ(shown, completion + L">    e_\n:    Usage\n     State\n");
    // The offset counts from the start of the whole block: the completion rows, then the prefix of
    // 5 plus cursor 2.
    EXPECT_EQ(offset, static_cast<int>(completion.size() + 7));
}

TEST(TypedConsoleCommand, FormatLeavesTheOffsetAloneWithoutCursor)
{
    TypedConsoleCommand line(L"abc");
    // The 99 is a marker: it must survive as long as no cursor is set. With cursor 1 the offset
    // becomes 5 + 1 = 6.
    int offset = 99;
    EXPECT_EQ(line.Format(offset), L">    abc\n");
    EXPECT_EQ(offset, 99);
    line.SetCursor(1);
    line.Format(offset);
    EXPECT_EQ(offset, 6);
}
