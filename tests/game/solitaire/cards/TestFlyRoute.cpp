#include "game/solitaire/table/FlyRoute.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    using FlyRouteTestPoints = std::vector<std::array<float, 4>>;

    std::shared_ptr<Misc::Spline<float>> FlyRouteTestSpline(const FlyRouteTestPoints& points)
    {
        auto spline = std::make_shared<Misc::Spline<float>>();
        for (const auto& p : points)
            spline->points.push_back(Solitaire::FlyRoute::FlyPoint(p[0], p[1], p[2], p[3]));
        spline->Update();
        return spline;
    }

    // A card's flight as a spline of its own: the path's points with the card's end appended,
    // at the share of its length.
    Solitaire::FlyRoute::Pose FlyRouteTestWholePose(const Misc::Spline<float>& path, const cml::vector2f* end,
                                                    float progress)
    {
        Misc::Spline<float> whole = path;
        if (end)
        {
            Misc::SplineControlPoint last = whole.points.empty() ? Misc::SplineControlPoint() : whole.points.back();
            const Misc::SplineControlPoint fly = Solitaire::FlyRoute::FlyPoint(0.0f, 0.0f, 0.0f, 0.0f);
            last.channels[Misc::SplineControlPoint::Position] = (*end)[0];
            last.channels[Misc::SplineControlPoint::Position + 1] = (*end)[1];
            std::copy(std::begin(fly.routines), std::end(fly.routines), std::begin(last.routines));
            std::copy(std::begin(fly.masks), std::end(fly.masks), std::begin(last.masks));
            whole.points.push_back(last);
        }
        whole.Update();
        Misc::SplineControlPoint point;
        whole.GetPoint(whole.GetParam(whole.length * progress), point);
        return {
            point.channels[Misc::SplineControlPoint::Position], point.channels[Misc::SplineControlPoint::Position + 1],
            point.channels[Misc::SplineControlPoint::UserData], point.channels[Misc::SplineControlPoint::UserData + 1]};
    }

    void ExpectSamePose(const Solitaire::FlyRoute::Pose& expected, const Solitaire::FlyRoute::Pose& actual,
                        const std::string& where)
    {
        for (size_t c = 0; c < expected.size(); ++c)
            EXPECT_EQ(std::bit_cast<uint32_t>(expected[c]), std::bit_cast<uint32_t>(actual[c]))
                << where << ", channel " << c << ": " << expected[c] << " against " << actual[c];
    }
}

// Cards share the path's spline and keep only its last point with their end: every pose along
// the flight is the one the path with the end appended gives, to the bit, on paths of one to
// eight points, with segments of no length, ends on the last point and progress outside [0, 1].
TEST(FlyRoute, APoseIsThePoseOfThePathWithTheEndAppendedToTheBit)
{
    const std::vector<FlyRouteTestPoints> paths = {
        {{10.0f, 20.0f, 0.0f, 1.0f}},
        {{0.0f, 0.0f, 0.0f, 1.0f}, {100.0f, -500.0f, 90.0f, 2.0f}},
        {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 45.0f, 1.0f}, {-30.0f, 70.5f, 180.0f, 0.5f}},
        {{1.5f, 2.0f, 0.0f, 1.0f},
         {40.0f, 70.0f, 45.0f, 1.0f},
         {80.0f, 140.0f, 90.0f, 1.0f},
         {120.0f, 0.0f, 135.0f, 1.0f},
         {160.0f, 70.0f, 180.0f, 1.0f},
         {200.0f, 140.0f, 225.0f, 1.0f},
         {240.0f, 0.0f, 270.0f, 1.0f},
         {280.3f, 70.1f, 315.0f, 1.0f}},
    };
    const std::vector<cml::vector2f> ends = {{300.0f, 0.0f}, {-17.25f, 1e4f}, {280.3f, 70.1f}, {10.0f, 20.0f}};
    std::vector<float> progresses = {-0.5f, 0.0f, 1e-6f, 1.0f, 1.25f, std::numeric_limits<float>::quiet_NaN()};
    for (int step = 1; step < 200; ++step)
        progresses.push_back(static_cast<float>(step) / 199.0f * 0.999f);

    for (const FlyRouteTestPoints& points : paths)
    {
        const auto spline = FlyRouteTestSpline(points);
        const Solitaire::FlyRoute route(spline);
        const Solitaire::FlyRoute::End none;
        for (const float progress : progresses)
            ExpectSamePose(FlyRouteTestWholePose(*spline, nullptr, progress), route.PoseAt(none, progress),
                           std::to_string(points.size()) + " points, no end, at " + std::to_string(progress));
        for (const cml::vector2f& target : ends)
        {
            Solitaire::FlyRoute::End end;
            route.EndAt(end, target);
            for (const float progress : progresses)
                ExpectSamePose(FlyRouteTestWholePose(*spline, &target, progress), route.PoseAt(end, progress),
                               std::to_string(points.size()) + " points, end " + std::to_string(target[0]) + ", at " +
                                   std::to_string(progress));
        }
    }
}

// A path of other points than fly points (here linear ones) is evaluated as its spline says,
// the end appended all the same.
TEST(FlyRoute, APathOfOtherPointsIsEvaluatedAsItsSplineSays)
{
    auto spline = std::make_shared<Misc::Spline<float>>();
    spline->points.resize(3);
    spline->points[1].channels[Misc::SplineControlPoint::Position] = 100.0f;
    spline->points[2].channels[Misc::SplineControlPoint::Position + 1] = 50.0f;
    spline->Update();
    const Solitaire::FlyRoute route(spline);
    Solitaire::FlyRoute::End end;
    const cml::vector2f target(-40.0f, 10.0f);
    route.EndAt(end, target);
    for (const float progress : {0.0f, 0.3f, 0.7f, 1.0f})
        ExpectSamePose(FlyRouteTestWholePose(*spline, &target, progress), route.PoseAt(end, progress),
                       "linear points at " + std::to_string(progress));
    EXPECT_FLOAT_EQ(route.PoseAt(end, 1.0f)[0], -40.0f);
}
