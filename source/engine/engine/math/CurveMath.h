#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Arithmetic shared by the engine's control-point curves (response curves, key-framed curves,
// splines).
namespace Engine::CurveMath
{
    // The uniform Catmull-Rom spline through p1 (f = 0) and p2 (f = 1), p0 and p3 being the
    // neighbours that give the tangents.
    template <typename V, typename F>
    V CatmullRom(const V& p0, const V& p1, const V& p2, const V& p3, const F& f)
    {
        const F f2 = f * f;
        const F f3 = f2 * f;
        return F(0.5) * (F(2) * p1 + (p2 - p0) * f + (F(2) * p0 - F(5) * p1 + F(4) * p2 - p3) * f2 +
                         (F(3) * p1 - p0 - F(3) * p2 + p3) * f3);
    }

    // The index of the point a segment parameter starts at: truncated toward zero. Parameters
    // beyond any index a curve can have are held where the conversion stays defined; they
    // name the outermost virtual points all the same.
    template <typename F>
    int SegmentIndex(const F& param)
    {
        constexpr F limit = F(1 << 30);
        if (!(param == param))
            return 0;
        return static_cast<int>(std::clamp(param, -limit, limit));
    }

    // Brings a distance on a closed path of the given length into [0, length], as adding or
    // subtracting the length until it fits would, but in one step: a huge distance must not
    // take forever, and a path of no length has only the position 0.
    template <typename F>
    F WrapDistance(const F& distance, const F& length)
    {
        if (!(length > F(0)) || !std::isfinite(distance))
            return F(0);
        if (distance >= F(0) && distance <= length)
            return distance;
        F wrapped = std::fmod(distance, length);
        if (wrapped < F(0))
            wrapped += length;
        else if (wrapped == F(0) && distance > F(0))
            wrapped = length; // subtracting stops at the length itself
        return std::min(wrapped, length);
    }
}

namespace Engine::CurveMath
{
    // A point of the extended sequence of a curve: the virtual points ahead of the first point
    // at negative indices, the points themselves, then the virtual points behind the last one;
    // indices beyond either end give the outermost virtual point. One point answers every
    // index. Without virtual points (before they were built) an index outside the points has
    // no point.
    template <typename P>
    const P* ExtendedPoint(const std::vector<P>& points, const std::vector<P>& before, const std::vector<P>& after,
                           int index)
    {
        const int count = static_cast<int>(points.size());
        if (count == 0)
            return nullptr;
        if (count == 1)
            return &points[0];
        if (index >= 0 && index < count)
            return &points[index];
        if (index < 0)
        {
            const int n = static_cast<int>(before.size());
            return n == 0 ? nullptr : &before[std::max(index + n, 0)];
        }
        const int n = static_cast<int>(after.size());
        return n == 0 ? nullptr : &after[std::min(index - count, n - 1)];
    }
}

namespace Engine::CurveMath
{
    // The segment parameter at a distance already brought into range: segments k = 1 ...
    // segments have the lengths segmentLength(k); the first one that reaches the distance gives
    // (k - 1) plus the fraction within it (none for a segment of no length). Fallback when
    // none does.
    template <typename F, typename SegmentLength>
    F ParamAtDistance(const F& distance, int segments, const SegmentLength& segmentLength, const F& fallback)
    {
        F covered = F(0);
        for (int k = 1; k <= segments; ++k)
        {
            const F length = segmentLength(k);
            if (distance <= covered + length)
                return F(k - 1) + (length == F(0) ? F(0) : (distance - covered) / length);
            covered += length;
        }
        return fallback;
    }
}
