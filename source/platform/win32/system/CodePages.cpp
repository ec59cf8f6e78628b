#include "platform/win32/system/CodePages.h"

#include "platform/win32/system/DebugOutput.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace
{
    constexpr char32_t kReplacement = 0xFFFD;

    using UpperHalf = std::array<char16_t, 128>;

    // ISO 8859-1 upper half (bytes 0x80 to 0xFF map to U+0080 to U+00FF), with the range 0x80 to
    // 0x9F replaced when c1 is given. The lower halves of all our single-byte pages are ASCII.
    constexpr UpperHalf latin1Based(const char16_t* c1)
    {
        UpperHalf table = {};
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<char16_t>(c1 && i < 32 ? c1[i] : 0x80 + i);
        return table;
    }

    // Windows maps the five bytes that 1252 leaves undefined to the C1 controls of the same number.
    constexpr char16_t kWindows1252C1[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };

    constexpr UpperHalf kWindows1252 = latin1Based(kWindows1252C1);
    constexpr UpperHalf kLatin1 = latin1Based(nullptr);

    constexpr UpperHalf kDosLatin1 = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
        0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
        0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
        0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
        0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
        0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
        0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
        0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
        0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
        0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
    };

    // The upper half of a single-byte page, or null when the page is not one of ours.
    const char16_t* singleByteTable(unsigned int codePage)
    {
        switch (codePage)
        {
        case CP_ACP:
        case 1252:
            return kWindows1252.data();
        case 850:
            return kDosLatin1.data();
        case 28591:
            return kLatin1.data();
        default:
            return nullptr;
        }
    }

    bool isHighSurrogate(char32_t unit)
    {
        return unit >= 0xD800 && unit <= 0xDBFF;
    }
    bool isLowSurrogate(char32_t unit)
    {
        return unit >= 0xDC00 && unit <= 0xDFFF;
    }

    // A count of -1 means "up to and including the terminating zero".
    template <typename Char>
    size_t sourceLength(const Char* text, int count)
    {
        if (count >= 0)
            return static_cast<size_t>(count);
        return std::char_traits<Char>::length(text) + 1;
    }

    bool validRequest(const void* source, int sourceCount, const void* destination, int destinationCount)
    {
        if (!source || sourceCount == 0 || sourceCount < -1)
            return false;
        return destinationCount == 0 || (destinationCount > 0 && destination);
    }

    // Hands the converted text to the caller: its size when only the size is asked for,
    // else a copy when it fits, else 0.
    template <typename Char>
    int deliver(const std::basic_string<Char>& converted, Char* destination, int destinationCount)
    {
        if (destinationCount == 0)
            return static_cast<int>(converted.size());
        if (converted.size() > static_cast<size_t>(destinationCount))
            return 0;
        std::copy(converted.begin(), converted.end(), destination);
        return static_cast<int>(converted.size());
    }

    // Decodes one UTF-8 sequence at text[pos] and moves pos behind it. A sequence that breaks off
    // yields U+FFFD and leaves pos at the byte that broke it, which then starts the next sequence.
    char32_t decodeUtf8Sequence(const unsigned char* text, size_t length, size_t& pos)
    {
        const unsigned char lead = text[pos++];
        if (lead < 0x80)
            return lead;

        int trailing = 0;
        char32_t codePoint = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            trailing = 1;
            codePoint = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            trailing = 2;
            codePoint = lead & 0x0F;
            lower = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
            upper = lead == 0xED ? 0x9F : 0xBF; // no encoded surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            trailing = 3;
            codePoint = lead & 0x07;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }
        else
        {
            return kReplacement;
        }

        for (int i = 0; i < trailing; ++i)
        {
            if (pos >= length || text[pos] < lower || text[pos] > upper)
                return kReplacement;
            codePoint = (codePoint << 6) | (text[pos++] & 0x3F);
            lower = 0x80;
            upper = 0xBF;
        }
        return codePoint;
    }

    // Every sequence takes at least one byte per unit it gives (four bytes for a surrogate
    // pair), so out needs room for length units at most. Returns the number of units written.
    size_t decodeUtf8Into(const unsigned char* text, size_t length, wchar_t* out)
    {
        size_t written = 0;
        size_t pos = 0;
        while (pos < length)
        {
            char32_t codePoint = text[pos];
            if (codePoint < 0x80)
                ++pos;
            else
                codePoint = decodeUtf8Sequence(text, length, pos);
            if (codePoint < 0x10000)
            {
                out[written++] = static_cast<wchar_t>(codePoint);
                continue;
            }
            codePoint -= 0x10000;
            out[written++] = static_cast<wchar_t>(0xD800 + (codePoint >> 10));
            out[written++] = static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
        }
        return written;
    }

    void decodeSingleByteInto(const char16_t* upperHalf, const unsigned char* text, size_t length, wchar_t* out)
    {
        for (size_t i = 0; i < length; ++i)
            out[i] = text[i] < 0x80 ? text[i] : static_cast<wchar_t>(upperHalf[text[i] - 0x80]);
    }

    std::wstring decodeUtf8(const unsigned char* text, size_t length)
    {
        std::wstring out(length, L'\0');
        out.resize(decodeUtf8Into(text, length, out.data()));
        return out;
    }

    std::wstring decodeSingleByte(const char16_t* upperHalf, const unsigned char* text, size_t length)
    {
        std::wstring out(length, L'\0');
        decodeSingleByteInto(upperHalf, text, length, out.data());
        return out;
    }

    // The byte for a UTF-16 unit in a single-byte page; false when the page lacks it.
    bool encodeUnit(const char16_t* upperHalf, char32_t unit, char& byte)
    {
        if (unit < 0x80)
        {
            byte = static_cast<char>(unit);
            return true;
        }
        const char16_t* end = upperHalf + 128;
        const char16_t* found = std::find(upperHalf, end, unit);
        if (found == end)
            return false;
        byte = static_cast<char>(0x80 + (found - upperHalf));
        return true;
    }

    std::string encodeSingleByte(const char16_t* upperHalf, const wchar_t* text, size_t length, char replacement,
                                 bool& usedReplacement)
    {
        std::string out;
        out.reserve(length);
        for (size_t i = 0; i < length; ++i)
        {
            const char32_t unit = static_cast<char32_t>(text[i]);
            // A surrogate pair is one character the page lacks, so it gets one replacement.
            if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(static_cast<char32_t>(text[i + 1])))
                ++i;
            char byte = 0;
            if (!encodeUnit(upperHalf, unit, byte))
            {
                byte = replacement;
                usedReplacement = true;
            }
            out += byte;
        }
        return out;
    }
}

int MultiByteToWideChar(unsigned int codePage, uint32_t flags, const char* bytes, int byteCount, wchar_t* wide,
                        int wideCount)
{
    if (flags != 0 || !validRequest(bytes, byteCount, wide, wideCount))
        return 0;

    const auto* text = reinterpret_cast<const unsigned char*>(bytes);
    const size_t length = sourceLength(bytes, byteCount);
    const char16_t* upperHalf = codePage == CP_UTF8 ? nullptr : singleByteTable(codePage);
    if (codePage != CP_UTF8 && !upperHalf)
        return 0;
    // Decoded in place when the result fits whatever the bytes are: no text of its own.
    if (wideCount > 0 && length <= static_cast<size_t>(wideCount))
    {
        if (upperHalf)
        {
            decodeSingleByteInto(upperHalf, text, length, wide);
            return static_cast<int>(length);
        }
        return static_cast<int>(decodeUtf8Into(text, length, wide));
    }
    if (upperHalf)
        return deliver(decodeSingleByte(upperHalf, text, length), wide, wideCount);
    return deliver(decodeUtf8(text, length), wide, wideCount);
}

int WideCharToMultiByte(unsigned int codePage, uint32_t flags, const wchar_t* wide, int wideCount, char* bytes,
                        int byteCount, const char* defaultChar, bool* usedDefaultChar)
{
    if (flags != 0 || !validRequest(wide, wideCount, bytes, byteCount))
        return 0;

    const size_t length = sourceLength(wide, wideCount);
    if (codePage == CP_UTF8)
    {
        if (defaultChar || usedDefaultChar)
            return 0;
        return deliver(Platform::Utf16UnitsToUtf8(std::wstring(wide, length)), bytes, byteCount);
    }

    const char16_t* upperHalf = singleByteTable(codePage);
    if (!upperHalf)
        return 0;
    bool usedReplacement = false;
    const std::string converted =
        encodeSingleByte(upperHalf, wide, length, defaultChar ? *defaultChar : '?', usedReplacement);
    if (usedDefaultChar)
        *usedDefaultChar = usedReplacement;
    return deliver(converted, bytes, byteCount);
}
