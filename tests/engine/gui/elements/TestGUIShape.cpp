/*
 * Checks how a GUI shape gets its values and turns them into corners. The ShapeGoals tests put
 * goals parsed from XML into a window and read them back, so each value passes through its inherit
 * rule: own value, current shape, named goal or animation history. The ShapeQuad tests feed a
 * parent quad to ComputeQuad and compare the corners after relative size, aspect, limits, offsets
 * and rotation. The remaining tests cover blending two shapes into a third, and moving and
 * resizing, including whether the changed flag is raised. Goals built without a window fall back
 * on their own values.
 */
#include "engine/gui/GUITestSupport.h"

#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Engine;
using GUITest::Parse;
using GUITest::Rect;

namespace
{
    // Prints the four actual corners on failure, because a bare IsEqual would report nothing but
    // false. The default tolerance absorbs float rounding at coordinates of a few hundred.
    void ExpectQuadNear(const QUAD<float>& actual, const QUAD<float>& expected, float tolerance = 1e-3f)
    {
        EXPECT_TRUE(actual.IsEqual(expected, tolerance))
            << "(" << actual.P0[0] << "," << actual.P0[1] << ") (" << actual.P1[0] << "," << actual.P1[1] << ") ("
            << actual.P2[0] << "," << actual.P2[1] << ") (" << actual.P3[0] << "," << actual.P3[1] << ")";
    }

    // NaN and infinity both fail here. A comparison with expected corners would not do for
    // degenerate input, where the exact position is left open.
    bool Finite(const QUAD<float>& q)
    {
        for (const cml::vector2f* p : {&q.P0, &q.P1, &q.P2, &q.P3})
            if (!std::isfinite((*p)[0]) || !std::isfinite((*p)[1]))
                return false;
        return true;
    }

    // Fills its parent exactly. Tests that need an area start from this, since a default shape has
    // none.
    GUIShape Unit()
    {
        GUIShape shape;
        shape.SetRelativ(Rect(0, 0, 1, 1));
        return shape;
    }

    // 200 by 200 with its centre at (200, 150). The corner lies away from the origin, so a result
    // that forgets the parent's position cannot pass.
    const QUAD<float> kSquare = Rect(100, 50, 300, 250);

    // A window built in code, with goals read from XML.
    class ShapeGoals : public ::testing::Test
    {
    protected:
        // The window's map holds the goal, so the returned reference stays good while the entry
        // does; a second goal with the same NAME would replace it. The goal gets the window as its
        // owner, through which it finds the current shape, the history and the other goals.
        GUIShapeGoal& Add(const std::wstring& xml)
        {
            auto goal = std::make_shared<GUIShapeGoal>(Parse(xml), &window);
            window.GetShapeGoals()[goal->GetName()] = goal;
            return *goal;
        }

        // Returns a reference, so a test can alter the source after a goal was built and see
        // whether the goal follows.
        GUIShape& Current() { return window.GetCurrentState().shape; }

        GUIWindow window;
    };
}

// ROTATION is written in the XML, so 30 stays the goal's own value although the default rule would
// give 45. RELATIV and VERH_PARAM are not written and come from the current shape.
TEST_F(ShapeGoals, DefaultActualTakesEveryValueButTheOnesWrittenFromTheCurrentShape)
{
    Current().SetRelativ(Rect(0.1f, 0.2f, 0.3f, 0.4f));
    Current().SetRotation(45.0f);
    Current().SetVerhParam(cml::vector2f(2.0f, 0.5f));
    GUIShapeGoal& goal = Add(L"<SHAPE NAME=\"G\" ROTATION=\"30\"><DEFAULT_INHERT USE=\"ACTUAL\"/></SHAPE>");
    EXPECT_EQ(goal.GetRotation(0), 30.0f);
    EXPECT_EQ(goal.GetRelativ(0), Rect(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(goal.GetVerhParam(0), cml::vector2f(2.0f, 0.5f));
    // Resolved at every read: the goal follows its source.
    Current().SetRelativ(Rect(0, 0, 1, 1));
    EXPECT_EQ(goal.GetRelativ(0), Rect(0, 0, 1, 1));

    // A setter makes the value the goal's own from then on.
    goal.SetRelativ(Rect(0.5f, 0.5f, 0.6f, 0.6f));
    // The source changes once more after the setter; without that, a goal still linked to it could
    // go unnoticed.
    Current().SetRelativ(Rect(0, 0, 0.2f, 0.2f));
    EXPECT_EQ(goal.GetRelativ(0), Rect(0.5f, 0.5f, 0.6f, 0.6f));
    EXPECT_EQ(goal.GetSpec(GUIShapeGoal::RELATIV).mode, GUIInheritMode::ORG);
}

TEST_F(ShapeGoals, AnInheritElementOverridesTheDefault)
{
    Current().SetRotation(45.0f);
    GUIShapeGoal& goal =
        Add(L"<SHAPE NAME=\"G\"><DEFAULT_INHERT USE=\"ACTUAL\"/><ROTATION_INHERT USE=\"ORG\"/></SHAPE>");
    // With ORG the goal answers its own rotation. None was written, so that is the initial 0 and
    // not the 45 of the current shape.
    EXPECT_EQ(goal.GetRotation(0), 0.0f);
}

// The argument of the getter counts steps back from the history position. Whenever the steps lead
// outside the history, the goal falls back on its own 10; inside it, the source gives 45.
TEST_F(ShapeGoals, LastAnswersOwnValuesOutsideTheHistory)
{
    Current().SetRotation(45.0f);
    GUIShapeGoal& goal = Add(L"<SHAPE NAME=\"G\" ROTATION=\"10\"><ROTATION_INHERT USE=\"LAST\"/></SHAPE>");
    EXPECT_EQ(goal.GetRotation(0), 10.0f) << "empty history";

    // An entry that names no anim goal of the window stands for the current state.
    window.GetAnimGoalHistory() = {L"OPEN", L"CLOSED"};
    window.SetAnimGoalHistoryPosition(1);
    EXPECT_EQ(goal.GetRotation(0), 45.0f);
    // Position 1 less 2 steps gives -1, which is before the first entry.
    EXPECT_EQ(goal.GetRotation(2), 10.0f) << "two steps back lies before the history";
    // With two entries the valid positions are 0 and 1, so 5 points past the end.
    window.SetAnimGoalHistoryPosition(5);
    EXPECT_EQ(goal.GetRotation(0), 10.0f) << "beyond its end";

    // The depth does not wrap: a walk that has taken 255 steps stops with the own value.
    window.GetAnimGoalHistory().assign(300, L"OPEN");
    // Starting at 299, 255 steps back would be entry 44, which exists. The own value at that depth
    // therefore comes from the step limit and not from running out of history.
    window.SetAnimGoalHistoryPosition(299);
    EXPECT_EQ(goal.GetRotation(254), 45.0f);
    EXPECT_EQ(goal.GetRotation(255), 10.0f);
}

TEST_F(ShapeGoals, NameTakesTheNamedGoalOrTheCurrentShape)
{
    Current().SetRotation(45.0f);
    Add(L"<SHAPE NAME=\"BASE\" ROTATION=\"20\"/>");
    // The text after the blank is dropped: the rule looks for BASE, as the stored goal name below
    // confirms.
    GUIShapeGoal& named = Add(L"<SHAPE NAME=\"A\"><ROTATION_INHERT USE_FROM=\"BASE  trailing\"/></SHAPE>");
    GUIShapeGoal& missing = Add(L"<SHAPE NAME=\"B\"><ROTATION_INHERT USE_FROM=\"NOBODY\"/></SHAPE>");
    // USE after USE_FROM sets the mode to ACTUAL but leaves the name in place. The result is 45
    // from the current shape, not 20 from BASE.
    GUIShapeGoal& both = Add(L"<SHAPE NAME=\"C\"><ROTATION_INHERT USE_FROM=\"BASE\" USE=\"ACTUAL\"/></SHAPE>");
    EXPECT_EQ(named.GetRotation(0), 20.0f);
    EXPECT_EQ(named.GetSpec(GUIShapeGoal::ROTATION).GetGoalName(), L"BASE");
    EXPECT_EQ(missing.GetRotation(0), 45.0f);
    EXPECT_EQ(both.GetSpec(GUIShapeGoal::ROTATION).mode, GUIInheritMode::ACTUAL);
    EXPECT_EQ(both.GetSpec(GUIShapeGoal::ROTATION).GetGoalName(), L"BASE");
    EXPECT_EQ(both.GetRotation(0), 45.0f);

    // A copy keeps the rule and its name as its own.
    const GUIShapeGoal copy(named);
    // Changing the source of the copy must not reach the copy. The copy still resolves BASE to 20,
    // which also shows that it kept its owner, while the changed goal finds no NOBODY and falls
    // back to 45.
    named.GetSpec(GUIShapeGoal::ROTATION).SetGoalName(L"NOBODY");
    EXPECT_EQ(copy.GetSpec(GUIShapeGoal::ROTATION).GetGoalName(), L"BASE");
    EXPECT_EQ(copy.GetRotation(0), 20.0f);
    EXPECT_EQ(named.GetRotation(0), 45.0f);
}

// A takes its rotation from B and B from A, so a plain lookup would recurse without end. Either
// own value, 1 or 2, is accepted as the place where the walk stops; 45 is not, because the current
// shape belongs to neither goal.
TEST_F(ShapeGoals, ANameCycleEndsWithAnOwnValue)
{
    Current().SetRotation(45.0f);
    GUIShapeGoal& a = Add(L"<SHAPE NAME=\"A\" ROTATION=\"1\"><ROTATION_INHERT USE_FROM=\"B\"/></SHAPE>");
    GUIShapeGoal& b = Add(L"<SHAPE NAME=\"B\" ROTATION=\"2\"><ROTATION_INHERT USE_FROM=\"A\"/></SHAPE>");
    const float fromA = a.GetRotation(0);
    const float fromB = b.GetRotation(0);
    EXPECT_TRUE(fromA == 1.0f || fromA == 2.0f) << fromA;
    EXPECT_TRUE(fromB == 1.0f || fromB == 2.0f) << fromB;
    // The guard is released again: a plain chain still resolves afterwards.
    GUIShapeGoal& c = Add(L"<SHAPE NAME=\"C\"><ROTATION_INHERT USE_FROM=\"D\"/></SHAPE>");
    Add(L"<SHAPE NAME=\"D\" ROTATION=\"7\"/>");
    // D was added after C, so the name has to be looked up at the read and not when the goal is
    // parsed.
    EXPECT_EQ(c.GetRotation(0), 7.0f);
}

// Without a window there is no history, current shape or goal map to ask, so each rule has to end
// at the own value 5 without touching the null owner.
TEST(ShapeGoal, WithoutOwnerEveryModeAnswersTheOwnValue)
{
    for (const wchar_t* mode : {L"LAST", L"ACTUAL", L"NAME"})
    {
        // USE stands after USE_FROM so that the mode under test decides, while a name is present
        // in each round.
        GUIShapeGoal goal(Parse(std::wstring(L"<SHAPE ROTATION=\"5\"><ROTATION_INHERT USE_FROM=\"X\" USE=\"") + mode +
                                L"\"/></SHAPE>"),
                          nullptr);
        EXPECT_EQ(goal.GetRotation(0), 5.0f) << mode;
    }
}

TEST(ShapeGoal, ReadsTheValueForms)
{
    struct Case
    {
        const wchar_t* attributes;
        cml::vector2f verhParam;
        cml::vector2f minSize;
        cml::vector2f maxSize;
    };
    // The largest finite float is the upper limit when no MAX_SIZE_RELATIV is written, just as -1
    // is the unwritten minimum.
    const float big = 3.4028235e38f;
    // Two numbers form a ratio: "4 3" gives x = 4 / 3 and y = 3 / 4. With "1 2 3" the first pair
    // gives x = 0.5 and y becomes 1. A zero, as in "4 0", yields 0 for both instead of a division
    // by zero. The X and Y attributes set one component and leave the other at 0.
    const Case cases[] = {
        {L"VERH_PARAM=\"4 3\"", {4.0f / 3.0f, 0.75f}, {-1, -1}, {big, big}},
        {L"VERH_PARAM=\"2\"", {1.0f, 1.0f}, {-1, -1}, {big, big}},
        {L"VERH_PARAM=\"1 2 3\"", {0.5f, 1.0f}, {-1, -1}, {big, big}},
        {L"VERH_PARAM=\"4 0\"", {0.0f, 0.0f}, {-1, -1}, {big, big}},
        // A single positive number gives 1; stored files rely on it.
        {L"VERH_PARAM_X=\"5\"", {1.0f, 0.0f}, {-1, -1}, {big, big}},
        {L"VERH_PARAM_Y=\"3 4\"", {0.0f, 0.75f}, {-1, -1}, {big, big}},
        // A single number sets y to 0; stored files rely on it.
        {L"MIN_SIZE_RELATIV=\"0.5\" MAX_SIZE_RELATIV=\"0.5\"", {0, 0}, {0.5f, 0.0f}, {0.5f, 0.0f}},
        {L"MIN_SIZE_RELATIV=\"0.2 0.3\"", {0, 0}, {0.2f, 0.3f}, {big, big}},
    };
    for (const Case& c : cases)
    {
        GUIShapeGoal goal(Parse(std::wstring(L"<SHAPE ") + c.attributes + L"/>"), nullptr);
        EXPECT_EQ(goal.GetVerhParam(0), c.verhParam) << std::wstring(c.attributes).size();
        EXPECT_EQ(goal.GetMinSizeRelativ(0), c.minSize);
        EXPECT_EQ(goal.GetMaxSizeRelativ(0), c.maxSize);
    }

    // Both rotation attributes are present and the radian one wins: pi becomes 180 degrees, not
    // 10. A single ROTCENTER number fills both components, unlike the size limits above, where y
    // becomes 0.
    GUIShapeGoal radians(Parse(L"<SHAPE ROTATION=\"10\" ROTATION_RAD=\"3.14159265\" ROTCENTER=\"0.25\"/>"), nullptr);
    EXPECT_NEAR(radians.GetRotation(0), 180.0f, 1e-3f);
    EXPECT_EQ(radians.GetRotCenter(0), cml::vector2f(0.25f, 0.25f));
}

TEST(ShapeQuad, AsTable)
{
    struct Case
    {
        const char* what;
        QUAD<float> relativ;
        cml::vector2f verhParam;
        bool useMin;
        QUAD<float> expected;
    };
    // In "fits inside" the width of 200 stays and the height becomes 200 * 0.75 = 150, centred
    // between 75 and 225. In "covers" the height stays and the width becomes 200 * 4 / 3, about
    // 266.7, so 33.3 sticks out on each side. In "width only" the window is 100 high, x = 0.5
    // makes it 50 wide about the centre 150, and y = 0 leaves the height alone.
    const Case cases[] = {
        {"unit RELATIV is the parent", Rect(0, 0, 1, 1), {0, 0}, true, kSquare},
        {"4:3 fits inside", Rect(0, 0, 1, 1), {4.0f / 3.0f, 0.75f}, true, Rect(100, 75, 300, 225)},
        {"4:3 covers",
         Rect(0, 0, 1, 1),
         {4.0f / 3.0f, 0.75f},
         false,
         Rect(100 - 100.0f / 3, 50, 300 + 100.0f / 3, 250)},
        {"width only", Rect(0, 0, 0.5f, 0.5f), {0.5f, 0}, true, Rect(125, 50, 175, 150)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIShape shape;
        shape.SetRelativ(c.relativ);
        shape.SetVerhParam(c.verhParam);
        shape.SetVerhParamUseMin(c.useMin);
        QUAD<float> out;
        ExpectQuadNear(shape.ComputeQuad(out, kSquare), c.expected);
    }

    // A default shape lies collapsed on the parent's first corner.
    QUAD<float> out;
    // All corners equal P0 because a default shape has neither relative size nor offsets.
    ExpectQuadNear(GUIShape().ComputeQuad(out, kSquare), QUAD<float>(kSquare.P0, kSquare.P0, kSquare.P0, kSquare.P0));
}

// The offsets are added in parent units to the corners that RELATIV gives: 300 + 40 = 340 and 250
// + 30 = 280.
TEST(ShapeQuad, AbsoluteOffsetsAndAspectInACollapsedParent)
{
    GUIShape shape = Unit();
    const QUAD<float> offsets = Rect(0, 0, 40, 30);
    shape.SetAbsolut(offsets);
    QUAD<float> out;
    ExpectQuadNear(shape.ComputeQuad(out, kSquare), Rect(100, 50, 340, 280));

    // Collapsed parent: the aspect step is skipped, the offsets stay.
    shape.SetVerhParam(cml::vector2f(2.0f, 0.5f));
    const QUAD<float> point = Rect(10, 10, 10, 10);
    // The window is 40 by 30 from the offsets alone. A ratio of 2 would have altered one of the
    // sides, so the unchanged size shows that the step was left out.
    ExpectQuadNear(shape.ComputeQuad(out, point), Rect(10, 10, 50, 40));
}

// Limits are fractions of the parent's sides, with x along its width and y along its height. A
// window that breaks a limit gets the limit as its new length.
TEST(ShapeQuad, SizeLimits)
{
    const QUAD<float> parent = Rect(0, 0, 200, 100);
    QUAD<float> out;

    GUIShape small;
    small.SetRelativ(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    small.SetMinSizeRelativ(cml::vector2f(0.5f, 0.5f));
    // RELATIV gives 50 by 25 at (50, 25). The minimum is half of 200 by 100, so the window grows
    // to 100 by 50 and its upper left corner stays.
    ExpectQuadNear(small.ComputeQuad(out, parent), Rect(50, 25, 150, 75));

    GUIShape large;
    large.SetRelativ(Rect(0, 0, 2, 2));
    // A limit far above the window's size must leave it untouched at twice the parent, 400 by 200.
    large.SetMaxSizeRelativ(cml::vector2f(1e7f, 1e7f));
    ExpectQuadNear(large.ComputeQuad(out, parent), Rect(0, 0, 400, 200));

    // A parent turned by a quarter: its width runs down the screen.
    const QUAD<float> turned(cml::vector2f(0, 0), cml::vector2f(0, 200), cml::vector2f(-100, 200),
                             cml::vector2f(-100, 0));
    // Lengths have to be measured along the parent's edges, not along the screen axes. The minimum
    // is again 100 by 50, but the 100 now run down from y = 50 to 150 and the 50 run across from x
    // = 0 to -50.
    ExpectQuadNear(small.ComputeQuad(out, turned), QUAD<float>(cml::vector2f(0, 50), cml::vector2f(0, 150),
                                                               cml::vector2f(-50, 150), cml::vector2f(-50, 50)));

    // The single-number form: half the parent's width, no height.
    GUIShapeGoal half(Parse(L"<SHAPE MAX_SIZE_RELATIV=\"0.5\"><RELATIV L=\"0\" T=\"0\" R=\"1\" B=\"1\"/></SHAPE>"),
                      nullptr);
    // A maximum of 0 counts as a real limit and not as "no limit", so the height shrinks to
    // nothing.
    ExpectQuadNear(half.ComputeQuad(out, parent), Rect(0, 0, 100, 0));
}

TEST(ShapeQuad, RotationTurnsAboutTheCentre)
{
    GUIShape shape = Unit();
    shape.SetRotation(90.0f);
    QUAD<float> out;
    shape.ComputeQuad(out, kSquare);
    // A square turned by a quarter covers itself with its corners moved on by one.
    EXPECT_TRUE(out.P0 != kSquare.P0);
    const auto same = [](const cml::vector2f& a, const cml::vector2f& b) { return (a - b).length() < 1e-3f; };
    // Either neighbour is accepted, so the test does not fix the direction of a positive angle.
    EXPECT_TRUE(same(out.P0, kSquare.P1) || same(out.P0, kSquare.P3));
    // The middle of the diagonal is still the centre of the parent square, so the default rotation
    // centre is the middle of the window.
    EXPECT_TRUE(same((out.P0 + out.P2) * 0.5f, cml::vector2f(200, 150)));
}

// A side of length zero has no direction, and dividing by its length gives NaN or infinity, which
// would spread to whatever is placed inside the window. The rows put the zero side once in the
// parent and once in the window itself.
TEST(ShapeQuad, DegenerateSizesGiveFiniteCorners)
{
    const QUAD<float> flat = Rect(0, 0, 0, 100);
    const QUAD<float> line = Rect(0, 50, 200, 50);
    struct Case
    {
        const char* what;
        QUAD<float> parent;
        QUAD<float> relativ;
        cml::vector2f verhParam;
        cml::vector2f minSize;
    };
    // With kSquare as parent the zero size comes from RELATIV, whose left and right, or all edges,
    // coincide at 0.5.
    const Case cases[] = {
        {"aspect in a parent without width", flat, Rect(0, 0, 1, 1), {1, 1}, {-1, -1}},
        {"aspect in a parent without height", line, Rect(0, 0, 1, 1), {1, 1}, {-1, -1}},
        {"aspect on a window without width", kSquare, Rect(0.5f, 0, 0.5f, 1), {1, 1}, {-1, -1}},
        {"aspect on a collapsed window", kSquare, Rect(0.5f, 0.5f, 0.5f, 0.5f), {2, 0.5f}, {-1, -1}},
        {"minimum on a window without size", kSquare, Rect(0.5f, 0.5f, 0.5f, 0.5f), {0, 0}, {0.5f, 0.5f}},
        {"minimum in a parent without width", flat, Rect(0, 0, 1, 1), {0, 0}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        GUIShape shape;
        shape.SetRelativ(c.relativ);
        shape.SetVerhParam(c.verhParam);
        shape.SetMinSizeRelativ(c.minSize);
        QUAD<float> out;
        EXPECT_TRUE(Finite(shape.ComputeQuad(out, c.parent))) << c.what;
    }
}

// The start angle is reduced first, then the end is shifted by a full turn where that makes the
// way shorter, and the result is not reduced again.
TEST(ShapeBlend, RotationAlongTheShorterArc)
{
    struct Case
    {
        float from;
        float to;
        float t;
        float expected;
    };
    // From 350 to 10 the end becomes 370, so halfway is 360. From -30 to 30 the start becomes 330
    // and the end 390. An exact half turn goes downwards, from 0 to -180. Reduction leaves 360 as
    // it is, so 720 ends at 360 and not at 0. The 1e30 row needs a true remainder: subtracting 360
    // from so large a float does not change it.
    const Case cases[] = {
        {350, 10, 1.0f, 370}, {350, 10, 0.5f, 360}, {0, 180, 1.0f, -180}, {-30, 30, 0.0f, 330},
        {-30, 30, 1.0f, 390}, {720, 0, 0.0f, 360},  {-360, 90, 0.0f, 0},  {1e30f, 0, 0.0f, std::fmod(1e30f, 360.0f)},
    };
    for (const Case& c : cases)
    {
        GUIShape from, to, target;
        from.SetRotation(c.from);
        to.SetRotation(c.to);
        from.SetRotateMod360(true);
        to.SetRotateMod360(true);
        target.Blend(from, to, c.t);
        EXPECT_NEAR(target.GetRotation(0), c.expected, 1e-2f) << c.from << " -> " << c.to << " at " << c.t;
    }

    // Without the switch the angles are taken as they are.
    GUIShape from, to, target;
    from.SetRotation(350);
    to.SetRotation(10);
    target.Blend(from, to, 0.5f);
    // The plain mean of 350 and 10, the long way round.
    EXPECT_EQ(target.GetRotation(0), 180.0f);
    // An infinite angle from data ends as well.
    from.SetRotation(INFINITY);
    to.SetRotateMod360(true);
    // Infinity less 360 is still infinity, so a loop that subtracts turns would never finish. The
    // point is that the call returns; no value is checked.
    target.Blend(from, to, 0.5f);
}

// Flags and the aspect parameter cannot be mixed and are taken whole from the end shape, even at
// 0.5, whereas RELATIV is interpolated to half its size. The name changes over just above the
// middle: 0.5 still gives FROM, 0.51 gives TO.
TEST(ShapeBlend, SwitchedValuesNameAndChangedFlag)
{
    GUIShape from, to;
    from.SetName(L"FROM");
    to.SetName(L"TO");
    to.SetMoveRelativ(false);
    to.SetVerhParam(cml::vector2f(2, 0.5f));
    to.SetVerhParamUseMin(false);
    to.SetRelativ(Rect(0, 0, 1, 1));

    GUIShape target;
    target.Blend(from, to, 0.5f);
    EXPECT_FALSE(target.GetMoveRelativ(0));
    EXPECT_EQ(target.GetVerhParam(0), cml::vector2f(2, 0.5f));
    EXPECT_FALSE(target.GetVerhParamUseMin(0));
    EXPECT_EQ(target.GetName(), L"FROM");
    EXPECT_EQ(target.GetRelativ(0), Rect(0, 0, 0.5f, 0.5f));
    target.Blend(from, to, 0.51f);
    EXPECT_EQ(target.GetName(), L"TO");

    GUIShape self = Unit();
    self.changed = false;
    // The target is also both inputs. Nothing differs afterwards, so changed has to stay false.
    self.Blend(self, self, 0.3f);
    EXPECT_FALSE(self.changed);
    EXPECT_EQ(self.GetRelativ(0), Rect(0, 0, 1, 1));
    // The default shape has an empty RELATIV, so blending from it shrinks the unit rectangle, and
    // the difference raises the flag.
    self.Blend(from, self, 0.3f);
    EXPECT_TRUE(self.changed);
}

// Shapes with nothing to inherit must give the same result by both routes. The values are compared
// without tolerance, so the two routes have to agree to the last bit and a change to one blend
// needs the same change in the other.
TEST(ShapeBlend, StoredValuesBlendAsTheResolvedOnesOfGoalsThatInheritNothing)
{
    GUIShape from, to;
    from.SetName(L"FROM");
    to.SetName(L"TO");
    from.SetRelativ(Rect(0.1f, 0.2f, 0.3f, 0.4f));
    to.SetRelativ(Rect(0.7f, 0.2f, 0.9f, 0.4f));
    from.SetAbsolut(Rect(-3, 1, 2, 5));
    to.SetRotation(350.0f);
    to.SetRotateMod360(true);
    to.SetRotCenter(cml::vector2f(0.2f, 0.7f));
    to.SetMinSizeRelativ(cml::vector2f(0.1f, 0.1f));
    to.SetMaxSizeRelativ(cml::vector2f(0.8f, 0.9f));
    to.SetSizeRelativ(false);
    to.SetVerhParamCenter(cml::vector2f(0.0f, 1.0f));
    // The factors include both ends, both sides of the name switch at 0.5, and 1.4, which lies
    // past the end shape.
    for (const float t : {0.0f, 0.3f, 0.5f, 0.51f, 1.0f, 1.4f})
    {
        GUIShape resolved, stored;
        resolved.Blend(from, to, t);
        stored.BlendStored(from, to, t);
        EXPECT_EQ(stored.GetRelativ(0), resolved.GetRelativ(0)) << t;
        EXPECT_EQ(stored.GetAbsolut(0), resolved.GetAbsolut(0)) << t;
        EXPECT_EQ(stored.GetRotation(0), resolved.GetRotation(0)) << t;
        EXPECT_EQ(stored.GetRotCenter(0), resolved.GetRotCenter(0)) << t;
        EXPECT_EQ(stored.GetMinSizeRelativ(0), resolved.GetMinSizeRelativ(0)) << t;
        EXPECT_EQ(stored.GetMaxSizeRelativ(0), resolved.GetMaxSizeRelativ(0)) << t;
        EXPECT_EQ(stored.GetSizeRelativ(0), resolved.GetSizeRelativ(0)) << t;
        EXPECT_EQ(stored.GetVerhParamCenter(0), resolved.GetVerhParamCenter(0)) << t;
        EXPECT_EQ(stored.GetRotateMod360(0), resolved.GetRotateMod360(0)) << t;
        EXPECT_EQ(stored.GetName(), resolved.GetName()) << t;
    }
}

TEST(ShapeMove, RelativeMovesByDeltaOverSize)
{
    GUIShape shape = Unit();
    shape.Move(Rect(0, 0, 200, 100), cml::vector2f(20, 10));
    // The delta is divided by the parent's size, 20 / 200 and 10 / 100, and the resulting 0.1 is
    // added to all corners, so the size stays the same.
    ExpectQuadNear(shape.GetRelativ(0), Rect(0.1f, 0.1f, 1.1f, 1.1f), 1e-4f);

    shape.SetMoveRelativ(false);
    shape.changed = false;
    shape.Move(Rect(0, 0, 200, 100), cml::vector2f(20, 10));
    // With the relative switch off the delta goes undivided into ABSOLUT. All four offsets become
    // (20, 10), which as a rectangle is a single point.
    ExpectQuadNear(shape.GetAbsolut(0), Rect(20, 10, 20, 10));
    EXPECT_TRUE(shape.changed);
}

// Handles 0 to 3 are the corners P0 to P3. Handles 4 to 7 are the edges that start at P0, P1, P2
// and P3, the last one closing back to P0. Handle 8 moves no corner, yet changed is raised for it
// too.
TEST(ShapeResize, HandlesMoveTheirCorners)
{
    const cml::vector2f d(10, 20);
    const cml::vector2f o(0, 0);
    struct Case
    {
        uint32_t handle;
        bool keepRect;
        cml::vector2f p0, p1, p2, p3;
    };
    // To keep the rectangle, the neighbours of a dragged corner take the part of the delta they
    // share with it: for corner 0, P1 follows by 20 in y and P3 by 10 in x. Without keepRect the
    // whole delta goes to the dragged points alone.
    const Case cases[] = {
        {0, false, d, o, o, o},
        {5, false, o, d, d, o},
        {0, true, d, {0, 20}, o, {10, 0}},
        {2, true, o, {10, 0}, d, {0, 20}},
        // Edges keep only the part of the delta across them.
        {4, true, {0, 20}, {0, 20}, o, o},
        {5, true, o, {10, 0}, {10, 0}, o},
        {6, true, o, o, {0, 20}, {0, 20}},
        {7, true, {10, 0}, o, o, {10, 0}},
        {8, true, o, o, o, o},
    };
    for (const Case& c : cases)
    {
        GUIShape shape;
        // Sends the result to ABSOLUT, where the delta appears in its own units and can be
        // compared exactly.
        shape.SetSizeRelativ(false);
        shape.changed = false;
        shape.Resize(kSquare, d, c.handle, c.keepRect);
        EXPECT_EQ(shape.GetAbsolut(0), QUAD<float>(c.p0, c.p1, c.p2, c.p3)) << c.handle << " " << c.keepRect;
        EXPECT_TRUE(shape.changed);
    }
}
