/*
 * Checks window animators built from short XML elements: which blend, timing and motion targets
 * they choose, how these act on quads and colours, how script programs supply targets, and how
 * prefabs are cloned and loaded over. An animator is created, advanced with Update or
 * UpdateMotion, and then applied at some strength to a quad or colour. Many tests set motion.value
 * directly to check the applying apart from the advancing. The animators share one random
 * generator, so a test that needs exact draws resets it or copies its state first.
 */
#include "engine/gui/GUITestSupport.h"

#include "engine/engine/script/StackMachine.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"
#include "engine/gui/animators/GUIWindowAnimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Engine;
using GUITest::Parse;
using GUITest::Rect;

namespace
{
    // The cast makes the expected kind part of the check. An element without TYPE yields a linear
    // mover, which several tests rely on. On a mismatch the XML is printed and null is returned,
    // because EXPECT_TRUE does not end the test.
    template <typename Kind = GUIWindowAnimator>
    std::shared_ptr<Kind> Make(const std::wstring& xml)
    {
        auto made = std::dynamic_pointer_cast<Kind>(GUIWindowAnimator::Create(Parse(xml)));
        EXPECT_TRUE(made) << std::string(xml.begin(), xml.end());
        return made;
    }

    // The blend targets of successive legs, one leg per second at the default speeds.
    std::vector<float> BlendTargets(GUIWindowAnimator& animator, int count)
    {
        // The first target is already chosen when the animator is created, so count targets take
        // count - 1 updates.
        std::vector<float> out{animator.blend.to};
        for (int i = 1; i < count; ++i)
        {
            animator.Update(1.0f);
            out.push_back(animator.blend.to);
        }
        return out;
    }

    // The element type follows the kind: Vector4 for movers, float for rotators, a two-component
    // vector for scalers. The return type needs declval because the parameter's name is not yet in
    // scope there.
    template <typename Kind>
    std::vector<decltype(std::declval<Kind&>().motion.to)> MotionTargets(Kind& animator, int count)
    {
        std::vector<decltype(animator.motion.to)> out{animator.motion.to};
        for (int i = 1; i < count; ++i)
        {
            // One leg lasts 1 / speed seconds: at a speed of 0.25 that is 4 seconds. The speed is
            // read again for each step, so a leg is completed even if the speed has changed since
            // the last one.
            animator.UpdateMotion(1.0f / animator.motion.speed);
            out.push_back(animator.motion.to);
        }
        return out;
    }

    void ExpectQuadNear(const QUAD<float>& actual, const QUAD<float>& expected)
    {
        // All four corners are printed because a turned or partly moved quad cannot be read from
        // two of them.
        EXPECT_TRUE(actual.IsEqual(expected, 1e-3f))
            << "(" << actual.P0[0] << "," << actual.P0[1] << ") (" << actual.P1[0] << "," << actual.P1[1] << ") ("
            << actual.P2[0] << "," << actual.P2[1] << ") (" << actual.P3[0] << "," << actual.P3[1] << ")";
    }

    // The parent is wider than it is high, so a relative distance taken from the wrong side would
    // show in the numbers.
    const QUAD<float> kParent = Rect(0, 0, 200, 100);
}

TEST(GUIWindowAnimator, BlendTargetsPulseFromTheSecondValueOrDrawBetweenThem)
{
    const auto pulsing = Make(L"<ANIMATOR BLEND_VERH=\"0.6\"/>");
    // The missing second value counts as 0 and comes first, so the targets start at 0.0 and then
    // alternate with 0.6.
    EXPECT_EQ(BlendTargets(*pulsing, 5), (std::vector<float>{0.0f, 0.6f, 0.0f, 0.6f, 0.0f}));

    const auto random = Make(L"<ANIMATOR BLEND_VERH=\"0.6\" BLEND_PULSATE=\"0\"/>");
    // Drawn targets can only be checked against their bounds, over enough draws to make an outlier
    // likely to show.
    for (const float target : BlendTargets(*random, 20))
    {
        EXPECT_GE(target, 0.0f);
        EXPECT_LE(target, 0.6f);
    }

    // The defaults keep the animator at full strength and at the window's pace.
    const auto plain = Make(L"<ANIMATOR/>");
    // Steps of 0.7 do not line up with the one-second legs, so the values are sampled at different
    // places within a leg and must be 1 there too, not just at the ends.
    for (int i = 0; i < 5; ++i)
    {
        plain->Update(0.7f);
        EXPECT_FLOAT_EQ(plain->blend.value, 1.0f);
        EXPECT_FLOAT_EQ(plain->timing.value, 1.0f);
    }
}

TEST(GUIWindowAnimator, TimingZeroStillsTheAnimatorForGood)
{
    const auto animator = Make<GUIWindowMoverLinear>(L"<ANIMATOR TIMING=\"0\" DISTANCE=\"10\"/>");
    // The first leg brings the timing down to 0 within a second: 0.5 s in, the animator still
    // reports activity, and at 1.1 s in all it reports none.
    EXPECT_EQ(animator->Update(0.5f), 1);
    EXPECT_EQ(animator->Update(0.6f), 0);
    const float t = animator->motion.t;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(animator->Update(1.0f), 0);
    // Compared exactly, because a stilled animator must leave the position untouched over the five
    // further seconds, not merely close to its old value.
    EXPECT_EQ(animator->motion.t, t);
}

TEST(GUIWindowAnimator, ReadsCornersAndSharesOneMachineOfTheLargestStack)
{
    struct Case
    {
        const wchar_t* corners;
        int32_t expected;
    };
    // The corners form a bit mask in which the top pair is 3 and the bottom pair 12. "ALL !TL" is
    // 15 - 1 = 14, and "T BL" is 3 + 4 = 7.
    for (const Case& c : {Case{L"ALL !TL", 14}, Case{L"T BL", 7}, Case{L"", 0}})
        EXPECT_EQ(Make(std::wstring(L"<ANIMATOR ANIMATE_VERTEX=\"") + c.corners + L"\"/>")->animateVertex, c.expected);

    // The largest stack stands in the middle, so a machine sized by the first or the last program
    // would not have room for 32. An animator without programs gets no machine at all.
    const auto programs = Make(L"<ANIMATOR><TIME_PROGRAM STACK_SIZE=\"16\"/><BLEND_PROGRAM STACK_SIZE=\"32\"/>"
                               L"<PROGRAM STACK_SIZE=\"8\"/></ANIMATOR>");
    ASSERT_TRUE(programs->machine);
    EXPECT_EQ(programs->machine->GetCapacity(), 32);
    EXPECT_FALSE(Make(L"<ANIMATOR/>")->machine);
}

TEST(GUIWindowAnimator, BlendProgramSetsTheTargetAndFailedRunsFallBack)
{
    struct Case
    {
        const wchar_t* commands;
        float firstTarget;
    };
    // Without a usable NEW the pulse of 1.0 and 1.0 answers.
    const Case cases[] = {
        {L"0.25 PUSH_VAR NEW 0 RETURN", 0.25f},
        {L"0.25 PUSH_VAR NEW", 1.0f},            // runs off its end
        {L"0.25 PUSH_VAR OTHER 0 RETURN", 1.0f}, // leaves no NEW
        {L"abc PUSH_VAR NEW 0 RETURN", 1.0f},    // NEW is no number
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.commands, c.commands + std::wcslen(c.commands)));
        // PUSH_VAR stores the value on top of the stack under the name that follows it, so the
        // first case leaves NEW = 0.25 before RETURN ends the run.
        const auto animator = Make(std::wstring(L"<ANIMATOR><BLEND_PROGRAM><COMMANDS>\"|") + c.commands +
                                   L"|\"</COMMANDS></BLEND_PROGRAM></ANIMATOR>");
        // The program has already run once by the time the animator is created, so its first
        // target is there without an Update.
        EXPECT_FLOAT_EQ(animator->blend.to, c.firstTarget);
    }
}

TEST(GUIWindowAnimator, StrengthFollowsTheWindowsOptionsAndReachesNestedAnimators)
{
    GUIWindow window;
    // The default ratio of 0 silences the animator unless the window's options carry a name listed
    // in an OPTIONS_BLEND_VERH element, here ON.
    const auto animator = Make(L"<ANIMATOR TYPE=\"MOVER_LINEAR\" DISTANCE=\"10\" WINKEL_START=\"0\" "
                               L"DEFAULT_OPTIONS_BLEND_VERH=\"0\"><OPTIONS_BLEND_VERH OPTIONS_NAME=\"ON\"/>"
                               L"<MOVER DISTANCE=\"10\" WINKEL_START=\"0\"/></ANIMATOR>");
    auto& mover = static_cast<GUIWindowMoverLinear&>(*animator);
    auto& child = static_cast<GUIWindowMoverLinear&>(*animator->children.at(0));
    // Both are put at an offset of 10 in y by hand, so what the quad shows depends on the
    // strengths alone.
    mover.motion.value = child.motion.value = Vector4(0.0f, 10.0f, 0.0f, 0.0f);
    window.GetAnimators().push_back(animator);

    // The quad is changed in place, so each measurement starts from a fresh one; its top edge
    // begins at 0 and therefore reads as the total offset.
    const auto moved = [&] {
        QUAD<float> q = Rect(0, 0, 10, 10);
        window.ApplyAnimatorsToQuad(q, kParent);
        return q.P0[1];
    };
    EXPECT_FLOAT_EQ(moved(), 0.0f) << "only under the options named ON";
    window.GetCurrentState().options.SetName(L"ON");
    EXPECT_FLOAT_EQ(moved(), 20.0f) << "the animator and its child";
    window.GetCurrentState().options.SetAnimatorBlendVerh(0.5f);
    child.blend.value = 0.5f;
    // The mover gives 10 * 0.5 = 5. The child gives 10 * 0.5 (its blend) * 0.5 (the ratio) * 0.5
    // (the mover's strength) = 1.25.
    EXPECT_FLOAT_EQ(moved(), 5.0f + 1.25f) << "the child: its blend times the ratio, times its parent's strength";

    // The ratio of the window's options also governs the colour animator, which names no options
    // of its own: at 0 the white stays white and the update reports nothing running.
    window.GetCurrentState().options.SetAnimatorBlendVerh(0.0f);
    EXPECT_FLOAT_EQ(moved(), 0.0f);
    ColorRGBA color(1.0f, 1.0f, 1.0f, 1.0f);
    window.GetAnimators().push_back(Make(L"<ANIMATOR TYPE=\"COLOR_LINEAR\" COLOR=\"0 0 0 0\"/>"));
    window.ApplyAnimatorsToColor(color);
    EXPECT_FLOAT_EQ(color.r, 1.0f);
    EXPECT_EQ(window.UpdateAnimators(1.0f), 0);
}

TEST(GUIWindowAnimator, APrefabClonedAndLoadedOverKeepsWhatTheElementLacks)
{
    const auto prefab = Make(L"<ANIMATOR NAME=\"P\" BLEND_VERH=\"0.6 0.3\" ANIMATE_VERTEX=\"T\"><MOVER/></ANIMATOR>");
    // Clone returns a raw pointer that the caller has to own.
    std::shared_ptr<GUIWindowAnimator> copy(prefab->Clone());
    copy->Load(Parse(L"<ANIMATOR TIMING=\"0.5 0.5\"><ANIMATOR TYPE=\"COLOR_LINEAR\"/></ANIMATOR>"));
    EXPECT_EQ(copy->blendRange, (GUIWindowAnimator::Range{0.6f, 0.3f}));
    EXPECT_EQ(copy->timingRange, (GUIWindowAnimator::Range{0.5f, 0.5f}));
    // 3 is the top pair from the prefab; the loaded element does not mention corners and so must
    // not reset them.
    EXPECT_EQ(copy->animateVertex, 3);
    // A child in the element is added behind the cloned ones instead of replacing them: first the
    // MOVER, then the colour animator.
    ASSERT_EQ(copy->children.size(), 2u);
    // Children are cloned too. If the pointers were shared, running or loading the copy would
    // disturb the prefab.
    EXPECT_NE(copy->children[0], prefab->children[0]);
    EXPECT_TRUE(std::dynamic_pointer_cast<GUIWindowColorLinear>(copy->children[1]));
    EXPECT_EQ(prefab->children.size(), 1u);
}

TEST(GUIWindowAnimator, AFreshRunReproducesTheSameTargets)
{
    const auto run = [] {
        // The reset has to come before the animator is created, because loading already draws the
        // first targets.
        GUIWindowAnimator::ResetRandomizer();
        const auto animator = Make<GUIWindowMoverLinear>(L"<ANIMATOR TYPE=\"Mover_Linear\" DISTANCE=\"5 10\" "
                                                         L"BLEND_VERH=\"0 1\" BLEND_PULSATE=\"0\"/>");
        std::vector<float> out;
        for (int i = 0; i < 5; ++i)
        {
            animator->Update(1.0f);
            // Distance and blend draw from the same generator, so recording both in turn also
            // catches a change in the order of the draws.
            out.push_back(animator->motion.to[0]);
            out.push_back(animator->blend.to);
        }
        return out;
    };
    EXPECT_EQ(run(), run());
}

TEST(GUIWindowAnimatorKinds, MoversFollowDistanceAndAngle)
{
    const auto still = Make<GUIWindowMoverLinear>(L"<ANIMATOR/>");
    // Without a distance the targets stay at the origin, whatever the angle.
    for (const Vector4& target : MotionTargets(*still, 4))
        EXPECT_EQ(target, Vector4(0.0f, 0.0f, 0.0f, 0.0f));

    // An angle of 0 points along positive y and each leg adds the delta of 180 degrees, so the
    // targets swing between y = 10 and y = -10.
    const auto swing =
        Make<GUIWindowMoverLinear>(L"<ANIMATOR DISTANCE=\"10\" WINKEL_START=\"0\" WINKEL_DELTA=\"180\"/>");
    // The first leg starts from no offset, so a window does not jump when its animator begins.
    EXPECT_EQ(swing->motion.from, Vector4(0.0f, 0.0f, 0.0f, 0.0f));
    const auto targets = MotionTargets(*swing, 4);
    const float expectedY[] = {10.0f, -10.0f, 10.0f, -10.0f};
    for (size_t i = 0; i < targets.size(); ++i)
    {
        // The angle goes through sine and cosine, which leave small remainders where 0 is meant,
        // hence the tolerance.
        EXPECT_NEAR(targets[i][0], 0.0f, 1e-3f);
        EXPECT_NEAR(targets[i][1], expectedY[i], 1e-3f);
    }

    const auto relative = Make<GUIWindowMoverLinear>(L"<ANIMATOR DISTANCE_REL=\"0.5\" WINKEL_START=\"90\"/>");
    relative->UpdateMotion(1.0f);
    // Half of the parent's width of 200 is 100, and 90 degrees points along negative x. The right
    // edge at 10 thus ends at -90 at full strength and at -40 at half strength.
    for (const auto& [strength, dx] : {std::pair{1.0f, -100.0f}, std::pair{0.5f, -50.0f}})
    {
        QUAD<float> q = Rect(0, 0, 10, 10);
        relative->ApplyToQuad(q, kParent, strength);
        EXPECT_NEAR(q.P2[0], 10.0f + dx, 1e-3f);
        EXPECT_NEAR(q.P2[1], 10.0f, 1e-3f);
    }
    // With no corner selected, even full strength must leave the quad as it was.
    relative->animateVertex = 0;
    QUAD<float> q = Rect(0, 0, 10, 10);
    relative->ApplyToQuad(q, kParent, 1.0f);
    ExpectQuadNear(q, Rect(0, 0, 10, 10));
}

TEST(GUIWindowAnimatorKinds, RotatorTargetsAndCorners)
{
    struct Case
    {
        const wchar_t* xml;
        float lowA, highA, lowB, highB; // alternate sides; equal sides when not pulsing
    };
    // In pulse mode the sides are paired across the four values: "0 20 5 30" draws one side from 0
    // to 5 and the other from 20 to 30. With PULSATE off, each target is drawn between the first
    // two, 0 and 20. A single value of 10 swings against 0.
    const Case cases[] = {
        {L"<ANIMATOR TYPE=\"ROTATOR_LINEAR\" ROTATION=\"-10 10\"/>", -10, -10, 10, 10},
        {L"<ANIMATOR TYPE=\"ROTATOR_LINEAR\" ROTATION=\"10\"/>", 10, 10, 0, 0},
        {L"<ANIMATOR TYPE=\"ROTATOR_LINEAR\" ROTATION=\"0 20 5 30\"/>", 0, 5, 20, 30},
        {L"<ANIMATOR TYPE=\"ROTATOR_LINEAR\" ROTATION=\"0 20 5 30\" PULSATE=\"0\"/>", 0, 20, 0, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.xml, c.xml + std::wcslen(c.xml)));
        const auto rotator = Make<GUIWindowRotatorLinear>(c.xml);
        const auto targets = MotionTargets(*rotator, 8);
        // The first side is drawn at load; from there the sides alternate.
        const bool firstIsA = targets[0] >= c.lowA && targets[0] <= c.highA;
        for (size_t i = 0; i < targets.size(); ++i)
        {
            // Even indices share the side of the first target. If that was 25, firstIsA is false,
            // so index 0 is held to side B, index 1 to side A, and so on.
            const bool a = (i % 2 == 0) == firstIsA;
            EXPECT_GE(targets[i], a ? c.lowA : c.lowB) << i;
            EXPECT_LE(targets[i], a ? c.highA : c.highB) << i;
        }
    }

    const auto top = Make<GUIWindowRotatorLinear>(L"<ANIMATOR TYPE=\"ROTATOR_LINEAR\" ANIMATE_VERTEX=\"T\"/>");
    // Only the top corners take part in the quarter turn about the centre (5, 5), so P2 and P3
    // have to stay where they were.
    top->motion.value = 90.0f;
    QUAD<float> q = Rect(0, 0, 10, 10);
    top->ApplyToQuad(q, kParent, 1.0f);
    EXPECT_NEAR(q.P2[0], 10.0f, 1e-4f);
    EXPECT_NEAR(q.P3[1], 10.0f, 1e-4f);
    EXPECT_FALSE(std::fabs(q.P0[0]) < 1e-3f && std::fabs(q.P0[1]) < 1e-3f) << "the top left corner turned";
    // A turn keeps the distance to the centre, about 7.07 here. This holds for either direction,
    // so the check does not fix which way the corner went.
    EXPECT_NEAR(std::hypot(q.P0[0] - 5.0f, q.P0[1] - 5.0f), std::hypot(5.0f, 5.0f), 1e-3f);
}

TEST(GUIWindowAnimatorKinds, ScalerTargetsStrengthAndLocalAxes)
{
    // With two values, x alternates between them while y stays at the second.
    const auto pulsing = Make<GUIWindowScalerLinear>(L"<ANIMATOR TYPE=\"SCALER_LINEAR\" SCALE_REL=\"0.9 1.1\"/>");
    const auto targets = MotionTargets(*pulsing, 4);
    for (size_t i = 1; i < targets.size(); ++i)
        EXPECT_NE(targets[i][0], targets[i - 1][0]);
    for (const cml::vector2f& target : targets)
    {
        // Exact comparison is fine for x, as a pulse target is one of the loaded values and not a
        // result of interpolation.
        EXPECT_TRUE(target[0] == 0.9f || target[0] == 1.1f);
        EXPECT_FLOAT_EQ(target[1], 1.1f);
    }
    const auto random =
        Make<GUIWindowScalerLinear>(L"<ANIMATOR TYPE=\"SCALER_LINEAR\" SCALE_REL=\"0.9 1.1\" PULSATE=\"0\"/>");
    for (const cml::vector2f& target : MotionTargets(*random, 6))
        EXPECT_FLOAT_EQ(target[1], 1.1f);

    // Random targets draw y first, then x, from the one shared generator.
    const auto drawn =
        Make<GUIWindowScalerLinear>(L"<ANIMATOR TYPE=\"SCALER_LINEAR\" SCALE_REL=\"0 10 1 20\" PULSATE=\"0\"/>");
    // Copied after the animator is created, since loading advances the generator, and copied by
    // value, so that replaying the draws does not advance the shared one.
    MyMath::RandomizerKISS replay = GUIWindowAnimator::GetRandomizer();
    // The four values are read as x and y of the lower end, then x and y of the upper end, so y
    // lies in 10 to 20 and x in 0 to 1. Separate statements fix the order of the draws, which the
    // arguments of one call would not.
    const float y = replay.GetFloat(10.0f, 20.0f);
    const float x = replay.GetFloat(0.0f, 1.0f);
    EXPECT_EQ(drawn->NextTarget(), cml::vector2f(x, y));

    const auto scaler = Make<GUIWindowScalerLinear>(L"<ANIMATOR TYPE=\"SCALER_LINEAR\"/>");
    scaler->motion.value = cml::vector2f(2.0f, 1.0f);
    QUAD<float> q = Rect(0, 0, 100, 50);
    // A scale of 2 at strength 0 must act as a scale of 1, not shrink the quad to nothing.
    scaler->ApplyToQuad(q, kParent, 0.0f);
    ExpectQuadNear(q, Rect(0, 0, 100, 50));
    scaler->ApplyToQuad(q, kParent, 1.0f);
    // The scaling is about the centre at x = 50: the half width grows from 50 to 100, giving -50
    // to 150.
    ExpectQuadNear(q, Rect(-50, 0, 150, 50));

    // Along the quad's own axes each corner takes half of each edge point's scaling.
    scaler->scaleLocalAxis = true;
    q = Rect(0, 0, 100, 50);
    scaler->ApplyToQuad(q, kParent, 1.0f);
    // The left edge point moves by -50 and the top edge point not at all. The top left corner
    // takes half of each, so it ends at -25, and the right side mirrors this at 125.
    ExpectQuadNear(q, Rect(-25, 0, 125, 50));
}

TEST(GUIWindowAnimatorKinds, ColoursMultiplyAndDigitalOnesJumpAtMidLeg)
{
    const auto colour = Make<GUIWindowColorLinear>(L"<ANIMATOR TYPE=\"COLOR_LINEAR\"/>");
    colour->motion.value = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
    ColorRGBA c(1.0f, 1.0f, 1.0f, 0.8f);
    colour->ApplyToColor(c, 0.5f);
    // At half strength an alpha factor of 0 counts as 0.5, halfway from the neutral 1, so 0.8
    // becomes 0.4. Red has a factor of 1 and stays.
    EXPECT_FLOAT_EQ(c.a, 0.4f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);

    const auto digital = Make<GUIWindowColorLinear>(L"<ANIMATOR TYPE=\"COLOR_LINEAR\" DIGITAL=\"1\" "
                                                    L"COLOR=\"0 0 0 0 1 1 1 1\"/>");
    // The ends are set by hand to values apart from the loaded ones. Applied to white, the factor
    // itself can be read: 0.2 before the middle and 0.8 from exactly 0.5 on, with nothing in
    // between.
    digital->motion.from = Vector4(0.2f, 0.2f, 0.2f, 0.2f);
    digital->motion.to = Vector4(0.8f, 0.8f, 0.8f, 0.8f);
    for (const auto& [t, expected] : {std::pair{0.49f, 0.2f}, std::pair{0.5f, 0.8f}})
    {
        digital->motion.SetPosition(t);
        ColorRGBA shown(1.0f, 1.0f, 1.0f, 1.0f);
        digital->ApplyToColor(shown, 1.0f);
        EXPECT_FLOAT_EQ(shown.g, expected) << t;
    }
}

TEST(GUIWindowAnimatorKinds, CatmullRomStartsNeutralAndMovesOnByOnePointPerStep)
{
    const auto curve = Make<GUIWindowRotatorCatmull>(L"<ANIMATOR TYPE=\"ROTATOR_CATMULL\" ROTATION=\"-10 10\"/>");
    // The curve begins at no rotation although both configured values are 10 degrees away from it,
    // so the window does not jump at the start.
    EXPECT_FLOAT_EQ(curve->Current(), 0.0f);
    const auto before = curve->points;
    // This is time enough for five segments, yet the points move on by a single one and the rest
    // of the time is dropped.
    curve->UpdateMotion(5.0f / curve->segmentSpeed);
    EXPECT_EQ(curve->segment, 0.0f);
    EXPECT_EQ(curve->points[0], before[1]);
    EXPECT_EQ(curve->points[1], before[2]);
    EXPECT_EQ(curve->points[2], before[3]);
    // The newest point may lie on either side, so only its size is checked.
    EXPECT_FLOAT_EQ(std::fabs(curve->points[3]), 10.0f);

    for (const wchar_t* type : {L"MOVER_CATMULL", L"SCALER_CATMULL", L"COLOR_CATMULL"})
    {
        const auto made = GUIWindowAnimator::Create(Parse(std::wstring(L"<ANIMATOR TYPE=\"") + type + L"\"/>"));
        std::unique_ptr<GUIWindowAnimator> copy(made->Clone());
        const GUIWindowAnimator& copied = *copy;
        const GUIWindowAnimator& original = *made;
        // typeid on a reference to a polymorphic class gives the type of the object behind it, so
        // a Clone that built a base class instead would be noticed.
        EXPECT_EQ(typeid(copied), typeid(original));
        // The copy also has to run on its own, without having been loaded.
        EXPECT_NE(copy->Update(0.25f), 0);
    }
}

TEST(GUIWindowAnimatorKinds, KindProgramsSeeThePulsePhaseAndFailedRunsFallBack)
{
    // The program's target is 10 on one pulse side and 0 on the other.
    const auto scripted = Make<GUIWindowRotatorLinear>(
        L"<ANIMATOR TYPE=\"ROTATOR_LINEAR\" ROTATION=\"-1\"><PROGRAM><COMMANDS>"
        L"\"|POP_VAR LAST 10 MULTIPLY PUSH_VAR ROT 0 RETURN|\"</COMMANDS></PROGRAM></ANIMATOR>");
    // The program fetches LAST, multiplies it by 10 and stores the result as ROT. LAST is the
    // pulse phase, 0 or 1, which gives the targets 0 and 10.
    const auto targets = MotionTargets(*scripted, 4);
    for (size_t i = 1; i < targets.size(); ++i)
    {
        EXPECT_TRUE(targets[i] == 0.0f || targets[i] == 10.0f) << targets[i];
        EXPECT_NE(targets[i], targets[i - 1]);
    }

    // A run that leaves no ROT toggles the phase twice and takes the pulse: -1 and 0 in turn.
    const auto failing = Make<GUIWindowRotatorLinear>(
        L"<ANIMATOR TYPE=\"ROTATOR_LINEAR\" ROTATION=\"-1\"><PROGRAM><COMMANDS>\"|0 RETURN|\"</COMMANDS>"
        L"</PROGRAM></ANIMATOR>");
    const auto fallback = MotionTargets(*failing, 4);
    for (size_t i = 1; i < fallback.size(); ++i)
    {
        EXPECT_TRUE(fallback[i] == -1.0f || fallback[i] == 0.0f) << fallback[i];
        // The program run flips the phase once and the fallback flips it back within the same leg,
        // so consecutive targets are equal.
        EXPECT_EQ(fallback[i], fallback[i - 1]) << "the double toggle keeps the side";
    }
}

TEST(GUIWindowAnimator, WindowsTakePrefabsFromTheirSystemAndLoadOverThem)
{
    GUISystem system;
    // The second prefab builds on the first: it inherits the top corners and the rotation, and its
    // TIME of 4 seconds becomes a speed of 1 / 4 = 0.25.
    system.Load(Parse(L"<GUI><PREFAB><ANIMATORS>"
                      L"<ANIMATOR NAME=\"SWAY\" TYPE=\"ROTATOR_LINEAR\" ROTATION=\"-5 5\" ANIMATE_VERTEX=\"T\"/>"
                      L"<ANIMATOR NAME=\"SWAY_SLOW\" PREFAB=\"SWAY\" TIME=\"4\"/>"
                      L"</ANIMATORS><OPTION_GOALS><OPTION_GOAL NAME=\"DIM\" ALPHA=\"0.5\">"
                      L"<DEFAULT_INHERT USE=\"ACTUAL\"/></OPTION_GOAL></OPTION_GOALS></PREFAB></GUI>"));
    const auto slow = std::dynamic_pointer_cast<const GUIWindowRotatorLinear>(system.GetAnimator(L"SWAY_SLOW"));
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(slow->animateVertex, 3);
    EXPECT_FLOAT_EQ(slow->speedRange[0], 0.25f);
    ASSERT_NE(system.GetOptionGoal(L"DIM"), nullptr);
    // A goal held by the system belongs to no window; it gets an owner once a window loads a goal
    // from it.
    EXPECT_EQ(system.GetOptionGoal(L"DIM")->GetOwner(), nullptr);

    // The window needs the system to find prefabs by their names.
    GUIWindow window(&system);
    window.LoadAnimators(Parse(L"<W><MOVERS><MOVER DISTANCE=\"1\"/></MOVERS>"
                               L"<ANIMATORS><ANIMATOR PREFAB=\"SWAY\" ANIMATE_VERTEX=\"B\"/></ANIMATORS></W>"));
    ASSERT_EQ(window.GetAnimators().size(), 2u);
    // The entry from MOVERS comes first, which puts the prefab's copy at index 1.
    const auto* sway = dynamic_cast<const GUIWindowRotatorLinear*>(window.GetAnimators()[1].get());
    ASSERT_NE(sway, nullptr);
    // The element's own corners, the bottom pair 12, win over the prefab's, while the rotation it
    // leaves out still comes from there.
    EXPECT_EQ(sway->animateVertex, 12);
    EXPECT_EQ(sway->rotationRange[0], -5.0f);
    // CLEAR drops the animators gathered so far; without it, loading adds to them.
    window.LoadAnimators(Parse(L"<W><ANIMATORS CLEAR=\"1\"/></W>"));
    EXPECT_TRUE(window.GetAnimators().empty());

    // Hidden before the goal is loaded, so that visibility inherited from the window can be told
    // from a default of visible.
    window.GetCurrentState().options.SetVisible(false);
    window.LoadOptionsGoals(Parse(L"<W><OPTION_GOALS><OPTION_GOAL NAME=\"MINE\" PREFAB=\"DIM\" EBENE=\"2\"/>"
                                  L"</OPTION_GOALS></W>"));
    const GUIOptionsGoal* mine = window.FindOptionsGoal(L"MINE");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetOwner(), &window);
    EXPECT_FLOAT_EQ(mine->GetAlpha(0), 0.5f);
    EXPECT_FLOAT_EQ(mine->GetEbene(0), 2.0f);
    EXPECT_FALSE(mine->GetVisible(0)) << "inherited from the window it now belongs to";
    // A second element of the same name starts from the window's goal with OVERWRITE, else anew.
    window.LoadOptionsGoals(
        Parse(L"<W><OPTION_GOALS><OPTION_GOAL NAME=\"MINE\" OVERWRITE=\"1\" EBENE=\"3\"/></OPTION_GOALS></W>"));
    // The alpha of 0.5 came from DIM by way of the earlier goal and survives, while EBENE is
    // replaced.
    EXPECT_FLOAT_EQ(window.FindOptionsGoal(L"MINE")->GetAlpha(0), 0.5f);
    EXPECT_FLOAT_EQ(window.FindOptionsGoal(L"MINE")->GetEbene(0), 3.0f);
    window.LoadOptionsGoals(Parse(L"<W><OPTION_GOALS><OPTION_GOAL NAME=\"MINE\" EBENE=\"3\"/></OPTION_GOALS></W>"));
    // Started anew, the goal has lost the alpha taken from DIM and is back at 1.
    EXPECT_FLOAT_EQ(window.FindOptionsGoal(L"MINE")->GetAlpha(0), 1.0f);
}
