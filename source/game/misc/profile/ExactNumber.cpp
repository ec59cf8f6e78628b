#include "game/misc/profile/ExactNumber.h"

#include "engine/engine/xml/XMLNumberText.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace Misc
{
    namespace
    {
        constexpr int kStreamDigits = 6;
        constexpr int kRoundTripDigits = 17;
        // Longer texts are no plain numbers of these files.
        constexpr size_t kPlainLength = 40;

        template <typename T>
        T StreamRead(const std::wstring& text)
        {
            return Engine::XML::ReadNumberText<T>(text);
        }

        // The text as ASCII when it is a plain number: an optional minus, digits, and for a
        // fraction an optional point with digits and an optional exponent. Anything else (blanks,
        // a plus sign, trailing text, ...) is left to the reader that keeps the stream's rules.
        bool PlainNumber(const std::wstring& text, bool fraction, char* out, size_t& length)
        {
            if (text.empty() || text.size() > kPlainLength)
                return false;
            size_t i = 0;
            const auto digits = [&] {
                const size_t start = i;
                while (i < text.size() && text[i] >= L'0' && text[i] <= L'9')
                    ++i;
                return i > start;
            };
            if (text[i] == L'-')
                ++i;
            if (!digits())
                return false;
            if (fraction && i < text.size() && text[i] == L'.')
            {
                ++i;
                digits();
            }
            if (fraction && i < text.size() && (text[i] == L'e' || text[i] == L'E'))
            {
                ++i;
                if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
                    ++i;
                if (!digits())
                    return false;
            }
            if (i != text.size())
                return false;
            for (size_t c = 0; c < text.size(); ++c)
                out[c] = static_cast<char>(text[c]);
            length = text.size();
            return true;
        }
    }

    double ReadDouble(const std::wstring& text)
    {
        char plain[kPlainLength];
        size_t length = 0;
        double value = 0.0;
        // Out of range (overflow, underflow) the stream has rules of its own.
        if (PlainNumber(text, true, plain, length))
        {
            const std::from_chars_result read = std::from_chars(plain, plain + length, value);
            if (read.ec == std::errc() && read.ptr == plain + length && (value == 0.0 || std::isnormal(value)))
                return value;
        }
        return StreamRead<double>(text);
    }

    int32_t ReadInt(const std::wstring& text)
    {
        char plain[kPlainLength];
        size_t length = 0;
        int32_t value = 0;
        if (PlainNumber(text, false, plain, length))
        {
            const std::from_chars_result read = std::from_chars(plain, plain + length, value);
            if (read.ec == std::errc() && read.ptr == plain + length)
                return value;
        }
        return StreamRead<int32_t>(text);
    }

    std::wstring ExactDoubleText(double value)
    {
        if (std::isfinite(value))
        {
            // "%.*g" through to_chars: the stream's own output for six digits, without its locale.
            char text[64];
            for (int digits = kStreamDigits; digits <= kRoundTripDigits; ++digits)
            {
                const std::to_chars_result written =
                    std::to_chars(text, text + sizeof(text), value, std::chars_format::general, digits);
                if (written.ec != std::errc())
                    break;
                double readBack = 0.0;
                const std::from_chars_result read = std::from_chars(text, written.ptr, readBack);
                if (read.ec == std::errc() && readBack == value)
                    return std::wstring(text, written.ptr);
            }
        }
        // Infinities and NaN read back as nothing whatever their text; they keep the stream's.
        std::wostringstream stream;
        stream.imbue(std::locale::classic());
        stream << value;
        return stream.str();
    }
}
