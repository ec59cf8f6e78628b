/*
 * Answers the Windows time calls from one source, nowNanoseconds, which is either the steady clock
 * or a manual count that moves only when told to. The counter gives it in nanoseconds; the tick
 * count gives it in milliseconds plus an offset.
 */
#include "platform/win32/Clock.h"

#include <atomic>
#include <thread>

namespace
{
    std::atomic<bool> g_manual{false};
    std::atomic<int64_t> g_manualNanoseconds{0};
    std::atomic<int64_t> g_tickOffset{0};
    std::atomic<bool> g_counterAvailable{true};

    int64_t steadyNanoseconds()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    int64_t nowNanoseconds()
    {
        return g_manual ? g_manualNanoseconds.load() : steadyNanoseconds();
    }

    int64_t nowMilliseconds()
    {
        return nowNanoseconds() / 1000000;
    }
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return 0;
    // One count is one nanosecond, so this must match what QueryPerformanceCounter returns.
    frequency->QuadPart = g_counterAvailable ? 1000000000 : 0;
    return g_counterAvailable ? 1 : 0;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return 0;
    count->QuadPart = nowNanoseconds();
    return 1;
}

DWORD GetTickCount()
{
    // Unsigned arithmetic, so the count wraps instead of overflowing.
    return static_cast<DWORD>(static_cast<uint64_t>(nowMilliseconds()) + static_cast<uint64_t>(g_tickOffset.load()));
}

void Sleep(DWORD milliseconds)
{
    // Under the manual clock a sleep moves the time on and returns without waiting.
    if (g_manual)
    {
        g_manualNanoseconds += static_cast<int64_t>(milliseconds) * 1000000;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace Platform
{
    void SetManualClock(bool manual)
    {
        // The manual count starts at the present time, and before the switch, so readers see no
        // jump.
        if (manual && !g_manual)
            g_manualNanoseconds = steadyNanoseconds();
        g_manual = manual;
    }

    void AdvanceManualClock(std::chrono::nanoseconds step)
    {
        g_manualNanoseconds += step.count();
    }

    void SetTickCount(DWORD milliseconds)
    {
        // At 5000 ms, setting 200 stores -4800, and GetTickCount then counts on from 200.
        g_tickOffset = static_cast<int64_t>(milliseconds) - nowMilliseconds();
    }

    void SetPerformanceCounterAvailable(bool available)
    {
        g_counterAvailable = available;
    }
}
