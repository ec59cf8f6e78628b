/*
 * Converts the number at the start of a wide text into a value without a stream. ReadNumberText
 * picks the path at compile time: bool and integers go to ReadInteger, which builds the magnitude
 * in the unsigned type and applies the sign last, while floating-point types go to ReadFloating,
 * which narrows the accepted characters into a char string and has the C library convert it. Both
 * begin with SkipBlanks and then take at most one sign. The shared state is two function-local
 * statics, the classic character facet and the C locale handle, each set up on first use.
 */
#include "engine/engine/xml/XMLNumberText.h"

#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale>
#include <string>

namespace Engine
{
    namespace XML
    {
        namespace
        {
            // The blanks the stream skips are those of the classic locale's wide character class,
            // which reaches beyond ASCII.
            size_t SkipBlanks(std::wstring_view text)
            {
                // The classic locale lives as long as the program, so the reference to its facet
                // stays valid.
                static const std::ctype<wchar_t>& classic = std::use_facet<std::ctype<wchar_t>>(std::locale::classic());
                size_t at = 0;
                while (at < text.size() && classic.is(std::ctype_base::space, text[at]))
                    ++at;
                return at;
            }

            bool IsDigit(wchar_t c)
            {
                return c >= L'0' && c <= L'9';
            }

            template <typename T>
            T ReadInteger(std::wstring_view text)
            {
                using Unsigned = std::make_unsigned_t<T>;
                size_t at = SkipBlanks(text);
                bool negative = false;
                if (at < text.size() && (text[at] == L'-' || text[at] == L'+'))
                {
                    negative = text[at] == L'-';
                    ++at;
                }
                // A negative signed number may reach one past the positive limit.
                const Unsigned limit =
                    negative && std::is_signed_v<T>
                        ? Unsigned(Unsigned(0) - static_cast<Unsigned>(std::numeric_limits<T>::min()))
                        : static_cast<Unsigned>(std::numeric_limits<T>::max());
                Unsigned magnitude = 0;
                bool digits = false;
                bool overflow = false;
                for (; at < text.size() && IsDigit(text[at]); ++at)
                {
                    digits = true;
                    const Unsigned digit = static_cast<Unsigned>(text[at] - L'0');
                    // Tests before multiplying, so magnitude never passes limit. For short,
                    // "32768" has limit 32767: at the last digit 3276 is not above 3276, but 32760
                    // is above 32767 - 8, so it overflows. For "-32768" the limit is 32768, 32760
                    // is not above 32760, and the digit is taken. Later digits are still consumed
                    // once overflow is set.
                    if (overflow || magnitude > limit / 10 || Unsigned(magnitude * 10) > limit - digit)
                        overflow = true;
                    else
                        magnitude = Unsigned(magnitude * 10 + digit);
                }
                if (!digits)
                    return T{};
                // An unsigned type gives its maximum here even after a minus sign; wrapping
                // applies only to magnitudes that fit.
                if (overflow)
                    return negative && std::is_signed_v<T> ? std::numeric_limits<T>::min()
                                                           : std::numeric_limits<T>::max();
                // The sign is applied in unsigned arithmetic, where it can not overflow: "-1" read
                // as unsigned short gives 65535, and the lowest signed value needs no special
                // case.
                return static_cast<T>(negative ? Unsigned(Unsigned(0) - magnitude) : magnitude);
            }

            // The handle is made once and kept for the whole run. It makes the point the decimal
            // separator even if the program has set another C locale.
            locale_t ClassicNumbers()
            {
                static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
                return classic;
            }

            // The unnamed last parameter carries no value; its type lets ReadFloating choose the
            // conversion for T by passing T{}.
            float Convert(const char* text, char** end, float)
            {
                return strtof_l(text, end, ClassicNumbers());
            }

            double Convert(const char* text, char** end, double)
            {
                return strtod_l(text, end, ClassicNumbers());
            }

            long double Convert(const char* text, char** end, long double)
            {
                return strtold_l(text, end, ClassicNumbers());
            }

            // The stream first gathers the characters that may belong to the number (digits, one
            // point before the exponent, one exponent after a digit with its own sign) and then
            // converts the gathered text whole: a text that does not convert to its last
            // character, such as "5e", is no number at all.
            template <typename T>
            T ReadFloating(std::wstring_view text)
            {
                size_t at = SkipBlanks(text);
                std::string gathered;
                if (at < text.size() && (text[at] == L'-' || text[at] == L'+'))
                    gathered += static_cast<char>(text[at++]);
                bool mantissa = false;
                bool point = false;
                bool exponent = false;
                for (; at < text.size(); ++at)
                {
                    const wchar_t c = text[at];
                    if (IsDigit(c))
                    {
                        gathered += static_cast<char>(c);
                        mantissa = true;
                    }
                    else if (c == L'.' && !point && !exponent)
                    {
                        gathered += '.';
                        // A second point, or one after the exponent, ends the number: "1.2.3"
                        // gathers "1.2" and "1e5.2" gathers "1e5".
                        point = true;
                    }
                    else if ((c == L'e' || c == L'E') && !exponent && mantissa)
                    {
                        gathered += 'e';
                        exponent = true;
                        // A sign belongs to the number only directly after the exponent letter, so
                        // it is taken here together with it; anywhere later it ends the loop.
                        if (at + 1 < text.size() && (text[at + 1] == L'-' || text[at + 1] == L'+'))
                            gathered += static_cast<char>(text[++at]);
                    }
                    else
                    {
                        break;
                    }
                }
                if (gathered.empty())
                    return T{};
                char* end = nullptr;
                const T value = Convert(gathered.c_str(), &end, T{});
                // The first test catches texts without a digit, such as "-" or "."; the second
                // catches a leftover tail: for "5e" the conversion stops at the 'e', so the result
                // is 0 and not 5.
                if (end == gathered.c_str() || *end != '\0')
                    return T{};
                // Letters other than the exponent are never gathered, so "inf" can not get this
                // far and an infinity here means the number was too large, as with "1e999".
                if (value == std::numeric_limits<T>::infinity())
                    return std::numeric_limits<T>::max();
                if (value == -std::numeric_limits<T>::infinity())
                    return -std::numeric_limits<T>::max();
                return value;
            }
        }

        template <typename T>
        requires kReadsAsNumber<T> T ReadNumberText(std::wstring_view text)
        {
            // Read as long because bool has no unsigned counterpart for ReadInteger. An
            // overflowing number becomes a limit of long, which is not 0 and so still gives true.
            if constexpr (std::is_same_v<T, bool>)
                return ReadInteger<long>(text) != 0;
            else if constexpr (std::is_floating_point_v<T>)
                return ReadFloating<T>(text);
            else
                return ReadInteger<T>(text);
        }

        // The template's body is visible only in this source file, so each type needs a line here
        // to match its extern declaration in the header; a type without one fails to link.
        template bool ReadNumberText<bool>(std::wstring_view);
        template short ReadNumberText<short>(std::wstring_view);
        template unsigned short ReadNumberText<unsigned short>(std::wstring_view);
        template int ReadNumberText<int>(std::wstring_view);
        template unsigned ReadNumberText<unsigned>(std::wstring_view);
        template long ReadNumberText<long>(std::wstring_view);
        template unsigned long ReadNumberText<unsigned long>(std::wstring_view);
        template long long ReadNumberText<long long>(std::wstring_view);
        template unsigned long long ReadNumberText<unsigned long long>(std::wstring_view);
        template float ReadNumberText<float>(std::wstring_view);
        template double ReadNumberText<double>(std::wstring_view);
        template long double ReadNumberText<long double>(std::wstring_view);
    }
}
