#pragma once

#include "platform/win32/system/Console.h"

namespace Engine
{
    // The process console: the coloured log view "Logs" and the developer console's input view
    // "Inputconsole". It starts hidden; a console that is not set visible shows itself only while
    // the input view is up.
    class ConsoleWindow
    {
    public:
        // Created on first call and kept until the process ends.
        static ConsoleWindow& Get();

        void SetVisible(const bool& visible);
        bool IsVisible() const { return visible; }
        void ShowInput(const bool& input);

        HANDLE GetLogBuffer() const { return logBuffer; }
        HANDLE GetInputBuffer() const { return inputBuffer; }

        ConsoleWindow(const ConsoleWindow&) = delete;
        ConsoleWindow& operator=(const ConsoleWindow&) = delete;

    private:
        ConsoleWindow();

        HANDLE logBuffer = nullptr;
        HANDLE inputBuffer = nullptr;
        bool visible = false;
    };
}
