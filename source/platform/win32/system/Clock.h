#pragma once

#include "platform/win32/WinTypes.h"

#include <chrono>

// Stand-ins for the performance counter, the millisecond tick count and Sleep, on the steady
// clock. The performance counter counts nanoseconds. The tick count is a 32-bit millisecond
// count that wraps around after about 49.7 days, as the original does.

struct LARGE_INTEGER
{
    int64_t QuadPart;
};

// The calendar date and the time of day, as the local clock tells them.
struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

void GetLocalTime(SYSTEMTIME* time);

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

namespace Platform
{
    // Tests drive time by hand. While the clock is manual, the performance counter and the tick
    // count stand still until AdvanceManualClock moves them, and Sleep moves them instead of
    // waiting. Switching it on starts from the moment it is switched.
    void SetManualClock(bool manual);
    void AdvanceManualClock(std::chrono::nanoseconds step);
    // The tick count reads this value now and runs on from it (wrapping past 0xFFFFFFFF).
    void SetTickCount(DWORD milliseconds);
    // A system without the high-resolution counter: QueryPerformanceFrequency fails.
    void SetPerformanceCounterAvailable(bool available);
    // GetLocalTime answers this time from now on; null returns it to the local clock.
    void SetLocalTimeOverride(const SYSTEMTIME* time);
}
