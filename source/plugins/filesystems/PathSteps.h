#pragma once

#include <string>

namespace Engine
{
    // Takes out of a path with "\" separators every empty step (doubled separators and those in
    // front) and, with dropCurrentFolder, every "." step that a separator follows, in one pass:
    // paths are outside input, and one of some hundred thousand separators must cost no more
    // than reading it.
    std::wstring CollapseSeparators(const std::wstring& path, bool dropCurrentFolder);
}
