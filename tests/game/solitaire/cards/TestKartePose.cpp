/*
 * Checks how a card's pose and state change over time: position, rotation, scale, alpha, face,
 * lock, key, marks, trail, flight paths and undo steps. A setter takes a speed and a delay; a
 * speed of zero jumps, and a delay makes the change wait on a timer. Getters called with true
 * return the value shown at the moment, with false the target, and many tests compare the two
 * halfway through a change. Time passes only through Update or the fixture's Run. The last test
 * ties this together: a card with nothing left to do rests, and a change to it must end that rest.
 */
#include "engine/engine/math/Spline.h"
#include "game/solitaire/table/Karte.h"

#include "CardFixture.h"
#include "support/DebugLines.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Solitaire;
using CardTest::Table;

namespace
{
    const cml::vector4f kNone(0.0f, 0.0f, 0.0f, 0.0f);

    // Compares each axis on its own. A tolerance of zero asks for the exact value.
    void ExpectPoseNear(const cml::vector2f& actual, const cml::vector2f& expected, float tolerance = 1e-3f)
    {
        EXPECT_NEAR(actual[0], expected[0], tolerance);
        EXPECT_NEAR(actual[1], expected[1], tolerance);
    }
}

TEST(KartePose, AWaitingPositionIsReplacedAndMovesWhenTheTimerRunsOut)
{
    Table table;
    const auto card = table.Card();
    card->SetPosition(cml::vector2f(50.0f, 0.0f), 2.0f, 0.5f);
    Table::Run(*card, 0.2f);
    // The move to 50 is still waiting, so this call replaces its target but does not start at
    // once, although its own delay is zero.
    card->SetPosition(cml::vector2f(0.0f, 40.0f), 2.0f, 0.0f);
    // 0.45 seconds in all, just short of the first delay of 0.5. The next 0.1 takes it past, which
    // shows that the second call neither cut the timer short nor restarted it.
    Table::Run(*card, 0.25f);
    ExpectPoseNear(card->GetPosition(true), cml::vector2f(0.0f, 0.0f));
    Table::Run(*card, 0.1f);
    ExpectPoseNear(card->GetPosition(false), cml::vector2f(0.0f, 40.0f));
    // Linear speed: 2 / 40 * 100 = 5 a second, a fifth of a second for the move.
    Table::Run(*card, 0.25f);
    ExpectPoseNear(card->GetPosition(true), cml::vector2f(0.0f, 40.0f));
}

TEST(KartePose, TheLastDelayHoldsEveryWaitingChange)
{
    Table table;
    const auto card = table.Card();
    // Both changes share one timer, and the longer delay of 1 second wins: at 0.75 even the scale,
    // which asked for 0.5, has not begun.
    card->SetScale(2.0f, 1.0f, 0.5f);
    card->SetAlpha(0.0f, 1.0f, 1.0f);
    Table::Run(*card, 0.75f);
    EXPECT_EQ(card->GetScale(false), 1.0f);
    EXPECT_EQ(card->GetAlpha(false), 1.0f);
    Table::Run(*card, 0.3f);
    EXPECT_EQ(card->GetScale(false), 2.0f);
    EXPECT_EQ(card->GetAlpha(false), 0.0f);
    // At 1.05 seconds both targets are set but the changes have only begun, so the shown values
    // lie between start and target.
    EXPECT_GT(card->GetScale(true), 1.0f);
    EXPECT_LT(card->GetAlpha(true), 1.0f);
}

TEST(KartePose, ADirectChangeWaitsOnlyWhenItsOwnPartWaits)
{
    Table table;
    const auto scaleWaits = table.Card();
    scaleWaits->SetScale(2.0f, 0.0f, 0.5f);
    // A jump asked for while the scale already waits joins the wait and replaces the 2, so the
    // card goes straight to 3 when the timer ends.
    scaleWaits->SetScale(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(scaleWaits->GetScale(true), 1.0f);
    Table::Run(*scaleWaits, 0.55f);
    EXPECT_EQ(scaleWaits->GetScale(true), 3.0f);

    const auto alphaWaits = table.Card();
    alphaWaits->SetAlpha(0.5f, 0.0f, 0.5f);
    // Here the alpha waits and the scale does not, so the scale jumps at once.
    alphaWaits->SetScale(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(alphaWaits->GetScale(true), 3.0f);
    EXPECT_EQ(alphaWaits->GetAlpha(true), 1.0f);
}

TEST(KartePose, NormalizedRotationsFoldIntoAHalfTurn)
{
    // Folding adds or takes off 180 degrees: 200 becomes 20 and -190 becomes -10. An angle of 90
    // is within range and stays, and without normalizing 200 is kept.
    const struct
    {
        float angle;
        bool normalize;
        float target;
    } cases[] = {{200.0f, true, 20.0f}, {-190.0f, true, -10.0f}, {200.0f, false, 200.0f}, {90.0f, true, 90.0f}};
    for (const auto& c : cases)
    {
        Table table;
        const auto card = table.Card();
        card->SetRotation(c.angle, 1.0f, 0.0f, c.normalize);
        EXPECT_FLOAT_EQ(card->GetRotation(false), c.target) << c.angle;
        // The turn starts fast: exponent 0.5 puts a quarter of the time at half the way.
        Table::Run(*card, 0.25f);
        // The tolerance is one percent of the target, 0.2 for 20 and 2 for 200; fabs keeps it
        // positive for the target of -10.
        EXPECT_NEAR(card->GetRotation(true), c.target / 2.0f, 0.01f * std::fabs(c.target)) << c.angle;
    }
}

TEST(KartePose, ATinyMoveChangesNothingUnlessItJumps)
{
    Table table;
    const auto card = table.Card();
    card->SetPosition(cml::vector2f(100.0f, 0.0f), 1.0f, 0.0f);
    // A very short step, so that the move is under way but not finished when the next call comes.
    card->Update(0.005f);
    const cml::vector2f halfWay = card->GetPosition(true);
    ASSERT_GT(halfWay[0], 0.0f);
    ASSERT_LT(halfWay[0], 100.0f);

    // The new target is only 0.05 away from the old one, so it is ignored and the running move
    // goes on undisturbed.
    card->SetPosition(cml::vector2f(100.05f, 0.0f), 1.0f, 0.0f);
    ExpectPoseNear(card->GetPosition(false), cml::vector2f(100.0f, 0.0f));
    ExpectPoseNear(card->GetPosition(true), halfWay);

    // With speed zero the card does jump, but to the target it already had, 100, and not to
    // 100.05.
    card->SetPosition(cml::vector2f(100.05f, 0.0f), 0.0f, 0.0f);
    ExpectPoseNear(card->GetPosition(true), cml::vector2f(100.0f, 0.0f));
}

TEST(KartePose, VisibilityJumpsEvenWhenNothingChanged)
{
    Table table;
    const auto card = table.Card();
    card->SetVisible(true, 1.0f, 0.0f);
    card->Update(0.25f);
    ASSERT_LT(card->GetFace(true), 0.5f);
    // The card is already turning to this face, so the target does not change. The call must still
    // end the turn at once, or the card would go on turning.
    card->SetVisible(true, 0.0f, 0.0f);
    EXPECT_EQ(card->GetFace(true), 1.0f);
    EXPECT_TRUE(card->IsVisible());
}

TEST(KartePose, TheEnableTimerHoldsTheLastRequest)
{
    Table table;
    const auto card = table.Card();
    card->SetEnabled(false, 0.5f);
    EXPECT_TRUE(card->IsEnabled());
    // While the timer runs, a request only replaces the one that waits. The last, made at 0.25
    // seconds, takes effect when the first delay of 0.5 is over.
    card->SetEnabled(true, 0.0f);
    Table::Run(*card, 0.25f);
    card->SetEnabled(false, 0.0f);
    EXPECT_TRUE(card->IsEnabled());
    Table::Run(*card, 0.3f);
    EXPECT_FALSE(card->IsEnabled());
}

TEST(KarteMark, ATimedMarkRunsOutAndTheCardSwingsBackToRest)
{
    Table table;
    // The current values are written directly, so the marks have something to swing by without the
    // style being updated.
    table.style->hintRotation.current = 6.0f;
    table.style->hintOffset.current = cml::vector2f(2.0f, 3.0f);
    const auto lasting = table.Card();
    const auto timed = table.Card();
    // The negative time makes this mark last, while the other ends after 1 second.
    lasting->SetMark(MarkFlags::TIPP1, -10.0f);
    timed->SetMark(MarkFlags::TIPP1, 1.0f);
    // Read while the mark is set, to check later that the colour outlives the mark.
    const Engine::ColorRGBA colour = timed->GetMarkColour();

    Table::Run(*lasting, 0.1f);
    Table::Run(*timed, 0.1f);
    EXPECT_NE(timed->GetMarkAngle(), 0.0f);
    EXPECT_NE(timed->GetMarkOffset()[0], 0.0f);

    Table::Run(*lasting, 4.9f);
    Table::Run(*timed, 4.9f);
    EXPECT_EQ(lasting->GetMark(), MarkFlags::TIPP1);
    // A lasting mark keeps the card moving, so it must not come to rest, even after 5 seconds.
    EXPECT_FALSE(lasting->IsAtRest());
    EXPECT_EQ(timed->GetMark(), MarkFlags::NONE);
    EXPECT_EQ(timed->GetMarkColour(), colour);
    // The angle must be exactly zero, not merely small, once the card has swung back.
    EXPECT_EQ(timed->GetMarkAngle(), 0.0f);
    ExpectPoseNear(timed->GetMarkOffset(), cml::vector2f(0.0f, 0.0f));
    EXPECT_TRUE(timed->IsAtRest());
}

TEST(KarteMark, CombinedMarksNeitherWobbleNorShake)
{
    Table table;
    table.style->hintRotation.current = 6.0f;
    table.style->hintOffset.current = cml::vector2f(2.0f, 3.0f);
    // These values let the highlight move a card on its own, as the end of the test checks. The
    // stillness before that therefore comes from combining the two marks.
    table.style->highlights[4].rotation = 5.0f;
    table.style->highlights[4].offset = cml::vector2f(1.0f, 1.0f);
    table.style->highlights[4].speed = 3.0f;
    const auto card = table.Card();
    card->SetMark(MarkFlags::HAS_LEGAL_MOVE | MarkFlags::TIPP1, -10.0f);
    Table::Run(*card, 1.0f);
    EXPECT_EQ(card->GetMarkAngle(), 0.0f);
    ExpectPoseNear(card->GetMarkOffset(), cml::vector2f(0.0f, 0.0f), 0.0f);

    card->SetMark(MarkFlags::HAS_LEGAL_MOVE, -10.0f);
    Table::Run(*card, 0.2f);
    EXPECT_NE(card->GetMarkAngle(), 0.0f);
}

TEST(KarteState, SaveWritesThePendingFaceAndLoadAppliesAtOnce)
{
    Table table;
    const auto card = table.Card();
    // The turn waits half a second and has not begun when the card is saved. The saved state is
    // the face asked for, not the one still shown.
    card->SetVisible(true, 1.0f, 0.5f);
    card->SetLock(cml::vector4f(1.0f, 0.0f, 0.5f, 0.0f), 0.0f, 0.0f);
    Engine::XML::Node saved(L"KARTE");
    card->SaveState(saved);
    std::wstring text;
    EXPECT_TRUE(saved.GetAttributeValue(text, L"VISIBLE"));
    EXPECT_EQ(text, L"1");
    EXPECT_TRUE(saved.GetAttributeValue(text, L"LOCK"));
    EXPECT_EQ(text, L"1 0 0.5 0");

    const auto copy = table.Card();
    copy->LoadState(saved);
    // No Update runs between loading and this check, so the turn cannot be an animation.
    EXPECT_EQ(copy->GetFace(true), 1.0f);
    EXPECT_TRUE(copy->IsLocked());
    EXPECT_EQ(copy->GetLock(), cml::vector4f(1.0f, 0.0f, 0.5f, 0.0f));
}

TEST(KarteState, ShortOrEmptyVectorsAreFilledOrRefused)
{
    Table table;
    const auto card = table.Card();
    card->LoadState(CardTest::Node(L"<KARTE LOCK=\"1 0 0 0\"/>"));
    EXPECT_TRUE(card->IsLocked());
    // Two of four components are given; the missing ones become zero.
    card->LoadState(CardTest::Node(L"<KARTE KEY=\"0.5 2\"/>"));
    EXPECT_EQ(card->GetKey(), cml::vector4f(0.5f, 2.0f, 0.0f, 0.0f));

    TestSupport::DebugLines lines;
    card->LoadState(CardTest::Node(L"<KARTE\n KEY=\"none\" VISIBLE=\"maybe\"/>"));
    EXPECT_EQ(card->GetKey(), cml::vector4f(0.5f, 2.0f, 0.0f, 0.0f));
    EXPECT_FALSE(card->IsVisible());
    EXPECT_TRUE(lines.Has("KEY \"none\""));
    EXPECT_TRUE(lines.Has("VISIBLE \"maybe\""));
    EXPECT_TRUE(lines.Has("line 1"));
}

TEST(KarteTrail, OnlyMovesLeaveAVisibleTrailAndItAgesOut)
{
    Table table;
    const auto card = table.Card();
    card->SetPosition(cml::vector2f(300.0f, 0.0f), 2.0f, 0.0f);
    card->Update(0.15f);
    ASSERT_EQ(card->GetTrail().size(), 1u);
    // The first point recorded does not count as moved, so there is no trail to show yet.
    EXPECT_FALSE(card->GetTrail().front().moved);
    EXPECT_FALSE(card->IsTrailMoving());

    Table::Run(*card, 0.5f);
    EXPECT_TRUE(card->IsTrailMoving());
    EXPECT_LE(card->GetTrail().size(), 11u);
    // While the drawn trail fades the card reports a change every frame, the frame it goes too,
    // or the table's kept picture would keep the faded trail.
    bool lastChange = false;
    // The limit of 100 frames, 5 seconds, ends the loop if the card never rests. Since lastChange
    // starts as false, the check after the loop also fails if the loop never ran.
    for (int frame = 0; frame < 100 && !card->IsAtRest(); ++frame)
        lastChange = card->Update(0.05f);
    EXPECT_TRUE(lastChange);
    EXPECT_FALSE(card->IsTrailMoving());
    EXPECT_TRUE(card->IsAtRest());
}

TEST(KarteTrail, AStyleThatRecordsEveryFrameForLongKeepsABoundedTrail)
{
    Table table;
    // With no interval a point is recorded every frame, and none gets old enough to drop within a
    // span of 1000 seconds. Only the fixed limit can stop the growth.
    table.style->positionSaveInterval = 0.0f;
    table.style->positionSaveSpan = 1000.0f;
    const auto card = table.Card();
    // At this speed the move covers 0.01 / 1000 * 100 = 0.001 of the way a second, so the card is
    // still moving when the run ends.
    card->SetPosition(cml::vector2f(1000.0f, 0.0f), 0.01f, 0.0f);
    // Ten seconds in steps of 0.01 are about 1000 frames.
    Table::Run(*card, 10.0f, 0.01f);
    EXPECT_EQ(card->GetTrail().size(), Karte::kMaxTrail);
}

TEST(KarteFlyPath, TheCardFollowsThePathAndDropsItAfterTheLastPoint)
{
    Table table;
    const auto card = table.Card();
    card->SetRotation(10.0f, 0.0f, 0.0f, false);
    card->SetScale(2.0f, 0.0f, 0.0f);
    auto spline = std::make_shared<Misc::Spline<float>>();
    Misc::SplineControlPoint start;
    // The first user channel carries the rotation and the second the scale. The scale has to start
    // at 1, because it multiplies the card's own.
    start.channels[Misc::SplineControlPoint::UserData + 1] = 1.0f;
    // Copied after the scale is set, so channels not changed below are the same at both ends.
    Misc::SplineControlPoint end = start;
    end.channels[Misc::SplineControlPoint::Position] = 100.0f;
    end.channels[Misc::SplineControlPoint::UserData] = 90.0f;
    end.channels[Misc::SplineControlPoint::UserData + 1] = 3.0f;
    spline->points = {start, end};
    // The points were assigned directly, so the spline is brought up to date before the route uses
    // it.
    spline->Update();

    auto path = std::make_unique<Karte::FlyPath>();
    path->path = std::make_shared<FlyRoute>(spline);
    path->use = AnordnungUse::USE_POS | AnordnungUse::USE_ROT | AnordnungUse::ADD_ROT | AnordnungUse::USE_SCALE |
                AnordnungUse::MULT_SCALE;
    card->SetFlyPath(std::move(path));
    Table::Run(*card, 0.5f);
    ASSERT_TRUE(card->GetFlyPath());
    EXPECT_NEAR(card->GetPosition(true)[0], 50.0f, 0.5f);
    EXPECT_NEAR(card->GetRotation(true), 10.0f + 45.0f, 0.5f);
    // Halfway between 1 and 3 the path gives 2, times the card's own scale of 2. At the end it
    // gives 3 * 2 = 6.
    EXPECT_NEAR(card->GetScale(true), 2.0f * 2.0f, 0.02f);
    Table::Run(*card, 0.5f);
    // The path is gone, but the pose it led to stays: the card does not fall back to its place
    // before the flight.
    EXPECT_FALSE(card->GetFlyPath());
    EXPECT_NEAR(card->GetPosition(true)[0], 100.0f, 1e-3f);
    EXPECT_NEAR(card->GetScale(true), 6.0f, 1e-3f);
}

TEST(KarteUndo, AStepBackRestoresTheCardAtTheUndoSpeeds)
{
    Table table;
    // Speeds above zero make the step back visible as a movement; the later checks need the target
    // and the shown position to differ.
    table.style->layoutSpeedUndo = 1.0f;
    table.style->undoVisibilitySpeed = 1.0f;
    table.style->undoAlphaSpeed = 1.0f;
    const auto card = table.Card();
    auto pile = std::make_shared<Kartenstapel>(1, table.manager);
    pile->SetName(L"TABLEAU_1");
    card->SetStapel(pile);
    card->SetPosition(cml::vector2f(10.0f, 10.0f), 0.0f, 0.0f);
    card->SetRotation(30.0f, 0.0f, 0.0f, true);
    card->SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 0.0f);
    // The first snapshot holds the card on the pile and locked, the second on no pile, unlocked
    // and face up. Stepping back must undo all of that in one go.
    card->TakeSnapshot();

    card->SetStapel(nullptr);
    card->SetPosition(cml::vector2f(200.0f, 10.0f), 0.0f, 0.0f);
    card->SetRotation(0.0f, 0.0f, 0.0f, true);
    card->SetVisible(true, 0.0f, 0.0f);
    card->SetLock(kNone, 0.0f, 0.0f);
    card->TakeSnapshot();

    EXPECT_EQ(card->Step(-1), -1);
    EXPECT_EQ(card->GetStapel(), pile);
    EXPECT_EQ(card->GetStapelName(), L"TABLEAU_1");
    ExpectPoseNear(card->GetPosition(false), cml::vector2f(10.0f, 10.0f));
    // The target is already the old place while the card is still drawn at the new one.
    ExpectPoseNear(card->GetPosition(true), cml::vector2f(200.0f, 10.0f));
    EXPECT_EQ(card->GetRotation(false), 30.0f);
    EXPECT_TRUE(card->IsLocked());
    EXPECT_FALSE(card->IsVisible());
    Table::Run(*card, 2.0f);
    ExpectPoseNear(card->GetPosition(true), cml::vector2f(10.0f, 10.0f));
    EXPECT_EQ(card->GetFace(true), 0.0f);

    // A pile that is gone leaves the card on none.
    card->Step(1);
    card->Step(-1);
    // The pile has to end with this pointer. If the card or its snapshots kept it alive, the card
    // would still be on it after the last step back.
    pile.reset();
    card->UpdateSnapshot();
    card->Step(1);
    card->Step(-1);
    EXPECT_FALSE(card->GetStapel());
}

TEST(KarteRest, ASettledCardDoesNothingAndEveryChangeWakesIt)
{
    Table table;
    const auto card = table.Card();
    card->SetPosition(cml::vector2f(40.0f, 0.0f), 0.0f, 0.0f);
    // The jump has to be reported once, so that the new place gets drawn; after one more update
    // the card rests and reports nothing.
    EXPECT_TRUE(card->Update(0.02f));
    card->Update(0.02f);
    ASSERT_TRUE(card->IsAtRest());
    EXPECT_FALSE(card->Update(0.02f));

    // One entry for each kind of change, named for the failure message. The delayed, enable and
    // mark entries check that a running timer alone keeps a card awake, and the fly entry uses a
    // path with no route.
    const std::vector<std::pair<const char*, std::function<void(Karte&)>>> wakers = {
        {"position", [](Karte& c) { c.SetPosition(cml::vector2f(80.0f, 0.0f), 1.0f, 0.0f); }},
        {"rotation", [](Karte& c) { c.SetRotation(45.0f, 1.0f, 0.0f, true); }},
        {"scale", [](Karte& c) { c.SetScale(2.0f, 1.0f, 0.0f); }},
        {"alpha", [](Karte& c) { c.SetAlpha(0.5f, 1.0f, 0.0f); }},
        {"face", [](Karte& c) { c.SetVisible(true, 1.0f, 0.0f); }},
        {"lock", [](Karte& c) { c.SetLock(cml::vector4f(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0.0f); }},
        {"key", [](Karte& c) { c.SetKey(cml::vector4f(0.0f, 1.0f, 0.0f, 0.0f), 1.0f, 0.0f); }},
        {"delayed", [](Karte& c) { c.SetScale(2.0f, 0.0f, 0.3f); }},
        {"enable", [](Karte& c) { c.SetEnabled(false, 0.3f); }},
        {"mark", [](Karte& c) { c.SetMark(MarkFlags::TIPP1, 0.3f); }},
        {"fly", [](Karte& c) { c.SetFlyPath(std::make_unique<Karte::FlyPath>()); }},
    };
    for (const auto& [name, wake] : wakers)
    {
        // A new table for each case, so no change carries over into the next.
        Table fresh;
        const auto resting = fresh.Card();
        resting->Update(0.02f);
        ASSERT_TRUE(resting->IsAtRest()) << name;
        wake(*resting);
        EXPECT_FALSE(resting->IsAtRest()) << name;
        // Three seconds are longer than any of these changes takes, so a card still awake
        // afterwards would never settle.
        Table::Run(*resting, 3.0f);
        EXPECT_TRUE(resting->IsAtRest()) << name;
        EXPECT_FALSE(resting->Update(0.02f)) << name;
    }
}
