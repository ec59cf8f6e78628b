/*
 * Converts colours between four floats, packed 32-bit values and the colour texts of data files,
 * and does channel-wise arithmetic on them. Packing goes through ChannelByte and unpacking through
 * UnitFromByte, so the two scales agree. FromString first lets IsChannelForm choose between the
 * hexadecimal and the channel-group reading; channel groups are then cut out one after another and
 * their numbers taken by TakeDecimal, which shares one buffer of unread text across the whole
 * string.
 */
#include "engine/engine/math/ColorRGBA.h"

#include "engine/engine/core/StringHelpers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace Engine
{
    namespace
    {
        constexpr float kByteToUnit = 1.0f / 255.0f;

        // Clamps to 0..1, then rounds to the nearest byte by adding a half before truncation: 0.5
        // gives 127.5 + 0.5 = 128. A byte unpacked by UnitFromByte comes back as the same byte.
        std::uint32_t ChannelByte(float value)
        {
            if (value >= 1.0f)
                return 255;
            // Also catches NaN, which must not reach the integer conversion.
            if (!(value > 0.0f))
                return 0;
            return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
        }

        float UnitFromByte(std::uint32_t packed, int shift)
        {
            return static_cast<float>((packed >> shift) & 0xFF) * kByteToUnit;
        }

        bool IsBlank(wchar_t c)
        {
            return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
        }

        // Accepts ASCII digits only, whatever the locale, which is what lets TakeDecimal narrow
        // the characters one by one.
        bool IsDigit(wchar_t c)
        {
            return c >= L'0' && c <= L'9';
        }

        // Upper case only: a lower-case f after the letters is the fraction mark, and other
        // lower-case letters count as value text.
        bool IsChannelLetter(wchar_t c)
        {
            return c == L'R' || c == L'G' || c == L'B' || c == L'A';
        }

        int ChannelIndex(wchar_t letter)
        {
            switch (letter)
            {
            case L'R':
                return 0;
            case L'G':
                return 1;
            case L'B':
                return 2;
            // Stands for A, so callers must pass only letters that IsChannelLetter accepts.
            default:
                return 3;
            }
        }

        // A and B are also hexadecimal digits, so an x anywhere settles it first: "0xFFA040C0" is
        // hexadecimal, while "A64" without an x is a channel group.
        bool IsChannelForm(const std::wstring& text)
        {
            bool hasChannel = false;
            for (const wchar_t c : text)
            {
                if (c == L'x' || c == L'X')
                    return false;
                hasChannel = hasChannel || IsChannelLetter(c);
            }
            return hasChannel;
        }

        // Length of the decimal number at the start of text (sign, digits, point, exponent),
        // 0 when there is none. An exponent counts only when digits follow it.
        std::size_t DecimalNumberLength(std::wstring_view text)
        {
            std::size_t i = 0;
            if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
                ++i;
            std::size_t digits = 0;
            for (; i < text.size() && IsDigit(text[i]); ++i)
                ++digits;
            if (i < text.size() && text[i] == L'.')
                for (++i; i < text.size() && IsDigit(text[i]); ++i)
                    ++digits;
            // A sign or a point alone is no number, while "5." and ".5" both are.
            if (digits == 0)
                return 0;

            // The exponent is scanned with its own index, and i moves only once a digit is found:
            // "12e+5" has length 5, but "12e+" has length 2 and leaves "e+" unread.
            if (i < text.size() && (text[i] == L'e' || text[i] == L'E'))
            {
                std::size_t e = i + 1;
                if (e < text.size() && (text[e] == L'+' || text[e] == L'-'))
                    ++e;
                if (e < text.size() && IsDigit(text[e]))
                {
                    while (e < text.size() && IsDigit(text[e]))
                        ++e;
                    i = e;
                }
            }
            return i;
        }

        // Out of float's range, a number becomes an infinity or zero, as the C conversion gives.
        float DecimalToFloat(const std::string& number)
        {
            const char* const begin = number.data();
            const char* const end = begin + number.size();
            float value = 0.0f;
            if (std::from_chars(begin, end, value).ec == std::errc())
                return value;

            // from_chars reports too large and too small alike and leaves value untouched, so the
            // wider type tells them apart: "1e39" reads as at least 1 and becomes infinity,
            // "1e-50" reads as below 1 and becomes 0.
            long double wide = 0.0L;
            if (std::from_chars(begin, end, wide).ec != std::errc() || std::fabs(wide) < 1.0L)
                return 0.0f;
            const float infinity = std::numeric_limits<float>::infinity();
            return wide < 0.0L ? -infinity : infinity;
        }

        // Reads a decimal number from the front of pending (blanks skipped) in the "C" locale,
        // whatever the user's locale is, and removes what it read. No number reads as 0 and
        // leaves pending as it was, so a stray character keeps every later read at 0.
        float TakeDecimal(std::wstring& pending)
        {
            std::size_t blanks = 0;
            while (blanks < pending.size() && IsBlank(pending[blanks]))
                ++blanks;
            pending.erase(0, blanks);
            const std::size_t length = DecimalNumberLength(pending);
            if (length == 0)
                return 0.0f;

            // from_chars takes no plus sign; the characters are ASCII, so narrowing them is exact.
            std::string narrow;
            for (std::size_t i = pending.front() == L'+' ? 1 : 0; i < length; ++i)
                narrow += static_cast<char>(pending[i]);
            pending.erase(0, length);
            return DecimalToFloat(narrow);
        }
    }

    ColorRGBA::ColorRGBA(float r, float g, float b, float a) : r(r), g(g), b(b), a(a)
    {
    }

    ColorRGBA::ColorRGBA(std::uint32_t argb)
    {
        SetARGB(argb);
    }

    // 0xFF8040C0 gives a = 1, r = 128/255, g = 64/255 and b = 192/255.
    ColorRGBA& ColorRGBA::SetARGB(const std::uint32_t& argb)
    {
        a = UnitFromByte(argb, 24);
        r = UnitFromByte(argb, 16);
        g = UnitFromByte(argb, 8);
        b = UnitFromByte(argb, 0);
        return *this;
    }

    // ChannelByte returns an unsigned 32-bit value, so shifting alpha into the top byte cannot
    // overflow a signed integer.
    std::uint32_t ColorRGBA::ToARGB() const
    {
        return ChannelByte(a) << 24 | ChannelByte(r) << 16 | ChannelByte(g) << 8 | ChannelByte(b);
    }

    std::uint32_t ColorRGBA::ToABGR() const
    {
        return ChannelByte(a) << 24 | ChannelByte(b) << 16 | ChannelByte(g) << 8 | ChannelByte(r);
    }

    // Each round handles one group: letters, an optional f, then value text up to the next channel
    // letter. "RGB128" sets three channels to 128/255 and leaves a alone; "Af0.5" sets a to 0.5
    // undivided. Results are not clamped, so "R510" gives 2.
    void ColorRGBA::FromString(const std::wstring& text)
    {
        if (!IsChannelForm(text))
        {
            SetARGB(ParseHexUnsigned(text));
            return;
        }

        // What one value reading leaves unused stays in front of the next group's value text.
        std::wstring pending;
        std::size_t i = 0;
        // Text ahead of the first channel letter is dropped. From here on every round starts at a
        // channel letter and consumes it, which guarantees that the loop ends.
        while (i < text.size() && !IsChannelLetter(text[i]))
            ++i;
        while (i < text.size())
        {
            bool named[4] = {}; // r, g, b, a
            for (; i < text.size() && IsChannelLetter(text[i]); ++i)
                named[ChannelIndex(text[i])] = true;
            const bool fraction = i < text.size() && text[i] == L'f';
            if (fraction)
                ++i;

            const std::size_t valueStart = i;
            while (i < text.size() && !IsChannelLetter(text[i]))
                ++i;
            // A group without value text changes nothing: "RfG128" keeps r and sets only g.
            if (i == valueStart)
                continue;

            pending.append(text, valueStart, i - valueStart);
            const float read = TakeDecimal(pending);
            const float value = fraction ? read : read / 255.0f;
            float* const channels[4] = {&r, &g, &b, &a};
            for (int n = 0; n < 4; ++n)
                if (named[n])
                    *channels[n] = value;
        }
    }

    void ColorRGBA::CopyTo(ColorRGBA& other) const
    {
        other = *this;
    }

    // t is not clamped: 0 gives from, 1 gives to, and values outside that range extrapolate. Alpha
    // is blended like the other channels.
    ColorRGBA ColorRGBA::Lerp(const ColorRGBA& from, const ColorRGBA& to, float t)
    {
        const float keep = 1.0f - t;
        return {from.r * keep + to.r * t, from.g * keep + to.g * t, from.b * keep + to.b * t, from.a * keep + to.a * t};
    }

    ColorRGBA operator*(const ColorRGBA& a, const ColorRGBA& b)
    {
        return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
    }

    // A colour with a NaN channel is unequal even to itself, as float comparison has it.
    bool operator==(const ColorRGBA& a, const ColorRGBA& b)
    {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }

    bool operator!=(const ColorRGBA& a, const ColorRGBA& b)
    {
        return !(a == b);
    }
}
