#include "engine/engine/debug/ConsoleWindow.h"

namespace Engine
{
    ConsoleWindow& ConsoleWindow::Get()
    {
        // Never destroyed: lines logged while statics are torn down at exit still reach it.
        static ConsoleWindow* const instance = new ConsoleWindow;
        return *instance;
    }

    ConsoleWindow::ConsoleWindow()
    {
        if (AllocConsole())
        {
            // A terminal can not be placed on the screen; hiding is all that is left of placing it.
            logBuffer = GetStdHandle(STD_OUTPUT_HANDLE);
            ShowWindow(GetConsoleWindow(), SW_HIDE);
            visible = false;
            ShowInput(false);
        }
        else
        {
            logBuffer = GetStdHandle(STD_OUTPUT_HANDLE);
            visible = true;
        }
        inputBuffer =
            CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    }

    void ConsoleWindow::SetVisible(const bool& visible)
    {
        if (visible != this->visible)
            ShowWindow(GetConsoleWindow(), visible ? SW_SHOW : SW_HIDE);
        this->visible = visible;
    }

    void ConsoleWindow::ShowInput(const bool& input)
    {
        if (input)
        {
            if (!visible)
                ShowWindow(GetConsoleWindow(), SW_SHOW);
            SetConsoleTitleW(L"Inputconsole");
            SetConsoleActiveScreenBuffer(inputBuffer);
            return;
        }
        SetConsoleTitleW(L"Logs");
        SetConsoleActiveScreenBuffer(logBuffer);
        if (!visible)
            ShowWindow(GetConsoleWindow(), SW_HIDE);
    }
}
