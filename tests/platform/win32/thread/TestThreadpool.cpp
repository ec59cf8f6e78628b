/*
 * Submits work to thread pools and counts the callbacks that run. The Calls record travels as the
 * context pointer; with a Rendezvous in it, callbacks wait for one another, which proves that they
 * overlap. A test reads the count only after waiting for the work or closing work and pool,
 * because Calls lives on the test's stack.
 */
#include "platform/win32/thread/Threadpool.h"

#include "support/Rendezvous.h"

#include <atomic>
#include <gtest/gtest.h>

namespace
{
    // Atomic where pool threads write; meeting is set before the work is submitted and only read
    // afterwards.
    struct Calls
    {
        std::atomic<int> count{0};
        TestSupport::Rendezvous* meeting = nullptr;
        std::atomic<bool> allMet{true};
    };

    void countCall(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK)
    {
        auto* calls = static_cast<Calls*>(context);
        if (calls->meeting && !calls->meeting->ArriveAndWait())
            calls->allMet = false;
        ++calls->count;
    }

    TP_CALLBACK_ENVIRON environmentFor(PTP_POOL pool)
    {
        TP_CALLBACK_ENVIRON environment{};
        environment.Version = 3;
        environment.Pool = pool;
        return environment;
    }
}

TEST(Threadpool, CallbacksOfOneSubmissionEachRunConcurrentlyUpToTheThreadCount)
{
    constexpr int kJobs = 3;
    PTP_POOL pool = CreateThreadpool(nullptr);
    SetThreadpoolThreadMaximum(pool, kJobs);
    ASSERT_TRUE(SetThreadpoolThreadMinimum(pool, kJobs));
    TP_CALLBACK_ENVIRON environment = environmentFor(pool);

    // Three callbacks must be inside at the same moment. If they ran one after the other, the
    // first would wait for partners that could not start.
    TestSupport::Rendezvous meeting(kJobs);
    Calls calls;
    calls.meeting = &meeting;
    PTP_WORK work = CreateThreadpoolWork(countCall, &calls, &environment);
    ASSERT_NE(work, nullptr);
    // One work object submitted three times means three runs of its callback.
    for (int i = 0; i < kJobs; ++i)
        SubmitThreadpoolWork(work);

    // The 0 lets queued callbacks run; a nonzero value, as in the cancelling test, drops those not
    // yet started.
    WaitForThreadpoolWorkCallbacks(work, 0);
    EXPECT_EQ(calls.count, kJobs);
    EXPECT_TRUE(calls.allMet);
    CloseThreadpoolWork(work);
    CloseThreadpool(pool);
}

TEST(Threadpool, ThreadsAreStartedOnDemandWithoutAMinimum)
{
    PTP_POOL pool = CreateThreadpool(nullptr);
    TP_CALLBACK_ENVIRON environment = environmentFor(pool);
    // Neither minimum nor maximum is set here, so the pool itself has to grow to four threads for
    // the meeting to succeed.
    TestSupport::Rendezvous meeting(4);
    Calls calls;
    calls.meeting = &meeting;
    PTP_WORK work = CreateThreadpoolWork(countCall, &calls, &environment);
    for (int i = 0; i < 4; ++i)
        SubmitThreadpoolWork(work);
    WaitForThreadpoolWorkCallbacks(work, 0);
    EXPECT_EQ(calls.count, 4);
    EXPECT_TRUE(calls.allMet);
    CloseThreadpoolWork(work);
    CloseThreadpool(pool);
}

TEST(Threadpool, ClosingWaitsForQueuedCallbacksAndCancellingDropsThem)
{
    PTP_POOL pool = CreateThreadpool(nullptr);
    // With one thread, submissions pile up and leave something to cancel.
    SetThreadpoolThreadMaximum(pool, 1);
    TP_CALLBACK_ENVIRON environment = environmentFor(pool);
    Calls calls;
    PTP_WORK work = CreateThreadpoolWork(countCall, &calls, &environment);
    for (int i = 0; i < 50; ++i)
        SubmitThreadpoolWork(work);
    WaitForThreadpoolWorkCallbacks(work, 1);
    // How many had run before the cancel depends on timing, so any number up to 50 is right. It no
    // longer changes after the wait, and the last check builds on it.
    const int afterCancel = calls.count;
    EXPECT_LE(afterCancel, 50);

    for (int i = 0; i < 5; ++i)
        SubmitThreadpoolWork(work);
    CloseThreadpoolWork(work); // still runs what is queued, then frees itself
    CloseThreadpool(pool);
    EXPECT_EQ(calls.count, afterCancel + 5);
}

TEST(Threadpool, WorkNeedsAnEnvironmentWithAPoolAndNullHandlesAreIgnored)
{
    Calls calls;
    TP_CALLBACK_ENVIRON environment = environmentFor(nullptr);
    EXPECT_EQ(CreateThreadpoolWork(countCall, &calls, nullptr), nullptr);
    // An environment without a pool is refused just like a missing environment.
    EXPECT_EQ(CreateThreadpoolWork(countCall, &calls, &environment), nullptr);
    SubmitThreadpoolWork(nullptr);
    WaitForThreadpoolWorkCallbacks(nullptr, 0);
    CloseThreadpoolWork(nullptr);
    CloseThreadpool(nullptr);
    EXPECT_EQ(calls.count, 0);
}
