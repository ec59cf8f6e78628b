/*
 * Shows a message box by one of three routes: an installed observer takes it, else SDL shows it,
 * else caption and text go to standard error. The observer is shared state under a mutex, which
 * stays held while the observer runs. Each route ends in IDOK.
 */
#include "platform/win32/window/MessageBox.h"

#include "platform/win32/system/DebugOutput.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
    std::mutex g_observerMutex;
    std::function<void(const std::wstring&, const std::wstring&, UINT)> g_messageBoxObserver;

    // A variable that is set but empty counts as missing.
    bool hasVariable(const char* name)
    {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    }

    bool driverIsHeadless()
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    }

    bool displayExists()
    {
        return (hasVariable("DISPLAY") || hasVariable("WAYLAND_DISPLAY")) && !driverIsHeadless();
    }

    void writeToStandardError(const std::string& caption, const std::string& text)
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
    }
}

int MessageBoxW(HWND, const wchar_t* text, const wchar_t* caption, UINT type)
{
    const std::wstring wideText = text ? text : L"";
    const std::wstring wideCaption = caption ? caption : L"";
    {
        // This mutex is not recursive, so an observer must not call MessageBoxW or
        // SetMessageBoxObserver itself.
        std::lock_guard<std::mutex> lock(g_observerMutex);
        if (g_messageBoxObserver)
        {
            g_messageBoxObserver(wideText, wideCaption, type);
            return IDOK;
        }
    }
    const std::string utf8Text = Platform::Utf16UnitsToUtf8(wideText);
    const std::string utf8Caption = Platform::Utf16UnitsToUtf8(wideCaption);
    const Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    // Without a display SDL is not asked at all. A nonzero result is SDL's sign of failure and
    // sends the text to standard error too.
    if (!displayExists() || SDL_ShowSimpleMessageBox(flags, utf8Caption.c_str(), utf8Text.c_str(), nullptr) != 0)
        writeToStandardError(utf8Caption, utf8Text);
    return IDOK;
}

namespace Platform
{
    void SetMessageBoxObserver(std::function<void(const std::wstring&, const std::wstring&, UINT)> observer)
    {
        std::lock_guard<std::mutex> lock(g_observerMutex);
        g_messageBoxObserver = std::move(observer);
    }
}
