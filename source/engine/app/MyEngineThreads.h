#pragma once

#include "engine/engine/app/MyEngine.h"

#include <string>

namespace Engine
{
    // A step running on a pool thread: its own timer paces it with a countdown slot, as the
    // main loop's timer paces the steps that stay on the main thread. The render, update and
    // input workers differ only in the step they run and the period that paces it.
    class MyEngine::WThread : public IThread, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Step = int32_t (MyEngine::*)(TimerSlot& slot, double overshoot);

        // The period is the engine's field, read when the worker starts, as the main loop reads it.
        WThread(MyEngine* engine, const wchar_t* slotName, Step step, double MyEngine::*period);

        // Runs the step loop until the engine leaves its running state.
        void Run() override;

        // The step's slot: the engine's own step of the same name.
        int32_t onStep(TimerSlot& slot, double overshoot) { return (engine->*step)(slot, overshoot); }

    private:
        MyEngine* const engine;
        Timer timer;
        const std::wstring slotName;
        const Step step;
        double MyEngine::*const period;
    };
}
