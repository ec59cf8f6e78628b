#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    // Elapsed time between readings of a clock: the high-resolution performance counter, or the
    // millisecond tick count where that is missing. Init then Tick twice makes a stopwatch.
    class TimeCounter : public NamedObject
    {
    public:
        TimeCounter() = default;
        explicit TimeCounter(const std::wstring& name) : NamedObject(name) {}

        // Picks the clock (falling back to the tick count) and takes a first reading.
        void Init(const bool& usePerformanceCounter);
        // One reading: last_delta becomes the seconds since the previous one, less the correction.
        void Tick();

        bool use_performance_counter = false;
        double seconds_per_tick = 0.001;
        int64_t last_count = 0;
        int64_t current_count = 0;
        // Never negative: a clock that went backwards or wrapped gives one step of 0.
        double last_delta = 0.0;
        // Seconds to hide from the next reading, e.g. a stall the caller does not want timed.
        double correction = 0.0;
    };

    // A node of a time tree. It takes its parent's step, scales it by its speed, drops it while
    // paused and hands the result on to its children, which it keeps as a registry by name.
    class TimeMeasure : public NamedObject, public BaseManagerSharedPtr<TimeMeasure>
    {
    public:
        explicit TimeMeasure(const std::wstring& name);
        // An unnamed measure (named by its id) whose step and total start at the given values.
        TimeMeasure(const double& delta, const double& total);
        ~TimeMeasure() override = default;

        // A measure belongs to one place in one tree.
        TimeMeasure(const TimeMeasure&) = delete;
        TimeMeasure& operator=(const TimeMeasure&) = delete;

        // The last step, limited to max_step when that is above 0.
        const double& GetDelta(const bool& ignorePause) const;
        float GetDeltaF(const bool& ignorePause) const;

        // Advances this node and its subtree; called by the parent. Returns the milliseconds until
        // the next countdown below ends: 0 for a plain leaf, which wants every update.
        uint32_t Update(const double& parentDelta, const double& realDelta);

        // A descendant of that name: own children first, then each child's subtree in name order.
        std::shared_ptr<TimeMeasure> Find(const std::wstring& name);

        double speed = 1.0;
        // 1 / speed, or 1 while speed is 0; kept by whoever changes speed.
        double inverse_speed = 1.0;
        double total = 0.0;
        double total_unpaused = 0.0;
        double delta = 0.0;
        double delta_unpaused = 0.0;
        // Any set bit pauses the measure.
        uint32_t paused = 0;
        // Scale the real elapsed time instead of the parent's step, ignoring its speed and pause.
        bool use_real_delta = false;
        double max_step = -1.0;

    protected:
        // Scales the step by speed, drops it while paused, and adds both forms to the totals.
        void TakeStep(const double& step);
    };

    // A time measure that can count down once and then announces the overshoot. The receiver
    // restarts it if it wants another round.
    class TimerSlot : public TimeMeasure
    {
    public:
        TimerSlot();
        explicit TimerSlot(const std::wstring& name);

        // Refused while a countdown runs.
        bool Start(const double& seconds);

        // (the slot, seconds by which the countdown overshot)
        SigSlot::signal2<TimerSlot&, double, SigSlot::multi_threaded_local> fired;
        bool running = false;
        double target = 0.0;
        double elapsed = 0.0;

    private:
        friend class TimeMeasure;

        // The countdown part of an update, after the children have been updated.
        uint32_t CountDown(uint32_t childResult, bool hasChildren);
    };

    // The root of a time tree, driven by its own clock. After updating its children it knows how
    // long the caller may sleep before the next countdown in the tree ends.
    class Timer : public TimeMeasure
    {
    public:
        Timer(const std::wstring& name, bool usePerformanceCounter);
        ~Timer() override = default;

        // Advances by the clock; returns the timer's own step. Without updateChildren the step is
        // only collected, and the children get the sum at the next update that asks for them.
        const double& Update(const bool& updateChildren);
        // The same with a given step; the clock is still read so that it stays current.
        const double& Update(const double& step, const bool& updateChildren);

        // A new, unstarted child slot; empty when a child has that name already.
        std::shared_ptr<TimerSlot> CreateTimerSlot(const std::wstring& name);
        // A started one-shot slot outside the named tree; the timer drops it once it has fired.
        std::shared_ptr<TimerSlot> AddTimeout(const double& seconds);

        void SetFpsHistory(const bool& on, const bool& record, const unsigned& size);
        // Frames per real second over about the last second; -1 without a history.
        float GetFps() const;

        double pending_delta = 0.0;
        double pending_real = 0.0;
        bool history_recording = false;
        bool history_on = false;
        uint32_t history_index = 0;
        std::unique_ptr<double[]> history;
        uint32_t history_size = 0;
        // Milliseconds until the next countdown ends, as of the last children update.
        uint32_t wait_ms = 0xFFFFFFFF;
        TimeCounter counter;
        std::vector<std::shared_ptr<TimerSlot>> timeouts;

    private:
        const double& Advance(const double& step, bool updateChildren);
        void UpdateChildren();
        void RecordHistory();
    };
}
