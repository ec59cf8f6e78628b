/*
 * Turns text that may hold damaged UTF-16 into a readable string, walking its code units once,
 * escaping the unprintable ones and copying the rest.
 */
#include "engine/engine/core/PrintableExcerpt.h"

#include <algorithm>
#include <cstdint>

namespace Engine
{
    std::wstring PrintableExcerpt(std::wstring_view text, size_t most)
    {
        static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
        std::wstring printable;
        const size_t shown = std::min(text.size(), most);
        for (size_t i = 0; i < shown; ++i)
        {
            const wchar_t c = text[i];
            const auto unit = static_cast<uint32_t>(c) & 0xFFFF;
            const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
            // The look-ahead is bounded by the whole text, not by the cut, so a pair that begins
            // on the last counted unit is copied whole, one unit past the limit.
            const bool paired = surrogate && unit < 0xDC00 && i + 1 < text.size() &&
                                (static_cast<uint32_t>(text[i + 1]) & 0xFC00) == 0xDC00;
            // Doubling the backslash keeps a literal \x1B in the text distinct from an escaped
            // unit 0x1B, whose two digits are 1 and B.
            if (c == L'\\')
                printable += L"\\\\";
            else if (unit < 0x20 || unit == 0x7F)
                printable += {L'\\', L'x', kDigits[unit >> 4], kDigits[unit & 0xF]};
            else if ((unit >= 0x80 && unit < 0xA0) || unit == 0xFEFF || unit == 0xFFFE || unit == 0xFFFF ||
                     (surrogate && !paired))
                printable += {L'\\',
                              L'u',
                              kDigits[unit >> 12],
                              kDigits[(unit >> 8) & 0xF],
                              kDigits[(unit >> 4) & 0xF],
                              kDigits[unit & 0xF]};
            else
            {
                printable += c;
                if (paired)
                    printable += text[++i];
            }
        }
        if (text.size() > most)
            printable += L"...";
        return printable;
    }
}
