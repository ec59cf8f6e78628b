/*
 * Turns log records into text lines and hands each one to the main log file, the unit's own file,
 * the console and the debugger. A site asks IsWanted, builds a Log, lets Begin or BeginShort write
 * the head and streams its text; the destructor then passes the finished line to Output.
 * Thresholds, switches and indentation are process-wide state, which LoadParams and ApplyParams
 * fill from settings and command line. Output does not check the reporting threshold again, so
 * that filter rests on the caller's use of IsWanted.
 */
#include "engine/engine/debug/Log.h"
#include "engine/engine/debug/LogFolder.h"

#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/xml/XMLNode.h"
#include "platform/win32/system/DebugOutput.h"
#include "platform/win32/system/Process.h"

#include <array>
#include <atomic>
#include <ctime>
#include <cwchar>

namespace Engine
{
    namespace
    {
        constexpr int kLevels = 4;
        constexpr int kErr = LogLevel::ERR;
        constexpr int kWarn = LogLevel::WARN;
        constexpr int kInfo = LogLevel::INFO;
        constexpr int kDbg = LogLevel::DBG;
        constexpr int kThresholdL0 = LogThreshold::L0;
        constexpr size_t kCategoryWidth = 10;
        // Ten category columns, two for "T:" and six for the thread id with its blank: a
        // five-digit id ends at 17 and gets one blank.
        constexpr size_t kHeadWidthBeforeTime = 18;

        // Until settings are applied, only lines of verbosity L0 pass, at every level.
        int g_reportingLevels[kLevels] = {kThresholdL0, kThresholdL0, kThresholdL0, kThresholdL0};
        int g_consoleLevels[kLevels] = {kThresholdL0, kThresholdL0, kThresholdL0, kThresholdL0};
        bool g_toOutput = true;
        bool g_toConsole = true;
        // Shared by all threads, so an indentation raised on one thread also shifts lines begun
        // meanwhile on another.
        std::atomic<int> g_indent{1};

        int levelIndex(int level)
        {
            // Keeps the result a valid index into the threshold tables: -1 or 4 lands on the ERR
            // entry.
            return level >= 0 && level < kLevels ? level : kErr;
        }

        // Worker steps log too; one line goes to all its destinations before the next one starts.
        std::recursive_mutex& outputMutex()
        {
            // Recursive, so that a line logged on the same thread while another is being written
            // does not deadlock here. Held by pointer and never deleted, so it still works while
            // statics are destroyed at exit.
            static std::recursive_mutex* const mutex = new std::recursive_mutex;
            return *mutex;
        }

        // The category maps change from console commands while worker steps read them.
        std::mutex& categoryMutex()
        {
            static std::mutex* const mutex = new std::mutex;
            return *mutex;
        }

        bool categorySwitch(std::map<std::wstring, bool>& categories, const std::wstring& category, bool global)
        {
            std::lock_guard<std::mutex> lock(categoryMutex());
            const auto found = categories.find(category);
            // An entry wins over the global switch in both directions: a category set to true is
            // on even while the global switch is off.
            return found == categories.end() ? global : found->second;
        }

        void setCategorySwitch(std::map<std::wstring, bool>& categories, const std::wstring& category, bool on)
        {
            std::lock_guard<std::mutex> lock(categoryMutex());
            categories[category] = on;
        }

        // Every console line sets its own colour; a level without one keeps the last colour.
        void setConsoleColour(HANDLE buffer, int level)
        {
            switch (level)
            {
            case kErr:
                SetConsoleTextAttribute(buffer, FOREGROUND_RED);
                return;
            case kWarn:
                SetConsoleTextAttribute(buffer, FOREGROUND_RED | FOREGROUND_GREEN);
                return;
            case kInfo:
                SetConsoleTextAttribute(buffer, FOREGROUND_GREEN);
                return;
            case kDbg:
                SetConsoleTextAttribute(buffer, FOREGROUND_RED | FOREGROUND_BLUE);
                return;
            default:
                return;
            }
        }

        // Colour and text are two separate console calls, so the caller must hold the output lock
        // or another thread's colour could slip in between. It writes to the log buffer by handle,
        // which works even while the input view is the active one.
        void writeToConsole(int level, const std::wstring& line)
        {
            const HANDLE buffer = ConsoleWindow::Get().GetLogBuffer();
            setConsoleColour(buffer, level);
            uint32_t written = 0;
            WriteConsoleW(buffer, line.c_str(), static_cast<uint32_t>(line.size()), &written, nullptr);
        }

        // The file is opened in binary mode, so the carriage return before each line feed has to
        // be added here.
        std::string toFileBytes(const std::wstring& line)
        {
            std::wstring withCarriageReturns;
            withCarriageReturns.reserve(line.size() + 2);
            for (const wchar_t character : line)
            {
                if (character == L'\n')
                    withCarriageReturns += L'\r';
                withCarriageReturns += character;
            }
            return Platform::Utf16UnitsToUtf8(withCarriageReturns);
        }

        std::wstring& logFolder()
        {
            static std::wstring folder = L"Logs";
            return folder;
        }

        // Moves names under "Logs" into the configured folder: with the folder "Data",
        // "Logs\log.log" becomes "Data/log.log". Both prefixes are five characters long, hence the
        // fixed cut. Other names only have their separators changed.
        std::string toFilePath(const std::wstring& fileName)
        {
            std::wstring path = fileName;
            for (const wchar_t* const prefix : {L"Logs\\", L"Logs/"})
                if (path.rfind(prefix, 0) == 0)
                    path = logFolder() + L"/" + path.substr(5);
            for (wchar_t& character : path)
                if (character == L'\\')
                    character = L'/';
            return Platform::Utf16UnitsToUtf8(path);
        }
    }

    // Affects only files opened afterwards, because the path is worked out when an
    // Output2FILEStream is constructed. To move the main log, call this before the first line is
    // written.
    void SetLogFolder(const std::wstring& folder)
    {
        logFolder() = folder;
    }

    const std::wstring& GetLogFolder()
    {
        return logFolder();
    }

    Output2FILEStream::Output2FILEStream(const std::wstring& fileName)
        : file(std::fopen(toFilePath(fileName).c_str(), "wb"))
    {
    }

    Output2FILEStream::~Output2FILEStream()
    {
        if (file)
            std::fclose(file);
    }

    void Output2FILEStream::Write(const std::wstring& line)
    {
        // Log::Output already serialises its own writes; this lock also covers callers that use
        // Write directly.
        std::lock_guard<std::mutex> lock(writeLock);
        if (!file)
            return;
        const std::string bytes = toFileBytes(line);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Hands the line to the operating system at once, so it is not lost in the C library's
        // buffer if the process crashes.
        std::fflush(file);
    }

    Log::Log(int level, int verbosity, const std::wstring& category)
        : level(level), verbosity(verbosity), hasCategory(true), category(category)
    {
    }

    // Without a category the global switches alone decide the destinations, and the head shows an
    // empty category.
    Log::Log(int level, int verbosity) : level(level), verbosity(verbosity), hasCategory(false)
    {
    }

    // Supplies the line's closing line feed, so logged text needs none of its own. The stream is
    // not cleared by Output, so a manual call to Output before this point makes the text go out
    // twice.
    Log::~Log()
    {
        stream << L'\n';
        stream.flush();
        Output();
    }

    // The time and indentation are taken here, not when the line is written. A record that stays
    // open for long can therefore stand in the file after lines with a later time. A null
    // unitOutput means that no unit file is written.
    Log& Log::Begin(LogOutput* unitOutput)
    {
        this->unitOutput = unitOutput;
        stream << StandardHead(category, GetCurrentThreadId(), NowTime(), level, verbosity, GetIndent());
        return *this;
    }

    Log& Log::BeginShort(LogOutput* unitOutput)
    {
        this->unitOutput = unitOutput;
        stream << ShortHead(category, GetCurrentThreadId());
        return *this;
    }

    void Log::Output()
    {
        // The text is copied before locking, which keeps the time under the shared lock short.
        const std::wstring line = stream.str();
        std::lock_guard<std::recursive_mutex> lock(outputMutex());
        MainOutput()->Write(line);
        // Only the unit's file obeys the output switch; the main log above receives every line
        // that gets this far.
        if (unitOutput && (hasCategory ? IsToOutput(category) : ToOutput()))
            unitOutput->Write(line);
        const bool toConsole = hasCategory ? IsToConsole(category) : ToConsole();
        // The console has a second threshold of its own: an INFO line of verbosity L2 with a
        // console threshold of L0 reaches the files but not the console.
        if (toConsole && ConsoleLevel(level) >= verbosity)
            writeToConsole(level, line);
        // Errors and warnings go to the debugger whatever the switches say.
        if (level == kErr || level == kWarn)
            OutputDebugStringW(line.c_str());
    }

    Log& Log::operator<<(const std::string& text)
    {
        stream << ToWide(text, 0);
        return *this;
    }

    Log& Log::operator<<(const char* text)
    {
        // Building a std::string from a null pointer is undefined, so null is turned into empty
        // text.
        return *this << std::string(text ? text : "");
    }

    // The head is already built by the time a begun record calls this, so the change shows from
    // the next line on. Each push needs a matching PopIndent; LogIndentScope does the pairing by
    // itself.
    Log& Log::PushIndent()
    {
        IncIndent();
        return *this;
    }

    Log& Log::PopIndent()
    {
        DecIndent();
        return *this;
    }

    bool Log::IsWanted(int level, int verbosity, const std::wstring& category)
    {
        // One open destination is enough. With both switches off the site skips the line
        // altogether, so it is missing from the main log too, although Output would write it
        // there.
        return ReportingLevel(level) >= verbosity && (IsToConsole(category) || IsToOutput(category));
    }

    int& Log::ReportingLevel(const int& level)
    {
        // Returns a reference into the table, so assigning to the result changes the threshold for
        // the whole process.
        return g_reportingLevels[levelIndex(level)];
    }

    int& Log::ConsoleLevel(const int& level)
    {
        return g_consoleLevels[levelIndex(level)];
    }

    bool& Log::ToConsole()
    {
        return g_toConsole;
    }

    bool& Log::ToOutput()
    {
        return g_toOutput;
    }

    bool Log::IsToConsole(const std::wstring& category)
    {
        return categorySwitch(ConsoleCategories(), category, g_toConsole);
    }

    bool Log::IsToOutput(const std::wstring& category)
    {
        return categorySwitch(OutputCategories(), category, g_toOutput);
    }

    void Log::SetToConsole(const std::wstring& category, const bool& on)
    {
        // An empty category addresses the global switch. Categories that have an entry keep their
        // own value.
        if (category.empty())
        {
            g_toConsole = on;
            return;
        }
        setCategorySwitch(ConsoleCategories(), category, on);
    }

    void Log::SetToOutput(const std::wstring& category, const bool& on)
    {
        if (category.empty())
        {
            g_toOutput = on;
            return;
        }
        setCategorySwitch(OutputCategories(), category, on);
    }

    std::map<std::wstring, bool>& Log::ConsoleCategories()
    {
        static auto* const categories = new std::map<std::wstring, bool>;
        return *categories;
    }

    std::map<std::wstring, bool>& Log::OutputCategories()
    {
        static auto* const categories = new std::map<std::wstring, bool>;
        return *categories;
    }

    LogOutput* Log::MainOutput()
    {
        // Never destroyed: the engine singleton is torn down at exit after this static was made,
        // and it still logs on its way out.
        static Output2FILEStream* const output = new Output2FILEStream(L"Logs\\log.log");
        return output;
    }

    // Minutes, seconds and milliseconds, without the hour: 7 minutes, 5 seconds and 42000000
    // nanoseconds give "07:05.042". If the clock can not be read, the error text takes the place
    // of the time in the head.
    std::wstring Log::NowTime()
    {
        timespec now{};
        std::tm local{};
        if (clock_gettime(CLOCK_REALTIME, &now) != 0 || !localtime_r(&now.tv_sec, &local))
            return L"Error in NowTime()";
        wchar_t text[100];
        std::swprintf(text, 100, L"%02d:%02d.%03d", local.tm_min, local.tm_sec,
                      static_cast<int>(now.tv_nsec / 1000000));
        return text;
    }

    std::wstring Log::LevelName(int level)
    {
        switch (level)
        {
        case kWarn:
            return L"WAR";
        case kInfo:
            return L"INF";
        case kDbg:
            return L"DBG";
        // Unknown levels read as ERR, matching the table entry levelIndex picks for them.
        default:
            return L"ERR";
        }
    }

    namespace
    {
        struct ThresholdKey
        {
            const wchar_t* key;
            // Refers to the live table entry. A reference member can be assigned through even when
            // the struct is const, which the loops over these keys rely on.
            int& threshold;
        };

        struct CategoryListKey
        {
            const wchar_t* key;
            // Points at SetToConsole or SetToOutput, so one loop can serve all four lists.
            void (*set)(const std::wstring&, const bool&);
            bool on;
        };

        // The settings documents and the command line name the thresholds alike.
        std::array<ThresholdKey, 8> thresholdKeys()
        {
            return {{
                {L"LOG_ERROR", Log::ReportingLevel(kErr)},
                {L"LOG_WARNING", Log::ReportingLevel(kWarn)},
                {L"LOG_INFO", Log::ReportingLevel(kInfo)},
                {L"LOG_DEBUG", Log::ReportingLevel(kDbg)},
                {L"LOG_CON_ERROR", Log::ConsoleLevel(kErr)},
                {L"LOG_CON_WARNING", Log::ConsoleLevel(kWarn)},
                {L"LOG_CON_INFO", Log::ConsoleLevel(kInfo)},
                {L"LOG_CON_DEBUG", Log::ConsoleLevel(kDbg)},
            }};
        }

        // In the order a settings document applies them: the DISABLE lists last.
        constexpr CategoryListKey kCategoryListKeys[] = {
            {L"LOG_TO_CONSOLE_CAT_ENABLE", &Log::SetToConsole, true},
            {L"LOG_TO_OUTPUT_CAT_ENABLE", &Log::SetToOutput, true},
            {L"LOG_TO_CONSOLE_CAT_DISABLE", &Log::SetToConsole, false},
            {L"LOG_TO_OUTPUT_CAT_DISABLE", &Log::SetToOutput, false},
        };
    }

    void Log::LoadParams(const XML::Node& logParams)
    {
        logParams.GetAttributeValue(g_toOutput, L"LOG_TO_OUTPUT");
        logParams.GetAttributeValue(g_toConsole, L"LOG_TO_CONSOLE");
        for (const ThresholdKey& setting : thresholdKeys())
        {
            std::wstring text;
            // The threshold is assigned only when the attribute was found, so an absent key keeps
            // the earlier value.
            if (logParams.GetAttributeValue(text, setting.key))
                setting.threshold = LogThreshold::FromString(text);
        }
        // A category named under both ENABLE and DISABLE ends off.
        for (const CategoryListKey& list : kCategoryListKeys)
        {
            const XML::Attribute* const categories = logParams.GetAttribute(list.key);
            if (!categories)
                continue;
            for (const std::wstring& category : categories->GetValueList(L' ').GetValues())
                list.set(category, list.on);
        }
    }

    // Keys that match nothing are passed over, so the map may hold unrelated parameters. For
    // settings that both this and LoadParams carry, the later call wins.
    void Log::ApplyParams(const std::map<std::wstring, std::wstring>& params)
    {
        // Visited in key order, so on the command line a category named in both lists ends on.
        for (const auto& [key, value] : params)
        {
            // The map sorts a DISABLE key before its ENABLE counterpart, as D comes before E, and
            // that is what lets the ENABLE list have the last word.
            for (const ThresholdKey& setting : thresholdKeys())
                if (key == setting.key)
                    setting.threshold = LogThreshold::FromString(value);
            // Any value other than "0" turns the switch on, even an empty one.
            if (key == L"LOG_TO_CONSOLE")
                g_toConsole = value != L"0";
            if (key == L"LOG_TO_OUTPUT")
                g_toOutput = value != L"0";
            for (const CategoryListKey& list : kCategoryListKeys)
                if (key == list.key)
                    for (const std::wstring& category : Split(ReplaceChar(value, L'"', 0), L'&'))
                        list.set(category, list.on);
        }
    }

    void Log::IncIndent()
    {
        ++g_indent;
    }

    void Log::DecIndent()
    {
        --g_indent;
    }

    int Log::GetIndent()
    {
        return g_indent;
    }

    // Category "Signals" and thread id 0x1a2c give seven letters, three blanks and "T:1a2c", 16
    // characters in all; two blanks then bring the time to column 18. The level name follows, then
    // the verbosity reduced by one, so 3 prints as 2, and finally the indentation.
    std::wstring Log::StandardHead(const std::wstring& category, uint32_t threadId, const std::wstring& time, int level,
                                   int verbosity, int indent)
    {
        std::wostringstream head;
        head << category;
        if (category.size() < kCategoryWidth)
            head << std::wstring(kCategoryWidth - category.size(), L' ');
        // The stream goes back to decimal because the verbosity is written to it later.
        head << L"T:" << std::hex << threadId << std::dec;
        // A thread id of six or more hexadecimal digits would run into the time.
        const size_t sofar = head.str().size();
        head << std::wstring(sofar < kHeadWidthBeforeTime ? kHeadWidthBeforeTime - sofar : 1, L' ');
        head << time << L' ' << LevelName(level) << L' ' << (verbosity - 1) << L' ';
        // Unbalanced pops can take the indentation to zero or below, and a negative value cast to
        // size_t would ask for an enormous string.
        if (indent > 0)
            head << std::wstring(static_cast<size_t>(indent), L' ');
        return head.str();
    }

    // Leaves out time, level, padding and indentation, and prints the thread id in decimal: thread
    // 0x1a2c appears as "T:6700" here but as "T:1a2c" in the standard head. Keep this in mind when
    // matching lines between files.
    std::wstring Log::ShortHead(const std::wstring& category, uint32_t threadId)
    {
        std::wostringstream head;
        head << L"T:" << threadId << L' ' << category << L' ';
        return head.str();
    }
}
