#include "engine/engine/app/MyEngine.h"

#include "engine/render/display/Display.h"
#include "engine/engine/app/FrameStatistics.h"
#include "engine/engine/app/StepDue.h"
#include "engine/render/display/IWindow.h"
#include "engine/app/MyEngineThreads.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/input/Cursor.h"
#include "engine/input/InputControllerManager.h"
#include "engine/input/InputManager.h"
#include "engine/render/IRenderer.h"

#include "platform/win32/system/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>

namespace Engine
{
    namespace
    {
        std::function<void(uint32_t)>& sleepFunction()
        {
            static std::function<void(uint32_t)> sleep;
            return sleep;
        }

        void loopSleep(uint32_t waitMilliseconds)
        {
            const uint32_t milliseconds = MyEngine::LoopSleepTime(waitMilliseconds);
            if (milliseconds == 0)
                return;
            if (sleepFunction())
                sleepFunction()(milliseconds);
            else
                Sleep(milliseconds);
        }

        // A period that is no positive number (a frame rate of 0 or below, or none at all) would
        // make its step fire on every pass: the engine's own fastest period stands in for it.
        double effectivePeriod(double period)
        {
            constexpr double fastest = 1.0 / 6000.0;
            return period > 0.0 ? period : fastest;
        }

        // A step that fired late by more than half its period measures real time; on time, it
        // advances by exactly one period. At rest a step measures real time as well: its countdown
        // is moved to keep the steps together, so the period says nothing of the time that passed.
        // Returns the step's delta.
        float advanceStepTimer(Timer& timer, double period, double overshoot, bool resting)
        {
            if (resting || overshoot > 0.5 * period)
                timer.Update(true);
            else
                timer.Update(period, true);
            return static_cast<float>(timer.delta);
        }

        // The next countdown makes up for the overshoot, but never runs shorter than half a period.
        void restartCountdown(TimerSlot& slot, double period, double overshoot)
        {
            const double rest = period - overshoot;
            slot.Start(rest > 0.5 * period ? rest : 0.5 * period);
        }

        // While the render step keeps frame after frame, nothing on the screen moves: the steps on
        // the main loop then come at the rest pace, and a window message brings them back at once,
        // as do two frames drawn in a row (something moves). A single frame drawn now and then (a
        // text cursor's blink, a clock's second) leaves the rest as it is, but the update and render
        // steps after it come at their own pace, so that a movement it began is seen at once.
        constexpr uint32_t kKeptFramesBeforeRest = 12;
        // What is due earlier at rest (a text cursor's blink, a clock's second, a music stream's
        // refill, a window's delayed blend) tells the engine, and the update step comes then.
        // A rest begins at a quarter of a second, for whatever counts down without telling; once
        // the screen has kept still for kRestStepsBeforeLong steps, a step comes once a second
        // unless something is due sooner.
        constexpr double kRestPeriod = 0.25;
        constexpr double kLongRestPeriod = 1.0;
        constexpr uint32_t kRestStepsBeforeLong = 8;
        // At rest the input and update steps come together and the render step just after them,
        // so that the loop wakes twice per rest period and what the update changed is drawn in the
        // same period rather than the next (in one pass the steps run in name order: input,
        // render, update).
        constexpr double kRestRenderLag = 0.002;
        // A step at rest may come this much later than its rest's period (a loaded machine, a
        // wake rounded up) and still count whole.
        constexpr double kRestStepBound = 1.5;

        struct RestPace
        {
            uint32_t keptInARow = 0;
            // Update steps since the rest began; a frame drawn now and then does not end it.
            uint32_t restSteps = 0;
            bool resting = false;
            bool drawnAtRest = false;
            double wokenFrom = 0.0;
            bool Resting() const { return resting; }
            double Period() const { return restSteps >= kRestStepsBeforeLong ? kLongRestPeriod : kRestPeriod; }
            void Step()
            {
                if (resting)
                    ++restSteps;
            }
            void Wake()
            {
                wokenFrom = resting ? Period() : 0.0;
                keptInARow = 0;
                restSteps = 0;
                resting = false;
                drawnAtRest = false;
            }
            void Frame(bool kept)
            {
                if (kept)
                {
                    // Counted at rest too: a frame drawn now and then must not look like the
                    // second of two in a row.
                    ++keptInARow;
                    resting = resting || keptInARow >= kKeptFramesBeforeRest;
                    return;
                }
                if (keptInARow == 0)
                {
                    resting = false;
                    restSteps = 0;
                }
                drawnAtRest = resting;
                keptInARow = 0;
            }
            bool TakeDrawnAtRest() { return std::exchange(drawnAtRest, false); }
            // The period of the rest a message ended, once; 0 when none did since.
            double TakeWokenFrom() { return std::exchange(wokenFrom, 0.0); }
        };

        RestPace& restPace()
        {
            static RestPace pace;
            return pace;
        }

        // Steps that run as workers keep their pace: no window message reaches them.
        bool restingStep(bool workers)
        {
            return !workers && restPace().Resting();
        }

        // A step's period: at rest no shorter than the rest pace.
        double pacedPeriod(double period, bool workers)
        {
            const double own = effectivePeriod(period);
            return restingStep(workers) ? std::max(own, restPace().Period()) : own;
        }

        // Every running countdown of the timer's own slots ends at its next update, late by more
        // than its period, so that the steps read the clock for how long the rest lasted.
        void makeStepsDue(Timer& timer)
        {
            for (const std::shared_ptr<TimeMeasure>& child : timer.GetAll())
                if (auto* slot = dynamic_cast<TimerSlot*>(child.get()); slot && slot->running)
                    slot->elapsed = slot->target + kLongRestPeriod + 1.0;
        }

        // Seconds until the first running countdown among the timer's own slots ends; below 0 when
        // none runs.
        double secondsToNextStep(Timer& timer)
        {
            double next = -1.0;
            for (const std::shared_ptr<TimeMeasure>& child : timer.GetAll())
                if (const auto* slot = dynamic_cast<const TimerSlot*>(child.get()); slot && slot->running)
                {
                    const double rest = std::max(slot->target - slot->elapsed, 0.0);
                    next = next < 0.0 ? rest : std::min(next, rest);
                }
            return next;
        }

        // The steps of the main loop's own timer, where the rest pace keeps them in step.
        class MainSteps
        {
        public:
            explicit MainSteps(Timer& timer)
                : input(slotOf(timer, L"TIMER_INPUT")), render(slotOf(timer, L"TIMER_RENDER")),
                  update(slotOf(timer, L"TIMER_UPDATE"))
            {
            }

            // At rest the input step ends with the update step and the render step just after it;
            // after a frame drawn at rest the update step comes at its own pace (the render step
            // follows it), for a movement that frame may have begun. A step is moved only in the
            // pass in which it fired and started its next countdown (nothing of it has run yet),
            // so that each one still fires.
            void Keep(double updatePeriod)
            {
                if (!restPace().Resting() || !update || !update->running)
                    return;
                if (restPace().TakeDrawnAtRest())
                    update->target = std::min(update->target, update->elapsed + updatePeriod);
                const double due = update->target - update->elapsed;
                if (justStarted(input.get()))
                    input->target = due;
                // Fired in the same pass as the update step (a late pass), the render step came
                // first: it comes again just after.
                if (justStarted(render.get()))
                    render->target = (justStarted(update.get()) ? 0.0 : due) + kRestRenderLag;
            }

        private:
            static bool justStarted(const TimerSlot* slot) { return slot && slot->running && slot->elapsed == 0.0; }

            static std::shared_ptr<TimerSlot> slotOf(Timer& timer, const wchar_t* name)
            {
                return std::dynamic_pointer_cast<TimerSlot>(timer.Get(name));
            }

            std::shared_ptr<TimerSlot> input;
            std::shared_ptr<TimerSlot> render;
            std::shared_ptr<TimerSlot> update;
        };

        // Paces the main loop's message pump when every step runs as a worker.
        class MessagePacer : public SigSlot::has_slots<SigSlot::multi_threaded_local>
        {
        public:
            explicit MessagePacer(double period) : period(period) {}

            int32_t onPace(TimerSlot& slot, double overshoot)
            {
                restartCountdown(slot, period, overshoot);
                return 0;
            }

        private:
            double period;
        };
    }

    void MyEngine::SetSleepFunction(std::function<void(uint32_t milliseconds)> sleep)
    {
        sleepFunction() = std::move(sleep);
    }

    uint32_t MyEngine::LoopSleepTime(uint32_t waitMilliseconds)
    {
        const auto milliseconds = static_cast<uint32_t>(static_cast<double>(waitMilliseconds) * 0.8);
        return std::min<uint32_t>(milliseconds, 100);
    }

    MyEngine::WThread::WThread(MyEngine* engine, const wchar_t* slotName, Step step, double MyEngine::*period)
        : engine(engine), timer(L"INTERNAL_TIMER", true), slotName(slotName), step(step), period(period)
    {
    }

    void MyEngine::WThread::Run()
    {
        // An error must not end the process on a pool thread: the main loop throws it instead.
        try
        {
            const std::shared_ptr<TimerSlot> slot = timer.CreateTimerSlot(slotName);
            if (!slot)
                return;
            slot->fired.connect(this, &WThread::onStep, 0x7FFFFFFF);
            if (!slot->running)
                slot->Start(effectivePeriod(engine->*period));
            while (engine->state == 1)
            {
                timer.Update(true);
                loopSleep(timer.wait_ms);
            }
            timer.Remove(slot);
        }
        catch (...)
        {
            engine->keepWorkerError(std::current_exception());
        }
    }

    const int32_t& MyEngine::Start()
    {
        log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::Start");
        if (state == -1)
        {
            log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::Start", L" MainLoop ended with:",
                        exitCode);
            return exitCode;
        }
        GetDisplay()->GetWindow()->Show(true);
        state = 1;

        const bool workers = workersPossible();
        Timer mainTimer(L"INTERNAL_TIMER", true);
        ThreadPool pool;
        bool anyOnMainThread = false;
        const auto plan = [&](int32_t bit, std::shared_ptr<WThread>& worker, const wchar_t* slotName,
                              WThread::Step step, double MyEngine::*period) {
            if (workers && (threads & bit) != 0)
            {
                worker = std::make_shared<WThread>(this, slotName, step, period);
                pool.jobs.push_back(worker.get());
                return;
            }
            anyOnMainThread = true;
            const std::shared_ptr<TimerSlot> slot = mainTimer.CreateTimerSlot(slotName);
            slot->fired.connect(this, step, 0x7FFFFFFF);
            if (!slot->running)
                slot->Start(effectivePeriod(this->*period));
        };
        plan(MyEngineThreads::RENDER, renderThread, L"TIMER_RENDER", &MyEngine::onRenderStep, &MyEngine::renderPeriod);
        plan(MyEngineThreads::UPDATE, updateThread, L"TIMER_UPDATE", &MyEngine::onUpdateStep, &MyEngine::updatePeriod);
        plan(MyEngineThreads::INPUT, inputThread, L"TIMER_INPUT", &MyEngine::onInputStep, &MyEngine::inputPeriod);

        // With every step on a worker the main timer would have no countdown and the loop would
        // pump messages without ever sleeping: it keeps the pace of the fastest step instead.
        const double pace =
            std::min({effectivePeriod(renderPeriod), effectivePeriod(updatePeriod), effectivePeriod(inputPeriod)});
        MessagePacer pacer(pace);
        if (!anyOnMainThread)
        {
            const std::shared_ptr<TimerSlot> slot = mainTimer.CreateTimerSlot(L"TIMER_MESSAGES");
            slot->fired.connect(&pacer, &MessagePacer::onPace, 0x7FFFFFFF);
            slot->Start(pace);
        }

        workersRunning = !pool.jobs.empty();
        PTP_WORK work = nullptr;
        // Lowered when Start returns, after the workers have ended on either path.
        std::optional<ReadWriteLock::Workers> sharing;
        if (workersRunning)
        {
            sharing.emplace();
            const auto count = static_cast<DWORD>(pool.jobs.size());
            pool.SetThreadMaximum(count);
            pool.SetThreadMinimum(count);
            work = pool.CreateWork();
            for (DWORD job = 0; job < count; ++job)
                pool.SubmitWork(work);
        }

        try
        {
            runMainLoop(mainTimer);
        }
        catch (...)
        {
            // The workers run until the engine stops; without this the pool would wait for them forever.
            Stop(-1);
            waitForWorkers(pool, work);
            throw;
        }
        waitForWorkers(pool, work);
        log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::Start", L" MainLoop ended with:", exitCode);
        // Where the memory went while the game ran, before anything is let go.
        log().Write(LogLevel::INFO, LogThreshold::L0, L"Engine::MyEngine::Start", L" ", MemoryText(true));
        pool.jobs.clear();
        if (workerError)
            std::rethrow_exception(std::exchange(workerError, nullptr));
        return exitCode;
    }

    bool MyEngine::workersPossible() const
    {
        const bool locks = ReadWriteLock::LoadFunctions();
        const bool pool = ThreadPool::LoadFunctions();
        bool allowed = true;
        for (const auto& predicate : workerPredicates)
            allowed = predicate() && allowed;
        return locks && pool && allowed;
    }

    void MyEngine::runMainLoop(Timer& mainTimer)
    {
        IWindow* const window = GetDisplay()->GetWindow();
        MainSteps steps(mainTimer);
        while (state == 1)
        {
            int32_t code = exitCode;
            if (!window->ProcessMessages(code))
                Stop(code);
            mainTimer.Update(true);
            if (state != 1)
                break;
            steps.Keep(effectivePeriod(updatePeriod));
            // Between steps the loop blocks on the window until a message comes or the next step is
            // due, rather than polling; a window that cannot wait leaves it to sleeping.
            // At most a rest period, so that a resting loop wakes only when a step is due.
            const auto longestWaitMs = static_cast<uint32_t>(restPace().Period() * 1000.0);
            const double next = secondsToNextStep(mainTimer);
            const uint32_t waitMs =
                next < 0.0 ? longestWaitMs
                           : static_cast<uint32_t>(std::min(std::ceil(next * 1000.0), double(longestWaitMs)));
            if (waitMs == 0)
                continue;
            const auto waitStart = std::chrono::steady_clock::now();
            if (!window->WaitForMessages(waitMs))
            {
                loopSleep(mainTimer.wait_ms);
                continue;
            }
            ++FrameStatistics::loopWaits;
            // A wait that ended well before its time ended with a message: input is answered in
            // the next frame, not at the rest pace.
            const auto waited = std::chrono::steady_clock::now() - waitStart;
            if (restPace().Resting() && waited + std::chrono::milliseconds(2) < std::chrono::milliseconds(waitMs))
            {
                restPace().Wake();
                makeStepsDue(mainTimer);
            }
        }
    }

    void MyEngine::waitForWorkers(ThreadPool& pool, PTP_WORK work)
    {
        if (!work)
            return;
        pool.WaitForWorkCallbacks(work, false);
        pool.CloseWork(work);
        workersRunning = false;
    }

    void MyEngine::keepWorkerError(std::exception_ptr failure)
    {
        {
            const std::lock_guard<std::mutex> hold(stopLock);
            if (!workerError)
                workerError = std::move(failure);
        }
        Stop(-1);
    }

    int32_t MyEngine::onRenderStep(TimerSlot& slot, double overshoot)
    {
        const ReadWriteLock::SharedScopeWithWorkers hold(renderLock);
        FrameStatistics::ResetRender();
        const double period = pacedPeriod(renderPeriod, workersRunning);
        const float delta = advanceStepTimer(renderTimer, period, overshoot, restingStep(workersRunning));
        restartCountdown(slot, period, overshoot);
        GetDisplay()->Update(delta);
        // A request that comes in while the frame is drawn waits for the next one, which is drawn
        // without the statistics overlay from the start. The frame of a screenshot is drawn into
        // the back buffer's own target, so it is there to read after it was presented.
        const bool screenshot = screenshotRequested;
        if (screenshot && display->HasRenderer())
            display->GetRenderer()->GetOriginalRenderTarget();
        const uint64_t kept = FrameStatistics::keptFrames;
        renderSignal.emit(renderTimer);
        restPace().Frame(FrameStatistics::keptFrames != kept);
        if (screenshot)
            TakeScreenshot();
        return 0;
    }

    int32_t MyEngine::onUpdateStep(TimerSlot& slot, double overshoot)
    {
        const ReadWriteLock::SharedScopeWithWorkers hold(updateLock);
        FrameStatistics::ResetUpdate();
        if (restingStep(workersRunning))
            restPace().Step();
        const double period = pacedPeriod(updatePeriod, workersRunning);
        const uint32_t pausedFlags = updateTimer.paused;
        // The length of a debug step while paused: -1 one ordinary step, 0 none.
        double debugLength = 0.0;
        if (pausedFlags != 0 && debugRun)
        {
            debugLength = -1.0;
            updateTimer.paused = 0;
        }
        else if (pausedFlags != 0 && debugStep)
        {
            // A single step of length 0 ends the pause: the flags stay cleared.
            debugStep = false;
            updateTimer.paused = 0;
            debugLength = debugStepLength;
        }

        if (debugLength == 0.0)
            advanceStepTimer(updateTimer, period, overshoot, restingStep(workersRunning));
        else
        {
            if (overshoot > 0.5 * period && debugLength < 0.0)
                updateTimer.Update(true);
            else
                updateTimer.Update(debugLength < 0.0 ? period : debugLength, true);
            updateTimer.paused = pausedFlags;
        }
        restartCountdown(slot, period, overshoot);
        StepDue::Take();
        {
            // A step at rest, or the first after a message ended a rest, lasts as long as the loop
            // waited. A bound the timer puts on a step, against a stall, would cut it short, and
            // every clock that counts at rest would run slow: the bound is lifted to the rest's
            // length for that step.
            struct Bound
            {
                Timer& timer;
                const double before = timer.max_step;
                ~Bound() { timer.max_step = before; }
            } bound{updateTimer};
            // Steps that run as workers take no rest, and the main loop alone wakes one.
            const double woken = workersRunning ? 0.0 : restPace().TakeWokenFrom();
            const double rest = restingStep(workersRunning) ? restPace().Period() : woken;
            if (bound.before > 0.0 && rest > 0.0)
                updateTimer.max_step = std::max(bound.before, kRestStepBound * rest);
            updateSignal.emit(updateTimer);
        }
        // At rest the next update comes when the step's code said something is due, no sooner
        // than the step's own period.
        if (const double due = StepDue::Take(); due >= 0.0 && restingStep(workersRunning) && slot.running)
            slot.target = std::min(slot.target, slot.elapsed + std::max(due, effectivePeriod(updatePeriod)));
        return 0;
    }

    int32_t MyEngine::onInputStep(TimerSlot& slot, double overshoot)
    {
        const double period = pacedPeriod(inputPeriod, workersRunning);
        const float delta = advanceStepTimer(inputTimer, period, overshoot, restingStep(workersRunning));
        restartCountdown(slot, period, overshoot);
        GetInputManager()->Update(delta);
        GetInputControllerManager()->Update(delta);
        GetCursor()->SetTimeDelta(delta);
        return 0;
    }
}
