#pragma once

#include <functional>
#include <string>

// Stand-in for the debugger output: on Linux it is standard error.
void OutputDebugStringA(const char* text);
void OutputDebugStringW(const wchar_t* text);

namespace Platform
{
    // Tests may watch what reaches the debugger output; an empty function restores stderr only.
    void SetDebugOutputObserver(std::function<void(const std::string& utf8)> observer);

    // UTF-16 code units (one per wchar_t) to UTF-8; unpaired surrogates become U+FFFD.
    std::string Utf16UnitsToUtf8(const std::wstring& units);
}
