#pragma once

#include <string>

namespace Engine
{
    // Named events and markers for a graphics debugger, provided by the renderer back end.
    // Callers emit them only while a profiler is set and enabled.
    class GraphicsDebugProfiler
    {
    public:
        virtual ~GraphicsDebugProfiler() = default;

        virtual void BeginEvent(const std::wstring& name) = 0;
        virtual void EndEvent() = 0;
        virtual void SetMarker(const std::wstring& name) = 0;

        // The process-wide holder: the back end sets profiler, the DEBUG option sets enabled.
        struct Holder
        {
            GraphicsDebugProfiler* profiler = nullptr;
            bool enabled = false;

            bool IsActive() const { return profiler != nullptr && enabled; }
        };

        static Holder& GetInstance()
        {
            static Holder holder;
            return holder;
        }
    };
}
