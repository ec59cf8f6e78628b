#pragma once

#include <cmath>
#include <type_traits>

#include "engine/engine/math/VectorMath.h"

// Helpers shared by the implementations of the shape templates; not part of their interface.
namespace Engine::GeomDetail
{
    using MyMath::detail::Diff;
    using MyMath::detail::Distance;
    using MyMath::detail::FromDouble;

    // The arithmetic type of parameter mappings: float for float shapes; double for the integer
    // shapes, whose products of coordinate differences must not overflow (no caller relies on
    // their parameters, but they must never fault).
    template <typename T>
    using Calc = std::conditional_t<std::is_floating_point_v<T>, T, double>;

    // The integer forms take the reciprocal of a determinant as an integer division.
    template <typename T>
    Calc<T> Reciprocal(Calc<T> det)
    {
        if constexpr (std::is_floating_point_v<T>)
            return Calc<T>(1) / det;
        else
            return std::trunc(1.0 / det);
    }

    // Back from the arithmetic type to a coordinate: unchanged for float, truncated for integers.
    template <typename T>
    T FromCalc(Calc<T> value)
    {
        if constexpr (std::is_floating_point_v<T>)
            return value;
        else
            return FromDouble<T>(std::trunc(value));
    }

    template <typename T>
    constexpr Calc<T> CalcDiff(T a, T b)
    {
        return static_cast<Calc<T>>(Diff(a, b));
    }

    // Index of the smallest of three values; ties resolve to the later index, so two equal
    // nearest candidates hand the decision to the third.
    template <typename T>
    constexpr int Nearest(const T& v0, const T& v1, const T& v2)
    {
        if (v0 < v1 && v0 < v2)
            return 0;
        if (v1 < v0 && v1 < v2)
            return 1;
        return 2;
    }

    template <typename T>
    T Length(const cml::vector<T, cml::fixed<2>>& a, const cml::vector<T, cml::fixed<2>>& b)
    {
        return FromDouble<T>(Distance(a, b));
    }
}
