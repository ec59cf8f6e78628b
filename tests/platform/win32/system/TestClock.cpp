/*
 * Checks the Win32 time calls, first on a clock that moves only when the test advances it, then on
 * the real one. Manual mode, counter availability and the local time override are settings that
 * outlast a call, so the fixture or the test itself puts them back.
 */
#include "platform/win32/system/Clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{
    class Clock : public ::testing::Test
    {
    protected:
        void SetUp() override { Platform::SetManualClock(true); }
        void TearDown() override
        {
            // Both settings are restored here, so that a test that switched the counter off does
            // not affect the next.
            Platform::SetManualClock(false);
            Platform::SetPerformanceCounterAvailable(true);
        }
    };
}

TEST_F(Clock, ManualClockMovesCounterAndTickCountOnlyWhenTold)
{
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // One count is a nanosecond, so the 400 ms advanced below are 400000000 counts.
    EXPECT_EQ(frequency.QuadPart, 1000000000);

    LARGE_INTEGER before{};
    LARGE_INTEGER after{};
    QueryPerformanceCounter(&before);
    const DWORD ticksBefore = GetTickCount();
    QueryPerformanceCounter(&after);
    EXPECT_EQ(after.QuadPart, before.QuadPart);

    Platform::AdvanceManualClock(std::chrono::milliseconds(400));
    QueryPerformanceCounter(&after);
    EXPECT_EQ(after.QuadPart - before.QuadPart, 400000000);
    EXPECT_EQ(GetTickCount() - ticksBefore, 400u);

    Sleep(250); // a manual clock sleeps by moving on
    // The 400 ms from before plus the 250 slept.
    EXPECT_EQ(GetTickCount() - ticksBefore, 650u);
}

TEST_F(Clock, TickCountIsSettableAndWrapsAt32Bits)
{
    Platform::SetTickCount(0xFFFFFFF0u);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the low 32 bits, 0x10, remain.
    Platform::AdvanceManualClock(std::chrono::milliseconds(0x20));
    EXPECT_EQ(GetTickCount(), 0x10u);
}

TEST_F(Clock, MissingHighResolutionCounterFailsTheFrequencyQuery)
{
    Platform::SetPerformanceCounterAvailable(false);
    LARGE_INTEGER frequency{};
    EXPECT_FALSE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 0);
}

TEST(RealClock, NeverRunsBackwards)
{
    LARGE_INTEGER first{};
    LARGE_INTEGER second{};
    QueryPerformanceCounter(&first);
    QueryPerformanceCounter(&second);
    // Two quick readings may be equal.
    EXPECT_GE(second.QuadPart, first.QuadPart);
}

TEST(LocalTime, TellsTheLocalCalendarUnlessATimeIsSet)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SYSTEMTIME time{};
    GetLocalTime(&time);
    // The year and month can only move on between the two readings at New Year's midnight.
    EXPECT_EQ(time.wYear, local.tm_year + 1900);
    EXPECT_GE(time.wMonth, 1);
    EXPECT_LE(time.wMonth, 12);
    EXPECT_LT(time.wMilliseconds, 1000);

    // The third field is the day of the week and the fourth the day of the month: Thursday, 7
    // March 2024, 9:05:03.
    const SYSTEMTIME fixed{2024, 3, 4, 7, 9, 5, 3, 0};
    Platform::SetLocalTimeOverride(&fixed);
    GetLocalTime(&time);
    // Cleared before the checks, which need only the copy in time, so that later readings follow
    // the real calendar again.
    Platform::SetLocalTimeOverride(nullptr);
    EXPECT_EQ(time.wYear, 2024);
    EXPECT_EQ(time.wDay, 7);
    EXPECT_EQ(time.wSecond, 3);
}
