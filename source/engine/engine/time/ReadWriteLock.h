#pragma once

#include "platform/win32/thread/SRWLock.h"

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

    private:
        void initialise();

        SRWLOCK lock;
    };
}
