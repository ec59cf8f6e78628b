#pragma once

#include "engine/engine/math/Vector.h"

// Small fixed-size matrices, stored row by row: element (r, c) sits at position Cols * r + c.
// Points are row vectors multiplied from the left, so a 2D transform keeps its translation in
// the last row; only the 2x2 matrices multiply column vectors (see the operators below).
namespace cml
{
    template <typename T, typename Storage>
    class matrix;

    template <typename T, int Rows, int Cols>
    class matrix<T, fixed<Rows, Cols>>
    {
        static_assert(Rows > 0 && Cols > 0, "a matrix has rows and columns");

    public:
        using value_type = T;
        static constexpr int RowCount = Rows;
        static constexpr int ColCount = Cols;

        constexpr matrix() : elements{} {}

        static constexpr matrix Identity()
        {
            matrix m;
            for (int i = 0; i < Rows && i < Cols; ++i)
                m.elements[i][i] = T(1);
            return m;
        }

        constexpr matrix& identity()
        {
            *this = Identity();
            return *this;
        }

        constexpr matrix& zero()
        {
            *this = matrix();
            return *this;
        }

        constexpr T& operator()(int row, int col) { return elements[row][col]; }
        constexpr const T& operator()(int row, int col) const { return elements[row][col]; }
        constexpr T* operator[](int row) { return elements[row]; }
        constexpr const T* operator[](int row) const { return elements[row]; }

        constexpr T* data() { return &elements[0][0]; }
        constexpr const T* data() const { return &elements[0][0]; }

        constexpr matrix<T, fixed<Cols, Rows>> transpose() const
        {
            matrix<T, fixed<Cols, Rows>> result;
            for (int r = 0; r < Rows; ++r)
                for (int c = 0; c < Cols; ++c)
                    result(c, r) = elements[r][c];
            return result;
        }

        friend constexpr bool operator==(const matrix& a, const matrix& b)
        {
            for (int r = 0; r < Rows; ++r)
                for (int c = 0; c < Cols; ++c)
                    if (a.elements[r][c] != b.elements[r][c])
                        return false;
            return true;
        }

    private:
        T elements[Rows][Cols];
    };

    // (A x B)[r][c] = sum over k of A[r][k] * B[k][c]: in A x B x C, A applies first.
    template <typename T, int R, int K, int C>
    constexpr matrix<T, fixed<R, C>> operator*(const matrix<T, fixed<R, K>>& a, const matrix<T, fixed<K, C>>& b)
    {
        matrix<T, fixed<R, C>> result;
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c)
            {
                T sum = T();
                for (int k = 0; k < K; ++k)
                    sum += a(r, k) * b(k, c);
                result(r, c) = sum;
            }
        return result;
    }

    // The 2x2 matrices act on column vectors: v' = M x v.
    template <typename T>
    constexpr vector<T, fixed<2>> operator*(const matrix<T, fixed<2, 2>>& m, const vector<T, fixed<2>>& v)
    {
        return vector<T, fixed<2>>(m(0, 0) * v[0] + m(0, 1) * v[1], m(1, 0) * v[0] + m(1, 1) * v[1]);
    }

    using matrix22f = matrix<float, fixed<2, 2>>;
    using matrix33f = matrix<float, fixed<3, 3>>;
    using matrix33i = matrix<int, fixed<3, 3>>;
}

namespace Engine::MyMath
{
    using Matrix22 = cml::matrix22f;
    using Matrix33 = cml::matrix33f;
    using Matrix33i = cml::matrix33i;
}
