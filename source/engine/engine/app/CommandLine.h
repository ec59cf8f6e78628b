#pragma once

#include "engine/engine/io/FileSystems.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Engine
{
    // Options by key, in the order of the keys' UTF-16 units; a key given twice keeps its later
    // value.
    using CommandLineTable = std::map<std::wstring, std::wstring>;

    // "-KEY value -KEY2 -KEY3 a b": a dash outside double quotes starts an option, the key runs to
    // the first blank, the value is the rest without its outer blanks, or "1" when there is none.
    // Quotes stay in the text; they only keep dashes inside them from starting an option.
    CommandLineTable SplitCommandLine(const std::wstring& text);

    // The period of a frame rate; nothing for a rate that is no number above 0, which would stop
    // the step (an infinite period) or run it without pause (a negative one).
    std::optional<double> FramePeriodOf(const std::wstring& rate);

    // The value of ADD_FILESYSTEM: triples of type, priority and folder or archive, separated by
    // blanks outside double quotes; quotes are removed and an incomplete last triple is ignored.
    // A priority that is no number is 2147483647, searched last.
    std::vector<FileSystemParams> ReadFileSystemList(const std::wstring& value);

    // What the engine's own keys of the command line set. The caller fills it with the engine's
    // current values, applies a table and takes the values back; everything that is not a plain
    // member value (plug-in names, the language, the effect folder) is collected for the caller.
    // ADD_FILESYSTEM mounts its file systems at once.
    struct CommandLineOptions
    {
        double renderPeriod = 0.0;
        double updatePeriod = 0.0;
        double inputPeriod = 0.0;
        int32_t threads = 0;
        bool debugMode = false;
        bool showConsole = false;
        bool disableFocusChange = false;

        // Set when the table had the key.
        bool debugModeGiven = false;
        bool showConsoleGiven = false;
        // From API and PLUGINS, in the order the engine records them.
        std::vector<std::wstring> plugins;
        std::optional<std::wstring> language;
        std::optional<std::wstring> effectRootFolder;

        // Applies the engine's keys in key order; other keys are left for the later readers. A
        // frame rate that is no number above 0 leaves its period as it was.
        void Apply(const CommandLineTable& table);

    private:
        void applyOne(const std::wstring& key, const std::wstring& value);
    };
}
