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
            m_logBuffer = GetStdHandle(STD_OUTPUT_HANDLE);
            ShowWindow(GetConsoleWindow(), SW_HIDE);
            m_visible = false;
            ShowInput(false);
        }
        else
        {
            m_logBuffer = GetStdHandle(STD_OUTPUT_HANDLE);
            m_visible = true;
        }
        m_inputBuffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, 0, nullptr, CONSOLE_TEXTMODE_BUFFER,
                                                  nullptr);
    }

    void ConsoleWindow::SetVisible(const bool& visible)
    {
        if (visible != m_visible)
            ShowWindow(GetConsoleWindow(), visible ? SW_SHOW : SW_HIDE);
        m_visible = visible;
    }

    void ConsoleWindow::ShowInput(const bool& input)
    {
        if (input)
        {
            if (!m_visible)
                ShowWindow(GetConsoleWindow(), SW_SHOW);
            SetConsoleTitleW(L"Inputconsole");
            SetConsoleActiveScreenBuffer(m_inputBuffer);
            return;
        }
        SetConsoleTitleW(L"Logs");
        SetConsoleActiveScreenBuffer(m_logBuffer);
        if (!m_visible)
            ShowWindow(GetConsoleWindow(), SW_HIDE);
    }
}
