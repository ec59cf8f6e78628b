#pragma once

#include "engine/engine/math/Spline.h"
#include "engine/engine/math/Vector.h"

#include <array>
#include <memory>
#include <vector>

namespace Solitaire
{
    // A spline that many cards fly at once, each possibly to an end of its own. Appending a
    // card's end to the points changes only the curve's last two segments, so the cards share
    // the spline and each keeps the path's last point with its end (two points and the
    // virtual ones behind them). The distances along the path are kept, so a frame measures
    // nothing again.
    class FlyRoute
    {
    public:
        // A card's own end of the route.
        struct End
        {
            // The route's last point and the end; on a route of other kinds than fly points,
            // the whole route with the end appended.
            Misc::Spline<float> tail;
            // The whole flight's length.
            float length = 0.0f;
            bool set = false;
        };

        // Position, rotation (first user channel) and scale (second) along the route.
        using Pose = std::array<float, 4>;

        // The spline as its Update left it; its points must not change afterwards.
        explicit FlyRoute(std::shared_ptr<const Misc::Spline<float>> spline);

        // A point at a screen position on the table with a rotation and a scale, interpolated
        // as a Catmull-Rom curve.
        static Misc::SplineControlPoint FlyPoint(float x, float y, float rotation, float scale);

        const Misc::Spline<float>& GetSpline() const { return *spline; }
        // The end at target, with the rotation and scale of the route's last point.
        void EndAt(End& end, const cml::vector2f& target) const;
        // Where a flight along the route stands at progress (0 at the start, 1 at its end): the
        // route's own end, or end when that is set. The same values the route's spline with the
        // end appended gives at that share of its length.
        Pose PoseAt(const End& end, float progress) const;

    private:
        // The segment parameter of a distance along the route ended at end.
        float paramAt(const End& end, float distance) const;
        const Misc::SplineControlPoint& pointAt(const End& end, int index) const;

        std::shared_ptr<const Misc::Spline<float>> spline;
        // The length of each segment (from 1) and the length up to its end (from 0), summed in
        // the order the spline sums them.
        std::vector<float> segments;
        std::vector<float> reach;
        // Every point is a fly point and the kept lengths add up to the spline's own: the pose
        // is taken from the four points around it, without the spline's general evaluation.
        bool lean = false;
    };
}
