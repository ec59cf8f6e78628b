/*
 * Looks up functions in the emulated kernel library and asks for the system version, both as
 * reported by default and as changed by a test. The overrides and the count of open libraries are
 * shared by the process.
 */
#include "platform/win32/system/SystemLibrary.h"

#include <gtest/gtest.h>

namespace
{
    // Resets the shared state after each test, also when an ASSERT has ended it early.
    class SystemLibrary : public ::testing::Test
    {
    protected:
        void TearDown() override { Platform::ResetSystemLibrary(); }
    };
}

TEST_F(SystemLibrary, KernelIsFoundByAnySpellingAndExportsItsFunctions)
{
    HMODULE library = LoadLibraryW(L"Kernel32.dll");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Platform::OpenSystemLibraryCount(), 1);
    EXPECT_NE(GetProcAddress(library, "TryAcquireSRWLockShared"), nullptr);
    EXPECT_NE(GetProcAddress(library, "SubmitThreadpoolWork"), nullptr);
    EXPECT_EQ(GetProcAddress(library, "NoSuchFunction"), nullptr);
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(Platform::OpenSystemLibraryCount(), 0);

    // The kernel library is known, but this other system library is not.
    EXPECT_EQ(LoadLibraryW(L"USER32.DLL"), nullptr);
}

TEST_F(SystemLibrary, TestsCanTakeFunctionsAndTheLibraryAway)
{
    // Hides one name only; CloseThreadpool below is still found.
    Platform::HideSystemFunction("CreateThreadpool");
    HMODULE library = LoadLibraryW(L"KERNEL32.DLL");
    EXPECT_EQ(GetProcAddress(library, "CreateThreadpool"), nullptr);
    EXPECT_NE(GetProcAddress(library, "CloseThreadpool"), nullptr);
    FreeLibrary(library);

    Platform::SetSystemLibraryMissing(true);
    EXPECT_EQ(LoadLibraryW(L"KERNEL32.DLL"), nullptr);
    EXPECT_EQ(Platform::OpenSystemLibraryCount(), 0);
}

TEST_F(SystemLibrary, VersionNeedsTheRecordSizeAndReportsWhatTestsSet)
{
    OSVERSIONINFOW info{};
    // The record size is still 0 here, and the call refuses such a record.
    EXPECT_FALSE(GetVersionExW(&info));

    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_GE(info.dwMajorVersion, 6u);

    Platform::SetSystemVersion(6, 0);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
}
