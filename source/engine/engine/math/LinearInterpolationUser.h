#pragma once

#include "engine/engine/core/Signals.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <utility>
#include <vector>

namespace Engine
{
    // A value of type T between two others whose blend the user computes: the interpolator keeps
    // the ends and the position t and, whenever it evaluates, hands from, to, the shaped weight and
    // the value to the slots of interpolate, which write the value. Types without arithmetic of
    // their own (poses, records of several kinds of value) animate this way.
    template <typename T, typename F = float>
    class LinearInterpolationUser
    {
    public:
        using Signal = SigSlot::signal1<LinearInterpolationUser&, SigSlot::multi_threaded_local>;
        using InterpolateSignal =
            SigSlot::signal5<LinearInterpolationUser&, const T&, const T&, const F&, T&, SigSlot::multi_threaded_local>;

        // Event flags of Step and Update.
        static constexpr int Changed = 1;
        static constexpr int AtStart = 2;
        static constexpr int AtEnd = 4;

        LinearInterpolationUser() = default;
        // The listeners belong to the interpolator, not to its value.
        LinearInterpolationUser(const LinearInterpolationUser&) = delete;
        LinearInterpolationUser& operator=(const LinearInterpolationUser&) = delete;
        virtual ~LinearInterpolationUser() = default;

        virtual int Update(const F& elapsed) { return running ? Step(speed * elapsed) : 0; }

        // Moves t by delta within [0, 1]; the event flags, 0 when t stayed where it was.
        int Step(const F& delta)
        {
            if (delta == F(0))
                return 0;
            const F previous = t;
            t = std::clamp(t + delta, F(0), F(1));
            if (t == previous)
                return 0;
            evaluate();
            int flags = Changed;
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
            changed.emit(*this);
            return flags;
        }

        // New ends and a weight: the value is evaluated at the clamped weight; the ends are
        // announced by the weight as given, so a weight past 1 counts as arrived.
        void Set(const T& newFrom, const T& newTo, const F& weight)
        {
            from = newFrom;
            to = newTo;
            t = std::clamp(weight, F(0), F(1));
            evaluate();
            if (weight >= F(1))
                reachedEnd.emit(*this);
            if (weight <= F(0))
                reachedStart.emit(*this);
            changed.emit(*this);
        }

        const T& GetValue() const { return value; }

        Signal reachedEnd;
        Signal reachedStart;
        Signal changed;
        // (interpolator, from, to, shaped weight, value to write)
        InterpolateSignal interpolate;
        T from{};
        T to{};
        T value{};
        F t = F(0);
        F exponent = F(1);
        bool running = false;
        F speed = F(1);

    private:
        void evaluate()
        {
            const F shaped = exponent == F(1) ? t : static_cast<F>(std::pow(t, exponent));
            interpolate.emit(*this, from, to, shaped, value);
        }
    };

    // A track of key frames (a value and the time to the next one) walked by a time in
    // [0, total]. Each segment is handed to the two-point interpolator, whose interpolate signal
    // the track passes on with itself as the sender; a zero-length segment is a jump.
    template <typename T, typename F = float>
    class LinearMultiInterpolationUser : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Segment = LinearInterpolationUser<T, F>;
        using Signal = SigSlot::signal1<LinearMultiInterpolationUser&, SigSlot::multi_threaded_local>;
        using TimeSignal = SigSlot::signal2<LinearMultiInterpolationUser&, F, SigSlot::multi_threaded_local>;
        using InterpolateSignal = SigSlot::signal5<LinearMultiInterpolationUser&, const T&, const T&, const F&, T&,
                                                   SigSlot::multi_threaded_local>;
        using KeyFrame = std::pair<T, F>;

        // Flags of Advance.
        static constexpr int Evaluated = 1;
        static constexpr int AtStart = 2;
        static constexpr int AtEnd = 4;

        LinearMultiInterpolationUser()
        {
            segment.interpolate.connect(this, &LinearMultiInterpolationUser::onInterpolate, 0x7FFFFFFF);
        }
        LinearMultiInterpolationUser(const LinearMultiInterpolationUser&) = delete;
        LinearMultiInterpolationUser& operator=(const LinearMultiInterpolationUser&) = delete;
        ~LinearMultiInterpolationUser() override
        {
            if (awake)
                awakeTracks.fetch_sub(1, std::memory_order_relaxed);
        }

        // With append the value ends the track and the former last key frame gets the duration;
        // otherwise the value starts the track with a segment of that duration.
        void AddKeyFrame(const T& value, const F& duration, const bool& append)
        {
            if (append)
            {
                if (!keyFrames.empty())
                    keyFrames.back().second = duration;
                keyFrames.emplace_back(value, F(0));
            }
            else
            {
                keyFrames.emplace(keyFrames.begin(), value, duration);
            }
            UpdateTotal();
        }

        void ClearKeyFrames()
        {
            keyFrames.clear();
            total = F(0);
            noteMotion();
        }

        // The sum of the durations but the last; a track whose durations add up to less than
        // nothing (a negative speed in the settings) has no length at all.
        void UpdateTotal()
        {
            F sum = F(0);
            for (size_t i = 0; i + 1 < keyFrames.size(); ++i)
                sum += keyFrames[i].second;
            total = sum > F(0) ? sum : F(0);
            noteMotion();
        }

        // Places the track at a time and evaluates it there; the next Advance evaluates again
        // even when the time does not move.
        void SetTime(const F& at)
        {
            noteMotion();
            const F previous = time;
            time = std::clamp(at, F(0), total);
            if (keyFrames.size() >= 2)
            {
                evaluate(time);
                if (time != previous)
                    changed.emit(*this);
            }
            pending = true;
        }

        // Moves the time by elapsed; the flags Evaluated, AtStart and AtEnd, or 0 when nothing
        // happened.
        int Advance(const F& elapsed)
        {
            const F old = time;
            const F next = std::clamp(old + elapsed, F(0), total);
            if (next == old && !pending)
                return 0;
            noteMotion();
            pending = false;
            if (keyFrames.size() < 2)
                return 0;
            int flags = Evaluated;
            if (next <= F(0))
            {
                time = F(0);
                reachedStartAt.emit(*this, -(old + elapsed));
                reachedStart.emit(*this);
                flags |= AtStart;
            }
            else if (next >= total)
            {
                time = total;
                reachedEndAt.emit(*this, total - (old + elapsed));
                reachedEnd.emit(*this);
                flags |= AtEnd;
            }
            else
            {
                time = next;
            }
            evaluate(time);
            changed.emit(*this);
            return flags;
        }

        // The key frame whose segment holds the time and the weight within it; past the last
        // segment the end of the track (weight 1 on the last segment).
        std::pair<size_t, F> FindSegment(const F& at) const
        {
            if (keyFrames.size() < 2)
                return {0, F(0)};
            F sum = F(0);
            for (size_t i = 0; i + 1 < keyFrames.size(); ++i)
            {
                const F duration = keyFrames[i].second;
                if (sum <= at && at < sum + duration)
                    return {i, (at - sum) / duration};
                sum += duration;
            }
            return {keyFrames.size() - 2, F(1)};
        }

        // Whether Advance by a step of this sign would do nothing: no evaluation pending and the
        // time at the end the step runs to. A caller skips such a track without a call.
        bool IsResting(const F& direction) const
        {
            if (pending)
                return false;
            if (direction > F(0))
                return time >= total;
            return direction < F(0) ? time <= F(0) : true;
        }

        const T& GetValue() const { return segment.value; }
        // Where the track comes to rest; the default value without key frames.
        const T& GetLast() const { return keyFrames.empty() ? segment.value : keyFrames.back().first; }
        bool IsAtEnd() const { return time >= total; }

        // The tracks of this type that may move: a track wakes with every change that can set it
        // moving (key frames, a time, an advance that evaluates) and sleeps when its owner, having
        // found it at rest, lets it. While none is awake, none of them can move.
        static uint64_t GetAwakeCount() { return awakeTracks.load(std::memory_order_relaxed); }
        bool IsAwake() const { return awake; }
        void Sleep()
        {
            if (!awake)
                return;
            awake = false;
            awakeTracks.fetch_sub(1, std::memory_order_relaxed);
        }

        Signal reachedEnd;
        Signal reachedStart;
        TimeSignal reachedEndAt;
        TimeSignal reachedStartAt;
        Signal changed;
        InterpolateSignal interpolate;
        F total = F(0);
        F time = F(0);
        std::vector<KeyFrame> keyFrames;
        Segment segment;
        bool running = false;
        F speed = F(1);
        bool pending = true;

    private:
        void noteMotion()
        {
            if (awake)
                return;
            awake = true;
            awakeTracks.fetch_add(1, std::memory_order_relaxed);
        }

        inline static std::atomic<uint64_t> awakeTracks{0};
        bool awake = false;

        void evaluate(const F& at)
        {
            const auto [index, weight] = FindSegment(at);
            segment.Set(keyFrames[index].first, keyFrames[index + 1].first, weight);
        }

        int32_t onInterpolate(Segment&, const T& from, const T& to, const F& weight, T& value)
        {
            interpolate.emit(*this, from, to, weight, value);
            return 0;
        }
    };
}
