/*
 * Computes a cue's volume and pitch from sound variables. Evaluate takes the caller's pair and,
 * for one control after another, reads a variable through ReadInput, maps it through the control's
 * curve and folds the result into the pair, so a control works on what the earlier ones left. A
 * control without an input or a curve value changes nothing.
 */
#include "engine/sound/SoundMixer.h"

#include "engine/engine/math/CurveMath.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundVariable.h"

#include <algorithm>

namespace Engine
{
    std::optional<float> EvaluateCurve(const Interpol<1, float>& curve, const float& input)
    {
        const float parameter = curve.LengthToParameter(input);
        const InterpolControlPoint* point = curve.GetControlPoint(CurveMath::SegmentIndex(parameter));
        if (!point)
            return std::nullopt;
        // Without an interpolation function the point's own value holds for its whole segment,
        // which makes a step.
        if (!point->interpolate)
            return point->data;
        return point->interpolate(parameter, curve).data;
    }

    SoundMixerControl::SoundMixerControl(const XML::Node& node) : curve(node)
    {
        std::wstring text;
        // An absent attribute leaves the member's default: volume as the target, DEFAULT as the
        // operation.
        if (node.GetAttributeValue(text, L"CONTROLS"))
            target = SoundMixerTarget::FromString(text);
        if (node.GetAttributeValue(text, L"OPERATION"))
            operation = SoundMixerOperation::FromString(text);
        node.GetAttributeValue(variableName, L"VARIABLE");
    }

    void SoundMixerControl::Apply(const float& output, float& volume, float& pitch) const
    {
        const bool onPitch = target == SoundMixerTarget::PITCH;
        float& value = onPitch ? pitch : volume;
        switch (operation)
        {
        // An output of 0.5 turns volume 0.8 into 0.4 but pitch 0.1 into 0.6.
        case SoundMixerOperation::DEFAULT:
            if (onPitch)
                value += output;
            else
                value *= output;
            break;
        case SoundMixerOperation::ADD:
            value += output;
            break;
        case SoundMixerOperation::MULTIPLY:
            value *= output;
            break;
        // The output acts as a ceiling: 0.5 cuts 0.8 to 0.5 and leaves 0.3 alone. MAXIMIZE makes
        // it a floor.
        case SoundMixerOperation::MINIMIZE:
            if (value > output)
                value = output;
            break;
        case SoundMixerOperation::MAXIMIZE:
            if (output > value)
                value = output;
            break;
        case SoundMixerOperation::SET:
            value = output;
            break;
        }
    }

    // The sound pointer is not owned; ReadInput uses it, so it must not be null and must stay
    // valid while the mixer is evaluated.
    ISoundMixer::ISoundMixer(const XML::Node& node, ISound* sound) : sound(sound)
    {
        Object::Load(node);
        for (const XML::Node* child : node.GetChildren(L"VARIABLES", false))
            controls.emplace_back(*child);
        node.GetAttributeValue(minVolume, L"MIN_VOLUME");
        node.GetAttributeValue(maxVolume, L"MAX_VOLUME");
        node.GetAttributeValue(minPitch, L"MIN_PITCH");
        node.GetAttributeValue(maxPitch, L"MAX_PITCH");
    }

    std::optional<float> ISoundMixer::ReadInput(const std::wstring& variableName,
                                                const std::shared_ptr<ISoundCue>& cue) const
    {
        if (const std::shared_ptr<IGlobalSoundVariable> global = sound->GetGlobalVariable(variableName).lock())
            return global->GetValue();
        // Without a cue only global variables can supply a value.
        if (!cue)
            return std::nullopt;
        const auto carried = cue->variableValuesByName.find(variableName);
        if (carried != cue->variableValuesByName.end())
            return carried->second;
        // Reached only when the cue holds no value of that name; lock keeps the variable alive
        // during the read.
        if (const std::shared_ptr<ICueSoundVariable> variable = sound->GetCueVariable(variableName).lock())
            return variable->GetValue(cue);
        return std::nullopt;
    }

    void ISoundMixer::Evaluate(float& volume, float& pitch, const std::shared_ptr<ISoundCue>& cue) const
    {
        for (const SoundMixerControl& control : controls)
        {
            const std::optional<float> input = ReadInput(control.variableName, cue);
            if (!input)
                continue;
            // A curve without points has no value to contribute.
            if (const std::optional<float> output = EvaluateCurve(control.curve, *input))
                control.Apply(*output, volume, pitch);
        }
        // Clamped once at the end, so values may leave the range between controls. With the
        // default range a pitch of 1.4 becomes 1.0; should the minimum exceed the maximum, the
        // maximum wins.
        volume = std::min(std::max(volume, minVolume), maxVolume);
        pitch = std::min(std::max(pitch, minPitch), maxPitch);
    }

    bool ISoundMixer::ReadsVariable(const std::wstring& variableName) const
    {
        // Names must match exactly, upper and lower case included; whether the variable exists is
        // not checked.
        return std::any_of(controls.begin(), controls.end(),
                           [&](const SoundMixerControl& control) { return control.variableName == variableName; });
    }
}
