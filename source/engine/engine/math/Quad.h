#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Triangle.h"

namespace Engine
{
    // Four corners P0..P3; edges 0 = P0-P1, 1 = P1-P2, 2 = P2-P3, 3 = P3-P0. Containment and
    // classification are answered by the triangles (P0, P1, P2) and (P0, P2, P3); the
    // parameters (u, v) map bilinearly, (0, 0) to P0, (1, 0) to P1, (1, 1) to P2, (0, 1) to P3.
    template <typename T>
    struct QUAD : public GEOM<T>
    {
        using point = typename GEOM<T>::point;

        // Newton steps of GetUV: a fixed cost per hit test.
        static constexpr uint16_t UV_ITERATIONS = 4;

        point P0;
        point P1;
        point P2;
        point P3;

        QUAD() = default;
        QUAD(const QUAD&) = default;
        // Corners top-left, top-right, bottom-right, bottom-left (clockwise on the screen).
        QUAD(const RECTANGLE<T>& r) : P0(r.left, r.top), P1(r.right, r.top), P2(r.right, r.bottom), P3(r.left, r.bottom)
        {
        }
        QUAD(const point& p0, const point& p1, const point& p2, const point& p3) : P0(p0), P1(p1), P2(p2), P3(p3) {}
        QUAD& operator=(const QUAD&) = default;

        bool Contains(const point& p) const override;
        T GetArea() const override;
        T GetPerimeter() const override;
        point GetPoint(const point& uv) const override;
        // Inverts the bilinear mapping by a fixed number of Newton steps: no convergence test,
        // no clamping, so a point outside gives parameters outside [0, 1].
        point GetUV(const point& p) const override;
        // Near the diagonal P0-P2 the answer is 8: the diagonal is no edge of the quad.
        int Classify(const point& p, T tolerance, T second) const override;

        void Transform(const point* scale, const point* rotationCentre, T angle, const point* translation);
        void Transform(const point* scale, const point* scaleCentre, const point* rotationCentre, T angle,
                       const point* translation);

        // Edge 0 to 3; any other number means edge 0.
        T GetEdgeLength(const int& edge) const;
        QUAD GetSubQuad(const QUAD& uvQuad) const;
        QUAD GetUVQuad(const QUAD& quad) const;
        // Inline and without branches: every cached window quad refreshes its rectangle through
        // it, with corners in no particular order. A corner that compares false (NaN) is passed
        // over, as by a plain comparison.
        [[gnu::always_inline]] RECTANGLE<T> GetBoundingRect() const
        {
            RECTANGLE<T> r(P0[0], P0[1], P0[0], P0[1]);
            for (const point* corner : {&P1, &P2, &P3})
            {
                const point& c = *corner;
                r.left = c[0] < r.left ? c[0] : r.left;
                r.top = c[1] < r.top ? c[1] : r.top;
                r.right = c[0] > r.right ? c[0] : r.right;
                r.bottom = c[1] > r.bottom ? c[1] : r.bottom;
            }
            return r;
        }
        // Maps the corners from their bounding rectangle into target.
        void FitToRect(const RECTANGLE<T>& target);
        // Every corner within tolerance of its counterpart (exactly at the distance passes).
        bool IsEqual(const QUAD& other, const T& tolerance) const;
        // Classifies parameters as GetUV returns them: corners within cornerMargin, edges within
        // edgeMargin (left before right before top before bottom).
        static int ClassifyUV(const point& uv, T cornerMargin, T edgeMargin);
        bool IsCollapsed() const { return P0 == P1 && P0 == P2 && P0 == P3; }

        bool operator==(const QUAD& other) const
        {
            return P0 == other.P0 && P1 == other.P1 && P2 == other.P2 && P3 == other.P3;
        }
        bool operator!=(const QUAD& other) const { return !(*this == other); }
        QUAD operator+(const QUAD& other) const
        {
            return QUAD(P0 + other.P0, P1 + other.P1, P2 + other.P2, P3 + other.P3);
        }
        QUAD operator-(const QUAD& other) const
        {
            return QUAD(P0 - other.P0, P1 - other.P1, P2 - other.P2, P3 - other.P3);
        }
        QUAD operator*(const float& factor) const;

        // Starts from the rectangle description (read without transforms, beginning from the
        // bounding rectangle of the current corners), then "V0".."V3" override single corners,
        // then the "TRANSFORM" children move them.
        void Load(const XML::Node& element) requires std::is_same_v<T, float>;

    private:
        TRIANGLE<T> First() const { return TRIANGLE<T>(P0, P1, P2); }
        TRIANGLE<T> Second() const { return TRIANGLE<T>(P0, P2, P3); }
    };

    extern template struct QUAD<float>;
    extern template struct QUAD<int>;
    extern template struct QUAD<uint32_t>;
}
