#pragma once

#include "platform/win32/thread/Threadpool.h"

#include <cstdint>
#include <vector>

namespace Engine
{
    // A job that a pool thread runs for its whole life: the engine's render, update or input
    // step loop, which returns once the engine stops running.
    class IThread
    {
    public:
        virtual ~IThread() = default;
        virtual void Run() = 0;
    };

    // One system thread pool with its cleanup group and a list of jobs. A single work object
    // runs the jobs round-robin: each submission of it runs the next job, so k submissions run
    // k jobs, each on its own pool thread. The system functions are found at run time
    // (LoadFunctions); every call whose function is missing is skipped.
    class ThreadPool
    {
    public:
        // The jobs belong to their owner; the pool only runs them.
        std::vector<IThread*> jobs;
        PTP_POOL pool = nullptr;
        TP_CALLBACK_ENVIRON environment{};
        PTP_CLEANUP_GROUP cleanupGroup = nullptr;
        // Round-robin position, advanced atomically by every callback.
        LONG counter = 0;

        ThreadPool();
        ~ThreadPool();
        ThreadPool(const ThreadPool&) = delete;
        ThreadPool& operator=(const ThreadPool&) = delete;

        // Resolves the thread-pool functions; true when at least CreateThreadpool was found.
        // The owner calls it once, before constructing a pool, and keeps the result.
        static bool LoadFunctions();

        // Version 3, no pool, group or callbacks, flags 0, normal priority.
        static void InitEnvironment(TP_CALLBACK_ENVIRON& environment);

        // The work callback: runs the job after the previous one, context being the pool.
        static void workCallback(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_WORK work);

        // The pool calls the engine's main loop makes, each skipped when its function is missing.
        void SetThreadMaximum(DWORD maximum);
        void SetThreadMinimum(DWORD minimum);
        // A work object running workCallback with this pool as context; null when none can be made.
        PTP_WORK CreateWork();
        void SubmitWork(PTP_WORK work);
        void WaitForWorkCallbacks(PTP_WORK work, bool cancelPending);
        void CloseWork(PTP_WORK work);
    };
}
