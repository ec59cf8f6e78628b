#include "platform/win32/system/FileApi.h"

#include "platform/win32/system/DebugOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <locale.h>
#include <map>
#include <mutex>
#include <time.h>
#include <unordered_set>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <wctype.h>

namespace fs = std::filesystem;

namespace
{
    // Case folding for names: the C library's wide upper-casing in a UTF-8 locale, so that
    // letters beyond ASCII ("Ä", "Ω") fold too. Surrogate halves stay as they are.
    wchar_t foldUnit(wchar_t unit)
    {
        if (unit < 0x80)
            return (unit >= L'a' && unit <= L'z') ? static_cast<wchar_t>(unit - L'a' + L'A') : unit;
        static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return unit;
        if (utf8Locale != locale_t(nullptr))
            return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(unit), utf8Locale));
        return (unit >= L'a' && unit <= L'z') ? static_cast<wchar_t>(unit - L'a' + L'A') : unit;
    }

    std::wstring folded(const std::wstring& text)
    {
        std::wstring out(text);
        std::transform(out.begin(), out.end(), out.begin(), foldUnit);
        return out;
    }

    bool isSeparator(wchar_t c)
    {
        return c == L'\\' || c == L'/';
    }

    // A name on disk as UTF-16 units; false for a name that is not valid UTF-8, which no request
    // could spell.
    bool toUnits(const fs::path& name, std::wstring& out)
    {
        try
        {
            const std::u16string units = name.u16string();
            out.assign(units.begin(), units.end());
            return true;
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

    fs::path fromUnits(const std::wstring& units)
    {
        return fs::path(Platform::Utf16UnitsToUtf8(units));
    }

    std::vector<std::wstring> components(const std::wstring& path)
    {
        std::vector<std::wstring> parts;
        std::wstring current;
        for (const wchar_t c : path)
        {
            if (!isSeparator(c))
            {
                current += c;
                continue;
            }
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        }
        if (!current.empty())
            parts.push_back(current);
        return parts;
    }

    bool pathExists(const fs::path& path)
    {
        std::error_code error;
        return fs::exists(fs::symlink_status(path, error));
    }

    bool isFolder(const fs::path& path)
    {
        std::error_code error;
        return fs::is_directory(path, error);
    }

    // Whether a name of a folder's listing (UTF-8) equals a folded name: 1 yes, 0 no, -1 when a
    // letter beyond ASCII leaves it to the full comparison (it may fold to an ASCII one).
    int equalsFoldedAscii(const char* name, const std::wstring& wanted)
    {
        for (const wchar_t unit : wanted)
        {
            const unsigned char byte = static_cast<unsigned char>(*name++);
            if (byte >= 0x80)
                return -1;
            if (byte == 0 || foldUnit(static_cast<wchar_t>(byte)) != unit)
                return 0;
        }
        return *name == 0 ? 1 : (static_cast<unsigned char>(*name) >= 0x80 ? -1 : 0);
    }

    // A name of a folder's listing as UTF-16 units; false for one that is not valid UTF-8.
    bool namedUnits(const char* name, std::wstring& out)
    {
        out.clear();
        for (const char* c = name; *c; ++c)
        {
            if (static_cast<unsigned char>(*c) >= 0x80)
                return toUnits(fs::path(name), out);
            out += static_cast<wchar_t>(*c);
        }
        return true;
    }

    // The folded names of folders read before, so that a name missing from a folder that has not
    // changed since costs one look at the folder instead of a read of its listing: content is
    // looked for in several mounted folders in turn, and all but one of them miss.
    class FolderNames
    {
    public:
        static FolderNames& Get()
        {
            // Never destroyed: searches may still run while the process ends.
            static FolderNames& names = *new FolderNames;
            return names;
        }

        // False only when a listing of folder taken since its last change has no name that folds
        // to wanted.
        bool MayHold(const fs::path& folder, const std::wstring& wanted)
        {
            struct stat status = {};
            if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                return true;
            const Key key{status.st_dev, status.st_ino};
            const std::lock_guard guard(lock);
            auto kept = listings.find(key);
            if (kept == listings.end() || !sameTimes(kept->second, status))
            {
                if (!settled(status.st_mtim))
                    return true;
                if (listings.size() >= kMostFolders)
                    listings.clear();
                Listing listing{status.st_mtim, status.st_ctim, {}, false};
                listing.complete = read(folder, listing.names);
                kept = listings.insert_or_assign(key, std::move(listing)).first;
            }
            return !kept->second.complete || kept->second.names.count(wanted) != 0;
        }

    private:
        using Key = std::pair<dev_t, ino_t>;

        struct Listing
        {
            timespec modified;
            timespec changed;
            std::unordered_set<std::wstring> names;
            // False for a folder too large to keep, or one that could not be read.
            bool complete;
        };

        static constexpr size_t kMostFolders = 256;
        static constexpr size_t kMostNames = 4096;

        static bool equal(const timespec& a, const timespec& b)
        {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        }

        static bool sameTimes(const Listing& listing, const struct stat& status)
        {
            return equal(listing.modified, status.st_mtim) && equal(listing.changed, status.st_ctim);
        }

        // A folder's time moves in steps: a clock tick of a few milliseconds, a whole second on
        // older file systems, two seconds on FAT. A name added in the step of the last change may
        // leave that time as it was, so only a folder whose last change lies more than a step in
        // the past has a listing that every later change shows up against. A time without a
        // fraction of a second is taken as one of the coarse kinds.
        static bool settled(const timespec& modified)
        {
            constexpr int64_t kFineStep = 100'000'000;
            constexpr int64_t kCoarseStep = 3'000'000'000;
            timespec now = {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            const int64_t since = (int64_t(now.tv_sec) - int64_t(modified.tv_sec)) * 1'000'000'000 +
                                  (int64_t(now.tv_nsec) - int64_t(modified.tv_nsec));
            return since > (modified.tv_nsec == 0 ? kCoarseStep : kFineStep);
        }

        static bool read(const fs::path& folder, std::unordered_set<std::wstring>& names)
        {
            DIR* const listing = ::opendir(folder.empty() ? "." : folder.c_str());
            if (listing == nullptr)
                return false;
            bool complete = true;
            std::wstring units;
            while (const dirent* entry = ::readdir(listing))
            {
                if (names.size() >= kMostNames)
                {
                    complete = false;
                    break;
                }
                // A name that is not UTF-8 is no name any request could spell.
                if (namedUnits(entry->d_name, units))
                    names.insert(folded(units));
            }
            ::closedir(listing);
            if (!complete)
                names.clear();
            return complete;
        }

        std::mutex lock;
        std::map<Key, Listing> listings;
    };

    // The entry of folder whose name equals name when case is ignored; empty when there is none.
    // One pass over the listing; a name is converted only when its bytes cannot decide.
    fs::path findNoCase(const fs::path& folder, const std::wstring& name)
    {
        const std::wstring wanted = folded(name);
        if (!FolderNames::Get().MayHold(folder, wanted))
            return {};
        DIR* const listing = ::opendir(folder.empty() ? "." : folder.c_str());
        if (listing == nullptr)
            return {};
        bool asciiWanted = true;
        for (const wchar_t unit : wanted)
            asciiWanted = asciiWanted && unit < 0x80;
        // Of several spellings the first in the order a search reports them, so that opening a
        // name finds the file a search for it would give first.
        fs::path found;
        std::wstring foundUnits;
        while (const dirent* entry = ::readdir(listing))
        {
            const int equal = asciiWanted ? equalsFoldedAscii(entry->d_name, wanted) : -1;
            std::wstring units;
            if (equal == 0 || !toUnits(fs::path(entry->d_name), units) || folded(units) != wanted)
                continue;
            if (found.empty() || units < foundUnits)
            {
                found = entry->d_name;
                foundUnits = std::move(units);
            }
        }
        ::closedir(listing);
        return found;
    }

    struct FoundName
    {
        std::wstring name;
        bool folder;
    };

    struct Search
    {
        std::vector<FoundName> names;
        size_t next = 0;
    };

    void fill(const FoundName& found, WIN32_FIND_DATAW& data)
    {
        data.dwFileAttributes = found.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        const size_t count = std::min<size_t>(found.name.size(), MAX_PATH - 1);
        std::copy_n(found.name.begin(), count, data.cFileName);
        data.cFileName[count] = L'\0';
    }

    std::vector<FoundName> matchesIn(const fs::path& folder, const std::wstring& pattern)
    {
        std::vector<FoundName> found;
        // A plain name that exists as spelled needs no scan of the folder, and neither does one
        // that the folder's kept listing does not have in any spelling.
        if (pattern.find_first_of(L"*?") == std::wstring::npos && pattern.back() != L'.')
        {
            // One look tells both whether it is there and whether it is a folder.
            const fs::path exact = folder / fromUnits(pattern);
            std::error_code error;
            const fs::file_status status = fs::symlink_status(exact, error);
            if (fs::exists(status))
            {
                found.push_back({pattern, fs::is_symlink(status) ? isFolder(exact) : fs::is_directory(status)});
                return found;
            }
            if (!FolderNames::Get().MayHold(folder, folded(pattern)))
                return found;
        }
        // One pass over the folder's listing: the pattern is folded once, and a name is
        // converted and matched only when it starts as the pattern does.
        const Platform::FileNamePattern compiled(pattern);
        DIR* const listing = ::opendir(folder.empty() ? "." : folder.c_str());
        if (listing == nullptr)
            return found;
        std::wstring units;
        while (const dirent* entry = ::readdir(listing))
        {
            const char* const name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 || !compiled.MayMatch(name))
                continue;
            if (!namedUnits(name, units) || !compiled.Matches(units))
                continue;
            const bool isDir = entry->d_type == DT_DIR ||
                               ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && isFolder(folder / name));
            found.push_back({units, isDir});
        }
        ::closedir(listing);
        std::sort(found.begin(), found.end(), [](const FoundName& a, const FoundName& b) {
            const std::wstring foldedA = folded(a.name);
            const std::wstring foldedB = folded(b.name);
            return foldedA != foldedB ? foldedA < foldedB : a.name < b.name;
        });
        return found;
    }

    // One component against one pattern, both already folded; "?" may match nothing at the end
    // of the name or before a dot.
    bool matchFolded(const std::wstring& pattern, const std::wstring& name)
    {
        const size_t p = pattern.size();
        const size_t n = name.size();
        // reach[j]: the pattern so far matches the first j characters of the name.
        std::vector<char> reach(n + 1, 0);
        std::vector<char> next(n + 1, 0);
        reach[0] = 1;
        for (size_t i = 0; i < p; ++i)
        {
            std::fill(next.begin(), next.end(), 0);
            const wchar_t c = pattern[i];
            bool seen = false;
            for (size_t j = 0; j <= n; ++j)
            {
                if (c == L'*')
                {
                    seen = seen || reach[j];
                    next[j] = seen;
                    continue;
                }
                if (!reach[j])
                    continue;
                if (c == L'?' && (j == n || name[j] == L'.'))
                    next[j] = 1;
                if (j < n && (c == L'?' || c == name[j]))
                    next[j + 1] = 1;
            }
            reach.swap(next);
        }
        return reach[n] != 0;
    }

    bool endsWith(const std::wstring& text, const std::wstring& tail)
    {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    void syncPath(const fs::path& path, int flags)
    {
        const int descriptor = ::open(path.c_str(), flags);
        if (descriptor < 0)
            return;
        ::fsync(descriptor);
        ::close(descriptor);
    }

    std::wstring widen(const char* text)
    {
        std::wstring out;
        for (; *text; ++text)
            out += static_cast<wchar_t>(static_cast<unsigned char>(*text));
        return out;
    }
}

namespace Platform
{
    fs::path ResolvePath(const std::wstring& windowsPath)
    {
        const fs::path root = (!windowsPath.empty() && isSeparator(windowsPath.front())) ? fs::path("/") : fs::path();
        const std::vector<std::wstring> parts = components(windowsPath);
        // Most paths are spelled as they lie on disk: one look at the whole path spares a look
        // per component (a path that exists has every prefix existing, so the walk below would
        // build the same path).
        fs::path exactPath = root;
        for (const std::wstring& part : parts)
            if (part != L".")
                exactPath /= fromUnits(part);
        if (pathExists(exactPath))
            return exactPath;

        fs::path current = root;
        bool resolving = true;
        for (const std::wstring& part : parts)
        {
            if (part == L".")
                continue;
            const fs::path exact = current / fromUnits(part);
            if (!resolving || part == L".." || pathExists(exact))
            {
                current = exact;
                continue;
            }
            const fs::path spelled = findNoCase(current, part);
            if (spelled.empty())
            {
                resolving = false;
                current = exact;
                continue;
            }
            current /= spelled;
        }
        return current;
    }

    errno_t OpenForReading(std::FILE** file, const std::wstring& windowsPath, std::wstring& diskName, int64_t& size)
    {
        if (file == nullptr)
            return EINVAL;
        *file = nullptr;
        const fs::path resolved = ResolvePath(windowsPath);
        if (resolved.empty() || !resolved.has_filename())
            return ENOENT;
        errno = 0;
        std::FILE* const opened = std::fopen(resolved.c_str(), "rb");
        if (opened == nullptr)
            return errno != 0 ? errno : EIO;
        struct stat status = {};
        if (::fstat(::fileno(opened), &status) != 0 || S_ISDIR(status.st_mode))
        {
            const int reason = S_ISDIR(status.st_mode) ? EISDIR : errno;
            std::fclose(opened);
            return reason != 0 ? reason : EIO;
        }
        if (!toUnits(resolved.filename(), diskName))
            diskName = components(windowsPath).back();
        size = static_cast<int64_t>(status.st_size);
        *file = opened;
        return 0;
    }

    bool MatchFileName(const std::wstring& pattern, const std::wstring& name)
    {
        return FileNamePattern(pattern).Matches(name);
    }

    FileNamePattern::FileNamePattern(const std::wstring& pattern) : folded(::folded(pattern))
    {
        // A trailing "." or ".*" may match nothing, so the head stops before it.
        size_t usable = folded.size();
        if (endsWith(folded, L".*"))
            usable -= 2;
        else if (endsWith(folded, L"."))
            usable -= 1;
        head = folded.substr(0, std::min(usable, folded.find_first_of(L"*?")));
        for (const wchar_t unit : head)
            asciiHead = asciiHead && unit < 0x80;
    }

    bool FileNamePattern::MayMatch(const char* name) const
    {
        if (!asciiHead)
            return true;
        for (const wchar_t wanted : head)
        {
            const unsigned char byte = static_cast<unsigned char>(*name++);
            // A letter beyond ASCII may fold to an ASCII one: the full match decides.
            if (byte >= 0x80)
                return true;
            if (byte == 0 || foldUnit(static_cast<wchar_t>(byte)) != wanted)
                return false;
        }
        return true;
    }

    bool FileNamePattern::Matches(const std::wstring& name) const
    {
        const std::wstring n = ::folded(name);
        if (matchFolded(folded, n))
            return true;
        // "name.*" and "*.*" also take names without an extension, "name." only those.
        if (endsWith(folded, L".*"))
            return matchFolded(folded.substr(0, folded.size() - 2), n);
        if (endsWith(folded, L".") && n.find(L'.') == std::wstring::npos)
            return matchFolded(folded.substr(0, folded.size() - 1), n);
        return false;
    }

    bool EqualFileNames(const std::wstring& a, const std::wstring& b)
    {
        return folded(a) == folded(b);
    }
}

HANDLE FindFirstFileExW(const wchar_t* fileName, FINDEX_INFO_LEVELS, void* findData, FINDEX_SEARCH_OPS, void*, DWORD)
{
    if (fileName == nullptr || findData == nullptr)
        return INVALID_HANDLE_VALUE;
    const std::wstring path(fileName);
    const size_t split = path.find_last_of(L"\\/");
    const std::wstring folderPart = split == std::wstring::npos ? std::wstring() : path.substr(0, split + 1);
    const std::wstring pattern = split == std::wstring::npos ? path : path.substr(split + 1);
    if (pattern.empty())
        return INVALID_HANDLE_VALUE;
    const fs::path folder = Platform::ResolvePath(folderPart);
    if (!folder.empty() && !isFolder(folder))
        return INVALID_HANDLE_VALUE;
    auto* search = new Search{matchesIn(folder, pattern)};
    if (search->names.empty())
    {
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    fill(search->names[search->next++], *static_cast<WIN32_FIND_DATAW*>(findData));
    return search;
}

BOOL FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* findData)
{
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || findData == nullptr)
        return false;
    auto* search = static_cast<Search*>(handle);
    if (search->next >= search->names.size())
        return false;
    fill(search->names[search->next++], *findData);
    return true;
}

BOOL FindClose(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
        return false;
    delete static_cast<Search*>(handle);
    return true;
}

BOOL CreateDirectoryW(const wchar_t* path, void*)
{
    if (path == nullptr)
        return false;
    const fs::path folder = Platform::ResolvePath(path);
    if (folder.empty())
        return false;
    if (pathExists(folder))
    {
        errno = EEXIST;
        return false;
    }
    std::error_code error;
    if (fs::create_directory(folder, error))
        return true;
    // The reason stays for the caller, as the system's own call leaves it.
    errno = error ? error.value() : EEXIST;
    return false;
}

BOOL DeleteFileW(const wchar_t* path)
{
    if (path == nullptr)
        return false;
    const fs::path file = Platform::ResolvePath(path);
    std::error_code error;
    if (!pathExists(file) || fs::is_directory(fs::symlink_status(file, error)))
        return false;
    return fs::remove(file, error);
}

BOOL MoveFileExW(const wchar_t* existing, const wchar_t* target, DWORD flags)
{
    if (existing == nullptr || target == nullptr)
        return false;
    const fs::path from = Platform::ResolvePath(existing);
    const fs::path to = Platform::ResolvePath(target);
    if (!pathExists(from) || isFolder(from) || isFolder(to))
        return false;
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && pathExists(to))
        return false;
    if (flags & MOVEFILE_WRITE_THROUGH)
        syncPath(from, O_RDONLY);
    std::error_code error;
    fs::rename(from, to, error);
    if (error)
        return false;
    if (flags & MOVEFILE_WRITE_THROUGH)
        syncPath(to.has_parent_path() ? to.parent_path() : fs::path("."), O_RDONLY | O_DIRECTORY);
    return true;
}

errno_t _wfopen_s(std::FILE** file, const wchar_t* path, const wchar_t* mode)
{
    if (file == nullptr || path == nullptr || mode == nullptr)
        return EINVAL;
    *file = nullptr;
    const fs::path resolved = Platform::ResolvePath(path);
    if (resolved.empty())
        return ENOENT;
    if (isFolder(resolved))
        return EISDIR;
    std::string narrowMode;
    for (const wchar_t* c = mode; *c; ++c)
        narrowMode += static_cast<char>(*c);
    errno = 0;
    *file = std::fopen(resolved.c_str(), narrowMode.c_str());
    if (*file != nullptr)
        return 0;
    return errno != 0 ? errno : EIO;
}

errno_t _wcserror_s(wchar_t* buffer, size_t count, int errnum)
{
    if (buffer == nullptr || count == 0)
        return EINVAL;
    char message[256] = {};
    // The GNU form may return a static text instead of filling the buffer.
    const std::wstring text = widen(strerror_r(errnum, message, sizeof(message)));
    const size_t length = std::min(text.size(), count - 1);
    std::copy_n(text.begin(), length, buffer);
    buffer[length] = L'\0';
    return 0;
}
