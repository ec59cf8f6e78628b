/*
 * Plays small animations built in memory and checks the arithmetic of position, step and end
 * signal, with no files, renderer or manager involved. A position is a float whose whole part is
 * the step, and the play type decides how steps map to entries of the order and what happens
 * beyond either end. Steps builds the animation, the tests set a position or call Update, and
 * EndCounter, once connected, counts the end signals.
 */
#include "engine/anim/sprite/Animation2D.h"
#include "engine/engine/enums/AnimationEnums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Engine::Animation2D;
using Engine::AnimPlayMode;

namespace
{
    // Held as plain uint32_t so that modes can be combined, as in kFb | kLoop.
    constexpr uint32_t kOnce = AnimPlayMode::ONCE;
    constexpr uint32_t kLoop = AnimPlayMode::LOOP;
    constexpr uint32_t kFb = AnimPlayMode::FORWARD_BACKWARD;

    struct EndCounter : SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
        int32_t onEnd(Animation2D&)
        {
            ++ends;
            return 0;
        }
        int ends = 0;
    };

    // n frames, frame k with a box k + 1 wide, played in order.
    Animation2D Steps(uint32_t n, uint32_t playType, float speed = 1.0f)
    {
        Animation2D animation(L"steps", nullptr);
        for (uint32_t k = 0; k < n; ++k)
        {
            animation.frames.emplace_back();
            animation.frames.back().width = static_cast<int32_t>(k + 1);
            animation.order.push_back(k);
        }
        animation.playType = playType;
        animation.speed = speed;
        // A new animation is paused, and Update would leave it alone without this.
        animation.playing = true;
        return animation;
    }
}

TEST(Animation2DPlayback, NewAnimationIsAPausedEmptyOnce)
{
    Animation2D animation(L"new", nullptr);
    EXPECT_EQ(animation.GetSpeed(), 24.0f);
    EXPECT_EQ(animation.GetPlayType(), kOnce);
    EXPECT_TRUE(animation.frames.empty());
    EXPECT_TRUE(animation.IsPaused());
    EXPECT_EQ(animation.GetCurrentFrame(), nullptr);
}

TEST(Animation2DPlayback, UpdateAdvancesAndSignalsEnds)
{
    struct Case
    {
        const char* what;
        uint32_t n;
        uint32_t playType;
        float speed;
        float from;
        double seconds;
        float position;
        int ends;
        // Tells whether another frame is shown, not whether the position moved: going
        // forwards-backwards from 0 to 6.5 ends on frame 0 again, so it is false.
        bool changed;
    };
    const Case cases[] = {
        {"once runs to its last step", 4, kOnce, 24.0f, 0.0f, 1.0, 3.0f, 1, true},
        {"once resting at the end ends again", 4, kOnce, 24.0f, 3.0f, 1.0, 3.0f, 1, false},
        {"loop wraps forwards", 4, kLoop, 1.0f, 3.5f, 1.0, 0.5f, 1, true},
        {"loop wraps backwards", 4, kLoop, -1.0f, 0.5f, 1.0, 3.5f, 1, true},
        {"once stops at the start backwards", 4, kOnce, -1.0f, 0.5f, 1.0, 0.0f, 1, false},
        {"inside the order no end", 4, kLoop, 2.0f, 0.0f, 1.0, 2.0f, 0, true},
        {"forwards-backwards runs 7 steps", 4, kFb, 1.0f, 0.0f, 6.5, 6.5f, 0, false},
        {"forwards-backwards stops at 6", 4, kFb, 1.0f, 6.5f, 1.0, 6.0f, 1, false},
        {"looped forwards-backwards wraps at 6", 4, kFb | kLoop, 1.0f, 5.5f, 1.0, 0.5f, 1, true},
        {"a huge backward advance wraps", 4, kLoop, -1.0e30f, 0.5f, 1.0, -1.0f, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Animation2D animation = Steps(c.n, c.playType, c.speed);
        EndCounter counter;
        animation.signalEnd.connect(&counter, &EndCounter::onEnd);
        animation.position = c.from;
        const bool changed = animation.Update(c.seconds);
        // A negative position in the table stands for any place within the order. At 1e30 a float
        // is too coarse for an exact remainder, so only the range is checked and the changed
        // column is not used.
        if (c.position >= 0.0f)
        {
            EXPECT_FLOAT_EQ(animation.position, c.position);
            EXPECT_EQ(changed, c.changed);
        }
        else
        {
            EXPECT_GE(animation.position, 0.0f);
            EXPECT_LT(animation.position, 4.0f);
        }
        EXPECT_EQ(counter.ends, c.ends);
        EXPECT_EQ(animation.frameChanged, changed);
        EXPECT_FALSE(animation.IsPaused()) << "an end never stops the animation";
    }
}

TEST(Animation2DPlayback, ForwardsBackwardsShowsEveryStepOnce)
{
    const Animation2D once = Steps(4, kFb);
    // Four frames there and back make 2 * 4 - 1 = 7 steps. Looped it is 6, since the closing frame
    // 0 would be shown again as the first step of the next round.
    EXPECT_EQ(once.GetPlayLength(), 7u);
    const Animation2D looped = Steps(4, kFb | kLoop);
    EXPECT_EQ(looped.GetPlayLength(), 6u);
    std::vector<uint32_t> shown;
    for (int p = 0; p < 7; ++p)
        shown.push_back(once.GetShownStep(static_cast<float>(p) + 0.5f));
    EXPECT_EQ(shown, (std::vector<uint32_t>{0, 1, 2, 3, 2, 1, 0}));
    EXPECT_EQ(Steps(1, kFb).GetPlayLength(), 1u);
    EXPECT_EQ(Steps(2, kFb | kLoop).GetPlayLength(), 2u);
    EXPECT_EQ(Steps(1, kFb).GetShownStep(0.5f), 0u);
}

TEST(Animation2DPlayback, PausedAnimationChangesNothing)
{
    Animation2D animation = Steps(4, kLoop);
    EndCounter counter;
    animation.signalEnd.connect(&counter, &EndCounter::onEnd);
    animation.Pause(true);
    animation.position = 1.5f;
    // Set beforehand, so that a paused Update handing back the old flag instead of false would be
    // noticed.
    animation.frameChanged = true;
    EXPECT_FALSE(animation.Update(10.0));
    EXPECT_FLOAT_EQ(animation.position, 1.5f);
    EXPECT_EQ(counter.ends, 0);
}

// With an empty order there is no length to wrap by and no last step to stop at, so each play type
// has to settle on 0. The negative speed would otherwise push the position below it.
TEST(Animation2DPlayback, AnimationWithoutOrderNeitherAdvancesNorEnds)
{
    for (const uint32_t playType : {kOnce, kLoop, kFb, kFb | kLoop})
    {
        Animation2D animation = Steps(0, playType, -3.0f);
        EndCounter counter;
        animation.signalEnd.connect(&counter, &EndCounter::onEnd);
        EXPECT_FALSE(animation.Update(1.0));
        EXPECT_EQ(animation.position, 0.0f);
        EXPECT_EQ(counter.ends, 0);
        EXPECT_EQ(animation.WrapPosition(-5.0f), 0.0f);
        EXPECT_EQ(animation.WrapPosition(5.0f), 0.0f);
        EXPECT_EQ(animation.GetCurrentFrame(), nullptr);
    }
}

TEST(Animation2DPlayback, WrapPositionFollowsThePlayType)
{
    const Animation2D loop = Steps(4, kLoop);
    const Animation2D once = Steps(4, kOnce);
    EXPECT_FLOAT_EQ(loop.WrapPosition(5.5f), 1.5f);
    EXPECT_FLOAT_EQ(loop.WrapPosition(-0.5f), 3.5f);
    // More than one round is made up at once: -8.5 + 3 * 4 = 3.5.
    EXPECT_FLOAT_EQ(loop.WrapPosition(-8.5f), 3.5f);
    const float huge = loop.WrapPosition(-1.0e30f);
    EXPECT_TRUE(huge >= 0.0f && huge < 4.0f);
    // Without looping the position is held between 0 and the last step, here 3.
    EXPECT_FLOAT_EQ(once.WrapPosition(5.5f), 3.0f);
    EXPECT_FLOAT_EQ(once.WrapPosition(-0.5f), 0.0f);

    Animation2D relative = Steps(4, kFb);
    // The fraction is taken of the play length, not of the frame count: 0.5 * 7 = 3.5, which shows
    // frame 3.
    relative.SetPositionRelative(0.5f);
    EXPECT_FLOAT_EQ(relative.position, 3.5f);
    EXPECT_EQ(relative.GetCurrentFrame(), &relative.frames[3]);
}

TEST(Animation2DPlayback, PositionBeyondTheOrderShowsTheLastEntry)
{
    Animation2D animation = Steps(10, kOnce);
    // Written straight to the field, so no wrapping has taken place. 10 is one past the last
    // index, and the lookup itself must stay inside the order.
    animation.position = 10.0f;
    EXPECT_EQ(animation.GetCurrentFrame(), &animation.frames[9]);
    animation.position = 1.0e9f;
    EXPECT_EQ(animation.GetCurrentFrame(), &animation.frames[9]);
}
