/*
 * Runs the developer console of the engine: its commands on configuration, deformation and texture
 * settings, and the line the user types. toggleConsole opens or closes it and switches the input
 * devices between game and console. While it is open, held keys arrive in onKeyHold and characters
 * in onKeyTyped. Both change consoleCurrent, the line being edited, and report it through
 * consoleCommandChangedSignal. Return sends the line through consoleCommandManager's
 * executeRequest and then adds a history entry. ApplicationCommands::ExecuteCommand compares a
 * command's name with those it knows and writes the answer into the line.
 */
#include "engine/engine/app/MyEngine.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/engine/core/Error.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/debug/TypedConsoleCommand.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/input/IInput.h"
#include "engine/input/InputManager.h"
#include "engine/render/texture/TextureSettings.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Engine
{
    namespace
    {
        // The names must match the strings compared in ApplicationCommands::ExecuteCommand
        // exactly. A name listed here without a branch there would pass through it without a
        // result being set.
        const ConsoleCommandText kApplicationCommands[] = {
            {L"E_SaveConfig", 0, L"E_SaveConfig; speichert Configfile", true},
            {L"F_CanUseFFD", 0, L"F_CanUseFFD [0|1]; FFD aktivieren/deaktivieren", true},
            {L"T_SUSPEND_ON_TEX_CREATE", 0, L"T_SUSPEND_ON_TEX_CREATE [0,1]; Texturen beim erstellen suspenden?", true},
            {L"T_SUSPEND_ON_TEX_LOAD", 0, L"T_SUSPEND_ON_TEX_LOAD [0,1]; Texturen beim laden suspenden?", true},
            {L"T_MODIFY_INTERNAL_TIMER_ON_RESUME", 0,
             L"T_MODIFY_INTERNAL_TIMER_ON_RESUME [0,1]; Internen Timer beim Textur resumen zurückstellen?", true},
            {L"T_DEFAULT_AUTO_SUSPEND_TIME", 0, L"T_DEFAULT_AUTO_SUSPEND_TIME [0-]; Auto Suspendtime in TICKS?", true},
        };

        const wchar_t* const kSet = L"Set!";

        // Numbers as a wide stream writes them by default: six significant digits.
        template <typename T>
        std::wstring text(const T& value)
        {
            std::wostringstream stream;
            stream << value;
            return stream.str();
        }

        bool isBlank(wchar_t character)
        {
            return character == L' ' || character == L'\t';
        }

        // A flag setting: the first argument sets it, none reports it under its label.
        template <typename Setting>
        void flagCommand(TypedConsoleCommand& line, const wchar_t* label, Setting& setting)
        {
            if (line.GetArgumentCount() > 0)
            {
                setting = line.GetBoolArgument(0);
                line.SetResult(kSet);
                return;
            }
            line.SetResult(std::wstring(label) + (setting ? L"1" : L"0"));
        }

        // A null input is skipped, so one missing device does not keep the others from being
        // switched.
        void routeToConsole(IInput* input, bool console)
        {
            if (input)
                input->SetConsoleMode(console);
        }

        // Turns an Engine error thrown by a getter into a null pointer, which routeToConsole
        // skips. The call is passed in as a function so that it runs inside the try block.
        // Exceptions of other types still leave this function.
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

    // The engine's commands on the subsystems above the ground: the configuration's owners, the
    // free-form deformation and the texture settings. The engine lists them among its own and
    // hands them here to run.
    class MyEngine::ApplicationCommands : public ConsoleCommandReceiver
    {
    public:
        explicit ApplicationCommands(MyEngine& engine) : ConsoleCommandReceiver(false), engine(engine) {}

        void ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line) override;

    private:
        // A plain reference, not an owner: the engine holds this receiver through
        // applicationCommands, so the receiver must not be kept in use after the engine is gone.
        MyEngine& engine;
    };

    void MyEngine::createApplicationCommands()
    {
        AddCommands(kApplicationCommands);
        applicationCommands = std::make_shared<ApplicationCommands>(*this);
    }

    // The names are tested one after another, and an unknown name falls through with the line's
    // result untouched. The setting branches write when an argument is given and otherwise report
    // the current value: F_CanUseFFD with a false argument clears the flag and answers "Set!", and
    // without arguments it then answers "CanUseFFD: 0".
    void MyEngine::ApplicationCommands::ExecuteCommand(ConsoleCommand& command, TypedConsoleCommand& line)
    {
        const std::wstring& name = command.GetName();
        const int arguments = line.GetArgumentCount();
        if (name == L"E_SaveConfig")
        {
            engine.SaveConfig();
            line.SetResult(L"Saved!");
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
                line.SetResult(L"DEFAULT_AUTO_SUSPEND_TIME: " +
                               text(TextureSettings::DEFAULT_AUTO_SUSPEND_TIME.load()));
            }
        }
    }

    void MyEngine::toggleConsole()
    {
        // Closing is possible at any time, but opening needs debugMode. With the console closed
        // and debugMode off, both values are false and the next test returns before any signal is
        // sent or input switched.
        const bool open = consoleOpen ? false : debugMode;
        if (open == consoleOpen)
            return;
        consoleOpen = open;
        consoleShownSignal.emit(consoleOpen);
        if (inputManager)
        {
            // The three devices are looked up separately, so an error from one getter leaves that
            // device out and the remaining ones are still switched.
            routeToConsole(existingInput([this] { return inputManager->GetKeyInput(); }), consoleOpen);
            routeToConsole(existingInput([this] { return inputManager->GetMouseInput(); }), consoleOpen);
            routeToConsole(existingInput([this] { return inputManager->GetJoyInput(); }), consoleOpen);
        }
        // A toggle in either direction ends history browsing, so the next Up starts again from the
        // newest entry it can reach.
        consoleHistoryIndex = 0;
        TrimConsoleHistory();
    }

    // Handles the editing keys while the console is open and ignores them while it is closed. The
    // return value is 0 on both paths.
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
                const int last = static_cast<int>(consoleHistory.size()) - 1;
                // Index 0 stands for an empty line and higher numbers go further back. With three
                // entries last is 2: the first Up gives index 1 and shows consoleHistory[1], the
                // second gives index 2 and shows consoleHistory[0], and a third stays there. The
                // last entry itself is not offered. With an empty history last is -1, so the upper
                // bound is raised to 0 to keep the clamp valid.
                consoleHistoryIndex =
                    std::clamp(consoleHistoryIndex + (key == VirtualKeyCode::VKC_UP ? 1 : -1), 0, std::max(last, 0));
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
        TrimConsoleHistory();
        return 0;
    }

    // Works on a copy of the text and a local cursor, and writes both back once after the switch.
    // A stored cursor outside the text, such as the -1 set by executeConsoleLine, is first brought
    // into range so that the index arithmetic below holds.
    void MyEngine::editConsoleLine(VirtualKeyCode::Enumeration key, bool control)
    {
        if (!consoleCurrent)
            return;
        std::wstring line = consoleCurrent->GetText();
        const int length = static_cast<int>(line.size());
        int cursor = std::clamp(consoleCurrent->GetCursor(), 0, length);
        const auto at = [&line](int position) { return line[static_cast<size_t>(position)]; };
        switch (key)
        {
        case VirtualKeyCode::VKC_BACK:
        {
            // With Ctrl the word before the cursor goes, up to and with the blanks before it.
            bool blankDeleted = false;
            // The loop stops at the first non-blank found after a blank was deleted. In "foo bar"
            // with the cursor at the end, Ctrl removes "bar" and then the blank, and stops before
            // the second "o", leaving "foo". Without Ctrl it ends after one character.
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
            bool blankDeleted = false;
            // The mirror of the case above: the cursor stays and the text moves up to it. The size
            // is read anew on each pass because the line shrinks. With Ctrl at the start of "foo
            // bar", "foo " goes and "bar" remains.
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
            if (!control)
                --cursor;
            // Ctrl+Left stops on a blank, not behind it: from the end of "foo bar" the cursor goes
            // from 7 to 3. The blank test is skipped on the first step, so a cursor just behind a
            // blank gets past it instead of stopping there.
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
            // Ctrl+Right passes the rest of the word and the blanks after it, then stops at the
            // next word: from 0 in "foo bar" to 4. Without a further word it runs to the end of
            // the line.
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
        // Cursor keys leave the text alone, so the line is parsed again only after a deletion that
        // changed it.
        if (line != consoleCurrent->GetText())
            consoleCurrent->Parse(line);
        // A plain Left at 0 or Right at the end has moved the cursor one step outside the text;
        // the clamp takes that step back.
        consoleCurrent->SetCursor(std::clamp(cursor, 0, static_cast<int>(line.size())));
        consoleCommandChangedSignal.emit(consoleCurrent);
    }

    // Collects candidates from the receivers of completionRequest, shows them one per line and
    // extends the typed text by what they have in common. Without candidates the text stays as it
    // is, the shown list becomes empty and the cursor still moves to the end.
    void MyEngine::completeConsoleLine()
    {
        if (!consoleCurrent)
            return;
        std::vector<std::wstring> candidates;
        consoleCommandManager.completionRequest.emit(*consoleCurrent, candidates);
        std::sort(candidates.begin(), candidates.end());
        std::wstring shown;
        for (const std::wstring& candidate : candidates)
            shown += (shown.empty() ? L"" : L"\n") + candidate;
        consoleCurrent->SetCompletion(shown);
        if (!candidates.empty())
        {
            // The typed length is copied from the first candidate, not from the line, so the
            // candidate's spelling replaces what was typed. The minimum keeps n inside that
            // candidate when the line is longer.
            size_t n = std::min(consoleCurrent->GetText().size(), candidates.front().size());
            std::wstring completed = candidates.front().substr(0, n);
            size_t shortest = candidates.front().size();
            for (const std::wstring& candidate : candidates)
                shortest = std::min(shortest, candidate.size());
            // Appends characters while the candidates agree. For "T_S" with
            // T_SUSPEND_ON_TEX_CREATE and T_SUSPEND_ON_TEX_LOAD the result is "T_SUSPEND_ON_TEX_".
            // Stopping at the shortest candidate keeps candidate[n] within each string.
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
        // The "not found" answer is set before the request goes out, so it remains when no
        // receiver writes a result of its own.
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
        AddConsoleHistoryEntry(0);
        consoleHistoryIndex = 0;
    }

    int32_t MyEngine::onKeyTyped(KeyState& /*state*/, const wchar_t& character, ProcessedList& /*processed*/)
    {
        // The flag is read and cleared before the other tests, so it swallows one character at
        // most, even if the console is closed or has no current line.
        const bool toggleCharacter = std::exchange(dropToggleCharacter, false);
        if (toggleCharacter || !consoleOpen || !consoleCurrent)
            return 0;
        std::wstring line = consoleCurrent->GetText();
        const int cursor = std::clamp(consoleCurrent->GetCursor(), 0, static_cast<int>(line.size()));
        line.insert(static_cast<size_t>(cursor), 1, character);
        consoleCurrent->Parse(line);
        // The cursor is set after Parse and lands behind the inserted character, so the next one
        // typed follows it.
        consoleCurrent->SetCursor(cursor + 1);
        consoleCommandChangedSignal.emit(consoleCurrent);
        return 0;
    }
}
