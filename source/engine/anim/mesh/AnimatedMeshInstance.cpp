/*
 * Runs the clock of one animation and turns its position into a bone transform. Update advances
 * time while playing, then wrap carries whole periods over or end halts at the boundary; its
 * signals go out after that, so handlers see the settled time and flags. ApplyToBone reads the
 * clock through GetEffectiveState and does not move it. Until an animation is bound, time stands
 * still and bones are left as they are; Load reads only the animation's name.
 */
#include "engine/anim/mesh/AnimatedMeshInstance.h"

#include "engine/anim/mesh/AnimatedMeshXML.h"

#include <cmath>
#include <limits>

namespace Engine::AnimatedMesh2D
{
    using namespace MeshXML;

    namespace
    {
        // A quotient of periods as a carry; an absurd one saturates instead of overflowing.
        int32_t WholePeriods(const double& quotient)
        {
            constexpr double kLow = std::numeric_limits<int32_t>::min();
            constexpr double kHigh = std::numeric_limits<int32_t>::max();
            // The comparisons are negated so that NaN, for which both are false, leaves here
            // instead of reaching the cast, which is undefined for values outside int32_t.
            if (!(quotient > kLow))
                return std::numeric_limits<int32_t>::min();
            if (!(quotient < kHigh))
                return std::numeric_limits<int32_t>::max();
            return static_cast<int32_t>(quotient);
        }

        int32_t AddCarry(const int32_t& carry, const int32_t& periods)
        {
            // The sum is formed in double, which holds the sum of two int32_t values exactly, so
            // it cannot overflow before it is clamped.
            return WholePeriods(static_cast<double>(carry) + static_cast<double>(periods));
        }
    }

    void AnimationInstance::Save(XML::Node& node) const
    {
        Object::Save(node);
        WriteValue(node, L"PLAY", playing);
        node.AddAttribute(XML::Attribute(L"PLAY_TYPE", PlayType::FlagsToString(PlayType::Enumeration(playType))));
        WriteValue(node, L"ANIMSPEED", speed);
        WriteValue(node, L"TIME", time);
        WriteValue(node, L"TIME_CARRY", static_cast<long>(carry));
        node.AddAttribute(XML::Attribute(L"ANIMATION", animation ? animation->GetName() : animationName));
    }

    void AnimationInstance::Load(const XML::Node& node)
    {
        Object::Load(node);
        node.GetAttributeValue(playing, L"PLAY");
        std::wstring flags;
        if (node.GetAttributeValue(flags, L"PLAY_TYPE"))
            playType = PlayType::FlagsFromString(flags);
        node.GetAttributeValue(speed, L"ANIMSPEED");
        node.GetAttributeValue(time, L"TIME");
        long readCarry = carry;
        if (node.GetAttributeValue(readCarry, L"TIME_CARRY"))
            carry = WholePeriods(static_cast<double>(readCarry));
        node.GetAttributeValue(animationName, L"ANIMATION");
    }

    float AnimationInstance::GetPeriod() const
    {
        if (!animation)
            return 0.0f;
        return (playType & PlayType::FORWARD_BACKWARD) ? 2.0f * animation->length : animation->length;
    }

    void AnimationInstance::Update(const float& elapsed)
    {
        // The flags describe one step: a started set by Play lasts until the next Update, even one
        // that returns early below.
        started = false;
        stopped = false;
        looped = false;
        if (!playing || !animation)
            return;

        time += speed * elapsed;
        const float period = GetPeriod();
        if (time > period)
        {
            // A step adds one here however many periods it spans, and does so without LOOP too, so
            // an ending animation emits signalLooped before signalStopped.
            ++loopCount;
            looped = true;
            if (playType & PlayType::LOOP)
                wrap(period);
            else
                end(period);
        }
        else if (time < 0.0f)
        {
            ++loopCount;
            looped = true;
            if (playType & PlayType::LOOP)
                wrap(period);
            else
                end(0.0f);
        }

        if (looped)
            signalLooped.emit(*this);
        if (stopped)
        {
            signalStopped.emit(*this);
            signalPlayStateChanged.emit(*this, playing);
        }
    }

    void AnimationInstance::wrap(const float& period)
    {
        // An empty animation has no period to wrap into: it stays at its start.
        if (period <= 0.0f)
        {
            time = 0.0f;
            return;
        }
        // Splits time into whole periods and a rest: with period 2, time 5 gives 2 periods and
        // rest 1, so carry grows by 2.
        double periods = std::trunc(static_cast<double>(time) / period);
        float rest = std::fmod(time, period);
        // Running backwards leaves a negative remainder: one more period completed backwards.
        if (rest < 0.0f)
        {
            // With period 2, time -0.5 gives 0 periods and rest -0.5, which become -1 and 1.5.
            rest += period;
            periods -= 1.0;
        }
        time = rest;
        carry = AddCarry(carry, WholePeriods(periods));
    }

    void AnimationInstance::end(const float& at)
    {
        time = at;
        stopped = true;
        playing = false;
        carry = 0;
    }

    void AnimationInstance::Play()
    {
        if (playing)
            return;
        // Resumes from the current time. After a forward run has ended, time stands at the period
        // and a further step forward ends it again, so a replay from the start needs Rewind.
        playing = true;
        started = true;
        signalStarted.emit(*this);
        signalPlayStateChanged.emit(*this, playing);
    }

    void AnimationInstance::Stop()
    {
        if (!playing)
            return;
        playing = false;
        stopped = true;
        signalStopped.emit(*this);
        signalPlayStateChanged.emit(*this, playing);
    }

    void AnimationInstance::Rewind()
    {
        time = 0.0f;
        carry = 0;
    }

    InstanceState AnimationInstance::GetEffectiveState() const
    {
        if (!(playType & PlayType::FORWARD_BACKWARD))
            return {time, carry};
        if (!animation || animation->length == 0.0f)
            return {};
        // Past the turning point the time is mirrored: with length 2, time 3 reads as 1.
        if (time > animation->length)
            return {2.0f * animation->length - time, 0};
        return {time, carry};
    }

    void AnimationInstance::ApplyToBone(MyMath::Matrix33& m, const std::shared_ptr<Bone>& bone) const
    {
        if (!animation)
            return;
        const AnimatedBone* track = animation->GetTrack(bone);
        if (!track)
            return;
        m = m * track->GetTransform(GetEffectiveState(), bone->position, (playType & PlayType::WITH_CARRY_OVER) != 0,
                                    animation->useIdentity);
    }
}
