/*
 * These tests drive Engine::ThreadPool through its whole cycle: load the system functions, build a
 * pool, create a work object, submit it, wait, close it. Submitting passes no job; each callback
 * takes the next position from the pool's counter and runs the job found there, so the jobs must
 * be in place before the first submission. The jobs report through atomics and through a set of
 * thread ids shared under one mutex, which the test reads after the wait. The last tests hide
 * system functions and expect the calls to be skipped.
 */
#include "engine/engine/time/ThreadPool.h"

#include "platform/win32/system/SystemLibrary.h"
#include "support/Rendezvous.h"

#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <thread>

namespace
{
    // Records how often it ran and on which thread; optionally waits for its sibling jobs, which
    // proves that each job has a thread of its own.
    class CountingJob : public Engine::IThread
    {
    public:
        void Run() override
        {
            ++runs;
            {
                // The lock ends before the meeting below. A job that kept it while waiting would
                // stop its siblings from ever arriving.
                std::lock_guard<std::mutex> lock(*threadsMutex);
                threads->insert(std::this_thread::get_id());
            }
            if (meeting && !meeting->ArriveAndWait())
                metAll = false;
        }

        // Worker threads write these while the test thread owns the job, hence atomics.
        std::atomic<int> runs{0};
        std::atomic<bool> metAll{true};
        TestSupport::Rendezvous* meeting = nullptr;
        std::mutex* threadsMutex = nullptr;
        std::set<std::thread::id>* threads = nullptr;
    };

    class ThreadPoolTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ASSERT_TRUE(Engine::ThreadPool::LoadFunctions()); }
        void TearDown() override
        {
            // The system has to be restored first, or the reload would resolve against the changed
            // one again.
            Platform::ResetSystemLibrary();
            Engine::ThreadPool::LoadFunctions();
        }

        // The pool receives plain pointers, so callers declare the jobs before the pool and they
        // are destroyed after it.
        void Prepare(Engine::ThreadPool& pool, std::array<CountingJob, 3>& jobs, TestSupport::Rendezvous* meeting)
        {
            for (CountingJob& job : jobs)
            {
                job.meeting = meeting;
                job.threadsMutex = &threadsMutex;
                job.threads = &threads;
                pool.jobs.push_back(&job);
            }
        }

        std::mutex threadsMutex;
        std::set<std::thread::id> threads;
    };
}

TEST_F(ThreadPoolTest, EachSubmissionRunsTheNextJobOnItsOwnThread)
{
    TestSupport::Rendezvous meeting(3);
    std::array<CountingJob, 3> jobs;
    Engine::ThreadPool pool;
    Prepare(pool, jobs, &meeting);
    ASSERT_NE(pool.pool, nullptr);

    // All three jobs block in the meeting at once, so fewer than three threads could not bring
    // them together.
    pool.SetThreadMaximum(3);
    pool.SetThreadMinimum(3);
    PTP_WORK work = pool.CreateWork();
    ASSERT_NE(work, nullptr);
    for (int i = 0; i < 3; ++i)
        pool.SubmitWork(work);
    // Passing false lets pending callbacks run instead of cancelling them. After this the results
    // can be read without the mutex.
    pool.WaitForWorkCallbacks(work, false);

    for (const CountingJob& job : jobs)
    {
        EXPECT_EQ(job.runs, 1);
        EXPECT_TRUE(job.metAll);
    }
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);

    // A fourth submission wraps around to the first job.
    for (CountingJob& job : jobs)
        job.meeting = nullptr;
    // The counter stands at 3, and 3 % 3 = 0 selects the first job. Its meeting was cleared
    // because a lone job would wait for siblings that are not coming.
    pool.SubmitWork(work);
    pool.WaitForWorkCallbacks(work, false);
    EXPECT_EQ(jobs[0].runs, 2);
    EXPECT_EQ(jobs[1].runs, 1);
    EXPECT_EQ(jobs[2].runs, 1);
    pool.CloseWork(work);
}

TEST_F(ThreadPoolTest, CallbacksPickJobsRoundRobinFromTheCounter)
{
    std::array<CountingJob, 3> jobs;
    Engine::ThreadPool pool;
    Prepare(pool, jobs, nullptr);
    pool.counter = 4; // the next callback takes position 4, i.e. job 1
    // Called directly on the test thread, with the pool as context: 4 % 3 = 1.
    Engine::ThreadPool::workCallback(nullptr, &pool, nullptr);
    EXPECT_EQ(pool.counter, 5);
    EXPECT_EQ(jobs[1].runs, 1);

    // An empty list must be caught before the position is reduced modulo its size, which would
    // divide by zero.
    Engine::ThreadPool empty;
    Engine::ThreadPool::workCallback(nullptr, &empty, nullptr); // no jobs: nothing to run
    EXPECT_EQ(empty.counter, 0);
}

TEST_F(ThreadPoolTest, EnvironmentIsVersionThreeAtNormalPriorityAndNamesPoolAndGroup)
{
    TP_CALLBACK_ENVIRON environment;
    // A leftover value shows that InitEnvironment clears the flags and does not rely on a zeroed
    // structure.
    environment.Flags = 7;
    Engine::ThreadPool::InitEnvironment(environment);
    EXPECT_EQ(environment.Version, 3u);
    EXPECT_EQ(environment.Pool, nullptr);
    EXPECT_EQ(environment.CleanupGroup, nullptr);
    EXPECT_EQ(environment.CleanupGroupCancelCallback, nullptr);
    EXPECT_EQ(environment.Flags, 0u);
    EXPECT_EQ(environment.CallbackPriority, TP_CALLBACK_PRIORITY_NORMAL);
    EXPECT_EQ(environment.Size, sizeof(TP_CALLBACK_ENVIRON));

    Engine::ThreadPool pool;
    EXPECT_EQ(pool.environment.Pool, pool.pool);
    EXPECT_NE(pool.cleanupGroup, nullptr);
    EXPECT_EQ(pool.environment.CleanupGroup, pool.cleanupGroup);
    EXPECT_EQ(pool.counter, 0);
}

TEST_F(ThreadPoolTest, WithoutCreateThreadpoolThereIsNoPoolAndEveryCallIsSkipped)
{
    Platform::HideSystemFunction("CreateThreadpool");
    EXPECT_FALSE(Engine::ThreadPool::LoadFunctions());
    EXPECT_EQ(Platform::OpenSystemLibraryCount(), 0);

    std::array<CountingJob, 3> jobs;
    Engine::ThreadPool pool;
    Prepare(pool, jobs, nullptr);
    EXPECT_EQ(pool.pool, nullptr);
    pool.SetThreadMaximum(3);
    pool.SetThreadMinimum(3);
    PTP_WORK work = pool.CreateWork();
    EXPECT_EQ(work, nullptr);
    // The work is null from here on, and each call has to accept that.
    pool.SubmitWork(work);
    pool.WaitForWorkCallbacks(work, false);
    pool.CloseWork(work);
    EXPECT_EQ(jobs[0].runs, 0);

    // Undoes the hidden function, so that the failure below comes from the missing library alone.
    Platform::ResetSystemLibrary();
    Platform::SetSystemLibraryMissing(true);
    EXPECT_FALSE(Engine::ThreadPool::LoadFunctions());
}

TEST_F(ThreadPoolTest, OtherMissingFunctionsAreSkippedOneByOne)
{
    // Unlike CreateThreadpool, this function is not required for loading to succeed. The work
    // object exists, but submitting it does nothing and the wait has no callback to wait for.
    Platform::HideSystemFunction("SubmitThreadpoolWork");
    ASSERT_TRUE(Engine::ThreadPool::LoadFunctions());
    std::array<CountingJob, 3> jobs;
    Engine::ThreadPool pool;
    Prepare(pool, jobs, nullptr);
    PTP_WORK work = pool.CreateWork();
    ASSERT_NE(work, nullptr);
    pool.SubmitWork(work);
    pool.WaitForWorkCallbacks(work, false);
    pool.CloseWork(work);
    EXPECT_EQ(jobs[0].runs, 0);
}
