#include "engine/engine/time/ReadWriteLock.h"

#include "platform/win32/system/SystemLibrary.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
    // Resolves the lock functions against a system that tests have changed, and puts the real
    // system back afterwards.
    class ReadWriteLockSystem : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            Platform::ResetSystemLibrary();
            Engine::ReadWriteLock::ReloadFunctions();
        }
    };
}

TEST(ReadWriteLock, SharedHolderMayTakeItSharedAgain)
{
    ASSERT_TRUE(Engine::ReadWriteLock::LoadFunctions());
    Engine::ReadWriteLock lock;
    lock.LockShared();
    lock.LockShared();
    lock.UnlockShared();
    lock.UnlockShared();
    // Fully released: a writer gets in.
    lock.LockExclusive();
    lock.UnlockExclusive();
}

TEST(ReadWriteLock, WritersExcludeEachOtherAndReadersSeeNoHalfWrite)
{
    Engine::ReadWriteLock lock;
    int first = 0;
    int second = 0;
    bool tornRead = false;

    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                Engine::ReadWriteLock::ExclusiveScope hold(lock);
                ++first;
                ++second;
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 2000; ++i)
        {
            Engine::ReadWriteLock::SharedScope outer(lock);
            Engine::ReadWriteLock::SharedScope inner(lock);
            if (first != second)
                tornRead = true;
        }
    });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(first, 3 * 2000);
    EXPECT_EQ(second, 3 * 2000);
    EXPECT_FALSE(tornRead);
}

// Asserts nothing: a copied held state hangs the test until its timeout.
TEST(ReadWriteLock, ACopyStartsFreeWhateverItsSourceHolds)
{
    Engine::ReadWriteLock source;
    source.LockExclusive();
    Engine::ReadWriteLock copy(source);
    copy.LockExclusive(); // would spin for ever if the held state had been copied
    copy.UnlockExclusive();

    Engine::ReadWriteLock assigned;
    assigned.LockShared();
    assigned = source;
    assigned.UnlockShared();
    assigned.LockExclusive();
    assigned.UnlockExclusive();
    source.UnlockExclusive();
}

TEST_F(ReadWriteLockSystem, FunctionsNeedVersionSixOneOrLater)
{
    struct Case
    {
        DWORD major;
        DWORD minor;
        bool available;
    };
    const Case cases[] = {{5, 2, false}, {6, 0, false}, {6, 1, true}, {6, 2, true}, {7, 0, true}, {10, 0, true}};
    for (const Case& c : cases)
    {
        Platform::SetSystemVersion(c.major, c.minor);
        EXPECT_EQ(Engine::ReadWriteLock::ReloadFunctions(), c.available) << c.major << "." << c.minor;
        EXPECT_EQ(Platform::OpenSystemLibraryCount(), 0) << "library kept open";
    }
}

TEST_F(ReadWriteLockSystem, AnyMissingFunctionOrLibraryMeansUnavailable)
{
    const char* names[] = {"InitializeSRWLock",       "ReleaseSRWLockExclusive", "ReleaseSRWLockShared",
                           "AcquireSRWLockExclusive", "AcquireSRWLockShared",    "TryAcquireSRWLockExclusive",
                           "TryAcquireSRWLockShared"};
    for (const char* name : names)
    {
        Platform::ResetSystemLibrary();
        Platform::HideSystemFunction(name);
        EXPECT_FALSE(Engine::ReadWriteLock::ReloadFunctions()) << name;
        EXPECT_EQ(Platform::OpenSystemLibraryCount(), 0) << name;
    }

    Platform::ResetSystemLibrary();
    Platform::SetSystemLibraryMissing(true);
    EXPECT_FALSE(Engine::ReadWriteLock::ReloadFunctions());
    EXPECT_FALSE(Engine::ReadWriteLock::LoadFunctions());
}

TEST_F(ReadWriteLockSystem, WithoutFunctionsEveryOperationReturnsAtOnce)
{
    Platform::HideSystemFunction("TryAcquireSRWLockExclusive");
    ASSERT_FALSE(Engine::ReadWriteLock::ReloadFunctions());

    Engine::ReadWriteLock lock;
    lock.UnlockShared();
    lock.LockExclusive();
    lock.LockExclusive(); // guards nothing, so a second hold does not wait
    lock.LockShared();
    lock.UnlockExclusive();
    SUCCEED();
}
