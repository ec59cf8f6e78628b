#include "engine/engine/core/StringHelpers.h"

#include "platform/win32/system/CodePages.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Engine
{
    namespace
    {
        bool isBlank(wchar_t c)
        {
            return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
        }

        // The blanks the C library's number conversions skip.
        bool stringHelpersIsNumberSpace(wchar_t c)
        {
            return c == L' ' || (c >= L'\t' && c <= L'\r');
        }

        int hexDigitValue(wchar_t c)
        {
            if (c >= L'0' && c <= L'9')
                return c - L'0';
            if (c >= L'a' && c <= L'f')
                return c - L'a' + 10;
            if (c >= L'A' && c <= L'F')
                return c - L'A' + 10;
            return -1;
        }

        int toPosition(size_t position)
        {
            return position == std::wstring::npos ? -1 : static_cast<int>(position);
        }

        // The split of Split and SplitAtAnyOf; findDelimiter gives the next delimiter at or after a position.
        template <typename FindDelimiter>
        std::vector<std::wstring> splitPieces(const std::wstring& text, unsigned int maxPieces, bool keepDelimiters,
                                              FindDelimiter findDelimiter)
        {
            std::vector<std::wstring> pieces;
            size_t rest = 0;
            unsigned int count = 0;
            for (size_t p = findDelimiter(rest); p != std::wstring::npos && count < maxPieces; p = findDelimiter(rest))
            {
                if (p > rest)
                {
                    pieces.push_back(text.substr(rest, p - rest));
                    ++count;
                }
                if (keepDelimiters)
                    pieces.emplace_back(1, text[p]);
                rest = p + 1;
            }
            if (rest < text.size())
                pieces.push_back(text.substr(rest));
            return pieces;
        }

        struct CasePair
        {
            wchar_t lower;
            wchar_t upper;
        };

        // à á ä è é ò ó ö ü and their capitals.
        constexpr CasePair kAccentedLetters[] = {
            {0x00E0, 0x00C0}, {0x00E1, 0x00C1}, {0x00E4, 0x00C4}, {0x00E8, 0x00C8}, {0x00E9, 0x00C9},
            {0x00F2, 0x00D2}, {0x00F3, 0x00D3}, {0x00F6, 0x00D6}, {0x00FC, 0x00DC},
        };

        // Deliberately independent of the process locale: the game's texts must not change case
        // differently because a library switched the locale.
        wchar_t changeCase(wchar_t c, bool toUpper)
        {
            const wchar_t first = toUpper ? L'a' : L'A';
            if (c >= first && c < first + 26)
                return static_cast<wchar_t>(c - first + (toUpper ? L'A' : L'a'));
            for (const CasePair& pair : kAccentedLetters)
                if ((toUpper ? pair.lower : pair.upper) == c)
                    return toUpper ? pair.upper : pair.lower;
            return c;
        }
    }

    std::wstring ToWide(const std::string& text, unsigned int codePage)
    {
        if (text.empty() || text.size() > INT_MAX - 64)
            return {};
        // One byte never gives more than one UTF-16 unit, so this buffer always fits.
        std::wstring wide(text.size() + 64, L'\0');
        const int written = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                                static_cast<int>(wide.size()));
        wide.resize(static_cast<size_t>(std::max(written, 0)));
        return wide;
    }

    std::string ToNarrow(const std::wstring& text, unsigned int codePage)
    {
        if (text.empty() || text.size() > INT_MAX)
            return {};
        const int length = static_cast<int>(text.size());
        // UTF-8 accepts no replacement character (it has one for everything); the other pages
        // write a blank for what they lack.
        const char blank = ' ';
        const char* replacement = codePage == CP_UTF8 ? nullptr : &blank;
        // UTF-8 may need up to three bytes per unit: ask for the size instead of guessing it.
        const int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, replacement, nullptr);
        if (needed <= 0)
            return {};
        std::string narrow(static_cast<size_t>(needed), '\0');
        const int written =
            WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), needed, replacement, nullptr);
        narrow.resize(static_cast<size_t>(std::max(written, 0)));
        return narrow;
    }

    void TrimBlanks(std::wstring& text)
    {
        const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
        text.erase(text.begin(), first);
        const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank);
        text.erase(last.base(), text.end());
    }

    std::wstring TrimChar(const std::wstring& text, wchar_t character, bool front, bool back)
    {
        size_t begin = 0;
        size_t end = text.size();
        if (front)
            while (begin < end && text[begin] == character)
                ++begin;
        if (back)
            while (end > begin && text[end - 1] == character)
                --end;
        return text.substr(begin, end - begin);
    }

    std::vector<std::wstring> Split(const std::wstring& text, wchar_t delimiter, unsigned int maxPieces,
                                    bool keepDelimiters)
    {
        return splitPieces(text, maxPieces, keepDelimiters, [&](size_t from) { return text.find(delimiter, from); });
    }

    std::vector<std::wstring> SplitAtAnyOf(const std::wstring& text, const std::wstring& delimiters,
                                           unsigned int maxPieces, bool keepDelimiters)
    {
        return splitPieces(text, maxPieces, keepDelimiters, [&](size_t from) {
            return delimiters.empty() ? std::wstring::npos : text.find_first_of(delimiters, from);
        });
    }

    int FindFirstOf(const std::wstring& text, const std::vector<wchar_t>& characters, int start)
    {
        const size_t from = static_cast<size_t>(std::max(start, 0));
        size_t best = std::wstring::npos;
        for (const wchar_t c : characters)
            best = std::min(best, text.find(c, from));
        return toPosition(best);
    }

    int FindLastOf(const std::wstring& text, const std::vector<wchar_t>& characters, int start)
    {
        const size_t from = start < 0 ? std::wstring::npos : static_cast<size_t>(start);
        int best = -1;
        for (const wchar_t c : characters)
            best = std::max(best, toPosition(text.rfind(c, from)));
        return best;
    }

    std::wstring ReplaceChar(const std::wstring& text, wchar_t what, wchar_t with)
    {
        std::wstring result;
        result.reserve(text.size());
        for (const wchar_t c : text)
        {
            if (c != what)
                result += c;
            else if (with != 0)
                result += with;
        }
        return result;
    }

    std::wstring ReplaceAll(const std::wstring& text, const std::wstring& what, const std::wstring& with)
    {
        if (what.empty())
            return text;
        // Searching again from the start only ends when every replacement shortens the text; a
        // replacement as long as what, or one that contains it, could otherwise grow the text
        // forever. Those continue behind the inserted replacement.
        if (with.size() >= what.size())
        {
            std::wstring result;
            result.reserve(text.size());
            size_t from = 0;
            for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, from))
            {
                result.append(text, from, at - from);
                result += with;
                from = at + what.size();
            }
            result.append(text, from, std::wstring::npos);
            return result;
        }
        // The first occurrence in the rebuilt text is, what having one length, the one that ends
        // first. So the result is built character by character and an occurrence is replaced as
        // soon as its last character arrives; the replacement is read again, as it may form a
        // new occurrence with what stands around it. One pass, where rebuilding the text and
        // searching it from the start again would take a pass for every replacement.
        std::wstring result;
        result.reserve(text.size());
        std::wstring pending;
        size_t next = 0;
        while (true)
        {
            if (!pending.empty())
            {
                result += pending.back();
                pending.pop_back();
            }
            else if (next < text.size())
                result += text[next++];
            else
                return result;
            if (result.size() >= what.size() && result.compare(result.size() - what.size(), what.size(), what) == 0)
            {
                result.resize(result.size() - what.size());
                pending.append(with.rbegin(), with.rend());
            }
        }
    }

    std::wstring ToUpper(const std::wstring& text)
    {
        std::wstring result = text;
        std::transform(result.begin(), result.end(), result.begin(), [](wchar_t c) { return changeCase(c, true); });
        return result;
    }

    std::wstring ToLower(const std::wstring& text)
    {
        std::wstring result = text;
        std::transform(result.begin(), result.end(), result.begin(), [](wchar_t c) { return changeCase(c, false); });
        return result;
    }

    std::wstring BlendText(const std::wstring& current, const std::wstring& target, float t)
    {
        const size_t n = std::max(current.size(), target.size());
        std::wstring from = current;
        std::wstring to = target;
        from.resize(n, L' ');
        to.resize(n, L' ');
        const float fraction = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
        const size_t m = std::min(n, static_cast<size_t>(static_cast<float>(n) * fraction));
        return to.substr(0, m) + from.substr(m);
    }

    std::uint32_t ParseHexUnsigned(std::wstring_view text)
    {
        size_t i = 0;
        while (i < text.size() && stringHelpersIsNumberSpace(text[i]))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
            negative = text[i++] == L'-';
        const bool prefixed = i + 2 < text.size() && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
                              hexDigitValue(text[i + 2]) >= 0;
        if (prefixed)
            i += 2;

        std::uint64_t magnitude = 0;
        for (; i < text.size() && hexDigitValue(text[i]) >= 0; ++i)
        {
            magnitude = magnitude * 16 + static_cast<std::uint64_t>(hexDigitValue(text[i]));
            if (magnitude > 0xFFFFFFFFull)
                return 0xFFFFFFFFu;
        }
        const auto value = static_cast<std::uint32_t>(magnitude);
        return negative ? 0u - value : value;
    }
}
