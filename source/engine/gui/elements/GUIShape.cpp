/*
 * Holds the layout of a GUI element as a quad given partly relative to its parent and partly
 * absolute, and turns it into corner positions on request. ComputeQuad takes the stored fields
 * through a fixed chain: aspect ratio, placement in the parent, size limits, then rotation. Move
 * and Resize edit the stored quads, and a blend writes a mix of two shapes into a third. A goal is
 * a shape whose values may each be inherited from elsewhere: its getters look the value up at the
 * time of reading, while its setters and Load record which values are its own. Code that reads the
 * fields directly, as ComputeQuad and BlendStored do, sees no inheritance, so a goal has to be
 * resolved through its getters, for instance by Blend, first.
 */
#include "engine/gui/elements/GUIShape.h"

#include "engine/engine/math/VectorMath.h"
#include "engine/engine/xml/XMLAttributeNames.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/engine/xml/XMLProperty.h"
#include "engine/gui/elements/GUIAnim.h"
#include "engine/gui/elements/GUIInheritResolve.h"
#include "engine/gui/elements/IGUIElementOwner.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Engine
{
    namespace
    {
        // No maximum from this size on.
        constexpr float kNoMaximum = 1e7f;
        // The rotation field is kept in degrees: ComputeQuad multiplies by this factor before
        // turning the quad, and Load divides by it for an angle given in radians.
        constexpr float kRadiansPerDegree = 0.017453292f;

        float distance(const cml::vector2f& a, const cml::vector2f& b)
        {
            return (b - a).length();
        }

        // Mixes corner by corner. The weights are 1 - t and t, so with finite corners t of 0 gives
        // a and t of 1 gives b without rounding; t outside that range extrapolates.
        QUAD<float> guiShapeMix(const QUAD<float>& a, const QUAD<float>& b, const float& t)
        {
            return QUAD<float>(a.P0 * (1.0f - t) + b.P0 * t, a.P1 * (1.0f - t) + b.P1 * t, a.P2 * (1.0f - t) + b.P2 * t,
                               a.P3 * (1.0f - t) + b.P3 * t);
        }

        // Adds the same vector to the four corners, so the quad moves but keeps its size and form.
        void offset(QUAD<float>& quad, const cml::vector2f& by)
        {
            for (cml::vector2f* corner : {&quad.P0, &quad.P1, &quad.P2, &quad.P3})
                *corner += by;
        }

        // An angle in [0, 360], as adding or taking 360 until it lies there would give: a whole
        // turn above 0 stays 360. Computed in one step, so a huge angle from data costs nothing.
        float wrapDegrees(float angle)
        {
            if (angle > 360.0f)
            {
                // 450 becomes 90. 720 leaves a remainder of 0 and is returned as 360, which keeps
                // a whole turn distinct from no turn.
                angle = std::fmod(angle, 360.0f);
                return angle == 0.0f ? 360.0f : angle;
            }
            if (angle < 0.0f)
            {
                // fmod keeps the sign of its first argument, so -450 leaves -90 and becomes 270,
                // while -360 leaves a zero and returns plain 0.
                angle = std::fmod(angle, 360.0f);
                return angle < 0.0f ? angle + 360.0f : 0.0f;
            }
            return angle;
        }

        // The point of the parent's (u, v) space under a screen point moved from the parent's
        // centre, relative to the centre.
        cml::vector2f relativeDelta(const QUAD<float>& parent, const cml::vector2f& delta)
        {
            // The mean of the corners is the point that the parent maps from (0.5, 0.5), which is
            // why that value is subtracted below. In an upright parent of 200 by 100, a delta of
            // (20, 10) gives (0.1, 0.1).
            const cml::vector2f centre = (parent.P0 + parent.P1 + parent.P2 + parent.P3) * 0.25f;
            return parent.GetUV(centre + delta) - cml::vector2f(0.5f, 0.5f);
        }

        // The bounding rectangle of quad in the parent's (u, v) space. A parent whose opposite
        // edges are parallel and equal (every upright or turned rectangle) maps affinely and is
        // inverted exactly; any other parent goes through the general bilinear inverse.
        RECTANGLE<float> uvBounds(const QUAD<float>& parent, const QUAD<float>& quad)
        {
            const cml::vector2f a = parent.P1 - parent.P0;
            const cml::vector2f b = parent.P3 - parent.P0;
            // The cross product of the two edges from P0. It is zero when they are parallel or one
            // has no length, and then the division in uv is impossible.
            const float det = a[0] * b[1] - a[1] * b[0];
            // The comparison is exact, so a parallelogram whose corners carry rounding errors
            // takes the general route as well.
            if (parent.P2 != parent.P1 + b || det == 0.0f)
                return parent.GetUVQuad(quad).GetBoundingRect();
            // Solves p - P0 = u * a + v * b by Cramer's rule. With a = (200, 0), b = (0, 100) and
            // P0 at the origin, det is 20000 and the point (50, 50) gives u = 5000 / 20000 = 0.25
            // and v = 10000 / 20000 = 0.5.
            const auto uv = [&](const cml::vector2f& p) {
                const cml::vector2f q = p - parent.P0;
                return cml::vector2f((q[0] * b[1] - q[1] * b[0]) / det, (a[0] * q[1] - a[1] * q[0]) / det);
            };
            return QUAD<float>(uv(quad.P0), uv(quad.P1), uv(quad.P2), uv(quad.P3)).GetBoundingRect();
        }

        // "a b" as a / b, 0 unless b > 0; a single positive number gives 1.
        float ratio(const std::vector<float>& numbers, size_t first)
        {
            // first must be the index of an existing number; the callers test for an empty list
            // before they call.
            const float a = numbers[first];
            const float b = first + 1 < numbers.size() ? numbers[first + 1] : a;
            return b > 0.0f ? a / b : 0.0f;
        }

        // Splits the attribute at spaces and converts each item. The caller has to check the size,
        // since the number of items comes from the data.
        std::vector<float> readFloats(const XML::Attribute& attribute)
        {
            std::vector<float> numbers;
            const XML::PropertyList list = attribute.GetValueList(L' ');
            for (unsigned i = 0; i < list.GetItemCount(); ++i)
                numbers.push_back(list.GetItem(i)->GetValue<float>());
            return numbers;
        }

        // noRepeat is handed to GetFloat2 and governs an attribute with a single number: the size
        // limits pass true, the two centre points pass false.
        cml::vector2f readFloat2(const XML::Attribute& attribute, bool noRepeat)
        {
            float values[2];
            attribute.GetValueList(L' ').GetFloat2(values, noRepeat);
            return cml::vector2f(values[0], values[1]);
        }
    }

    // The largest float as maximum lies above kNoMaximum, so a new shape has no upper size limit
    // and ComputeQuad does not count it as limited on that account.
    GUIShape::GUIShape() : maxSizeRelativ(std::numeric_limits<float>::max(), std::numeric_limits<float>::max())
    {
        relativ = QUAD<float>(cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f),
                              cml::vector2f(0.0f, 0.0f));
        absolut = relativ;
    }

    // The unnamed parameter is the inheritance depth, which matters to the overrides in
    // GUIShapeGoal; a plain shape answers from its own field. The getters return references into
    // the shape, so a caller that goes on to write to the same shape must copy the value first, as
    // blend does.
    const QUAD<float>& GUIShape::GetRelativ(const uint8_t&) const
    {
        return relativ;
    }
    const QUAD<float>& GUIShape::GetAbsolut(const uint8_t&) const
    {
        return absolut;
    }
    const float& GUIShape::GetRotation(const uint8_t&) const
    {
        return rotation;
    }
    const cml::vector2f& GUIShape::GetRotCenter(const uint8_t&) const
    {
        return rotCenter;
    }
    const bool& GUIShape::GetMoveRelativ(const uint8_t&) const
    {
        return moveRelativ;
    }
    const bool& GUIShape::GetSizeRelativ(const uint8_t&) const
    {
        return sizeRelativ;
    }
    const cml::vector2f& GUIShape::GetVerhParam(const uint8_t&) const
    {
        return verhParam;
    }
    const bool& GUIShape::GetVerhParamUseMin(const uint8_t&) const
    {
        return verhParamUseMin;
    }
    const cml::vector2f& GUIShape::GetVerhParamCenter(const uint8_t&) const
    {
        return verhParamCenter;
    }
    const cml::vector2f& GUIShape::GetMinSizeRelativ(const uint8_t&) const
    {
        return minSizeRelativ;
    }
    const cml::vector2f& GUIShape::GetMaxSizeRelativ(const uint8_t&) const
    {
        return maxSizeRelativ;
    }
    const bool& GUIShape::GetRotateMod360(const uint8_t&) const
    {
        return rotateMod360;
    }

    void GUIShape::SetRelativ(const QUAD<float>& value)
    {
        relativ = value;
        // A new relativ is reported as layout input here, in blend, in Move and in Resize, beside
        // the changed flag. Further code that writes relativ needs the same call; a new absolut
        // alone does not make it in SetAbsolut or Move.
        touchLayoutInput();
        changed = true;
    }
    void GUIShape::SetAbsolut(const QUAD<float>& value)
    {
        absolut = value;
        changed = true;
    }
    void GUIShape::SetRotation(const float& value)
    {
        rotation = value;
        changed = true;
    }
    void GUIShape::SetRotCenter(const cml::vector2f& value)
    {
        rotCenter = value;
        changed = true;
    }
    void GUIShape::SetMoveRelativ(const bool& value)
    {
        // ComputeQuad does not read this flag, it only tells Move which quad to edit, so the
        // resulting corners stay the same and changed is left alone.
        moveRelativ = value;
    }
    void GUIShape::SetSizeRelativ(const bool& value)
    {
        // As with moveRelativ, this picks the quad that Resize edits and has no effect on the
        // computed corners.
        sizeRelativ = value;
    }
    void GUIShape::SetVerhParam(const cml::vector2f& value)
    {
        verhParam = value;
        changed = true;
    }
    void GUIShape::SetVerhParamUseMin(const bool& value)
    {
        verhParamUseMin = value;
    }
    void GUIShape::SetVerhParamCenter(const cml::vector2f& value)
    {
        verhParamCenter = value;
        changed = true;
    }
    void GUIShape::SetMinSizeRelativ(const cml::vector2f& value)
    {
        minSizeRelativ = value;
    }
    void GUIShape::SetMaxSizeRelativ(const cml::vector2f& value)
    {
        maxSizeRelativ = value;
    }
    void GUIShape::SetRotateMod360(const bool& value)
    {
        rotateMod360 = value;
    }

    // Writes the final corners to out and returns that same reference. The shape itself is not
    // altered: the aspect step works on the local copies rel and abs, so the stored quads keep the
    // values that were set.
    QUAD<float>& GUIShape::ComputeQuad(QUAD<float>& out, const QUAD<float>& parent) const
    {
        QUAD<float> rel = relativ;
        QUAD<float> abs = absolut;

        // Every length divided by below must be above zero: a step that would divide by zero is
        // skipped, so that no corner becomes NaN (a default shape lies collapsed on P0).
        const float parentW = distance(parent.P0, parent.P1);
        const float parentH = distance(parent.P3, parent.P0);
        // verhParam[0] is a wanted width divided by height and verhParam[1] a wanted height
        // divided by width; 0 switches that side off. With both off the step is skipped and the
        // quad may have any proportions.
        if ((verhParam[0] > 0.0f || verhParam[1] > 0.0f) && !parent.IsCollapsed() && parentW > 0.0f && parentH > 0.0f)
        {
            // The parent is replaced by an upright rectangle with its side lengths, so the ratio
            // is measured in real lengths and not in fractions, and the parent's own turn stays
            // out of it. absolut therefore counts along the parent's edges in this branch.
            const QUAD<float> frame(cml::vector2f(0.0f, 0.0f), cml::vector2f(parentW, 0.0f),
                                    cml::vector2f(parentW, parentH), cml::vector2f(0.0f, parentH));
            const QUAD<float> l = frame.GetSubQuad(relativ) + absolut;
            const float w = distance(l.P0, l.P1);
            const float h = distance(l.P1, l.P2);
            // h is the length of the P1 to P2 side, down that of the opposite side. The latter is
            // needed to make e2 a unit vector, so it has to be above zero too.
            const float down = distance(l.P0, l.P3);
            if (w > 0.0f && h > 0.0f && down > 0.0f)
            {
                const cml::vector2f e1 = (l.P1 - l.P0) / w;
                const cml::vector2f e2 = (l.P3 - l.P0) / down;
                const cml::vector2f centre = l.GetPoint(verhParamCenter);
                bool adjustW = verhParam[0] != 0.0f;
                bool adjustH = verhParam[1] != 0.0f;
                if (adjustW && adjustH)
                {
                    // With both ratios set, the flags decide which side gives way. For verhParam
                    // (2, 0.5) and a box of 300 by 100, wider is true and taller false. Without
                    // verhParamUseMin the height is raised to 0.5 * 300, giving 300 by 150; with
                    // it the width is cut to 2 * 100, giving 200 by 100.
                    const bool wider = w / h > verhParam[0];
                    const bool taller = h / w > verhParam[1];
                    adjustH = verhParamUseMin ? !wider : wider;
                    adjustW = verhParamUseMin ? !taller : taller;
                }
                // Both new lengths are derived from the old w and h, never from each other, so the
                // order of these two lines does not matter.
                const float newW = adjustW ? verhParam[0] * h : w;
                const float newH = adjustH ? verhParam[1] * w : h;
                // Rebuilds the quad from one corner and two directions. The result is a
                // parallelogram, even if the stored corners described another form.
                QUAD<float> n(l.P0, l.P0 + e1 * newW, l.P0 + e1 * newW + e2 * newH, l.P0 + e2 * newH);
                // Growing from P0 would shift the box, so it is moved back until the point at
                // verhParamCenter lies where it was. With (0.5, 0.5), a box cut from 300 to 200
                // wide loses 50 on each side.
                offset(n, centre - n.GetPoint(verhParamCenter));
                // Back to fractions of the parent, the form GetSubQuad expects below, where the
                // parent's real position and turn come in again.
                for (cml::vector2f* corner : {&n.P0, &n.P1, &n.P2, &n.P3})
                    *corner = cml::vector2f((*corner)[0] / parentW, (*corner)[1] / parentH);
                rel = n;
                // absolut is already contained in n; adding it once more below would move the quad
                // twice.
                abs = QUAD<float>(cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f), cml::vector2f(0.0f, 0.0f),
                                  cml::vector2f(0.0f, 0.0f));
            }
        }

        out = parent.GetSubQuad(rel) + abs;

        const bool limited = minSizeRelativ[0] > 0.0f || minSizeRelativ[1] > 0.0f || maxSizeRelativ[0] < kNoMaximum ||
                             maxSizeRelativ[1] < kNoMaximum;
        // The parent's inverse mapping needs a parent with area.
        if (limited && parentW > 0.0f && parentH > 0.0f)
        {
            // The limits are fractions of the parent, so the quad is measured in the parent's (u,
            // v) space. This happens before the rotation, so a turning element does not change
            // size as its bounding box grows and shrinks.
            const RECTANGLE<float> r = uvBounds(parent, out);
            const float rw = r.GetWidth();
            const float rh = r.GetHeight();
            // The factors stay 1 where no limit applies or the extent is zero, as a quad without
            // width cannot be scaled up to a minimum. A width of 0.25 with a minimum of 0.5 gives
            // a factor of 2.
            cml::vector2f s(1.0f, 1.0f);
            if (rw > 0.0f)
            {
                if (minSizeRelativ[0] > rw)
                    s[0] = minSizeRelativ[0] / rw;
                // Tested after the minimum and against the unscaled width, so where both
                // conditions hold the maximum overwrites the factor.
                if (rw > maxSizeRelativ[0])
                    s[0] = maxSizeRelativ[0] / rw;
            }
            if (rh > 0.0f)
            {
                if (minSizeRelativ[1] > rh)
                    s[1] = minSizeRelativ[1] / rh;
                if (rh > maxSizeRelativ[1])
                    s[1] = maxSizeRelativ[1] / rh;
            }
            // The factors are pure ratios, so they can be measured in (u, v) and applied to the
            // bounding rectangle of the quad as it stands in the parent's coordinates.
            RECTANGLE<float> b = out.GetBoundingRect();
            b.SetWidth(b.GetWidth() * s[0]);
            b.SetHeight(b.GetHeight() * s[1]);
            out.FitToRect(b);
        }

        if (rotation != 0.0f)
        {
            // The pivot is taken from the finished quad, after ratio and limits, so rotCenter
            // stays a fraction of the size that is shown.
            const cml::vector2f pivot = out.GetPoint(rotCenter);
            out.Transform(nullptr, &pivot, rotation * kRadiansPerDegree, nullptr);
        }
        return out;
    }

    // Mixes the values as the getters give them, so inherited values of a goal are resolved at
    // this moment, and takes over a name as well.
    void GUIShape::Blend(const GUIShape& from, const GUIShape& to, const float& t)
    {
        blend(from, to, t, false, false);
    }

    // Mixes the raw fields without following inheritance. With keepName this shape's own name
    // stays.
    void GUIShape::BlendStored(const GUIShape& from, const GUIShape& to, const float& t, const bool& keepName)
    {
        blend(from, to, t, true, keepName);
    }

    // Reads one value either straight from the field or through its getter. Lookups through the
    // getter begin at depth 0.
    template <typename T>
    const T& GUIShape::read(const GUIShape& shape, const bool& stored, T GUIShape::*value,
                            const T& (GUIShape::*getter)(const uint8_t&) const)
    {
        const uint8_t depth = 0;
        return stored ? shape.*value : (shape.*getter)(depth);
    }

    void GUIShape::blend(const GUIShape& from, const GUIShape& to, const float& t, const bool& stored,
                         const bool& keepName)
    {
        // Everything is read before anything is written: from or to may be this shape.
        const QUAD<float> newRelativ = guiShapeMix(read(from, stored, &GUIShape::relativ, &GUIShape::GetRelativ),
                                                   read(to, stored, &GUIShape::relativ, &GUIShape::GetRelativ), t);
        const QUAD<float> newAbsolut = guiShapeMix(read(from, stored, &GUIShape::absolut, &GUIShape::GetAbsolut),
                                                   read(to, stored, &GUIShape::absolut, &GUIShape::GetAbsolut), t);
        const cml::vector2f newRotCenter =
            read(from, stored, &GUIShape::rotCenter, &GUIShape::GetRotCenter) * (1.0f - t) +
            read(to, stored, &GUIShape::rotCenter, &GUIShape::GetRotCenter) * t;
        // Flags and ratio settings cannot be mixed sensibly and switch over at the middle. At
        // exactly 0.5 they come from to, while the name below still comes from from.
        const GUIShape& switched = t < 0.5f ? from : to;
        const bool newMoveRelativ = read(switched, stored, &GUIShape::moveRelativ, &GUIShape::GetMoveRelativ);
        const bool newSizeRelativ = read(switched, stored, &GUIShape::sizeRelativ, &GUIShape::GetSizeRelativ);
        const cml::vector2f newVerhParam = read(switched, stored, &GUIShape::verhParam, &GUIShape::GetVerhParam);
        const bool newVerhParamUseMin =
            read(switched, stored, &GUIShape::verhParamUseMin, &GUIShape::GetVerhParamUseMin);
        const cml::vector2f newVerhParamCenter =
            read(switched, stored, &GUIShape::verhParamCenter, &GUIShape::GetVerhParamCenter);
        const bool toMod360 = read(to, stored, &GUIShape::rotateMod360, &GUIShape::GetRotateMod360);
        // On the way one side asking for it is enough to wrap the angles, but at t of 1 the flag
        // has to be that of to, so that the finished blend carries its setting.
        const bool newMod360 =
            t == 1.0f ? toMod360
                      : (read(from, stored, &GUIShape::rotateMod360, &GUIShape::GetRotateMod360) || toMod360);
        float a = read(from, stored, &GUIShape::rotation, &GUIShape::GetRotation);
        float b = read(to, stored, &GUIShape::rotation, &GUIShape::GetRotation);
        float target = b;
        // Moves the target by a whole turn where that way is shorter. From 350 to 10 the distances
        // are 340 direct, 20 up and 710 down, so the target becomes 370 and the middle of the
        // blend is 360 instead of 180.
        if (newMod360)
        {
            a = wrapDegrees(a);
            b = wrapDegrees(b);
            const float direct = std::fabs(b - a);
            const float up = std::fabs(b + 360.0f - a);
            const float down = std::fabs(b - 360.0f - a);
            if (direct < up && direct < down)
                target = b;
            else if (up < direct && up < down)
                target = b + 360.0f;
            else
                target = b - 360.0f;
        }
        // The result may lie outside [0, 360], such as 370 at the end of the example above. That
        // draws the same as 10, and the next blend with wrapping brings it back into range.
        // Without wrapping, 0 to 720 really makes two turns.
        const float newRotation = a + (target - a) * t;
        const cml::vector2f newMin =
            read(from, stored, &GUIShape::minSizeRelativ, &GUIShape::GetMinSizeRelativ) * (1.0f - t) +
            read(to, stored, &GUIShape::minSizeRelativ, &GUIShape::GetMinSizeRelativ) * t;
        // An unset maximum is the largest float, so a mix of unset and 0.5 stays far above
        // kNoMaximum until t reaches 1. A limit thus sets in at the end of the blend and does not
        // close in gradually.
        const cml::vector2f newMax =
            read(from, stored, &GUIShape::maxSizeRelativ, &GUIShape::GetMaxSizeRelativ) * (1.0f - t) +
            read(to, stored, &GUIShape::maxSizeRelativ, &GUIShape::GetMaxSizeRelativ) * t;
        // Names are left alone by the writes below: a reference does, and spares a copy a frame.
        const std::wstring* const newName = keepName ? nullptr : &(t > 0.5f ? to : from).GetName();

        // Written directly and not through the setters, which in a goal would turn the inheritance
        // mode of each value to ORG.
        relativ = newRelativ;
        touchLayoutInput();
        absolut = newAbsolut;
        rotCenter = newRotCenter;
        moveRelativ = newMoveRelativ;
        sizeRelativ = newSizeRelativ;
        verhParam = newVerhParam;
        verhParamUseMin = newVerhParamUseMin;
        verhParamCenter = newVerhParamCenter;
        rotateMod360 = newMod360;
        rotation = newRotation;
        minSizeRelativ = newMin;
        maxSizeRelativ = newMax;
        // A blend along a path keeps its end's name for many frames.
        if (newName && GetName() != *newName)
            SetName(*newName);
        // With one shape as both ends, changed keeps the value it had, so a caller that copies a
        // shape this way cannot rely on the flag.
        if (&from != &to)
            changed = true;
    }

    // delta is in the parent's coordinates, the same as absolut, which takes it as it is. relativ
    // needs it converted to fractions of the parent, and only that case alters the layout input.
    void GUIShape::Move(const QUAD<float>& parent, const cml::vector2f& delta)
    {
        if (moveRelativ)
        {
            offset(relativ, relativeDelta(parent, delta));
            touchLayoutInput();
        }
        else
            offset(absolut, delta);
        changed = true;
    }

    // Handles 0 to 3 are the corners P0 to P3; 4 to 7 are the edges P0-P1, P1-P2, P2-P3 and P3-P0.
    // Any other handle moves no corner, though changed is set all the same.
    void GUIShape::Resize(const QUAD<float>& parent, const cml::vector2f& delta, const uint32_t& handle,
                          const bool& keepRect)
    {
        QUAD<float>& target = sizeRelativ ? relativ : absolut;
        touchLayoutInput();
        const cml::vector2f d = sizeRelativ ? relativeDelta(parent, delta) : delta;
        const cml::vector2f dx(d[0], 0.0f);
        const cml::vector2f dy(0.0f, d[1]);
        changed = true;
        // Free form: just the grabbed corner, or both ends of the grabbed edge, follow the full
        // delta, so a rectangle may become any quad.
        if (!keepRect)
        {
            switch (handle)
            {
            case 0:
                target.P0 += d;
                break;
            case 1:
                target.P1 += d;
                break;
            case 2:
                target.P2 += d;
                break;
            case 3:
                target.P3 += d;
                break;
            case 4:
                target.P0 += d;
                target.P1 += d;
                break;
            case 5:
                target.P1 += d;
                target.P2 += d;
                break;
            case 6:
                target.P2 += d;
                target.P3 += d;
                break;
            case 7:
                target.P3 += d;
                target.P0 += d;
                break;
            default:
                break;
            }
            return;
        }
        // Keeps an upright rectangle upright: each neighbour takes over the one component it
        // shares with the grabbed corner. Handle 0 with d = (2, 3) on a square from (0, 0) to (10,
        // 10) puts P0 at (2, 3), P1 at (10, 3) and P3 at (2, 10), and P2 stays.
        switch (handle)
        {
        case 0:
            target.P0 += d;
            target.P1 += dy;
            target.P3 += dx;
            break;
        case 1:
            target.P1 += d;
            target.P0 += dy;
            target.P2 += dx;
            break;
        case 2:
            target.P2 += d;
            target.P1 += dx;
            target.P3 += dy;
            break;
        case 3:
            target.P3 += d;
            target.P2 += dy;
            target.P0 += dx;
            break;
        // An edge moves only across its own direction here; the other part of the delta is
        // dropped.
        case 4:
            target.P0 += dy;
            target.P1 += dy;
            break;
        case 5:
            target.P1 += dx;
            target.P2 += dx;
            break;
        case 6:
            target.P2 += dy;
            target.P3 += dy;
            break;
        case 7:
            target.P3 += dx;
            target.P0 += dx;
            break;
        default:
            break;
        }
    }

    // ---- goal ----

    namespace
    {
        // Tells the generic ResolveInherited where shapes come from: the window's current state,
        // an entry of its history, or a goal found by name. It is passed as a template argument,
        // so the function names and signatures must match what that template calls.
        struct ShapeSources
        {
            static const GUIShape& Current(const IGUIElementOwner& window) { return window.GetCurrentState().shape; }
            static const GUIShape& InHistory(const IGUIElementOwner& window, const int32_t& offset)
            {
                return window.GetShapeInHistory(offset);
            }
            static const GUIShape* Named(const IGUIElementOwner& window, const std::wstring& name)
            {
                return window.FindShapeGoal(name);
            }
        };
    }

    // The owner is handed to the lookup each time a value is read, so it has to stay valid for as
    // long as the getters are in use.
    GUIShapeGoal::GUIShapeGoal(const XML::Node& node, IGUIElementOwner* owner) : owner(owner)
    {
        Load(node);
    }

    // Common path of the getters below. It pairs the goal's own field with the spec stored for
    // that value; the getter goes along so that the same value can be read from another shape.
    // depth is passed on so that nested lookups can be counted.
    template <typename T>
    const T& GUIShapeGoal::resolve(const Value& value, const uint8_t& depth, const T& own,
                                   const T& (GUIShape::*getter)(const uint8_t&) const) const
    {
        return ResolveInherited<ShapeSources>(owner, specs[value], depth, own, *this, getter);
    }

    const QUAD<float>& GUIShapeGoal::GetRelativ(const uint8_t& depth) const
    {
        return resolve(RELATIV, depth, relativ, &GUIShape::GetRelativ);
    }
    const QUAD<float>& GUIShapeGoal::GetAbsolut(const uint8_t& depth) const
    {
        return resolve(ABSOLUT, depth, absolut, &GUIShape::GetAbsolut);
    }
    const float& GUIShapeGoal::GetRotation(const uint8_t& depth) const
    {
        return resolve(ROTATION, depth, rotation, &GUIShape::GetRotation);
    }
    const cml::vector2f& GUIShapeGoal::GetRotCenter(const uint8_t& depth) const
    {
        return resolve(ROTCENTER, depth, rotCenter, &GUIShape::GetRotCenter);
    }
    const bool& GUIShapeGoal::GetMoveRelativ(const uint8_t& depth) const
    {
        return resolve(MOVE_RELATIV, depth, moveRelativ, &GUIShape::GetMoveRelativ);
    }
    const bool& GUIShapeGoal::GetSizeRelativ(const uint8_t& depth) const
    {
        return resolve(SIZE_RELATIV, depth, sizeRelativ, &GUIShape::GetSizeRelativ);
    }
    const cml::vector2f& GUIShapeGoal::GetVerhParam(const uint8_t& depth) const
    {
        return resolve(VERH_PARAM, depth, verhParam, &GUIShape::GetVerhParam);
    }
    const bool& GUIShapeGoal::GetVerhParamUseMin(const uint8_t& depth) const
    {
        return resolve(VERH_PARAM_USE_MIN, depth, verhParamUseMin, &GUIShape::GetVerhParamUseMin);
    }
    const cml::vector2f& GUIShapeGoal::GetVerhParamCenter(const uint8_t& depth) const
    {
        return resolve(VERH_PARAM_CENTER, depth, verhParamCenter, &GUIShape::GetVerhParamCenter);
    }
    const cml::vector2f& GUIShapeGoal::GetMinSizeRelativ(const uint8_t& depth) const
    {
        return resolve(MIN_SIZE_RELATIV, depth, minSizeRelativ, &GUIShape::GetMinSizeRelativ);
    }
    const cml::vector2f& GUIShapeGoal::GetMaxSizeRelativ(const uint8_t& depth) const
    {
        return resolve(MAX_SIZE_RELATIV, depth, maxSizeRelativ, &GUIShape::GetMaxSizeRelativ);
    }
    const bool& GUIShapeGoal::GetRotateMod360(const uint8_t& depth) const
    {
        return resolve(ROTATE_MOD_360, depth, rotateMod360, &GUIShape::GetRotateMod360);
    }

    // Setting a value makes it the goal's own: without the switch to ORG the getter would go on
    // following the inheritance and the new value would not show. The other setters here do the
    // same for their values.
    void GUIShapeGoal::SetRelativ(const QUAD<float>& value)
    {
        specs[RELATIV].mode = GUIInheritMode::ORG;
        GUIShape::SetRelativ(value);
    }
    void GUIShapeGoal::SetAbsolut(const QUAD<float>& value)
    {
        specs[ABSOLUT].mode = GUIInheritMode::ORG;
        GUIShape::SetAbsolut(value);
    }
    void GUIShapeGoal::SetRotation(const float& value)
    {
        specs[ROTATION].mode = GUIInheritMode::ORG;
        GUIShape::SetRotation(value);
    }
    void GUIShapeGoal::SetRotCenter(const cml::vector2f& value)
    {
        specs[ROTCENTER].mode = GUIInheritMode::ORG;
        GUIShape::SetRotCenter(value);
    }
    void GUIShapeGoal::SetMoveRelativ(const bool& value)
    {
        specs[MOVE_RELATIV].mode = GUIInheritMode::ORG;
        GUIShape::SetMoveRelativ(value);
    }
    void GUIShapeGoal::SetSizeRelativ(const bool& value)
    {
        specs[SIZE_RELATIV].mode = GUIInheritMode::ORG;
        GUIShape::SetSizeRelativ(value);
    }
    void GUIShapeGoal::SetVerhParam(const cml::vector2f& value)
    {
        specs[VERH_PARAM].mode = GUIInheritMode::ORG;
        GUIShape::SetVerhParam(value);
    }
    void GUIShapeGoal::SetVerhParamUseMin(const bool& value)
    {
        specs[VERH_PARAM_USE_MIN].mode = GUIInheritMode::ORG;
        GUIShape::SetVerhParamUseMin(value);
    }
    void GUIShapeGoal::SetVerhParamCenter(const cml::vector2f& value)
    {
        specs[VERH_PARAM_CENTER].mode = GUIInheritMode::ORG;
        GUIShape::SetVerhParamCenter(value);
    }
    void GUIShapeGoal::SetMinSizeRelativ(const cml::vector2f& value)
    {
        specs[MIN_SIZE_RELATIV].mode = GUIInheritMode::ORG;
        GUIShape::SetMinSizeRelativ(value);
    }
    void GUIShapeGoal::SetMaxSizeRelativ(const cml::vector2f& value)
    {
        specs[MAX_SIZE_RELATIV].mode = GUIInheritMode::ORG;
        GUIShape::SetMaxSizeRelativ(value);
    }
    void GUIShapeGoal::SetRotateMod360(const bool& value)
    {
        specs[ROTATE_MOD_360].mode = GUIInheritMode::ORG;
        GUIShape::SetRotateMod360(value);
    }

    // True when each spec is in its own mode, so that the getters need no other shape to answer.
    bool GUIShapeGoal::ResolvesAlone() const
    {
        return AllOwn(specs);
    }

    // The order decides which source wins: first DEFAULT_INHERT for all values, then the values
    // given in the node, which become own, and last the separate inherit elements. A value with
    // none of these keeps the mode it had.
    void GUIShapeGoal::Load(const XML::Node& node)
    {
        using namespace std::string_view_literals;
        Object::Load(node);
        if (const XML::Node* defaults = node.FindChild(L"DEFAULT_INHERT"sv))
            for (GUIInheritSpec& spec : specs)
                spec.Load(*defaults);

        // A value given in the goal is its own, whatever DEFAULT_INHERT says.
        const auto own = [this](const Value& value) { specs[value].mode = GUIInheritMode::ORG; };
        // Most goals carry their name alone: the keys they lack are answered without a search.
        const XML::AttributeNames names(node);
        // MayHave can rule a key out but not confirm it, so the node is still asked, and only a
        // successful read lets the caller mark the value as own.
        const auto read = [&names, &node](auto& target, std::wstring_view key) {
            return names.MayHave(key) && node.GetAttributeValue(target, key);
        };
        const auto find = [&names, &node](std::wstring_view key) {
            return names.MayHave(key) ? node.GetAttribute(key) : nullptr;
        };
        if (const XML::Node* quad = node.FindChild(L"RELATIV"sv))
        {
            relativ.Load(*quad);
            // The quad is loaded straight into the field, past SetRelativ, so the layout input has
            // to be reported here.
            DockLayoutInputs::Touch();
            own(RELATIV);
        }
        if (const XML::Node* quad = node.FindChild(L"ABSOLUT"sv))
        {
            absolut.Load(*quad);
            own(ABSOLUT);
        }
        if (read(rotation, L"ROTATION"sv))
            own(ROTATION);
        // Same unit and same field as ROTATION. If several of the three angle keys are present,
        // the last one read wins, which is ROTATION_RAD.
        if (read(rotation, L"ROTATION_DEG"sv))
            own(ROTATION);
        float radians = 0.0f;
        if (read(radians, L"ROTATION_RAD"sv))
        {
            rotation = radians / kRadiansPerDegree;
            own(ROTATION);
        }
        if (const XML::Attribute* attribute = find(L"ROTCENTER"sv))
        {
            rotCenter = readFloat2(*attribute, false);
            own(ROTCENTER);
        }
        if (read(rotateMod360, L"ROTATE_MOD_360"sv))
            own(ROTATE_MOD_360);
        if (read(moveRelativ, L"MOVE_RELATIV"sv))
            own(MOVE_RELATIV);
        if (read(sizeRelativ, L"SIZE_RELATIV"sv))
            own(SIZE_RELATIV);
        if (const XML::Attribute* attribute = find(L"VERH_PARAM"sv))
        {
            // One or two numbers give a ratio and its inverse: "4 3" becomes (1.333, 0.75), and
            // "2" becomes (1, 1), a square. "0" gives (0, 0), which turns the ratio off. An empty
            // list leaves verhParam as it is.
            const std::vector<float> n = readFloats(*attribute);
            if (n.size() == 1 || n.size() == 2)
            {
                const float w = n[0];
                const float h = n.size() == 2 ? n[1] : n[0];
                verhParam = cml::vector2f(h > 0.0f ? w / h : 0.0f, w > 0.0f ? h / w : 0.0f);
            }
            else if (n.size() >= 3)
            {
                // From three numbers on the two sides are independent pairs: "16 9 3 4" gives
                // (1.778, 0.75). A missing fourth number is taken as equal to the third, so the
                // second ratio is 1.
                const float d = n.size() >= 4 ? n[3] : n[2];
                verhParam = cml::vector2f(n[1] > 0.0f ? n[0] / n[1] : 0.0f, d > 0.0f ? n[2] / d : 0.0f);
            }
            own(VERH_PARAM);
        }
        if (const XML::Attribute* attribute = find(L"VERH_PARAM_X"sv))
        {
            const std::vector<float> n = readFloats(*attribute);
            // Read after VERH_PARAM, so it replaces that one side. "16 9" gives 1.778; an empty
            // list gives 0 and turns the side off.
            verhParam[0] = n.empty() ? 0.0f : ratio(n, 0);
            // Both sides share one spec, so giving one of them makes the other the goal's own as
            // well, with whatever value the field holds.
            own(VERH_PARAM);
        }
        if (const XML::Attribute* attribute = find(L"VERH_PARAM_Y"sv))
        {
            const std::vector<float> n = readFloats(*attribute);
            // This side is height divided by width, so the numbers stand the other way round: "9
            // 16" gives 0.5625.
            verhParam[1] = n.empty() ? 0.0f : ratio(n, 0);
            own(VERH_PARAM);
        }
        if (const XML::Attribute* attribute = find(L"VERH_PARAM_CENTER"sv))
        {
            verhParamCenter = readFloat2(*attribute, false);
            own(VERH_PARAM_CENTER);
        }
        if (read(verhParamUseMin, L"VERH_PARAM_USE_MIN"sv))
            own(VERH_PARAM_USE_MIN);
        // Stored files rely on a single number setting the height to 0.
        if (const XML::Attribute* attribute = find(L"MIN_SIZE_RELATIV"sv))
        {
            minSizeRelativ = readFloat2(*attribute, true);
            own(MIN_SIZE_RELATIV);
        }
        if (const XML::Attribute* attribute = find(L"MAX_SIZE_RELATIV"sv))
        {
            maxSizeRelativ = readFloat2(*attribute, true);
            own(MAX_SIZE_RELATIV);
        }

        // Maps element names to values. The names for the size limits are shorter than the
        // matching attribute keys, so they cannot be built by adding a suffix. A new inheritable
        // value needs an entry here to have its own inherit element.
        static constexpr std::pair<std::wstring_view, Value> inheritElements[] = {
            {L"RELATIV_INHERT"sv, RELATIV},
            {L"ABSOLUT_INHERT"sv, ABSOLUT},
            {L"ROTATION_INHERT"sv, ROTATION},
            {L"ROTCENTER_INHERT"sv, ROTCENTER},
            {L"MOVE_RELATIV_INHERT"sv, MOVE_RELATIV},
            {L"SIZE_RELATIV_INHERT"sv, SIZE_RELATIV},
            {L"VERH_PARAM_INHERT"sv, VERH_PARAM},
            {L"VERH_PARAM_CENTER_INHERT"sv, VERH_PARAM_CENTER},
            {L"VERH_PARAM_USE_MIN_INHERT"sv, VERH_PARAM_USE_MIN},
            {L"MIN_SIZE_REL_INHERT"sv, MIN_SIZE_RELATIV},
            {L"MAX_SIZE_REL_INHERT"sv, MAX_SIZE_RELATIV},
            {L"ROTATE_MOD_360_INHERT"sv, ROTATE_MOD_360},
        };
        // Runs last, so an inherit element has the final say over the mode, even for a value that
        // was given in the node and marked as own above.
        for (const auto& [name, value] : inheritElements)
            if (const XML::Node* element = node.FindChild(name))
                specs[value].Load(*element);
    }
}
