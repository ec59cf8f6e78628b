/*
 * Checks Misc::Spline, a path through control points with position, direction, normal, binormal
 * and user data, read from XML or built in code. GetParam turns a distance into a parameter,
 * segment index plus fraction, and GetPoint runs the entries of that segment's start point; each
 * entry pairs a routine with a mask of the channels it writes. Update derives the length, the
 * virtual points beyond the ends and the frames, so it has to follow a change of points; loading
 * leaves all that ready. The small helpers at the top build the XML trees.
 */
#include "engine/engine/math/Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/enums/CurveEnums.h"

using Engine::XML::Attribute;
using Engine::XML::Node;
using Misc::SplineChannel;
using Misc::SplineControlPoint;

namespace
{
    using Spline = Misc::Spline<float>;
    using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

    // Children are taken by value and moved into the node, so a caller can list them in place.
    Node Element(const std::wstring& name, const Attributes& attributes, std::vector<Node> children = {})
    {
        Node node(name);
        for (const auto& [key, value] : attributes)
            node.AddAttribute(Attribute(key, value));
        for (Node& child : children)
            node.AddChild(std::move(child));
        return node;
    }

    Node Entry(const Attributes& attributes)
    {
        return Element(L"INTERPOL_TYPE", attributes);
    }

    // A position without entries leaves the point with the default interpolation.
    Node Point(const std::wstring& position, std::vector<Node> entries = {})
    {
        return Element(L"CONTROLPOINT", {{L"POSITION", position}}, std::move(entries));
    }

    // Goes through the constructor that takes a node, so no separate Update is needed in the
    // tests.
    Spline Loaded(std::vector<Node> children, const Attributes& attributes = {})
    {
        return Spline(Element(L"SPLINE", attributes, std::move(children)));
    }

    // The corner path (0, 0, 0), (10, 0, 0), (10, 10, 0).
    Spline Corner(bool loop = false)
    {
        return Loaded({Point(L"0 0 0"), Point(L"10 0 0"), Point(L"10 10 0")}, {{L"LOOP", loop ? L"1" : L"0"}});
    }

    // Takes a parameter, not a distance; callers that have a distance convert it with GetParam
    // first.
    cml::vector3f PositionAt(const Spline& spline, float param)
    {
        SplineControlPoint point;
        return spline.GetPoint(param, point).Get(SplineControlPoint::Position);
    }

    void ExpectSplineNear(const cml::vector3f& expected, const cml::vector3f& actual, float tolerance = 1e-5f)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(expected[i], actual[i], tolerance) << "component " << i;
    }
}

TEST(SplineChannel, FlagsAsText)
{
    // The text names the single components and then the group they complete, with a blank after
    // each name.
    EXPECT_EQ(L"POSITION_X POSITION_Y POSITION_Z POSITION ", SplineChannel::FlagsToString(SplineChannel::POSITION));
    EXPECT_EQ(L"", SplineChannel::FlagsToString(SplineChannel::Enumeration(0)));
    // A leading ! removes bits: POSITION is 1 + 2 + 4 = 7, and without the 4 of POSITION_Z 3
    // remains.
    EXPECT_EQ(3, SplineChannel::FlagsFromString(L"POSITION !POSITION_Z"));
    // Five groups of three components fill the lower 15 bits, 0x7FFF; repeated blanks are skipped.
    EXPECT_EQ(0x7FFF, SplineChannel::FlagsFromString(L" POSITION  DIRECTION NORMAL BINORMAL USERDATA "));
    // A declared number is taken as it stands.
    EXPECT_EQ(4096 | 1, SplineChannel::FlagsFromString(L"4096 POSITION_X"));
    const auto all = SplineChannel::Enumeration(0x7FFF);
    // The redundant group names in the text do no harm when read back, since setting a bit twice
    // changes nothing.
    EXPECT_EQ(all, SplineChannel::FlagsFromString(SplineChannel::FlagsToString(all)));
}

TEST(SplineControlPoint, NewPointHasAFrameAndOneLinearEntry)
{
    const SplineControlPoint point;
    EXPECT_EQ(cml::vector3f(0.0f, 0.0f, 0.0f), point.Get(SplineControlPoint::Position));
    EXPECT_EQ(cml::vector3f(0.0f, 0.0f, 1.0f), point.Get(SplineControlPoint::Direction));
    EXPECT_EQ(cml::vector3f(0.0f, 1.0f, 0.0f), point.Get(SplineControlPoint::Normal));
    EXPECT_EQ(cml::vector3f(1.0f, 0.0f, 0.0f), point.Get(SplineControlPoint::Binormal));
    // The one entry covers all 15 channels, so a point without a description of its own is blended
    // linearly throughout. The null routines mark unused slots.
    EXPECT_EQ(&Spline::InterpolLinear, point.routines[0]);
    EXPECT_EQ(0x7FFFu, point.masks[0]);
    for (int i = 1; i < SplineControlPoint::EntryCount; ++i)
        EXPECT_EQ(nullptr, point.routines[i]) << i;
}

TEST(Spline, OpenPathByDistance)
{
    const Spline spline = Corner();
    EXPECT_EQ(20.0f, spline.length);
    // Distance 15 is the whole first segment plus 5 of 10 in the second, hence 1.5. Distances
    // outside 0..20 are held to the ends, parameters 0 and 2.
    EXPECT_FLOAT_EQ(1.5f, spline.GetParam(15.0f));
    EXPECT_EQ(0.0f, spline.GetParam(-5.0f));
    EXPECT_EQ(2.0f, spline.GetParam(25.0f));
    EXPECT_FLOAT_EQ(0.25f, spline.GetParam(2.5f));
    ExpectSplineNear(cml::vector3f(10.0f, 5.0f, 0.0f), PositionAt(spline, spline.GetParam(15.0f)));
}

TEST(Spline, LoopedPathWrapsTheDistance)
{
    const Spline spline = Corner(true);
    // The loop adds a closing segment from (10, 10) back to (0, 0), sqrt(200) or about 14.14 long.
    const float length = 20.0f + std::sqrt(200.0f);
    EXPECT_FLOAT_EQ(length, spline.length);
    // One lap more gives the same place, and a negative distance counts back from the end of the
    // lap.
    EXPECT_NEAR(spline.GetParam(5.0f), spline.GetParam(length + 5.0f), 1e-5f);
    EXPECT_NEAR(spline.GetParam(length - 5.0f), spline.GetParam(-5.0f), 1e-5f);
    // Three laps lie near 109, where floats are coarser, so the tolerance is wider.
    EXPECT_NEAR(spline.GetParam(7.0f), spline.GetParam(7.0f + 3.0f * length), 1e-4f);
    // On the closing segment, halfway back to the start.
    EXPECT_FLOAT_EQ(2.5f, spline.GetParam(20.0f + std::sqrt(200.0f) / 2.0f));
    ExpectSplineNear(cml::vector3f(5.0f, 5.0f, 0.0f), PositionAt(spline, 2.5f));
    // Far out it still comes back at once.
    const float far = spline.GetParam(3.0e30f);
    EXPECT_TRUE(far >= 0.0f && far <= 3.0f);
}

TEST(Spline, LoopedPathWithoutLengthAnswersTheStart)
{
    // With the length 0 there is no lap to take a remainder by, so the start, parameter 0, is the
    // answer for each distance.
    const Spline same = Loaded({Point(L"4 4 0"), Point(L"4 4 0")}, {{L"LOOP", L"1"}});
    const Spline single = Loaded({Point(L"4 4 0")}, {{L"LOOP", L"1"}});
    const Spline empty = Loaded({}, {{L"LOOP", L"1"}});
    for (const Spline* spline : {&same, &single, &empty})
    {
        EXPECT_EQ(0.0f, spline->length);
        for (const float distance : {5.0f, -5.0f, 0.0f})
            EXPECT_EQ(0.0f, spline->GetParam(distance)) << distance;
    }
    ExpectSplineNear(cml::vector3f(4.0f, 4.0f, 0.0f), PositionAt(single, 0.0f));
    // An empty spline gives a new control point.
    SplineControlPoint point;
    // The changed channel shows that GetPoint resets the caller's point instead of leaving it as
    // it was.
    point.channels[0] = 9.0f;
    EXPECT_EQ(SplineControlPoint(), empty.GetPoint(0.5f, point));
}

TEST(Spline, VirtualPointsOfAnOpenPath)
{
    const Spline spline = Corner();
    ASSERT_EQ(2u, spline.before.size());
    ASSERT_EQ(2u, spline.after.size());
    struct Case
    {
        int index;
        cml::vector3f position;
    };
    // The end segments continue in a straight line: (0, 0) steps back by 10 in x, (10, 10) goes on
    // by 10 in y. Two points exist on each side, so -7 answers like -2 and 12 like 4.
    const Case cases[] = {
        {-1, {-10.0f, 0.0f, 0.0f}}, {-2, {-20.0f, 0.0f, 0.0f}}, {-7, {-20.0f, 0.0f, 0.0f}},
        {1, {10.0f, 0.0f, 0.0f}},   {3, {10.0f, 20.0f, 0.0f}},  {12, {10.0f, 30.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const SplineControlPoint* point = spline.GetControlPoint(c.index);
        ASSERT_NE(nullptr, point) << c.index;
        EXPECT_EQ(c.position, point->Get(SplineControlPoint::Position)) << c.index;
    }
    // Looped: the neighbours wrap around.
    const Spline looped = Corner(true);
    // A loop keeps copies of real points instead: -1 is point 2, -2 is point 1, and behind the end
    // 3 is point 0 and 5 is point 2.
    ASSERT_EQ(3u, looped.before.size());
    EXPECT_EQ(cml::vector3f(10.0f, 10.0f, 0.0f), looped.GetControlPoint(-1)->Get(SplineControlPoint::Position));
    EXPECT_EQ(cml::vector3f(10.0f, 0.0f, 0.0f), looped.GetControlPoint(-2)->Get(SplineControlPoint::Position));
    EXPECT_EQ(cml::vector3f(0.0f, 0.0f, 0.0f), looped.GetControlPoint(3)->Get(SplineControlPoint::Position));
    EXPECT_EQ(cml::vector3f(10.0f, 10.0f, 0.0f), looped.GetControlPoint(5)->Get(SplineControlPoint::Position));
}

TEST(Spline, DirectionsAndFramesFollowThePath)
{
    const Spline spline = Corner();
    // The direction is the difference to the next point, not a unit vector: (10, 0, 0) - (0, 0,
    // 0).
    EXPECT_EQ(cml::vector3f(10.0f, 0.0f, 0.0f), spline.points[0].Get(SplineControlPoint::Direction));
    EXPECT_EQ(cml::vector3f(0.0f, 10.0f, 0.0f), spline.points[1].Get(SplineControlPoint::Direction));
    // The last point heads for the first virtual point behind it.
    EXPECT_EQ(cml::vector3f(0.0f, 10.0f, 0.0f), spline.points[2].Get(SplineControlPoint::Direction));
    // before[1] is the point with index -2; its neighbour towards the path is index -1, which
    // gives (-10) - (-20) = 10 in x.
    EXPECT_EQ(cml::vector3f(10.0f, 0.0f, 0.0f), spline.before[1].Get(SplineControlPoint::Direction));
    EXPECT_EQ(cml::vector3f(0.0f, 10.0f, 0.0f), spline.after[1].Get(SplineControlPoint::Direction));

    // The binormal is the cross product of direction and normal, here X x Y = Z, and it has length
    // 1 although the direction does not.
    ExpectSplineNear(cml::vector3f(0.0f, 0.0f, 1.0f), spline.points[0].Get(SplineControlPoint::Binormal));
    ExpectSplineNear(cml::vector3f(0.0f, 1.0f, 0.0f), spline.points[0].Get(SplineControlPoint::Normal));

    // Points on one spot have no direction: they keep the frame they had.
    const Spline still = Loaded({Point(L"1 1 1"), Point(L"1 1 1")});
    EXPECT_EQ(cml::vector3f(0.0f, 0.0f, 0.0f), still.points[0].Get(SplineControlPoint::Direction));
    EXPECT_EQ(cml::vector3f(0.0f, 1.0f, 0.0f), still.points[0].Get(SplineControlPoint::Normal));
    EXPECT_EQ(cml::vector3f(1.0f, 0.0f, 0.0f), still.points[0].Get(SplineControlPoint::Binormal));
}

TEST(Spline, CatmullRomMeetsItsPointsAtTheSegmentEnds)
{
    std::vector<Node> points;
    const wchar_t* positions[] = {L"0 0 0", L"3 1 0", L"5 4 2", L"9 2 1", L"12 0 0"};
    for (const wchar_t* position : positions)
        points.push_back(Point(position, {Entry({{L"TYPE", L"CATMULL"}, {L"DATA", L"POSITION USERDATA"}})}));
    const Spline spline = Loaded(std::move(points));

    for (int i = 0; i + 1 < 5; ++i)
    {
        // At a whole parameter the fraction is 0 and the curve must stand exactly on the segment's
        // start point.
        const SplineControlPoint start = Spline::InterpolCatmull(static_cast<float>(i), spline, 0.0f);
        // The parameter stops just short of the next whole number to test the segment's own end.
        // For larger i the float sum can round up to i + 1, which is the same point seen from the
        // next segment.
        const SplineControlPoint end = Spline::InterpolCatmull(static_cast<float>(i) + 0.9999999f, spline, 0.0f);
        ExpectSplineNear(spline.points[i].Get(SplineControlPoint::Position), start.Get(SplineControlPoint::Position));
        ExpectSplineNear(spline.points[i + 1].Get(SplineControlPoint::Position), end.Get(SplineControlPoint::Position),
                         1e-4f);
    }
    // Through the straight virtual points, the first segment of collinear points stays straight.
    const Spline line =
        Loaded({Point(L"0 0 0", {Entry({{L"TYPE", L"CATMULL"}, {L"DATA", L"POSITION"}})}), Point(L"2 0 0")});
    // The virtual points lie at -2 and 4, so the four positions are evenly spaced and a quarter of
    // the way from 0 to 2 is exactly 0.5.
    ExpectSplineNear(cml::vector3f(0.5f, 0.0f, 0.0f), PositionAt(line, 0.25f));
}

TEST(Spline, EntriesComeFromTheDefaultAndThePoint)
{
    // Values and entries of DEFAULT are the starting state of each control point, which its own
    // attributes and children then change.
    const Node defaults = Element(
        L"DEFAULT", {{L"USERDATA", L"1 2"}},
        {Entry({{L"TYPE", L"NONE"}, {L"DATA", L"POSITION"}}), Entry({{L"TYPE", L"LINEAR"}, {L"DATA", L"USERDATA"}})});
    const Spline spline =
        Loaded({defaults, Point(L"0 0 0"),
                Element(L"CONTROLPOINT", {{L"POSITION", L"10 0 0"}, {L"USERDATA", L"1 8"}},
                        {Entry({{L"TYPE", L"LINEAR"}, {L"PARAM", L"0.5"}})}),
                Element(L"CONTROLPOINT", {},
                        {Element(L"POSITION", {{L"X", L"30"}, {L"Z", L"3"}}), Element(L"USERDATA", {{L"Y", L"8"}})})});
    ASSERT_EQ(3u, spline.points.size());
    const SplineControlPoint& first = spline.points[0];
    EXPECT_EQ(&Spline::InterpolNone, first.routines[0]);
    // 7 is the three position bits; user data belongs to the second entry.
    EXPECT_EQ(7u, first.masks[0]);
    EXPECT_EQ(&Spline::InterpolLinear, first.routines[1]);
    EXPECT_EQ(static_cast<uint32_t>(SplineChannel::USERDATA), first.masks[1]);
    EXPECT_EQ(cml::vector3f(1.0f, 2.0f, 0.0f), first.Get(SplineControlPoint::UserData));

    // The point's own entry replaces the first default entry; without DATA it takes no part.
    const SplineControlPoint& second = spline.points[1];
    // Own entries are counted from slot 0 again, so slot 1 still holds the default's entry for the
    // user data.
    EXPECT_EQ(&Spline::InterpolLinear, second.routines[0]);
    EXPECT_EQ(0u, second.masks[0]);
    EXPECT_EQ(0.5f, second.params[0]);
    EXPECT_EQ(&Spline::InterpolLinear, second.routines[1]);

    // A child element names single components; the others keep the default's.
    EXPECT_EQ(cml::vector3f(30.0f, 0.0f, 3.0f), spline.points[2].Get(SplineControlPoint::Position));
    // Y is the point's own 8, while X stays at the default's 1.
    EXPECT_EQ(cml::vector3f(1.0f, 8.0f, 0.0f), spline.points[2].Get(SplineControlPoint::UserData));

    // NONE holds the start point's position over the segment, while the user data blends.
    SplineControlPoint point;
    spline.GetPoint(0.5f, point);
    EXPECT_EQ(cml::vector3f(0.0f, 0.0f, 0.0f), point.Get(SplineControlPoint::Position));
    // Halfway between the user data (1, 2) and (1, 8) the second component is (2 + 8) / 2 = 5.
    EXPECT_EQ(cml::vector3f(1.0f, 5.0f, 0.0f), point.Get(SplineControlPoint::UserData));
    // The second point's only working entry is the default's user data one.
    spline.GetPoint(1.5f, point);
    EXPECT_EQ(cml::vector3f(10.0f, 0.0f, 0.0f), point.Get(SplineControlPoint::Position));
}

TEST(Spline, InterpolationKindByExactText)
{
    struct Case
    {
        const wchar_t* text;
        Misc::SplineRoutine routine;
    };
    // Case and spelling must match exactly; other texts end up at the linear routine, even none,
    // which in capitals would hold the value.
    const Case cases[] = {
        {L"NONE", &Spline::InterpolNone},
        {L"LINEAR", &Spline::InterpolLinear},
        {L"LINEAR+", &Spline::InterpolLinearPlus},
        {L"CATMULL", &Spline::InterpolCatmull},
        {L"CATMULL+", &Spline::InterpolCatmullPlus},
        {L"linear", &Spline::InterpolLinear},
        {L"none", &Spline::InterpolLinear},
        {L"CATMULL_PLUS", &Spline::InterpolLinear},
    };
    for (const Case& c : cases)
    {
        const Spline spline = Loaded({Point(L"0 0 0", {Entry({{L"TYPE", c.text}})}), Point(L"1 0 0")});
        EXPECT_EQ(c.routine, spline.points[0].routines[0]) << c.text;
    }
}

TEST(Spline, PlusKindsLookAhead)
{
    const Spline spline = Loaded(
        {Point(L"0 0 0",
               {Entry({{L"TYPE", L"LINEAR+"}, {L"PARAM", L"0.25"}, {L"DATA", L"POSITION DIRECTION NORMAL BINORMAL"}})}),
         Point(L"0 0 8"), Point(L"0 0 16")});
    SplineControlPoint point;
    // At 0.5 the position is 4, and 0.25 further on it is 6, so the direction becomes 6 - 4 = 2.
    // This replaces the direction blended from the points, which would be 8.
    spline.GetPoint(0.5f, point);
    ExpectSplineNear(cml::vector3f(0.0f, 0.0f, 4.0f), point.Get(SplineControlPoint::Position));
    ExpectSplineNear(cml::vector3f(0.0f, 0.0f, 2.0f), point.Get(SplineControlPoint::Direction));
    // The frame follows from the new direction: Z x Y = -X.
    ExpectSplineNear(cml::vector3f(-1.0f, 0.0f, 0.0f), point.Get(SplineControlPoint::Binormal));
    ExpectSplineNear(cml::vector3f(0.0f, 1.0f, 0.0f), point.Get(SplineControlPoint::Normal));

    // The look-ahead is held to one segment either way.
    const SplineControlPoint far = Spline::InterpolLinearPlus(0.0f, spline, 40.0f);
    ExpectSplineNear(cml::vector3f(0.0f, 0.0f, 8.0f), far.Get(SplineControlPoint::Direction));
    const SplineControlPoint back = Spline::InterpolCatmullPlus(1.0f, spline, -0.5f);
    ExpectSplineNear(cml::vector3f(0.0f, 0.0f, -4.0f), back.Get(SplineControlPoint::Direction));
}

TEST(Spline, MoreEntriesThanAPointHoldsAreIgnored)
{
    std::vector<Node> entries;
    for (int i = 0; i < 20; ++i)
        entries.push_back(Entry({{L"TYPE", L"NONE"}, {L"DATA", L"POSITION_X"}, {L"PARAM", std::to_wstring(i)}}));
    const Spline spline = Loaded({Point(L"0 0 0", std::move(entries)), Point(L"1 0 0")});
    const SplineControlPoint& point = spline.points[0];
    EXPECT_EQ(&Spline::InterpolNone, point.routines[SplineControlPoint::EntryCount - 1]);
    // PARAM carries each entry's number, so 14 in the last slot shows that entries 0 to 14 were
    // kept in order and the other five dropped.
    EXPECT_EQ(14.0f, point.params[SplineControlPoint::EntryCount - 1]);
}

TEST(Spline, SaveAndLoadRoundTrip)
{
    Spline spline =
        Loaded({Element(L"DEFAULT", {{L"USERDATA", L"0.5 1 2"}}),
                Point(L"0 0 0", {Entry({{L"TYPE", L"CATMULL+"}, {L"PARAM", L"0.25"}, {L"DATA", L"POSITION DIRECTION"}}),
                                 Entry({{L"TYPE", L"NONE"}, {L"DATA", L"USERDATA_Y"}})}),
                Point(L"10.5 -2 3"), Point(L"-4 8 0.125", {Entry({{L"TYPE", L"NONE"}, {L"DATA", L"POSITION"}})})},
               {{L"NAME", L"flight"}, {L"LOOP", L"1"}});

    Node saved(L"SPLINE");
    spline.Save(saved);
    // The defaults are already merged into the points when Save runs, so the points are written
    // out in full and no DEFAULT is needed.
    EXPECT_EQ(nullptr, saved.GetChild(L"DEFAULT", 0, false));
    ASSERT_EQ(3u, saved.GetChildCount(L"CONTROLPOINT", false));
    const Node* last = saved.GetChild(L"CONTROLPOINT", 2, false);
    std::wstring text;
    ASSERT_TRUE(last->GetAttributeValue(text, L"POSITION"));
    // This text comes back unchanged because 0.125 has an exact binary form and few digits.
    EXPECT_EQ(L"-4 8 0.125", text);
    const Node* entry = last->GetChild(L"INTERPOL_TYPE", 0, false);
    ASSERT_NE(nullptr, entry);
    entry->GetAttributeValue(text, L"TYPE");
    EXPECT_EQ(L"NONE", text);
    entry->GetAttributeValue(text, L"DATA");
    EXPECT_EQ(L"POSITION_X POSITION_Y POSITION_Z POSITION ", text);

    const Spline loaded(saved);
    EXPECT_EQ(L"flight", loaded.GetName());
    EXPECT_TRUE(loaded.loop);
    // Equality covers the name too, as the copy below shows; loop and name must therefore have
    // been restored as well.
    EXPECT_TRUE(loaded == spline);

    // A copy carries the path but not the name.
    const Spline copy(spline);
    EXPECT_FALSE(copy == spline);
    // Without a name of its own, GetName answers with the object's id as text.
    EXPECT_EQ(std::to_wstring(copy.GetObjectId()), copy.GetName());
    EXPECT_EQ(spline.points, copy.points);
    EXPECT_EQ(spline.length, copy.length);
    // Clone returns a new object that the caller must delete, hence the unique_ptr. Its virtual
    // points are there without a call to Update.
    std::unique_ptr<Spline> clone(spline.Clone());
    EXPECT_EQ(spline.after, clone->after);
}

TEST(Spline, PointsBuiltInCode)
{
    Spline spline;
    EXPECT_FALSE(spline.loop);
    EXPECT_EQ(0.0f, spline.GetParam(3.0f));
    // The points are (0, 0), (4, 3) and (4, 3) again: one segment of length 5 from the sides 3 and
    // 4, then one of length 0.
    for (const float x : {0.0f, 4.0f, 4.0f})
    {
        SplineControlPoint point;
        point.Set(SplineControlPoint::Position, cml::vector3f(x, x == 0.0f ? 0.0f : 3.0f, 0.0f));
        spline.points.push_back(point);
    }
    // Before Update only the points themselves exist.
    EXPECT_EQ(nullptr, spline.GetControlPoint(-1));
    EXPECT_EQ(nullptr, spline.GetControlPoint(3));
    spline.Update();
    EXPECT_EQ(5.0f, spline.length);
    // The end of the first segment answers before the empty second one.
    EXPECT_EQ(1.0f, spline.GetParam(5.0f));
    ExpectSplineNear(cml::vector3f(2.0f, 1.5f, 0.0f), PositionAt(spline, spline.GetParam(2.5f)));

    spline.points.resize(1);
    // Changing the points does not touch the stored length, so Update has to run again; a single
    // point has no segment and gives 0.
    spline.Update();
    EXPECT_EQ(0.0f, spline.length);
}
