#pragma once

#include <cstdint>

#include "engine/engine/math/Vector.h"

namespace Engine
{
    // A 2D shape: containment, size, mapping between points and shape parameters (u, v) and
    // the position of a point relative to the shape's corners and edges.
    //
    // Position codes of Classify: 0-3 near a corner, 4-7 near an edge, 8 inside, 9 outside.
    template <typename T>
    struct GEOM
    {
        using point = cml::vector<T, cml::fixed<2, -1>>;

        virtual ~GEOM() {}

        virtual bool Contains(const point& p) const = 0;
        virtual T GetArea() const = 0;
        virtual T GetPerimeter() const = 0;
        virtual point GetPoint(const point& uv) const = 0;
        virtual point GetUV(const point& p) const = 0;
        // The third argument is accepted for the interface's sake; no shape uses it.
        virtual int Classify(const point& p, T tolerance, T second) const = 0;
    };

    // Three corners. Codes of Classify: 0-2 the corners P0, P1, P2; 4 edge P0-P1, 5 edge P1-P2,
    // 6 edge P2-P0; 8 inside; 9 outside.
    template <typename T>
    struct TRIANGLE : public GEOM<T>
    {
        using point = typename GEOM<T>::point;

        point P0;
        point P1;
        point P2;

        TRIANGLE() = default;
        TRIANGLE(const point& p0, const point& p1, const point& p2) : P0(p0), P1(p1), P2(p2) {}
        TRIANGLE(const TRIANGLE&) = default;
        TRIANGLE& operator=(const TRIANGLE&) = default;

        // Two corners exactly equal (three distinct corners on one line do not count).
        bool HasCoincidentCorners() const { return P0 == P1 || P1 == P2 || P0 == P2; }

        // Edges and the lines through them count as inside; a triangle with coincident
        // corners contains nothing.
        bool Contains(const point& p) const override;
        T GetArea() const override;
        T GetPerimeter() const override;
        // P0 + u * (P2 - P0) + v * (P1 - P0).
        point GetPoint(const point& uv) const override;
        point GetUV(const point& p) const override;
        int Classify(const point& p, T tolerance, T second) const override;
    };

    extern template struct TRIANGLE<float>;
    extern template struct TRIANGLE<int>;
    extern template struct TRIANGLE<uint32_t>;
}
