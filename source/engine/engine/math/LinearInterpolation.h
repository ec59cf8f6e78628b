#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/engine/math/ColorRGBA.h"
#include "engine/engine/math/Quad.h"
#include "engine/engine/math/Rectangle.h"
#include "engine/engine/core/Signals.h"
#include "engine/engine/math/Vector.h"

namespace Engine
{
    // How the animated value types blend between two values and how far a value lies between
    // two others. Vectors, colours, quads and rectangles blend component by component.
    namespace InterpolationDetail
    {
        inline float Clamp01(float t)
        {
            return std::clamp(t, 0.0f, 1.0f);
        }

        inline float Blend(const float& from, const float& to, float s)
        {
            return from + (to - from) * s;
        }

        template <int N>
        cml::vector<float, cml::fixed<N>> Blend(const cml::vector<float, cml::fixed<N>>& from,
                                                const cml::vector<float, cml::fixed<N>>& to, float s)
        {
            return from + (to - from) * s;
        }

        inline ColorRGBA Blend(const ColorRGBA& from, const ColorRGBA& to, float s)
        {
            return ColorRGBA::Lerp(from, to, s);
        }

        inline QUAD<float> Blend(const QUAD<float>& from, const QUAD<float>& to, float s)
        {
            return from + (to - from) * s;
        }

        inline RECTANGLE<float> Blend(const RECTANGLE<float>& from, const RECTANGLE<float>& to, float s)
        {
            RECTANGLE<float> result;
            result.left = Blend(from.left, to.left, s);
            result.right = Blend(from.right, to.right, s);
            result.top = Blend(from.top, to.top, s);
            result.bottom = Blend(from.bottom, to.bottom, s);
            return result;
        }

        template <int N>
        std::array<float, N> Flatten(const cml::vector<float, cml::fixed<N>>& v)
        {
            std::array<float, N> out{};
            for (int i = 0; i < N; ++i)
                out[i] = v[i];
            return out;
        }

        inline std::array<float, 4> Flatten(const ColorRGBA& c)
        {
            return {c.r, c.g, c.b, c.a};
        }

        inline std::array<float, 8> Flatten(const QUAD<float>& q)
        {
            return {q.P0[0], q.P0[1], q.P1[0], q.P1[1], q.P2[0], q.P2[1], q.P3[0], q.P3[1]};
        }

        inline std::array<float, 4> Flatten(const RECTANGLE<float>& r)
        {
            return {r.left, r.right, r.top, r.bottom};
        }

        // (value - from) / (to - from). An empty range has no direction: the value counts as
        // standing at the start, as a change that begins at the current value does.
        inline float Fraction(const float& from, const float& to, const float& value)
        {
            const float range = to - from;
            return range == 0.0f ? 0.0f : (value - from) / range;
        }

        // Several components: the value is projected onto the line from from to to, which
        // gives the plain quotient for values on that line.
        template <typename T>
        float Fraction(const T& from, const T& to, const T& value)
        {
            const auto a = Flatten(from);
            const auto b = Flatten(to);
            const auto v = Flatten(value);
            float along = 0.0f;
            float squared = 0.0f;
            for (size_t i = 0; i < a.size(); ++i)
            {
                const float d = b[i] - a[i];
                along += (v[i] - a[i]) * d;
                squared += d * d;
            }
            return squared == 0.0f ? 0.0f : along / squared;
        }
    }

    // A value of type T animated from a start to an end value. The position t runs from 0 to 1
    // at speed units per unit of elapsed time (negative speeds run back) and is shaped by the
    // exponent; the owner reads value. Reaching an end does not stop it: running stays set.
    template <typename T, typename F = float>
    class LinearInterpolation
    {
    public:
        using Signal = SigSlot::signal1<LinearInterpolation&, SigSlot::multi_threaded_local>;

        // Event flags of Step and Update.
        static constexpr int Changed = 1;
        static constexpr int AtStart = 2;
        static constexpr int AtEnd = 4;

        explicit LinearInterpolation(const T& value = T()) : LinearInterpolation(value, value) {}
        LinearInterpolation(const T& from, const T& to) : from(from), to(to), value(from) {}
        // A copy is connected like the source, as signals copy; assignment takes the values and
        // keeps this interpolation's own listeners.
        LinearInterpolation(const LinearInterpolation& other) = default;
        LinearInterpolation& operator=(const LinearInterpolation& other) = default;
        virtual ~LinearInterpolation() = default;

        virtual int Update(const F& elapsed) { return running ? Step(speed * elapsed) : 0; }
        // Whether this class's Update by elapsed would do nothing: stopped, no step, or standing at
        // the end the step runs to. An owner of many passes a resting one over without the call.
        bool IsResting(const F& elapsed) const
        {
            const F delta = speed * elapsed;
            return !running || delta == F(0) || t == (delta > F(0) ? F(1) : F(0));
        }

        // Moves t by delta within [0, 1]; the event flags, 0 when t stayed where it was.
        int Step(const F& delta)
        {
            if (delta == F(0))
                return 0;
            const F previous = t;
            t = std::max(std::min(t + delta, F(1)), F(0));
            if (t == previous)
                return 0;
            value = ValueAt(t);
            const int flags = EmitArrivals(previous);
            changed.emit(*this);
            return flags | Changed;
        }

        void SetPosition(const F& position)
        {
            const F previous = t;
            // Clamped before shaping: a position outside [0, 1] must not give a value that does
            // not belong to the clamped t (or a NaN for a fractional exponent).
            const F clamped = std::clamp(position, F(0), F(1));
            value = ValueAt(clamped);
            t = position;
            if (t == previous)
                return;
            t = clamped;
            EmitArrivals(previous);
            changed.emit(*this);
        }

        void SetPosition(const T& newFrom, const T& newTo, const F& position)
        {
            from = newFrom;
            to = newTo;
            t = std::clamp(position, F(0), F(1));
            value = ValueAt(t);
            if (position >= F(1))
                reachedEnd.emit(*this);
            if (position <= F(0))
                reachedStart.emit(*this);
            changed.emit(*this);
        }

        // New range and current value; t follows from the value and is not limited. The
        // exponent plays no part.
        void Set(const T& newFrom, const T& newTo, const T& newValue, const bool& notify)
        {
            from = newFrom;
            to = newTo;
            value = newValue;
            t = InterpolationDetail::Fraction(from, to, value);
            if (notify)
                EmitSet();
        }

        // All four stored as given: t is not limited and the value is not recomputed.
        void Set(const T& newFrom, const T& newTo, const T& newValue, const F& newT,
                 const bool& notify) requires(!std::is_same_v<T, F>)
        {
            from = newFrom;
            to = newTo;
            value = newValue;
            t = newT;
            if (notify)
                EmitSet();
        }

        // A new end; t, the value and the listeners are left as they are.
        void SetTo(const T& newTo) { to = newTo; }

        // Starts a new run from where the value stands now.
        void RestartFromValue()
        {
            from = value;
            t = F(0);
        }

        const T& GetValue() const { return value; }
        const F& GetPosition() const { return t; }

        Signal reachedEnd;
        Signal reachedStart;
        Signal changed;
        T from;
        T to;
        T value;
        F t = F(0);
        F exponent = F(1);
        bool running = false;
        F speed = F(1);

    private:
        // What a Set reports: the end it stands at, then the change.
        void EmitSet()
        {
            if (t >= F(1))
                reachedEnd.emit(*this);
            if (t <= F(0))
                reachedStart.emit(*this);
            changed.emit(*this);
        }

        T ValueAt(const F& position) const
        {
            // The plain exponent is the common case and pow is the step's dearest part.
            const F raised = exponent == F(1) ? position : static_cast<F>(std::pow(position, exponent));
            const F shaped = std::clamp(raised, F(0), F(1));
            return InterpolationDetail::Blend(from, to, shaped);
        }

        int EmitArrivals(const F& previous)
        {
            int flags = 0;
            if (t <= F(0) && previous > F(0))
            {
                reachedStart.emit(*this);
                flags |= AtStart;
            }
            if (t >= F(1) && previous < F(1))
            {
                reachedEnd.emit(*this);
                flags |= AtEnd;
            }
            return flags;
        }
    };

    // A chain of values joined by segments of given lengths, walked by a position in
    // [0, total]. The segment interpolation carries the chain's current value.
    template <typename T, typename F = float>
    class LinearMultiInterpolation
    {
    public:
        using Signal = SigSlot::signal1<LinearMultiInterpolation&, SigSlot::multi_threaded_local>;
        using OvershootSignal = SigSlot::signal2<LinearMultiInterpolation&, const F&, SigSlot::multi_threaded_local>;

        LinearMultiInterpolation(const T& from, const T& to, const F& length) : segment(from)
        {
            entries.emplace_back(from, length);
            entries.emplace_back(to, F(0));
            SetPosition(F(0));
            UpdateLength();
        }
        virtual ~LinearMultiInterpolation() = default;

        // Appended, the value ends the chain and the former last entry gets the length;
        // otherwise it starts the chain with a segment of that length.
        void AddPoint(const T& newValue, const F& length, const bool& append)
        {
            if (append)
            {
                entries.emplace_back(newValue, F(0));
                if (entries.size() >= 2)
                    entries[entries.size() - 2].second = length;
            }
            else
            {
                entries.emplace(entries.begin(), newValue, length);
            }
            UpdateLength();
        }

        void SetPosition(const F& newPosition)
        {
            const F previous = position;
            position = std::clamp(newPosition, F(0), total);
            const auto [index, fraction] = FindSegment(position);
            if (index + 1 < entries.size())
            {
                segment.SetPosition(entries[index].first, entries[index + 1].first, fraction);
                if (position != previous)
                    changed.emit(*this);
            }
            dirty = true;
        }

        // Moves the position by delta; flags as LinearInterpolation::Step, 0 when nothing moved.
        int Step(const F& delta)
        {
            const F previous = position;
            const F raw = position + delta;
            position = std::clamp(raw, F(0), total);
            if (position == previous && !dirty)
                return 0;
            dirty = false;
            const auto [index, fraction] = FindSegment(position);
            if (index + 1 >= entries.size())
                return 0;
            int flags = 0;
            if (position <= F(0))
            {
                position = F(0);
                startOvershoot.emit(*this, -raw);
                reachedStart.emit(*this);
                flags |= 2;
            }
            else if (position >= total)
            {
                position = total;
                endOvershoot.emit(*this, total - raw);
                reachedEnd.emit(*this);
                flags |= 4;
            }
            segment.SetPosition(entries[index].first, entries[index + 1].first, fraction);
            changed.emit(*this);
            return flags | 1;
        }

        // The entry whose segment holds the position and the fraction within it; past the last
        // segment the end of the chain (t = 1 on the last segment).
        std::pair<size_t, F> FindSegment(const F& at) const
        {
            if (entries.size() < 2)
                return {0, F(0)};
            F sum = F(0);
            for (size_t i = 0; i + 1 < entries.size(); ++i)
            {
                const F length = entries[i].second;
                if (at >= sum && at < sum + length)
                    return {i, (at - sum) / length};
                sum += length;
            }
            return {entries.size() - 2, F(1)};
        }

        void UpdateLength()
        {
            total = F(0);
            for (size_t i = 0; i + 1 < entries.size(); ++i)
                total += entries[i].second;
        }

        const T& GetValue() const { return segment.GetValue(); }

        Signal reachedEnd;
        Signal reachedStart;
        OvershootSignal endOvershoot;
        OvershootSignal startOvershoot;
        Signal changed;
        F total = F(0);
        F position = F(0);
        // (value at the point, length of the segment to the next point); the last length is unused.
        std::vector<std::pair<T, F>> entries;
        LinearInterpolation<T, F> segment;
        bool running = false;
        F speed = F(1);
        // Makes the next Step recompute even when the position does not move.
        bool dirty = true;
    };

    extern template class LinearInterpolation<float, float>;
    extern template class LinearInterpolation<cml::vector<float, cml::fixed<2, -1>>, float>;
    extern template class LinearInterpolation<cml::vector<float, cml::fixed<4, -1>>, float>;
    extern template class LinearInterpolation<ColorRGBA, float>;
    extern template class LinearInterpolation<QUAD<float>, float>;
    extern template class LinearInterpolation<RECTANGLE<float>, float>;
    extern template class LinearMultiInterpolation<float, float>;
}
