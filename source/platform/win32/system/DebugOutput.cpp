/*
 * Sends debug text to standard error and hands the same bytes to an optional observer. Both output
 * functions end in debugOutputEmit, the wide one after conversion to UTF-8, and one mutex keeps
 * messages whole and guards the observer. The converter holds no state and needs no lock.
 */
#include "platform/win32/system/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace
{
    std::mutex g_outputMutex;
    std::function<void(const std::string&)> g_observer;

    // Puts the high bits in the lead byte and six bits in each following one: U+00E9 becomes C3
    // A9.
    void appendCodePoint(std::string& out, char32_t cp)
    {
        if (cp < 0x80)
        {
            out += static_cast<char>(cp);
        }
        else if (cp < 0x800)
        {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // The observer runs under a mutex that is not recursive, so it must not write debug output or
    // replace itself.
    void debugOutputEmit(const std::string& utf8)
    {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        std::fwrite(utf8.data(), 1, utf8.size(), stderr);
        std::fflush(stderr);
        if (g_observer)
            g_observer(utf8);
    }
}

namespace Platform
{
    void SetDebugOutputObserver(std::function<void(const std::string& utf8)> observer)
    {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        g_observer = std::move(observer);
    }

    std::string Utf16UnitsToUtf8(const std::wstring& units)
    {
        std::string out;
        out.reserve(units.size());
        for (size_t i = 0; i < units.size(); ++i)
        {
            // wchar_t is wider than 16 bits on Linux, so only the low 16 bits count as the unit.
            const char32_t unit = static_cast<char32_t>(units[i]) & 0xFFFF;
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            if (high && i + 1 < units.size())
            {
                const char32_t next = static_cast<char32_t>(units[i + 1]) & 0xFFFF;
                if (next >= 0xDC00 && next <= 0xDFFF)
                {
                    // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
                    // ++i skips the low half just used.
                    appendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                    ++i;
                    continue;
                }
            }
            appendCodePoint(out, (high || low) ? 0xFFFD : unit);
        }
        return out;
    }
}

void OutputDebugStringA(const char* text)
{
    if (text)
        debugOutputEmit(text);
}

void OutputDebugStringW(const wchar_t* text)
{
    if (text)
        debugOutputEmit(Platform::Utf16UnitsToUtf8(text));
}
