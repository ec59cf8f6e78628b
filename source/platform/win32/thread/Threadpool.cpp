#include "platform/win32/thread/Threadpool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct TP_CALLBACK_INSTANCE
{
};

struct TP_CLEANUP_GROUP
{
};

struct TP_POOL
{
    std::mutex mutex;
    std::condition_variable queued;  // a callback was submitted, or the pool is closing
    std::condition_variable settled; // a callback finished
    std::deque<TP_WORK*> queue;
    std::vector<std::thread> threads;
    DWORD maximum = 512;
    DWORD minimum = 0;
    DWORD idle = 0; // threads free to take a queued callback
    bool closing = false;
};

struct TP_WORK
{
    TP_POOL* pool = nullptr;
    PTP_WORK_CALLBACK callback = nullptr;
    PVOID context = nullptr;
    DWORD queued = 0;
    DWORD running = 0;
    bool closed = false;
};

namespace
{
    bool isSettled(const TP_WORK& work)
    {
        return work.queued == 0 && work.running == 0;
    }

    // Called with the pool's mutex held.
    void deleteIfClosedAndSettled(TP_WORK* work)
    {
        if (work->closed && isSettled(*work))
            delete work;
    }

    void runThread(TP_POOL* pool)
    {
        std::unique_lock<std::mutex> lock(pool->mutex);
        for (;;)
        {
            pool->queued.wait(lock, [pool] { return pool->closing || !pool->queue.empty(); });
            if (pool->queue.empty())
                return;

            TP_WORK* work = pool->queue.front();
            pool->queue.pop_front();
            --pool->idle;
            --work->queued;
            ++work->running;

            lock.unlock();
            TP_CALLBACK_INSTANCE instance;
            work->callback(&instance, work->context, work);
            lock.lock();

            ++pool->idle;
            --work->running;
            deleteIfClosedAndSettled(work);
            pool->settled.notify_all();
        }
    }

    // Called with the pool's mutex held. A new thread counts as idle at once, so callbacks
    // submitted before it first waits are not counted twice.
    void startThread(TP_POOL* pool)
    {
        ++pool->idle;
        pool->threads.emplace_back(runThread, pool);
    }
}

PTP_POOL CreateThreadpool(PVOID)
{
    return new TP_POOL;
}

void CloseThreadpool(PTP_POOL pool)
{
    if (!pool)
        return;
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->closing = true;
    }
    pool->queued.notify_all();
    for (std::thread& thread : pool->threads)
        thread.join();
    delete pool;
}

void SetThreadpoolThreadMaximum(PTP_POOL pool, DWORD maximum)
{
    if (!pool)
        return;
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->maximum = maximum;
    pool->minimum = std::min(pool->minimum, maximum);
}

BOOL SetThreadpoolThreadMinimum(PTP_POOL pool, DWORD minimum)
{
    if (!pool)
        return 0;
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->minimum = minimum;
    pool->maximum = std::max(pool->maximum, minimum);
    while (pool->threads.size() < minimum)
        startThread(pool);
    return 1;
}

PTP_CLEANUP_GROUP CreateThreadpoolCleanupGroup()
{
    return new TP_CLEANUP_GROUP;
}

void CloseThreadpoolCleanupGroup(PTP_CLEANUP_GROUP group)
{
    delete group;
}

PTP_WORK CreateThreadpoolWork(PTP_WORK_CALLBACK callback, PVOID context, PTP_CALLBACK_ENVIRON environment)
{
    if (!callback || !environment || !environment->Pool)
        return nullptr;
    auto* work = new TP_WORK;
    work->pool = environment->Pool;
    work->callback = callback;
    work->context = context;
    return work;
}

void SubmitThreadpoolWork(PTP_WORK work)
{
    if (!work)
        return;
    TP_POOL* pool = work->pool;
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->queue.push_back(work);
        ++work->queued;
        if (pool->queue.size() > pool->idle && pool->threads.size() < pool->maximum)
            startThread(pool);
    }
    pool->queued.notify_one();
}

void WaitForThreadpoolWorkCallbacks(PTP_WORK work, BOOL cancelPending)
{
    if (!work)
        return;
    TP_POOL* pool = work->pool;
    std::unique_lock<std::mutex> lock(pool->mutex);
    if (cancelPending)
    {
        std::erase(pool->queue, work);
        work->queued = 0;
    }
    pool->settled.wait(lock, [work] { return isSettled(*work); });
}

void CloseThreadpoolWork(PTP_WORK work)
{
    if (!work)
        return;
    std::lock_guard<std::mutex> lock(work->pool->mutex);
    work->closed = true;
    deleteIfClosedAndSettled(work);
}
