#pragma once

#include "platform/win32/WinTypes.h"

// Stand-in for the system thread pool: a small pool of our own threads. A pool starts threads as
// submitted callbacks need them, up to its maximum, and keeps at least its minimum alive, so k
// long-running callbacks on a pool with k threads all run at the same time.

struct TP_POOL;
struct TP_WORK;
struct TP_CLEANUP_GROUP;
struct TP_CALLBACK_INSTANCE;
using PTP_POOL = TP_POOL*;
using PTP_WORK = TP_WORK*;
using PTP_CLEANUP_GROUP = TP_CLEANUP_GROUP*;
using PTP_CALLBACK_INSTANCE = TP_CALLBACK_INSTANCE*;

using PTP_WORK_CALLBACK = void (*)(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_WORK work);
using PTP_CLEANUP_GROUP_CANCEL_CALLBACK = void (*)(PVOID objectContext, PVOID cleanupContext);

enum TP_CALLBACK_PRIORITY
{
    TP_CALLBACK_PRIORITY_HIGH,
    TP_CALLBACK_PRIORITY_NORMAL,
    TP_CALLBACK_PRIORITY_LOW,
    TP_CALLBACK_PRIORITY_INVALID
};

// Callback environment, version 3 layout. Only Pool is read by this layer: the work object runs
// on that pool. The other fields are kept for the code that fills them.
struct TP_CALLBACK_ENVIRON_V3
{
    DWORD Version;
    PTP_POOL Pool;
    PTP_CLEANUP_GROUP CleanupGroup;
    PTP_CLEANUP_GROUP_CANCEL_CALLBACK CleanupGroupCancelCallback;
    PVOID RaceDll;
    PVOID ActivationContext;
    PVOID FinalizationCallback;
    DWORD Flags;
    TP_CALLBACK_PRIORITY CallbackPriority;
    DWORD Size;
};
using TP_CALLBACK_ENVIRON = TP_CALLBACK_ENVIRON_V3;
using PTP_CALLBACK_ENVIRON = TP_CALLBACK_ENVIRON*;

PTP_POOL CreateThreadpool(PVOID reserved);
// Stops the pool once its queued callbacks have run and joins its threads. Must not be called
// from one of the pool's own callbacks.
void CloseThreadpool(PTP_POOL pool);
void SetThreadpoolThreadMaximum(PTP_POOL pool, DWORD maximum);
BOOL SetThreadpoolThreadMinimum(PTP_POOL pool, DWORD minimum);

PTP_CLEANUP_GROUP CreateThreadpoolCleanupGroup();
void CloseThreadpoolCleanupGroup(PTP_CLEANUP_GROUP group);

// A work object needs an environment naming a pool; without one there is nothing to run it on
// and the result is null.
PTP_WORK CreateThreadpoolWork(PTP_WORK_CALLBACK callback, PVOID context, PTP_CALLBACK_ENVIRON environment);
// Queues one more call of the work object's callback.
void SubmitThreadpoolWork(PTP_WORK work);
// Waits until no callback of the work object is queued or running; cancelPending drops the
// queued ones first.
void WaitForThreadpoolWorkCallbacks(PTP_WORK work, BOOL cancelPending);
// Frees the work object once its outstanding callbacks have run.
void CloseThreadpoolWork(PTP_WORK work);
