#pragma once

#include "engine/engine/debug/GraphicsDebugProfiler.h"
#include "engine/render/ProfilerEventScope.h"

#include <string>

namespace D3D9
{
    // Labels parts of a frame for graphics debuggers through Direct3D 9's event markers. The one
    // the renderer makes is the engine's profiler for as long as it lives; callers ask the holder
    // whether it is set and enabled before they use it.
    class D3D9GraphicsDebugProfiler : public Engine::GraphicsDebugProfiler
    {
    public:
        D3D9GraphicsDebugProfiler();
        ~D3D9GraphicsDebugProfiler() override;

        D3D9GraphicsDebugProfiler(const D3D9GraphicsDebugProfiler&) = delete;
        D3D9GraphicsDebugProfiler& operator=(const D3D9GraphicsDebugProfiler&) = delete;

        void BeginEvent(const std::wstring& name) override;
        void EndEvent() override;
        void SetMarker(const std::wstring& name) override;
    };

    // Opens an event for the lifetime of the scope when the engine's profiler is set and enabled.
    using ProfilerEventScope = Engine::ProfilerEventScope;
}
