#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
    class TimerSlot;

    // Passed with every playable signal.
    enum ISoundPlayableType : int32_t
    {
        CUE = 0,
        WAVE = 1
    };

    // Everything that can be heard. Play, Pause and Stop run one state machine over
    // (paused, stopped, started); a back end only supplies the three device hooks.
    //
    //   new      paused 1, stopped false, started false
    //   playing  paused 0, stopped false, started true
    //   paused   paused 1, stopped false, started true
    //   stopped  stopped true, started false
    class ISoundPlayAble : public NamedObject, public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        using Signal = SigSlot::signal2<ISoundPlayAble&, ISoundPlayableType, SigSlot::multi_threaded_local>;

        ISoundPlayAble(ISoundPlayableType type, const std::wstring& name);
        ~ISoundPlayAble() override;

        ISoundPlayAble(const ISoundPlayAble&) = delete;
        ISoundPlayAble& operator=(const ISoundPlayAble&) = delete;

        virtual ISoundPlayableType GetPlayableType() const { return type; }

        // True when playback started at once. A delay above 0 starts it from the engine's update
        // timer later; a new Play replaces a pending delayed one.
        bool Play(const float& delay);
        // Pauses (true) or continues (false); continuing a playable never started starts it.
        void Pause(const bool& pause);
        // True when the playable is not playing afterwards. Cancels a pending delayed start.
        bool Stop();

        bool IsPlaying() const { return paused <= 0 && !stopped && started; }
        bool HasPendingStart() const { return !pendingStart.expired(); }

        // The slot a delayed Play connects to its one-shot timer slot.
        int32_t onDelayedPlay(TimerSlot& slot, double overshoot);

        Signal startedSignal;
        Signal stoppedSignal;
        Signal pausedSignal;
        Signal resumedSignal;

        // Greater than 0 while paused or not yet started.
        int paused = 1;
        ISoundPlayableType type;
        // Set when finished or stopped; a back end clears it when the device really plays again.
        bool stopped = false;
        bool started = false;

    protected:
        virtual void pauseImpl(const bool& pause) = 0;
        virtual bool stopImpl() = 0;
        virtual bool playImpl() = 0;

        void Emit(Signal& signal) { signal.emit(*this, type); }

    private:
        // Drops the connection to a pending delayed start; false when none was pending.
        bool CancelDelayedPlay();
        // playImpl and, on success, the move to playing with its started signal.
        bool StartNow();

        std::weak_ptr<TimerSlot> pendingStart;
    };

    // One sound sample. Volume and pitch keep the last values handed to the device hooks; pitch
    // 0 is neutral and the back end maps it to the device's pitch.
    class IWave : public ISoundPlayAble
    {
    public:
        explicit IWave(const std::wstring& name) : ISoundPlayAble(WAVE, name) {}

        void SetVolume(const float& newVolume);
        void SetPitch(const float& newPitch);

        float volume = 1.0f;
        float pitch = 0.0f;

    protected:
        virtual void setVolumeImpl(const float& newVolume) = 0;
        virtual void setPitchImpl(const float& newPitch) = 0;
    };
}
