/*
 * Answers the engine's own console commands and keeps the console's line history. A table declares
 * the commands; DescribeCommand and ExecuteCommand then pick a branch by the command's exact name
 * and leave the reply in the typed line as its result. Names without a branch go on to
 * applicationCommands when that is set. The rate, debug, log and visibility commands change a
 * setting when given enough arguments and report it otherwise. Adding a history line ends with a
 * trim, and trimming an empty history adds a line, so after either one the history has a last line
 * and that line is the current one.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/engine/app/CommandLine.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/debug/TypedConsoleCommand.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Engine
{
    namespace
    {
        // In the order the hooks compare them. The commands that have no state to describe answer
        // with their usage text alone. The application's engine adds those that need the
        // subsystems above the ground (E_SaveConfig, F_ and T_).
        const ConsoleCommandText kEngineCommands[] = {
            {L"E_Exit", 1, L"E_Exit 1; um Anwendung zu beenden", true},
            {L"E_MaxConsoleHistory", 1, L"E_MaxConsoleHistory anz; um Länge der Consolenhistory zu setzen", true},
            {L"E_SetMaxFPSRender", 0, L"E_SetMaxFPSRender fps; setzt Max Render Fps", true},
            {L"E_SetMaxFPSUpdate", 0, L"E_SetMaxFPSUpdate fps; setzt Max Update Fps", true},
            {L"E_SetMaxFPSInput", 0, L"E_SetMaxFPSInput fps; setzt Max Input Fps", true},
            {L"E_SetMaxFPS", 0, L"E_SetMaxFPS fps; setzt Max Render/Update/Input Fps", true},
            {L"E_DebugMode", 0, L"E_DebugMode [0,1]; aktiviert/deaktiviert Debugmode", true},
            {L"E_DebugStep", 0, L"E_DebugStep [0-]; User Timer Step Length", true},
            {L"LOG_ReportingLevel", 0, L"LOG_ReportingLevel [0-3],[0-3]; Loglevel setzen (0-3, Err,War,Inf,Dbg)(0-3)",
             true},
            {L"LOG_TO_CONSOLE", 0, L"LOG_TO_CONSOLE [0,1]; Logconsolenausgabe aktivieren/deaktivieren", true},
            {L"LOG_TO_OUTPUT", 0, L"LOG_TO_OUTPUT [0,1]; Logtextfileausgabe aktivieren/deaktivieren", true},
            {L"LOG_TO_CONSOLE_CAT", 1,
             L"LOG_TO_CONSOLE_CAT Category, [0,1]; Logconsolenausgabe für Kategorie aktivieren/deaktivieren", false},
            {L"LOG_TO_OUTPUT_CAT", 1,
             L"LOG_TO_OUTPUT_CAT Category, [0,1]; Logtextfileausgabe für Kategorie aktivieren/deaktivieren", false},
            {L"SHOW_CONSOLE", 0, L"SHOW_CONSOLE [0,1]; Consolenausgabe aktivieren/deaktivieren", true},
        };

        const wchar_t* const kSet = L"Set!";
        // Indexed directly by the log level, so the order has to follow LogLevel from ERR to DBG.
        const wchar_t* const kLevelNames[] = {L"Error: ", L"Warning: ", L"Info: ", L"Debug: "};

        // Numbers as a wide stream writes them by default: six significant digits.
        template <typename T>
        std::wstring text(const T& value)
        {
            std::wostringstream stream;
            // Six digits hide the rounding of 1.0 / period: the default period of 1/6000 s reads
            // as 6000, and the default debug step of 1/30 s as 0.0333333. Values from a million up
            // turn to exponents, so 1234567 reads as 1.23457e+06.
            stream << value;
            return stream.str();
        }

        std::wstring flag(bool on)
        {
            return on ? L"1" : L"0";
        }

        // A flag setting: the first argument sets it, none reports it under its label.
        template <typename Setting>
        void flagCommand(TypedConsoleCommand& line, const wchar_t* label, Setting& setting)
        {
            if (line.GetArgumentCount() > 0)
            {
                // Setting is a reference to the live value, a member or what Log hands out, so
                // this assignment is the whole change; a copy passed in here would lose it.
                setting = line.GetBoolArgument(0);
                line.SetResult(kSet);
                return;
            }
            line.SetResult(std::wstring(label) + flag(setting));
        }

        // A step's frame rate: a rate that is no positive number keeps the period; both that and
        // a missing argument report the current rate.
        bool setRate(const TypedConsoleCommand& line, double& period)
        {
            // Parsed into a separate optional first, so a refused rate leaves the caller's period
            // untouched and the false result makes the caller report instead.
            const std::optional<double> newPeriod = FramePeriodOf(line.GetArgument(0));
            if (!newPeriod)
                return false;
            period = *newPeriod;
            return true;
        }
    }

    void MyEngine::registerConsoleCommands()
    {
        // Takes the whole table. A new row also needs a branch of the same spelling in
        // ExecuteCommand, or the command falls through to applicationCommands.
        AddCommands(kEngineCommands);
    }

    void MyEngine::DescribeCommand(ConsoleCommand& command, TypedConsoleCommand& line)
    {
        // Only commands with a state to show have a branch here. Any other name, the rate and log
        // commands included, is offered to applicationCommands; without that the line's result
        // stays as it was.
        const std::wstring& name = command.GetName();
        if (name == L"E_Exit")
            line.SetResult(L"Running");
        else if (name == L"E_MaxConsoleHistory")
            line.SetResult(L"anz = " + std::to_wstring(maxConsoleHistory));
        else if (applicationCommands)
            applicationCommands->DescribeCommand(command, line);
    }

    void MyEngine::ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line)
    {
        const std::wstring& name = command.GetName();
        const int arguments = line.GetArgumentCount();
        const auto rates = [this] {
            return L"FPS Render: " + text(1.0 / renderPeriod) + L"FPS Update: " + text(1.0 / updatePeriod) +
                   L"FPS Input: " + text(1.0 / inputPeriod);
        };
        // Works on the period member itself through the reference. The argument count is tested
        // first, so argument 0 is parsed only when one was typed.
        const auto oneRate = [&line, arguments](double& period) {
            if (arguments > 0 && setRate(line, period))
                line.SetResult(kSet);
            else
                line.SetResult(L"FPS: " + text(1.0 / period));
        };

        if (name == L"E_Exit")
        {
            // Only the number 1 ends the program, so a mistyped argument leaves it running. Stop
            // lets the current loop pass finish, which is why the line can still be given its
            // answer.
            if (line.GetIntArgument(0) == 1)
            {
                Stop(0);
                line.SetResult(L"Exiting...");
            }
            else
            {
                line.SetResult(L"Still running!");
            }
        }
        else if (name == L"E_MaxConsoleHistory")
        {
            // The cast wraps negative numbers: -1 becomes 4294967295, the member's default and in
            // practice no limit. Values of 0 and 1 are raised to 2 by the trim.
            maxConsoleHistory = static_cast<uint32_t>(line.GetIntArgument(0));
            TrimConsoleHistory();
            line.SetResult(kSet);
        }
        else if (name == L"E_SetMaxFPSRender")
        {
            oneRate(renderPeriod);
        }
        else if (name == L"E_SetMaxFPSUpdate")
        {
            oneRate(updatePeriod);
        }
        else if (name == L"E_SetMaxFPSInput")
        {
            oneRate(inputPeriod);
        }
        else if (name == L"E_SetMaxFPS")
        {
            // One rate that is no positive number changes none of them.
            std::vector<std::optional<double>> periods;
            // The arguments stand for render, update and input in that order, and anything after
            // the third is ignored. All are parsed before a period is written, so a bad third rate
            // also holds back the first two.
            for (int index = 0; index < std::min(arguments, 3); ++index)
                periods.push_back(FramePeriodOf(line.GetArgument(index)));
            // The test for empty is needed because all_of is true for an empty range, and
            // periods[0] would then be read from nothing.
            const bool valid = !periods.empty() &&
                               std::all_of(periods.begin(), periods.end(), [](const auto& p) { return p.has_value(); });
            if (valid)
            {
                // A missing rate takes over the last one given: "60" sets all three to 1/60 s, "60
                // 30" gives render 1/60 s and both update and input 1/30 s, and "60 30 120" sets
                // each on its own.
                renderPeriod = updatePeriod = inputPeriod = *periods[0];
                if (periods.size() > 1)
                    updatePeriod = inputPeriod = *periods[1];
                if (periods.size() > 2)
                    inputPeriod = *periods[2];
            }
            line.SetResult(valid ? std::wstring(kSet) : rates());
        }
        else if (name == L"E_DebugMode")
        {
            flagCommand(line, L"Debug: ", debugMode);
            // Runs for a plain query too, which brings the profiler back in step when SetDebugMode
            // has changed the flag without it.
            GraphicsDebugProfiler::GetInstance().enabled = debugMode;
        }
        else if (name == L"E_DebugStep")
        {
            if (arguments > 0)
            {
                debugStepLength = line.GetDoubleArgument(0);
                line.SetResult(kSet);
            }
            else
            {
                line.SetResult(L"Debug Step Length: " + text(debugStepLength));
            }
        }
        else if (name == L"LOG_ReportingLevel")
        {
            const int level = line.GetIntArgument(0);
            // Guards both the kLevelNames index and the level handed to Log below. With no
            // argument the value of level is not used.
            const bool known = level >= LogLevel::ERR && level <= LogLevel::DBG;
            if (arguments == 0)
                line.SetResult(L"Error: " + text(Log::ReportingLevel(LogLevel::ERR)) + L" Warning: " +
                               text(Log::ReportingLevel(LogLevel::WARN)) + L" Info: " +
                               text(Log::ReportingLevel(LogLevel::INFO)) + L" Debug: " +
                               text(Log::ReportingLevel(LogLevel::DBG)));
            else if (arguments == 1)
                line.SetResult(known ? kLevelNames[level] + text(Log::ReportingLevel(level)) : std::wstring());
            else
            {
                // ReportingLevel yields a reference to the stored threshold, so assigning to the
                // call changes it; the first argument picks the level and the second is its new
                // value.
                if (known)
                    Log::ReportingLevel(level) = line.GetIntArgument(1);
                line.SetResult(kSet);
            }
        }
        else if (name == L"LOG_TO_CONSOLE")
        {
            flagCommand(line, L"LOG_TO_CONSOLE: ", Log::ToConsole());
        }
        else if (name == L"LOG_TO_OUTPUT")
        {
            flagCommand(line, L"LOG_TO_OUTPUT: ", Log::ToOutput());
        }
        else if (name == L"LOG_TO_CONSOLE_CAT" || name == L"LOG_TO_OUTPUT_CAT")
        {
            const bool console = name == L"LOG_TO_CONSOLE_CAT";
            const std::wstring category = line.GetArgument(0);
            if (arguments >= 2)
            {
                if (console)
                    Log::SetToConsole(category, line.GetBoolArgument(1));
                else
                    Log::SetToOutput(category, line.GetBoolArgument(1));
                line.SetResult(kSet);
            }
            else
            {
                // With the category alone the command is a query, and the reply is labelled with
                // the command's own name because both commands share this branch.
                const bool on = console ? Log::IsToConsole(category) : Log::IsToOutput(category);
                line.SetResult(name + L": " + flag(on));
            }
        }
        else if (name == L"SHOW_CONSOLE")
        {
            if (arguments > 0)
            {
                showConsole = line.GetBoolArgument(0);
                showConsoleAsAsked();
                line.SetResult(kSet);
            }
            else
            {
                // Asks the window rather than showConsole, which holds only what was last
                // requested.
                line.SetResult(L"SHOW_CONSOLE: " + flag(console->IsVisible()));
            }
        }
        else if (applicationCommands)
        {
            applicationCommands->ExecuteCommand(command, line);
        }
    }

    void MyEngine::AddConsoleHistoryEntry(const int& position)
    {
        // The history owns the line through a plain pointer; TrimConsoleHistory deletes it once it
        // is the oldest and over the limit.
        auto* const line = new TypedConsoleCommand(L"");
        const int size = static_cast<int>(consoleHistory.size());
        // An appended line becomes the current one in the trim below, while a negative position
        // inserts before the last line, so the line being typed stays last. With five lines, -1
        // inserts at index 3 and -4 at index 0; from -5 down the index is 3 again. With a single
        // line the max keeps the index at 0 instead of -1.
        if (position >= 0 || size == 0)
            consoleHistory.push_back(line);
        else if (-position < size)
            consoleHistory.insert(consoleHistory.begin() + (size + position - 1), line);
        else
            consoleHistory.insert(consoleHistory.begin() + std::max(size - 2, 0), line);
        // Slots receive the position as it was asked for, not the resulting index, and they hear
        // of the new line before the trim can announce removals.
        consoleCommandAddedSignal.emit(line, position);
        TrimConsoleHistory();
    }

    void MyEngine::TrimConsoleHistory()
    {
        // The floor of two means the loop below can never remove the last line. The raised limit
        // is stored, so after "E_MaxConsoleHistory 0" the description reads "anz = 2".
        maxConsoleHistory = std::max<uint32_t>(maxConsoleHistory, 2);
        while (consoleHistory.size() > maxConsoleHistory)
        {
            TypedConsoleCommand* const oldest = consoleHistory.front();
            // Sent while the line is still in the history and still allocated, so slots can read
            // it and drop their pointers; after the delete below those would dangle.
            consoleCommandRemovedSignal.emit(oldest);
            consoleHistory.erase(consoleHistory.begin());
            // Without this the pointer would refer to freed memory, and a later line allocated at
            // the same address would pass for the current one without a change signal.
            if (consoleCurrent == oldest)
                consoleCurrent = nullptr;
            delete oldest;
        }
        // The added line runs through a nested trim that already makes it current, so the
        // comparison below finds nothing left to do and the change is signalled once.
        if (consoleHistory.empty())
            AddConsoleHistoryEntry(0);
        // The signal goes out only when the last line is a different one, so trimming old lines
        // leaves the cursor of the line being typed where it is.
        if (consoleCurrent != consoleHistory.back())
        {
            consoleCurrent = consoleHistory.back();
            consoleCurrent->SetCursor(0);
            consoleCommandChangedSignal.emit(consoleCurrent);
        }
    }

    void MyEngine::showConsoleAsAsked()
    {
        // SetVisible is called only on a real difference, so repeating "SHOW_CONSOLE 1" does not
        // touch a console that is already visible.
        if (showConsole != console->IsVisible())
            console->SetVisible(showConsole);
    }
}
