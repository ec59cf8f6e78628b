/*
 * Drives a single interpolated segment and a key-frame track through weights, steps and times, and
 * compares return flags, values and signals with figures worked out by hand. The point type has no
 * arithmetic, so a connected listener does the blending and writes the result back through a
 * reference. The same listener logs the signals as text, which lets one vector comparison check
 * both their order and their arguments. The track cases also cover when a track rests and how a
 * shared count of awake tracks follows sleeping, waking and destruction.
 */
#include "engine/engine/math/LinearInterpolationUser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
    // A value without arithmetic of its own: the listener blends it and notes every signal.
    struct InterpolationUserPoint
    {
        float x = 0.0f;
        float y = 0.0f;
    };

    using Segment = Engine::LinearInterpolationUser<InterpolationUserPoint, float>;
    using Track = Engine::LinearMultiInterpolationUser<InterpolationUserPoint, float>;

    struct InterpolationUserListener : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        std::vector<std::string> heard;

        // The result goes back through value; the return code is 0. The weight arrives with the
        // exponent already applied, so the log shows 0.25 for a weight of 0.5 and an exponent of
        // 2.
        int32_t onBlend(Segment&, const InterpolationUserPoint& from, const InterpolationUserPoint& to, const float& t,
                        InterpolationUserPoint& value)
        {
            value = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            // Four characters keep two decimals of the six that std::to_string prints: 0.500000 is
            // logged as 0.50.
            heard.push_back("blend " + std::to_string(t).substr(0, 4));
            return 0;
        }
        int32_t onTrackBlend(Track&, const InterpolationUserPoint& from, const InterpolationUserPoint& to,
                             const float& t, InterpolationUserPoint& value)
        {
            value = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            return 0;
        }
        int32_t onStart(Segment&) { return note("start"); }
        int32_t onEnd(Segment&) { return note("end"); }
        int32_t onChanged(Segment&) { return note("changed"); }
        int32_t onTrackStart(Track&, float overshoot)
        {
            return note("track start " + std::to_string(overshoot).substr(0, 4));
        }
        int32_t onTrackEnd(Track&, float overshoot)
        {
            // One character more than for the start, because the overshoot expected here is
            // negative: -1.000000 becomes -1.00.
            return note("track end " + std::to_string(overshoot).substr(0, 5));
        }

        int32_t note(const std::string& what)
        {
            heard.push_back(what);
            return 0;
        }
    };
}

TEST(LinearInterpolationUser, StepsWithinZeroToOneAndAnnouncesTheEndsItReaches)
{
    Segment segment;
    InterpolationUserListener listener;
    segment.interpolate.connect(&listener, &InterpolationUserListener::onBlend);
    segment.reachedStart.connect(&listener, &InterpolationUserListener::onStart);
    segment.reachedEnd.connect(&listener, &InterpolationUserListener::onEnd);
    segment.changed.connect(&listener, &InterpolationUserListener::onChanged);
    segment.from = {0.0f, 0.0f};
    segment.to = {4.0f, 2.0f};

    EXPECT_EQ(segment.Update(0.5f), 0) << "not running";
    segment.running = true;
    segment.speed = 2.0f;
    // Update multiplies the time by speed: 0.25 at speed 2 moves the weight from 0 to 0.5, so x is
    // 4 * 0.5 = 2.
    EXPECT_EQ(segment.Update(0.25f), Segment::Changed);
    EXPECT_FLOAT_EQ(segment.GetValue().x, 2.0f);
    // 0.5 + 0.75 passes 1, so the weight stops at 1 and the end is reported. A further step
    // forward changes nothing and therefore returns 0 and signals nothing.
    EXPECT_EQ(segment.Step(0.75f), Segment::Changed | Segment::AtEnd);
    EXPECT_FLOAT_EQ(segment.GetValue().y, 2.0f);
    EXPECT_EQ(segment.Step(1.0f), 0) << "already at the end";
    EXPECT_EQ(segment.Step(0.0f), 0);
    EXPECT_EQ(segment.Step(-3.0f), Segment::Changed | Segment::AtStart);
    // The blend comes first, then the end that was reached, then changed, so a slot for either
    // later signal finds the new value in place.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"blend 0.50", "changed", "blend 1.00", "end", "changed",
                                                        "blend 0.00", "start", "changed"}));

    // Set announces the ends by the weight as given.
    listener.heard.clear();
    segment.exponent = 2.0f;
    segment.Set({0.0f, 0.0f}, {10.0f, 0.0f}, 0.5f);
    // The exponent shapes the blend: 0.5 squared is 0.25, and 10 * 0.25 gives 2.5.
    EXPECT_FLOAT_EQ(segment.GetValue().x, 2.5f);
    segment.Set({0.0f, 0.0f}, {10.0f, 0.0f}, 1.5f);
    EXPECT_FLOAT_EQ(segment.t, 1.0f);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"blend 0.25", "changed", "blend 1.00", "end", "changed"}));
}

// A caller passes a resting track over: resting must mean that Advance would do nothing.
TEST(LinearMultiInterpolationUser, RestsExactlyWhenAnAdvanceWouldDoNothing)
{
    const struct
    {
        float at;
        float step;
        bool resting;
    } cases[] = {
        {2.0f, 0.1f, true}, {2.0f, -0.1f, false}, {0.0f, -0.1f, true},  {0.0f, 0.1f, false},
        {1.0f, 0.0f, true}, {1.0f, 0.1f, false},  {1.0f, -0.1f, false},
    };
    for (const auto& c : cases)
    {
        Track track;
        track.AddKeyFrame({0.0f, 0.0f}, 0.0f, true);
        track.AddKeyFrame({2.0f, 0.0f}, 2.0f, true);
        track.SetTime(c.at);
        // SetTime leaves an evaluation pending, so even a track placed at its end is not resting
        // until the Advance(0) below has used it up.
        EXPECT_FALSE(track.IsResting(c.step)) << "a new time is evaluated once";
        track.Advance(0.0f);
        // IsResting has to be asked before the Advance with the same step, since that call may
        // move the track and change the answer.
        EXPECT_EQ(track.IsResting(c.step), c.resting) << c.at << " by " << c.step;
        EXPECT_EQ(track.Advance(c.step) == 0, c.resting) << c.at << " by " << c.step;
    }
}

// Whoever finds every track asleep may pass them over: every change that can set a track moving
// wakes it, and only its owner puts it to sleep again.
TEST(LinearMultiInterpolationUser, EveryChangeThatCanSetATrackMovingWakesIt)
{
    // The count is shared by all tracks, so the expectations are relative to the number awake
    // before this one exists.
    const uint64_t others = Track::GetAwakeCount();
    {
        Track track;
        EXPECT_FALSE(track.IsAwake()) << "no key frames";
        track.AddKeyFrame({0.0f, 0.0f}, 0.0f, true);
        track.AddKeyFrame({2.0f, 0.0f}, 1.0f, true);
        track.SetTime(1.0f);
        track.Advance(0.1f);
        // The rows run in order on one track, and each starts from the state the previous row
        // left. The advance by 0 wakes the track only because the row before it set a new time, so
        // reordering them changes the expected results.
        const struct
        {
            const char* what;
            std::function<void()> change;
            bool wakes;
        } changes[] = {
            {"an advance at the end", [&track] { track.Advance(0.1f); }, false},
            {"a look whether it rests", [&track] { (void)track.IsResting(0.1f); }, false},
            {"a new time", [&track] { track.SetTime(0.5f); }, true},
            {"the advance that evaluates it", [&track] { track.Advance(0.0f); }, true},
            {"an advance that moves it", [&track] { track.Advance(0.1f); }, true},
            {"a key frame appended",
             [&track] {
                 track.AddKeyFrame({4.0f, 0.0f}, 1.0f, true);
             },
             true},
            {"the key frames cleared", [&track] { track.ClearKeyFrames(); }, true},
        };
        for (const auto& c : changes)
        {
            // Sleeping before each change makes the awake state afterwards the effect of that
            // change alone. It does not discard a pending evaluation.
            track.Sleep();
            EXPECT_EQ(Track::GetAwakeCount(), others) << c.what;
            c.change();
            EXPECT_EQ(track.IsAwake(), c.wakes) << c.what;
            EXPECT_EQ(Track::GetAwakeCount(), others + (c.wakes ? 1 : 0)) << c.what;
        }
    }
    // The last change left the track awake, so its destructor has to take it out of the count.
    EXPECT_EQ(Track::GetAwakeCount(), others) << "an awake track that goes away";
}

TEST(LinearMultiInterpolationUser, WalksItsKeyFramesJumpingOverZeroLengthOnes)
{
    Track track;
    InterpolationUserListener listener;
    track.interpolate.connect(&listener, &InterpolationUserListener::onTrackBlend);
    track.reachedStartAt.connect(&listener, &InterpolationUserListener::onTrackStart);
    track.reachedEndAt.connect(&listener, &InterpolationUserListener::onTrackEnd);

    track.AddKeyFrame({0.0f, 0.0f}, 0.0f, true);
    track.AddKeyFrame({2.0f, 0.0f}, 1.0f, true);
    track.AddKeyFrame({5.0f, 5.0f}, 0.0f, true); // a jump
    track.AddKeyFrame({5.0f, 9.0f}, 2.0f, true);
    track.AddKeyFrame({-1.0f, -1.0f}, 0.5f, false); // before the first, half a second away
    ASSERT_EQ(track.keyFrames.size(), 5u);
    // Durations add up to 0.5 + 1 + 0 + 2. The frames now lie at 0, 0.5, 1.5, 1.5 and 3.5, because
    // the prepended one shifts the rest by its distance.
    EXPECT_FLOAT_EQ(track.total, 3.5f);

    // 0.75 is a quarter of the way through the segment from 0.5 to 1.5, so x goes from 0 to 0.5.
    // Reading the value does not use up the pending evaluation.
    track.SetTime(0.75f);
    EXPECT_FLOAT_EQ(track.GetValue().x, 0.5f);
    EXPECT_EQ(track.Advance(0.0f), Track::Evaluated) << "pending after SetTime";
    EXPECT_EQ(track.Advance(0.0f), 0);
    EXPECT_EQ(track.Advance(0.75f), Track::Evaluated);
    EXPECT_FLOAT_EQ(track.GetValue().x, 5.0f) << "the zero-length segment is jumped";
    EXPECT_FLOAT_EQ(track.GetValue().y, 5.0f);
    EXPECT_EQ(track.Advance(1.0f), Track::Evaluated);
    EXPECT_FLOAT_EQ(track.GetValue().y, 7.0f);
    EXPECT_EQ(track.Advance(2.0f), Track::Evaluated | Track::AtEnd);
    EXPECT_FLOAT_EQ(track.GetValue().y, 9.0f);
    EXPECT_TRUE(track.IsAtEnd());
    EXPECT_EQ(track.Advance(-5.0f), Track::Evaluated | Track::AtStart);
    EXPECT_FLOAT_EQ(track.GetValue().x, -1.0f);
    // The overshoot is the end passed minus the time reached: 3.5 - 4.5 = -1. The time is then
    // held at 3.5, so going back by 5 reaches -1.5 and reports 0 + 1.5.
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"track end -1.00", "track start 1.50"}));

    // Durations adding up to less than nothing give a track without length.
    track.ClearKeyFrames();
    track.AddKeyFrame({0.0f, 0.0f}, 0.0f, true);
    track.AddKeyFrame({1.0f, 0.0f}, -2.0f, true);
    EXPECT_FLOAT_EQ(track.total, 0.0f);
    track.SetTime(5.0f);
    EXPECT_FLOAT_EQ(track.GetValue().x, 1.0f) << "the end of the last segment";
}
