/*
 * Copies the steps worth keeping into a new string, so nothing is shifted in place however many
 * separators the path has.
 */
#include "plugins/filesystems/PathSteps.h"

namespace Engine
{
    std::wstring CollapseSeparators(const std::wstring& path, bool dropCurrentFolder)
    {
        std::wstring result;
        result.reserve(path.size());
        size_t start = 0;
        while (start < path.size())
        {
            const size_t separator = path.find(L'\\', start);
            const size_t end = separator == std::wstring::npos ? path.size() : separator;
            const size_t length = end - start;
            const bool separated = end < path.size();
            // A final "." has no separator behind it and stays: ".\a\\b" becomes "a\b", but "a\."
            // is unchanged.
            const bool currentFolder = dropCurrentFolder && separated && length == 1 && path[start] == L'.';
            if (length != 0 && !currentFolder)
            {
                result.append(path, start, length);
                if (separated)
                    result += L'\\';
            }
            start = end + 1;
        }
        return result;
    }
}
