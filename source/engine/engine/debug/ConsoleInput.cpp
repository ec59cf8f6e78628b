/*
 * Keeps a list of pointers to the console's typed lines and paints them into the input screen
 * buffer. Signals from the engine add or remove a pointer or report a change, and those three
 * handlers end in a full Redraw, so no partial state has to be tracked between drawings. Redraw
 * lays the texts out twice with the same helper, first to count rows, then to fill a cell array
 * that reaches the console in one write.
 */
#include "engine/engine/debug/ConsoleInput.h"

#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/app/MyEngine.h"
#include "engine/engine/debug/TypedConsoleCommand.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace Engine
{
    namespace
    {
        constexpr int kLastColumn = ConsoleInput::Width - 1;
        constexpr uint16_t kTextColour = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

        struct ShownLine
        {
            std::wstring text;
            // No character has index -1, so an entry left at this value gets no cursor cell.
            int cursorOffset = -1;
        };

        // Lays a display text out from the given row: a line feed ends a row, and a row also ends
        // after its 79th character. place(index, column, row) is called for every character.
        // Returns the row after the text and the blank row that follows it.
        template <class Place>
        int layOut(const std::wstring& text, int row, Place place)
        {
            // With "ab" and a line feed from row 0, a and b take columns 0 and 1, the line feed is
            // placed at column 2, and the result is 2, so row 1 stays blank.
            int column = 0;
            for (size_t index = 0; index < text.size(); ++index)
            {
                place(index, column, row);
                if (text[index] == L'\n' || ++column == kLastColumn)
                {
                    ++row;
                    column = 0;
                }
            }
            return row + 1;
        }
    }

    ConsoleInput::ConsoleInput() : inputBuffer(ConsoleWindow::Get().GetInputBuffer())
    {
    }

    void ConsoleInput::ConnectSignals()
    {
        MyEngine* const engine = MyEngine::GetInstance();
        engine->consoleShownSignal.connect(this, &ConsoleInput::onShowInput);
        engine->consoleCommandChangedSignal.connect(this, &ConsoleInput::onCommandChanged);
        engine->consoleCommandRemovedSignal.connect(this, &ConsoleInput::onCommandRemoved);
        engine->consoleCommandAddedSignal.connect(this, &ConsoleInput::onCommandAdded);
    }

    int32_t ConsoleInput::onShowInput(const bool& show)
    {
        ConsoleWindow::Get().ShowInput(show);
        return 0;
    }

    int32_t ConsoleInput::onCommandAdded(TypedConsoleCommand* line, const int&)
    {
        lines.push_back(line);
        Redraw();
        return 0;
    }

    int32_t ConsoleInput::onCommandChanged(TypedConsoleCommand*)
    {
        Redraw();
        return 0;
    }

    int32_t ConsoleInput::onCommandRemoved(TypedConsoleCommand* line)
    {
        // The pointer has to go before Redraw, which dereferences every pointer still listed. A
        // line that is not listed changes nothing here.
        lines.erase(std::remove(lines.begin(), lines.end(), line), lines.end());
        Redraw();
        return 0;
    }

    void ConsoleInput::Redraw()
    {
        std::vector<ShownLine> shown;
        int rows = 0;
        for (const TypedConsoleCommand* line : lines)
        {
            ShownLine entry;
            entry.text = line->Format(entry.cursorOffset);
            // This pass only measures: the row count must be known before the cell array can be
            // sized.
            rows = layOut(entry.text, rows, [](size_t, int, int) {});
            shown.push_back(std::move(entry));
        }

        // Console coordinates are 16-bit; rows beyond them lie outside any buffer anyway.
        const int height = std::min(std::max(rows, rowsDrawn), int(INT16_MAX));
        // Updated only after height has used the old value. Going from 10 rows to 4 gives a height
        // of 10, so rows 4 to 9 are overwritten with empty cells.
        rowsDrawn = rows;
        if (height == 0)
            return;
        std::vector<CHAR_INFO> cells(static_cast<size_t>(height) * Width, CHAR_INFO{0, 0});
        int row = 0;
        for (const ShownLine& entry : shown)
        {
            row = layOut(entry.text, row, [&](size_t index, int column, int at) {
                if (at >= height)
                    return;
                CHAR_INFO& cell = cells[static_cast<size_t>(at) * Width + column];
                // Tested before the line feed is skipped, so a cursor standing on a line feed is
                // still marked.
                if (static_cast<int>(index) == entry.cursorOffset)
                {
                    cell.Attributes |= BACKGROUND_RED;
                    SetConsoleCursorPosition(inputBuffer, COORD{int16_t(column), int16_t(at)});
                }
                if (entry.text[index] == L'\n')
                    return;
                cell.UnicodeChar = entry.text[index];
                // Combined with OR, as assigning would wipe the red background just set for the
                // cursor.
                cell.Attributes |= kTextColour;
            });
        }
        SMALL_RECT region{0, 0, int16_t(kLastColumn), int16_t(height)};
        WriteConsoleOutputW(inputBuffer, cells.data(), COORD{int16_t(Width), int16_t(height)}, COORD{0, 0}, &region);
    }
}
