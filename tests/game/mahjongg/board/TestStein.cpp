/*
 * Exercises single tiles of the board: their pose, the key frame track that moves them, the
 * ready-made animations, snapshots and matching. An Animate method fills the track and Update
 * advances it, returning flag bits: 1 when the pose was evaluated, 2 at the start and 4 at the
 * end. GetPose is the current state and GetTargetPose the one the track leads to. Tiles find their
 * type by name in the active set, so the fixture loads one first. Some delays and directions vary
 * from call to call, and those tests check ranges.
 */
#include "game/mahjongg/board/Stein.h"

#include "game/mahjongg/board/MahjonggTyp.h"
#include "game/mahjongg/board/SteinSet.h"

#include "../MahjonggFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using Mahjongg::PosRotEbene;
    using Mahjongg::Stein;
    using Mahjongg::SteinKind;

    void ExpectPose(const PosRotEbene& pose, const PosRotEbene& expected)
    {
        EXPECT_FLOAT_EQ(pose.x, expected.x);
        EXPECT_FLOAT_EQ(pose.y, expected.y);
        EXPECT_FLOAT_EQ(pose.ebene, expected.ebene);
        EXPECT_FLOAT_EQ(pose.rotation, expected.rotation);
        EXPECT_FLOAT_EQ(pose.alpha, expected.alpha);
        EXPECT_FLOAT_EQ(pose.scale, expected.scale);
    }

    // Runs the track to its end in steps of a tenth of a second; the flags of the last step.
    int RunToEnd(Stein& tile)
    {
        int flags = 0;
        // The cap of 1000 steps, 100 seconds of animation, ends the loop if the end flag never
        // comes.
        for (int step = 0; step < 1000 && !(flags & 4); ++step)
            flags = tile.Update(0.1f);
        return flags;
    }

    // The set file has one one-sided pair, B naming A, and one mutual pair, C and D, for the
    // matching test.
    class SteinTest : public MahjonggTest::ContentFolder
    {
    protected:
        SteinTest()
        {
            Write("pairs.tset",
                  std::string("<STEINSET NAME=\"PAIRS\"><TYP NAME=\"A\"/><TYP NAME=\"B\"><SAME>\"|A|\"</SAME></TYP>"
                              "<TYP NAME=\"C\"><SAME>\"|D|\"</SAME></TYP><TYP NAME=\"D\"><SAME>\"|C|\"</SAME></TYP>"
                              "</STEINSET>"));
            settings = MakeSettings();
            settings->LoadSteinSets(MahjonggTest::Parse(L"<S><STEINSET_FILE FILE_NAME=\"pairs.tset\"/></S>"));
        }

        // Counts the index up, so each tile gets its own name. The tile receives the address of
        // facesHidden, so it must not outlive the fixture.
        std::unique_ptr<Stein> Tile(float x, float y, int layer, SteinKind::Enumeration kind = SteinKind::NORMAL)
        {
            return std::make_unique<Stein>(x, y, layer, kind, index++, &facesHidden, settings);
        }

        std::shared_ptr<Mahjongg::MahjonggPropertys> settings;
        bool facesHidden = false;
        unsigned index = 0;
    };
}

TEST_F(SteinTest, ANewTileRestsWhereItWasMadeAndIsNamedByItsIndex)
{
    index = 7;
    const auto tile = Tile(2.0f, 3.5f, 1, SteinKind::BONUS);
    ExpectPose(tile->GetPose(), PosRotEbene(2.0f, 3.5f, 1.0f, 0.0f, 1.0f, 1.0f));
    ExpectPose(tile->GetTargetPose(), tile->GetPose());
    EXPECT_EQ(tile->name, L"STEIN_7");
    EXPECT_EQ(tile->GetKind(), SteinKind::BONUS);
    EXPECT_TRUE(tile->typeName.empty());
    EXPECT_FALSE(tile->removed || tile->hover || tile->selected || tile->hint || tile->covered);
    EXPECT_TRUE(tile->poseChanged);
    EXPECT_FLOAT_EQ(tile->track.total, 0.0f);
    EXPECT_TRUE(tile->track.running);
}

TEST_F(SteinTest, TheTrackAdvancesByItsFlagsAndEvaluatesASettledTrackOnlyAfterSetTime)
{
    const auto tile = Tile(0.0f, 0.0f, 0);
    EXPECT_EQ(tile->Update(0.0f), 3) << "pending since construction: evaluated at the start";
    EXPECT_EQ(tile->Update(0.0f), 0);
    EXPECT_EQ(tile->Update(0.5f), 0) << "a track without length does not move";
    // SetTime marks the track as pending again, so even a track of no length is evaluated once
    // more.
    tile->track.SetTime(0.0f);
    EXPECT_EQ(tile->Update(0.0f), 3);

    tile->AnimateShake(1.0f, 1);
    // The length is (count - 0.5) * time, here 0.5 * 1. Halfway, at 0.25, the tile is at its
    // extreme of -5.
    ASSERT_FLOAT_EQ(tile->track.total, 0.5f);
    tile->poseChanged = false;
    EXPECT_EQ(tile->Update(0.0f), 3);
    EXPECT_EQ(tile->Update(0.25f), 1);
    EXPECT_TRUE(tile->poseChanged);
    EXPECT_FLOAT_EQ(tile->GetPose().rotation, -5.0f);

    struct Overshoot : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        float atEnd = 0.0f;
        int32_t onEnd(Stein::Track&, float overshoot)
        {
            atEnd = overshoot;
            return 0;
        }
    } overshoot;
    tile->track.reachedEndAt.connect(&overshoot, &Overshoot::onEnd);
    EXPECT_EQ(tile->Update(1.0f), 5);
    // The argument is the length minus the time reached, 0.5 - (0.25 + 1.0) = -0.75, so an
    // overshoot is negative.
    EXPECT_FLOAT_EQ(overshoot.atEnd, -0.75f);
    EXPECT_EQ(tile->Update(1.0f), 0);
    // A negative step runs the track backwards and stops at the start instead of going below it.
    EXPECT_EQ(tile->Update(-2.0f), 3) << "back to the start";
    tile->track.running = false;
    EXPECT_EQ(tile->Update(0.3f), 0);
}

TEST_F(SteinTest, FlyInStartsFarAwayAndHighAndTakesAboutTwoAndAHalfSeconds)
{
    for (int draw = 0; draw < 16; ++draw)
    {
        const auto tile = Tile(4.0f, 2.0f, 3);
        const float total = tile->AnimateFlyIn(1.0f, 0.0f);
        EXPECT_GE(total, 2.3f);
        EXPECT_LE(total, 2.7f);
        const PosRotEbene start = tile->GetPose();
        // Only the distance of 25 is fixed, the direction is not; the height is 10 above the
        // tile's own layer, 3 + 10 = 13.
        EXPECT_NEAR(std::hypot(start.x - 4.0f, start.y - 2.0f), 25.0f, 1e-3f);
        EXPECT_FLOAT_EQ(start.ebene, 13.0f);
        EXPECT_FLOAT_EQ(start.rotation, 360.0f);
        ExpectPose(tile->GetTargetPose(), PosRotEbene(4.0f, 2.0f, 3.0f, 0.0f, 1.0f, 1.0f));
        RunToEnd(*tile);
        ExpectPose(tile->GetPose(), tile->GetTargetPose());
    }
    const auto slow = Tile(0.0f, 0.0f, 0);
    const float total = slow->AnimateFlyIn(2.0f, 1.0f);
    // The extra delay of 1 is added before the factor 2 applies: 2 * (2.3 + 1) = 6.6 at the least.
    EXPECT_GE(total, 2.0f * 3.3f);
    EXPECT_LE(total, 2.0f * 3.7f);
}

TEST_F(SteinTest, MoveToWithoutDistanceTakesTheSameTimeWhateverTheWay)
{
    for (const float far : {1.0f, 40.0f})
    {
        const auto tile = Tile(0.0f, 0.0f, 2);
        const PosRotEbene destination(far, 3.0f, 1.0f, 45.0f, 1.0f, 2.0f);
        const float total = tile->AnimateMoveTo(destination, 2.0f, 0.25f, 10.0f, false);
        // Undoes total = 2 * (delay + 10 / 25 + 1) to get the delay, which is the 0.25 passed in
        // plus 0.1 to 0.5.
        const float delay = total / 2.0f - 10.0f / 25.0f - 1.0f;
        EXPECT_GE(delay, 0.35f - 1e-5f);
        EXPECT_LE(delay, 0.75f + 1e-5f);
        RunToEnd(*tile);
        // Position and layer come from the destination, but not its rotation of 45 or its scale of
        // 2.
        ExpectPose(tile->GetPose(), PosRotEbene(far, 3.0f, 1.0f, 0.0f, 1.0f, 1.0f));
    }
    const auto measured = Tile(0.0f, 0.0f, 0);
    // With the last argument true the way is measured: 30 and 40 make 50, hence 10 seconds plus
    // the varying delay.
    const float total =
        measured->AnimateMoveTo(PosRotEbene(30.0f, 40.0f, 0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0.0f, 0.0f, true);
    EXPECT_GE(total, 10.0f + 0.1f - 1e-5f) << "distance 50 at 5 units a second";
    EXPECT_LE(total, 10.0f + 0.5f + 1e-5f);
}

TEST_F(SteinTest, ShakeWobblesAndEndsExactlyWhereItStarted)
{
    const auto tile = Tile(1.0f, 1.0f, 0);
    tile->AnimateShake(0.5f, 6);
    EXPECT_FLOAT_EQ(tile->track.total, 5.5f * 0.5f);
    EXPECT_EQ(tile->track.keyFrames.size(), 13u);
    float lowest = 0.0f;
    float highest = 0.0f;
    // The step is a quarter of the 0.5 passed to AnimateShake and exact in binary, so samples land
    // on the extremes, which are then compared without a wider tolerance.
    for (int step = 0; step < 100 && !(tile->Update(0.125f) & 4); ++step)
    {
        lowest = std::min(lowest, tile->GetPose().rotation);
        highest = std::max(highest, tile->GetPose().rotation);
    }
    EXPECT_FLOAT_EQ(lowest, -5.0f);
    EXPECT_FLOAT_EQ(highest, 5.0f);
    ExpectPose(tile->GetPose(), PosRotEbene(1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(SteinTest, APairLeavesBySidesItsNeighboursLeaveOpenAndScoresItsKinds)
{
    struct Case
    {
        bool aLeft, aRight, bLeft, bRight;
        float aSide, bSide;
    };
    // Which of the neighbour lists (current pose) hold a tile, and where each tile goes.
    const Case cases[] = {
        {false, true, true, false, -10.0f, 10.0f}, // a open left, b open right: apart
        {true, false, false, true, 10.0f, -10.0f}, // a open right, b open left: across
        {false, true, true, true, -10.0f, -10.0f}, // only a open left: a left, b by its own rule
        {true, true, true, false, 10.0f, 10.0f},   // only b open right
    };
    // The neighbour lists hold plain pointers, so this tile is made before the loop and outlives
    // the ones that refer to it.
    const auto other = Tile(9.0f, 9.0f, 0);
    for (const Case& test : cases)
    {
        const auto a = Tile(2.0f, 1.0f, 0, SteinKind::GOAL);
        const auto b = Tile(5.0f, 1.0f, 1);
        if (test.aLeft)
            a->left.push_back(other.get());
        if (test.aRight)
            a->right.push_back(other.get());
        if (test.bLeft)
            b->left.push_back(other.get());
        if (test.bRight)
            b->right.push_back(other.get());
        double points = 0.0;
        Stein::AnimateRemovePair(a.get(), b.get(), 0.5f, points, 2.0f, *settings);
        // A goal tile gives 100 and a normal one 10 with the default points, and the factor 2.0
        // doubles the sum of 110.
        EXPECT_DOUBLE_EQ(points, 220.0);
        RunToEnd(*a);
        RunToEnd(*b);
        // Both rise 10 layers, fade out and turn by 270 degrees, a backwards and b forwards
        // whichever side they leave by.
        ExpectPose(a->GetPose(), PosRotEbene(2.0f + test.aSide, 1.0f, 10.0f, -270.0f, 0.0f, 1.0f));
        ExpectPose(b->GetPose(), PosRotEbene(5.0f + test.bSide, 1.0f, 11.0f, 270.0f, 0.0f, 1.0f));
    }
}

TEST_F(SteinTest, SwapExchangesPlacesAndWithSwapKindsTheKindsAtOnce)
{
    const auto a = Tile(0.0f, 0.0f, 0, SteinKind::GOAL);
    const auto b = Tile(6.0f, 2.0f, 1, SteinKind::BONUS);
    const float total = Stein::AnimateSwap(a.get(), b.get(), 1.0f, 0.0f, true, 5.0f, false);
    EXPECT_FLOAT_EQ(total, a->track.total);
    EXPECT_EQ(a->GetKind(), SteinKind::BONUS);
    EXPECT_EQ(b->GetKind(), SteinKind::GOAL);
    RunToEnd(*a);
    RunToEnd(*b);
    ExpectPose(a->GetPose(), PosRotEbene(6.0f, 2.0f, 1.0f, 0.0f, 1.0f, 1.0f));
    ExpectPose(b->GetPose(), PosRotEbene(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f));

    // Without the kind flag only the places are exchanged again, so a keeps the BONUS it got from
    // the first swap.
    Stein::AnimateSwap(a.get(), b.get(), 1.0f, 0.0f, false, 5.0f, false);
    EXPECT_EQ(a->GetKind(), SteinKind::BONUS);
}

TEST_F(SteinTest, ASnapshotOfAnUnmovedTileLeavesTheTrackAndAMovedOneGlidesBackInHalfASecond)
{
    const auto tile = Tile(3.0f, 4.0f, 0);
    tile->typeName = L"A";
    tile->reserved = 5;
    tile->TakeSnapshot(true, true);

    tile->typeName = L"B";
    tile->removed = true;
    tile->reserved = 0;
    tile->GetKind() = SteinKind::GOAL;
    tile->AnimateShake(1.0f, 2);
    const size_t frames = tile->track.keyFrames.size();
    // Restoring the fields and restarting the animation are separate: type name, flags and kind
    // come back, but the track is replaced only if the target pose differs.
    tile->RestoreSnapshot(0);
    EXPECT_EQ(tile->typeName, L"A");
    EXPECT_FALSE(tile->removed);
    EXPECT_EQ(tile->reserved, 5);
    EXPECT_EQ(tile->GetKind(), SteinKind::NORMAL);
    EXPECT_EQ(tile->track.keyFrames.size(), frames) << "the target pose did not change: the shake goes on";

    tile->AnimateMoveTo(PosRotEbene(8.0f, 1.0f, 2.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0.0f, 10.0f, false);
    RunToEnd(*tile);
    tile->poseChanged = false;
    tile->RestoreSnapshot(0);
    EXPECT_TRUE(tile->poseChanged);
    EXPECT_FLOAT_EQ(tile->track.total, 0.5f);
    EXPECT_EQ(tile->Update(0.25f) & 1, 1);
    // Halfway from 8 back to 3, after 0.25 of the 0.5 seconds, is 5.5.
    EXPECT_FLOAT_EQ(tile->GetPose().x, 5.5f);
    RunToEnd(*tile);
    ExpectPose(tile->GetPose(), PosRotEbene(3.0f, 4.0f, 0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(SteinTest, TilesMatchWhenBothTypesNameEachOther)
{
    const auto a = Tile(0.0f, 0.0f, 0);
    const auto b = Tile(1.0f, 0.0f, 0);
    const auto c = Tile(2.0f, 0.0f, 0);
    const auto d = Tile(3.0f, 0.0f, 0);
    a->typeName = L"A";
    b->typeName = L"B";
    c->typeName = L"C";
    d->typeName = L"D";
    EXPECT_FALSE(Stein::IsMatching(a.get(), b.get())) << "B names A, A does not name B";
    EXPECT_FALSE(Stein::IsMatching(b.get(), a.get()));
    EXPECT_TRUE(Stein::IsMatching(c.get(), d.get()));
    EXPECT_TRUE(Stein::IsMatching(a.get(), a.get()));
    // A name the set lacks gives no type, and the tile no longer matches even C, which it matched
    // a moment ago.
    d->typeName = L"UNKNOWN";
    EXPECT_FALSE(Stein::IsMatching(c.get(), d.get()));
    EXPECT_EQ(d->GetTyp(), nullptr);
    EXPECT_EQ(c->GetTyp()->GetName(), L"C");
}
