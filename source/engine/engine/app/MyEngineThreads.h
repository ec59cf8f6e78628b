#pragma once

#include "engine/engine/app/MyEngine.h"

#include <string>

namespace Engine
{
    // A step running on a pool thread: its own timer paces it with a countdown slot, as the
    // main loop's timer paces the steps that stay on the main thread.
    class MyEngine::WThread : public IThread, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        WThread(MyEngine* engine, const wchar_t* slotName);

        // Runs the step loop until the engine leaves its running state.
        void Run() override;

    protected:
        // The step's own slot and period.
        virtual void connect(TimerSlot& slot) = 0;
        virtual double period() const = 0;

        MyEngine* engine;
        Timer timer;

    private:
        const std::wstring slotName;
    };

    class MyEngine::RenderThread : public MyEngine::WThread
    {
    public:
        explicit RenderThread(MyEngine* engine) : WThread(engine, L"TIMER_RENDER") {}
        int32_t onRenderStep(TimerSlot& slot, double overshoot) { return engine->onRenderStep(slot, overshoot); }

    protected:
        void connect(TimerSlot& slot) override { slot.fired.connect(this, &RenderThread::onRenderStep, 0x7FFFFFFF); }
        double period() const override { return engine->renderPeriod; }
    };

    class MyEngine::UpdateThread : public MyEngine::WThread
    {
    public:
        explicit UpdateThread(MyEngine* engine) : WThread(engine, L"TIMER_UPDATE") {}
        int32_t onUpdateStep(TimerSlot& slot, double overshoot) { return engine->onUpdateStep(slot, overshoot); }

    protected:
        void connect(TimerSlot& slot) override { slot.fired.connect(this, &UpdateThread::onUpdateStep, 0x7FFFFFFF); }
        double period() const override { return engine->updatePeriod; }
    };

    class MyEngine::InputThread : public MyEngine::WThread
    {
    public:
        explicit InputThread(MyEngine* engine) : WThread(engine, L"TIMER_INPUT") {}
        int32_t onInputStep(TimerSlot& slot, double overshoot) { return engine->onInputStep(slot, overshoot); }

    protected:
        void connect(TimerSlot& slot) override { slot.fired.connect(this, &InputThread::onInputStep, 0x7FFFFFFF); }
        double period() const override { return engine->inputPeriod; }
    };
}
