/*
 * Expands %NAME% references in wide text, with a few Windows folder names answered from the Linux
 * user's folders. ExpandEnvironmentText finds the names and asks valueOf for each; that function
 * maps the folder names to home and XDG data folders and looks up the rest in the process
 * environment. ExpandEnvironmentStringsW wraps this in the Windows calling style with a caller's
 * buffer.
 */
#include "platform/win32/system/EnvironmentStrings.h"

#include "platform/win32/system/DebugOutput.h"
#include "platform/win32/system/Process.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace
{
    // Keeps an unset variable apart from one set to nothing: the first gives nullopt, the second
    // an empty string. The copy also outlives later changes to the environment.
    std::optional<std::string> variable(const char* name)
    {
        const char* value = std::getenv(name);
        if (value == nullptr)
            return std::nullopt;
        return std::string(value);
    }

    bool isAbsolute(const std::string& path)
    {
        return !path.empty() && path.front() == '/';
    }

    // A folder in Windows form without trailing separators; the root stays "\".
    std::wstring folderText(const std::string& path)
    {
        std::wstring folder = Platform::ToWindowsPath(path);
        // Stopping at one character keeps the root from becoming an empty string.
        while (folder.size() > 1 && folder.back() == L'\\')
            folder.pop_back();
        return folder;
    }

    // HOME wins if it is an absolute path; otherwise the password database entry of the real user
    // is tried under the same condition.
    std::optional<std::string> homeFolder()
    {
        const std::optional<std::string> home = variable("HOME");
        if (home && isAbsolute(*home))
            return home;
        const passwd* account = getpwuid(getuid());
        if (account != nullptr && account->pw_dir != nullptr && isAbsolute(account->pw_dir))
            return std::string(account->pw_dir);
        return std::nullopt;
    }

    // A relative XDG_DATA_HOME is ignored like an unset one, and the default is then built below
    // the home folder.
    std::optional<std::string> dataHomeFolder()
    {
        const std::optional<std::string> dataHome = variable("XDG_DATA_HOME");
        if (dataHome && isAbsolute(*dataHome))
            return dataHome;
        const std::optional<std::string> home = homeFolder();
        if (!home)
            return std::nullopt;
        return *home + "/.local/share";
    }

    // Picks the first absolute entry of the colon-separated list: "share::/opt/share" gives
    // "/opt/share". An empty list takes one pass with an empty entry and then falls to the
    // default.
    std::string sharedDataFolder()
    {
        const std::string folders = variable("XDG_DATA_DIRS").value_or("");
        size_t start = 0;
        while (start <= folders.size())
        {
            // find gives npos after the last colon; min turns that into the end of the text, so
            // the last entry is handled too.
            const size_t end = std::min(folders.find(':', start), folders.size());
            const std::string folder = folders.substr(start, end - start);
            if (isAbsolute(folder))
                return folder;
            start = end + 1;
        }
        return "/usr/local/share";
    }

    std::string upperAscii(const std::wstring& name)
    {
        std::string upper;
        for (const wchar_t unit : name)
            upper += (unit >= L'a' && unit <= L'z') ? static_cast<char>(unit - L'a' + L'A') : static_cast<char>(unit);
        return upper;
    }

    // The folder names match in any ASCII case and take precedence over environment variables of
    // the same name. Other names are looked up exactly as written, so their case matters.
    std::optional<std::wstring> valueOf(const std::wstring& name)
    {
        const std::string upper = upperAscii(name);
        if (upper == "USERPROFILE")
        {
            const std::optional<std::string> home = homeFolder();
            return home ? std::optional<std::wstring>(folderText(*home)) : std::nullopt;
        }
        if (upper == "APPDATA")
        {
            const std::optional<std::string> dataHome = dataHomeFolder();
            return dataHome ? std::optional<std::wstring>(folderText(*dataHome)) : std::nullopt;
        }
        if (upper == "ALLUSERSPROFILE")
            return folderText(sharedDataFolder());
        const std::optional<std::string> value = variable(Platform::Utf16UnitsToUtf8(name).c_str());
        return value ? std::optional<std::wstring>(Platform::Utf8ToUtf16Units(*value)) : std::nullopt;
    }
}

// Returns the size needed, terminating zero included, whether or not it was copied. A result above
// size means the destination was left untouched, so the caller must compare the two.
DWORD ExpandEnvironmentStringsW(const wchar_t* source, wchar_t* destination, DWORD size)
{
    if (source == nullptr)
        return 0;
    std::wstring expanded;
    Platform::ExpandEnvironmentText(source, expanded);
    const DWORD needed = static_cast<DWORD>(expanded.size() + 1);
    if (destination != nullptr && needed <= size)
        std::copy_n(expanded.c_str(), needed, destination);
    return needed;
}

namespace Platform
{
    // Returns false if some name had no value; such a name stays in the text with its percent
    // signs.
    bool ExpandEnvironmentText(const std::wstring& text, std::wstring& expanded)
    {
        expanded.clear();
        bool complete = true;
        size_t position = 0;
        while (position < text.size())
        {
            const size_t open = text.find(L'%', position);
            const size_t close = open == std::wstring::npos ? open : text.find(L'%', open + 1);
            // Without a second sign there is no further name, and the rest, a lone sign included,
            // is copied after the loop.
            if (close == std::wstring::npos)
                break;
            expanded.append(text, position, open - position);
            const std::wstring name = text.substr(open + 1, close - open - 1);
            const std::optional<std::wstring> value = name.empty() ? std::nullopt : valueOf(name);
            if (value)
            {
                expanded += *value;
                position = close + 1;
                continue;
            }
            // The closing sign may open the next name, as on Windows.
            complete = complete && name.empty();
            // With x unset, "100%x%HOME%" first yields "100%x"; the scan resumes at the second
            // sign and still expands HOME. An empty name, as in "50%%", also stays as it is but
            // does not count as missing.
            expanded += L'%' + name;
            position = close;
        }
        expanded.append(text, std::min(position, text.size()));
        return complete;
    }
}
