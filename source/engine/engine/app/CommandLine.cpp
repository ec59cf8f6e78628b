/*
 * Turns the engine's command line into settings. SplitCommandLine cuts the text into options and
 * stores them in a sorted table; CommandLineOptions::Apply then walks that table, and applyOne
 * picks the action by an exact, case-sensitive match of the key. Results stay in the struct's
 * fields for the caller to take over, except for ADD_FILESYSTEM, whose file systems are created
 * and mounted while the table is applied. Because the table is sorted, options take effect in key
 * order and not in the order they were typed.
 */
#include "engine/engine/app/CommandLine.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/app/UserConfig.h"
#include "engine/engine/enums/EngineCoreEnums.h"
#include "engine/engine/enums/FoundationEnums.h"

#include <climits>
#include <cmath>
#include <locale>
#include <sstream>

namespace Engine
{
    namespace
    {
        // Cuts at dashes outside quotes and drops the dash itself, so "-A b -C" gives "A b " and
        // "C". Text before the first dash becomes an option too, and an unquoted negative number
        // is cut off from its key: "-X -5" gives "X " and "5".
        std::vector<std::wstring> splitOptions(const std::wstring& text)
        {
            std::vector<std::wstring> options;
            std::wstring current;
            bool quoted = false;
            for (const wchar_t unit : text)
            {
                if (unit == L'"')
                    quoted = !quoted;
                if (unit == L'-' && !quoted)
                {
                    if (!current.empty())
                        options.push_back(current);
                    current.clear();
                    continue;
                }
                current += unit;
            }
            // No dash follows the last option, so it is still pending here. After an unclosed
            // quote it holds the whole remaining text.
            if (!current.empty())
                options.push_back(current);
            return options;
        }

        // For "MAX_FPS 60 " the first blank is at 7, so the key is "MAX_FPS" and the rest "60 " is
        // trimmed to "60". Without a blank, substr(0, npos) takes the whole text as the key and
        // the value becomes "1".
        void addOption(CommandLineTable& table, const std::wstring& option)
        {
            const size_t keyStart = option.find_first_not_of(L' ');
            const std::wstring trimmed = keyStart == std::wstring::npos ? std::wstring() : option.substr(keyStart);
            const size_t blank = trimmed.find(L' ');
            const std::wstring key = trimmed.substr(0, blank);
            const std::wstring rest = blank == std::wstring::npos ? std::wstring() : trimmed.substr(blank + 1);
            table[key] = rest.empty() ? std::wstring(L"1") : TrimChar(rest, L' ', true, true);
        }

        std::vector<std::wstring> splitOutsideQuotes(const std::wstring& value)
        {
            std::vector<std::wstring> tokens;
            std::wstring current;
            bool quoted = false;
            for (const wchar_t unit : value)
            {
                if (unit == L'"')
                {
                    quoted = !quoted;
                    continue;
                }
                if (unit == L' ' && !quoted)
                {
                    // Skipping empty tokens lets several blanks separate two values. An empty pair
                    // of quotes therefore yields no token and cannot hold a place in a triple.
                    if (!current.empty())
                        tokens.push_back(current);
                    current.clear();
                    continue;
                }
                current += unit;
            }
            if (!current.empty())
                tokens.push_back(current);
            return tokens;
        }

        // Reads only the leading number, so "12abc" gives 12. Text without a number and values
        // outside the 32-bit range both set the fail bit.
        int32_t readPriority(const std::wstring& token)
        {
            std::wistringstream stream(token);
            stream.imbue(std::locale::classic());
            int32_t priority = 0;
            stream >> priority;
            return stream.fail() ? INT32_MAX : priority;
        }

        // Leaves the period alone when the rate is unusable, so a mistyped option keeps the
        // caller's value.
        void setPeriod(double& period, const std::wstring& rate)
        {
            if (const std::optional<double> newPeriod = FramePeriodOf(rate))
                period = *newPeriod;
        }

        // Any other value ends at the Direct3D 9 renderer, including the "1" that a bare -API
        // receives.
        std::wstring rendererPlugin(const std::wstring& api)
        {
            if (api == L"GLFW")
                return L"GLFWPlugin";
            if (api == L"D3D11")
                return L"D3D11Renderer";
            return L"D3D9Renderer";
        }

        void addFileSystems(const std::wstring& value)
        {
            for (const FileSystemParams& params : ReadFileSystemList(value))
            {
                // The list is made before the first file system joins it, so the working folder
                // is always mounted beneath the added ones.
                FileSystems::Get();
                FileSystems::Add(FileSystems::Create(params));
            }
        }
    }

    CommandLineTable SplitCommandLine(const std::wstring& text)
    {
        CommandLineTable table;
        for (const std::wstring& option : splitOptions(text))
            addOption(table, option);
        return table;
    }

    std::vector<FileSystemParams> ReadFileSystemList(const std::wstring& value)
    {
        const std::vector<std::wstring> tokens = splitOutsideQuotes(value);
        std::vector<FileSystemParams> list;
        // Writing the bound as i + 2 < size avoids subtracting from an unsigned size, which would
        // wrap around for fewer than two tokens. With seven tokens the loop runs for 0 and 3 and
        // ignores the seventh.
        for (size_t i = 0; i + 2 < tokens.size(); i += 3)
            list.emplace_back(FileSystemType::FromString(tokens[i]), readPriority(tokens[i + 1]), tokens[i + 2], false);
        return list;
    }

    void CommandLineOptions::Apply(const CommandLineTable& table)
    {
        // The sorted order matters here: MAX_FPS is a prefix of MAX_FPS_RENDER, MAX_FPS_UPDATE and
        // MAX_FPS_INPUT and so comes before them, which lets a specific rate override the general
        // one. API likewise precedes PLUGINS, so the renderer plug-in is recorded first.
        for (const auto& [key, value] : table)
            applyOne(key, value);
    }

    void CommandLineOptions::applyOne(const std::wstring& key, const std::wstring& value)
    {
        if (key == L"API")
            plugins.push_back(rendererPlugin(value));
        else if (key == L"PLUGINS")
        {
            for (const std::wstring& name : Split(value, L'&'))
                plugins.push_back(name);
        }
        else if (key == L"DEBUG")
        {
            // A bare -DEBUG arrives as "1" and switches the mode on; only exactly "0" switches it
            // off.
            debugMode = value != L"0";
            debugModeGiven = true;
        }
        else if (key == L"SHOW_CONSOLE")
        {
            showConsole = value != L"0";
            showConsoleGiven = true;
        }
        else if (key == L"MAX_FPS")
        {
            setPeriod(renderPeriod, value);
            setPeriod(updatePeriod, value);
            setPeriod(inputPeriod, value);
        }
        else if (key == L"MAX_FPS_RENDER")
            setPeriod(renderPeriod, value);
        else if (key == L"MAX_FPS_UPDATE")
            setPeriod(updatePeriod, value);
        else if (key == L"MAX_FPS_INPUT")
            setPeriod(inputPeriod, value);
        else if (key == L"THREADS")
            threads = FlagsFromString<MyEngineThreads>(value);
        else if (key == L"ADD_FILESYSTEM")
            addFileSystems(value);
        else if (key == L"LANGUAGE")
            language = value;
        else if (key == L"DISABLE_FOCUS_CHANGE")
            disableFocusChange = value != L"0";
        else if (key == L"EFFECT_ROOT_FOLDER")
            effectRootFolder = value;
    }

    std::optional<double> FramePeriodOf(const std::wstring& rate)
    {
        std::wistringstream stream(rate);
        stream.imbue(std::locale::classic());
        double value = 0.0;
        stream >> value;
        // Zero has to be refused before the division. A rate of "50" gives a period of 0.02
        // seconds.
        if (stream.fail() || !std::isfinite(value) || value <= 0.0)
            return std::nullopt;
        return 1.0 / value;
    }
}
