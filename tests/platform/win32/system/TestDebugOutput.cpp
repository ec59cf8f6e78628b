#include "platform/win32/thread/CriticalSection.h"
#include "platform/win32/system/DebugOutput.h"

#include <gtest/gtest.h>

TEST(DebugOutput, WideTextArrivesAsUtf8WithSurrogatePairsJoined)
{
    std::string seen;
    Platform::SetDebugOutputObserver([&](const std::string& text) { seen += text; });
    // 0xD83D and 0xDE00 join to U+1F600, bytes F0 9F 98 80; the lone 0xDC00 becomes U+FFFD, bytes
    // EF BF BD.
    const wchar_t text[] = {L'G', 0x00FC, L'n', 0xD83D, 0xDE00, 0xDC00, 0};
    OutputDebugStringW(text);
    Platform::SetDebugOutputObserver({});
    EXPECT_EQ(seen, "G\xC3\xBCn\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(CriticalSection, OwnerMayEnterAgain)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    Platform::CriticalSectionLock outer(section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    LeaveCriticalSection(&section);
    DeleteCriticalSection(&section);
}
