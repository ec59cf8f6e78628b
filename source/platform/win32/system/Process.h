#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Stand-ins for the process and thread calls of the program entry, the application parameters
// and the log: the executable's path, the working folder and the calling thread's id. Paths come and go in the Windows
// form the engine splits and joins: "\" separates folders, and a path that starts with "\" is absolute. So the Linux
// folder "/opt/game" is "\opt\game" above this layer.

// The executable's full path, from /proc/self/exe. The module must be null (this process's
// executable). When the path does not fit, it is cut to size - 1 units and size is returned, as
// Windows does; otherwise the number of units written, without the terminating zero. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size);

// The working folder. When it fits: the number of units written, without the terminating zero.
// When it does not (or no buffer is given): the size needed, terminating zero included. 0 on
// failure.
DWORD GetCurrentDirectoryW(DWORD size, wchar_t* buffer);

// Changes the working folder; "\" and "/" both separate folders, and names are found whatever
// their letter case, as every path of the file API.
BOOL SetCurrentDirectoryW(const wchar_t* path);

// The calling thread's id: the kernel's thread id, which debuggers, top and /proc show too (the
// main thread's id is the process id). Unique among the threads that are alive.
DWORD GetCurrentThreadId();

namespace Platform
{
    // The process's memory as the system counts it: the resident bytes, and of those the
    // anonymous ones (heaps, stacks and other memory of the program's own, no file behind it).
    // Zero where the system does not tell.
    struct ProcessMemory
    {
        uint64_t resident = 0;
        uint64_t anonymous = 0;
    };
    ProcessMemory CurrentProcessMemory();

    // UTF-8 bytes (paths, arguments and environment values on Linux) to UTF-16 units.
    std::wstring Utf8ToUtf16Units(const std::string& bytes);

    // The whole executable path through GetModuleFileNameW, asking again with a larger buffer
    // until it fits; empty on failure.
    std::wstring ModuleFileName();

    // The working folder through GetCurrentDirectoryW, first asking for the size; empty on failure.
    std::wstring CurrentDirectory();

    // A disk path in the engine's Windows form: UTF-16 units, "\" between folders.
    std::wstring ToWindowsPath(const std::filesystem::path& path);

    // The command line as Windows hands it to the program entry: the arguments after the program
    // name, separated by one blank, each argument that holds a blank or a tab (or is empty) in
    // double quotes again, so that a quoted folder stays one value. The text is in the ANSI code
    // page: argv's UTF-8 is re-encoded, and a character that page lacks becomes '?'.
    std::string CommandLineFromArguments(int argc, const char* const* argv);
}
