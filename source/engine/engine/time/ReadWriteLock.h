#pragma once

#include "platform/win32/thread/SRWLock.h"

#include <atomic>
#include <cstdint>

namespace Engine
{
    // Many readers or one writer, for data that worker steps share. Acquiring spins on the
    // system's try operation and never blocks in the kernel. The system functions are found at
    // run time; on a system without them every operation does nothing, and the engine then runs
    // every step on the main thread, so nothing is shared.
    //
    // Release as often as acquired, shared by shared and exclusive by exclusive. A shared holder
    // may take the lock shared again; it must not take it exclusively.
    class ReadWriteLock
    {
    public:
        ReadWriteLock();
        // A copy guards its own data: it starts free, whatever state the source is in.
        ReadWriteLock(const ReadWriteLock& other);
        ReadWriteLock& operator=(const ReadWriteLock& other);

        void LockShared();
        void LockExclusive();
        void UnlockShared();
        void UnlockExclusive();

        // Whether the system has all seven lock functions; resolved once per process.
        static bool LoadFunctions();
        // Forgets the resolved functions and resolves them again. Only for tests that change
        // what the system offers, while no lock is held.
        static bool ReloadFunctions();

        // Holds the lock shared for the lifetime of a scope.
        class SharedScope
        {
        public:
            explicit SharedScope(ReadWriteLock& lock) : lock(lock) { this->lock.LockShared(); }
            ~SharedScope() { lock.UnlockShared(); }
            SharedScope(const SharedScope&) = delete;
            SharedScope& operator=(const SharedScope&) = delete;

        private:
            ReadWriteLock& lock;
        };

        // Holds the lock exclusively for the lifetime of a scope.
        class ExclusiveScope
        {
        public:
            explicit ExclusiveScope(ReadWriteLock& lock) : lock(lock) { this->lock.LockExclusive(); }
            ~ExclusiveScope() { lock.UnlockExclusive(); }
            ExclusiveScope(const ExclusiveScope&) = delete;
            ExclusiveScope& operator=(const ExclusiveScope&) = delete;

        private:
            ReadWriteLock& lock;
        };

        // Counts the engine's worker threads while they run. Data that only the engine's steps
        // share has one user while none runs, and SharedScopeWithWorkers then leaves the lock
        // alone: a frame reads thousands of such values, and a hold costs more than most reads.
        // The engine raises the count on its main thread before the first worker starts and
        // lowers it after the last one has ended, at points where that thread is in no hold, so
        // a hold taken without the lock has ended before a second thread can reach the data.
        class Workers
        {
        public:
            Workers() { running.fetch_add(1, std::memory_order_release); }
            ~Workers() { running.fetch_sub(1, std::memory_order_release); }
            Workers(const Workers&) = delete;
            Workers& operator=(const Workers&) = delete;

            static bool Running() { return running.load(std::memory_order_acquire) != 0; }

        private:
            static inline std::atomic<int32_t> running{0};
        };

        // Holds the lock shared for the lifetime of a scope while workers run. Whether it holds
        // is decided once, when the scope begins, and the end releases what the beginning took.
        class SharedScopeWithWorkers
        {
        public:
            explicit SharedScopeWithWorkers(ReadWriteLock& lock) : lock(Workers::Running() ? &lock : nullptr)
            {
                if (this->lock)
                    this->lock->LockShared();
            }
            ~SharedScopeWithWorkers()
            {
                if (lock)
                    lock->UnlockShared();
            }
            SharedScopeWithWorkers(const SharedScopeWithWorkers&) = delete;
            SharedScopeWithWorkers& operator=(const SharedScopeWithWorkers&) = delete;

        private:
            ReadWriteLock* lock;
        };

    private:
        void initialise();

        SRWLOCK lock;
    };
}
