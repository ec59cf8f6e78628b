#pragma once

#include <algorithm>
#include <atomic>

namespace Engine
{
    // Code run in a step tells when something of it is next due (a text cursor's blink, a clock's
    // second, a music stream's refill): at rest the next update step comes no later. The earliest
    // time told is kept until the update step that follows takes it.
    class StepDue
    {
    public:
        static void Within(double seconds)
        {
            seconds = std::max(seconds, 0.0);
            double told = due.load(std::memory_order_relaxed);
            while ((told < 0.0 || seconds < told) &&
                   !due.compare_exchange_weak(told, seconds, std::memory_order_relaxed))
            {
            }
        }

        // The earliest time told since the last take, in seconds; below 0 when none was told.
        static double Take() { return due.exchange(-1.0, std::memory_order_relaxed); }

    private:
        static inline std::atomic<double> due{-1.0};
    };
}
