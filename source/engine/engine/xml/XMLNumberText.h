#pragma once

#include <string_view>
#include <type_traits>

namespace Engine
{
    namespace XML
    {
        // The arithmetic types a wide stream reads as numbers; character types it reads as
        // characters, so those stay with the stream.
        template <typename T>
        inline constexpr bool kReadsAsNumber =
            std::is_arithmetic_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, signed char> &&
            !std::is_same_v<T, unsigned char> && !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
            !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

        // Reads a number exactly as a wide string stream in the classic locale reads it into a
        // value-initialised variable, without building the stream and its locale for every value:
        // leading blanks of the classic locale skipped, one optional sign, decimal digits only
        // (no base prefix), the rest of the text ignored. Nothing readable gives 0; an integer
        // beyond its type's range gives the nearest limit, except that a negated unsigned number
        // wraps as the stream's does; a floating-point number beyond its range gives the type's
        // largest finite value with the sign read. A bool is true for every number other than 0.
        template <typename T>
        requires kReadsAsNumber<T> T ReadNumberText(std::wstring_view text);

        extern template bool ReadNumberText<bool>(std::wstring_view);
        extern template short ReadNumberText<short>(std::wstring_view);
        extern template unsigned short ReadNumberText<unsigned short>(std::wstring_view);
        extern template int ReadNumberText<int>(std::wstring_view);
        extern template unsigned ReadNumberText<unsigned>(std::wstring_view);
        extern template long ReadNumberText<long>(std::wstring_view);
        extern template unsigned long ReadNumberText<unsigned long>(std::wstring_view);
        extern template long long ReadNumberText<long long>(std::wstring_view);
        extern template unsigned long long ReadNumberText<unsigned long long>(std::wstring_view);
        extern template float ReadNumberText<float>(std::wstring_view);
        extern template double ReadNumberText<double>(std::wstring_view);
        extern template long double ReadNumberText<long double>(std::wstring_view);
    }
}
