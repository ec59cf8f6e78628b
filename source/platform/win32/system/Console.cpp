/*
 * Keeps a console in memory and mirrors what it shows to a terminal as UTF-8 text with escape
 * sequences. The public functions share one state object and hold its lock while they work; a
 * handle is looked up among the known buffers before it is used. Text for the standard buffer is
 * echoed as a stream, while another active buffer is redrawn whole on the alternate screen after a
 * change to its cells or cursor. AllocConsole has to come first, since no buffer exists or can be
 * created before it.
 */
#include "platform/win32/system/Console.h"

#include "platform/win32/system/DebugOutput.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace
{
    // The size Windows gives a new console's buffers.
    constexpr int kBufferWidth = 80;
    constexpr int kBufferHeight = 300;
    constexpr int kTabWidth = 8;

    // The address of a ScreenBuffer doubles as its HANDLE. Between calls the cursor lies inside
    // the grid, which lets putCharacter index the cells without a range check.
    struct ScreenBuffer
    {
        int width = kBufferWidth;
        int height = kBufferHeight;
        std::vector<Platform::ConsoleCell> cells = std::vector<Platform::ConsoleCell>(kBufferWidth * kBufferHeight);
        int cursorX = 0;
        int cursorY = 0;
        uint16_t attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

        Platform::ConsoleCell& At(int x, int y) { return cells[static_cast<size_t>(y * width + x)]; }
    };

    struct ConsoleState
    {
        // Recursive because the sink is called with the lock held, so a sink may call console
        // functions on the same thread.
        std::recursive_mutex mutex;
        bool exists = false;
        bool visible = false;
        std::wstring title;
        // Held by pointer so that a buffer keeps its address when the vector grows; handles and
        // the two raw pointers below depend on that.
        std::vector<std::unique_ptr<ScreenBuffer>> buffers;
        ScreenBuffer* standardOutput = nullptr;
        ScreenBuffer* active = nullptr;
        std::function<void(const std::string&)> sink;
        bool colours = false;
        // True from the first full-screen drawing until leaveFullScreen, so the terminal is
        // switched once and not at each redraw.
        bool alternateScreen = false;
    };

    void writeToStandardOutput(const std::string& utf8)
    {
        // Writes by length, so zero bytes in the text go out too; the flush makes each piece
        // appear at once even when stdout is buffered.
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
    }

    // Lines may still be logged while statics are torn down at exit, so the console never dies.
    ConsoleState& state()
    {
        // Initialising a local static is thread-safe, which matters because the mutex lives in the
        // very object being made.
        static ConsoleState* const console = [] {
            auto* created = new ConsoleState;
            created->sink = writeToStandardOutput;
            created->colours = isatty(fileno(stdout)) != 0;
            return created;
        }();
        return *console;
    }

    HWND consoleWindowHandle()
    {
        // The state's address serves as a unique, non-null token for the window; it is only
        // compared in this code, not used as a window.
        return reinterpret_cast<HWND>(&state());
    }

    // Compares addresses without dereferencing the handle, so a null or foreign handle simply
    // gives nullptr.
    ScreenBuffer* findBuffer(ConsoleState& console, HANDLE handle)
    {
        for (const auto& buffer : console.buffers)
            if (buffer.get() == handle)
                return buffer.get();
        return nullptr;
    }

    // Windows keeps red, green and blue in bits 2, 1 and 0; the terminal counts them the other way.
    int ansiColour(uint16_t bits)
    {
        // Swaps the outer two bits: red 4 becomes 1, blue 1 becomes 4, and red with green, 6,
        // becomes 3.
        return ((bits & 4) ? 1 : 0) | ((bits & 2) ? 2 : 0) | ((bits & 1) ? 4 : 0);
    }

    // The leading 0 clears what the previous code set, so intensity or a background does not leak
    // into the next run. For example 0x1A (green, intense, on blue) gives "\x1b[0;32;1;44m".
    std::string sgr(uint16_t attributes)
    {
        // Cells that were never written have attributes 0, so they appear in the terminal's
        // default colours and not as black on black.
        if (attributes == 0)
            return "\x1b[0m";
        // Appended piece by piece: putting a literal in front of a temporary (";" + text) inserts
        // into that temporary, which g++ 12 takes for an overlapping copy.
        std::string code = "\x1b[0;";
        code += std::to_string(30 + ansiColour(attributes & 0x07));
        if (attributes & FOREGROUND_INTENSITY)
            code += ";1";
        if (attributes & 0x70)
        {
            code += ';';
            code += std::to_string(40 + ansiColour((attributes >> 4) & 0x07));
        }
        code += 'm';
        return code;
    }

    void emit(ConsoleState& console, const std::string& bytes)
    {
        if (console.sink)
            console.sink(bytes);
    }

    // Scans upwards from the bottom and stops at the first row with a stored character. A blank
    // that was written counts as used; an untouched buffer gives -1.
    int lastUsedRow(const ScreenBuffer& buffer)
    {
        for (int y = buffer.height - 1; y >= 0; --y)
            for (int x = 0; x < buffer.width; ++x)
                if (buffer.cells[static_cast<size_t>(y * buffer.width + x)].character != 0)
                    return y;
        return -1;
    }

    // Redraws the active buffer from scratch. Callers need not check first: without colours, while
    // hidden, or with the standard buffer active, it does nothing.
    void drawFullScreen(ConsoleState& console)
    {
        if (!console.colours || !console.visible || !console.active || console.active == console.standardOutput)
            return;
        ScreenBuffer& buffer = *console.active;
        // Switching to the alternate screen must precede the clearing below, or the clearing would
        // wipe the log lines on the normal screen.
        std::string out = console.alternateScreen ? "" : "\x1b[?1049h";
        console.alternateScreen = true;
        out += "\x1b[H\x1b[2J";
        // The cursor's row is included even when it lies below the text. An untouched buffer with
        // the cursor at the top gives max(-1, 0) + 1, one row.
        const int rows = std::max(lastUsedRow(buffer), buffer.cursorY) + 1;
        for (int y = 0; y < rows; ++y)
        {
            // Each row ends with a reset, so the next must set its colours again; this start value
            // differs from ordinary attributes and forces a code at the first cell.
            uint16_t current = 0xFFFF;
            std::wstring run;
            for (int x = 0; x < buffer.width; ++x)
            {
                const Platform::ConsoleCell& cell = buffer.At(x, y);
                if (cell.attributes != current)
                {
                    // The pending run belongs to the old colour, so it has to go out before the
                    // new code. Gathering runs also keeps surrogate pairs together for the
                    // conversion when both halves share a colour.
                    out += Platform::Utf16UnitsToUtf8(run);
                    run.clear();
                    out += sgr(cell.attributes);
                    current = cell.attributes;
                }
                run += cell.character ? cell.character : L' ';
            }
            out += Platform::Utf16UnitsToUtf8(run) + "\x1b[0m\r\n";
        }
        // Terminal positions count from 1 and put the row first: cursorX 4 and cursorY 2 give
        // "\x1b[3;5H".
        out += "\x1b[" + std::to_string(buffer.cursorY + 1) + ";" + std::to_string(buffer.cursorX + 1) + "H";
        emit(console, out);
    }

    // Returns the terminal to its normal screen, where the echoed log lines are. Without an
    // earlier full-screen drawing nothing is sent.
    void leaveFullScreen(ConsoleState& console)
    {
        if (!console.alternateScreen)
            return;
        console.alternateScreen = false;
        emit(console, "\x1b[?1049l");
    }

    // Passes on only the newly written text, unlike drawFullScreen, and only while the standard
    // buffer is both active and visible.
    void echoLogText(ConsoleState& console, const ScreenBuffer& buffer, const std::wstring& text)
    {
        if (!console.visible || console.active != &buffer || &buffer != console.standardOutput)
            return;
        if (!console.colours)
        {
            emit(console, Platform::Utf16UnitsToUtf8(text));
            return;
        }
        emit(console, sgr(buffer.attributes) + Platform::Utf16UnitsToUtf8(text) + "\x1b[0m");
    }

    void nextRow(ScreenBuffer& buffer)
    {
        buffer.cursorX = 0;
        if (buffer.cursorY + 1 < buffer.height)
        {
            ++buffer.cursorY;
            return;
        }
        // On the last row the cursor stays put and the contents move up instead: the top row is
        // lost and the bottom one becomes empty cells.
        std::move(buffer.cells.begin() + buffer.width, buffer.cells.end(), buffer.cells.begin());
        std::fill(buffer.cells.end() - buffer.width, buffer.cells.end(), Platform::ConsoleCell{});
    }

    void putCharacter(ScreenBuffer& buffer, wchar_t character)
    {
        if (character == L'\n')
            return nextRow(buffer);
        if (character == L'\r')
        {
            buffer.cursorX = 0;
            return;
        }
        if (character == L'\t')
        {
            const int stop = (buffer.cursorX / kTabWidth + 1) * kTabWidth;
            while (buffer.cursorX < stop && buffer.cursorX < buffer.width)
                putCharacter(buffer, L' ');
            return;
        }
        buffer.At(buffer.cursorX, buffer.cursorY) = {character, buffer.attributes};
        // Wraps as soon as the last column is filled, so cursorX does not rest at width, where the
        // next write would index past the row.
        if (++buffer.cursorX == buffer.width)
            nextRow(buffer);
    }
}

bool AllocConsole()
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    if (console.exists)
        return false;
    console.exists = true;
    console.visible = true;
    console.buffers.push_back(std::make_unique<ScreenBuffer>());
    // The first buffer is both the standard output and the one shown, so writes are echoed right
    // away.
    console.standardOutput = console.buffers.back().get();
    console.active = console.standardOutput;
    return true;
}

HWND GetConsoleWindow()
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    return console.exists ? consoleWindowHandle() : nullptr;
}

// The result is the visibility before the call, not success: hiding a visible window returns true,
// showing a hidden one false. Buffers still accept writes while hidden, hence the redraw on
// reappearing.
bool Platform::ShowConsoleWindow(HWND window, int command)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    if (!console.exists || window != consoleWindowHandle())
        return false;
    const bool wasVisible = console.visible;
    console.visible = command != SW_HIDE;
    if (console.visible && !wasVisible)
        drawFullScreen(console);
    return wasVisible;
}

bool SetConsoleTitleW(const wchar_t* title)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    if (!console.exists || !title)
        return false;
    console.title = title;
    return true;
}

HANDLE GetStdHandle(uint32_t which)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    // Before AllocConsole standardOutput is still null, so the caller gets a null handle then as
    // well.
    return which == STD_OUTPUT_HANDLE ? console.standardOutput : nullptr;
}

HANDLE CreateConsoleScreenBuffer(uint32_t, uint32_t, const void*, uint32_t flags, void*)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    if (!console.exists || flags != CONSOLE_TEXTMODE_BUFFER)
        return nullptr;
    // The new buffer starts empty and stays off screen until SetConsoleActiveScreenBuffer selects
    // it.
    console.buffers.push_back(std::make_unique<ScreenBuffer>());
    return console.buffers.back().get();
}

bool SetConsoleActiveScreenBuffer(HANDLE handle)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    ScreenBuffer* buffer = findBuffer(console, handle);
    if (!buffer)
        return false;
    if (buffer == console.active)
        return true;
    // Must be set before the drawing below, because drawFullScreen takes the buffer from
    // console.active.
    console.active = buffer;
    if (buffer == console.standardOutput)
        leaveFullScreen(console);
    else
        drawFullScreen(console);
    return true;
}

bool SetConsoleTextAttribute(HANDLE handle, uint16_t attributes)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    ScreenBuffer* buffer = findBuffer(console, handle);
    if (!buffer)
        return false;
    // Applies to characters written from now on; cells already in the grid keep their own
    // attributes.
    buffer->attributes = attributes;
    return true;
}

bool SetConsoleCursorPosition(HANDLE handle, COORD position)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    ScreenBuffer* buffer = findBuffer(console, handle);
    // Rejecting positions outside the grid upholds the cursor range that putCharacter relies on.
    if (!buffer || position.X < 0 || position.Y < 0 || position.X >= buffer->width || position.Y >= buffer->height)
        return false;
    buffer->cursorX = position.X;
    buffer->cursorY = position.Y;
    if (buffer == console.active)
        drawFullScreen(console);
    return true;
}

bool WriteConsoleW(HANDLE handle, const wchar_t* text, uint32_t count, uint32_t* written, void*)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    ScreenBuffer* buffer = findBuffer(console, handle);
    if (!buffer || (!text && count > 0))
        return false;
    // Takes exactly count units, zeros included, without looking for a terminator. Null text with
    // count 0 makes an empty chunk, and the call succeeds.
    const std::wstring chunk(text ? text : L"", count);
    for (const wchar_t character : chunk)
        putCharacter(*buffer, character);
    if (written)
        *written = count;
    // At most one of these two calls produces output: echoLogText serves the standard buffer,
    // drawFullScreen the others.
    echoLogText(console, *buffer, chunk);
    if (buffer == console.active)
        drawFullScreen(console);
    return true;
}

bool WriteConsoleOutputW(HANDLE handle, const CHAR_INFO* cells, COORD size, COORD origin, SMALL_RECT* region)
{
    ConsoleState& console = state();
    std::lock_guard<std::recursive_mutex> lock(console.mutex);
    ScreenBuffer* buffer = findBuffer(console, handle);
    if (!buffer || !cells || !region || size.X <= 0 || size.Y <= 0)
        return false;
    // Clips to the region, the buffer and the source block. With Left -2, Right 20, a block 10
    // wide and origin 0, left is 0 and right is min(20, 79, 7) = 7. If nothing overlaps, the loops
    // copy nothing and the call still succeeds.
    const int left = std::max<int>(region->Left, 0);
    const int top = std::max<int>(region->Top, 0);
    const int right = std::min({int(region->Right), buffer->width - 1, region->Left + size.X - origin.X - 1});
    const int bottom = std::min({int(region->Bottom), buffer->height - 1, region->Top + size.Y - origin.Y - 1});
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
        {
            // Offsets count from the caller's unclipped edges, so with Left -2 column 0 takes the
            // block's column 2. The region may therefore be overwritten only after the loops.
            const CHAR_INFO& source = cells[(origin.Y + y - region->Top) * size.X + origin.X + x - region->Left];
            buffer->At(x, y) = {source.UnicodeChar, source.Attributes};
        }
    *region = SMALL_RECT{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
    if (buffer == console.active)
        drawFullScreen(console);
    return true;
}

namespace Platform
{
    std::wstring ConsoleBufferView::RowText(int y) const
    {
        std::wstring row;
        for (int x = 0; x < width; ++x)
            row += Cell(x, y).character ? Cell(x, y).character : L' ';
        // For a row of blanks the search gives npos, and erasing from 0 leaves an empty string.
        const size_t end = row.find_last_not_of(L' ');
        row.erase(end == std::wstring::npos ? 0 : end + 1);
        return row;
    }

    // Copies the cells under the lock, so the caller can read the view while others write. An
    // unknown handle gives a view of size 0 by 0.
    ConsoleBufferView ReadConsoleBuffer(HANDLE handle)
    {
        ConsoleState& console = state();
        std::lock_guard<std::recursive_mutex> lock(console.mutex);
        ConsoleBufferView view;
        const ScreenBuffer* buffer = findBuffer(console, handle);
        if (!buffer)
            return view;
        view.width = buffer->width;
        view.height = buffer->height;
        view.cells = buffer->cells;
        view.cursor = COORD{int16_t(buffer->cursorX), int16_t(buffer->cursorY)};
        view.attributes = buffer->attributes;
        return view;
    }

    ConsoleWindowView ReadConsoleWindow()
    {
        ConsoleState& console = state();
        std::lock_guard<std::recursive_mutex> lock(console.mutex);
        return ConsoleWindowView{console.exists, console.visible, console.title, console.active};
    }

    // Takes effect from the next output and redraws nothing. An empty sink silences the terminal,
    // since emit checks for one.
    void SetConsoleTerminal(std::function<void(const std::string& utf8)> sink, bool colours)
    {
        ConsoleState& console = state();
        std::lock_guard<std::recursive_mutex> lock(console.mutex);
        console.sink = std::move(sink);
        console.colours = colours;
    }
}
