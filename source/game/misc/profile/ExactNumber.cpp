#include "game/misc/profile/ExactNumber.h"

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
