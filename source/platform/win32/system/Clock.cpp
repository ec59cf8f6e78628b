/*
 * The performance counter, the tick count and Sleep share one nanosecond count: the steady clock,
 * or a stored number while the manual flag is set. The counter reports that count as it is; the
 * tick count reduces it to milliseconds and adds an offset. Local time goes its own way, from the
 * system clock or from an override kept under a mutex, so moving the manual clock leaves it
 * unchanged.
 */
#include "platform/win32/system/Clock.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
    std::atomic<bool> g_manual{false};
    std::atomic<int64_t> g_manualNanoseconds{0};
    std::atomic<int64_t> g_tickOffset{0};
    std::atomic<bool> g_counterAvailable{true};

    std::mutex g_localTimeLock;
    std::optional<SYSTEMTIME> g_localTimeOverride;

    int64_t steadyNanoseconds()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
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
    if (g_manual)
    {
        // Widened before multiplying: 5000 ms is 5,000,000,000 ns, which would wrap in 32 bits.
        g_manualNanoseconds += static_cast<int64_t>(milliseconds) * 1000000;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace Platform
{
    void SetManualClock(bool manual)
    {
        // Only the change from off to on takes the steady time, so a repeated call keeps what was
        // advanced. The count is stored before the flag, so a reader that sees the flag set finds
        // a fresh count.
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
        // The offset may be negative. With the clock at 5000 ms, setting 4294967290 stores
        // 4294962290; 10 ms later the sum is 4294967300, which GetTickCount cuts to 4.
        g_tickOffset = static_cast<int64_t>(milliseconds) - nowMilliseconds();
    }

    void SetPerformanceCounterAvailable(bool available)
    {
        g_counterAvailable = available;
    }
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    {
        // Held for the whole copy, so the caller can't get fields from two different overrides.
        const std::lock_guard<std::mutex> guard(g_localTimeLock);
        if (g_localTimeOverride)
        {
            *time = *g_localTimeOverride;
            return;
        }
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // From the same reading as the seconds, so both belong to one instant.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // The C library counts years from 1900 and months from 0.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(milliseconds);
}

namespace Platform
{
    void SetLocalTimeOverride(const SYSTEMTIME* time)
    {
        const std::lock_guard<std::mutex> guard(g_localTimeLock);
        if (time)
            g_localTimeOverride = *time;
        else
            g_localTimeOverride.reset();
    }
}
