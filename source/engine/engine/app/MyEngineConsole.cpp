/*
 * Runs the engine's debug console: the commands that read or change engine settings, the line
 * being typed and the history of earlier lines. consoleHistory owns the lines, and its last entry
 * is the input line that consoleCurrent points to. Characters come in through onKeyTyped; editing
 * keys, browsing, Tab and Enter come through onKeyHold. Enter emits executeRequest with the line,
 * the answer is stored on that line as its result, and a fresh input line is appended.
 * TrimConsoleHistory restores the rule about the last entry, and signals announce lines added,
 * changed or about to be removed.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/anim/FFD.h"
#include "engine/engine/app/CommandLine.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/ConsoleWindow.h"
#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/debug/TypedConsoleCommand.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"
#include "engine/render/TextureSettings.h"

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    namespace
    {
        // In the order the hooks compare them. The commands that have no state to describe answer
        // with their usage text alone.
        const ConsoleCommandText kEngineCommands[] = {
            {L"E_Exit", 1, L"E_Exit 1; um Anwendung zu beenden", true},
            {L"E_MaxConsoleHistory", 1, L"E_MaxConsoleHistory anz; um Länge der Consolenhistory zu setzen", true},
            {L"E_SaveConfig", 0, L"E_SaveConfig; speichert Configfile", true},
            {L"E_SetMaxFPSRender", 0, L"E_SetMaxFPSRender fps; setzt Max Render Fps", true},
            {L"E_SetMaxFPSUpdate", 0, L"E_SetMaxFPSUpdate fps; setzt Max Update Fps", true},
            {L"E_SetMaxFPSInput", 0, L"E_SetMaxFPSInput fps; setzt Max Input Fps", true},
            {L"E_SetMaxFPS", 0, L"E_SetMaxFPS fps; setzt Max Render/Update/Input Fps", true},
            {L"E_DebugMode", 0, L"E_DebugMode [0,1]; aktiviert/deaktiviert Debugmode", true},
            {L"E_DebugStep", 0, L"E_DebugStep [0-]; User Timer Step Length", true},
            {L"LOG_ReportingLevel", 0,
             L"LOG_ReportingLevel [0-3],[0-3]; Loglevel setzen (0-3, Err,War,Inf,Dbg)(0-3)", true},
            {L"LOG_TO_CONSOLE", 0, L"LOG_TO_CONSOLE [0,1]; Logconsolenausgabe aktivieren/deaktivieren", true},
            {L"LOG_TO_OUTPUT", 0, L"LOG_TO_OUTPUT [0,1]; Logtextfileausgabe aktivieren/deaktivieren", true},
            {L"LOG_TO_CONSOLE_CAT", 1,
             L"LOG_TO_CONSOLE_CAT Category, [0,1]; Logconsolenausgabe für Kategorie aktivieren/deaktivieren", false},
            {L"LOG_TO_OUTPUT_CAT", 1,
             L"LOG_TO_OUTPUT_CAT Category, [0,1]; Logtextfileausgabe für Kategorie aktivieren/deaktivieren", false},
            {L"SHOW_CONSOLE", 0, L"SHOW_CONSOLE [0,1]; Consolenausgabe aktivieren/deaktivieren", true},
            {L"F_CanUseFFD", 0, L"F_CanUseFFD [0|1]; FFD aktivieren/deaktivieren", true},
            {L"T_SUSPEND_ON_TEX_CREATE", 0, L"T_SUSPEND_ON_TEX_CREATE [0,1]; Texturen beim erstellen suspenden?", true},
            {L"T_SUSPEND_ON_TEX_LOAD", 0, L"T_SUSPEND_ON_TEX_LOAD [0,1]; Texturen beim laden suspenden?", true},
            {L"T_MODIFY_INTERNAL_TIMER_ON_RESUME", 0,
             L"T_MODIFY_INTERNAL_TIMER_ON_RESUME [0,1]; Internen Timer beim Textur resumen zurückstellen?", true},
            {L"T_DEFAULT_AUTO_SUSPEND_TIME", 0, L"T_DEFAULT_AUTO_SUSPEND_TIME [0-]; Auto Suspendtime in TICKS?", true},
        };

        const wchar_t* const kSet = L"Set!";
        // Indexed by the log level itself, so the order must follow LogLevel from ERR to DBG.
        const wchar_t* const kLevelNames[] = {L"Error: ", L"Warning: ", L"Info: ", L"Debug: "};

        // Numbers as a wide stream writes them by default: six significant digits.
        template <typename T>
        std::wstring text(const T& value)
        {
            // A period of 1/60 is thus reported as 60, where std::to_wstring would write
            // 60.000000.
            std::wostringstream stream;
            stream << value;
            return stream.str();
        }

        std::wstring flag(bool on)
        {
            return on ? L"1" : L"0";
        }

        // The word boundary for the Ctrl edits. Commas and underscores belong to a word, so
        // E_SetMaxFPS is passed or deleted as one.
        bool isBlank(wchar_t character)
        {
            return character == L' ' || character == L'\t';
        }

        // A flag setting: the first argument sets it, none reports it under its label.
        template <typename Setting>
        void flagCommand(TypedConsoleCommand& line, const wchar_t* label, Setting& setting)
        {
            // The argument is read only once it is known to exist, so a bare command cannot change
            // the setting.
            if (line.GetArgumentCount() > 0)
            {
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
            // The period is written only after the conversion succeeded. The return value tells
            // the caller whether to confirm or to report the current rate.
            const std::optional<double> newPeriod = FramePeriodOf(line.GetArgument(0));
            if (!newPeriod)
                return false;
            period = *newPeriod;
            return true;
        }

        // A missing device arrives as null and is skipped.
        void routeToConsole(IInput* input, bool console)
        {
            if (input)
                input->SetConsoleMode(console);
        }

        // Takes a callable, not a pointer, so that the lookup itself runs inside the try block. A
        // getter that throws error counts as a missing device, and the remaining devices are still
        // switched.
        template <typename Get>
        IInput* existingInput(Get get)
        {
            try
            {
                return get();
            }
            catch (const error&)
            {
                return nullptr;
            }
        }
    }

    // A new engine command needs a row in the table and a branch in ExecuteCommand under exactly
    // the same name.
    void MyEngine::registerConsoleCommands()
    {
        AddCommands(kEngineCommands);
    }

    // Adds the current state for the commands that have one to show; for other names the line's
    // result stays as it came in.
    void MyEngine::DescribeCommand(ConsoleCommand& command, TypedConsoleCommand& line)
    {
        const std::wstring& name = command.GetName();
        if (name == L"E_Exit")
            line.SetResult(L"Running");
        else if (name == L"E_MaxConsoleHistory")
            line.SetResult(L"anz = " + std::to_wstring(maxConsoleHistory));
    }

    // Compares the command's name exactly, case included, and stores the answer as the line's
    // result. A name that fits no branch leaves the result as the caller set it.
    void MyEngine::ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line)
    {
        const std::wstring& name = command.GetName();
        const int arguments = line.GetArgumentCount();
        // The members hold seconds per step while the console speaks of rates, hence the
        // reciprocal: a period of 0.02 is reported as 50.
        const auto rates = [this] {
            return L"FPS Render: " + text(1.0 / renderPeriod) + L"FPS Update: " + text(1.0 / updatePeriod) +
                   L"FPS Input: " + text(1.0 / inputPeriod);
        };
        // Takes the period by reference, so one lambda serves the render, update and input
        // members.
        const auto oneRate = [&line, arguments](double& period) {
            if (arguments > 0 && setRate(line, period))
                line.SetResult(kSet);
            else
                line.SetResult(L"FPS: " + text(1.0 / period));
        };

        if (name == L"E_Exit")
        {
            // Only an explicit 1 stops the engine; E_Exit 0 just answers that it is still running.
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
            maxConsoleHistory = static_cast<uint32_t>(line.GetIntArgument(0));
            // Applies the new limit at once by deleting the oldest lines. A limit of 0 or 1 is
            // raised to 2 there, and the line being executed survives because it is the last
            // entry.
            TrimConsoleHistory();
            line.SetResult(kSet);
        }
        else if (name == L"E_SaveConfig")
        {
            SaveConfig();
            line.SetResult(L"Saved!");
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
            // Arguments past the third are ignored.
            for (int index = 0; index < std::min(arguments, 3); ++index)
                periods.push_back(FramePeriodOf(line.GetArgument(index)));
            // all_of is true for an empty range, so the check for empty is what makes a call
            // without arguments report the rates instead of reading periods[0].
            const bool valid =
                !periods.empty() && std::all_of(periods.begin(), periods.end(), [](const auto& p) { return p.has_value(); });
            if (valid)
            {
                // A missing rate follows the one before it: 60 alone sets all three, 60 and 30
                // give render 60 with update and input 30, and a third value sets input by itself.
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
            // Copied after a mere query as well, which keeps the profiler in step with debugMode.
            // toggleConsole reads debugMode too: with it off, an open console can still be closed
            // but not opened again.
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
            // Read before the argument count is checked; without arguments the value goes unused.
            const int level = line.GetIntArgument(0);
            // Guards the index into kLevelNames and the level handed to Log::ReportingLevel.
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
                // The first value picks the level, the second is its new threshold: 3,1 sets the
                // one for Debug to 1.
                if (known)
                    Log::ReportingLevel(level) = line.GetIntArgument(1);
                line.SetResult(kSet);
            }
        }
        else if (name == L"LOG_TO_CONSOLE")
        {
            // Log::ToConsole() gives access to the setting itself, not a copy, so flagCommand
            // writes straight into it.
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
            // The category takes the first place, so a change needs two arguments; the category
            // alone reports its state.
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
                const bool on = console ? Log::IsToConsole(category) : Log::IsToOutput(category);
                line.SetResult(name + L": " + flag(on));
            }
        }
        else if (name == L"SHOW_CONSOLE")
        {
            if (arguments > 0)
            {
                // showConsoleAsAsked gets no argument, so the wish has to be stored before the
                // call.
                showConsole = line.GetBoolArgument(0);
                showConsoleAsAsked();
                line.SetResult(kSet);
            }
            else
            {
                // Reports what the window itself says, not the stored showConsole.
                line.SetResult(L"SHOW_CONSOLE: " + flag(console->IsVisible()));
            }
        }
        else if (name == L"F_CanUseFFD")
        {
            flagCommand(line, L"CanUseFFD: ", FFD::UseFFD);
        }
        else if (name == L"T_SUSPEND_ON_TEX_CREATE")
        {
            flagCommand(line, L"SUSPEND_ON_TEX_CREATE: ", TextureSettings::SUSPEND_ON_TEX_CREATE);
        }
        else if (name == L"T_SUSPEND_ON_TEX_LOAD")
        {
            flagCommand(line, L"SUSPEND_ON_TEX_LOAD: ", TextureSettings::SUSPEND_ON_TEX_LOAD);
        }
        else if (name == L"T_MODIFY_INTERNAL_TIMER_ON_RESUME")
        {
            flagCommand(line, L"MODIFY_INTERNAL_TIMER_ON_RESUME: ", TextureSettings::MODIFY_INTERNAL_TIMER_ON_RESUME);
        }
        else if (name == L"T_DEFAULT_AUTO_SUSPEND_TIME")
        {
            if (arguments > 0)
            {
                TextureSettings::DEFAULT_AUTO_SUSPEND_TIME = static_cast<uint32_t>(line.GetIntArgument(0));
                line.SetResult(kSet);
            }
            else
            {
                line.SetResult(L"DEFAULT_AUTO_SUSPEND_TIME: " + text(TextureSettings::DEFAULT_AUTO_SUSPEND_TIME.load()));
            }
        }
    }

    void MyEngine::toggleConsole()
    {
        // Closing works in any mode, opening only in debug mode. With debugMode off and the
        // console closed, open equals consoleOpen and nothing is emitted.
        const bool open = consoleOpen ? false : debugMode;
        if (open == consoleOpen)
            return;
        // Changed before the signal goes out, so a listener that looks at consoleOpen sees the new
        // state.
        consoleOpen = open;
        consoleShownSignal.emit(consoleOpen);
        if (inputManager)
        {
            routeToConsole(existingInput([this] { return inputManager->GetKeyInput(); }), consoleOpen);
            routeToConsole(existingInput([this] { return inputManager->GetMouseInput(); }), consoleOpen);
            routeToConsole(existingInput([this] { return inputManager->GetJoyInput(); }), consoleOpen);
        }
        // Browsing starts afresh after each switch, and the trim makes sure there is an input line
        // to type into.
        consoleHistoryIndex = 0;
        TrimConsoleHistory();
    }

    int32_t MyEngine::onKeyHold(KeyState& state, VirtualKeyCode::Enumeration key, ProcessedList& /*processed*/)
    {
        if (!consoleOpen)
            return 0;
        const bool control = state.AreKeysDown({VirtualKeyCode::VKC_CONTROL}, false);
        switch (key)
        {
        case VirtualKeyCode::VKC_BACK:
        case VirtualKeyCode::VKC_DELETE:
        case VirtualKeyCode::VKC_LEFT:
        case VirtualKeyCode::VKC_RIGHT:
            editConsoleLine(key, control);
            break;
        case VirtualKeyCode::VKC_UP:
        case VirtualKeyCode::VKC_DOWN:
            if (consoleCurrent)
            {
                // The last entry is the input line itself, so index 0 stands for an empty line and
                // index 1 for the entry before it. With four entries last is 3: the first Up shows
                // consoleHistory[2], two more reach consoleHistory[0], and the clamp holds there.
                const int last = static_cast<int>(consoleHistory.size()) - 1;
                consoleHistoryIndex = std::clamp(consoleHistoryIndex + (key == VirtualKeyCode::VKC_UP ? 1 : -1), 0,
                                                 std::max(last, 0));
                // The text is copied into the input line, so editing it afterwards leaves the old
                // entry as it was.
                const std::wstring browsed =
                    consoleHistoryIndex == 0 ? std::wstring() : consoleHistory[last - consoleHistoryIndex]->GetText();
                consoleCurrent->Parse(browsed);
                consoleCurrent->SetCursor(static_cast<int>(browsed.size()));
                consoleCommandChangedSignal.emit(consoleCurrent);
            }
            break;
        case VirtualKeyCode::VKC_TAB:
            completeConsoleLine();
            break;
        case VirtualKeyCode::VKC_RETURN:
            executeConsoleLine();
            break;
        default:
            break;
        }
        // Leaves a usable consoleCurrent for the next key, whatever the case above did to the
        // list.
        TrimConsoleHistory();
        return 0;
    }

    void MyEngine::editConsoleLine(VirtualKeyCode::Enumeration key, bool control)
    {
        if (!consoleCurrent)
            return;
        // The edit works on a copy that is written back at the end, so the line is parsed at most
        // once however many characters go.
        std::wstring line = consoleCurrent->GetText();
        const int length = static_cast<int>(line.size());
        int cursor = std::clamp(consoleCurrent->GetCursor(), 0, length);
        // Captures line by reference and so sees the text as it shrinks in the erasing loops.
        const auto at = [&line](int position) { return line[static_cast<size_t>(position)]; };
        switch (key)
        {
        case VirtualKeyCode::VKC_BACK:
        {
            // With Ctrl the word before the cursor goes, up to and with the blanks before it.
            bool blankDeleted = false;
            // Stops at the first non-blank once a blank has gone. From the end of "a bc" the c,
            // the b and the blank are erased and "a" stays; right after a trailing blank only the
            // blanks go.
            while (cursor > 0 && !(blankDeleted && !isBlank(at(cursor - 1))))
            {
                blankDeleted = blankDeleted || isBlank(at(cursor - 1));
                line.erase(static_cast<size_t>(--cursor), 1);
                if (!control)
                    break;
            }
            break;
        }
        case VirtualKeyCode::VKC_DELETE:
        {
            // The same rule forwards: the cursor stays put while the text moves up to it, so "bc
            // d" becomes "d" from position 0. The loop therefore asks the shrinking line for its
            // size instead of using length.
            bool blankDeleted = false;
            while (cursor < static_cast<int>(line.size()) && !(blankDeleted && !isBlank(at(cursor))))
            {
                blankDeleted = blankDeleted || isBlank(at(cursor));
                line.erase(static_cast<size_t>(cursor), 1);
                if (!control)
                    break;
            }
            break;
        }
        case VirtualKeyCode::VKC_LEFT:
            // May reach -1, which the clamp at the end takes back to 0.
            if (!control)
                --cursor;
            // The first step skips the blank test, so a cursor just behind a blank gets past it.
            // From the end of "ab cd" the cursor stops at 2, on the blank; the next Ctrl+Left runs
            // to 0.
            for (bool first = true; control && cursor > 0; first = false)
            {
                --cursor;
                if (!first && isBlank(at(cursor)))
                    break;
            }
            break;
        case VirtualKeyCode::VKC_RIGHT:
        {
            if (!control)
                ++cursor;
            bool blankPassed = false;
            // Passes the rest of the word and the blanks behind it: in "ab cd" the cursor goes
            // from 0 to 3, the start of the next word. Without a further word it ends at length.
            while (control && cursor < length)
            {
                blankPassed = blankPassed || isBlank(at(cursor));
                ++cursor;
                if (cursor < length && blankPassed && !isBlank(at(cursor)))
                    break;
            }
            break;
        }
        default:
            return;
        }
        // A pure cursor move skips the parse. The cursor is set afterwards, limited to the length
        // of the edited text.
        if (line != consoleCurrent->GetText())
            consoleCurrent->Parse(line);
        consoleCurrent->SetCursor(std::clamp(cursor, 0, static_cast<int>(line.size())));
        consoleCommandChangedSignal.emit(consoleCurrent);
    }

    void MyEngine::completeConsoleLine()
    {
        if (!consoleCurrent)
            return;
        std::vector<std::wstring> candidates;
        consoleCommandManager.completionRequest.emit(*consoleCurrent, candidates);
        // Gives the list a fixed order, whatever order the listeners add their candidates in.
        std::sort(candidates.begin(), candidates.end());
        std::wstring shown;
        for (const std::wstring& candidate : candidates)
            shown += (shown.empty() ? L"" : L"\n") + candidate;
        // Without candidates this text is empty and replaces the list of an earlier Tab.
        consoleCurrent->SetCompletion(shown);
        if (!candidates.empty())
        {
            // Starts from the first candidate's spelling of the typed part, so where the letter
            // case differs the candidate's wins.
            size_t n = std::min(consoleCurrent->GetText().size(), candidates.front().size());
            std::wstring completed = candidates.front().substr(0, n);
            size_t shortest = candidates.front().size();
            for (const std::wstring& candidate : candidates)
                shortest = std::min(shortest, candidate.size());
            // Extends the text as long as all candidates agree. With LOG_T typed and
            // LOG_TO_CONSOLE and LOG_TO_OUTPUT as candidates, n starts at 5, O and _ are added,
            // then C against O ends it at LOG_TO_. The bound shortest keeps candidate[n] inside
            // every candidate.
            for (; n < shortest; ++n)
            {
                const wchar_t next = candidates.front()[n];
                if (!std::all_of(candidates.begin(), candidates.end(),
                                 [n, next](const std::wstring& candidate) { return candidate[n] == next; }))
                    break;
                completed += next;
            }
            consoleCurrent->Parse(completed);
        }
        consoleCurrent->SetCursor(static_cast<int>(consoleCurrent->GetText().size()));
        consoleCommandChangedSignal.emit(consoleCurrent);
    }

    void MyEngine::executeConsoleLine()
    {
        if (!consoleCurrent || consoleCurrent->GetText().empty())
            return;
        TypedConsoleCommand& line = *consoleCurrent;
        line.Parse(line.GetText());
        // Stands as the answer unless a listener of executeRequest replaces it.
        line.SetResult(L"Befehl nicht gefunden!");
        line.SetCompletion(L"");
        line.SetCursor(-1);
        bool handled = false;
        consoleCommandManager.executeRequest.emit(line, handled);
        consoleCommandChangedSignal.emit(&line);
        if (Log::ReportingLevel(LogLevel::INFO) >= LogThreshold::L0 && Log::ToConsole())
        {
            int cursorOffset = 0;
            Log(LogLevel::INFO, LogThreshold::L0).Begin(log().GetOutput())
                << L"Engine::MyEngine::onKeyHold" << L" Console Command Typed:" << line.Format(cursorOffset);
        }
        // From here on consoleCurrent is a new, empty line, while the executed one stays in the
        // history with its result.
        AddConsoleHistoryEntry(0);
        consoleHistoryIndex = 0;
    }

    int32_t MyEngine::onKeyTyped(KeyState& /*state*/, const wchar_t& character, ProcessedList& /*processed*/)
    {
        // The flag is cleared before any other check, so it swallows a single character at most,
        // even when the console is closed.
        const bool toggleCharacter = std::exchange(dropToggleCharacter, false);
        if (toggleCharacter || !consoleOpen || !consoleCurrent)
            return 0;
        std::wstring line = consoleCurrent->GetText();
        const int cursor = std::clamp(consoleCurrent->GetCursor(), 0, static_cast<int>(line.size()));
        line.insert(static_cast<size_t>(cursor), 1, character);
        consoleCurrent->Parse(line);
        consoleCurrent->SetCursor(cursor + 1);
        consoleCommandChangedSignal.emit(consoleCurrent);
        return 0;
    }

    void MyEngine::AddConsoleHistoryEntry(const int& position)
    {
        // The history owns this pointer; TrimConsoleHistory deletes it.
        auto* const line = new TypedConsoleCommand(L"");
        const int size = static_cast<int>(consoleHistory.size());
        // Zero or above appends, which makes the new line the input line. A negative position
        // inserts further up: with five entries, -1 gives index 3, so the two newest stay behind
        // the new one, and -4 gives index 0, the lowest this formula may reach.
        if (position >= 0 || size == 0)
            consoleHistory.push_back(line);
        else if (-position < size)
            consoleHistory.insert(consoleHistory.begin() + (size + position - 1), line);
        else
            consoleHistory.insert(consoleHistory.begin() + std::max(size - 2, 0), line);
        // Sent before the trim, so listeners hear of an addition before any removal it causes.
        consoleCommandAddedSignal.emit(line, position);
        TrimConsoleHistory();
    }

    void MyEngine::TrimConsoleHistory()
    {
        // Keeps room for the input line and one earlier line.
        maxConsoleHistory = std::max<uint32_t>(maxConsoleHistory, 2);
        while (consoleHistory.size() > maxConsoleHistory)
        {
            TypedConsoleCommand* const oldest = consoleHistory.front();
            // Sent while the line still exists, so listeners can let go of the pointer before the
            // delete.
            consoleCommandRemovedSignal.emit(oldest);
            consoleHistory.erase(consoleHistory.begin());
            if (consoleCurrent == oldest)
                consoleCurrent = nullptr;
            delete oldest;
        }
        // The mutual call ends after one round: AddConsoleHistoryEntry stores its line before it
        // trims, so the inner call finds the list filled.
        if (consoleHistory.empty())
            AddConsoleHistoryEntry(0);
        // Makes the last entry the input line again; listeners are told only when it really is a
        // different one.
        if (consoleCurrent != consoleHistory.back())
        {
            consoleCurrent = consoleHistory.back();
            consoleCurrent->SetCursor(0);
            consoleCommandChangedSignal.emit(consoleCurrent);
        }
    }
}
