/*
 * Checks how spring and linear movers carry the points of an FFD grid to a goal quad. The helpers
 * build a 3 x 3 grid and a mover from XML elements; the tests then set a goal with SetGoal and let
 * Update move the current points in whole steps of time. Masses and springs are read back through
 * the mover, positions through the grid that mover and test share. FFD::TimeStep and the log
 * switches are global, so tests that change them hold a scope object that puts the old values
 * back.
 */
#include "engine/anim/FFDFixture.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/anim/ffd/FFDMover.h"
#include "engine/engine/debug/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

using Engine::FFD;
using Engine::FFD_LinearMover;
using Engine::FFD_Mover;
using Engine::FFD_Spring;
using Engine::QUAD;

namespace
{
    // With the default size the points lie 50 px apart: (1, 1) starts at (50, 50) and (2, 2) at
    // (100, 100). The expected positions and spring lengths in the tests rest on this spacing.
    std::shared_ptr<FFD> Grid3(float size = 100.0f)
    {
        return std::make_shared<FFD>(ParseElement(GridXML(L"3", L"", 0, 0, size, size)));
    }

    // FFD_Mover::Create picks the class from the element and the cast checks that choice. Another
    // class gives null, which is recorded as a failure and still returned. ASSERT would not
    // compile here, as it needs a function returning void.
    std::shared_ptr<FFD_Spring> Spring(const std::shared_ptr<FFD>& grid, const std::wstring& mover)
    {
        auto made = std::dynamic_pointer_cast<FFD_Spring>(FFD_Mover::Create(grid, ParseElement(mover)));
        EXPECT_TRUE(made);
        return made;
    }

    // The attributes are put behind TYPE in the same tag, so they must not name TYPE a second
    // time.
    std::shared_ptr<FFD_LinearMover> Linear(const std::shared_ptr<FFD>& grid, const std::wstring& attributes)
    {
        auto made = std::dynamic_pointer_cast<FFD_LinearMover>(
            FFD_Mover::Create(grid, ParseElement(L"<MOVER TYPE=\"LINEAR\" " + attributes + L"/>")));
        EXPECT_TRUE(made);
        return made;
    }

    // RECTANGLE takes left, top, right and bottom, so the size is added to the corner: Square(200,
    // 0, 100) spans x from 200 to 300 and y from 0 to 100.
    QUAD<float> Square(float left, float top, float size)
    {
        return QUAD<float>(Engine::RECTANGLE<float>(left, top, left + size, top + size));
    }

    // Gives the current position, the one a mover animates; restX of the same point is where it
    // belongs once at rest. i counts columns and j counts rows.
    cml::vector2f MoverCurrent(const FFD& grid, int i, int j)
    {
        return {grid.GetPoint(i, j).x, grid.GetPoint(i, j).y};
    }

    // Restores the global step a test changes.
    struct TimeStepScope
    {
        // Members are initialised before the body runs, so saved holds the old step by the time
        // the new one is written.
        explicit TimeStepScope(double step) : saved(FFD::TimeStep) { FFD::TimeStep = step; }
        ~TimeStepScope() { FFD::TimeStep = saved; }
        double saved;
    };
}

// With no springs nothing can carry a point to a goal over time. The first step puts the displaced
// centre back on its rest position and ends the movement; the later goal shifts the centre's rest
// from 50 to 250 while its current x stays at 50.
TEST(FFDSpring, WithoutSpringsSnapsOnceAndThenOnlyMovesRests)
{
    const auto grid = Grid3();
    const auto mover = Spring(grid, L"<MOVER/>");
    EXPECT_TRUE(mover->GetSprings().empty());
    EXPECT_FLOAT_EQ(mover->GetMass(1, 1).mass, 1.0f);
    EXPECT_TRUE(mover->IsMoving()); // a new mover moves until its first step

    grid->GetPoint(1, 1).x = 70.0f; // off its rest position
    mover->Update(1.0 / 60.0);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(MoverCurrent(*grid, 1, 1), cml::vector2f(50.0f, 50.0f));

    mover->SetGoal(Square(200, 0, 100), false);
    mover->Update(0.5);
    EXPECT_FLOAT_EQ(grid->GetPoint(1, 1).restX, 250.0f);
    EXPECT_EQ(MoverCurrent(*grid, 1, 1), cml::vector2f(50.0f, 50.0f));
}

// One value serves all points, two split the corners from the others, three split corners, edges
// and inner points. Here (0, 2) is a corner, (1, 0) lies on an edge and (1, 1) is the one inner
// point.
TEST(FFDSpring, Masses)
{
    struct Case
    {
        const wchar_t* attributes;
        float corner, edge, inner;
    };
    for (const Case& c :
         {Case{L"MASSES=\"2\"", 2, 2, 2}, Case{L"MASSES=\"2 3\"", 2, 3, 3}, Case{L"MASSES=\"2 3 4\"", 2, 3, 4}})
    {
        const auto grid = Grid3();
        const auto mover = Spring(grid, std::wstring(L"<MOVER ") + c.attributes + L"/>");
        EXPECT_FLOAT_EQ(mover->GetMass(0, 2).mass, c.corner);
        EXPECT_FLOAT_EQ(mover->GetMass(1, 0).mass, c.edge);
        EXPECT_FLOAT_EQ(mover->GetMass(1, 1).mass, c.inner);
        EXPECT_FLOAT_EQ(mover->GetMass(1, 1).invMass, 1.0f / c.inner);
        // Column 0 and row 2 meet in this corner, so it carries both flags at once.
        EXPECT_EQ(mover->GetMass(0, 2).edgeFlags, FFD_Spring::kFirstColumn | FFD_Spring::kLastRow);
    }

    const auto grid = Grid3();
    const auto mover = Spring(grid, L"<MOVER MASSES_MIN=\"1 1 1\" MASSES_MAX=\"3 3 3\"/>");
    // A set drops duplicates, so more than one entry means that the nine masses were not all drawn
    // alike.
    std::set<float> drawn;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            const float mass = mover->GetMass(i, j).mass;
            EXPECT_GE(mass, 1.0f);
            EXPECT_LE(mass, 3.0f);
            drawn.insert(mass);
        }
    EXPECT_GT(drawn.size(), 1u);
    // The generator goes on: a second mover draws other masses.
    const auto again = Spring(grid, L"<MOVER MASSES_MIN=\"1 1 1\" MASSES_MAX=\"3 3 3\"/>");
    EXPECT_NE(again->GetMass(1, 1).mass, mover->GetMass(1, 1).mass);
}

// Two NEXT_X springs in each of three rows and two NEXT_Y springs in each of three columns make
// 12; two diagonals in each of the four cells add 8, which gives 20. The element with !NEXT_X adds
// no spring and changes none: its K of 9 turns up nowhere.
TEST(FFDSpring, SpringTypes)
{
    const auto grid = Grid3();
    const auto mover = Spring(grid, L"<MOVER><SPRING_TYPE TYPE=\"NEXT_X NEXT_Y\" K=\"5\"/>"
                                    L"<SPRING_TYPE TYPE=\"DIAGONAL\" K=\"7\" DAMPING=\"0.3\"/>"
                                    L"<SPRING_TYPE TYPE=\"!NEXT_X\" K=\"9\"/></MOVER>");
    const auto& springs = mover->GetSprings();
    ASSERT_EQ(springs.size(), 20u);
    int along = 0;
    for (const auto& spring : springs)
    {
        if (spring.type == Engine::FFDMoveMode::DIAGONAL)
        {
            EXPECT_FLOAT_EQ(spring.stiffness, 7.0f);
            EXPECT_FLOAT_EQ(spring.damping, 0.3f);
            EXPECT_NEAR(spring.restLength, 50.0f * std::sqrt(2.0f), 1e-3f);
            continue;
        }
        ++along;
        EXPECT_FLOAT_EQ(spring.stiffness, 5.0f);
        EXPECT_FLOAT_EQ(spring.restLength, 50.0f);
    }
    EXPECT_EQ(along, 12);
}

// The rest length is 50 px. With (0, 1) at x = 30 the gap to (1, 1) is 20 px and no force arises.
// At x = -30 the gap is 80 px, so one mass is pulled to the right and the other to the left.
TEST(FFDSpring, SpringsOnlyPull)
{
    const auto grid = Grid3();
    FFD_Spring mover(grid, 1.0f, 1.0f, 1.0f);
    mover.SetSpringTypes(Engine::FFDMoveMode::NEXT_X);
    // (0, 1) and (1, 1) pushed together: compressed, the spring leaves them be.
    grid->GetPoint(0, 1).x = 30.0f;
    // The copied spring still points at the mover's own masses, so the force can be read there.
    // Index 1 is row 1 of the first column, which the assertion confirms.
    Engine::FFD_PointSpring spring = mover.GetSprings()[1];
    ASSERT_EQ(spring.massA, &mover.GetMass(0, 1));
    spring.ApplyForce();
    EXPECT_EQ(spring.massA->force, cml::vector2f(0.0f, 0.0f));
    // Pulled apart, it draws them together.
    grid->GetPoint(0, 1).x = -30.0f;
    spring.ApplyForce();
    EXPECT_GT(spring.massA->force[0], 0.0f);
    EXPECT_LT(spring.massB->force[0], 0.0f);
}

// Update takes whole steps and carries the remainder. 0.04 s holds 4.8 steps of 1/120 s, so four
// are taken, or 2.4 steps of 1/60 s, so two are taken; about 0.0067 s is left in both cases. Had
// the step become 0.1 s, all of the 0.04 s would be carried.
TEST(FFDSpring, StepLength)
{
    const TimeStepScope global(1.0 / 60.0);
    struct Case
    {
        const wchar_t* timeStep;
        double elapsed;
        double carried;
    };
    // "1 120" halves the step; 0.1 can only shorten it, so 1/60 stays.
    for (const Case& c : {Case{L"1 120", 0.04, 0.04 - 4.0 / 120.0}, Case{L"0.1", 0.04, 0.04 - 2.0 / 60.0}})
    {
        const auto grid = Grid3();
        const auto mover = Spring(grid, std::wstring(L"<MOVER TIMESTEP=\"") + c.timeStep + L"\"/>");
        mover->Update(c.elapsed);
        EXPECT_NEAR(mover->GetTimeAccu(), c.carried, 1e-9);
    }
}

// No number of zero steps uses up the elapsed time, so Update has to return without stepping. The
// time is dropped instead of piling up, and the mover still counts as moving.
TEST(FFDSpring, StepOfNothingDoesNotHang)
{
    const TimeStepScope global(0.0);
    const auto grid = Grid3();
    const auto mover = Spring(grid, L"<MOVER/>");
    mover->Update(1.0);
    mover->Update(1.0);
    EXPECT_TRUE(mover->IsMoving());
    EXPECT_EQ(mover->GetTimeAccu(), 0.0);
}

TEST(FFDSpring, AStepFarBelowAFrameDropsWhatItCanNotTake)
{
    // "1 1e40": a step of 10^-40 s would take a second of time in 10^40 steps.
    const TimeStepScope global(1.0 / 60.0);
    const auto grid = Grid3();
    const auto mover = Spring(grid, L"<MOVER TIMESTEP=\"1 1e40\"/>");
    mover->SetGoal(Square(50, 0, 100), false);
    mover->Update(1.0);
    // A second update shows that no time from the first one was kept to be worked off later.
    mover->Update(1.0);
    EXPECT_EQ(mover->GetTimeAccu(), 0.0);
}

TEST(FFDLinear, AStepFarBelowAFrameTakesTheWholeSteps)
{
    // A step of 10^-30 s is lost in the rounding of a quarter second: counted one by one, the
    // steps would never be used up.
    const auto grid = Grid3();
    const auto mover = Linear(grid, L"SPEED=\"1\" TIMESTEP=\"1 1e30\"");
    mover->SetGoal(Square(100, 0, 100), false);
    mover->Update(0.25);
    // At SPEED 1, t grows by one per second, so a quarter second gives 0.25. The spring mover in
    // the test above drops time it cannot take; the linear mover makes use of it.
    EXPECT_NEAR(mover->GetInterpolation().t, 0.25f, 1e-5f);
}

TEST(FFDSpring, WobblesAndSettlesOnTheGoal)
{
    const auto grid = Grid3();
    const auto mover =
        Spring(grid, L"<MOVER><SPRING_TYPE TYPE=\"POINT NEXT_X NEXT_Y\" K=\"60\" DAMPING=\"1\"/></MOVER>");
    // Ends the movement every new mover starts with, so IsMoving turning true further down can
    // only come from the new goal.
    mover->Update(1.0 / 60.0);
    ASSERT_FALSE(mover->IsMoving());
    grid->WriteMatrixTexture();

    mover->SetGoal(Square(100, 0, 100), false);
    EXPECT_TRUE(mover->IsMoving());
    mover->Update(0.1);
    // The centre has to be under way, strictly between its start at x = 50 and its goal at x =
    // 150.
    const cml::vector2f moving = MoverCurrent(*grid, 1, 1);
    EXPECT_GT(moving[0], 50.0f);
    EXPECT_LT(moving[0], 150.0f);
    EXPECT_TRUE(grid->IsDirty());
    // The limit of 600 frames, ten seconds, makes a mover that never settles fail the check below
    // instead of looping forever.
    for (int i = 0; i < 600 && mover->IsMoving(); ++i)
        mover->Update(1.0 / 60.0);
    EXPECT_FALSE(mover->IsMoving());
    // The exact comparison holds because a mover that comes to rest puts its points right on their
    // rest positions.
    EXPECT_EQ(MoverCurrent(*grid, 1, 1), cml::vector2f(150.0f, 50.0f));
    EXPECT_EQ(mover->GetQuad(), Square(100, 0, 100));
}

// A picked mass is the point's own mass times MASS_MULTIPLY times the multiplier passed in, for
// instance 1 * 4 * 0.5 = 2. ReleasePoints has to bring back the mass and its inverse, even after a
// pick that set the mass to 0.
TEST(FFDSpring, Picking)
{
    struct Case
    {
        const wchar_t* attributes;
        float multiplier;
        float nearest, second; // masses of the picked points nearest (0, 0) and (1, 0)
    };
    // In the case with radius 60 the search reaches (1, 0) and (0, 1) at 50 px but not (1, 1) at
    // about 70.7 px. So (1, 0) is one of the farthest picked points and keeps 1, while (0, 0) gets
    // the full 4.
    const Case cases[] = {
        {L"USE_FALLOFF=\"0\" MASS_MULTIPLY=\"4\"", 0.5f, 2.0f, 2.0f},
        {L"USE_FALLOFF=\"0\" MASS_MULTIPLY=\"4\" MAX_NEAREST_PTS=\"1\"", 0.5f, 2.0f, 1.0f},
        // Below MIN_MASS: pinned.
        {L"USE_FALLOFF=\"0\" MASS_MULTIPLY=\"0.001\"", 1.0f, 0.0f, 0.0f},
        // Falloff measured from the picked points: the farthest keeps its own mass.
        {L"MASS_MULTIPLY=\"4\" MAX_SEARCH_RADIUS=\"60\"", 1.0f, 4.0f, 1.0f},
        // No falloff range at all: everything takes the nearest point's mass.
        {L"MASS_MULTIPLY=\"4\" FALLOFF_DISTS=\"10\"", 1.0f, 4.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.attributes, c.attributes + wcslen(c.attributes)));
        const auto grid = Grid3();
        const auto mover = Spring(grid, std::wstring(L"<MOVER ") + c.attributes + L"/>");
        mover->PickPoints({0.0f, 0.0f}, c.multiplier);
        EXPECT_FLOAT_EQ(mover->GetMass(0, 0).mass, c.nearest);
        EXPECT_FLOAT_EQ(mover->GetMass(1, 0).mass, c.second);
        mover->ReleasePoints();
        EXPECT_FLOAT_EQ(mover->GetMass(0, 0).mass, 1.0f);
        EXPECT_FLOAT_EQ(mover->GetMass(1, 0).mass, 1.0f);
        EXPECT_FLOAT_EQ(mover->GetMass(0, 0).invMass, 1.0f);
    }

    // A pinned point stays at rest while the springs pull the others.
    const auto grid = Grid3();
    const auto mover = Spring(grid, L"<MOVER USE_FALLOFF=\"0\" MASS_MULTIPLY=\"0\" MAX_NEAREST_PTS=\"1\">"
                                    L"<SPRING_TYPE TYPE=\"POINT\" K=\"50\"/></MOVER>");
    mover->Update(1.0 / 60.0);
    // Only (2, 2) is picked, and the factor 0 pins it. The goal shifts the rests by 40 px: the
    // pinned point is on its new rest (140, 100) straight away, while the centre has not come to
    // rest at (90, 50) after 0.2 s.
    mover->PickPoints({100.0f, 100.0f}, 1.0f);
    mover->SetGoal(Square(40, 0, 100), false);
    mover->Update(0.2);
    EXPECT_EQ(MoverCurrent(*grid, 2, 2), cml::vector2f(140.0f, 100.0f));
    EXPECT_NE(MoverCurrent(*grid, 1, 1), cml::vector2f(90.0f, 50.0f));
}

// A clone takes over the settings and builds its own masses, which point at the control points of
// the grid it is made for.
TEST(FFDSpring, CloneKeepsSettingsWithNewMasses)
{
    const auto grid = Grid3();
    const auto mover =
        Spring(grid, L"<MOVER MASSES=\"2\" TIMESTEP=\"1 120\"><SPRING_TYPE TYPE=\"NEXT_X\" K=\"5\"/></MOVER>");
    const auto other = std::make_shared<FFD>(*grid);
    const auto clone = std::dynamic_pointer_cast<FFD_Spring>(mover->CloneFor(other));
    ASSERT_TRUE(clone);
    ASSERT_EQ(clone->GetSprings().size(), 6u);
    EXPECT_FLOAT_EQ(clone->GetSprings()[0].stiffness, 5.0f);
    EXPECT_EQ(clone->GetMass(0, 0).controlPoint, &other->GetPoint(0, 0));
    EXPECT_FLOAT_EQ(clone->GetMass(1, 1).mass, 2.0f);
    // Reading the mover again rebuilds its masses; its springs follow them.
    mover->Load(ParseElement(L"<MOVER MASSES=\"3\"/>"));
    ASSERT_EQ(mover->GetSprings().size(), 6u);
    // Springs hold the addresses of their masses, so rebuilding the masses means binding the
    // springs anew. The new element names no spring type, and the six NEXT_X springs are kept.
    EXPECT_EQ(mover->GetSprings()[0].massA, &mover->GetMass(0, 0));
}

// One grid runs through the whole test, so a new mover starts where the last one left it: the jump
// ends at x = 300, which makes the next goal at 400 exactly 100 px away.
TEST(FFDLinear, SpeedsAndSteps)
{
    const auto grid = Grid3();
    // SPEED 0 jumps at once.
    auto mover = Linear(grid, L"SPEED=\"0\"");
    mover->SetGoal(Square(300, 0, 100), false);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(MoverCurrent(*grid, 2, 2), cml::vector2f(400.0f, 100.0f));

    // 200 px/s of the centre over 100 px: half a second.
    mover = Linear(grid, L"SPEED=\"200\" SPEED_BY_DISTANCE=\"1\"");
    mover->SetGoal(Square(400, 0, 100), false);
    EXPECT_TRUE(mover->IsMoving());
    mover->Update(0.25);
    // Half of the half second has passed, so the centre is midway between 350 and 450.
    EXPECT_NEAR(grid->GetPoint(1, 1).x, 400.0f, 1e-3f);
    EXPECT_TRUE(grid->IsDirty());
    mover->Update(0.25);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(MoverCurrent(*grid, 1, 1), cml::vector2f(450.0f, 50.0f));

    // The same goal again changes nothing, not even the speed.
    mover->SetGoal(Square(500, 0, 100), false);
    // 200 px/s over 100 px is a speed of 2 per second, so t is 0.2 after 0.1 s. Had the repeated
    // goal started anew, t would be back at 0 and the speed worked out over the 80 px still to go.
    const float speed = mover->GetInterpolation().speed;
    mover->Update(0.1);
    mover->SetGoal(Square(500, 0, 100), false);
    EXPECT_EQ(mover->GetInterpolation().speed, speed);
    EXPECT_NEAR(mover->GetInterpolation().t, 0.2f, 1e-5f);

    // Whole tenths only.
    mover = Linear(grid, L"SPEED=\"1\" TIMESTEP=\"0.1\"");
    mover->SetGoal(Square(0, 0, 100), false);
    // 0.06 s holds no whole step. The next 0.06 s completes one and carries 0.02 s; another 0.25 s
    // makes 0.27 s, two further steps, and t reaches 0.3.
    mover->Update(0.06);
    EXPECT_EQ(mover->GetInterpolation().t, 0.0f);
    mover->Update(0.06);
    EXPECT_NEAR(mover->GetInterpolation().t, 0.1f, 1e-6f);
    mover->Update(0.25);
    EXPECT_NEAR(mover->GetInterpolation().t, 0.3f, 1e-6f);

    // An immediate goal: at rest, t = 1, rests and currents on the goal.
    mover->SetGoal(Square(10, 10, 50), true);
    EXPECT_FALSE(mover->IsMoving());
    EXPECT_EQ(mover->GetInterpolation().t, 1.0f);
    EXPECT_FLOAT_EQ(grid->GetPoint(2, 2).restX, 60.0f);
    EXPECT_EQ(MoverCurrent(*grid, 2, 2), cml::vector2f(60.0f, 60.0f));
    // Picking does not disturb a linear mover: even a multiplier of 0 right on the point leaves it
    // in place.
    mover->PickPoints({10.0f, 10.0f}, 0.0f);
    EXPECT_EQ(MoverCurrent(*grid, 0, 0), cml::vector2f(10.0f, 10.0f));
}

// The exact text LINEAR gives a linear mover. Other capitals, SPRING itself and an unknown type
// all end up as a spring mover, so a mistyped type still yields a mover.
TEST(FFDMoverFactory, TypeIsCaseSensitive)
{
    const auto grid = Grid3();
    EXPECT_TRUE(
        std::dynamic_pointer_cast<FFD_LinearMover>(FFD_Mover::Create(grid, ParseElement(L"<MOVER TYPE=\"LINEAR\"/>"))));
    for (const wchar_t* type : {L"Linear", L"SPRING", L"JELLY"})
        EXPECT_TRUE(std::dynamic_pointer_cast<FFD_Spring>(
            FFD_Mover::Create(grid, ParseElement(std::wstring(L"<MOVER TYPE=\"") + type + L"\"/>"))));
}

namespace
{
    // Restores the log switches and the warning threshold a test changes.
    struct LogScope
    {
        // The log functions return references, so the values are copied here, before the test
        // writes through them.
        LogScope()
            : reporting(Engine::Log::ReportingLevel(Engine::LogLevel::WARN)), console(Engine::Log::ConsoleCategories()),
              output(Engine::Log::OutputCategories())
        {
        }
        ~LogScope()
        {
            Engine::Log::ReportingLevel(Engine::LogLevel::WARN) = reporting;
            Engine::Log::ConsoleCategories() = console;
            Engine::Log::OutputCategories() = output;
        }
        int reporting;
        std::map<std::wstring, bool> console;
        std::map<std::wstring, bool> output;
    };
}

// The clamp does not depend on the log switches: both runs expect the same velocity, and only the
// text on stderr differs.
TEST(FFDSpring, ClampingIsReportedOnlyUnderTheGUICategory)
{
    const LogScope restore;
    Engine::Log::ReportingLevel(Engine::LogLevel::WARN) = Engine::LogThreshold::L4;
    Engine::Log::SetToOutput(L"GUI", false);
    const auto run = [](bool console) {
        Engine::Log::SetToConsole(L"GUI", console);
        const auto grid = Grid3();
        const auto mover = Spring(grid, L"<MOVER MAX_VELOCITY=\"1\"><SPRING_TYPE TYPE=\"POINT\" K=\"100\"/></MOVER>");
        mover->Update(1.0 / 60.0);
        grid->GetPoint(1, 1).x += 20.0f;
        // Capturing starts after the first update, so the text searched comes from the step with
        // the displaced point alone.
        testing::internal::CaptureStderr();
        mover->Update(1.0 / 60.0);
        // Clamped all the same, then damped by the global damping.
        EXPECT_NEAR(std::hypot(mover->GetMass(1, 1).velocity[0], mover->GetMass(1, 1).velocity[1]),
                    1.0f - FFD::Damping / 60.0f, 1e-4f);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(run(false).find("Velocity"), std::string::npos);
    const std::string shown = run(true);
    EXPECT_NE(shown.find("Engine::FFD_PointMass::IntegrateForce Velocity "), std::string::npos) << shown;
    EXPECT_NE(shown.find("px/s out of Bounds! -> clamping to 1 px / s"), std::string::npos) << shown;
}
