/*
 * Drives the console calls and reads the results back from the screen buffer or from the bytes
 * sent to a terminal callback. The first tests each write to a buffer of their own; the terminal
 * tests depend on which buffer is active and whether the window is shown, state that all tests
 * share. They therefore set both themselves, and a capture object hides the window and detaches
 * the callback when it ends.
 */
#include "platform/win32/system/Console.h"

#include <gtest/gtest.h>

namespace
{
    HANDLE freshBuffer()
    {
        // The result is ignored because an earlier test may already have made the console.
        AllocConsole();
        return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    }

    void write(HANDLE buffer, const std::wstring& text)
    {
        uint32_t written = 0;
        ASSERT_TRUE(WriteConsoleW(buffer, text.c_str(), static_cast<uint32_t>(text.size()), &written, nullptr));
        EXPECT_EQ(written, text.size());
    }

    // Captures what the terminal renderer writes while alive, and restores a silent console.
    struct TerminalCapture
    {
        std::string bytes;
        explicit TerminalCapture(bool colours)
        {
            // The callback keeps a pointer to this object, so it must stay in place until the
            // destructor has detached it.
            Platform::SetConsoleTerminal([this](const std::string& utf8) { bytes += utf8; }, colours);
        }
        ~TerminalCapture()
        {
            // Hiding comes first, while the callback can still take whatever that writes.
            ShowWindow(GetConsoleWindow(), SW_HIDE);
            Platform::SetConsoleTerminal({}, false);
        }
    };
}

TEST(Console, TextWrapsAtTheRowEndAndKeepsItsAttribute)
{
    const HANDLE buffer = freshBuffer();
    ASSERT_NE(buffer, nullptr);
    SetConsoleTextAttribute(buffer, FOREGROUND_RED | FOREGROUND_GREEN);
    // 80 of the 85 letters fill row 0 and five wrap to row 1. On row 2 the carriage return sends Z
    // over the a, leaving "Zb", and the last newline puts the cursor on row 3.
    write(buffer, std::wstring(85, L'x') + L"\nab\rZ\n");

    const Platform::ConsoleBufferView view = Platform::ReadConsoleBuffer(buffer);
    EXPECT_EQ(view.RowText(0), std::wstring(80, L'x'));
    EXPECT_EQ(view.RowText(1), L"xxxxx");
    EXPECT_EQ(view.RowText(2), L"Zb");
    EXPECT_EQ(view.Cell(0, 2).attributes, FOREGROUND_RED | FOREGROUND_GREEN);
    EXPECT_EQ(view.cursor.X, 0);
    EXPECT_EQ(view.cursor.Y, 3);
}

TEST(Console, FullBufferScrollsUp)
{
    const HANDLE buffer = freshBuffer();
    for (int row = 0; row < 301; ++row)
        write(buffer, std::to_wstring(row) + L"\n");
    const Platform::ConsoleBufferView view = Platform::ReadConsoleBuffer(buffer);
    EXPECT_EQ(view.RowText(0), L"2");
    EXPECT_EQ(view.RowText(view.height - 2), L"300");
    EXPECT_EQ(view.RowText(view.height - 1), L"");
}

TEST(Console, CellBlockIsClippedToItsSizeAndTheBuffer)
{
    const HANDLE buffer = freshBuffer();
    std::vector<CHAR_INFO> cells(80 * 2, CHAR_INFO{L'#', 7});
    SMALL_RECT region{0, 0, 79, 2}; // one row more than the block holds
    ASSERT_TRUE(WriteConsoleOutputW(buffer, cells.data(), COORD{80, 2}, COORD{0, 0}, &region));
    // The call writes the region it really covered back into its argument: two rows, 0 and 1,
    // instead of three.
    EXPECT_EQ(region.Bottom, 1);
    const Platform::ConsoleBufferView view = Platform::ReadConsoleBuffer(buffer);
    EXPECT_EQ(view.RowText(1), std::wstring(80, L'#'));
    EXPECT_EQ(view.RowText(2), L"");

    // Starts on the last row, so only one of the block's two rows fits.
    SMALL_RECT outside{0, 299, 79, 310};
    ASSERT_TRUE(WriteConsoleOutputW(buffer, cells.data(), COORD{80, 2}, COORD{0, 0}, &outside));
    EXPECT_EQ(outside.Bottom, 299);
}

TEST(Console, CursorOutsideTheBufferIsRefused)
{
    const HANDLE buffer = freshBuffer();
    // The last valid cell; column 80 below is one too far.
    EXPECT_TRUE(SetConsoleCursorPosition(buffer, COORD{79, 299}));
    EXPECT_FALSE(SetConsoleCursorPosition(buffer, COORD{80, 0}));
    EXPECT_FALSE(SetConsoleCursorPosition(nullptr, COORD{0, 0}));
}

TEST(Console, VisibleLogBufferIsEchoedToTheTerminalInColour)
{
    AllocConsole();
    const HANDLE log = GetStdHandle(STD_OUTPUT_HANDLE);
    // Made active before the capture begins, so that nothing this call writes lands in the
    // captured bytes.
    ASSERT_TRUE(SetConsoleActiveScreenBuffer(log));
    TerminalCapture terminal(true);
    ShowWindow(GetConsoleWindow(), SW_HIDE);
    write(log, L"hidden\n");
    EXPECT_EQ(terminal.bytes, "");

    ShowWindow(GetConsoleWindow(), SW_SHOW);
    SetConsoleTextAttribute(log, FOREGROUND_RED);
    write(log, L"Fehler \u00e4\n");
    // The exact match also shows that the line written while hidden is not replayed. The colour
    // code comes before the text, the reset after the newline.
    EXPECT_EQ(terminal.bytes, "\x1b[0;31mFehler \xc3\xa4\n\x1b[0m");
}

TEST(Console, VisibleInputBufferIsDrawnOnTheAlternateScreen)
{
    const HANDLE input = freshBuffer();
    TerminalCapture terminal(true);
    ShowWindow(GetConsoleWindow(), SW_SHOW);
    SetConsoleActiveScreenBuffer(input);
    write(input, L"> x");
    // 1049h switches a terminal to its alternate screen and 1049l switches back. The text is only
    // searched for, since other control codes may surround it.
    EXPECT_NE(terminal.bytes.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(terminal.bytes.find("> x"), std::string::npos);

    SetConsoleActiveScreenBuffer(GetStdHandle(STD_OUTPUT_HANDLE));
    // The leaving sequence is eight bytes long and must be the last thing written.
    EXPECT_EQ(terminal.bytes.substr(terminal.bytes.size() - 8), "\x1b[?1049l");
    EXPECT_EQ(Platform::ReadConsoleWindow().active, GetStdHandle(STD_OUTPUT_HANDLE));
}
