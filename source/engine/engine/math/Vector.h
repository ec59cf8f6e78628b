/*
 * Provides the arithmetic vector type on which points, directions and matrix helpers are built.
 * The components sit in one plain array inside the object, and the compound assignments do the
 * work that the free binary operators reuse on a copy. Results stay in the component type, so
 * integer vectors divide with truncation and unsigned ones wrap. Indices and divisors are not
 * checked.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

// Small fixed-size vectors. The spelling follows the configurable math library the engine's
// code was written against (cml::vector<float, cml::fixed<2>>), so every subsystem names its
// points, sizes and colours the same way.
namespace cml
{
    // Storage selector: fixed<N> for a vector of N components, fixed<R, C> for a matrix.
    template <int Rows, int Cols = -1>
    struct fixed
    {
    };

    // Declared without a body, so a storage other than the one specialised below fails to compile
    // when an object is made.
    template <typename T, typename Storage>
    class vector;

    template <typename T, int N>
    class vector<T, fixed<N, -1>>
    {
        static_assert(N >= 2 && N <= 4, "vectors have two to four components");

    public:
        using value_type = T;
        static constexpr int Size = N;

        // Components start at zero, which zero() and the accumulating code rely on.
        constexpr vector() : elements{} {}

        // Takes exactly N arithmetic values of possibly different types and casts each one, so
        // vector3f(1, 2.5, 0) compiles and vector2i(2.7, 1) holds (2, 1). The constraint also
        // keeps this template away from copy construction.
        template <typename... Args>
        requires(sizeof...(Args) == N && (std::is_arithmetic_v<Args> && ...)) constexpr vector(Args... components)
            : elements{static_cast<T>(components)...}
        {
        }

        // i must lie in 0 to N - 1.
        constexpr T& operator[](int i) { return elements[i]; }
        constexpr const T& operator[](int i) const { return elements[i]; }

        constexpr T& x() { return elements[0]; }
        constexpr const T& x() const { return elements[0]; }
        constexpr T& y() { return elements[1]; }
        constexpr const T& y() const { return elements[1]; }
        // Exists only from three components up, so calling it on a 2D vector is a compile error
        // instead of a read past the array.
        constexpr T& z() requires(N >= 3) { return elements[2]; }
        constexpr const T& z() const requires(N >= 3) { return elements[2]; }
        constexpr T& w() requires(N >= 4) { return elements[3]; }
        constexpr const T& w() const requires(N >= 4) { return elements[3]; }

        // Points at N adjacent components inside the object and is valid only as long as the
        // object is.
        constexpr T* data() { return elements; }
        constexpr const T* data() const { return elements; }
        static constexpr int size() { return N; }

        template <typename... Args>
        requires(sizeof...(Args) == N && (std::is_arithmetic_v<Args> && ...)) constexpr vector& set(Args... components)
        {
            *this = vector(components...);
            return *this;
        }

        constexpr vector& zero()
        {
            *this = vector();
            return *this;
        }

        // Also correct when other is this same vector, since each component is read before it is
        // written and no other one is needed.
        constexpr vector& operator+=(const vector& other)
        {
            for (int i = 0; i < N; ++i)
                elements[i] += other.elements[i];
            return *this;
        }

        constexpr vector& operator-=(const vector& other)
        {
            for (int i = 0; i < N; ++i)
                elements[i] -= other.elements[i];
            return *this;
        }

        // The factor is passed by value, so v *= v[0] scales every component by the old v[0].
        constexpr vector& operator*=(T factor)
        {
            for (int i = 0; i < N; ++i)
                elements[i] *= factor;
            return *this;
        }

        // A zero divisor gives infinities or NaNs in float and is undefined for integers, so
        // callers with integer vectors must exclude it.
        constexpr vector& operator/=(T divisor)
        {
            for (int i = 0; i < N; ++i)
                elements[i] /= divisor;
            return *this;
        }

        // Summed in T, so the squares must fit: (40000, 40000) needs 3.2 billion, more than a
        // 32-bit int holds.
        constexpr T length_squared() const
        {
            T sum = T();
            for (int i = 0; i < N; ++i)
                sum += elements[i] * elements[i];
            return sum;
        }

        // The root is taken in double precision, as everywhere in the geometry code.
        T length() const { return static_cast<T>(std::sqrt(static_cast<double>(length_squared()))); }

        // A zero vector stays zero rather than turning into NaNs.
        vector& normalize() requires std::is_floating_point_v<T>
        {
            const T l = length();
            if (l != T())
                *this /= l;
            return *this;
        }

        // Exact, component by component.
        friend constexpr bool operator==(const vector& a, const vector& b)
        {
            // A vector holding a NaN is therefore unequal even to itself, while 0.0 and -0.0
            // match.
            for (int i = 0; i < N; ++i)
                if (a.elements[i] != b.elements[i])
                    return false;
            return true;
        }

    private:
        T elements[N];
    };

    // The left operand arrives as a copy that becomes the result, leaving the caller's vector
    // untouched.
    template <typename T, int N>
    constexpr vector<T, fixed<N>> operator+(vector<T, fixed<N>> a, const vector<T, fixed<N>>& b)
    {
        return a += b;
    }

    template <typename T, int N>
    constexpr vector<T, fixed<N>> operator-(vector<T, fixed<N>> a, const vector<T, fixed<N>>& b)
    {
        return a -= b;
    }

    // Unsigned components wrap: -v of 3 is 2^32 - 3, and adding that to 5 gives 2 again, so a
    // negated offset still works as a subtraction.
    template <typename T, int N>
    constexpr vector<T, fixed<N>> operator-(const vector<T, fixed<N>>& v)
    {
        vector<T, fixed<N>> result;
        for (int i = 0; i < N; ++i)
            result[i] = -v[i];
        return result;
    }

    // type_identity_t keeps the factor out of template deduction. T comes from the vector alone,
    // so a vector3f can be multiplied by an int or a double without a cast.
    template <typename T, int N>
    constexpr vector<T, fixed<N>> operator*(vector<T, fixed<N>> v, std::type_identity_t<T> factor)
    {
        return v *= factor;
    }

    template <typename T, int N>
    constexpr vector<T, fixed<N>> operator*(std::type_identity_t<T> factor, vector<T, fixed<N>> v)
    {
        return v *= factor;
    }

    template <typename T, int N>
    constexpr vector<T, fixed<N>> operator/(vector<T, fixed<N>> v, std::type_identity_t<T> divisor)
    {
        return v /= divisor;
    }

    // Accumulated in T, with the same range limits as the squared length.
    template <typename T, int N>
    constexpr T dot(const vector<T, fixed<N>>& a, const vector<T, fixed<N>>& b)
    {
        T sum = T();
        for (int i = 0; i < N; ++i)
            sum += a[i] * b[i];
        return sum;
    }

    // Follows the right-hand rule: x cross y is z, and swapping the operands flips the sign.
    template <typename T>
    constexpr vector<T, fixed<3>> cross(const vector<T, fixed<3>>& a, const vector<T, fixed<3>>& b)
    {
        return vector<T, fixed<3>>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
    }

    // Forwards to the member so that code can write either form.
    template <typename T, int N>
    T length(const vector<T, fixed<N>>& v)
    {
        return v.length();
    }

    template <typename T, int N>
    constexpr T length_squared(const vector<T, fixed<N>>& v)
    {
        return v.length_squared();
    }

    using vector2f = vector<float, fixed<2>>;
    using vector3f = vector<float, fixed<3>>;
    using vector4f = vector<float, fixed<4>>;
    using vector2i = vector<int, fixed<2>>;
    using vector2u = vector<uint32_t, fixed<2>>;
}
