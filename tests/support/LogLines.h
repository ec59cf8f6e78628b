#pragma once

#include "engine/engine/debug/Log.h"
#include "platform/win32/system/DebugOutput.h"

#include <string>

namespace TestSupport
{
    // The lines the log writes while it lives, warnings and errors of every verbosity included.
    class LogLines
    {
    public:
        LogLines()
            : savedErr(Engine::Log::ReportingLevel(Engine::LogLevel::ERR)),
              savedWarn(Engine::Log::ReportingLevel(Engine::LogLevel::WARN))
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = Engine::LogThreshold::L4;
            Engine::Log::ReportingLevel(Engine::LogLevel::WARN) = Engine::LogThreshold::L4;
            Platform::SetDebugOutputObserver([this](const std::string& line) { text += line; });
        }
        ~LogLines()
        {
            Platform::SetDebugOutputObserver({});
            Engine::Log::ReportingLevel(Engine::LogLevel::ERR) = savedErr;
            Engine::Log::ReportingLevel(Engine::LogLevel::WARN) = savedWarn;
        }
        LogLines(const LogLines&) = delete;
        LogLines& operator=(const LogLines&) = delete;

        size_t Count(const std::string& piece) const
        {
            size_t count = 0;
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
