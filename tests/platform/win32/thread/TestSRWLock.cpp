/*
 * Walks the lock through its states from a single thread, which works because the Try calls report
 * failure instead of blocking. After each step, a further try shows who is still kept out.
 */
#include "platform/win32/thread/SRWLock.h"

#include <gtest/gtest.h>

TEST(SRWLock, SharedHoldersOverlapAndNestButKeepWritersOut)
{
    SRWLOCK lock;
    InitializeSRWLock(&lock);
    ASSERT_TRUE(TryAcquireSRWLockShared(&lock));
    ASSERT_TRUE(TryAcquireSRWLockShared(&lock));
    EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));

    ReleaseSRWLockShared(&lock);
    // One of the two shared holds is left, and that is enough to refuse a writer.
    EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
    ReleaseSRWLockShared(&lock);
    EXPECT_TRUE(TryAcquireSRWLockExclusive(&lock));
}

TEST(SRWLock, ExclusiveHolderKeepsEveryoneOut)
{
    SRWLOCK lock;
    InitializeSRWLock(&lock);
    ASSERT_TRUE(TryAcquireSRWLockExclusive(&lock));
    EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
    EXPECT_FALSE(TryAcquireSRWLockShared(&lock));

    ReleaseSRWLockExclusive(&lock);
    EXPECT_TRUE(TryAcquireSRWLockShared(&lock));
    ReleaseSRWLockShared(&lock);
}

TEST(SRWLock, StrayReleasesDoNotCorruptTheLockWord)
{
    SRWLOCK lock;
    InitializeSRWLock(&lock);
    ReleaseSRWLockShared(&lock);
    ReleaseSRWLockExclusive(&lock);
    // Zero is the word of a free lock; a release without a hold must not push it below that.
    EXPECT_EQ(lock.Ptr.load(), 0);

    ASSERT_TRUE(TryAcquireSRWLockShared(&lock));
    ReleaseSRWLockExclusive(&lock); // not the kind it holds: leaves the reader in place
    EXPECT_FALSE(TryAcquireSRWLockExclusive(&lock));
    ReleaseSRWLockShared(&lock);
    EXPECT_TRUE(TryAcquireSRWLockExclusive(&lock));
}
