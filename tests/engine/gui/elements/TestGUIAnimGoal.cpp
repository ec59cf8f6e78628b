/*
 * Checks how an anim goal read from XML answers for its parts and how a state is blended towards
 * it. Shapes, options and animations named by a goal are looked up in the window it points to, and
 * an unnamed part is the one of the window's current state. Interpolate mixes two goals over t, by
 * way of the waypoints that apply, into a state that owns its copies of them. The fixture's window
 * holds the goals, so a name must be added before it is asked for. Expected quads come from plain
 * shape blends, without any anim goal.
 */
#include "engine/gui/GUITestSupport.h"

#include "engine/anim/sprite/Animation2D.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIOptionsGoal.h"
#include "engine/gui/elements/GUIShape.h"
#include "engine/gui/window/GUIWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using namespace Engine;
using GUITest::Parse;

namespace
{
    // A window with the shape goals F, W and G, far apart, and anim goals read from text.
    class AnimGoals : public ::testing::Test
    {
    protected:
        // W's edges are the means of those of F and G, for example 0.4 = (0 + 0.8) / 2. A waypoint
        // at 0.5 would therefore look like a direct linear blend, which is why the blend tests put
        // W at 0.75.
        void SetUp() override
        {
            addShape(L"F", L"L=\"0\" T=\"0\" R=\"0.2\" B=\"0.2\"");
            addShape(L"W", L"L=\"0.4\" T=\"0.4\" R=\"0.6\" B=\"0.6\"");
            addShape(L"G", L"L=\"0.8\" T=\"0.8\" R=\"1\" B=\"1\"");
        }

        // The extra text goes behind the RELATIV element, where tests place inherit elements. A
        // second goal with the same name replaces the first.
        void addShape(const std::wstring& name, const std::wstring& quad, const std::wstring& extra = L"")
        {
            window.GetShapeGoals()[name] = std::make_shared<GUIShapeGoal>(
                Parse(L"<SHAPE_GOAL NAME=\"" + name + L"\"><RELATIV " + quad + L"/>" + extra + L"</SHAPE_GOAL>"),
                &window);
        }

        // The goal is stored under the NAME it read. The returned reference lives only as long as
        // the window's entry: adding the same name again or erasing it ends the goal.
        GUIAnimGoal& add(const std::wstring& element)
        {
            auto goal = std::make_shared<GUIAnimGoal>(Parse(element), &window);
            window.GetAnimGoals()[goal->GetName()] = goal;
            return *goal;
        }

        // Precondition: the name was added before, since the entry is dereferenced unchecked.
        const GUIShape& shapeGoal(const std::wstring& name) { return *window.GetShapeGoals()[name]; }

        // Here t is the share between these two shapes alone. A blend through a waypoint at 0.75
        // that stands at 0.5 overall must pass 0.5 / 0.75, about 0.667.
        QUAD<float> blended(const std::wstring& from, const std::wstring& to, const float& t)
        {
            GUIShape out;
            out.Blend(shapeGoal(from), shapeGoal(to), t);
            return out.GetRelativ(0);
        }

        GUIWindow window;
    };

    void ExpectNear(const QUAD<float>& actual, const QUAD<float>& expected)
    {
        // Two corners stand for the whole quad, as the shapes are given by L, T, R and B. The
        // tolerance allows for a blend that rescales t in another order of float operations.
        for (const auto& [a, e] : {std::pair{actual.P0, expected.P0}, std::pair{actual.P2, expected.P2}})
        {
            EXPECT_NEAR(a[0], e[0], 1e-4f);
            EXPECT_NEAR(a[1], e[1], 1e-4f);
        }
    }
}

// Addresses are compared, not values: the goal must hand out the window's live parts, so that
// later changes to the current state show through it.
TEST_F(AnimGoals, GoalWithoutNamesAnswersCurrentPartsOfItsKind)
{
    const GUIAnimGoal& goal = add(L"<ANIM_GOAL NAME=\"plain\"/>");
    const GUIAnim& current = window.GetCurrentState();
    EXPECT_EQ(goal.GetShape(0), &current.shape);
    // Without a name of its own, the mark shape is the same object as the normal shape.
    EXPECT_EQ(goal.GetShapeMark(0), &current.shape);
    EXPECT_EQ(goal.GetOptions(0), &current.options);
    EXPECT_EQ(goal.GetAniNormal(0), &current.aniNormal);
    EXPECT_EQ(goal.GetAniMark(0), &current.aniMark);
    EXPECT_EQ(goal.GetAniShape(0), &current.aniShape);
    EXPECT_EQ(goal.GetAniBackground(0), &current.aniBackground);
}

// A TO_THIS waypoint lies in 0.5 to 1 and a FROM_THIS waypoint in 0 to 0.5. So 0.2 rises to 0.5,
// 0.8 falls to 0.5, -1 becomes 0, and 0.9 stays.
TEST_F(AnimGoals, WaypointsAreClampedIntoTheirHalfAndKeepReadingOrder)
{
    const GUIAnimGoal& goal = add(LR"(<ANIM_GOAL NAME="g" SPEED="2" SPEED_MULTIPLIER="3">
        <ANIM_GOAL_TO_THIS NAME="late" VERH_POS="0.9"/>
        <ANIM_GOAL_TO_THIS NAME="low" VERH_POS="0.2"/>
        <ANIM_GOAL_TO_THIS NAME="plain"/>
        <ANIM_GOAL_FROM_THIS NAME="high" VERH_POS="0.8"/>
        <ANIM_GOAL_FROM_THIS NAME="early" VERH_POS="-1"/></ANIM_GOAL>)");
    ASSERT_EQ(goal.wpToThis.size(), 3u);
    ASSERT_EQ(goal.wpFromThis.size(), 2u);
    // The lists are sorted by the clamped position. "low" and "plain" both end at 0.5 and keep the
    // order in which they were read, while "late" moves from first to last.
    const std::pair<const GUIAnim::WPFromTo*, std::pair<const wchar_t*, float>> expected[] = {
        {goal.wpToThis[0].get(), {L"low", 0.5f}},    {goal.wpToThis[1].get(), {L"plain", 0.5f}},
        {goal.wpToThis[2].get(), {L"late", 0.9f}},   {goal.wpFromThis[0].get(), {L"early", 0.0f}},
        {goal.wpFromThis[1].get(), {L"high", 0.5f}},
    };
    for (const auto& [waypoint, value] : expected)
    {
        EXPECT_EQ(waypoint->state->GetName(), value.first);
        EXPECT_FLOAT_EQ(waypoint->pos, value.second);
        // The state pointer refers to the anim that the waypoint itself owns.
        EXPECT_EQ(waypoint->state, waypoint->anim.get());
    }
    // The multiplier replaces SPEED here: the result is 3, not 2 and not the product 6.
    EXPECT_FLOAT_EQ(goal.speed, 3.0f);
}

TEST_F(AnimGoals, BlendPassesThroughWaypointsThatApply)
{
    const GUIAnimGoal& from = add(L"<ANIM_GOAL NAME=\"F\" SHAPE=\"F\"/>");
    const GUIAnimGoal& to =
        add(L"<ANIM_GOAL NAME=\"G\" SHAPE=\"G\"><ANIM_GOAL_TO_THIS VERH_POS=\"0.75\" SHAPE=\"W\"/></ANIM_GOAL>");
    // OTHER_GOAL_NAME limits a waypoint to blends whose other goal has that name. The blend comes
    // from F, not X, so W is skipped and the shape runs directly from F to G.
    const GUIAnimGoal& elsewhere = add(
        L"<ANIM_GOAL NAME=\"H\" SHAPE=\"G\"><ANIM_GOAL_TO_THIS VERH_POS=\"0.75\" SHAPE=\"W\" OTHER_GOAL_NAME=\"X\"/></ANIM_GOAL>");
    // The waypoint splits the blend at 0.75: before it F runs to W with t / 0.75, after it W runs
    // to G, so 0.875 is half of the second leg, (0.875 - 0.75) / 0.25. Name and waypoint list
    // follow another rule: at 0.5 they still belong to the start, at 0.51 to the target.
    struct Case
    {
        const GUIAnimGoal* goal;
        float t;
        QUAD<float> expected;
        const wchar_t* name;
        size_t waypoints;
    } cases[] = {
        {&to, 0.5f, blended(L"F", L"W", 0.5f / 0.75f), L"F", 0},
        {&to, 0.51f, blended(L"F", L"W", 0.51f / 0.75f), L"G", 1},
        {&to, 0.875f, blended(L"W", L"G", 0.5f), L"G", 1},
        {&to, 1.0f, shapeGoal(L"G").GetRelativ(0), L"G", 1},
        {&elsewhere, 0.5f, blended(L"F", L"G", 0.5f), L"F", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        // A fresh state for each case, so that name and waypoints can only come from this one
        // blend.
        GUIAnim state;
        state.Interpolate(from, c.t, *c.goal, nullptr);
        ExpectNear(state.shape.GetRelativ(0), c.expected);
        EXPECT_EQ(state.GetName(), c.name);
        EXPECT_EQ(state.wpToThis.size(), c.waypoints);
        if (c.waypoints)
        {
            EXPECT_NE(state.wpToThis[0]->state, c.goal->wpToThis[0]->state) << "the state holds its own copies";
        }
    }
}

// With interpolation of the shape switched off in the target, the state has G's full quad already
// at t = 0.25.
TEST_F(AnimGoals, SwitchedOffPartJumps)
{
    const GUIAnimGoal& from = add(L"<ANIM_GOAL NAME=\"F\" SHAPE=\"F\"/>");
    GUIAnimGoal& to = add(L"<ANIM_GOAL NAME=\"G\" SHAPE=\"G\" INTERPOLATE_SHAPE=\"0\" INTERPOLATE_OPTIONS=\"0\"/>");
    GUIAnim state;
    state.Interpolate(from, 0.25f, to, nullptr);
    ExpectNear(state.shape.GetRelativ(0), shapeGoal(L"G").GetRelativ(0));

    // ToAnim resolves the goal into a plain state: the shape arrives by value, but the goal's
    // INTERPOLATE_OPTIONS="0" is not carried over.
    const GUIAnim plain = to.ToAnim();
    EXPECT_TRUE(plain.interpolateOptions);
    EXPECT_EQ(plain.GetName(), L"G");
    ExpectNear(plain.shape.GetRelativ(0), shapeGoal(L"G").GetRelativ(0));
}

TEST_F(AnimGoals, CopiesOwnTheirWaypointsAndFollowTheirWindow)
{
    // Two levels of waypoints, so that both the copy and the change of window have to reach below
    // the first level.
    const GUIAnimGoal& source = add(LR"(<ANIM_GOAL NAME="G"><ANIM_GOAL_FROM_THIS VERH_POS="0.25">
        <ANIM_GOAL_TO_THIS NAME="nested"/></ANIM_GOAL_FROM_THIS></ANIM_GOAL>)");
    GUIAnimGoal copy(source);
    ASSERT_EQ(copy.wpFromThis.size(), 1u);
    EXPECT_NE(copy.wpFromThis[0]->state, source.wpFromThis[0]->state);
    EXPECT_FLOAT_EQ(copy.wpFromThis[0]->pos, 0.25f);

    GUIWindow other;
    copy.SetWindow(&other);
    // A waypoint holds its state by base type; the cast gets to the goal's owner and its nested
    // waypoints.
    const auto* waypoint = dynamic_cast<const GUIAnimGoal*>(copy.wpFromThis[0]->state);
    ASSERT_NE(waypoint, nullptr);
    const auto* nested = dynamic_cast<const GUIAnimGoal*>(waypoint->wpToThis.at(0)->state);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetOwner(), &other);
    // The source still points to its first window, which could not be so if copy and source shared
    // a waypoint.
    EXPECT_EQ(dynamic_cast<const GUIAnimGoal*>(source.wpFromThis[0]->state)->GetOwner(), &window);
}

// A goal without a window (a template of the GUI system) answers parts of its own, which a copy
// written by a blend does not change; a copy bound to a window answers through the window, its
// waypoints and the window's own copies too.
TEST_F(AnimGoals, TemplateGoalsHoldTheirPartsAndTheirWindowCopiesAnswerThroughTheWindow)
{
    const GUIAnimGoal prefab(
        Parse(L"<ANIM_GOAL NAME=\"P\" SHAPE=\"G\"><ANIM_GOAL_TO_THIS VERH_POS=\"0.75\" SHAPE=\"W\"/></ANIM_GOAL>"),
        nullptr);
    // The prefab names shape G but has no window to find it in, so its shape is still that of a
    // default GUIShape.
    const QUAD<float> unset = GUIShape().GetRelativ(0);
    ASSERT_NE(prefab.GetOptions(0), nullptr);
    ASSERT_NE(prefab.GetAniBackground(0), nullptr);
    ExpectNear(prefab.GetShape(0)->GetRelativ(0), unset);

    // At t = 1 the blend writes G's quad into the copy's own shape. The prefab is compared again
    // afterwards, because a shared part would have changed with it.
    GUIAnimGoal written(prefab);
    written.Interpolate(add(L"<ANIM_GOAL NAME=\"F\" SHAPE=\"F\"/>"), 1.0f, add(L"<ANIM_GOAL NAME=\"G\" SHAPE=\"G\"/>"),
                        nullptr);
    ExpectNear(written.GetShape(0)->GetRelativ(0), shapeGoal(L"G").GetRelativ(0));
    ExpectNear(prefab.GetShape(0)->GetRelativ(0), unset);

    auto bound = std::make_shared<GUIAnimGoal>(prefab);
    // From here on the name G resolves in the window, and the parts the goal does not name come
    // from the current state.
    bound->SetWindow(&window);
    window.GetAnimGoals()[L"P"] = bound;
    const GUIAnim& current = window.GetCurrentState();
    EXPECT_EQ(bound->GetShape(0), &shapeGoal(L"G"));
    EXPECT_EQ(bound->GetOptions(0), &current.options);
    EXPECT_EQ(bound->GetAniBackground(0), &current.aniBackground);
    EXPECT_EQ(bound->wpToThis.at(0)->state->GetShape(0), &shapeGoal(L"W"));

    // The caller owns the clone. Its goals must answer with the clone's own shapes and state;
    // pointers into the first window would tie the copy to that window's lifetime.
    const std::unique_ptr<GUIWindow> copy(window.Clone());
    const GUIAnimGoal* copied = copy->FindAnimGoal(L"P");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetShape(0), copy->FindShapeGoal(L"G"));
    EXPECT_EQ(copied->GetAniMark(0), &copy->GetCurrentState().aniMark);
    EXPECT_EQ(copied->wpToThis.at(0)->state->GetShape(0), copy->FindShapeGoal(L"W"));

    // Without a window the goal goes back to parts of its own: not null, but no longer the
    // window's.
    bound->SetWindow(nullptr);
    ASSERT_NE(bound->GetShape(0), nullptr);
    EXPECT_NE(bound->GetShape(0), &shapeGoal(L"G"));
    EXPECT_NE(bound->GetOptions(0), &current.options);
}

// Goals whose NAME rules lead back to themselves would resolve without end.
TEST_F(AnimGoals, NameCyclesEndAtTheGoalsOwnPart)
{
    // A names B before B exists, which works because names are resolved when a part is asked for,
    // not while loading.
    const GUIAnimGoal& a = add(L"<ANIM_GOAL NAME=\"A\" SHAPE=\"F\"><SHAPE_INHERT USE_FROM=\"B\"/>"
                               L"<INTERPOLATE_SHAPE_INHERT USE_FROM=\"B\"/></ANIM_GOAL>");
    add(L"<ANIM_GOAL NAME=\"B\" SHAPE=\"G\"><SHAPE_INHERT USE_FROM=\"A\"/><INTERPOLATE_SHAPE_INHERT USE_FROM=\"A\"/></ANIM_GOAL>");
    // Which shape ends the cycle is left open; that the call returns a part at all is the point.
    ASSERT_NE(a.GetShape(0), nullptr);
    EXPECT_TRUE(*a.GetInterpolateShape(0));
}

// Mode LAST walks one history entry per step, through the anim goals named in the history.
TEST_F(AnimGoals, LastWalksTheHistoryThroughAnimGoals)
{
    addShape(L"S_OLD", L"L=\"0.1\" T=\"0.1\" R=\"0.3\" B=\"0.3\"");
    // The quads of S_NEW and S_ASK differ from that of S_OLD, so an answer that stopped too early
    // in the chain would show.
    addShape(L"S_NEW", L"L=\"0.5\" T=\"0.5\" R=\"0.7\" B=\"0.7\"", L"<RELATIV_INHERT USE=\"LAST\"/>");
    addShape(L"S_ASK", L"L=\"0.9\" T=\"0.9\" R=\"1\" B=\"1\"", L"<RELATIV_INHERT USE=\"LAST\"/>");
    window.GetTextureGoals()[L"T_OLD"] =
        std::make_shared<GUITexturesGoal>(Parse(L"<TEXTURE_GOAL NAME=\"T_OLD\" SUBDIVIDE=\"6\"/>"), &window);
    window.GetTextureGoals()[L"T_MARK"] =
        std::make_shared<GUITexturesGoal>(Parse(L"<TEXTURE_GOAL NAME=\"T_MARK\" SUBDIVIDE=\"8\"/>"), &window);
    add(L"<ANIM_GOAL NAME=\"OLD\" SHAPE=\"S_OLD\" ANI_NORMAL=\"T_OLD\" ANI_MARK=\"T_MARK\"/>");
    // No options goal is called "missing", so that part falls back to the current options.
    add(L"<ANIM_GOAL NAME=\"NEW\" SHAPE=\"S_NEW\" OPTIONS=\"missing\"><ANI_NORMAL_INHERT USE=\"LAST\"/></ANIM_GOAL>");
    // The order matters: the entry added last is the newest and has offset 0.
    window.AddToHistory(L"OLD");
    window.AddToHistory(L"NEW");

    // S_ASK → NEW (offset 0) → S_NEW → OLD (offset -1) → S_OLD, which is the shape's own value.
    ExpectNear(shapeGoal(L"S_ASK").GetRelativ(0), shapeGoal(L"S_OLD").GetRelativ(0));
    // LAST asks NEW for its normal set, which asks OLD in turn and ends at T_OLD with 6. An 8
    // would mean that OLD's mark set had been taken.
    const auto used = GUITexturesGoal(
        Parse(L"<TEXTURE_GOAL NAME=\"MARK_SET\"><SUBDIVIDE_INHERT USE=\"LAST\"/></TEXTURE_GOAL>"), &window);
    EXPECT_EQ(used.GetSubdivide(0), 6u) << "texture goals inherit NORMAL sets, whatever the window uses them as";
    EXPECT_EQ(window.FindAnimGoal(L"NEW")->GetAniNormal(0)->GetSubdivide(0), 6u);
    EXPECT_EQ(window.FindAnimGoal(L"NEW")->GetOptions(0), &window.GetCurrentState().options);
}

// A copy gets private pictures, an assignment shares them; both get private waypoints, a move
// takes them over.
TEST_F(AnimGoals, StatesCopyAssignAndMoveTheirParts)
{
    const GUIAnimGoal& goal = add(L"<ANIM_GOAL NAME=\"G\"><ANIM_GOAL_TO_THIS VERH_POS=\"0.6\"/></ANIM_GOAL>");
    GUIAnim source;
    source.aniMark.SetAnimation(std::make_shared<Animation2D>(L"a", nullptr));
    // Gives the state its own copies of the goal's waypoints; the switch below is set against its
    // default, so that a copy which forgets it is noticed.
    source.AssignWPFromTo(&goal);
    source.interpolateShape = false;

    const GUIAnim copy(source);
    EXPECT_NE(copy.aniMark.animation[0], source.aniMark.animation[0]);
    GUIAnim assigned;
    assigned = source;
    EXPECT_EQ(assigned.aniMark.animation[0], source.aniMark.animation[0]);
    // The cast gives both pointers the same type, without which the braced list has no common
    // element type.
    for (const GUIAnim* state : {&copy, static_cast<const GUIAnim*>(&assigned)})
    {
        ASSERT_EQ(state->wpToThis.size(), 1u);
        EXPECT_NE(state->wpToThis[0]->state, source.wpToThis[0]->state);
        EXPECT_FLOAT_EQ(state->wpToThis[0]->pos, 0.6f);
        EXPECT_FALSE(state->interpolateShape);
    }

    // Remembered before the move, since the source's list is empty afterwards. The same address in
    // the target shows that the waypoint was handed over and not cloned.
    const GUIAnimState* waypoint = source.wpToThis[0]->state;
    GUIAnim moved;
    moved = std::move(source);
    ASSERT_EQ(moved.wpToThis.size(), 1u);
    EXPECT_EQ(moved.wpToThis[0]->state, waypoint);
    EXPECT_TRUE(source.wpToThis.empty());
}

// A kind of state may take over how a shape is set: callers holding a plain state reach it.
TEST(Anim, SetShapeReachesTheOverrideOfADerivedState)
{
    struct CountingState : GUIAnim
    {
        void SetShape(const GUIShape& value) override
        {
            ++calls;
            GUIAnim::SetShape(value);
        }
        int calls = 0;
    };
    CountingState derived;
    // The call goes through the base type, so the counter rises only if SetShape is dispatched
    // virtually.
    GUIAnim& state = derived;
    GUIShape shape;
    // With the flag cleared in the value, a setter that merely took the value over, flag included,
    // would leave it cleared in the state too.
    shape.changed = false;
    state.SetShape(shape);
    EXPECT_EQ(derived.calls, 1);
    EXPECT_TRUE(derived.shape.changed);
}

// A window at rest looks its goal up only while some goal has a shape mark: a goal that is gone
// must not leave the count up, nor a copy or a reload lose it.
TEST_F(AnimGoals, GoalsWithAShapeMarkAreCountedWhileTheyLive)
{
    // The count is shared by the whole process, not kept per window, so a marked goal left over
    // from elsewhere would spoil every check below.
    ASSERT_FALSE(GUIAnimGoal::AnyUsesShapeMark());
    GUIAnimGoal& marked = add(L"<ANIM_GOAL NAME=\"marked\" USE_SHAPE_MARK=\"1\"/>");
    EXPECT_TRUE(marked.UsesShapeMark());
    // The clone counts for itself: two goals are marked now, and one after the erase, which
    // destroys the first and ends the reference to it.
    std::unique_ptr<GUIAnimGoal> copy(marked.Clone());
    window.GetAnimGoals().erase(L"marked");
    EXPECT_TRUE(GUIAnimGoal::AnyUsesShapeMark());
    copy->Load(Parse(L"<ANIM_GOAL NAME=\"marked\"/>"));
    EXPECT_TRUE(GUIAnimGoal::AnyUsesShapeMark()) << "a reload without the key keeps the mark";
    // An explicit 0 takes the last mark away. The next load sets it again, so that the reset has a
    // marked goal to destroy and the count must return to zero through the destructor.
    copy->Load(Parse(L"<ANIM_GOAL NAME=\"marked\" USE_SHAPE_MARK=\"0\"/>"));
    EXPECT_FALSE(GUIAnimGoal::AnyUsesShapeMark());
    copy->Load(Parse(L"<ANIM_GOAL NAME=\"marked\" USE_SHAPE_MARK=\"1\"/>"));
    copy.reset();
    EXPECT_FALSE(GUIAnimGoal::AnyUsesShapeMark());
}
