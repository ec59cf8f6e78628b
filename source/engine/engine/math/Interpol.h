#pragma once

#include <algorithm>
#include <vector>

#include "engine/engine/core/Object.h"
#include "engine/engine/math/CurveMath.h"
#include "engine/engine/math/Vector.h"

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    namespace InterpolDetail
    {
        // One float for N = 1, a fixed vector otherwise.
        template <int N, typename F>
        struct DataOf
        {
            using type = cml::vector<F, cml::fixed<N>>;
        };

        template <typename F>
        struct DataOf<1, F>
        {
            using type = F;
        };
    }

    // A key-framed curve over values of N floats. The parameter is a distance measured along
    // the curve from its first key; it is clamped to the curve's length, or wrapped around it
    // for a closed curve. Between two keys the value is held, blended linearly or by a
    // Catmull-Rom spline, as the key at the start of the segment says.
    template <int N, typename F = float>
    class Interpol : public NamedObject
    {
    public:
        using Data = typename InterpolDetail::DataOf<N, F>::type;
        struct ControlPoint;
        // Evaluates the segment that starts at the key the parameter's whole part names.
        using Function = ControlPoint (*)(F u, const Interpol& curve);

        struct ControlPoint
        {
            ControlPoint() = default;
            // A key made in code is linear.
            ControlPoint(const Data& data, const F& position) : data(data), position(position) {}

            Data data{};
            F position = F(0);
            Function interpolate = &Interpol::InterpolLinear;
        };

        Interpol() = default;
        explicit Interpol(const XML::Node& node);
        // A new named object with its own id as its name; the curve and its switches are copied.
        Interpol(const Interpol& other);
        Interpol& operator=(const Interpol& other);
        ~Interpol() override = default;

        Interpol* Clone() const override { return new Interpol(*this); }
        using NamedObject::Save;
        void Load(const XML::Node& node) override;

        // Rebuilds the virtual keys on both sides and the length; call it after changing the
        // keys in code.
        void Recompute();

        // The data and position at a distance along the curve, and the function of its segment.
        // An empty curve gives a linear point with zero data. Inline, since most values are asked
        // of open curves between linear keys, many times a frame: such a segment is found in the
        // table Recompute made and blended here, the rest goes the general way.
        ControlPoint GetValue(const F& t) const
        {
            const size_t n = controlPoints.size();
            if (loop || n < 2 || segments.size() + 1 != n)
                return valueAt(GetSegmentParameter(t));
            const F distance = std::clamp(t, F(0), length);
            for (size_t k = 0; k + 1 < n; ++k)
            {
                const Segment& segment = segments[k];
                if (distance <= segment.end)
                {
                    const F u = F(k) + (segment.length == F(0) ? F(0) : (distance - segment.start) / segment.length);
                    // Rounding can carry u onto the next key, whose segment may blend otherwise.
                    if (segment.linear && u < F(k + 1))
                        return LinearBetween(controlPoints[k], &controlPoints[k + 1], u - F(k));
                    return valueAt(u);
                }
            }
            return valueAt(F(n - 1));
        }
        // Index of the segment's first key plus the fraction within the segment.
        F GetSegmentParameter(const F& t) const;
        F LengthToParameter(const F& t) const { return GetSegmentParameter(t); }
        // A key of the extended sequence (virtual keys at negative indices and past the end);
        // null for a curve without keys.
        const ControlPoint* GetPoint(int i) const;
        const ControlPoint* GetControlPoint(int i) const { return GetPoint(i); }

        static ControlPoint InterpolStep(F u, const Interpol& curve);
        static ControlPoint InterpolLinear(F u, const Interpol& curve);
        static ControlPoint InterpolCatmull(F u, const Interpol& curve);

        std::vector<ControlPoint> controlPoints;
        std::vector<ControlPoint> pointsBefore;
        std::vector<ControlPoint> pointsAfter;
        F length = F(0);
        bool loop = false;
        bool calcLengthByPosition = true;

    private:
        // The value at the segment parameter u (GetSegmentParameter's).
        ControlPoint valueAt(F u) const;
        // Segment k runs from key k - 1 to key k, the closing one (k = count) back to key 0.
        F SegmentLength(int k) const;
        // a blended towards b (a itself without b) by the fraction s.
        static ControlPoint LinearBetween(const ControlPoint& a, const ControlPoint* b, F s)
        {
            ControlPoint result = a;
            if (!b)
                return result;
            result.data = (F(1) - s) * a.data + s * b->data;
            result.position = (F(1) - s) * a.position + s * b->position;
            return result;
        }

        // Segment k + 1 (from key k) as Recompute found it: a value is asked far more often than
        // the keys change, a length by data takes a root, and a sum of the lengths before a key
        // would make every lookup wait on the additions.
        struct Segment
        {
            // The distances along the curve where it starts and ends.
            F start;
            F end;
            F length;
            // Its first key blends linearly.
            bool linear;
        };
        std::vector<Segment> segments;
    };

    extern template class Interpol<1, float>;
    extern template class Interpol<2, float>;
    extern template class Interpol<4, float>;

    using InterpolControlPoint = Interpol<1, float>::ControlPoint;
}
