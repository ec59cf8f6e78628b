/*
 * Drives single interpolations and chains by hand and checks their values, positions, signals and
 * return codes. A single one blends between two ends by t raised to an exponent; a chain walks its
 * segments by a position along their total length. Step and Update answer with a sum in which 1
 * stands for a change, 2 for arriving at the start and 4 for arriving at the end; 0 means nothing
 * happened. The Recorder is connected before the calls under test, and Take empties its event
 * list, so an expectation covers only what fired since the last one.
 */
#include "engine/engine/math/LinearInterpolation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using Engine::ColorRGBA;
using Engine::LinearInterpolation;
using Engine::LinearMultiInterpolation;
using Engine::QUAD;
using Engine::RECTANGLE;

namespace
{
    using Lerp = LinearInterpolation<float, float>;
    using Chain = LinearMultiInterpolation<float, float>;

    // Writes which signal fired, in order; overshoots with their amount.
    struct Recorder : SigSlot::has_slots<>
    {
        template <typename I>
        void Watch(I& interpolation)
        {
            interpolation.reachedStart.connect(this, &Recorder::OnStart<I>);
            interpolation.reachedEnd.connect(this, &Recorder::OnEnd<I>);
            interpolation.changed.connect(this, &Recorder::OnChanged<I>);
        }

        // Both ends share one handler and one list; the sign tells them apart, negative past the
        // end and positive before the start.
        void WatchOvershoot(Chain& chain)
        {
            chain.startOvershoot.connect(this, &Recorder::OnOvershoot);
            chain.endOvershoot.connect(this, &Recorder::OnOvershoot);
        }

        template <typename I>
        int32_t OnStart(I&)
        {
            events.push_back("start");
            return 0;
        }

        template <typename I>
        int32_t OnEnd(I&)
        {
            events.push_back("end");
            return 0;
        }

        template <typename I>
        int32_t OnChanged(I&)
        {
            events.push_back("changed");
            return 0;
        }

        int32_t OnOvershoot(Chain&, const float& amount)
        {
            overshoots.push_back(amount);
            return 0;
        }

        // The events so far, and a fresh start.
        std::vector<std::string> Take()
        {
            std::vector<std::string> taken;
            taken.swap(events);
            return taken;
        }

        std::vector<std::string> events;
        // Take does not touch this list; a test that needs it empty clears it itself.
        std::vector<float> overshoots;
    };

    using Events = std::vector<std::string>;
}

TEST(LinearInterpolation, StartsIdleAtTheStart)
{
    Lerp lerp(10.0f, 20.0f);
    EXPECT_EQ(10.0f, lerp.GetValue());
    EXPECT_EQ(0.0f, lerp.t);
    EXPECT_EQ(1.0f, lerp.exponent);
    EXPECT_EQ(1.0f, lerp.speed);
    EXPECT_FALSE(lerp.running);
    EXPECT_EQ(0, lerp.Update(0.5f));

    const Lerp single(3.0f);
    EXPECT_EQ(3.0f, single.from);
    EXPECT_EQ(3.0f, single.to);
    EXPECT_EQ(3.0f, single.value);
}

TEST(LinearInterpolation, StepReportsChangesAndArrivals)
{
    Lerp lerp(10.0f, 20.0f);
    Recorder recorder;
    recorder.Watch(lerp);

    // Nothing at all for a zero step, even in the middle.
    lerp.t = 0.5f;
    EXPECT_EQ(0, lerp.Step(0.0f));
    // Nothing below the start.
    lerp.t = 0.0f;
    EXPECT_EQ(0, lerp.Step(-0.1f));
    EXPECT_TRUE(recorder.Take().empty());

    lerp.t = 0.9f;
    // 0.9 + 0.5 is limited to 1, which is an arrival at the end and a change: 4 + 1.
    EXPECT_EQ(5, lerp.Step(0.5f));
    EXPECT_EQ(1.0f, lerp.t);
    EXPECT_EQ(20.0f, lerp.GetValue());
    EXPECT_EQ((Events{"end", "changed"}), recorder.Take());
    // Still running at the end; a further step changes nothing.
    EXPECT_EQ(0, lerp.Step(0.5f));

    EXPECT_EQ(1, lerp.Step(-0.25f));
    EXPECT_FLOAT_EQ(17.5f, lerp.GetValue());
    EXPECT_EQ((Events{"changed"}), recorder.Take());
    EXPECT_EQ(3, lerp.Step(-2.0f));
    EXPECT_EQ(10.0f, lerp.GetValue());
    EXPECT_EQ((Events{"start", "changed"}), recorder.Take());
}

TEST(LinearInterpolation, UpdateAdvancesBySpeedWhileRunning)
{
    Lerp lerp(0.0f, 100.0f);
    lerp.running = true;
    lerp.speed = 2.0f;
    // The step is speed times elapsed time: 2 * 0.25 moves t to 0.5, and the next one of 2 * 0.5
    // runs into the end.
    EXPECT_EQ(1, lerp.Update(0.25f));
    EXPECT_FLOAT_EQ(0.5f, lerp.t);
    EXPECT_EQ(5, lerp.Update(0.5f));
    // A negative speed runs back to the start.
    lerp.speed = -4.0f;
    EXPECT_EQ(3, lerp.Update(1.0f));
    EXPECT_EQ(0.0f, lerp.GetValue());
    lerp.running = false;
    EXPECT_EQ(0, lerp.Update(1.0f));
}

// An owner passes a resting interpolation over: resting must mean that Update would do nothing.
TEST(LinearInterpolation, RestsExactlyWhenAnUpdateWouldDoNothing)
{
    // What counts is the sign of speed times elapsed, not of speed alone: at t = 1 with speed 1,
    // an elapsed -0.1 moves back, so the last row does not rest.
    const struct
    {
        float t;
        float speed;
        float elapsed;
        bool running;
        bool resting;
    } cases[] = {
        {1.0f, 1.0f, 0.1f, true, true},  {1.0f, -1.0f, 0.1f, true, false}, {0.0f, -2.0f, 0.1f, true, true},
        {0.0f, 1.0f, 0.1f, true, false}, {0.5f, 1.0f, 0.0f, true, true},   {0.5f, 0.0f, 0.1f, true, true},
        {0.5f, 1.0f, 0.1f, false, true}, {0.5f, 1.0f, 0.1f, true, false},  {1.0f, 1.0f, -0.1f, true, false},
    };
    for (const auto& c : cases)
    {
        Lerp lerp(0.0f, 100.0f);
        lerp.t = c.t;
        lerp.speed = c.speed;
        lerp.running = c.running;
        // Asked before Update, which moves t and could turn the answer around.
        EXPECT_EQ(lerp.IsResting(c.elapsed), c.resting) << c.t << " at " << c.speed << " by " << c.elapsed;
        EXPECT_EQ(lerp.Update(c.elapsed) == 0, c.resting) << c.t << " at " << c.speed << " by " << c.elapsed;
    }
}

TEST(LinearInterpolation, ExponentShapesTheMotion)
{
    Lerp lerp(10.0f, 20.0f);
    lerp.exponent = 2.0f;
    lerp.SetPosition(0.5f);
    EXPECT_FLOAT_EQ(12.5f, lerp.GetValue());
    lerp.Step(0.25f);
    // t itself stays linear: 0.5 + 0.25 is 0.75, and only the blend uses its square, 0.5625.
    EXPECT_FLOAT_EQ(10.0f + 10.0f * 0.5625f, lerp.GetValue());
    lerp.exponent = 0.5f;
    lerp.SetPosition(0.25f);
    EXPECT_FLOAT_EQ(15.0f, lerp.GetValue());
}

TEST(LinearInterpolation, SetPositionSignalsOnlyWhenTMoves)
{
    Lerp lerp(10.0f, 20.0f);
    Recorder recorder;
    recorder.Watch(lerp);

    lerp.SetPosition(0.0f);
    EXPECT_TRUE(recorder.Take().empty());
    lerp.SetPosition(1.0f);
    EXPECT_EQ((Events{"end", "changed"}), recorder.Take());
    lerp.SetPosition(-3.0f);
    EXPECT_EQ(0.0f, lerp.t);
    EXPECT_EQ(10.0f, lerp.GetValue());
    EXPECT_EQ((Events{"start", "changed"}), recorder.Take());

    // The value follows the new exponent even when t stays.
    lerp.SetPosition(0.5f);
    // Drops the events of the move to 0.5, so the check below sees only the second call.
    recorder.Take();
    lerp.exponent = 2.0f;
    lerp.SetPosition(0.5f);
    EXPECT_FLOAT_EQ(12.5f, lerp.GetValue());
    EXPECT_TRUE(recorder.Take().empty());
}

TEST(LinearInterpolation, SetPositionOutsideTheRangeGivesTheValueOfTheClampedPosition)
{
    // A fractional exponent of a negative position has no real power.
    Lerp lerp(10.0f, 20.0f);
    // Starts away from 0, so the clamped -1 is a real move and the value has to be computed again.
    // With the raw -1, the exponent 0.5 would give a NaN.
    lerp.SetPosition(0.5f);
    lerp.exponent = 0.5f;
    lerp.SetPosition(-1.0f);
    EXPECT_EQ(0.0f, lerp.t);
    EXPECT_EQ(10.0f, lerp.GetValue());

    // An even exponent must not turn -0.5 into the value at 0.25.
    lerp.exponent = 2.0f;
    lerp.SetPosition(0.5f);
    lerp.SetPosition(-0.5f);
    EXPECT_EQ(10.0f, lerp.GetValue());
}

TEST(LinearInterpolation, SetPositionWithRangeAlwaysSignals)
{
    struct Case
    {
        float t;
        float value;
        Events events;
    };
    const Case cases[] = {
        {0.5f, 3.0f, {"changed"}},
        {1.5f, 4.0f, {"end", "changed"}},
        {0.0f, 2.0f, {"start", "changed"}},
        {-1.0f, 2.0f, {"start", "changed"}},
    };
    for (const Case& c : cases)
    {
        // A fresh interpolation for each row, with t at 0, so the row that asks for 0 shows that
        // the start is reported without a move.
        Lerp lerp(0.0f, 0.0f);
        Recorder recorder;
        recorder.Watch(lerp);
        lerp.SetPosition(2.0f, 4.0f, c.t);
        EXPECT_EQ(c.value, lerp.GetValue()) << c.t;
        EXPECT_EQ(std::clamp(c.t, 0.0f, 1.0f), lerp.t) << c.t;
        EXPECT_EQ(c.events, recorder.Take()) << c.t;
    }
    // No comparison with the previous t: the same position signals again.
    Lerp lerp(0.0f, 0.0f);
    Recorder recorder;
    recorder.Watch(lerp);
    lerp.SetPosition(2.0f, 4.0f, 0.5f);
    lerp.SetPosition(2.0f, 4.0f, 0.5f);
    EXPECT_EQ((Events{"changed", "changed"}), recorder.Take());
}

TEST(LinearInterpolation, SetTakesTheValueAndDerivesT)
{
    Lerp lerp(0.0f, 1.0f);
    Recorder recorder;
    recorder.Watch(lerp);

    lerp.exponent = 3.0f;
    // The value is kept as given and t is its linear share, 2.5 / 10, without undoing the
    // exponent. Computing the value again from t would give 10 + 10 * 0.25 cubed, about 10.16.
    lerp.Set(10.0f, 20.0f, 12.5f, false);
    EXPECT_FLOAT_EQ(0.25f, lerp.t);
    EXPECT_EQ(12.5f, lerp.GetValue());
    EXPECT_TRUE(recorder.Take().empty());

    // Beyond the end: t is not limited.
    lerp.Set(0.0f, 10.0f, 15.0f, true);
    EXPECT_FLOAT_EQ(1.5f, lerp.t);
    EXPECT_EQ((Events{"end", "changed"}), recorder.Take());
    lerp.Set(0.0f, 10.0f, 0.0f, true);
    EXPECT_EQ((Events{"start", "changed"}), recorder.Take());
}

TEST(LinearInterpolation, SetWithPositionStoresAsGiven)
{
    LinearInterpolation<QUAD<float>, float> quads(QUAD<float>(RECTANGLE<float>(0, 0, 1, 1)));
    Recorder recorder;
    recorder.Watch(quads);
    const QUAD<float> a(RECTANGLE<float>(0, 0, 10, 10));
    const QUAD<float> b(RECTANGLE<float>(50, 0, 60, 10));
    // Equal ends at t = 1: the four-argument form would put t at 0.
    quads.Set(b, b, b, 1.0f, true);
    EXPECT_EQ(1.0f, quads.GetPosition());
    EXPECT_EQ((Events{"end", "changed"}), recorder.Take());
    quads.Set(a, b, b, 0.0f, true);
    EXPECT_EQ(b, quads.GetValue()); // not recomputed
    EXPECT_EQ((Events{"start", "changed"}), recorder.Take());
    quads.Set(a, b, a, 1.5f, false);
    EXPECT_EQ(1.5f, quads.t);
    EXPECT_TRUE(recorder.Take().empty());

    // SetTo changes the end only.
    quads.SetTo(a);
    EXPECT_EQ(a, quads.to);
    EXPECT_EQ(a, quads.GetValue());
    EXPECT_EQ(1.5f, quads.t);
    EXPECT_TRUE(recorder.Take().empty());

    // The float form between distinct ends: t from the value, only changed reported.
    Lerp lerp(0.0f, 1.0f);
    recorder.Watch(lerp);
    lerp.Set(0.0f, 10.0f, 2.5f, true);
    EXPECT_EQ(0.25f, lerp.GetPosition());
    EXPECT_EQ((Events{"changed"}), recorder.Take());

    // A copy reports to the source's listeners.
    Lerp copy(lerp);
    // Copy construction takes the connections along, unlike assignment, which keeps the target's
    // own.
    copy.SetPosition(1.0f);
    EXPECT_EQ((Events{"end", "changed"}), recorder.Take());
}

TEST(LinearInterpolation, SetWithEqualEndsKeepsAUsablePosition)
{
    Lerp lerp(0.0f, 1.0f);
    Recorder recorder;
    recorder.Watch(lerp);

    // 5 lies on both ends and 7 on neither. In both cases the distance between the ends is 0 and
    // cannot be divided by, so t has to be 0, which counts as the start.
    for (const float value : {5.0f, 7.0f})
    {
        lerp.Set(5.0f, 5.0f, value, true);
        EXPECT_TRUE(std::isfinite(lerp.t)) << value;
        EXPECT_EQ(0.0f, lerp.t) << value;
    }
    EXPECT_EQ((Events{"start", "changed", "start", "changed"}), recorder.Take());

    // It then runs to its end like any other change.
    lerp.running = true;
    // The value stays 5 throughout, yet 1 is reported, because a change here means that t moved.
    EXPECT_EQ(1, lerp.Update(0.5f));
    EXPECT_EQ(5.0f, lerp.GetValue());
    EXPECT_EQ(5, lerp.Update(0.5f));

    LinearInterpolation<cml::vector2f, float> vector(cml::vector2f(1.0f, 1.0f));
    vector.Set(cml::vector2f(1.0f, 1.0f), cml::vector2f(1.0f, 1.0f), cml::vector2f(3.0f, 1.0f), false);
    EXPECT_EQ(0.0f, vector.t);
}

TEST(LinearInterpolation, CopyTakesValuesAndKeepsOwnListeners)
{
    Lerp source(0.0f, 10.0f);
    source.SetPosition(0.5f);
    source.speed = 3.0f;
    source.running = true;
    source.exponent = 2.0f;

    Lerp target(1.0f);
    Recorder recorder;
    recorder.Watch(target);
    // Assignment replaces the ends, t, speed, running and exponent. The recorder stays connected
    // to the target and does not become a listener of the source.
    target = source;
    EXPECT_EQ(10.0f, target.to);
    EXPECT_EQ(0.5f, target.t);
    EXPECT_EQ(3.0f, target.speed);
    EXPECT_TRUE(target.running);
    EXPECT_EQ(2.0f, target.exponent);
    target.SetPosition(1.0f);
    EXPECT_EQ((Events{"end", "changed"}), recorder.Take());
    source.SetPosition(0.0f);
    EXPECT_TRUE(recorder.Take().empty());
}

TEST(LinearInterpolation, CompoundValuesBlendComponentByComponent)
{
    LinearInterpolation<cml::vector2f, float> v2(cml::vector2f(0.0f, 10.0f), cml::vector2f(4.0f, 30.0f));
    v2.exponent = 2.0f;
    // With exponent 2, t = 0.5 blends by 0.25: 0 + 0.25 * 4 and 10 + 0.25 * 20.
    v2.SetPosition(0.5f);
    EXPECT_EQ(cml::vector2f(1.0f, 15.0f), v2.GetValue());

    LinearInterpolation<cml::vector4f, float> v4(cml::vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                                                 cml::vector4f(2.0f, 4.0f, 6.0f, 8.0f));
    v4.Step(0.5f);
    EXPECT_EQ(cml::vector4f(1.0f, 2.0f, 3.0f, 4.0f), v4.GetValue());
    // Makes the current value the new start and puts t back to 0, so the next run goes on from
    // here without a jump.
    v4.RestartFromValue();
    EXPECT_EQ(0.0f, v4.t);
    EXPECT_EQ(cml::vector4f(1.0f, 2.0f, 3.0f, 4.0f), v4.from);

    LinearInterpolation<ColorRGBA, float> colour(ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f), ColorRGBA(1.0f, 0.0f, 0.5f, 0.0f));
    colour.SetPosition(0.5f);
    EXPECT_EQ(ColorRGBA(0.5f, 0.5f, 0.25f, 0.5f), colour.GetValue());
    colour.SetPosition(1.0f);
    EXPECT_EQ(colour.to, colour.GetValue());

    const RECTANGLE<float> small(0.0f, 0.0f, 10.0f, 10.0f);
    const RECTANGLE<float> large(10.0f, 20.0f, 30.0f, 60.0f);
    LinearInterpolation<RECTANGLE<float>, float> rectangle(small, large);
    rectangle.SetPosition(0.5f);
    const RECTANGLE<float>& r = rectangle.GetValue();
    EXPECT_EQ(5.0f, r.left);
    EXPECT_EQ(10.0f, r.top);
    EXPECT_EQ(20.0f, r.right);
    EXPECT_EQ(35.0f, r.bottom);

    // Braces are needed: in parentheses the two QUAD<float>(name) arguments would read as
    // parameters and declare a function.
    LinearInterpolation<QUAD<float>, float> quad{QUAD<float>(small), QUAD<float>(large)};
    quad.SetPosition(0.5f);
    EXPECT_EQ(QUAD<float>(RECTANGLE<float>(5.0f, 10.0f, 20.0f, 35.0f)), quad.GetValue());
    // A value on the way between the ends gives its position.
    quad.Set(QUAD<float>(small), QUAD<float>(large), QUAD<float>(RECTANGLE<float>(2.5f, 5.0f, 15.0f, 22.5f)), false);
    // The sides have each gone a quarter of their way, for instance left 2.5 of 10 and bottom 12.5
    // of 50.
    EXPECT_FLOAT_EQ(0.25f, quad.t);
}

TEST(LinearMultiInterpolation, WalksTheChainAndReportsOvershoot)
{
    // The third argument is the length of the segment, so positions run from 0 to 2 and not to 1.
    Chain chain(0.0f, 10.0f, 2.0f);
    EXPECT_EQ(2.0f, chain.total);
    EXPECT_EQ(0.0f, chain.GetValue());
    Recorder recorder;
    recorder.Watch(chain);
    recorder.WatchOvershoot(chain);

    chain.SetPosition(1.0f);
    EXPECT_EQ(5.0f, chain.GetValue());
    EXPECT_EQ((Events{"changed"}), recorder.Take());

    // 1 + 5 is 6, four past the end at 2. The overshoot is the limit minus the position asked for,
    // 2 - 6 = -4; the step back below asks for -1 and reports 0 - (-1) = 1.
    EXPECT_EQ(5, chain.Step(5.0f));
    EXPECT_EQ(10.0f, chain.GetValue());
    EXPECT_EQ(2.0f, chain.position);
    EXPECT_EQ((std::vector<float>{-4.0f}), recorder.overshoots);
    EXPECT_EQ((Events{"end", "changed"}), recorder.Take());

    recorder.overshoots.clear();
    EXPECT_EQ(3, chain.Step(-3.0f));
    EXPECT_EQ(0.0f, chain.GetValue());
    EXPECT_EQ((std::vector<float>{1.0f}), recorder.overshoots);
    EXPECT_EQ((Events{"start", "changed"}), recorder.Take());
}

TEST(LinearMultiInterpolation, ZeroStepRecomputesOnceAfterSetPosition)
{
    Chain chain(0.0f, 10.0f, 2.0f);
    chain.SetPosition(1.0f);
    // SetPosition leaves the chain due for one more computation, which the first zero step carries
    // out and reports; the second finds nothing to do. A single interpolation answers a zero step
    // with 0 right away.
    EXPECT_EQ(1, chain.Step(0.0f));
    EXPECT_EQ(0, chain.Step(0.0f));
    EXPECT_EQ(1, chain.Step(0.5f));
    EXPECT_EQ(7.5f, chain.GetValue());
}

TEST(LinearMultiInterpolation, PointsAppendAndPrepend)
{
    Chain chain(0.0f, 10.0f, 2.0f);
    // true appends. The new segment runs from the old last point to 20 over its own length of 3,
    // so position 3.5 is 1.5 into it, halfway from 10 to 20.
    chain.AddPoint(20.0f, 3.0f, true);
    EXPECT_EQ(5.0f, chain.total);
    chain.SetPosition(3.5f);
    EXPECT_FLOAT_EQ(15.0f, chain.GetValue());

    // false puts the point in front, with 1 as the length up to the old first point. Earlier
    // positions move up by 1: what lay at 3.5 is now at 4.5.
    chain.AddPoint(-10.0f, 1.0f, false);
    EXPECT_EQ(6.0f, chain.total);
    chain.SetPosition(0.5f);
    EXPECT_FLOAT_EQ(-5.0f, chain.GetValue());
    // Past the end: the last segment at its end.
    chain.SetPosition(100.0f);
    EXPECT_EQ(6.0f, chain.position);
    EXPECT_EQ(20.0f, chain.GetValue());
    // No segment follows the total length, so the search must answer the last one, index 2 of
    // three, at its full t of 1.
    const auto [index, t] = chain.FindSegment(6.0f);
    EXPECT_EQ(2u, index);
    EXPECT_EQ(1.0f, t);
}

TEST(LinearMultiInterpolation, AChainWithoutLengthStaysPut)
{
    Chain chain(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(0.0f, chain.total);
    // Start and end fall together at 0, and the first step reports the start even though it goes
    // forward. The next one changes nothing.
    EXPECT_EQ(3, chain.Step(1.0f));
    EXPECT_EQ(0.0f, chain.position);
    EXPECT_EQ(0, chain.Step(1.0f));
    EXPECT_EQ(0.0f, chain.GetValue());
}
