/*
 * Answers geometric questions about a triangle for float, int and unsigned corners. Mapping to and
 * from (u, v) uses P0 as the origin and the edges to P2 and P1 as axes, in that order.
 * Classification tries corners, then edges, and asks for containment only when neither is near.
 */
#include "engine/engine/math/Triangle.h"

#include <cmath>

#include "engine/engine/math/GeomDetail.h"
#include "engine/engine/math/VectorMath.h"

namespace Engine
{
    using namespace GeomDetail;

    template <typename T>
    bool TRIANGLE<T>::Contains(const point& p) const
    {
        // An edge of zero length defines no line, so there would be no side to compare against.
        if (HasCoincidentCorners())
            return false;
        return MyMath::SameSide(p, P0, P1, P2) && MyMath::SameSide(p, P1, P0, P2) && MyMath::SameSide(p, P2, P0, P1);
    }

    template <typename T>
    T TRIANGLE<T>::GetArea() const
    {
        // The cross product of the two edges from P0 is twice the area, and its absolute value
        // makes the winding irrelevant. Corners (0,0), (4,0), (0,3) give 12, hence 6; the integer
        // forms drop a remaining half.
        const double ax = static_cast<double>(Diff(P1[0], P0[0]));
        const double ay = static_cast<double>(Diff(P1[1], P0[1]));
        const double bx = static_cast<double>(Diff(P2[0], P0[0]));
        const double by = static_cast<double>(Diff(P2[1], P0[1]));
        const double magnitude = std::fabs(ax * by - ay * bx);
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<T>(magnitude) * T(0.5);
        else
            return FromDouble<T>(magnitude) / T(2);
    }

    template <typename T>
    T TRIANGLE<T>::GetPerimeter() const
    {
        return FromDouble<T>(Distance(P1, P2) + Distance(P0, P1) + Distance(P2, P0));
    }

    template <typename T>
    typename TRIANGLE<T>::point TRIANGLE<T>::GetPoint(const point& uv) const
    {
        // (0, 0) gives P0, (1, 0) gives P2 and (0, 1) gives P1.
        return P0 + (P2 - P0) * uv[0] + (P1 - P0) * uv[1];
    }

    // The exact inverse of GetPoint. A triangle whose corners lie on one line has no inverse:
    // float gives non-finite parameters, the integer forms answer (0, 0).
    template <typename T>
    typename TRIANGLE<T>::point TRIANGLE<T>::GetUV(const point& p) const
    {
        using C = Calc<T>;
        const C ax = CalcDiff(P2[0], P0[0]);
        const C ay = CalcDiff(P2[1], P0[1]);
        const C bx = CalcDiff(P1[0], P0[0]);
        const C by = CalcDiff(P1[1], P0[1]);
        const C wx = CalcDiff(p[0], P0[0]);
        const C wy = CalcDiff(p[1], P0[1]);
        // Solves for u and v through dot products. With P0 (0,0), P1 (0,2), P2 (4,0) and p (2,1)
        // in float, aa = 16, bb = 4, ab = 0, wa = 8, wb = 2 and det = 64, so both parameters are
        // 0.5.
        const C aa = ax * ax + ay * ay;
        const C bb = bx * bx + by * by;
        const C ab = ax * bx + ay * by;
        const C wa = wx * ax + wy * ay;
        const C wb = wx * bx + wy * by;
        const C det = bb * aa - ab * ab;
        if constexpr (!std::is_floating_point_v<T>)
        {
            if (det == 0)
                return point();
        }
        const C r = Reciprocal<T>(det);
        return point(FromCalc<T>((bb * wa - ab * wb) * r), FromCalc<T>((aa * wb - ab * wa) * r));
    }

    template <typename T>
    int TRIANGLE<T>::Classify(const point& p, T tolerance, T) const
    {
        // Corners come first because a point near one is also near two edges. The comparison is
        // strict: a distance equal to the tolerance is not near.
        const T corners[3] = {Length(P0, p), Length(P1, p), Length(P2, p)};
        const int corner = Nearest(corners[0], corners[1], corners[2]);
        if (tolerance > corners[corner])
            return corner;

        T t = T();
        // The order of the edges has to match the codes 4, 5 and 6.
        const T edges[3] = {MyMath::DistanceToSegment(t, p, P0, P1, true),
                            MyMath::DistanceToSegment(t, p, P1, P2, true),
                            MyMath::DistanceToSegment(t, p, P2, P0, true)};
        const int edge = Nearest(edges[0], edges[1], edges[2]);
        if (tolerance > edges[edge])
            return 4 + edge;

        return this->Contains(p) ? 8 : 9;
    }

    // The member bodies are visible only here, so another component type needs its own line,
    // matched by an extern declaration in the header.
    template struct TRIANGLE<float>;
    template struct TRIANGLE<int>;
    template struct TRIANGLE<uint32_t>;
}
