/*
 * Keeps the named float values that mixers depend on: one kind for the whole plug-in and one that
 * a cue can override. The global kind stores its value in an interpolation chain: SetValue builds
 * the points, Advance walks them, and both pass a change to the ISound under the variable's name.
 * The cue kind sets a target, reads or writes through the virtual calls, then clears the target.
 * The target is state of the shared object, so calls for two cues must not overlap.
 */
#include "engine/sound/SoundVariable.h"

#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundCue.h"

namespace Engine
{
    IGlobalSoundVariable::IGlobalSoundVariable(ISound* sound)
        : NamedObject(L"GlobalVar"), chain(0.0f, 0.0f, 0.0f), sound(sound)
    {
        chain.running = true;
    }

    void IGlobalSoundVariable::Load(const XML::Node& node)
    {
        Object::Load(node);
        float initial = 0.0f;
        if (node.GetAttributeValue(initial, L"VAR_VALUE"))
            SetValue(initial, 0.0f, 0.0f);
    }

    void IGlobalSoundVariable::SetValue(const float& value, const float& rate, const float& delay)
    {
        // Read before the chain is cleared, because GetValue reads that same chain.
        const float old = GetValue();
        chain.entries.clear();
        chain.UpdateLength();
        chain.AddPoint(old, 0.0f, true);
        if (rate == 0.0f && delay == 0.0f)
        {
            // Position 1 marks the chain dirty: the next tick re-mixes once more.
            chain.AddPoint(value, 1.0f, true);
            chain.SetPosition(1.0f);
        }
        else
        {
            if (delay != 0.0f)
                chain.AddPoint(old, delay, true);
            // The rate is a share of the whole change, not units of value: rate 0.5 gives a length
            // of 1 / 0.5 = 2, however far apart old and value are. Rate 0 gets length 0 instead of
            // a division by zero.
            chain.AddPoint(value, rate == 0.0f ? 0.0f : 1.0f / rate, true);
            chain.SetPosition(0.0f);
        }
        if (GetValue() != old)
            sound->ReapplyMixers(GetName());
        OnValueChanged(GetValue());
    }

    void IGlobalSoundVariable::Advance(const float& seconds)
    {
        if (!chain.running)
            return;
        if ((chain.Step(chain.speed * seconds) & 1) == 0)
            return;
        sound->ReapplyMixers(GetName());
        OnValueChanged(GetValue());
    }

    ICueSoundVariable::ICueSoundVariable(ISound* sound) : NamedObject(L"CueVar"), sound(sound)
    {
    }

    void ICueSoundVariable::Load(const XML::Node& node)
    {
        Object::Load(node);
        if (node.GetAttributeValue(value, L"VAR_VALUE") && WriteValue(value))
            sound->ReapplyMixers(GetName());
        // Read last, so VAR_VALUE 1 with INIT_VALUE 0.5 leaves 0.5 as the default.
        node.GetAttributeValue(value, L"INIT_VALUE");
    }

    template <typename Cue>
    bool ICueSoundVariable::SetValueOn(const float& newValue, const Cue& cue)
    {
        // A nested call reports true without storing its value. It has to leave here, before
        // ClearTarget, which would take the target from the outer call.
        if (writing)
            return true;
        writing = true;
        SetTarget(cue);
        const bool written = WriteValue(newValue);
        if (written)
            sound->ReapplyMixers(GetName());
        ClearTarget();
        writing = false;
        return written;
    }

    template <typename Cue>
    float ICueSoundVariable::GetValueOn(const Cue& cue)
    {
        SetTarget(cue);
        const float result = GetValue();
        ClearTarget();
        return result;
    }

    bool ICueSoundVariable::SetValue(const float& newValue, ISoundCue* cue)
    {
        return SetValueOn(newValue, cue);
    }

    bool ICueSoundVariable::SetValue(const float& newValue, const std::shared_ptr<ISoundCue>& cue)
    {
        return SetValueOn(newValue, cue);
    }

    float ICueSoundVariable::GetValue(ISoundCue* cue)
    {
        return GetValueOn(cue);
    }

    float ICueSoundVariable::GetValue(const std::shared_ptr<ISoundCue>& cue)
    {
        return GetValueOn(cue);
    }

    float ICueSoundVariableDefault::GetValue()
    {
        // Without a target, or with a target that has no entry under this object's id, the default
        // answers.
        if (target)
        {
            const auto found = target->variableValuesById.find(GetObjectId());
            if (found != target->variableValuesById.end())
                return found->second;
        }
        return value;
    }

    bool ICueSoundVariableDefault::WriteValue(const float& newValue)
    {
        if (!target)
            return false;
        target->SetVariableValue(newValue, *this);
        return true;
    }
}
