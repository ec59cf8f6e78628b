/*
 * Treats four corners in two ways: as a pair of triangles for containment, area and
 * classification, and as a bilinear patch that maps UV coordinates to points. GetUV inverts
 * GetPoint by Newton steps, and the sub-quad and UV-quad methods apply the two mappings corner by
 * corner. Classify and ClassifyUV share one set of codes: 0 to 3 for corners, 4 to 7 for edges, 8
 * for inside and 9 for outside. The transforms and FitToRect overwrite the corners in place. The
 * templates serve float, int and uint32_t, so several steps branch on the type or use helpers for
 * integer differences.
 */
#include "engine/engine/math/Quad.h"

#include <cmath>

#include "engine/engine/math/GeomDetail.h"
#include "engine/engine/math/VectorMath.h"

namespace Engine
{
    using namespace GeomDetail;

    template <typename T>
    bool QUAD<T>::Contains(const point& p) const
    {
        return First().Contains(p) || Second().Contains(p);
    }

    template <typename T>
    T QUAD<T>::GetArea() const
    {
        return First().GetArea() + Second().GetArea();
    }

    template <typename T>
    T QUAD<T>::GetPerimeter() const
    {
        return FromDouble<T>(Distance(P1, P2) + Distance(P0, P1) + Distance(P2, P3) + Distance(P3, P0));
    }

    // The four weights add up to 1, and (0, 0), (1, 0), (1, 1), (0, 1) give P0, P1, P2, P3. For u
    // = 0.25, v = 0.5: w = 0.125, w0 = 0.375, w1 = 0.125, w3 = 0.375.
    template <typename T>
    typename QUAD<T>::point QUAD<T>::GetPoint(const point& uv) const
    {
        const T u = uv[0];
        const T v = uv[1];
        const T w = u * v;
        const T w0 = T(1) - u - v + w;
        const T w1 = u - w;
        const T w3 = v - w;
        return P0 * w0 + P1 * w1 + P2 * w + P3 * w3;
    }

    namespace
    {
        // One Newton step for the float quad: delta = (J^T J)^-1 J^T F.
        cml::vector2f NewtonStep(const QUAD<float>& q, const cml::vector2f& uv, const cml::vector2f& p)
        {
            const float u = uv[0];
            const float v = uv[1];
            const cml::vector2f f = q.GetPoint(uv) - p;
            // fu and fv are the derivatives of GetPoint by u and v, each a blend of two opposite
            // edges; they form the columns of J, and f is the remaining error.
            const cml::vector2f fu = (q.P1 - q.P0) * (1.0f - v) + (q.P2 - q.P3) * v;
            const cml::vector2f fv = (q.P3 - q.P0) * (1.0f - u) + (q.P2 - q.P1) * u;
            MyMath::Matrix22 j;
            j(0, 0) = fu[0];
            j(0, 1) = fv[0];
            j(1, 0) = fu[1];
            j(1, 1) = fv[1];
            const MyMath::Matrix22 jt = j.transpose();
            return MyMath::Inverse(jt * j) * (jt * f);
        }

        // The same step in integer arithmetic: the reciprocal of the determinant is an integer
        // division, so the step is zero unless the determinant is 1 or -1. A zero determinant
        // gives no step.
        template <typename T>
        typename QUAD<T>::point NewtonStep(const QUAD<T>& q, const typename QUAD<T>::point& uv,
                                           const typename QUAD<T>::point& p)
        {
            using C = Calc<T>;
            const C u = static_cast<C>(Diff(uv[0], T(0)));
            const C v = static_cast<C>(Diff(uv[1], T(0)));
            const typename QUAD<T>::point at = q.GetPoint(uv);
            const C fx = CalcDiff(at[0], p[0]);
            const C fy = CalcDiff(at[1], p[1]);
            const C fux = CalcDiff(q.P1[0], q.P0[0]) * (1 - v) + CalcDiff(q.P2[0], q.P3[0]) * v;
            const C fuy = CalcDiff(q.P1[1], q.P0[1]) * (1 - v) + CalcDiff(q.P2[1], q.P3[1]) * v;
            const C fvx = CalcDiff(q.P3[0], q.P0[0]) * (1 - u) + CalcDiff(q.P2[0], q.P1[0]) * u;
            const C fvy = CalcDiff(q.P3[1], q.P0[1]) * (1 - u) + CalcDiff(q.P2[1], q.P1[1]) * u;
            // J^T J and J^T F with the columns Fu and Fv of J.
            const C a = fux * fux + fuy * fuy;
            // J^T J is symmetric, so a, b and d describe it fully, and its inverse is (d, -b; -b,
            // a) divided by det.
            const C b = fux * fvx + fuy * fvy;
            const C d = fvx * fvx + fvy * fvy;
            const C gu = fux * fx + fuy * fy;
            const C gv = fvx * fx + fvy * fy;
            const C det = a * d - b * b;
            if (det == 0 || !std::isfinite(det))
                return typename QUAD<T>::point();
            const C f = Reciprocal<T>(det);
            return typename QUAD<T>::point(FromCalc<T>(d * f * gu - b * f * gv), FromCalc<T>(a * f * gv - b * f * gu));
        }
    }

    template <typename T>
    typename QUAD<T>::point QUAD<T>::GetUV(const point& p) const
    {
        point uv;
        // Floats start in the middle of the quad; integers cannot hold 0.5 and keep the
        // default-constructed start.
        if constexpr (std::is_floating_point_v<T>)
            uv = point(0.5f, 0.5f);
        // The number of steps is fixed, with no test for convergence, and the result is not
        // clamped. For a float square from (0, 0) to (10, 10) and p = (2, 3), the first error is
        // (3, 2), the step (0.3, 0.2), and uv lands on (0.2, 0.3) at once. For float the
        // non-template NewtonStep is preferred.
        for (uint16_t i = 0; i < UV_ITERATIONS; ++i)
            uv -= NewtonStep(*this, uv, p);
        return uv;
    }

    template <typename T>
    int QUAD<T>::Classify(const point& p, T tolerance, T) const
    {
        // First triangle: corners P0, P1, P2, edges P0-P1, P1-P2 and the diagonal (6).
        // Second triangle: corners P0, P2, P3, edges the diagonal (4), P2-P3, P3-P0.
        const int a = First().Classify(p, tolerance, tolerance);
        const int b = Second().Classify(p, tolerance, tolerance);
        // Both triangles report their shared diagonal, which is no edge of the quad, so the point
        // is inside. This must come before the edge tests, where 6 and 4 mean outer edges.
        if (a == 6 && b == 4)
            return 8;
        if (b == 8 || a == 8)
            return 8;
        if (a == 9 && b == 9)
            return 9;
        // Corners are settled before edges: near P0 the second triangle may report its edge P3-P0,
        // but the corner code 0 wins.
        if (a >= 0 && a <= 2)
            return a;
        // Codes of the second triangle are translated to the quad's: its corner 2 is P3, its edge
        // 5 is P2-P3 (6) and its edge 6 is P3-P0 (7).
        if (b == 2)
            return 3;
        if (a == 4 || a == 5)
            return a;
        if (b == 5)
            return 6;
        if (b == 6)
            return 7;
        return a;
    }

    template <typename T>
    void QUAD<T>::Transform(const point* scale, const point* rotationCentre, T angle, const point* translation)
    {
        MyMath::Mat33<T> m;
        MyMath::BuildTransform(m, scale, rotationCentre, angle, translation);
        for (point* corner : {&P0, &P1, &P2, &P3})
            *corner = MyMath::TransformPoint(m, *corner);
    }

    template <typename T>
    void QUAD<T>::Transform(const point* scale, const point* scaleCentre, const point* rotationCentre, T angle,
                            const point* translation)
    {
        MyMath::Mat33<T> m;
        // BuildTransform takes scaleCentre before scale, the reverse of this method's parameters.
        // Both are const point*, so the compiler would not notice a swap.
        MyMath::BuildTransform(m, scaleCentre, scale, rotationCentre, angle, translation);
        for (point* corner : {&P0, &P1, &P2, &P3})
            *corner = MyMath::TransformPoint(m, *corner);
    }

    // Edge i runs from Pi to the next corner, and any value other than 1, 2 or 3 measures P0-P1.
    // The edge codes of Classify need 4 subtracted first: 5 would fall into the default case.
    template <typename T>
    T QUAD<T>::GetEdgeLength(const int& edge) const
    {
        const auto length = [](const point& a, const point& b) -> T {
            if constexpr (std::is_floating_point_v<T>)
            {
                const T dx = a[0] - b[0];
                const T dy = a[1] - b[1];
                return std::sqrt(dx * dx + dy * dy);
            }
            else
                return Length(a, b);
        };
        switch (edge)
        {
        case 1:
            return length(P1, P2);
        case 2:
            return length(P2, P3);
        case 3:
            return length(P3, P0);
        default:
            return length(P0, P1);
        }
    }

    template <typename T>
    QUAD<T> QUAD<T>::GetSubQuad(const QUAD& uvQuad) const
    {
        return QUAD(GetPoint(uvQuad.P0), GetPoint(uvQuad.P1), GetPoint(uvQuad.P2), GetPoint(uvQuad.P3));
    }

    template <typename T>
    QUAD<T> QUAD<T>::GetUVQuad(const QUAD& quad) const
    {
        return QUAD(GetUV(quad.P0), GetUV(quad.P1), GetUV(quad.P2), GetUV(quad.P3));
    }

    template <typename T>
    void QUAD<T>::FitToRect(const RECTANGLE<T>& target)
    {
        // Taken once before the loop, since the corners it is computed from are overwritten there.
        const RECTANGLE<T> b = GetBoundingRect();
        T w = b.right - b.left;
        T h = b.bottom - b.top;
        // A quad without width would divide by zero; with 1 the quotient is 0 and its corners go
        // to target.left. The height works alike.
        if (w == T(0))
            w = T(1);
        if (h == T(0))
            h = T(1);
        for (point* corner : {&P0, &P1, &P2, &P3})
        {
            point& c = *corner;
            // With bounds from 10 to 30 and a target from 0 to 100, x = 15 gives 5 / 20 = 0.25 and
            // lands on 25. In the integer forms the quotient is 0 before the far side and 1 on it.
            c = point(target.left + (target.right - target.left) * ((c[0] - b.left) / w),
                      target.top + (target.bottom - target.top) * ((c[1] - b.top) / h));
        }
    }

    // Compares corners pairwise in order, so the same shape starting at another corner is not
    // equal. Squared distances avoid the root, and the limit itself still passes: an offset of (3,
    // 4) with tolerance 5 compares 25 with 25.
    template <typename T>
    bool QUAD<T>::IsEqual(const QUAD& other, const T& tolerance) const
    {
        using C = Calc<T>;
        const C limit = static_cast<C>(tolerance) * static_cast<C>(tolerance);
        const point* mine[4] = {&P0, &P1, &P2, &P3};
        const point* theirs[4] = {&other.P0, &other.P1, &other.P2, &other.P3};
        for (int i = 0; i < 4; ++i)
        {
            const C dx = CalcDiff((*mine[i])[0], (*theirs[i])[0]);
            const C dy = CalcDiff((*mine[i])[1], (*theirs[i])[1]);
            if (limit < dx * dx + dy * dy)
                return false;
        }
        return true;
    }

    template <typename T>
    int QUAD<T>::ClassifyUV(const point& uv, T cornerMargin, T edgeMargin)
    {
        const T u = uv[0];
        const T v = uv[1];
        if (u < T(0) || u > T(1) || v < T(0) || v > T(1))
            return 9;
        // Corners come first because their squares overlap the edge bands. With both margins 0.1,
        // (0.05, 0.05) is corner 0 while (0.05, 0.5) is edge 7.
        if (u < cornerMargin)
        {
            if (v < cornerMargin)
                return 0;
            if (v > T(1) - cornerMargin)
                return 3;
        }
        if (u > T(1) - cornerMargin)
        {
            if (v < cornerMargin)
                return 1;
            if (v > T(1) - cornerMargin)
                return 2;
        }
        // u is tested before v, which decides where two bands cross outside a corner square: with
        // margins 0.05 and 0.2, (0.1, 0.1) is edge 7, not 4.
        if (u < edgeMargin)
            return 7;
        if (u > T(1) - edgeMargin)
            return 5;
        if (v < edgeMargin)
            return 4;
        if (v > T(1) - edgeMargin)
            return 6;
        return 8;
    }

    // Scales about the origin, so a quad away from it moves as well. The integer forms cut the
    // product toward zero: 3 * 0.5 gives 1.
    template <typename T>
    QUAD<T> QUAD<T>::operator*(const float& factor) const
    {
        const auto scaled = [factor](const point& c) {
            return point(static_cast<T>(c[0] * factor), static_cast<T>(c[1] * factor));
        };
        return QUAD(scaled(P0), scaled(P1), scaled(P2), scaled(P3));
    }

    template struct QUAD<float>;
    template struct QUAD<int>;
    template struct QUAD<uint32_t>;
}
