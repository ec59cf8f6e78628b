#pragma once

#include "engine/engine/debug/GraphicsDebugProfiler.h"

#include <string>

namespace Engine
{
    // An event of the engine's graphics-debug profiler for the lifetime of a scope, opened only
    // while a profiler is set and enabled and closed however the scope is left.
    class ProfilerEventScope
    {
    public:
        explicit ProfilerEventScope(const std::wstring& name)
        {
            const GraphicsDebugProfiler::Holder& holder = GraphicsDebugProfiler::GetInstance();
            if (!holder.IsActive())
                return;
            profiler = holder.profiler;
            profiler->BeginEvent(name);
        }
        ~ProfilerEventScope()
        {
            if (profiler)
                profiler->EndEvent();
        }
        ProfilerEventScope(const ProfilerEventScope&) = delete;
        ProfilerEventScope& operator=(const ProfilerEventScope&) = delete;

    private:
        GraphicsDebugProfiler* profiler = nullptr;
    };
}
