/*
 * Captures log output in text for a test to search. While an object lives, both reporting levels
 * hold the threshold and an observer appends the lines it receives; the observer keeps this
 * object's address, so copying is ruled out.
 */
#pragma once

#include "engine/engine/debug/Log.h"
#include "platform/win32/system/DebugOutput.h"

#include <string>

namespace TestSupport
{
    // The lines the log writes while it lives (they reach the debugger output): warnings and
    // errors down to the given verbosity, of every verbosity by default.
    class LogLines
    {
    public:
        // The old levels are read in the initialisers, before the body overwrites them.
        explicit LogLines(int threshold = Engine::LogThreshold::L4)
            : savedErr(Engine::Log::ReportingLevel(Engine::LogLevel::ERR)),
              savedWarn(Engine::Log::ReportingLevel(Engine::LogLevel::WARN))
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = threshold;
            Engine::Log::ReportingLevel(Engine::LogLevel::WARN) = threshold;
            Platform::SetDebugOutputObserver([this](const std::string& line) { text += line; });
        }
        ~LogLines()
        {
            // The observer goes first, because it writes into text, which is destroyed right after
            // this body.
            Platform::SetDebugOutputObserver({});
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = savedErr;
            Engine::Log::ReportingLevel(Engine::LogLevel::WARN) = savedWarn;
        }
        LogLines(const LogLines&) = delete;
        LogLines& operator=(const LogLines&) = delete;

        bool Has(const std::string& piece) const { return text.find(piece) != std::string::npos; }
        size_t Count(const std::string& piece) const
        {
            size_t count = 0;
            // The search moves on by one character, so overlapping matches count: "aa" is found
            // twice in "aaa".
            for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
                ++count;
            return count;
        }

        std::string text;

    private:
        int savedErr;
        int savedWarn;
    };
}
