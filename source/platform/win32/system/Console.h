#pragma once

#include "platform/win32/window/Window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Stand-in for the Windows console. A screen buffer is an in-memory grid of character cells with
// a write position and a current text attribute; the console window is a title, a visible flag
// and the buffer it shows. While the window is visible a terminal renderer shows the active
// buffer: the log buffer as coloured lines as they are written, any other buffer as a full
// screen drawing on the terminal's alternate screen.

using HANDLE = void*;

struct COORD
{
    int16_t X;
    int16_t Y;
};

struct SMALL_RECT
{
    int16_t Left;
    int16_t Top;
    int16_t Right;
    int16_t Bottom;
};

struct CHAR_INFO
{
    wchar_t UnicodeChar;
    uint16_t Attributes;
};

constexpr uint32_t STD_OUTPUT_HANDLE = static_cast<uint32_t>(-11);
constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;
constexpr uint32_t CONSOLE_TEXTMODE_BUFFER = 1;

constexpr uint16_t FOREGROUND_BLUE = 0x01;
constexpr uint16_t FOREGROUND_GREEN = 0x02;
constexpr uint16_t FOREGROUND_RED = 0x04;
constexpr uint16_t FOREGROUND_INTENSITY = 0x08;
constexpr uint16_t BACKGROUND_BLUE = 0x10;
constexpr uint16_t BACKGROUND_GREEN = 0x20;
constexpr uint16_t BACKGROUND_RED = 0x40;
constexpr uint16_t BACKGROUND_INTENSITY = 0x80;

// The first call gives the process its console; later calls fail, as the process has one.
bool AllocConsole();
HWND GetConsoleWindow();
bool SetConsoleTitleW(const wchar_t* title);

HANDLE GetStdHandle(uint32_t which);
HANDLE CreateConsoleScreenBuffer(uint32_t access, uint32_t shareMode, const void* security, uint32_t flags,
                                 void* reserved);
bool SetConsoleActiveScreenBuffer(HANDLE buffer);
bool SetConsoleTextAttribute(HANDLE buffer, uint16_t attributes);
bool SetConsoleCursorPosition(HANDLE buffer, COORD position);
// Writes at the write position: a line feed starts the next row, a carriage return goes back to
// column 0, a full row wraps, and the rows scroll up at the bottom of the buffer.
bool WriteConsoleW(HANDLE buffer, const wchar_t* text, uint32_t count, uint32_t* written, void* reserved);
// Copies a block of cells into a region of the buffer, clipped to the block and the buffer; the
// region's right and bottom edges are inclusive. The region is set to what was written.
bool WriteConsoleOutputW(HANDLE buffer, const CHAR_INFO* cells, COORD size, COORD origin, SMALL_RECT* region);

namespace Platform
{
    struct ConsoleCell
    {
        wchar_t character = 0;
        uint16_t attributes = 0;
    };

    // What a screen buffer holds, as tests and the renderer read it.
    struct ConsoleBufferView
    {
        int width = 0;
        int height = 0;
        std::vector<ConsoleCell> cells; // row by row
        COORD cursor{0, 0};
        uint16_t attributes = 0;

        const ConsoleCell& Cell(int x, int y) const { return cells[static_cast<size_t>(y * width + x)]; }
        // The row's characters, empty cells as blanks, without trailing blanks.
        std::wstring RowText(int y) const;
    };

    // The console window as tests and the renderer read it.
    struct ConsoleWindowView
    {
        bool exists = false;
        bool visible = false;
        std::wstring title;
        HANDLE active = nullptr;
    };

    ConsoleBufferView ReadConsoleBuffer(HANDLE buffer);
    ConsoleWindowView ReadConsoleWindow();

    // Where the terminal renderer writes its UTF-8 bytes, with or without ANSI colours. By default
    // it writes to standard output, coloured only when that is a terminal.
    void SetConsoleTerminal(std::function<void(const std::string& utf8)> sink, bool colours);

    // ShowWindow for the console window: false for any other handle.
    bool ShowConsoleWindow(HWND window, int command);
}
