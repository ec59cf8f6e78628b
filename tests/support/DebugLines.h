#pragma once

#include "platform/win32/system/DebugOutput.h"

#include <string>

namespace TestSupport
{
    // What reaches the debugger output while it lives: every built ERR and WARN line, as the
    // default log settings send them there.
    class DebugLines
    {
    public:
        DebugLines()
        {
            Platform::SetDebugOutputObserver([this](const std::string& line) { text += line; });
        }
        ~DebugLines() { Platform::SetDebugOutputObserver({}); }
        DebugLines(const DebugLines&) = delete;
        DebugLines& operator=(const DebugLines&) = delete;

        bool Has(const std::string& piece) const { return Count(piece) > 0; }

        size_t Count(const std::string& piece) const
        {
            size_t count = 0;
            for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
                ++count;
            return count;
        }

        std::string text;
    };
}
