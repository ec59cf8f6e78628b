/*
 * Checks a keyed curve by building it from XML nodes, or field by field, and asking for values at
 * distances. A distance is clamped on an open curve or wrapped on a looped one, then turned into a
 * parameter that counts segments, and the function of the key that starts the segment computes the
 * answer. Segment lengths come from the keys' positions or from the distance between their data.
 * The closing test compares the answers with a plain walk over the segments of seeded random
 * curves, where Recompute has to follow direct edits of the keys.
 */
#include "engine/engine/math/Interpol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine/math/CurveMath.h"
#include "engine/engine/xml/XMLNode.h"

using Engine::Interpol;
using Engine::XML::Attribute;
using Engine::XML::Node;

namespace
{
    using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

    // The order of the children is the order of the keys. Attributes that a test leaves out stay
    // absent from the node, which is how the curve's defaults are reached.
    Node CurveNode(const Attributes& curve, const std::vector<Attributes>& keys)
    {
        Node node(L"VARIABLES");
        for (const auto& [name, value] : curve)
            node.AddAttribute(Attribute(name, value));
        for (const Attributes& key : keys)
        {
            Node child(L"CONTROLPOINT");
            for (const auto& [name, value] : key)
                child.AddAttribute(Attribute(name, value));
            node.AddChild(std::move(child));
        }
        return node;
    }

    // Keys data 0 at position 0 and data 1 at position 100.
    Interpol<1, float> Ramp(const Attributes& curve = {}, const std::wstring& firstKind = L"LINEAR")
    {
        // Only the first key names a kind, because a segment is shaped by the key it starts from
        // and an open curve of two keys has just one segment.
        return Interpol<1, float>(
            CurveNode(curve, {{{L"DATA", L"0"}, {L"POSITION", L"0"}, {L"INTERPOL_TYPE", firstKind}},
                              {{L"DATA", L"1"}, {L"POSITION", L"100"}}}));
    }
}

TEST(Interpol, OpenCurveClampsItsInput)
{
    const Interpol<1, float> curve = Ramp();
    EXPECT_EQ(100.0f, curve.length);
    EXPECT_FLOAT_EQ(0.25f, curve.GetValue(25.0f).data);
    EXPECT_FLOAT_EQ(25.0f, curve.GetValue(25.0f).position);
    EXPECT_EQ(1.0f, curve.GetValue(150.0f).data);
    EXPECT_EQ(0.0f, curve.GetValue(-10.0f).data);
    EXPECT_FLOAT_EQ(0.25f, curve.LengthToParameter(25.0f));
}

TEST(Interpol, LoopedCurveWrapsAroundItsClosingSegment)
{
    const Interpol<1, float> curve = Ramp({{L"LOOP", L"1"}});
    // The closing segment runs from 100 back to 0 and adds |0 - 100|, so the length is 100 + 100.
    EXPECT_EQ(200.0f, curve.length);
    EXPECT_FLOAT_EQ(0.5f, curve.GetValue(150.0f).data);
    EXPECT_FLOAT_EQ(0.5f, curve.GetValue(250.0f).data);
    // -25 wraps to 175, which is 75 into the closing segment from 1 to 0, hence 1 - 0.75.
    EXPECT_FLOAT_EQ(0.25f, curve.GetValue(-25.0f).data);
    // Any distance, however far out, comes back into range at once.
    const float far = curve.GetSegmentParameter(2.0e30f);
    EXPECT_TRUE(far >= 0.0f && far <= 2.0f);
}

TEST(Interpol, LoopedCurveWithoutLengthAnswersTheStart)
{
    for (const std::wstring& second : {std::wstring(L"0"), std::wstring()})
    {
        std::vector<Attributes> keys = {{{L"DATA", L"3"}, {L"POSITION", L"0"}}};
        if (!second.empty())
            keys.push_back({{L"DATA", L"4"}, {L"POSITION", second}});
        const Interpol<1, float> curve(CurveNode({{L"LOOP", L"1"}}, keys));
        EXPECT_EQ(0.0f, curve.length);
        // There is no length to wrap by, so the parameter has to be 0 and not a NaN, on either
        // side of the start.
        for (const float t : {5.0f, -5.0f, 0.0f})
            EXPECT_EQ(0.0f, curve.GetSegmentParameter(t)) << t;
        EXPECT_EQ(3.0f, curve.GetValue(5.0f).data);
    }
}

TEST(Interpol, StepHoldsItsKeyOverTheSegment)
{
    const Interpol<1, float> curve = Ramp({}, L"NONE");
    EXPECT_EQ(0.0f, curve.GetValue(99.9f).data);
    EXPECT_EQ(1.0f, curve.GetValue(100.0f).data);
    // A text that names no kind reads as the name that sorts last, NONE.
    EXPECT_EQ(0.0f, Ramp({}, L"SMOOTH").GetValue(50.0f).data);
    EXPECT_FLOAT_EQ(0.5f, Ramp({}, L"LINEAR_PLUS").GetValue(50.0f).data);
}

TEST(Interpol, LengthByDataWhenAsked)
{
    const Interpol<1, float> curve = Ramp({{L"CALC_LENGTH_BY_POSITION", L"0"}});
    // The data runs from 0 to 1, so the length is 1 and the positions 0 and 100 do not count.
    // Distances passed to GetValue are then on this scale too, and 0.5 is halfway.
    EXPECT_EQ(1.0f, curve.length);
    EXPECT_FLOAT_EQ(0.5f, curve.GetValue(0.5f).data);

    const Interpol<2, float> path(CurveNode({{L"CALC_LENGTH_BY_POSITION", L"0"}},
                                            {{{L"DATA", L"0 0"}}, {{L"DATA", L"3 4"}, {L"POSITION", L"9"}}}));
    EXPECT_FLOAT_EQ(5.0f, path.length);
}

TEST(Interpol, TheFirstKeyStartsTheParameter)
{
    const Interpol<1, float> curve(
        CurveNode({}, {{{L"DATA", L"2"}, {L"POSITION", L"0.2"}}, {{L"DATA", L"6"}, {L"POSITION", L"1.0"}}}));
    EXPECT_FLOAT_EQ(0.8f, curve.length);
    // Distance is measured from the first key, not from position 0: 0.4 is half of the 0.8 between
    // the keys, so the data is 2 + 0.5 * 4.
    EXPECT_FLOAT_EQ(4.0f, curve.GetValue(0.4f).data);
    EXPECT_FLOAT_EQ(6.0f, curve.GetValue(0.8f).data);
    EXPECT_EQ(6.0f, curve.GetValue(3.0f).data);
}

TEST(Interpol, KeysAndTheirData)
{
    // A key without DATA repeats the one before it; missing numbers are 0.
    const Interpol<4, float> colour(CurveNode({}, {{{L"DATA", L"1 0.5"}, {L"POSITION", L"0"}},
                                                   {{L"POSITION", L"1"}},
                                                   {{L"DATA", L"0 0 0 1"}, {L"POSITION", L"2"}}}));
    ASSERT_EQ(3u, colour.controlPoints.size());
    EXPECT_EQ(cml::vector4f(1.0f, 0.5f, 0.0f, 0.0f), colour.controlPoints[0].data);
    EXPECT_EQ(cml::vector4f(1.0f, 0.5f, 0.0f, 0.0f), colour.controlPoints[1].data);
    EXPECT_EQ(cml::vector4f(0.5f, 0.25f, 0.0f, 0.5f), colour.GetValue(1.5f).data);

    const Interpol<1, float> single(CurveNode({}, {{{L"DATA", L"7"}, {L"POSITION", L"4"}}}));
    for (const float t : {-3.0f, 0.0f, 12.0f})
        EXPECT_EQ(7.0f, single.GetValue(t).data) << t;

    const Interpol<2, float> empty;
    // Without keys there is no point to return, so a caller must be ready for null even at index
    // 0.
    EXPECT_EQ(nullptr, empty.GetPoint(0));
    EXPECT_EQ(0.0f, empty.GetSegmentParameter(3.0f));
}

TEST(Interpol, CatmullRomThroughCollinearKeysStaysOnTheLine)
{
    // Key i holds (i, 2i) at position i, so the data at distance t must be (t, 2t). The distances
    // 0.5 and 2.5 fall in the end segments, which lack a neighbouring key on one side and lean on
    // the extension points.
    std::vector<Attributes> keys;
    for (int i = 0; i < 4; ++i)
    {
        const std::wstring n = std::to_wstring(i);
        keys.push_back(
            {{L"DATA", n + L" " + std::to_wstring(2 * i)}, {L"POSITION", n}, {L"INTERPOL_TYPE", L"CATMULL"}});
    }
    const Interpol<2, float> path(CurveNode({}, keys));
    for (const float t : {0.0f, 0.5f, 1.25f, 2.5f, 3.0f})
    {
        const cml::vector2f v = path.GetValue(t).data;
        EXPECT_NEAR(t, v[0], 1e-5f) << t;
        EXPECT_NEAR(2.0f * t, v[1], 1e-5f) << t;
    }
    // Inside, where all four neighbours are keys, the position follows the keys too.
    EXPECT_NEAR(1.25f, path.GetValue(1.25f).position, 1e-5f);
    // The extension points extrapolate the data, not the position.
    EXPECT_EQ(cml::vector2f(-1.0f, -2.0f), path.GetPoint(-1)->data);
    EXPECT_EQ(0.0f, path.GetPoint(-1)->position);
    // Past the end the index is limited: 99 answers (5, 10), the line carried two steps beyond the
    // last key (3, 6).
    EXPECT_EQ(cml::vector2f(5.0f, 10.0f), path.GetPoint(99)->data);
}

TEST(Interpol, LoopedKeysWrapTheExtendedSequence)
{
    const Interpol<1, float> curve(CurveNode({{L"LOOP", L"1"}}, {{{L"DATA", L"0"}, {L"POSITION", L"0"}},
                                                                 {{L"DATA", L"1"}, {L"POSITION", L"1"}},
                                                                 {{L"DATA", L"2"}, {L"POSITION", L"2"}}}));
    // 1 + 1 for the open part and |0 - 2| for the way back. At 3.95 that closing segment is 0.975
    // done, which leaves 2 * 0.025 = 0.05.
    EXPECT_EQ(4.0f, curve.length);
    const float expected[] = {0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f, 0.0f, 1.0f, 2.0f};
    // The table starts at index -3, hence the offset of 3. An index outside the keys wraps by
    // three, so -1 is the last key and 3 the first again.
    for (int i = -3; i <= 5; ++i)
        EXPECT_EQ(expected[i + 3], curve.GetPoint(i)->data) << i;
    // Just below the length: on the closing segment from the last key back to the first.
    EXPECT_NEAR(0.05f, curve.GetValue(3.95f).data, 1e-4f);
}

TEST(Interpol, ReloadReplacesKeysAndLength)
{
    Interpol<1, float> curve = Ramp({{L"LOOP", L"1"}});
    curve.Load(CurveNode({}, {{{L"DATA", L"5"}}}));
    // The switches keep their values when the node does not name them.
    EXPECT_TRUE(curve.loop);
    EXPECT_EQ(1u, curve.controlPoints.size());
    EXPECT_EQ(0.0f, curve.length);
    EXPECT_EQ(5.0f, curve.GetValue(50.0f).data);
}

TEST(Interpol, CopiesAreNewObjectsWithTheSameCurve)
{
    Interpol<1, float> curve(
        CurveNode({{L"NAME", L"volume"}, {L"CALC_LENGTH_BY_POSITION", L"0"}}, {{{L"DATA", L"0"}}, {{L"DATA", L"2"}}}));
    EXPECT_EQ(L"volume", curve.GetName());
    std::unique_ptr<Interpol<1, float>> clone(curve.Clone());
    // The name is not carried over: the copy is named after its own object id.
    EXPECT_EQ(std::to_wstring(clone->GetObjectId()), clone->GetName());
    EXPECT_FALSE(clone->calcLengthByPosition);
    EXPECT_EQ(curve.length, clone->length);
    EXPECT_EQ(curve.GetValue(1.0f).data, clone->GetValue(1.0f).data);

    // Keys made in code are linear.
    const Engine::InterpolControlPoint key(3.0f, 1.0f);
    EXPECT_EQ(&Engine::Interpol<1>::InterpolLinear, key.interpolate);
}

namespace
{
    using RandomCurve = Interpol<2, float>;

    // What a value is by the curve's definition, reached the long way: the segment lengths taken
    // from the keys and walked from the first key, then the segment's own function.
    RandomCurve::ControlPoint InterpolWalkedValue(const RandomCurve& curve, float t)
    {
        const int n = static_cast<int>(curve.controlPoints.size());
        const int count = curve.loop ? n : n - 1;
        // Segments count from 1 here: k joins keys k - 1 and k. For the closing segment k equals
        // n, and k % n brings it back to key 0.
        const auto lengthOf = [&](int k) {
            const RandomCurve::ControlPoint& a = curve.controlPoints[size_t(k - 1)];
            const RandomCurve::ControlPoint& b = curve.controlPoints[size_t(k % n)];
            return curve.calcLengthByPosition ? std::fabs(b.position - a.position) : (b.data - a.data).length();
        };
        const float distance =
            curve.loop ? Engine::CurveMath::WrapDistance(t, curve.length) : std::clamp(t, 0.0f, curve.length);
        const float u = Engine::CurveMath::ParamAtDistance(distance, count, lengthOf, float(curve.loop ? n : n - 1));
        const RandomCurve::ControlPoint* point = curve.GetPoint(Engine::CurveMath::SegmentIndex(u));
        // The function gets the whole curve and not just two keys, because a Catmull segment also
        // depends on the neighbours of its ends.
        return point->interpolate(u, curve);
    }
}

TEST(Interpol, ValuesOfRandomCurvesAreThoseOfTheirSegmentsFunctions)
{
    // Open and closed curves of two to nine keys of every kind, with repeated and falling
    // positions (segments of no length, lengths by absolute difference), asked at random
    // distances, at every key's distance and one step to either side of it, and outside.
    std::mt19937 random(65);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    const RandomCurve::Function kinds[] = {&RandomCurve::InterpolLinear, &RandomCurve::InterpolStep,
                                           &RandomCurve::InterpolCatmull};
    int compared = 0;
    for (int round = 0; round < 400; ++round)
    {
        RandomCurve curve;
        // One curve in four is a loop and one in five measures by data. As 4 and 5 share no
        // factor, the two switches meet in all four combinations over the rounds.
        curve.loop = round % 4 == 3;
        curve.calcLengthByPosition = round % 5 != 4;
        const int keys = 2 + int(random() % 8);
        float position = 0.0f;
        for (int k = 0; k < keys; ++k)
        {
            RandomCurve::ControlPoint key(cml::vector2f(value(random), value(random)), position);
            // Mostly linear, as the game's curves are.
            key.interpolate = kinds[random() % 5 < 3 ? 0 : 1 + random() % 2];
            curve.controlPoints.push_back(key);
            // Draw 0 repeats the position; draw 1 moves it by up to 2.5 either way, so it can
            // fall; the others move it forward by at most 10 / 3.
            const unsigned step = random() % 6;
            position += step == 0 ? 0.0f : step == 1 ? -value(random) / 4.0f : std::fabs(value(random)) / 3.0f;
        }
        // The loop above wrote the fields directly, so what the curve derives from them, its
        // length included, needs this call before the first question.
        curve.Recompute();

        std::vector<float> distances = {-1.0f, 0.0f, curve.length, curve.length * 1.5f + 1.0f};
        // Running distance of the keys from the start, by the measure the curve uses. A loop's
        // closing segment is not added; the random distances up to the length can reach it.
        float covered = 0.0f;
        for (int k = 1; k < keys; ++k)
        {
            covered +=
                curve.calcLengthByPosition
                    ? std::fabs(curve.controlPoints[size_t(k)].position - curve.controlPoints[size_t(k - 1)].position)
                    : (curve.controlPoints[size_t(k)].data - curve.controlPoints[size_t(k - 1)].data).length();
            for (const float toward : {-INFINITY, INFINITY})
                distances.push_back(std::nextafter(covered, toward));
            distances.push_back(covered);
        }
        for (int i = 0; i < 40; ++i)
            distances.push_back(std::uniform_real_distribution<float>(0.0f, curve.length)(random));

        for (const float t : distances)
        {
            const RandomCurve::ControlPoint got = curve.GetValue(t);
            const RandomCurve::ControlPoint expected = InterpolWalkedValue(curve, t);
            // Bit for bit: what is stored or compared downstream must not move by an ulp.
            ASSERT_EQ(0, std::memcmp(&expected.data, &got.data, sizeof got.data)) << round << " " << t;
            // memcmp also tells 0 from -0, which == would take as equal.
            ASSERT_EQ(0, std::memcmp(&expected.position, &got.position, sizeof got.position)) << round << " " << t;
            ASSERT_EQ(expected.interpolate, got.interpolate) << round << " " << t;
            ++compared;
        }
    }
    // Guards against a loop that compares next to nothing. A round asks 4 + 3 * (keys - 1) + 40
    // distances, 47 for two keys and 68 for nine, so 400 rounds come to roughly 23000.
    EXPECT_GT(compared, 20000);
}
