#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

// LogLevel (the level of a line; lines show the names "ERR", "WAR", "INF" and "DBG") and
// LogThreshold (both the verbosity of a line, L0 most important and L4 most detailed, and a
// threshold: a line passes a threshold that is at least its verbosity, so OFF lets nothing pass)
// are declared with the other enumerations of the foundation.
#include "engine/engine/enums/FoundationEnums.h"

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    // Where finished log lines go.
    class LogOutput
    {
    public:
        virtual ~LogOutput() = default;
        virtual void Write(const std::wstring& line) = 0;
    };

    // A log file, truncated when opened. Lines reach it as UTF-8 with carriage return and line
    // feed, each flushed at once. A file that can not be opened (no "Logs" folder, no rights)
    // leaves the destination silent.
    //
    // A unit that logs keeps its file behind a getter, made on first use and never destroyed, as
    // the engine still logs while statics are torn down at exit:
    //   LogOutput* Texture2D::GetLogOutput()
    //   {
    //       static Output2FILEStream* const output = new Output2FILEStream(L"Logs\\Texture2D.log");
    //       return output;
    //   }
    class Output2FILEStream : public LogOutput
    {
    public:
        // "\" and "/" both separate folders in the name.
        explicit Output2FILEStream(const std::wstring& fileName);
        ~Output2FILEStream() override;

        void Write(const std::wstring& line) override;
        bool IsOpen() const { return file != nullptr; }

        Output2FILEStream(const Output2FILEStream&) = delete;
        Output2FILEStream& operator=(const Output2FILEStream&) = delete;

    private:
        std::FILE* file = nullptr;
        std::mutex writeLock;
    };

    // One log line under construction. A logging site tests the guard first (IsWanted), builds
    // the record, calls Begin or BeginShort with its unit's output, streams the text and lets the
    // record go; its destructor sends the line on.
    class Log
    {
    public:
        Log(int level, int verbosity, const std::wstring& category);
        Log(int level, int verbosity);
        ~Log();

        Log(const Log&) = delete;
        Log& operator=(const Log&) = delete;

        Log& Begin(LogOutput* unitOutput);
        Log& BeginShort(LogOutput* unitOutput);
        void Output();

        template <class T>
        Log& operator<<(const T& value)
        {
            stream << value;
            return *this;
        }
        // Narrow text is taken as the ANSI code page.
        Log& operator<<(const std::string& text);
        Log& operator<<(const char* text);

        Log& PushIndent();
        Log& PopIndent();

        // The guard of a logging site: the level lets the verbosity pass and the category goes
        // to the console or to its file.
        static bool IsWanted(int level, int verbosity, const std::wstring& category);

        // Reporting and console thresholds by level; a value outside the levels counts as ERR.
        static int& ReportingLevel(const int& level);
        static int& ConsoleLevel(const int& level);
        // The global switches, for lines without a category and categories without an entry.
        static bool& ToConsole();
        static bool& ToOutput();

        static bool IsToConsole(const std::wstring& category);
        static bool IsToOutput(const std::wstring& category);
        static void SetToConsole(const std::wstring& category, const bool& on);
        static void SetToOutput(const std::wstring& category, const bool& on);
        static std::map<std::wstring, bool>& ConsoleCategories();
        static std::map<std::wstring, bool>& OutputCategories();

        static LogOutput* MainOutput();
        static std::wstring NowTime();
        static std::wstring LevelName(int level);

        // The LOG_PARAMS element of "Init.ini": the switches LOG_TO_OUTPUT and LOG_TO_CONSOLE (1 or
        // 0), the thresholds LOG_ERROR ... LOG_CON_WARNING, and blank-separated category lists under
        // LOG_TO_..._CAT_ENABLE and, applied last, LOG_TO_..._CAT_DISABLE. Absent keys change nothing.
        static void LoadParams(const XML::Node& logParams);
        // The command-line keys LOG_ERROR ... LOG_CON_DEBUG, LOG_TO_CONSOLE, LOG_TO_OUTPUT and the
        // category lists LOG_TO_..._CAT_ENABLE / _DISABLE ("&"-separated), visited in key order.
        static void ApplyParams(const std::map<std::wstring, std::wstring>& params);

        static void IncIndent();
        static void DecIndent();
        static int GetIndent();

        // The head texts, given everything they show.
        static std::wstring StandardHead(const std::wstring& category, uint32_t threadId, const std::wstring& time,
                                         int level, int verbosity, int indent);
        static std::wstring ShortHead(const std::wstring& category, uint32_t threadId);

    private:
        std::wostringstream stream;
        LogOutput* unitOutput = nullptr;
        int level;
        int verbosity;
        bool hasCategory;
        std::wstring category;
    };

    // Raises the indentation for the lines of a nested operation, and lowers it again however the
    // operation is left.
    class LogIndentScope
    {
    public:
        LogIndentScope() { Log::IncIndent(); }
        ~LogIndentScope() { Log::DecIndent(); }
        LogIndentScope(const LogIndentScope&) = delete;
        LogIndentScope& operator=(const LogIndentScope&) = delete;
    };
}
