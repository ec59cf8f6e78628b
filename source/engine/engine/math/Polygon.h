#pragma once

#include <vector>

#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/math/Triangle.h"
#include "engine/engine/math/Vector.h"

namespace Engine
{
    // An outer contour with optional holes. The contour alone is triangulated on demand (holes
    // take no part in containment, area or random points) and intersected with another
    // polygon's contour. Only the float form exists.
    template <typename T>
    class POLYGON
    {
    public:
        using point = cml::vector<T, cml::fixed<2, -1>>;
        using PointList = std::vector<point>;

        // Closed implicitly: the last point joins the first.
        PointList contour;
        std::vector<PointList> holes;
        // Caches of the contour, valid while dirty is false; only GetTriangles rebuilds them.
        std::vector<TRIANGLE<T>> triangles;
        RECTANGLE<T> bounds;
        bool dirty = true;

        POLYGON() {}
        explicit POLYGON(const QUAD<T>& quad) : contour{quad.P0, quad.P1, quad.P2, quad.P3} {}

        // Queries on a dirty polygon triangulate into temporaries each time and leave the caches
        // alone; call GetTriangles first when querying a polygon often.
        virtual bool Contains(const point& p) const;
        virtual T GetArea() const;
        virtual T GetPerimeter() const;
        virtual void Clear();
        virtual void AddPoint(const point& p);
        virtual const PointList& SetContour(const PointList& points);
        virtual void ClearContour();
        virtual void AddHole(const PointList& hole);
        virtual void ClearHoles();
        virtual const std::vector<TRIANGLE<T>>& GetTriangles();
        // A point inside a random triangle: every triangle is equally likely, whatever its size.
        // (0, 0) without triangles.
        virtual point GetRandomPoint() const;
        // On the bounding rectangle of the contour.
        virtual point GetPoint(const point& uv) const;
        virtual point GetUV(const point& p) const;
        // Always 9 (outside): polygons do not classify.
        virtual int Classify(const point& p, T tolerance, T second) const;

        // The contour from the text properties of the first "CONTOUR" child, one point "x y" each,
        // and a hole from each "HOLE" child. A missing "CONTOUR" leaves the contour empty.
        void Load(const XML::Node& element);

        // Makes this polygon the intersection of the contours of a and b (holes not passed;
        // this polygon's holes are cleared). Only the first piece of the result is kept, and
        // an empty result leaves this polygon's contour as it was.
        void Intersect(const POLYGON& a, const POLYGON& b);

        // The nearest edge of contour and holes (contour first, the earlier edge on a tie):
        // its ends, the parameter of the closest point and the offset from that point to p.
        // Returns the squared distance; 0 without any edge, the outputs then as passed in.
        T GetClosestEdgePoint(const point& p, point& offset, point& edgeStart, point& edgeEnd, T& t) const;

        // Scales and turns every point of contour and holes about the origin (angle in radians).
        void Transform(const point* scale, T angle);

        RECTANGLE<T> GetBoundingRect() const;
    };

    extern template class POLYGON<float>;
}
