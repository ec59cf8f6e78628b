#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/enums/SoundEnums.h"
#include "engine/engine/math/Interpol.h"

#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    class ISound;
    class ISoundCue;

    // The curve's value at a distance along it; none for a curve without control points.
    std::optional<float> EvaluateCurve(const Interpol<1, float>& curve, const float& input);

    // One control of a mixer: reads a variable, maps it through its curve and folds the result
    // into the cue's volume or pitch.
    struct SoundMixerControl
    {
        SoundMixerControl() = default;
        // The VARIABLES element: the curve, then CONTROLS, OPERATION and VARIABLE.
        explicit SoundMixerControl(const XML::Node& node);

        // Folds output into target. DEFAULT multiplies a volume and adds to a pitch.
        void Apply(const float& output, float& volume, float& pitch) const;

        std::wstring variableName;
        SoundMixerTarget::Enumeration target = SoundMixerTarget::VOLUME;
        SoundMixerOperation::Enumeration operation = SoundMixerOperation::DEFAULT;
        Interpol<1, float> curve;
    };

    // Turns sound variables into the volume and pitch of the cues whose prefabs name it.
    class ISoundMixer : public NamedObject
    {
    public:
        ISoundMixer(const XML::Node& node, ISound* sound);

        // Runs every control in order on volume and pitch, then clamps both to the mixer's ranges.
        void Evaluate(float& volume, float& pitch, const std::shared_ptr<ISoundCue>& cue) const;
        // Whether any control reads the variable.
        bool ReadsVariable(const std::wstring& variableName) const;

        std::vector<SoundMixerControl> controls;
        // The prefabs that name this mixer; each registers itself as it loads.
        std::set<std::wstring> prefabNames;
        ISound* sound;
        float minVolume = std::numeric_limits<float>::lowest();
        float maxVolume = std::numeric_limits<float>::max();
        float minPitch = -1.0f;
        float maxPitch = 1.0f;

    private:
        // The value the control reads: a global variable first, then the cue's own value, then
        // a cue variable's value for the cue; none when the name is known nowhere.
        std::optional<float> ReadInput(const std::wstring& variableName, const std::shared_ptr<ISoundCue>& cue) const;
    };
}
