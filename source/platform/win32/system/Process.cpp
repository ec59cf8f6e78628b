#include "platform/win32/system/Process.h"

#include "platform/win32/system/CodePages.h"
#include "platform/win32/system/FileApi.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{
    std::string unitsToAnsi(const std::wstring& units)
    {
        if (units.empty())
            return {};
        const int length = static_cast<int>(units.size());
        const int needed = WideCharToMultiByte(CP_ACP, 0, units.data(), length, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(needed), '\0');
        WideCharToMultiByte(CP_ACP, 0, units.data(), length, bytes.data(), needed, nullptr, nullptr);
        return bytes;
    }

    // Copies text with its terminating zero, cutting it to size - 1 units when it does not fit.
    void copyCut(const std::wstring& text, wchar_t* buffer, DWORD size)
    {
        const size_t count = std::min<size_t>(text.size(), size - 1);
        std::copy_n(text.begin(), count, buffer);
        buffer[count] = L'\0';
    }

    bool needsQuotes(const std::string& argument)
    {
        return argument.empty() || argument.find_first_of(" \t") != std::string::npos;
    }
}

DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size)
{
    if (module != nullptr || buffer == nullptr || size == 0)
        return 0;
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return 0;
    const std::wstring path = Platform::ToWindowsPath(executable);
    copyCut(path, buffer, size);
    if (path.size() >= size)
        return size;
    return static_cast<DWORD>(path.size());
}

DWORD GetCurrentDirectoryW(DWORD size, wchar_t* buffer)
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (error)
        return 0;
    const std::wstring path = Platform::ToWindowsPath(current);
    if (buffer == nullptr || path.size() >= size)
        return static_cast<DWORD>(path.size() + 1);
    copyCut(path, buffer, size);
    return static_cast<DWORD>(path.size());
}

BOOL SetCurrentDirectoryW(const wchar_t* path)
{
    if (path == nullptr || *path == L'\0')
        return 0;
    std::error_code error;
    std::filesystem::current_path(Platform::ResolvePath(path), error);
    return error ? 0 : 1;
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(gettid());
}

namespace Platform
{
    std::wstring Utf8ToUtf16Units(const std::string& bytes)
    {
        if (bytes.empty())
            return {};
        const int length = static_cast<int>(bytes.size());
        const int needed = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, nullptr, 0);
        std::wstring units(static_cast<size_t>(needed), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), length, units.data(), needed);
        return units;
    }

    std::wstring ModuleFileName()
    {
        constexpr DWORD step = 260;
        std::vector<wchar_t> buffer(step);
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        while (length >= buffer.size())
        {
            buffer.resize(buffer.size() + step);
            length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        }
        return std::wstring(buffer.data(), length);
    }

    std::wstring CurrentDirectory()
    {
        const DWORD needed = GetCurrentDirectoryW(0, nullptr);
        if (needed == 0)
            return {};
        std::vector<wchar_t> buffer(needed);
        const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
        if (length == 0 || length >= needed)
            return {};
        return std::wstring(buffer.data(), length);
    }

    std::wstring ToWindowsPath(const std::filesystem::path& path)
    {
        std::wstring units = Utf8ToUtf16Units(path.string());
        std::replace(units.begin(), units.end(), L'/', L'\\');
        return units;
    }

    std::string CommandLineFromArguments(int argc, const char* const* argv)
    {
        std::string line;
        for (int i = 1; i < argc; ++i)
        {
            const std::string argument = argv[i] ? argv[i] : "";
            if (i > 1)
                line += ' ';
            if (needsQuotes(argument))
                line += '"' + argument + '"';
            else
                line += argument;
        }
        return unitsToAnsi(Utf8ToUtf16Units(line));
    }
}

namespace Platform
{
    ProcessMemory CurrentProcessMemory()
    {
        // "VmRSS:" and "RssAnon:" of the process's status, in kB.
        ProcessMemory memory;
        std::ifstream status("/proc/self/status");
        std::string key;
        uint64_t kilobytes = 0;
        while (status >> key)
        {
            if (key == "VmRSS:" && status >> kilobytes)
                memory.resident = kilobytes * 1024;
            else if (key == "RssAnon:" && status >> kilobytes)
                memory.anonymous = kilobytes * 1024;
            status.ignore(4096, '\n');
        }
        return memory;
    }
}
