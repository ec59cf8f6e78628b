#include "engine/sound/SoundPlayAble.h"

#include "engine/engine/app/MyEngine.h"
#include "engine/engine/time/Timer.h"

namespace Engine
{
    namespace
    {
        constexpr uint32_t kSoundPlayAbleSlotPriority = 0x7FFFFFFF;
    }

    ISoundPlayAble::ISoundPlayAble(ISoundPlayableType type, const std::wstring& name) : NamedObject(name), type(type)
    {
    }

    // Nothing is stopped here: a cue stops itself in its own destructor, and the connection to a
    // pending timer slot goes with the slot owner.
    ISoundPlayAble::~ISoundPlayAble() = default;

    bool ISoundPlayAble::CancelDelayedPlay()
    {
        const std::shared_ptr<TimerSlot> slot = pendingStart.lock();
        pendingStart.reset();
        if (!slot)
            return false;
        slot->fired.disconnect(this);
        return true;
    }

    bool ISoundPlayAble::StartNow()
    {
        if (!playImpl())
            return false;
        paused = 0;
        started = true;
        Emit(startedSignal);
        return true;
    }

    bool ISoundPlayAble::Play(const float& delay)
    {
        CancelDelayedPlay();
        if (IsPlaying())
            return false;
        if (delay > 0.0f)
        {
            std::shared_ptr<TimerSlot> slot = MyEngine::GetInstance()->GetUpdateTimer().AddTimeout(delay);
            slot->fired.connect(this, &ISoundPlayAble::onDelayedPlay, kSoundPlayAbleSlotPriority);
            pendingStart = slot;
            return false;
        }
        return StartNow();
    }

    int32_t ISoundPlayAble::onDelayedPlay(TimerSlot& /*slot*/, double /*overshoot*/)
    {
        // The start has come: nothing is pending any more, whatever the timer does with its slot.
        pendingStart.reset();
        if (!IsPlaying())
            StartNow();
        return 0;
    }

    void ISoundPlayAble::Pause(const bool& pause)
    {
        const bool wasPaused = paused > 0;
        paused = pause ? 1 : 0;
        if (stopped)
            return;
        if (!wasPaused && pause)
        {
            if (!started)
                return;
            pauseImpl(true);
            Emit(pausedSignal);
            return;
        }
        if (wasPaused && !pause)
        {
            if (!started)
            {
                playImpl();
                started = true;
                Emit(startedSignal);
                return;
            }
            pauseImpl(false);
            Emit(resumedSignal);
        }
    }

    bool ISoundPlayAble::Stop()
    {
        if (CancelDelayedPlay())
        {
            // Stopped even when it never started: whoever waits for the start hears the end.
            stopped = true;
            started = false;
            stopImpl();
            Emit(stoppedSignal);
        }
        if (IsPlaying() && stopImpl())
        {
            stopped = true;
            started = false;
            Emit(stoppedSignal);
        }
        return !IsPlaying();
    }

    void IWave::SetVolume(const float& newVolume)
    {
        volume = newVolume;
        setVolumeImpl(volume);
    }

    void IWave::SetPitch(const float& newPitch)
    {
        pitch = newPitch;
        setPitchImpl(pitch);
    }
}
