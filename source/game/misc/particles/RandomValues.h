#pragma once

#include "engine/engine/math/Vector.h"

namespace Engine
{
    namespace XML
    {
        class Node;
    }
}

// The value records every particle value starts from: a range, a random vector, a random colour,
// and a change record that wanders smoothly between random values of one of them. Each draw takes
// its unit values from the particles' own generator (PartikelRandom).
namespace Misc
{
    // A float between min and max.
    struct RandomRange
    {
        using Value = float;

        RandomRange() = default;
        RandomRange(float min, float max) : min(min), max(max) {}

        // MIN and MAX; an absent attribute keeps its value.
        void Load(const Engine::XML::Node& node);

        // lerp(min, max, u) with one unit draw.
        float Draw() const;
        float DrawAt(const float& u) const;
        bool IsConstant() const { return min == max; }

        float min = 0.0f;
        float max = 0.0f;
    };

    // A random 2D vector, in polar mode (a length range, a rotation range in degrees and an
    // offset) or in box mode (a point between a MIN and a MAX corner). The lengths and rotations
    // it last drew are kept, so that it can walk from them (the deltas) or alternate between two
    // values (pulsation).
    struct RandomVector
    {
        using Value = cml::vector2f;

        RandomVector() = default;
        // Box mode between the two corners.
        static RandomVector Box(const cml::vector2f& min, const cml::vector2f& max, bool separate);

        // The keys in the order of their table, so that a later key overrides what an earlier one
        // implied; then new current values are drawn (rotation, then length).
        void Load(const Engine::XML::Node& node);

        // Moves the current length and rotation on.
        cml::vector2f Draw();
        // As Draw with every unit value replaced by u (box mode ignores separate).
        cml::vector2f DrawAt(const float& u);
        bool IsConstant() const;

        // Polar mode: the length range; box mode: the MIN corner.
        cml::vector2f first;
        // Polar mode: the rotation range in degrees; box mode: the MAX corner.
        cml::vector2f second;
        cml::vector2f offset;
        bool separate = false;
        bool boxMode = false;
        float currentRotation = 0.0f;
        float currentLength = 0.0f;
        cml::vector2f rotationDelta;
        cml::vector2f lengthDelta;
        bool useRotationDelta = false;
        bool useLengthDelta = false;
        bool pulsateRotation = false;
        bool pulsateLength = false;

    private:
        // The length or rotation of a polar draw with the unit value u.
        static float PolarPart(float& current, const cml::vector2f& range, const cml::vector2f& delta, bool useDelta,
                               bool pulsate, float u);
        cml::vector2f Polar() const;
    };

    // Four channels (r, g, b, a) between min and max, each with its own unit value when separate,
    // else all with one.
    struct RandomColor
    {
        using Value = cml::vector4f;

        RandomColor() = default;
        RandomColor(const cml::vector4f& min, const cml::vector4f& max, bool separate)
            : min(min), max(max), separate(separate)
        {
        }

        void Load(const Engine::XML::Node& node);
        cml::vector4f Draw() const;
        cml::vector4f DrawAt(const float& u) const;
        bool IsConstant() const;

        cml::vector4f min;
        cml::vector4f max;
        bool separate = false;
    };

    // A value that moves over time through a chain of random key values drawn from its source:
    // it runs from p1 to p2 in 1 / time factor seconds, then one key on. A time factor of 0
    // freezes it at p1.
    template <typename T>
    class RandomChange
    {
    public:
        using Value = typename T::Value;

        RandomChange() = default;
        RandomChange(const T& source, float minTimeFactor, float maxTimeFactor)
            : minTimeFactor(minTimeFactor), maxTimeFactor(maxTimeFactor), source(source)
        {
        }

        // The source's keys, then MIN_TIME_FAKTOR, MAX_TIME_FAKTOR, CHANGE_TIME_FAKTOR and
        // LINEAR, from the same node; then a Reset.
        void Load(const Engine::XML::Node& node);
        // Four new keys and a new time factor; t stays.
        void Reset();
        // One key segment at most per call: a step past the end starts the next segment at 0.
        void Advance(const float& dt);
        // Without a time factor, inside its segment, the record never moves: Advance would change
        // nothing, whatever the step.
        bool IsFrozen() const { return timeFactor == 0.0f && t < 1.0f; }
        const Value& GetValue() const { return dirty ? Evaluate() : cached; }

        float minTimeFactor = 0.0f;
        float maxTimeFactor = 0.0f;
        T source;
        Value p[4] = {};
        float t = 0.0f;
        float timeFactor = 0.0f;
        bool changeTimeFactor = false;
        bool linear = false;

    private:
        const Value& Evaluate() const;

        mutable Value cached = {};
        mutable bool dirty = true;
    };

    extern template class RandomChange<RandomRange>;
    extern template class RandomChange<RandomVector>;
    extern template class RandomChange<RandomColor>;
}
