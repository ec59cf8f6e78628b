/*
 * Passes event and marker names on to Direct3D 9's performance-marker calls, all in one colour,
 * and enters itself in the engine's profiler holder for its own lifetime.
 */
#include "plugins/d3d9/D3D9GraphicsDebugProfiler.h"

#include "platform/d3d9/PerfMarkers.h"

namespace D3D9
{
    namespace
    {
        // Opaque red.
        constexpr D3DCOLOR kEventColour = 0xFFFF0000;
    }

    D3D9GraphicsDebugProfiler::D3D9GraphicsDebugProfiler()
    {
        // Replaces a profiler already in the holder: the one constructed last is in use.
        GetInstance().profiler = this;
    }

    D3D9GraphicsDebugProfiler::~D3D9GraphicsDebugProfiler()
    {
        Holder& holder = GetInstance();
        // A later profiler may have taken the holder; it stays.
        if (holder.profiler == this)
            holder.profiler = nullptr;
    }

    void D3D9GraphicsDebugProfiler::BeginEvent(const std::wstring& name)
    {
        D3DPERF_BeginEvent(kEventColour, name.c_str());
    }

    void D3D9GraphicsDebugProfiler::EndEvent()
    {
        D3DPERF_EndEvent();
    }

    void D3D9GraphicsDebugProfiler::SetMarker(const std::wstring& name)
    {
        D3DPERF_SetMarker(kEventColour, name.c_str());
    }
}
