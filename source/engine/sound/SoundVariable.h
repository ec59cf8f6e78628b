#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/math/LinearInterpolation.h"

#include <memory>
#include <string>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    class ISound;
    class ISoundCue;

    // A named value for the whole plug-in. A new value is reached at once, after a delay, or
    // faded in at a rate; the plug-in's tick walks the fade and re-mixes the cues that read it.
    class IGlobalSoundVariable : public NamedObject
    {
    public:
        explicit IGlobalSoundVariable(ISound* sound);
        ~IGlobalSoundVariable() override = default;

        // NAME, and VAR_VALUE as an immediate SetValue.
        void Load(const XML::Node& node) override;
        // Called after every change with the new value.
        virtual bool OnValueChanged(const float& /*value*/) { return true; }

        // rate is per second (0: no fade), delay in seconds before the change begins.
        void SetValue(const float& value, const float& rate, const float& delay);
        float GetValue() const { return chain.GetValue(); }

        // The plug-in's tick: advances the fade by speed x seconds; re-mixes and reports a change.
        void Advance(const float& seconds);

        // Its value is the variable's value; always running.
        LinearMultiInterpolation<float, float> chain;
        ISound* sound;
    };

    // A named value with a default that each cue may override with its own. The target cue is
    // set only for the length of one call.
    class ICueSoundVariable : public NamedObject
    {
    public:
        explicit ICueSoundVariable(ISound* sound);
        ~ICueSoundVariable() override = default;

        // NAME; VAR_VALUE becomes the default (and is written when there is a target);
        // INIT_VALUE, when present, wins as the default.
        void Load(const XML::Node& node) override;

        virtual void SetTarget(ISoundCue* cue) = 0;
        virtual void SetTarget(const std::shared_ptr<ISoundCue>& cue) = 0;
        // The target's own value, or the default.
        virtual float GetValue() = 0;
        virtual void ClearTarget() = 0;

        // Stores the value on the cue and re-mixes; false when nothing was written.
        virtual bool SetValue(const float& newValue, ISoundCue* cue);
        virtual float GetValue(ISoundCue* cue);
        virtual bool SetValue(const float& newValue, const std::shared_ptr<ISoundCue>& cue);
        virtual float GetValue(const std::shared_ptr<ISoundCue>& cue);
        // Writes the value to the target.
        virtual bool WriteValue(const float& /*newValue*/) { return true; }

        // The default value.
        float value = 0.0f;
        ISound* sound;

    private:
        template <typename Cue>
        bool SetValueOn(const float& newValue, const Cue& cue);
        template <typename Cue>
        float GetValueOn(const Cue& cue);

        // A cue that answers a stored value by setting it again must not start a second round.
        bool writing = false;
    };

    class ICueSoundVariableDefault : public ICueSoundVariable
    {
    public:
        using ICueSoundVariable::ICueSoundVariable;
        using ICueSoundVariable::GetValue;

        void SetTarget(ISoundCue* cue) override { target = cue; }
        void SetTarget(const std::shared_ptr<ISoundCue>& cue) override { target = cue.get(); }
        float GetValue() override;
        void ClearTarget() override { target = nullptr; }
        // False without a target.
        bool WriteValue(const float& newValue) override;

        ISoundCue* target = nullptr;
    };
}
