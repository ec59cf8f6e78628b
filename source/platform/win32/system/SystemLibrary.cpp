#include "platform/win32/system/SystemLibrary.h"

#include "platform/win32/thread/SRWLock.h"
#include "platform/win32/thread/Threadpool.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>

struct SystemLibraryHandle
{
};

namespace
{
    constexpr DWORD kDefaultMajor = 10;
    constexpr DWORD kDefaultMinor = 0;

    SystemLibraryHandle g_kernel32;

    struct SystemState
    {
        std::mutex mutex;
        DWORD major = kDefaultMajor;
        DWORD minor = kDefaultMinor;
        bool libraryMissing = false;
        std::set<std::string> hidden;
        std::atomic<int32_t> openCount{0};
    };

    SystemState& systemLibraryState()
    {
        static SystemState s;
        return s;
    }

    template <typename Function>
    FARPROC asProc(Function function)
    {
        return reinterpret_cast<FARPROC>(function);
    }

    const std::map<std::string, FARPROC>& exports()
    {
        static const std::map<std::string, FARPROC> table = {
            {"InitializeSRWLock", asProc(&InitializeSRWLock)},
            {"AcquireSRWLockShared", asProc(&AcquireSRWLockShared)},
            {"AcquireSRWLockExclusive", asProc(&AcquireSRWLockExclusive)},
            {"TryAcquireSRWLockShared", asProc(&TryAcquireSRWLockShared)},
            {"TryAcquireSRWLockExclusive", asProc(&TryAcquireSRWLockExclusive)},
            {"ReleaseSRWLockShared", asProc(&ReleaseSRWLockShared)},
            {"ReleaseSRWLockExclusive", asProc(&ReleaseSRWLockExclusive)},
            {"CreateThreadpool", asProc(&CreateThreadpool)},
            {"CloseThreadpool", asProc(&CloseThreadpool)},
            {"SetThreadpoolThreadMaximum", asProc(&SetThreadpoolThreadMaximum)},
            {"SetThreadpoolThreadMinimum", asProc(&SetThreadpoolThreadMinimum)},
            {"CreateThreadpoolCleanupGroup", asProc(&CreateThreadpoolCleanupGroup)},
            {"CloseThreadpoolCleanupGroup", asProc(&CloseThreadpoolCleanupGroup)},
            {"CreateThreadpoolWork", asProc(&CreateThreadpoolWork)},
            {"SubmitThreadpoolWork", asProc(&SubmitThreadpoolWork)},
            {"WaitForThreadpoolWorkCallbacks", asProc(&WaitForThreadpoolWorkCallbacks)},
            {"CloseThreadpoolWork", asProc(&CloseThreadpoolWork)},
        };
        return table;
    }

    // Library names compare case-insensitively, as the original's do.
    bool namesKernel32(const wchar_t* fileName)
    {
        const std::wstring wanted = L"kernel32.dll";
        std::wstring name = fileName;
        std::transform(name.begin(), name.end(), name.begin(),
                       [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
        return name == wanted;
    }
}

HMODULE LoadLibraryW(const wchar_t* fileName)
{
    if (!fileName || !namesKernel32(fileName))
        return nullptr;
    SystemState& s = systemLibraryState();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.libraryMissing)
            return nullptr;
    }
    ++s.openCount;
    return &g_kernel32;
}

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    if (module != &g_kernel32 || !procName)
        return nullptr;
    SystemState& s = systemLibraryState();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.hidden.count(procName))
            return nullptr;
    }
    const auto found = exports().find(procName);
    return found == exports().end() ? nullptr : found->second;
}

BOOL FreeLibrary(HMODULE module)
{
    if (module != &g_kernel32)
        return 0;
    --systemLibraryState().openCount;
    return 1;
}

BOOL GetVersionExW(OSVERSIONINFOW* info)
{
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW))
        return 0;
    SystemState& s = systemLibraryState();
    std::lock_guard<std::mutex> lock(s.mutex);
    info->dwMajorVersion = s.major;
    info->dwMinorVersion = s.minor;
    info->dwBuildNumber = 0;
    info->dwPlatformId = 2;
    std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), uint16_t{0});
    return 1;
}

namespace Platform
{
    void SetSystemVersion(DWORD major, DWORD minor)
    {
        SystemState& s = systemLibraryState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.major = major;
        s.minor = minor;
    }

    void HideSystemFunction(const std::string& name)
    {
        SystemState& s = systemLibraryState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.hidden.insert(name);
    }

    void SetSystemLibraryMissing(bool missing)
    {
        SystemState& s = systemLibraryState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.libraryMissing = missing;
    }

    void ResetSystemLibrary()
    {
        SystemState& s = systemLibraryState();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.major = kDefaultMajor;
        s.minor = kDefaultMinor;
        s.libraryMissing = false;
        s.hidden.clear();
    }

    int32_t OpenSystemLibraryCount()
    {
        return systemLibraryState().openCount.load();
    }
}
