/*
 * Measures elapsed time and spreads it through a tree of clocks that can each be scaled or paused.
 * Timer turns a clock reading into its own step, adds it to the pending sums and, when asked,
 * hands those sums down; a node scales what it gets and passes the result on. On the way back up
 * come the milliseconds each subtree can wait, of which the smallest wins. Slots emit their signal
 * during that walk, so receivers run in the middle of an update.
 */
#include "engine/engine/time/Timer.h"

#include "platform/win32/system/Clock.h"

#include <algorithm>

namespace
{
    constexpr uint32_t kNoCountdown = 0xFFFFFFFF;

    // Remaining seconds as whole milliseconds; a countdown longer than the 32-bit range reads as
    // the longest wait instead of an undefined conversion.
    uint32_t toMilliseconds(double seconds)
    {
        const double milliseconds = seconds * 1000.0;
        // Negated so that a NaN also lands here instead of reaching the cast.
        if (!(milliseconds < static_cast<double>(kNoCountdown)))
            return kNoCountdown;
        // Truncation makes the wait end early rather than late: 0.0169 s gives 16.
        return milliseconds > 0.0 ? static_cast<uint32_t>(milliseconds) : 0;
    }
}

namespace Engine
{
    // ---- TimeCounter ------------------------------------------------------------------------

    void TimeCounter::Init(const bool& usePerformanceCounter)
    {
        LARGE_INTEGER frequency{};
        use_performance_counter =
            usePerformanceCounter && QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
        seconds_per_tick = use_performance_counter ? 1.0 / static_cast<double>(frequency.QuadPart) : 0.001;
        Tick();
    }

    void TimeCounter::Tick()
    {
        if (use_performance_counter)
        {
            LARGE_INTEGER now{};
            QueryPerformanceCounter(&now);
            current_count = now.QuadPart;
        }
        else
        {
            current_count = static_cast<int64_t>(GetTickCount());
        }
        // The correction applies to one reading: 0.5 s elapsed with a correction of 0.48 leaves
        // 0.02. Any part of it beyond the elapsed time is cut off below and not carried over.
        const double step = static_cast<double>(current_count - last_count) * seconds_per_tick - correction;
        last_count = current_count;
        correction = 0.0;
        last_delta = step > 0.0 ? step : 0.0;
    }

    // ---- TimeMeasure ------------------------------------------------------------------------

    TimeMeasure::TimeMeasure(const std::wstring& name) : NamedObject(name)
    {
    }

    TimeMeasure::TimeMeasure(const double& delta, const double& total)
        : total(total), total_unpaused(total), delta(delta), delta_unpaused(delta)
    {
    }

    const double& TimeMeasure::GetDelta(const bool& ignorePause) const
    {
        const double& step = ignorePause ? delta_unpaused : delta;
        // The cap shapes only what is read here: with max_step 0.1 a step of 0.25 reads as 0.1,
        // while the totals and the children still get 0.25.
        return (max_step > 0.0 && max_step < step) ? max_step : step;
    }

    float TimeMeasure::GetDeltaF(const bool& ignorePause) const
    {
        return static_cast<float>(GetDelta(ignorePause));
    }

    void TimeMeasure::TakeStep(const double& step)
    {
        delta_unpaused = speed * step;
        delta = paused ? 0.0 : delta_unpaused;
        total += delta;
        total_unpaused += delta_unpaused;
    }

    uint32_t TimeMeasure::Update(const double& parentDelta, const double& realDelta)
    {
        TakeStep(use_real_delta ? realDelta : parentDelta);

        // A snapshot, so that slots fired below may change the tree while it is walked.
        const std::vector<std::shared_ptr<TimeMeasure>> children = GetAll();
        // A plain leaf reports 0, and that 0 wins over a sibling's countdown; with children the
        // search starts from the neutral value. Children get this node's scaled step but the
        // untouched real one, so a use_real_delta child keeps moving under a paused parent.
        uint32_t result = children.empty() ? 0 : kNoCountdown;
        for (const std::shared_ptr<TimeMeasure>& child : children)
            result = std::min(result, child->Update(delta, realDelta));

        if (auto* slot = dynamic_cast<TimerSlot*>(this))
            return slot->CountDown(result, !children.empty());
        return result;
    }

    std::shared_ptr<TimeMeasure> TimeMeasure::Find(const std::wstring& name)
    {
        if (std::shared_ptr<TimeMeasure> child = Get(name))
            return child;
        for (const std::shared_ptr<TimeMeasure>& child : GetAll())
        {
            if (std::shared_ptr<TimeMeasure> found = child->Find(name))
                return found;
        }
        return nullptr;
    }

    // ---- TimerSlot --------------------------------------------------------------------------

    TimerSlot::TimerSlot() : TimeMeasure(0.0, 0.0)
    {
    }

    TimerSlot::TimerSlot(const std::wstring& name) : TimeMeasure(name)
    {
    }

    bool TimerSlot::Start(const double& seconds)
    {
        if (running)
            return false;
        running = true;
        target = seconds;
        elapsed = 0.0;
        return true;
    }

    uint32_t TimerSlot::CountDown(uint32_t childResult, bool hasChildren)
    {
        if (!running)
            return childResult;
        // This is the slot's own scaled step, so a paused slot stands still. With target 0.5 and
        // steps of 0.2 it fires on the third update, about 0.1 over.
        elapsed += delta;
        if (elapsed >= target)
        {
            // Cleared before the emission, so a receiver may start the next round at once.
            running = false;
            fired.emit(*this, elapsed - target);
            return childResult;
        }
        const uint32_t remaining = toMilliseconds(target - elapsed);
        // Without children childResult is 0 and would hide the remaining time, so the neutral
        // value takes its place.
        return std::min(remaining, hasChildren ? childResult : kNoCountdown);
    }

    // ---- Timer ------------------------------------------------------------------------------

    Timer::Timer(const std::wstring& name, bool usePerformanceCounter) : TimeMeasure(name), counter(name)
    {
        counter.Init(usePerformanceCounter);
        // Read once more, so that the first update measures from here and not from the clock's start.
        counter.Tick();
    }

    const double& Timer::Update(const bool& updateChildren)
    {
        counter.Tick();
        return Advance(counter.last_delta, updateChildren);
    }

    const double& Timer::Update(const double& step, const bool& updateChildren)
    {
        counter.Tick();
        return Advance(step, updateChildren);
    }

    const double& Timer::Advance(const double& step, bool updateChildren)
    {
        TakeStep(step);
        // Steps pile up until the children are updated: at speed 0.5, two steps of 0.02 leave 0.02
        // pending as scaled time and 0.04 as real time.
        pending_delta += delta;
        pending_real += step;
        RecordHistory();
        if (updateChildren)
            UpdateChildren();
        return delta;
    }

    void Timer::RecordHistory()
    {
        if (!history_recording || !history_on || !history)
            return;
        // Advancing before the write keeps history_index on the newest entry, so the place after
        // it holds the oldest, which GetFps relies on.
        history_index = (history_index + 1) % history_size;
        history[history_index] = total_unpaused;
    }

    void Timer::UpdateChildren()
    {
        wait_ms = 0;
        if (pending_delta == 0.0 && pending_real == 0.0)
            return;

        const std::vector<std::shared_ptr<TimeMeasure>> children = GetAll();
        // Only with children and no timeouts does the minimum start neutral; otherwise the 0
        // survives the comparisons below and wait_ms stays 0.
        wait_ms = (!children.empty() && timeouts.empty()) ? kNoCountdown : 0;
        for (const std::shared_ptr<TimeMeasure>& child : children)
            wait_ms = std::min(wait_ms, child->Update(pending_delta, pending_real));

        // By index: a receiver may add timeouts while the walk goes on.
        for (size_t i = 0; i < timeouts.size();)
        {
            // The copy keeps the slot alive should a receiver make the vector reallocate. A slot
            // that its receiver restarts with a time above 0 passes the test below and stays in
            // the list.
            const std::shared_ptr<TimerSlot> slot = timeouts[i];
            wait_ms = std::min(wait_ms, slot->Update(pending_delta, pending_real));
            if (!slot->running || !(slot->target > slot->elapsed))
                timeouts.erase(timeouts.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }

        pending_delta = 0.0;
        pending_real = 0.0;
    }

    std::shared_ptr<TimerSlot> Timer::CreateTimerSlot(const std::wstring& name)
    {
        auto slot = std::make_shared<TimerSlot>(name);
        if (!Add(slot))
            return nullptr;
        return std::dynamic_pointer_cast<TimerSlot>(Get(name));
    }

    std::shared_ptr<TimerSlot> Timer::AddTimeout(const double& seconds)
    {
        auto slot = std::make_shared<TimerSlot>();
        timeouts.push_back(slot);
        slot->Start(seconds);
        return slot;
    }

    void Timer::SetFpsHistory(const bool& on, const bool& record, const unsigned& size)
    {
        history_recording = record;
        history_on = on;
        history.reset();
        history_size = 0;
        if (!on)
            return;
        // A ring needs at least one place; 0 would make every recording divide by zero.
        history_size = std::max(size, 1u);
        history = std::make_unique<double[]>(history_size);
        history_index %= history_size;
    }

    float Timer::GetFps() const
    {
        if (!history_on || !history)
            return -1.0f;
        const double latest = history[history_index];
        uint32_t oldest = (history_index + 1) % history_size;
        double span = latest - history[oldest];
        uint32_t counted = 1;
        // Drops old entries until the window fits in one second. Five entries 0.4 s apart span
        // 1.6; two drops leave 0.8 with counted at 3, and at speed 1 the result is (5 - 3) / 0.8 =
        // 2.5.
        while (span > 1.0)
        {
            oldest = (oldest + 1) % history_size;
            span = latest - history[oldest];
            ++counted;
        }
        // No time in the window yet (a fresh history, or a timer at speed 0): no rate to tell.
        if (!(span > 0.0))
            return 0.0f;
        // The recorded totals run in scaled time, so inverse_speed turns the span back into real
        // seconds.
        return static_cast<float>(history_size - counted) / static_cast<float>(inverse_speed * span);
    }
}
