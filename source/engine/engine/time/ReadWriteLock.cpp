#include "engine/engine/time/ReadWriteLock.h"

#include "platform/win32/system/SystemLibrary.h"

namespace
{
    using InitializeFunction = void (*)(PSRWLOCK);
    using ReleaseFunction = void (*)(PSRWLOCK);
    using AcquireFunction = void (*)(PSRWLOCK);
    using TryAcquireFunction = BOOLEAN (*)(PSRWLOCK);

    struct LockFunctions
    {
        bool available = false;
        InitializeFunction initialize = nullptr;
        ReleaseFunction releaseExclusive = nullptr;
        ReleaseFunction releaseShared = nullptr;
        // Resolved for completeness of the check but never called: acquiring always spins.
        AcquireFunction acquireExclusive = nullptr;
        AcquireFunction acquireShared = nullptr;
        TryAcquireFunction tryAcquireExclusive = nullptr;
        TryAcquireFunction tryAcquireShared = nullptr;
    };

    template <typename Function>
    Function lookUp(HMODULE library, const char* name)
    {
        return reinterpret_cast<Function>(GetProcAddress(library, name));
    }

    // The lock functions arrived with version 6.1; anything older does without workers.
    bool systemIsRecentEnough()
    {
        OSVERSIONINFOW info{};
        info.dwOSVersionInfoSize = sizeof(info);
        if (!GetVersionExW(&info))
            return false;
        return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 1);
    }

    LockFunctions resolve()
    {
        LockFunctions f;
        HMODULE library = LoadLibraryW(L"KERNEL32.DLL");
        if (!library)
            return f;
        if (!systemIsRecentEnough())
        {
            FreeLibrary(library);
            return f;
        }
        f.initialize = lookUp<InitializeFunction>(library, "InitializeSRWLock");
        if (!f.initialize)
        {
            FreeLibrary(library);
            return f;
        }
        f.releaseExclusive = lookUp<ReleaseFunction>(library, "ReleaseSRWLockExclusive");
        f.releaseShared = lookUp<ReleaseFunction>(library, "ReleaseSRWLockShared");
        f.acquireExclusive = lookUp<AcquireFunction>(library, "AcquireSRWLockExclusive");
        f.acquireShared = lookUp<AcquireFunction>(library, "AcquireSRWLockShared");
        f.tryAcquireExclusive = lookUp<TryAcquireFunction>(library, "TryAcquireSRWLockExclusive");
        f.tryAcquireShared = lookUp<TryAcquireFunction>(library, "TryAcquireSRWLockShared");
        FreeLibrary(library);
        f.available = f.releaseExclusive && f.releaseShared && f.acquireExclusive && f.acquireShared &&
                      f.tryAcquireExclusive && f.tryAcquireShared;
        return f;
    }

    // Nothing between the attempts: a waiting thread keeps its processor until the lock is free,
    // so a worker never sleeps in the kernel over a lock that is held only briefly.
    void spin(TryAcquireFunction tryAcquire, PSRWLOCK lock)
    {
        while (!tryAcquire(lock))
        {
        }
    }

    // Resolved on first use, which happens on the main thread before any worker starts. Inline:
    // the window caches take a lock on every read of a stale value.
    [[gnu::always_inline]] inline LockFunctions& functions()
    {
        static LockFunctions resolved = resolve();
        return resolved;
    }
}

namespace Engine
{
    ReadWriteLock::ReadWriteLock()
    {
        initialise();
    }

    ReadWriteLock::ReadWriteLock(const ReadWriteLock&)
    {
        initialise();
    }

    ReadWriteLock& ReadWriteLock::operator=(const ReadWriteLock&)
    {
        // The lock belongs to this object's data, not to the values copied into it.
        return *this;
    }

    void ReadWriteLock::initialise()
    {
        const LockFunctions& f = functions();
        if (f.available)
            f.initialize(&lock);
    }

    void ReadWriteLock::LockShared()
    {
        const LockFunctions& f = functions();
        if (f.available)
            spin(f.tryAcquireShared, &lock);
    }

    void ReadWriteLock::LockExclusive()
    {
        const LockFunctions& f = functions();
        if (f.available)
            spin(f.tryAcquireExclusive, &lock);
    }

    void ReadWriteLock::UnlockShared()
    {
        const LockFunctions& f = functions();
        if (f.available)
            f.releaseShared(&lock);
    }

    void ReadWriteLock::UnlockExclusive()
    {
        const LockFunctions& f = functions();
        if (f.available)
            f.releaseExclusive(&lock);
    }

    bool ReadWriteLock::LoadFunctions()
    {
        return functions().available;
    }

    bool ReadWriteLock::ReloadFunctions()
    {
        functions() = resolve();
        return functions().available;
    }
}
