/*
 * Each event or marker call goes first to the one observer shared by all threads, then to OpenGL
 * where debug groups are available. Begin and end work on a per-thread stack of flags, so an event
 * must be closed on the thread that opened it. The returned counts come from that stack and hold
 * with or without a context.
 */
#include "platform/d3d9/PerfMarkers.h"

#include "platform/win32/system/DebugOutput.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <mutex>
#include <vector>

namespace
{
    std::mutex g_observerLock;
    std::function<void(Platform::PerfCall, D3DCOLOR, const std::wstring&)> g_observer;

    // Per thread, since each thread has its own current context: whether each open event became
    // a debug group, so that closing pops only what was pushed.
    thread_local std::vector<bool> t_openEvents;

    void notify(Platform::PerfCall call, D3DCOLOR colour, const wchar_t* name)
    {
        // The lock stays held while the observer runs, so the observer must not call these
        // functions or SetPerfObserver itself.
        std::lock_guard lock(g_observerLock);
        if (g_observer)
            g_observer(call, colour, name ? std::wstring(name) : std::wstring());
    }

    bool hasDebugGroups()
    {
        // The answer is worked out again only when this thread's current context changes.
        thread_local SDL_GLContext checkedContext = nullptr;
        thread_local bool available = false;
        const SDL_GLContext current = SDL_GL_GetCurrentContext();
        if (!current)
            return false;
        if (current != checkedContext)
        {
            checkedContext = current;
            available = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
        }
        return available;
    }

    std::string utf8Of(const wchar_t* name)
    {
        return name ? Platform::Utf16UnitsToUtf8(name) : std::string();
    }
}

int D3DPERF_BeginEvent(D3DCOLOR colour, const wchar_t* name)
{
    notify(Platform::PerfCall::BeginEvent, colour, name);
    bool pushed = false;
    if (hasDebugGroups())
    {
        // Pushing onto a full stack is a GL error. The depth counts the default group, so with a
        // maximum of 64 the 63rd nested event still becomes a group and the 64th is only counted.
        GLint depth = 0;
        GLint maximum = 0;
        glGetIntegerv(GL_DEBUG_GROUP_STACK_DEPTH, &depth);
        glGetIntegerv(GL_MAX_DEBUG_GROUP_STACK_DEPTH, &maximum);
        if (depth < maximum)
        {
            const std::string text = utf8Of(name);
            glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(text.size()), text.c_str());
            pushed = true;
        }
    }
    t_openEvents.push_back(pushed);
    return static_cast<int>(t_openEvents.size());
}

int D3DPERF_EndEvent()
{
    notify(Platform::PerfCall::EndEvent, 0, nullptr);
    if (t_openEvents.empty())
        return -1;
    // An event that was not pushed must not pop, or an outer group would close in its place.
    if (t_openEvents.back() && hasDebugGroups())
        glPopDebugGroup();
    t_openEvents.pop_back();
    return static_cast<int>(t_openEvents.size());
}

void D3DPERF_SetMarker(D3DCOLOR colour, const wchar_t* name)
{
    notify(Platform::PerfCall::SetMarker, colour, name);
    if (!hasDebugGroups())
        return;
    const std::string text = utf8Of(name);
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION,
                         static_cast<GLsizei>(text.size()), text.c_str());
}

namespace Platform
{
    void SetPerfObserver(std::function<void(PerfCall, D3DCOLOR, const std::wstring&)> observer)
    {
        std::lock_guard lock(g_observerLock);
        g_observer = std::move(observer);
    }
}
