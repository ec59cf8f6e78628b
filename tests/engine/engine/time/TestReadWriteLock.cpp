#include "engine/engine/time/ReadWriteLock.h"

#include "platform/win32/system/SystemLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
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

// Another thread holds the lock exclusively while a scope for the workers' data begins. With the
// workers counted the scope must wait for the writer; without them it has the data to itself
// and must not touch the lock, or a frame would pay for a lock nobody else takes.
TEST(ReadWriteLock, AScopeForTheWorkersDataHoldsTheLockExactlyWhileWorkersAreCounted)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(Engine::ReadWriteLock::LoadFunctions());
    for (const bool counted : {true, false})
    {
        SCOPED_TRACE(counted ? "workers counted" : "no workers");
        std::optional<Engine::ReadWriteLock::Workers> workers;
        if (counted)
            workers.emplace();
        EXPECT_EQ(Engine::ReadWriteLock::Workers::Running(), counted);
        Engine::ReadWriteLock lock;
        std::atomic<bool> entered{false};
        std::promise<void> writing;
        std::thread writer([&] {
            lock.LockExclusive();
            writing.set_value();
            // Released once the reader is in without the lock; one that waits for it gets a while.
            const int polls = counted ? 30 : 500;
            for (int i = 0; i < polls && !entered.load(); ++i)
                std::this_thread::sleep_for(10ms);
            const bool enteredWhileHeld = entered.load();
            lock.UnlockExclusive();
            EXPECT_EQ(enteredWhileHeld, !counted);
        });
        writing.get_future().wait();
        {
            Engine::ReadWriteLock::SharedScopeWithWorkers hold(lock);
            entered.store(true);
        }
        writer.join();
    }
    EXPECT_FALSE(Engine::ReadWriteLock::Workers::Running());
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
