/*
 * Checks how rectangles, quads and polygons are read from XML elements and how rectangles and
 * property lists are written back. A rectangle comes either from edges (L, T, R, B with W and H)
 * or from anchors, two-letter points such as LT or CC with an optional SIZE; anchors take
 * precedence over edges. Denominators divide what was read, and TRANSFORM children are applied
 * last, in document order. Values that are not given fall back to what the shape held before, so
 * the starting rectangle of each test is part of its expectation.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine/math/Polygon.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/xml/XMLNode.h"

using cml::vector2f;
using Engine::QUAD;
using Engine::RECTANGLE;
using Engine::XML::Attribute;
using Engine::XML::Node;

namespace
{
    using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

    // Attributes and transforms keep the order in which they are listed; tests rely on this to
    // show whether the result depends on document order.
    Node ShapeElement(const Attributes& attributes, const std::vector<Attributes>& transforms = {})
    {
        Node element(L"AREA");
        for (const auto& [name, value] : attributes)
            element.AddAttribute(Attribute(name, value));
        for (const Attributes& transform : transforms)
        {
            Node child(L"TRANSFORM");
            for (const auto& [name, value] : transform)
                child.AddAttribute(Attribute(name, value));
            element.AddChild(std::move(child));
        }
        return element;
    }

    // Reads the element into a rectangle that was left 0, top 0, right 20, bottom 10 before.
    RECTANGLE<float> Read(const Attributes& attributes, const std::vector<Attributes>& transforms = {})
    {
        RECTANGLE<float> r(0.0f, 0.0f, 20.0f, 10.0f);
        // The second argument switches on the TRANSFORM children.
        r.Load(ShapeElement(attributes, transforms), true);
        return r;
    }

    // Takes left, right, top, bottom, unlike the RECTANGLE constructor with its left, top, right,
    // bottom.
    void ExpectShapeEdges(const RECTANGLE<float>& r, float left, float right, float top, float bottom,
                          float tolerance = 0.0f)
    {
        EXPECT_NEAR(left, r.left, tolerance) << "left";
        EXPECT_NEAR(right, r.right, tolerance) << "right";
        EXPECT_NEAR(top, r.top, tolerance) << "top";
        EXPECT_NEAR(bottom, r.bottom, tolerance) << "bottom";
    }
}

TEST(ShapeXML, EdgesWidthAndHeight)
{
    // A size extends from the edge that is given: right = 10 + 100 and bottom = 20 + 50. In the
    // next case right and bottom are given, so left = 110 - 100 and top = 60 - 40.
    ExpectShapeEdges(Read({{L"L", L"10"}, {L"T", L"20"}, {L"W", L"100"}, {L"H", L"50"}}), 10.0f, 110.0f, 20.0f, 70.0f);
    ExpectShapeEdges(Read({{L"R", L"110"}, {L"W", L"100"}, {L"B", L"60"}, {L"H", L"40"}}), 10.0f, 110.0f, 20.0f, 60.0f);
    // No edge to extend from.
    ExpectShapeEdges(Read({{L"W", L"100"}, {L"H", L"100"}}), 0.0f, 20.0f, 0.0f, 10.0f);
    // An element without attributes leaves the rectangle alone.
    ExpectShapeEdges(Read({}), 0.0f, 20.0f, 0.0f, 10.0f);
    // Every edge is divided, read or not.
    ExpectShapeEdges(Read({{L"L", L"100"}, {L"R", L"300"}, {L"DENOM", L"100"}}), 1.0f, 3.0f, 0.0f, 0.1f);
}

TEST(ShapeXML, ReferencePointWithSizeAndDenominators)
{
    // The centre and size give 300..500 by 250..350 first; dividing by 800 and 600 then gives
    // 0.375..0.625 and 0.4167..0.5833.
    ExpectShapeEdges(Read({{L"CC", L"400 300"}, {L"SIZE", L"200 100"}, {L"DENOM", L"800 600"}}), 0.375f, 0.625f,
                     0.416666f, 0.583333f, 1e-5f);
    // DENOM_Y replaces the second number of DENOM; dividing y by the 1 would leave 250..350.
    ExpectShapeEdges(Read({{L"CC", L"400 300"}, {L"SIZE", L"200 100"}, {L"DENOM", L"800 1"}, {L"DENOM_Y", L"600"}}),
                     0.375f, 0.625f, 0.416666f, 0.583333f, 1e-5f);
    // RB fixes right and bottom, so the size reaches back: 100 - 30 = 70 and 50 - 20 = 30.
    ExpectShapeEdges(Read({{L"RB", L"100 50"}, {L"SIZE", L"30 20"}}), 70.0f, 100.0f, 30.0f, 50.0f);
}

TEST(ShapeXML, ValuesWithTheirOwnDivisorsIgnoreTheDenominators)
{
    // "LT" is (0/800, 0/600); "RB" is divided by the element's 2.
    ExpectShapeEdges(Read({{L"LT", L"0 0 800 600"}, {L"RB", L"800 600"}, {L"DENOM", L"2"}}), 0.0f, 400.0f, 0.0f,
                     300.0f);
    // A third number of SIZE divides both extents: 1/4 wide and 2/4 high. From the corner
    // (400/800, 300/600) that reaches 0.75 and 1; were DENOM applied as well, left would be 0.25.
    ExpectShapeEdges(Read({{L"LT", L"400 300 800 600"}, {L"SIZE", L"1 2 4"}, {L"DENOM", L"2"}}), 0.5f, 0.75f, 0.5f,
                     1.0f);
}

TEST(ShapeXML, TwoAnchorsSpanTheRectangle)
{
    // The first letter names the horizontal and the second the vertical place of the point: L, C,
    // R and T, C, B.
    ExpectShapeEdges(Read({{L"LT", L"0 0"}, {L"RB", L"100 50"}}), 0.0f, 100.0f, 0.0f, 50.0f);
    // One number repeats.
    ExpectShapeEdges(Read({{L"LT", L"5"}, {L"RB", L"100 50"}}), 5.0f, 100.0f, 5.0f, 50.0f);
    // Width from the two points, twice the vertical distance as height.
    ExpectShapeEdges(Read({{L"LT", L"10 10"}, {L"RC", L"50 30"}}), 10.0f, 50.0f, 10.0f, 50.0f);
    // From centre 50 to right 80 is half the width, so the full width is 60 and left is 20.
    // Vertically the points name both edges, 20 and 100.
    ExpectShapeEdges(Read({{L"CB", L"50 100"}, {L"RT", L"80 20"}}), 20.0f, 80.0f, 20.0f, 100.0f);
    // Here the vertical centre 50 and the bottom 60 give half the height, so top is 50 - 10 = 40.
    ExpectShapeEdges(Read({{L"LC", L"10 50"}, {L"RB", L"30 60"}}), 10.0f, 30.0f, 40.0f, 60.0f);
    // Same letter on one axis: that extent stays as it was before reading (20 wide).
    ExpectShapeEdges(Read({{L"CT", L"50 0"}, {L"CB", L"50 40"}}), 40.0f, 60.0f, 0.0f, 40.0f);
    // Both points name the left edge. The first one's 0 is used, the 100 of the second is ignored,
    // and the width stays 20.
    ExpectShapeEdges(Read({{L"LT", L"0 0"}, {L"LB", L"100 40"}}), 0.0f, 20.0f, 0.0f, 40.0f);
}

TEST(ShapeXML, AnchorLookupOrder)
{
    // The letters may be swapped: TL reads like LT and BR like RB.
    ExpectShapeEdges(Read({{L"TL", L"1 2"}, {L"BR", L"5 6"}}), 1.0f, 5.0f, 2.0f, 6.0f);
    // LT wins.
    ExpectShapeEdges(Read({{L"TL", L"1 2"}, {L"LT", L"3 4"}, {L"BR", L"5 6"}}), 3.0f, 5.0f, 4.0f, 6.0f);
    // Only the first two in lookup order count; SIZE is not read then.
    ExpectShapeEdges(Read({{L"RB", L"1000 1000"}, {L"CC", L"10 5"}, {L"LT", L"0 0"}, {L"SIZE", L"7 7"}}), 0.0f, 20.0f,
                     0.0f, 10.0f);
    // Behind twenty attributes the reader knows nothing of, the anchors are still found.
    Attributes crowded;
    // The unknown attributes stand in front, so a reader that stopped after a fixed number of them
    // would miss both anchors.
    for (int i = 0; i < 20; ++i)
        crowded.push_back({L"X" + std::to_wstring(i), L"1"});
    crowded.push_back({L"TL", L"1 2"});
    crowded.push_back({L"BR", L"5 6"});
    ExpectShapeEdges(Read(crowded), 1.0f, 5.0f, 2.0f, 6.0f);
}

TEST(ShapeXML, SingleAnchorKeepsThePreviousSize)
{
    // The previous 20 by 10 is centred on the point: 10 - 10 to 10 + 10 and 10 - 5 to 10 + 5.
    ExpectShapeEdges(Read({{L"CC", L"10 10"}}), 0.0f, 20.0f, 5.0f, 15.0f);
    // The size is not divided.
    ExpectShapeEdges(Read({{L"CC", L"10 10"}, {L"DENOM", L"2"}}), -5.0f, 15.0f, 0.0f, 10.0f);
    // Previous means before the whole element was read: the 100 by 50 from W and H does not count,
    // the starting 20 by 10 does.
    ExpectShapeEdges(Read({{L"L", L"0"}, {L"T", L"0"}, {L"W", L"100"}, {L"H", L"50"}, {L"CC", L"10 10"}}), 0.0f, 20.0f,
                     5.0f, 15.0f);
    // The size alone does nothing.
    ExpectShapeEdges(Read({{L"L", L"3"}, {L"SIZE", L"100 100"}}), 3.0f, 20.0f, 0.0f, 10.0f);
}

TEST(ShapeXML, TransformsInDocumentOrder)
{
    const Attributes box{{L"L", L"0"}, {L"T", L"0"}, {L"R", L"100"}, {L"B", L"50"}};
    // Without a centre the rectangle turns about its own, here (50, 25), and the degrees swap its
    // half extents.
    ExpectShapeEdges(Read(box, {{{L"ROTATION", L"90"}}}), 25.0f, 75.0f, -25.0f, 75.0f, 1e-4f);
    // ROTATION_RAD goes before ROTATION, so the angle is 0 and the edges stay exact.
    ExpectShapeEdges(Read(box, {{{L"ROTATION", L"90"}, {L"ROTATION_RAD", L"0"}}}), 0.0f, 100.0f, 0.0f, 50.0f);
    // A positive quarter turn takes (x, y) to (-y, x): the 50 of height ends up at x = -50..0, the
    // 100 of width at y = 0..100.
    ExpectShapeEdges(Read(box, {{{L"ROTATION_RAD", L"1.5707964"}, {L"ROTCENTER", L"0 0"}}}), -50.0f, 0.0f, 0.0f, 100.0f,
                     1e-4f);
    // The second transform turns about the centre the first one left.
    ExpectShapeEdges(Read(box, {{{L"TRANS", L"100"}}, {{L"ROTATION_DEG", L"90"}}}), 125.0f, 175.0f, -25.0f, 75.0f,
                     1e-4f);
    // A relative centre wins over an absolute one.
    ExpectShapeEdges(Read(box, {{{L"ROTATION", L"180"}, {L"ROTCENTER", L"50 25"}, {L"ROTCENTER_REL", L"0 0"}}}),
                     -100.0f, 0.0f, -50.0f, 0.0f, 1e-4f);
}

TEST(ShapeXML, ScalingAboutACentre)
{
    const Attributes box{{L"L", L"0"}, {L"T", L"0"}, {L"R", L"100"}, {L"B", L"50"}};
    // Without a centre, scaling keeps the point (0, 0), unlike rotation, which would take the
    // middle. A single number leaves the y factor at 0, so the next case collapses to height 0.
    ExpectShapeEdges(Read(box, {{{L"SCALE", L"2 2"}}}), 0.0f, 200.0f, 0.0f, 100.0f);
    // A single number does not repeat.
    ExpectShapeEdges(Read(box, {{{L"SCALE", L"2"}}}), 0.0f, 200.0f, 0.0f, 0.0f);
    // The point (100, 50) stays put: left becomes 100 - 2 * 100 = -100 and top 50 - 2 * 50 = -50.
    ExpectShapeEdges(Read(box, {{{L"SCALE", L"2 2"}, {L"SCALE_CENTER", L"100 50"}}}), -100.0f, 100.0f, -50.0f, 50.0f);
    // Scaling about the middle (50, 25) gives 25..75 by 12.5..37.5, and the move by (1, 2)
    // follows.
    ExpectShapeEdges(Read(box, {{{L"SCALE", L"0.5 0.5"}, {L"SCALE_CENTER_REL", L"0.5 0.5"}, {L"TRANS", L"1 2"}}}),
                     26.0f, 76.0f, 14.5f, 39.5f);
    // Without applyTransforms the children are not read.
    RECTANGLE<float> r;
    r.Load(ShapeElement(box, {{{L"SCALE", L"2 2"}}}), false);
    ExpectShapeEdges(r, 0.0f, 100.0f, 0.0f, 50.0f);
}

TEST(ShapeXML, IntegerRectangles)
{
    RECTANGLE<int> r;
    r.Load(ShapeElement({{L"CC", L"11 11"}, {L"SIZE", L"5 5"}}), true);
    // Half of 5 is cut to 2, so left is 11 - 2 = 9. Right is 9 + 5 = 14, which keeps the full size
    // despite the odd number.
    EXPECT_EQ(9, r.left);
    EXPECT_EQ(9, r.top);
    EXPECT_EQ(14, r.right);
    EXPECT_EQ(14, r.bottom);

    RECTANGLE<int> divided;
    divided.Load(ShapeElement({{L"L", L"7"}, {L"R", L"-7"}, {L"T", L"9"}, {L"DENOM", L"2 0"}}), true);
    // Integer division cuts towards zero, 7 / 2 = 3 and -7 / 2 = -3. The second number of DENOM is
    // 0, and the vertical edges divided by it become 0.
    EXPECT_EQ(3, divided.left);
    EXPECT_EQ(-3, divided.right);
    EXPECT_EQ(0, divided.top) << "a zero denominator must not fault";

    // Transforms of pixel rectangles are computed exactly and truncated.
    RECTANGLE<int> turned(0, 0, 100, 50);
    // Both transforms work on fractions and the cut comes at the end: the top edge is -25 + 0.5 =
    // -24.5, stored as -24. Cutting the move itself to whole pixels first would leave -25.
    turned.Load(ShapeElement({}, {{{L"ROTATION", L"90"}}, {{L"TRANS", L"0.5 0.5"}}}), true);
    EXPECT_EQ(25, turned.left);
    EXPECT_EQ(75, turned.right);
    EXPECT_EQ(-24, turned.top);
    EXPECT_EQ(75, turned.bottom);
}

TEST(ShapeXML, IntegerEdgesAtTheLimitsAreClipped)
{
    // Edges at the limits of the integer range must not overflow while they are combined (the
    // sanitizer tree checks it): the results are held to the range.
    constexpr int most = INT32_MAX;
    constexpr int least = INT32_MIN;
    // The expected rectangles are written left, top, right, bottom. The last case shows that
    // limiting happens after the sums: right is -2147483648 - 1073741823 + 2147483647 =
    // -1073741824, whereas starting from the already limited left edge would give -1.
    const struct
    {
        Attributes attributes;
        RECTANGLE<int> expected;
    } cases[] = {
        {{{L"L", L"2147483647"}, {L"W", L"1"}, {L"T", L"-2147483648"}, {L"H", L"-1"}}, {most, least, most, least}},
        {{{L"R", L"-2147483648"}, {L"W", L"1"}, {L"B", L"2147483647"}, {L"H", L"-1"}}, {least, most, least, most}},
        {{{L"LT", L"-2147483648 -2147483648"}, {L"RB", L"2147483647 2147483647"}}, {least, least, most, most}},
        {{{L"RB", L"-2147483648 -2147483648"}, {L"LT", L"2147483647 2147483647"}}, {most, most, least, least}},
        {{{L"CC", L"2147483647 -2147483648"}, {L"RB", L"-2147483648 2147483647"}}, {most, least, least, most}},
        {{{L"RB", L"2147483647 2147483647"}, {L"CC", L"-2147483648 -2147483648"}}, {least, least, most, most}},
        {{{L"CC", L"-2147483648 2147483647"}, {L"SIZE", L"2147483647 -2147483648"}},
         {least, most, -1073741824, 1073741823}},
    };
    for (const auto& c : cases)
    {
        // The starting rectangle covers the whole range, so even its previous width, 4294967295,
        // does not fit into an int.
        RECTANGLE<int> r(least, least, most, most);
        r.Load(ShapeElement(c.attributes), true);
        EXPECT_EQ(c.expected.left, r.left) << c.attributes[0].first << " " << c.attributes[1].first;
        EXPECT_EQ(c.expected.top, r.top) << c.attributes[0].first << " " << c.attributes[1].first;
        EXPECT_EQ(c.expected.right, r.right) << c.attributes[0].first << " " << c.attributes[1].first;
        EXPECT_EQ(c.expected.bottom, r.bottom) << c.attributes[0].first << " " << c.attributes[1].first;
    }
}

TEST(ShapeXML, IntegerRectangleWritesItsEdges)
{
    const RECTANGLE<int> r(-3, 4, 120, 77);
    Node element(L"SOURCE_RECT");
    r.Save(element);
    const std::vector<Attribute>& attributes = element.GetAttributes();
    // Exactly four attributes in the order L, T, R, B are expected, since the loop below compares
    // them by index.
    ASSERT_EQ(4u, attributes.size());
    const wchar_t* const names[] = {L"L", L"T", L"R", L"B"};
    const wchar_t* const values[] = {L"-3", L"4", L"120", L"77"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(names[i], attributes[i].GetComponent<Engine::Name>()->name);
        EXPECT_EQ(values[i], attributes[i].GetValue());
    }

    RECTANGLE<int> back;
    back.Load(element, true);
    EXPECT_EQ(r.left, back.left);
    EXPECT_EQ(r.right, back.right);
    EXPECT_EQ(r.top, back.top);
    EXPECT_EQ(r.bottom, back.bottom);
}

TEST(ShapeXML, QuadCorners)
{
    QUAD<float> q;
    q.Load(ShapeElement({{L"V0", L"10 20"}, {L"V1", L"30 20"}, {L"V2", L"40 60"}, {L"V3", L"5"}, {L"DENOM", L"10"}}));
    EXPECT_EQ(vector2f(1.0f, 2.0f), q.P0);
    EXPECT_EQ(vector2f(3.0f, 2.0f), q.P1);
    EXPECT_EQ(vector2f(4.0f, 6.0f), q.P2);
    // Corners differ from anchor points here: a missing second number is 0, and the 5 is divided
    // by 10 like the rest.
    EXPECT_EQ(vector2f(0.5f, 0.0f), q.P3) << "a single number does not repeat";

    // A rectangle description with one bent corner, then moved.
    QUAD<float> bent;
    // The edges first set all four corners, clockwise from left top on a screen with y downwards.
    // V2 then replaces P2, and the move comes last, so it also shifts the replaced corner to (121,
    // 71).
    bent.Load(ShapeElement({{L"L", L"0"}, {L"T", L"0"}, {L"R", L"100"}, {L"B", L"50"}, {L"V2", L"120 70"}},
                           {{{L"TRANS", L"1 1"}}}));
    EXPECT_EQ(vector2f(1.0f, 1.0f), bent.P0);
    EXPECT_EQ(vector2f(101.0f, 1.0f), bent.P1);
    EXPECT_EQ(vector2f(121.0f, 71.0f), bent.P2);
    EXPECT_EQ(vector2f(1.0f, 51.0f), bent.P3);

    // No rectangle key: the bounding rectangle of the previous corners, divided.
    QUAD<float> previous(vector2f(0.0f, 10.0f), vector2f(40.0f, 0.0f), vector2f(30.0f, 20.0f), vector2f(2.0f, 30.0f));
    // The previous corners span 0..40 by 0..30; halved, that gives 20 by 15. The bent shape itself
    // is lost.
    previous.Load(ShapeElement({{L"DENOM", L"2"}}));
    EXPECT_EQ(vector2f(0.0f, 0.0f), previous.P0);
    EXPECT_EQ(vector2f(20.0f, 0.0f), previous.P1);
    EXPECT_EQ(vector2f(20.0f, 15.0f), previous.P2);
    EXPECT_EQ(vector2f(0.0f, 15.0f), previous.P3);

    // The quad's transforms turn the corners themselves, not their bounding rectangle.
    QUAD<float> turned;
    turned.Load(ShapeElement({{L"L", L"0"}, {L"T", L"0"}, {L"R", L"100"}, {L"B", L"50"}}, {{{L"ROTATION", L"90"}}}));
    // P0 keeps its identity while turning: from the centre (50, 25) its offset (-50, -25) becomes
    // (25, -50), which puts it at (75, -25), no longer left top.
    EXPECT_NEAR(75.0f, turned.P0[0], 1e-4f);
    EXPECT_NEAR(-25.0f, turned.P0[1], 1e-4f);
    EXPECT_NEAR(75.0f, turned.P1[0], 1e-4f);
    EXPECT_NEAR(75.0f, turned.P1[1], 1e-4f);
}

TEST(ShapeXML, PolygonContourAndHoles)
{
    Node element(L"FORCEFIELD");
    Node outline(L"CONTOUR");
    // Each property is one point; extra blanks around and between the numbers must not change it.
    for (const wchar_t* point : {L"0 0", L"100 0", L"  100   50 ", L"0 50"})
        outline.AddProperty(Engine::XML::Property(point));
    element.AddChild(std::move(outline));
    Node hole(L"HOLE");
    hole.AddProperty(Engine::XML::Property(L"5"));
    hole.AddProperty(Engine::XML::Property(L"1  2"));
    element.AddChild(std::move(hole));
    element.AddChild(Node(L"HOLE"));

    Engine::POLYGON<float> p;
    // A leftover point and its triangles make the polygon used; after Load the contour has 4
    // points, not 5, and is marked dirty again.
    p.AddPoint(vector2f(-1.0f, -1.0f));
    p.GetTriangles();
    p.Load(element);
    EXPECT_TRUE(p.dirty);
    ASSERT_EQ(4u, p.contour.size());
    EXPECT_EQ(vector2f(100.0f, 50.0f), p.contour[2]);
    EXPECT_FLOAT_EQ(5000.0f, p.GetArea());
    ASSERT_EQ(2u, p.holes.size());
    ASSERT_EQ(2u, p.holes[0].size());
    EXPECT_EQ(vector2f(5.0f, 0.0f), p.holes[0][0]);
    EXPECT_EQ(vector2f(1.0f, 2.0f), p.holes[0][1]);
    // A HOLE without points still takes its place in the list.
    EXPECT_TRUE(p.holes[1].empty());

    // An element without contour or holes clears both lists rather than keeping the old ones,
    // unlike the edges of a rectangle.
    p.Load(Node(L"EMPTY"));
    EXPECT_TRUE(p.contour.empty());
    EXPECT_TRUE(p.holes.empty());
}

TEST(ShapeXML, PropertyListWritesTwoFloats)
{
    Engine::XML::Property property(L"1 2 3");
    {
        // The list is confined to a block so that it has ended before the property's text is read.
        Engine::XML::PropertyList list = property.EditValueList(L' ');
        const float values[2] = {0.5f, 1234567.0f};
        list.SetFloat2(values);
    }
    // The pair replaces the whole text, including the third number, and is written with six
    // significant digits.
    EXPECT_EQ(L"0.5 1.23457e+06", property.GetValue());
}
