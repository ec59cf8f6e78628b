/*
 * Answers geometric queries about a contour with holes, edits it, loads it from XML and intersects
 * it through Clipper. Containment, area, random points and the mapping between points and UV all
 * go through WithTriangulation, which passes triangles and bounds to a small lambda. Perimeter,
 * closest edge and bounding rectangle read the stored points directly and need no triangulation.
 * The methods that change points set dirty, which is what marks the cached triangles and bounds as
 * stale. Code that writes to the public contour itself has to set dirty too, or later queries
 * answer for the old shape.
 */
#include "engine/engine/math/Polygon.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <polyclipping/clipper.hpp>

#include "engine/engine/math/ContourTriangulation.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/engine/math/VectorMath.h"
#include "engine/engine/xml/XMLNode.h"

namespace Engine
{
    namespace
    {
        using vec2 = cml::vector2f;

        // The bounding rectangle of a point list; all zero for an empty list.
        RECTANGLE<float> Bounds(const std::vector<vec2>& points)
        {
            RECTANGLE<float> r;
            if (points.empty())
                return r;
            // Starts from the first point rather than from zeros; otherwise a contour spanning (5,
            // 5) to (9, 9) would get bounds reaching back to the origin.
            r = RECTANGLE<float>(points[0][0], points[0][1], points[0][0], points[0][1]);
            for (const vec2& p : points)
            {
                r.left = std::min(r.left, p[0]);
                r.top = std::min(r.top, p[1]);
                r.right = std::max(r.right, p[0]);
                r.bottom = std::max(r.bottom, p[1]);
            }
            return r;
        }

        // Replaces both outputs. The bounds are set before the size check, so a contour of one or
        // two points has bounds but no triangles.
        void Triangulate(const std::vector<vec2>& contour, std::vector<TRIANGLE<float>>& triangles,
                         RECTANGLE<float>& bounds)
        {
            triangles.clear();
            bounds = Bounds(contour);
            if (contour.size() < 3)
                return;
            try
            {
                const std::vector<vec2> corners = TriangulateContour(contour);
                triangles.reserve(corners.size() / 3);
                // The corners come in threes, and the i + 2 test drops an incomplete group at the
                // end: seven corners give the triangles starting at 0 and 3, and the seventh is
                // ignored.
                for (std::size_t i = 0; i + 2 < corners.size(); i += 3)
                    triangles.emplace_back(corners[i], corners[i + 1], corners[i + 2]);
            }
            catch (...)
            {
                // A contour the triangulation cannot take has no inside.
                triangles.clear();
            }
        }

        // Answers from the cached triangulation when it is current, else from a temporary one.
        template <typename F>
        auto WithTriangulation(const POLYGON<float>& polygon, F&& answer)
        {
            // The lambda must return a value, not a reference into its arguments: on the path
            // below, the triangles and bounds are locals that die with this call.
            if (!polygon.dirty)
                return answer(polygon.triangles, polygon.bounds);
            std::vector<TRIANGLE<float>> triangles;
            RECTANGLE<float> bounds;
            Triangulate(polygon.contour, triangles, bounds);
            return answer(triangles, bounds);
        }

        // Clipper works on integers: thousandths, kept inside the 32-bit range the conversion
        // allows (a larger or non-finite coordinate would otherwise be undefined).
        ClipperLib::cInt ToClipper(float coordinate)
        {
            // Fractions of a thousandth are cut off toward zero by the final cast: 1.2345 becomes
            // 1234 and comes back from FromClipper as 1.234.
            const float scaled = coordinate * 1000.0f;
            // NaN has to be caught first, because it compares false with both limits below and
            // would reach the cast.
            if (std::isnan(scaled))
                return 0;
            // The limit is 2^31, which a float holds exactly; the largest int32_t, one less, has
            // no exact float. Hence the comparison with >=.
            if (scaled >= 2147483648.0f)
                return std::numeric_limits<int32_t>::max();
            if (scaled <= -2147483648.0f)
                return std::numeric_limits<int32_t>::min();
            return static_cast<int32_t>(scaled);
        }

        ClipperLib::Path ToClipper(const std::vector<vec2>& points)
        {
            ClipperLib::Path path;
            path.reserve(points.size());
            for (const vec2& p : points)
                path.emplace_back(ToClipper(p[0]), ToClipper(p[1]));
            return path;
        }

        std::vector<vec2> FromClipper(const ClipperLib::Path& path)
        {
            std::vector<vec2> points;
            points.reserve(path.size());
            for (const ClipperLib::IntPoint& p : path)
                points.emplace_back(static_cast<float>(static_cast<double>(p.X)) / 1000.0f,
                                    static_cast<float>(static_cast<double>(p.Y)) / 1000.0f);
            return points;
        }

        float SquaredDistance(const vec2& a, const vec2& b)
        {
            // The differences and squares are formed in double, so rounding to float happens once,
            // at the end.
            const double dx = static_cast<double>(a[0]) - static_cast<double>(b[0]);
            const double dy = static_cast<double>(a[1]) - static_cast<double>(b[1]);
            return static_cast<float>(dx * dx + dy * dy);
        }

        // The closest point of the edge a-b to p, and its parameter s in [0, 1].
        vec2 ClosestOnEdge(const vec2& p, const vec2& a, const vec2& b, float& s)
        {
            const vec2 d = b - a;
            // The dot product is not yet divided by the squared edge length, so its sign alone
            // tells whether p lies before a. A zero-length edge gives 0 and also ends here, with s
            // = 0. For a = (0, 0), b = (4, 0), p = (1, 3): l = 4, o = 16, s = 0.25 and the closest
            // point is (1, 0).
            const float l = cml::dot(p - a, d);
            if (l <= 0.0f)
            {
                s = 0.0f;
                return a;
            }
            const float o = cml::dot(d, d);
            if (o <= 0.0f || l / o > 1.0f)
            {
                s = 1.0f;
                return b;
            }
            s = l / o;
            return a + d * s;
        }

        // One point per text property: "x y", blanks in any number; a missing y is 0.
        std::vector<vec2> ReadPoints(const XML::Node& element)
        {
            std::vector<vec2> points;
            for (const XML::Property& property : element.GetProperties())
            {
                float xy[2];
                property.GetValueList(L' ').GetFloat2(xy, true);
                points.emplace_back(xy[0], xy[1]);
            }
            return points;
        }

        // The nearest edge so far, carried from one VisitEdges call to the next so that the holes
        // compete with the contour. The found flag lets the first edge win whatever its distance,
        // since the initial 0 would otherwise beat them all.
        struct EdgeHit
        {
            bool found = false;
            float distance = 0.0f;
        };

        // Visits the edges of a closed point list: i to (i + 1) mod n; one point is one edge of
        // zero length.
        void VisitEdges(const std::vector<vec2>& points, const vec2& p, EdgeHit& best, vec2& edgeStart, vec2& edgeEnd,
                        float& t)
        {
            for (std::size_t i = 0; i < points.size(); ++i)
            {
                const vec2& a = points[i];
                // The modulo closes the loop: with four points, index 3 is paired with index 0.
                const vec2& b = points[(i + 1) % points.size()];
                float s = 0.0f;
                const vec2 closest = ClosestOnEdge(p, a, b, s);
                const float distance = SquaredDistance(p, closest);
                // Written as a negated "less than" so that, once an edge is held, both a tie and a
                // NaN distance leave it in place.
                if (best.found && !(distance < best.distance))
                    continue;
                best.found = true;
                best.distance = distance;
                edgeStart = a;
                edgeEnd = b;
                t = s;
            }
        }
    }

    // Stops at the first triangle that holds p; a contour without triangles contains nothing.
    template <typename T>
    bool POLYGON<T>::Contains(const point& p) const
    {
        return WithTriangulation(*this, [&p](const std::vector<TRIANGLE<T>>& pieces, const RECTANGLE<T>&) {
            for (const TRIANGLE<T>& piece : pieces)
                if (piece.Contains(p))
                    return true;
            return false;
        });
    }

    template <typename T>
    T POLYGON<T>::GetArea() const
    {
        return WithTriangulation(*this, [](const std::vector<TRIANGLE<T>>& pieces, const RECTANGLE<T>&) {
            T area = T();
            for (const TRIANGLE<T>& piece : pieces)
                area += piece.GetArea();
            return area;
        });
    }

    // Works for open-looking input as well: the closing edge is always added, so the two points
    // (0, 0) and (3, 4) give 5 + 5 = 10. Holes do not count.
    template <typename T>
    T POLYGON<T>::GetPerimeter() const
    {
        if (contour.size() < 2)
            return T();
        const auto length = [](const point& a, const point& b) {
            const T dx = a[0] - b[0];
            const T dy = a[1] - b[1];
            return std::sqrt(dx * dx + dy * dy);
        };
        T perimeter = T();
        for (std::size_t i = 1; i < contour.size(); ++i)
            perimeter += length(contour[i], contour[i - 1]);
        return perimeter + length(contour.back(), contour.front());
    }

    // The cached triangles and bounds keep their old contents here; only the flag says they no
    // longer apply.
    template <typename T>
    void POLYGON<T>::Clear()
    {
        contour.clear();
        holes.clear();
        dirty = true;
    }

    template <typename T>
    void POLYGON<T>::AddPoint(const point& p)
    {
        contour.push_back(p);
        dirty = true;
    }

    // Copies the points and returns the stored list, so the reference also shows later changes to
    // the contour.
    template <typename T>
    const typename POLYGON<T>::PointList& POLYGON<T>::SetContour(const PointList& points)
    {
        contour = points;
        dirty = true;
        return contour;
    }

    template <typename T>
    void POLYGON<T>::ClearContour()
    {
        contour.clear();
        dirty = true;
    }

    template <typename T>
    void POLYGON<T>::AddHole(const PointList& hole)
    {
        holes.push_back(hole);
        dirty = true;
    }

    template <typename T>
    void POLYGON<T>::ClearHoles()
    {
        holes.clear();
        dirty = true;
    }

    template <typename T>
    const std::vector<TRIANGLE<T>>& POLYGON<T>::GetTriangles()
    {
        if (dirty)
        {
            // A contour that fails to triangulate leaves an empty list and still counts as
            // current, so it is not tried again until something sets dirty. The returned reference
            // is to the cache itself, whose contents the next rebuild replaces.
            Triangulate(contour, triangles, bounds);
            dirty = false;
        }
        return triangles;
    }

    template <typename T>
    typename POLYGON<T>::point POLYGON<T>::GetRandomPoint() const
    {
        return WithTriangulation(*this, [](const std::vector<TRIANGLE<T>>& pieces, const RECTANGLE<T>&) {
            if (pieces.empty())
                return point();
            MyMath::Randomizer& random = MyMath::RandomizerKISS::GetInstance();
            const uint32_t count = static_cast<uint32_t>(pieces.size());
            const uint32_t index = random.GetUInt(0u, count);
            // Keeps the index valid even if the generator returns its upper bound.
            const TRIANGLE<T>& piece = pieces[index < count ? index : count - 1];
            const T u = random.GetFloat(T(0), T(1));
            // v is drawn from what u leaves, so u + v stays within 1 and the point within the
            // triangle: u = 0.75 leaves at most 0.25 for v.
            const T v = random.GetFloat(T(0), T(1) - u);
            return piece.P0 + (piece.P2 - piece.P0) * u + (piece.P1 - piece.P0) * v;
        });
    }

    template <typename T>
    typename POLYGON<T>::point POLYGON<T>::GetPoint(const point& uv) const
    {
        // Needs only the bounds, so it also works for a contour too short to have triangles.
        return WithTriangulation(
            *this, [&uv](const std::vector<TRIANGLE<T>>&, const RECTANGLE<T>& r) { return r.GetPoint(uv); });
    }

    template <typename T>
    typename POLYGON<T>::point POLYGON<T>::GetUV(const point& p) const
    {
        return WithTriangulation(*this,
                                 [&p](const std::vector<TRIANGLE<T>>&, const RECTANGLE<T>& r) { return r.GetUV(p); });
    }

    template <typename T>
    int POLYGON<T>::Classify(const point&, T, T) const
    {
        return 9;
    }

    template <typename T>
    void POLYGON<T>::Load(const XML::Node& element)
    {
        contour.clear();
        holes.clear();
        if (const XML::Node* outline = element.GetChild(L"CONTOUR", 0, false))
            contour = ReadPoints(*outline);
        const unsigned holeCount = element.GetChildCount(L"HOLE", false);
        for (unsigned i = 0; i < holeCount; ++i)
            if (const XML::Node* hole = element.GetChild(L"HOLE", static_cast<int>(i), false))
                holes.push_back(ReadPoints(*hole));
        dirty = true;
    }

    // Both contours are converted to Clipper paths and the result is collected in a local before
    // this polygon changes, so a or b may be this polygon. The even-odd rule treats areas a
    // contour covers twice as outside. Resulting points lie on the grid of thousandths.
    template <typename T>
    void POLYGON<T>::Intersect(const POLYGON& a, const POLYGON& b)
    {
        ClipperLib::Paths result;
        try
        {
            ClipperLib::Clipper clipper;
            clipper.AddPath(ToClipper(a.contour), ClipperLib::ptSubject, true);
            clipper.AddPath(ToClipper(b.contour), ClipperLib::ptClip, true);
            clipper.Execute(ClipperLib::ctIntersection, result, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        }
        catch (const ClipperLib::clipperException&)
        {
            // A Clipper failure is handled as an empty intersection: the holes are still cleared
            // and the contour stays.
            result.clear();
        }
        ClearHoles();
        if (!result.empty())
            SetContour(FromClipper(result.front()));
    }

    template <typename T>
    T POLYGON<T>::GetClosestEdgePoint(const point& p, point& offset, point& edgeStart, point& edgeEnd, T& t) const
    {
        EdgeHit best;
        VisitEdges(contour, p, best, edgeStart, edgeEnd, t);
        for (const PointList& hole : holes)
            VisitEdges(hole, p, best, edgeStart, edgeEnd, t);
        // offset is written even when there are no edges; it is then computed from the caller's
        // own edgeStart, edgeEnd and t, so these need values before the call.
        offset = p - (edgeStart + (edgeEnd - edgeStart) * t);
        return best.distance;
    }

    template <typename T>
    void POLYGON<T>::Transform(const point* scale, T angle)
    {
        MyMath::Matrix33 m;
        MyMath::BuildTransform(m, scale, nullptr, angle, nullptr);
        for (point& p : contour)
            p = MyMath::TransformPoint(m, p);
        for (PointList& hole : holes)
            for (point& p : hole)
                p = MyMath::TransformPoint(m, p);
        // The cached triangles were not moved with the points and have to be rebuilt.
        dirty = true;
    }

    template <typename T>
    RECTANGLE<T> POLYGON<T>::GetBoundingRect() const
    {
        // Computed afresh from the contour instead of read from the cached bounds, so it is right
        // on a dirty polygon without triangulating it.
        return Bounds(contour);
    }

    // Pairs with the extern template in the header: other units link to this instantiation.
    // WithTriangulation accepts only POLYGON<float>, so another T needs more than a line here.
    template class POLYGON<float>;
}
