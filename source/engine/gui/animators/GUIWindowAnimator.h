#pragma once

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/LinearInterpolation.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Randomizer.h"
#include "engine/engine/math/Vector.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class GUISystem;
    class GUIWindow;
    class StackMachine;
    class StackProgram;

    namespace XML
    {
        class Node;
    }

    // A never-ending animation on a window: it keeps moving, rotating, scaling or tinting it
    // between drawn or scripted targets, faded in and out by its blend and sped up and slowed down
    // by its timing. Nested animators run and apply with their parent's strength.
    class GUIWindowAnimator
    {
    public:
        using Range = std::array<float, 2>;

        GUIWindowAnimator();
        virtual ~GUIWindowAnimator();
        GUIWindowAnimator& operator=(const GUIWindowAnimator&) = delete;

        virtual GUIWindowAnimator* Clone() const = 0;
        // Reads what the element names, restarts blend and timing and appends its children.
        virtual void Load(const XML::Node& node);
        // Bit 0: the quad changed; bit 1: the colour changed.
        virtual int Update(const float& dt);
        virtual void ApplyToQuad(QUAD<float>& quad, const QUAD<float>& parent, const float& factor);
        virtual void ApplyToColor(ColorRGBA& color, const float& factor);
        virtual int UpdateMotion(const float& scaledTime) = 0;

        // The kind named by TYPE (a linear mover for anything unknown), loaded from the node.
        static std::shared_ptr<GUIWindowAnimator> Create(const XML::Node& node);
        // With PREFAB a clone of the system's prefab of that name loaded over with the node
        // (made by Create when the system has none); otherwise Create.
        static std::shared_ptr<GUIWindowAnimator> CreateFrom(const XML::Node& node, const GUISystem* system);

        void ApplyToQuadAll(QUAD<float>& quad, const QUAD<float>& parent, const GUIWindow& window, const float& factor);
        void ApplyToColorAll(ColorRGBA& color, const GUIWindow& window, const float& factor);

        float NextBlendTarget();
        float NextTimingTarget();
        void CreateStackMachine();

        // All animators draw from this one generator; it is never seeded, so runs repeat.
        static MyMath::RandomizerKISS& GetRandomizer();
        // Starts the shared generator afresh, as at program start.
        static void ResetRandomizer();
        static float Random(const Range& range);

        LinearInterpolation<float, float> blend;
        bool blendPulsate = true;
        bool blendPhase = false;
        Range blendRange{1.0f, 1.0f};
        Range blendTimeFactor{1.0f, 1.0f};
        bool blendChangeTimeFactor = false;
        LinearInterpolation<float, float> timing;
        bool timingPulsate = true;
        bool timingPhase = false;
        Range timingRange{1.0f, 1.0f};
        Range timingTimeFactor{1.0f, 1.0f};
        bool timingChangeTimeFactor = false;
        bool initInMotion = false;
        std::shared_ptr<StackProgram> blendProgram;
        std::shared_ptr<StackProgram> timeProgram;
        std::shared_ptr<StackProgram> program;
        std::shared_ptr<StackMachine> machine;
        int32_t animateVertex = 15;
        std::map<std::wstring, float> optionsBlend;
        float defaultOptionsBlend = 1.0f;
        std::vector<std::shared_ptr<GUIWindowAnimator>> children;

    protected:
        // Deep copies of programs and children, a machine of its own, new speeds.
        GUIWindowAnimator(const GUIWindowAnimator& other);

        // Runs program on the machine; true when it returned and left every named variable as a
        // number. A run that leaves a result missing or unreadable counts as failed.
        bool RunProgram(const std::shared_ptr<StackProgram>& which, std::initializer_list<const wchar_t*> names,
                        float* results);
        // The kind's program, when there is one and a machine: a pulsing kind first toggles its
        // phase and hands the new phase to the program as LAST ("1" or "0").
        bool RunKindProgram(const bool& pulsate, bool& phase, std::initializer_list<const wchar_t*> names,
                            float* results);
        // Flips the phase and returns what it was.
        static bool Toggle(bool& phase);
        // PULSATE, and then the first pulse side drawn when pulsing.
        static void ReadPulsate(const XML::Node& node, bool& pulsate, bool& phase);

        // A key of one or two items: the first sets both bounds, the second the high one.
        static void ReadTimeFactor(const XML::Node& node, const wchar_t* key, Range& range);
        static bool ReadFloats(const XML::Node& node, const wchar_t* key, std::vector<float>& out);

    private:
        float nextTarget(const std::shared_ptr<StackProgram>& which, const LinearInterpolation<float, float>& motion,
                         bool& phase, const bool& pulsate, const Range& range);
        void advance(LinearInterpolation<float, float>& motion, const bool& changeSpeed, const Range& factor,
                     float (GUIWindowAnimator::*next)());
    };

    // What the linear kinds share: a motion between targets of type Target, with its speed bounds.
    template <typename Target, int kFlags>
    class GUIWindowAnimatorMotion : public GUIWindowAnimator
    {
    public:
        // What UpdateMotion reports: the quad changed (1) or the colour changed (2).
        static constexpr int kMotionFlags = kFlags;

        int UpdateMotion(const float& scaledTime) override;
        void Load(const XML::Node& node) override;

        virtual Target NextTarget() = 0;
        // The value of the kind with no effect.
        virtual Target Neutral() const = 0;
        // The value the kind applies now.
        virtual Target Current() const { return motion.value; }
        // The start of the current leg until its middle, then its end.
        virtual Target Stepped() const { return motion.t < 0.5f ? motion.from : motion.to; }
        // The change of direction a mover takes at every target.
        virtual void Turn() {}

        LinearInterpolation<Target, float> motion;
        Range speedRange{1.0f, 1.0f};
        bool changeTimeFactor = false;

    protected:
        GUIWindowAnimatorMotion();
        GUIWindowAnimatorMotion(const GUIWindowAnimatorMotion& other) = default;
        // A fresh speed, position 0, from the neutral value (or a target) towards a target.
        void Restart();
        // Called by a copy once its own fields are in place.
        virtual void RestartCopy()
        {
            motion.speed = Random(speedRange);
            Restart();
        }
    };

    using Vector4 = cml::vector<float, cml::fixed<4>>;

    // Moves the chosen corners by an absolute offset plus one in parent sizes.
    class GUIWindowMoverLinear : public GUIWindowAnimatorMotion<Vector4, 1>
    {
    public:
        GUIWindowMoverLinear();
        GUIWindowMoverLinear* Clone() const override;
        void Load(const XML::Node& node) override;
        void ApplyToQuad(QUAD<float>& quad, const QUAD<float>& parent, const float& factor) override;
        Vector4 NextTarget() override;
        Vector4 Neutral() const override { return Vector4(0.0f, 0.0f, 0.0f, 0.0f); }
        void Turn() override;

        float angle = 0.0f;
        Range distance{0.0f, 0.0f};
        Range distanceRel{0.0f, 0.0f};
        Range angleDelta{135.0f, 225.0f};
        Range angleStart{1.0f, 1.0f};

    protected:
        GUIWindowMoverLinear(const GUIWindowMoverLinear& other);
        void RestartCopy() override;
    };

    // Turns the quad, or its chosen corners, about a centre on it.
    class GUIWindowRotatorLinear : public GUIWindowAnimatorMotion<float, 1>
    {
    public:
        GUIWindowRotatorLinear();
        GUIWindowRotatorLinear* Clone() const override;
        void Load(const XML::Node& node) override;
        void ApplyToQuad(QUAD<float>& quad, const QUAD<float>& parent, const float& factor) override;
        float NextTarget() override;
        float Neutral() const override { return 0.0f; }

        cml::vector2f rotationCenterRel{0.5f, 0.5f};
        cml::vector2f rotationCenterAbs{0.0f, 0.0f};
        std::array<float, 4> rotationRange{0.0f, 0.0f, 0.0f, 0.0f};
        bool pulsate = true;
        bool phase = false;

    protected:
        GUIWindowRotatorLinear(const GUIWindowRotatorLinear& other) = default;
        // A copy keeps its motion's position and target and only starts from the neutral value.
        void RestartCopy() override;
    };

    // Scales the quad, or its chosen corners, about a centre on it.
    class GUIWindowScalerLinear : public GUIWindowAnimatorMotion<cml::vector2f, 1>
    {
    public:
        GUIWindowScalerLinear();
        GUIWindowScalerLinear* Clone() const override;
        void Load(const XML::Node& node) override;
        void ApplyToQuad(QUAD<float>& quad, const QUAD<float>& parent, const float& factor) override;
        cml::vector2f NextTarget() override;
        cml::vector2f Neutral() const override { return cml::vector2f(1.0f, 1.0f); }

        std::array<float, 4> scaleRel{1.0f, 1.0f, 1.0f, 1.0f};
        cml::vector2f scaleCenter{0.0f, 0.0f};
        cml::vector2f scaleCenterRel{0.5f, 0.5f};
        bool scaleUniform = false;
        bool pulsate = true;
        bool phase = false;
        bool scaleLocalAxis = false;

    protected:
        GUIWindowScalerLinear(const GUIWindowScalerLinear& other) = default;
    };

    // Multiplies the window colour channel by channel.
    class GUIWindowColorLinear : public GUIWindowAnimatorMotion<Vector4, 2>
    {
    public:
        GUIWindowColorLinear();
        GUIWindowColorLinear* Clone() const override;
        void Load(const XML::Node& node) override;
        void ApplyToColor(ColorRGBA& color, const float& factor) override;
        Vector4 NextTarget() override;
        Vector4 Neutral() const override { return Vector4(1.0f, 1.0f, 1.0f, 1.0f); }

        std::array<Vector4, 2> colorMin{Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
        std::array<Vector4, 2> colorMax{Vector4(0.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f)};
        bool pulsate = true;
        bool phase = false;
        bool digital = false;

    protected:
        GUIWindowColorLinear(const GUIWindowColorLinear& other);
    };

    // A linear kind whose value runs along a Catmull-Rom curve through a sliding window of four
    // targets; the inherited motion is kept but not advanced.
    template <typename Linear>
    class GUIWindowCatmull : public Linear
    {
    public:
        using Target = decltype(std::declval<Linear&>().NextTarget());

        GUIWindowCatmull() { RestartCurve(); }
        GUIWindowCatmull* Clone() const override
        {
            GUIWindowCatmull* copy = new GUIWindowCatmull(*this);
            copy->RestartCopy();
            return copy;
        }

        void Load(const XML::Node& node) override;
        int UpdateMotion(const float& scaledTime) override;
        Target Current() const override;
        Target Stepped() const override { return segment < 0.5f ? points[1] : points[2]; }

        std::array<Target, 4> points{};
        float segment = 0.0f;
        float segmentSpeed = 1.0f;

    protected:
        GUIWindowCatmull(const GUIWindowCatmull& other) = default;
        void RestartCurve();
        void RestartCopy() override
        {
            Linear::RestartCopy();
            RestartCurve();
            segment = 0.0f;
        }
    };

    // The Catmull-Rom kinds, each derived from its linear kind.
    using GUIWindowMoverCatmull = GUIWindowCatmull<GUIWindowMoverLinear>;
    using GUIWindowRotatorCatmull = GUIWindowCatmull<GUIWindowRotatorLinear>;
    using GUIWindowScalerCatmull = GUIWindowCatmull<GUIWindowScalerLinear>;
    using GUIWindowColorCatmull = GUIWindowCatmull<GUIWindowColorLinear>;

}
