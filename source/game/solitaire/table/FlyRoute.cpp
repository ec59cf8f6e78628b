/*
 * Turns a share of a flight along a shared spline into a position, rotation and scale. The
 * constructor measures the spline once and decides whether poses can be worked out directly from
 * four neighbouring points or must go through the spline's general evaluation. EndAt prepares a
 * card's own end in a small tail spline, and PoseAt then converts progress to a distance, the
 * distance to a segment parameter, and that to a pose. The route is only read after construction;
 * what differs per card lives in its End, which has to be filled by EndAt before PoseAt will use
 * it.
 */
#include "game/solitaire/table/FlyRoute.h"

#include "engine/engine/math/CurveMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Solitaire
{
    namespace
    {
        using Misc::SplineControlPoint;

        // Position and user data, interpolated as a Catmull-Rom curve.
        constexpr uint32_t kFlyChannels = 0x7007;
        // This order is the order of the values in a Pose.
        constexpr int kPoseChannels[] = {SplineControlPoint::Position, SplineControlPoint::Position + 1,
                                         SplineControlPoint::UserData, SplineControlPoint::UserData + 1};
        // IsFlyPoint requires these four bits and ignores further ones, so a mask covering more
        // channels still qualifies.
        constexpr uint32_t kPoseMask =
            (1u << kPoseChannels[0]) | (1u << kPoseChannels[1]) | (1u << kPoseChannels[2]) | (1u << kPoseChannels[3]);

        void MakeFlyEntries(SplineControlPoint& point)
        {
            // The first entry carries the whole interpolation; the others are cleared because a
            // copied point may bring routines of its own, and IsFlyPoint rejects a point with a
            // second one.
            point.routines[0] = &Misc::Spline<float>::InterpolCatmull;
            point.masks[0] = kFlyChannels;
            for (int entry = 1; entry < SplineControlPoint::EntryCount; ++entry)
                point.routines[entry] = nullptr;
        }

        // Its pose channels come from the Catmull-Rom routine alone.
        bool IsFlyPoint(const SplineControlPoint& point)
        {
            return point.routines[0] == &Misc::Spline<float>::InterpolCatmull &&
                   (point.masks[0] & kPoseMask) == kPoseMask && point.routines[1] == nullptr;
        }

        bool AreFlyPoints(const std::vector<SplineControlPoint>& points)
        {
            // An empty list passes, which lets a single-point spline without virtual points
            // qualify.
            return std::all_of(points.begin(), points.end(), IsFlyPoint);
        }

        // A segment's length as the spline measures it: the straight distance between its points.
        float Chord(const SplineControlPoint& a, const SplineControlPoint& b)
        {
            return std::sqrt(
                (b.Get(SplineControlPoint::Position) - a.Get(SplineControlPoint::Position)).length_squared());
        }
    }

    FlyRoute::FlyRoute(std::shared_ptr<const Misc::Spline<float>> path) : spline(std::move(path))
    {
        // Chords of 3 and 5 give segments {0, 3, 5} and reach {0, 3, 8}. Both keep at least one
        // element, so reach.back() is valid even for a spline without points.
        const std::vector<SplineControlPoint>& points = spline->points;
        const size_t count = points.size();
        segments.assign(std::max<size_t>(count, 1), 0.0f);
        reach.assign(std::max<size_t>(count, 1), 0.0f);
        for (size_t k = 1; k < count; ++k)
        {
            segments[k] = Chord(points[k - 1], points[k]);
            reach[k] = reach[k - 1] + segments[k];
        }
        // A spline whose virtual points were not built, or whose own measure came out otherwise,
        // is evaluated as the spline evaluates it.
        const bool built = count < 2 || (spline->before.size() == 2 && spline->after.size() == 2);
        // The exact float comparison is deliberate: with the same chords summed in the same order
        // the totals agree to the last bit, and any difference sends the route to the general
        // evaluation.
        lean = count > 0 && !spline->loop && built && reach.back() == spline->length && AreFlyPoints(points) &&
               AreFlyPoints(spline->before) && AreFlyPoints(spline->after);
    }

    SplineControlPoint FlyRoute::FlyPoint(float x, float y, float rotation, float scale)
    {
        SplineControlPoint point;
        point.channels[SplineControlPoint::Position] = x;
        point.channels[SplineControlPoint::Position + 1] = y;
        point.channels[SplineControlPoint::UserData] = rotation;
        point.channels[SplineControlPoint::UserData + 1] = scale;
        MakeFlyEntries(point);
        return point;
    }

    void FlyRoute::EndAt(End& end, const cml::vector2f& target) const
    {
        const std::vector<SplineControlPoint>& points = spline->points;
        // Starting from a copy of the last point carries its rotation and scale over to the end.
        SplineControlPoint last = points.empty() ? SplineControlPoint() : points.back();
        last.channels[SplineControlPoint::Position] = target[0];
        last.channels[SplineControlPoint::Position + 1] = target[1];
        MakeFlyEntries(last);
        end.tail.points.clear();
        // A lean route needs only its last point here, since paramAt and pointAt take the rest
        // from the shared spline. Otherwise PoseAt evaluates the tail by itself, so it must hold
        // the whole route.
        if (lean)
            end.tail.points.push_back(points.back());
        else
            end.tail.points = points;
        end.tail.points.push_back(last);
        // Must follow the last change to the points, because the length read below comes from it.
        end.tail.Update();
        // The tail's length is its one segment's, added last as the whole spline would add it.
        end.length = lean ? reach.back() + end.tail.length : end.tail.length;
        end.set = true;
    }

    // Finds the first segment whose end lies at or beyond the distance and returns its start index
    // plus the share covered. With chords 3 and 5, distance 5 falls into segment 2 and gives 1 +
    // (5 - 3) / 5 = 1.4.
    float FlyRoute::paramAt(const End& end, float distance) const
    {
        const int count = static_cast<int>(spline->points.size()) + (end.set ? 1 : 0);
        const float length = end.set ? end.length : spline->length;
        const float along = std::clamp(distance, 0.0f, length);
        const int last = count - 1;
        for (int k = 1; k <= last; ++k)
        {
            // The segment to a card's own end is missing from the kept arrays, so its measures
            // come from the tail.
            const bool own = end.set && k == last;
            const float reached = own ? end.length : reach[static_cast<size_t>(k)];
            if (along <= reached)
            {
                const float segment = own ? end.tail.length : segments[static_cast<size_t>(k)];
                // Points lying on each other make a segment of length 0; it counts as not yet
                // entered instead of dividing by zero.
                return static_cast<float>(k - 1) +
                       (segment == 0.0f ? 0.0f : (along - reach[static_cast<size_t>(k - 1)]) / segment);
            }
        }
        // A route of one point and no end has no segment and stays at parameter 0.
        return static_cast<float>(std::max(last, 0));
    }

    const SplineControlPoint& FlyRoute::pointAt(const End& end, int index) const
    {
        const int count = static_cast<int>(spline->points.size());
        if (!end.set)
            return *spline->GetControlPoint(index);
        // The end and the virtual points behind it are the tail's; a route of one point has
        // the tail's virtual points ahead of it as well.
        if (index >= count)
            return *end.tail.GetControlPoint(index - count + 1);
        if (index < 0 && count < 2)
            return *end.tail.GetControlPoint(index);
        return *spline->GetControlPoint(index);
    }

    FlyRoute::Pose FlyRoute::PoseAt(const End& end, float progress) const
    {
        Pose pose{};
        // Here the tail, when set, is the complete route, so its own length is the one to scale.
        if (!lean)
        {
            const Misc::Spline<float>& path = end.set ? end.tail : *spline;
            SplineControlPoint point;
            path.GetPoint(path.GetParam(path.length * progress), point);
            for (size_t c = 0; c < pose.size(); ++c)
                pose[c] = point.channels[kPoseChannels[c]];
            return pose;
        }
        const float param = paramAt(end, (end.set ? end.length : spline->length) * progress);
        const int i = Engine::CurveMath::SegmentIndex(param);
        const float f = param - static_cast<float>(i);
        // The curve between p1 and p2 also needs a neighbour on either side, so i - 1 may fall
        // before the first point and i + 2 past the last, where virtual points answer. For
        // parameter 1.4 with i = 1, f is 0.4 and points 0 to 3 are read.
        const SplineControlPoint& p0 = pointAt(end, i - 1);
        const SplineControlPoint& p1 = pointAt(end, i);
        const SplineControlPoint& p2 = pointAt(end, i + 1);
        const SplineControlPoint& p3 = pointAt(end, i + 2);
        for (size_t c = 0; c < pose.size(); ++c)
        {
            const int channel = kPoseChannels[c];
            pose[c] = Engine::CurveMath::CatmullRom(p0.channels[channel], p1.channels[channel], p2.channels[channel],
                                                    p3.channels[channel], f);
        }
        return pose;
    }
}
