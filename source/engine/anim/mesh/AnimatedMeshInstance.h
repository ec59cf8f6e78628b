#pragma once

#include "engine/anim/mesh/AnimatedMeshAnimation.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/enums/AnimationEnums.h"

#include <memory>
#include <string>

namespace Engine::AnimatedMesh2D
{
    // One playing of an animation of a mesh, with its own time, speed and play type.
    class AnimationInstance : public NamedObject
    {
    public:
        using Signal = SigSlot::signal1<AnimationInstance&, SigSlot::multi_threaded_local>;
        using StateSignal = SigSlot::signal2<AnimationInstance&, bool const&, SigSlot::multi_threaded_local>;

        AnimationInstance() = default;
        AnimationInstance(const AnimationInstance&) = delete;
        AnimationInstance& operator=(const AnimationInstance&) = delete;

        // All seven attributes, PLAY_TYPE as flag names and ANIMATION as the bound animation's name.
        void Save(XML::Node& node) const override;
        // NAME, PLAY, PLAY_TYPE, ANIMSPEED, TIME, TIME_CARRY, ANIMATION; missing ones stay.
        void Load(const XML::Node& node) override;

        // Advances the time by speed * elapsed and wraps, ends or loops it at the period's ends.
        void Update(const float& elapsed);
        void Play();
        void Stop();
        // Back to the start: time and carry 0, nothing else changes.
        void Rewind();

        // Under FORWARD_BACKWARD the second half of the period runs the animation backwards.
        InstanceState GetEffectiveState() const;
        // m = m * this instance's transform of the bone.
        void ApplyToBone(MyMath::Matrix33& m, const std::shared_ptr<Bone>& bone) const;

        // The animation's length, doubled under FORWARD_BACKWARD.
        float GetPeriod() const;

        std::shared_ptr<Animation> animation;
        std::wstring animationName;

        Signal signalLooped;
        Signal signalStopped;
        Signal signalStarted;
        StateSignal signalPlayStateChanged;

        float time = 0.0f;
        int32_t carry = 0;
        uint32_t loopCount = 0;
        bool started = false;
        bool stopped = false;
        bool looped = false;
        float speed = 1.0f;
        bool playing = false;
        int32_t playType = PlayType::ONCE;

    private:
        void wrap(const float& period);
        void end(const float& at);
    };
}
