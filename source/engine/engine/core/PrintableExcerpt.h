#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine
{
    // Text of a file that may be damaged, fit for a log line: at most most characters (then
    // "..."), every control character, lone surrogate and byte-order mark written as \xNN or
    // \uNNNN, a backslash as two.
    std::wstring PrintableExcerpt(std::wstring_view text, size_t most = 64);
}
