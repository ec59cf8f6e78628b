/*
 * Calls the Windows thread pool API through function pointers looked up at run time, so a missing
 * function turns a call into a no-op. LoadFunctions has to fill the shared table before a
 * ThreadPool is constructed, because the constructor leaves the pool null when the table is empty.
 * After that the owner creates a work object, submits it once per job, waits for the callbacks and
 * closes it. The callbacks share the job list and an atomic counter that deals out the places in
 * it.
 */
#include "engine/engine/time/ThreadPool.h"

#include "platform/win32/thread/Interlocked.h"
#include "platform/win32/system/SystemLibrary.h"

namespace
{
    // decltype takes each pointer's signature and calling convention from the platform's
    // declaration, so the table cannot drift from the header.
    struct PoolFunctions
    {
        decltype(&CreateThreadpool) createPool = nullptr;
        decltype(&CreateThreadpoolCleanupGroup) createCleanupGroup = nullptr;
        decltype(&CloseThreadpoolCleanupGroup) closeCleanupGroup = nullptr;
        decltype(&CloseThreadpool) closePool = nullptr;
        decltype(&SetThreadpoolThreadMaximum) setMaximum = nullptr;
        decltype(&SetThreadpoolThreadMinimum) setMinimum = nullptr;
        decltype(&CreateThreadpoolWork) createWork = nullptr;
        decltype(&SubmitThreadpoolWork) submitWork = nullptr;
        decltype(&WaitForThreadpoolWorkCallbacks) waitForCallbacks = nullptr;
        decltype(&CloseThreadpoolWork) closeWork = nullptr;
    };

    // Process-wide; written by LoadFunctions, which runs on the main thread before any pool exists.
    PoolFunctions g_functions;

    template <typename Function>
    void threadPoolLookUp(HMODULE library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(GetProcAddress(library, name));
    }
}

namespace Engine
{
    bool ThreadPool::LoadFunctions()
    {
        // Cleared first, so a failed load leaves null pointers that the wrappers check, not
        // leftovers of an earlier call.
        g_functions = PoolFunctions{};
        HMODULE library = LoadLibraryW(L"KERNEL32.DLL");
        if (!library)
            return false;
        threadPoolLookUp(library, "CreateThreadpool", g_functions.createPool);
        if (!g_functions.createPool)
        {
            FreeLibrary(library);
            return false;
        }
        threadPoolLookUp(library, "CreateThreadpoolCleanupGroup", g_functions.createCleanupGroup);
        threadPoolLookUp(library, "CloseThreadpoolCleanupGroup", g_functions.closeCleanupGroup);
        threadPoolLookUp(library, "CloseThreadpool", g_functions.closePool);
        threadPoolLookUp(library, "SetThreadpoolThreadMaximum", g_functions.setMaximum);
        threadPoolLookUp(library, "SetThreadpoolThreadMinimum", g_functions.setMinimum);
        threadPoolLookUp(library, "CreateThreadpoolWork", g_functions.createWork);
        threadPoolLookUp(library, "SubmitThreadpoolWork", g_functions.submitWork);
        threadPoolLookUp(library, "WaitForThreadpoolWorkCallbacks", g_functions.waitForCallbacks);
        threadPoolLookUp(library, "CloseThreadpoolWork", g_functions.closeWork);
        // This only gives back the reference taken by LoadLibraryW; kernel32 stays mapped for the
        // life of the process, so the stored pointers remain valid.
        FreeLibrary(library);
        return true;
    }

    void ThreadPool::InitEnvironment(TP_CALLBACK_ENVIRON& environment)
    {
        environment = TP_CALLBACK_ENVIRON{};
        environment.Version = 3;
        environment.CallbackPriority = TP_CALLBACK_PRIORITY_NORMAL;
        environment.Size = sizeof(TP_CALLBACK_ENVIRON);
    }

    ThreadPool::ThreadPool()
    {
        if (!g_functions.createPool || !g_functions.createCleanupGroup)
            return;
        pool = g_functions.createPool(nullptr);
        // This overwrites the whole environment, so the pool and group are assigned only
        // afterwards.
        InitEnvironment(environment);
        cleanupGroup = g_functions.createCleanupGroup();
        environment.Pool = pool;
        environment.CleanupGroup = cleanupGroup;
    }

    ThreadPool::~ThreadPool()
    {
        if (g_functions.closePool && pool)
            g_functions.closePool(pool);
        // The group has no members left once the pool is closed; closing it keeps it from leaking.
        if (g_functions.closeCleanupGroup && cleanupGroup)
            g_functions.closeCleanupGroup(cleanupGroup);
    }

    void ThreadPool::workCallback(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK)
    {
        auto* self = static_cast<ThreadPool*>(context);
        if (!self || self->jobs.empty())
            return;
        // InterlockedIncrement returns the new value, hence the 1 taken off below. With three jobs
        // the callbacks get 0, 1, 2 and then 0 again; a null entry uses up its turn without
        // running anything.
        const LONG taken = InterlockedIncrement(&self->counter);
        // Unsigned, so the position keeps cycling should the counter ever wrap.
        const uint32_t index = (static_cast<uint32_t>(taken) - 1u) % static_cast<uint32_t>(self->jobs.size());
        if (IThread* job = self->jobs[index])
            job->Run();
    }

    void ThreadPool::SetThreadMaximum(DWORD maximum)
    {
        if (g_functions.setMaximum && pool)
            g_functions.setMaximum(pool, maximum);
    }

    void ThreadPool::SetThreadMinimum(DWORD minimum)
    {
        if (g_functions.setMinimum && pool)
            g_functions.setMinimum(pool, minimum);
    }

    PTP_WORK ThreadPool::CreateWork()
    {
        if (!g_functions.createWork || !pool)
            return nullptr;
        // The environment binds the callbacks to this pool instead of the process default one, and
        // their context is this object, which therefore has to outlive them.
        return g_functions.createWork(&ThreadPool::workCallback, this, &environment);
    }

    void ThreadPool::SubmitWork(PTP_WORK work)
    {
        if (g_functions.submitWork && work)
            g_functions.submitWork(work);
    }

    void ThreadPool::WaitForWorkCallbacks(PTP_WORK work, bool cancelPending)
    {
        // With cancelPending, callbacks that have not started are dropped and do not advance the
        // counter; those already running are waited for either way, so their jobs must be able to
        // return.
        if (g_functions.waitForCallbacks && work)
            g_functions.waitForCallbacks(work, cancelPending ? 1 : 0);
    }

    void ThreadPool::CloseWork(PTP_WORK work)
    {
        if (g_functions.closeWork && work)
            g_functions.closeWork(work);
    }
}
