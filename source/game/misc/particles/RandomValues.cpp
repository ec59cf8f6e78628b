/*
 * Turns particle attributes from XML into random floats, 2D vectors and colours, and lets a change
 * record glide through a chain of such values over time. Load fills a source's limits, Draw
 * interpolates between them with unit values from the particles' generator, and DrawAt does the
 * same with a unit value from the caller. RandomChange holds four keys of one source: Reset fills
 * them, Advance shifts them along, and Evaluate blends them into the current value. The draws
 * share one generator, so their number and order decide what later draws return; changing either
 * changes existing effects.
 */
#include "game/misc/particles/RandomValues.h"

#include "engine/engine/math/CurveMath.h"
#include "engine/engine/xml/XMLNode.h"
#include "game/misc/particles/ParticleContent.h"
#include "game/misc/particles/ParticleRandom.h"

#include <cmath>

namespace Misc
{
    namespace
    {
        constexpr float kRandomValuesDegToRad = 0.017453292f;

        // Reads into a local array first, so value is written only when ReadFloats succeeds. The
        // result tells RandomVector::Load whether the key may switch a mode flag.
        bool ReadPair(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key, cml::vector2f& value)
        {
            float read[2];
            if (!ReadFloats(method, node, key, read, 2))
                return false;
            value = cml::vector2f(read[0], read[1]);
            return true;
        }

        bool ReadQuad(const wchar_t* method, const Engine::XML::Node& node, const wchar_t* key, cml::vector4f& value)
        {
            float read[4];
            if (!ReadFloats(method, node, key, read, 4))
                return false;
            value = cml::vector4f(read[0], read[1], read[2], read[3]);
            return true;
        }

        cml::vector2f LerpVector(const cml::vector2f& a, const cml::vector2f& b, float u)
        {
            return cml::vector2f(Lerp(a[0], b[0], u), Lerp(a[1], b[1], u));
        }

        float Draw(const RandomRange& range)
        {
            return range.Draw();
        }

        // Takes the vector by non-const reference, unlike the other two: a polar draw moves the
        // vector's current length and rotation on.
        cml::vector2f Draw(RandomVector& vector)
        {
            return vector.Draw();
        }

        cml::vector4f Draw(const RandomColor& colour)
        {
            return colour.Draw();
        }

        // How many values of the generator one Draw of a constant source takes.
        int ConstantDrawCount(const RandomRange& /*range*/)
        {
            return 1;
        }

        // Must match RandomVector::Draw: a box with one shared unit value takes one draw, a
        // separate box takes one for y and one for x. If the two drift apart, Reset skips the
        // wrong number of values for a constant source.
        int ConstantDrawCount(const RandomVector& vector)
        {
            // A constant polar vector has no deltas: it draws its length and its rotation.
            return vector.boxMode && !vector.separate ? 1 : 2;
        }

        int ConstantDrawCount(const RandomColor& colour)
        {
            return colour.separate ? 4 : 1;
        }
    }

    void RandomRange::Load(const Engine::XML::Node& node)
    {
        ReadFloat(L"Misc::RandomRange::Load", node, L"MIN", min);
        ReadFloat(L"Misc::RandomRange::Load", node, L"MAX", max);
    }

    float RandomRange::Draw() const
    {
        return DrawAt(PartikelUnitDraw());
    }

    float RandomRange::DrawAt(const float& u) const
    {
        // With min 2, max 6 and u 0.25 this gives 3. Nothing here needs min to be the smaller one.
        return Lerp(min, max, u);
    }

    RandomVector RandomVector::Box(const cml::vector2f& min, const cml::vector2f& max, bool separate)
    {
        RandomVector vector;
        vector.first = min;
        vector.second = max;
        vector.separate = separate;
        vector.boxMode = true;
        return vector;
    }

    // Both modes share the same two fields: LENGTH and MIN write first, ROTATION and MAX write
    // second. A node with LENGTH and MAX therefore ends in box mode, with the length pair as its
    // first corner.
    void RandomVector::Load(const Engine::XML::Node& node)
    {
        const wchar_t* const method = L"Misc::RandomVector::Load";
        if (ReadPair(method, node, L"LENGTH", first))
            boxMode = false;
        if (ReadPair(method, node, L"ROTATION", second))
            boxMode = false;
        ReadPair(method, node, L"OFFSET", offset);
        if (ReadPair(method, node, L"ROTATION_DELTA", rotationDelta))
            useRotationDelta = true;
        if (ReadPair(method, node, L"LENGTH_DELTA", lengthDelta))
            useLengthDelta = true;
        if (ReadPair(method, node, L"MIN", first))
            boxMode = true;
        if (ReadPair(method, node, L"MAX", second))
            boxMode = true;
        // The explicit flags are read after the keys, so USE_MIN_MAX has the last word over the
        // mode the keys implied.
        node.GetAttributeValue(separate, L"SEPERATE");
        node.GetAttributeValue(boxMode, L"USE_MIN_MAX");
        node.GetAttributeValue(useRotationDelta, L"USE_ROTATION_DELTA");
        node.GetAttributeValue(useLengthDelta, L"USE_LENGTH_DELTA");
        node.GetAttributeValue(pulsateRotation, L"PULSATE_ROTATION");
        node.GetAttributeValue(pulsateLength, L"PULSATE_LENGTH");
        // Drawn in box mode too, where Draw does not use them, so loading takes two values
        // whatever the mode. In polar mode they are the starting point that the deltas walk from.
        currentRotation = Lerp(second[0], second[1], PartikelUnitDraw());
        currentLength = Lerp(first[0], first[1], PartikelUnitDraw());
    }

    // Without a delta the part is drawn afresh from its range. With one it takes a step: current
    // 10, delta (-2, 4) and u 0.5 give 11. The walk is not held inside the range.
    float RandomVector::PolarPart(float& current, const cml::vector2f& range, const cml::vector2f& delta, bool useDelta,
                                  bool pulsate, float u)
    {
        // The pulsating case ignores u and compares exactly, which works because after the first
        // step current is a copy of one of the two delta values. With delta (5, 20) and a start of
        // 12 the results run 5, 20, 5, 20.
        if (!useDelta)
            current = Lerp(range[0], range[1], u);
        else if (pulsate)
            current = current == delta[0] ? delta[1] : delta[0];
        else
            current += Lerp(delta[0], delta[1], u);
        return current;
    }

    cml::vector2f RandomVector::Polar() const
    {
        // The rotation is kept in degrees and may grow past 360 as deltas add up; the sine and
        // cosine repeat, so it needs no wrapping. Length 2 at 90 degrees with offset (1, 0) lands
        // at about (1, 2).
        const float angle = currentRotation * kRandomValuesDegToRad;
        return cml::vector2f(offset[0] + currentLength * std::cos(angle), offset[1] + currentLength * std::sin(angle));
    }

    cml::vector2f RandomVector::Draw()
    {
        if (boxMode)
        {
            // One shared unit value keeps the point on the diagonal between the corners: (0, 0)
            // and (10, 4) with 0.5 give (5, 2). Separate values can reach the whole box.
            if (!separate)
                return LerpVector(first, second, PartikelUnitDraw());
            // y first: files written for the original order keep their values.
            const float y = Lerp(first[1], second[1], PartikelUnitDraw());
            const float x = Lerp(first[0], second[0], PartikelUnitDraw());
            return cml::vector2f(x, y);
        }
        // A pulsating part alternates without drawing.
        const bool drawsLength = !(useLengthDelta && pulsateLength);
        // Length before rotation, the reverse of Load; swapping them would hand each part the
        // other's unit value. The 0.0f given for a pulsating part is not read.
        PolarPart(currentLength, first, lengthDelta, useLengthDelta, pulsateLength,
                  drawsLength ? PartikelUnitDraw() : 0.0f);
        const bool drawsRotation = !(useRotationDelta && pulsateRotation);
        PolarPart(currentRotation, second, rotationDelta, useRotationDelta, pulsateRotation,
                  drawsRotation ? PartikelUnitDraw() : 0.0f);
        return Polar();
    }

    // Takes nothing from the generator but still moves the polar state on, so with deltas two
    // calls with the same u can differ. Length and rotation share u and so move through their
    // ranges together.
    cml::vector2f RandomVector::DrawAt(const float& u)
    {
        if (boxMode)
            return LerpVector(first, second, u);
        PolarPart(currentLength, first, lengthDelta, useLengthDelta, pulsateLength, u);
        PolarPart(currentRotation, second, rotationDelta, useRotationDelta, pulsateRotation, u);
        return Polar();
    }

    bool RandomVector::IsConstant() const
    {
        // The pairs mean different things in each mode. A box is constant when its corners meet on
        // both axes; a polar vector when each range has equal ends and no delta is in use, even a
        // delta of zero.
        if (boxMode)
            return first[0] == second[0] && first[1] == second[1];
        return !useRotationDelta && !useLengthDelta && first[0] == first[1] && second[0] == second[1];
    }

    void RandomColor::Load(const Engine::XML::Node& node)
    {
        const wchar_t* const method = L"Misc::RandomColor::Load";
        ReadQuad(method, node, L"MIN", min);
        ReadQuad(method, node, L"MAX", max);
        node.GetAttributeValue(separate, L"SEPERATE");
    }

    cml::vector4f RandomColor::Draw() const
    {
        // A shared unit value keeps the colour on the straight line between min and max; separate
        // ones can mix, say, a red near min with a blue near max.
        if (!separate)
            return DrawAt(PartikelUnitRaw());
        cml::vector4f colour;
        for (int channel = 0; channel < 4; ++channel)
            colour[channel] = Lerp(min[channel], max[channel], PartikelUnitRaw());
        return colour;
    }

    cml::vector4f RandomColor::DrawAt(const float& u) const
    {
        cml::vector4f colour;
        for (int channel = 0; channel < 4; ++channel)
            colour[channel] = Lerp(min[channel], max[channel], u);
        return colour;
    }

    bool RandomColor::IsConstant() const
    {
        for (int channel = 0; channel < 4; ++channel)
            if (min[channel] != max[channel])
                return false;
        return true;
    }

    template <typename T>
    void RandomChange<T>::Load(const Engine::XML::Node& node)
    {
        const wchar_t* const method = L"Misc::RandomChange::Load";
        source.Load(node);
        ReadFloat(method, node, L"MIN_TIME_FAKTOR", minTimeFactor);
        ReadFloat(method, node, L"MAX_TIME_FAKTOR", maxTimeFactor);
        node.GetAttributeValue(changeTimeFactor, L"CHANGE_TIME_FAKTOR");
        node.GetAttributeValue(linear, L"LINEAR");
        // Must come last: it draws the keys from the limits just loaded and picks a time factor
        // between the factors just read.
        Reset();
    }

    template <typename T>
    void RandomChange<T>::Reset()
    {
        p[0] = Draw(source);
        if (source.IsConstant())
        {
            // Every key of a constant source is its one value: the generator still moves on by
            // the draws the keys take, so that what is drawn after them stays the same.
            const int skipped = 3 * ConstantDrawCount(source);
            Engine::MyMath::RandomizerKISS& generator = PartikelRandom();
            // A constant colour with separate channels takes 4 values for p[0] and skips 3 * 4 =
            // 12, which makes 16, the same as four real draws.
            for (int draw = 0; draw < skipped; ++draw)
                generator.Next();
            p[1] = p[2] = p[3] = p[0];
        }
        else
        {
            for (int key = 1; key < 4; ++key)
                p[key] = Draw(source);
        }
        timeFactor = Lerp(minTimeFactor, maxTimeFactor, PartikelUnitDraw());
        dirty = true;
    }

    // t is the fraction of the current segment already covered. With t 0.5, a time factor of 2 and
    // a dt of 0.1 it becomes 0.7.
    template <typename T>
    void RandomChange<T>::Advance(const float& dt)
    {
        const float next = t + dt * timeFactor;
        // The cached value is dropped only when the step can change it; a constant source gives
        // the same value at any t.
        if (next != t && timeFactor != 0.0f && !source.IsConstant())
            dirty = true;
        if (!(next >= 1.0f))
        {
            // Also a step that is not a number: the record stays where it is.
            if (next == next)
                t = next;
            return;
        }
        t = 0.0f;
        // The old target p[2] becomes the new start p[1], so the value carries on from where the
        // last segment ended.
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        // The new key first shapes the curve as its outer point and becomes the target one segment
        // later. It is drawn for a constant source as well, which keeps the generator in step.
        p[3] = Draw(source);
        if (changeTimeFactor)
            timeFactor = Lerp(minTimeFactor, maxTimeFactor, PartikelUnitDraw());
    }

    // Fills the mutable cache, so GetValue can stay const and repeated reads cost nothing. The
    // returned reference points at that cache and changes with the next evaluation.
    template <typename T>
    const typename RandomChange<T>::Value& RandomChange<T>::Evaluate() const
    {
        dirty = false;
        // The linear form uses only the middle keys: p[1] 10, p[2] 20 and t 0.25 give 12.5. The
        // curve also takes the outer keys for its slopes, so it may swing beyond p[1] and p[2].
        if (linear)
            cached = (1.0f - t) * p[1] + t * p[2];
        else
            cached = Engine::CurveMath::CatmullRom(p[0], p[1], p[2], p[3], t);
        return cached;
    }

    // The member templates are defined in this source file, so each source type must be
    // instantiated here. A new one also needs its Draw and ConstantDrawCount overloads.
    template class RandomChange<RandomRange>;
    template class RandomChange<RandomVector>;
    template class RandomChange<RandomColor>;
}
