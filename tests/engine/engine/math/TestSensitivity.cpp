/*
 * Checks the response curve Sensitivity, which maps an input to a value through control points
 * read from XML. Load takes PARAM as a point's position and VALUE as its value; Evaluate turns the
 * input into a segment number plus fraction, as GetParam does, and lets the interpolation routine
 * of that segment compute the result. Negative inputs give the mirrored value. Points set by hand
 * need Update before the virtual points beyond both ends exist, while a loaded curve is ready at
 * once.
 */
#include "engine/engine/math/Sensitivity.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine/xml/XMLNode.h"

using Engine::XML::Attribute;
using Engine::XML::Node;

namespace
{
    using Curve = Engine::Sensitivity<float>;

    // Holds the raw attribute texts of one control point, so that a test can also feed spellings
    // the reader does not know.
    struct SensitivityPoint
    {
        std::wstring param;
        std::wstring value;
        std::wstring kind; // empty: no INTERPOL_TYPE attribute
    };

    // Builds the XML in the order of the list, since the order of the children, not PARAM, decides
    // which points are neighbours.
    Node CurveNode(const std::vector<SensitivityPoint>& points)
    {
        Node node(L"SENSITIVITY");
        for (const SensitivityPoint& p : points)
        {
            Node child(L"CONTROLPOINT");
            child.AddAttribute(Attribute(L"PARAM", p.param));
            child.AddAttribute(Attribute(L"VALUE", p.value));
            if (!p.kind.empty())
                child.AddAttribute(Attribute(L"INTERPOL_TYPE", p.kind));
            node.AddChild(std::move(child));
        }
        return node;
    }

    Curve LoadedSensitivity(const std::vector<SensitivityPoint>& points)
    {
        Curve curve;
        curve.Load(CurveNode(points));
        return curve;
    }
}

TEST(Sensitivity, LinearCurveIsOddAndLimitedToItsLength)
{
    const Curve curve = LoadedSensitivity({{L"0", L"0", L""}, {L"10", L"5", L"LINEAR"}});
    EXPECT_EQ(10.0f, curve.length);
    // 4 of 10 along the segment gives 0.4 * 5 = 2; inputs beyond the length 10 stay at the end
    // value 5.
    EXPECT_FLOAT_EQ(2.0f, curve.Evaluate(4.0f).value);
    EXPECT_FLOAT_EQ(4.0f, curve.Evaluate(4.0f).position);
    EXPECT_FLOAT_EQ(-2.0f, curve.Evaluate(-4.0f).value);
    // The position keeps its sign: only the value is mirrored.
    EXPECT_FLOAT_EQ(4.0f, curve.Evaluate(-4.0f).position);
    EXPECT_FLOAT_EQ(5.0f, curve.Evaluate(25.0f).value);
    EXPECT_FLOAT_EQ(-5.0f, curve.Evaluate(-25.0f).value);
}

TEST(Sensitivity, ParamWalksTheSegmentsByTheirSpan)
{
    // Positions need not rise: each segment counts by its span.
    const Curve curve = LoadedSensitivity({{L"0", L"0", L""}, {L"10", L"10", L""}, {L"6", L"20", L""}});
    // The spans are 10 and |6 - 10| = 4. Distance 12 is therefore 2 of 4 into the second segment,
    // parameter 1.5, and its value lies halfway between 10 and 20.
    EXPECT_EQ(14.0f, curve.length);
    EXPECT_FLOAT_EQ(0.5f, curve.GetParam(5.0f));
    EXPECT_FLOAT_EQ(1.5f, curve.GetParam(12.0f));
    // The parameter is held between 0 and the index of the last point.
    EXPECT_FLOAT_EQ(2.0f, curve.GetParam(100.0f));
    EXPECT_EQ(0.0f, curve.GetParam(-1.0f));
    EXPECT_FLOAT_EQ(15.0f, curve.Evaluate(12.0f).value);
}

TEST(Sensitivity, FewPointsAndEmptyCurves)
{
    const Curve single = LoadedSensitivity({{L"3", L"7", L""}});
    for (const float x : {0.0f, 2.0f, 50.0f})
    {
        EXPECT_EQ(7.0f, single.Evaluate(x).value) << x;
        // Subtracting 1 keeps the input below zero even for x = 0, because 0 itself belongs to the
        // unmirrored side.
        EXPECT_EQ(-7.0f, single.Evaluate(-x - 1.0f).value) << x;
    }
    const Curve empty;
    // An empty curve has no point to clamp to, so callers must expect a null pointer here.
    EXPECT_EQ(nullptr, empty.GetControlPoint(0));
    EXPECT_EQ(0.0f, empty.Evaluate(3.0f).value);
    EXPECT_EQ(0.0f, empty.GetParam(3.0f));
}

TEST(Sensitivity, VirtualPointsExtendTheEnds)
{
    const Curve curve = LoadedSensitivity({{L"0", L"0", L""}, {L"10", L"1", L""}, {L"14", L"2", L""}});
    struct Case
    {
        int index;
        float position;
    };
    // The end segments are continued with their own span: 10 before the first point gives -10 and
    // -20, 4 behind the last gives 18 and 22. Indices further out are held to the outermost
    // virtual point, so -9 answers like -2.
    for (const Case c : {Case{-9, -20.0f}, Case{-2, -20.0f}, Case{-1, -10.0f}, Case{1, 10.0f}, Case{3, 18.0f},
                         Case{4, 22.0f}, Case{40, 22.0f}})
    {
        ASSERT_NE(nullptr, curve.GetControlPoint(c.index)) << c.index;
        EXPECT_EQ(c.position, curve.GetControlPoint(c.index)->position) << c.index;
    }
    // Virtual points copy value and routine of the point they extend.
    EXPECT_EQ(0.0f, curve.GetControlPoint(-1)->value);
    EXPECT_EQ(2.0f, curve.GetControlPoint(4)->value);
}

TEST(Sensitivity, CatmullNeedsItsNeighbours)
{
    Curve curve;
    curve.points.resize(2);
    // The fields are position, value and routine; filling them directly leaves length and virtual
    // points untouched until Update runs.
    curve.points[0] = {0.0f, 0.0f, &Curve::InterpolCatmull};
    curve.points[1] = {10.0f, 10.0f, &Curve::InterpolCatmull};

    // Before Update there is no point ahead of the first one.
    const Curve::ControlPoint fallback = Curve::InterpolCatmull(0.5f, curve);
    EXPECT_EQ(0.0f, fallback.position);
    EXPECT_EQ(0.0f, fallback.value);

    curve.Update();
    const Curve::ControlPoint mid = Curve::InterpolCatmull(0.5f, curve);
    EXPECT_FLOAT_EQ(5.0f, mid.position);
    EXPECT_FLOAT_EQ(5.0f, mid.value);
    // The virtual points repeat the end values, so the curve eases in.
    EXPECT_FLOAT_EQ(2.03125f, curve.Evaluate(2.5f).value);
}

TEST(Sensitivity, InterpolationKindByExactText)
{
    struct Case
    {
        const wchar_t* kind;
        bool catmull;
    };
    for (const Case c : {Case{L"CATMULL", true}, Case{L"LINEAR", false}, Case{L"catmull", false},
                         Case{L"SPLINE", false}, Case{L"", false}})
    {
        const Curve curve = LoadedSensitivity({{L"0", L"0", c.kind}, {L"10", L"5", L""}});
        // Case counts and there is no partial match: whatever is not exactly CATMULL must not
        // select that routine. The empty text stands for a missing attribute.
        EXPECT_EQ(c.catmull, curve.points[0].interpolate == &Curve::InterpolCatmull) << c.kind;
    }
}

TEST(Sensitivity, SaveAndLoadKeepTheCurve)
{
    Curve curve = LoadedSensitivity({{L"0", L"0", L""}, {L"0.5", L"0.25", L"CATMULL"}, {L"2", L"-1.5", L""}});
    curve.AddComponent(new Engine::Name(L"axis", &curve));

    Node saved(L"SENSITIVITY");
    curve.Save(saved);
    const Node* first = saved.GetChild(L"CONTROLPOINT", 0, false);
    ASSERT_NE(nullptr, first);
    std::wstring kind;
    first->GetAttributeValue(kind, L"INTERPOL_TYPE");
    // The source had no INTERPOL_TYPE here; Save writes the kind out all the same.
    EXPECT_EQ(L"LINEAR", kind);

    Curve loaded;
    loaded.Load(saved);
    EXPECT_EQ(L"axis", loaded.GetName());
    ASSERT_EQ(3u, loaded.points.size());
    for (size_t i = 0; i < 3; ++i)
    {
        // Exact comparison is possible because 0.5, 0.25, 2 and -1.5 survive the way through text
        // unchanged.
        EXPECT_EQ(curve.points[i].position, loaded.points[i].position) << i;
        EXPECT_EQ(curve.points[i].value, loaded.points[i].value) << i;
        EXPECT_EQ(curve.points[i].interpolate, loaded.points[i].interpolate) << i;
    }
    EXPECT_EQ(curve.length, loaded.length);

    // A copy is a new object without the name, with the same curve.
    const Curve copy(curve);
    EXPECT_NE(curve.GetObjectId(), copy.GetObjectId());
    EXPECT_FALSE(copy.HasComponent<Engine::Name>());
    EXPECT_EQ(curve.Evaluate(1.0f).value, copy.Evaluate(1.0f).value);
}
