#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

// Stand-in for finding system functions at run time. "KERNEL32.DLL" is the one library there is;
// it exports the slim reader/writer lock and thread-pool functions of this layer. On Linux they
// are always found, unless a test hides them to walk the engine's fallback paths.

// The generic function pointer GetProcAddress hands out; callers cast it to the real signature.
using FARPROC = void (*)();

HMODULE LoadLibraryW(const wchar_t* fileName);
FARPROC GetProcAddress(HMODULE module, const char* procName);
BOOL FreeLibrary(HMODULE module);

// The 276-byte version record of the original interface (UTF-16 service-pack text).
struct OSVERSIONINFOW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    uint16_t szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);

// Fills the version numbers; fails when dwOSVersionInfoSize does not name the record's size.
BOOL GetVersionExW(OSVERSIONINFOW* info);

namespace Platform
{
    // The system version GetVersionExW reports (10.0 unless a test says otherwise).
    void SetSystemVersion(DWORD major, DWORD minor);
    // A hidden function is not found by GetProcAddress.
    void HideSystemFunction(const std::string& name);
    // A missing library cannot be loaded at all.
    void SetSystemLibraryMissing(bool missing);
    // Back to a system that has everything.
    void ResetSystemLibrary();
    // Loads not yet matched by FreeLibrary, so tests can see that every lookup releases it.
    int32_t OpenSystemLibraryCount();
}
