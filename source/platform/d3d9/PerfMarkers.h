#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <functional>
#include <string>

// Stand-in for Direct3D 9's event markers for graphics debuggers. Where the current OpenGL
// context has KHR_debug, events become debug groups and markers debug messages, which debuggers
// such as apitrace or RenderDoc show; without a current context or without the extension they
// only count. The colour is not passed on: debug groups have none.

// Opens an event; returns how many events are open afterwards.
int D3DPERF_BeginEvent(D3DCOLOR colour, const wchar_t* name);
// Closes the innermost event; returns how many stay open, or -1 when none was open.
int D3DPERF_EndEvent();
void D3DPERF_SetMarker(D3DCOLOR colour, const wchar_t* name);

namespace Platform
{
    enum class PerfCall
    {
        BeginEvent,
        EndEvent,
        SetMarker,
    };

    // Tests watch the calls (the name is empty for EndEvent); an empty function stops watching.
    void SetPerfObserver(std::function<void(PerfCall call, D3DCOLOR colour, const std::wstring& name)> observer);
}
