#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

// Stand-ins for the Windows file search, folder creation, file deletion and renaming, and the
// wide-path C library calls the file systems make. Paths are Windows paths: "\" and "/" both
// separate folders, and every name on the way (folders included) is found without regard to
// letter case and used as it is spelled on disk. A path that starts with a separator is absolute;
// every other path is relative to the working folder. A name that does not exist yet is used as
// given.

using HANDLE = void*;
using errno_t = int;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

constexpr DWORD MAX_PATH = 260;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
// Returns only once the moved file's contents and the rename have reached the disk.
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct WIN32_FIND_DATAW
{
    DWORD dwFileAttributes;
    wchar_t cFileName[MAX_PATH];
};

enum FINDEX_INFO_LEVELS
{
    FindExInfoStandard,
    FindExInfoBasic
};

enum FINDEX_SEARCH_OPS
{
    FindExSearchNameMatch,
    FindExSearchLimitToDirectories
};

// Searches one folder for the names that match the last component of fileName: "*" matches any
// run of characters, "?" one character (or none at the end of a name or before a dot), a pattern
// ending in ".*" also matches names without an extension, one ending in "." names without one.
// Letter case is ignored. The names come in the order of their upper-case spelling; "." and ".."
// are never reported. A fileName that ends in a separator, or whose folder does not exist, finds
// nothing (INVALID_HANDLE_VALUE). Only the info level and the search operation above exist;
// filter and flags are ignored.
HANDLE FindFirstFileExW(const wchar_t* fileName, FINDEX_INFO_LEVELS infoLevel, void* findData,
                        FINDEX_SEARCH_OPS searchOp, void* searchFilter, DWORD additionalFlags);
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW* findData);
BOOL FindClose(HANDLE search);

// Creates one folder; fails when anything of that name exists already or its parent is missing.
BOOL CreateDirectoryW(const wchar_t* path, void* securityAttributes);
// Deletes a file; folders are refused.
BOOL DeleteFileW(const wchar_t* path);
// Renames a file, over an existing file only with MOVEFILE_REPLACE_EXISTING. A folder in the way
// is never replaced.
BOOL MoveFileExW(const wchar_t* existing, const wchar_t* target, DWORD flags);

// Opens a file through the C library; mode as for fopen. A folder can not be opened (EISDIR).
errno_t _wfopen_s(std::FILE** file, const wchar_t* path, const wchar_t* mode);
// The C library's message for errnum, cut to count - 1 characters.
errno_t _wcserror_s(wchar_t* buffer, size_t count, int errnum);

namespace Platform
{
    // The path on disk for a Windows path, every existing name on the way spelled as on disk.
    std::filesystem::path ResolvePath(const std::wstring& windowsPath);

    // Opens a file for reading as _wfopen_s(L"rb") does, and gives its name as the disk spells it
    // and its size: one look at the path and one at the opened file, where a search of its folder
    // followed by _wfopen_s looks at the path several times.
    errno_t OpenForReading(std::FILE** file, const std::wstring& windowsPath, std::wstring& diskName, int64_t& size);

    // Whether name matches pattern under the rules of FindFirstFileExW, ignoring letter case.
    bool MatchFileName(const std::wstring& pattern, const std::wstring& name);

    // A search pattern prepared once for the names of a whole folder.
    class FileNamePattern
    {
    public:
        explicit FileNamePattern(const std::wstring& pattern);
        // False only for a name on disk (UTF-8) that cannot match: it does not start as the
        // pattern does. Needs no conversion of the name.
        bool MayMatch(const char* name) const;
        bool Matches(const std::wstring& name) const;

    private:
        std::wstring folded;
        // What every matching name starts with (folded), and whether it is ASCII throughout.
        std::wstring head;
        bool asciiHead = true;
    };

    // Whether two names are equal when letter case is ignored (UTF-16 units, simple case folding).
    bool EqualFileNames(const std::wstring& a, const std::wstring& b);
}
