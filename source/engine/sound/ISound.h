#pragma once

#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"

#include <string>

namespace Engine
{
    class SoundBaseParams;

    // The 3D listener.
    struct SoundListener
    {
        float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f;
        float forwardX = 0.0f, forwardY = 0.0f, forwardZ = 1.0f;
        float upX = 0.0f, upY = 1.0f, upZ = 0.0f;
        float velocityX = 0.0f, velocityY = 0.0f, velocityZ = 0.0f;
    };

    // The one sound plug-in through which all sound goes out. The base keeps what every back end
    // shares: the volumes (in the manager's settings) and the listener.
    class ISound : public NamedObject
    {
    public:
        ISound(const std::wstring& name, SoundBaseParams* params);
        ~ISound() override;

        // The per-tick work of the back end; called once per update step.
        virtual void Update(const float& elapsedSeconds) = 0;
        // Opens the device and reads the sound definitions.
        virtual bool Init() = 0;

        virtual void SetListener(const SoundListener& newListener) { listener = newListener; }
        virtual SoundListener GetListener() const { return listener; }

        virtual void SetSoundVolume(const float& volume);
        virtual float GetSoundVolume() const;
        virtual void SetMusicVolume(const float& volume);
        virtual float GetMusicVolume() const;
        // With setBoth both volumes take volume; otherwise both move so that their mean is volume.
        virtual void SetMasterVolume(const float& volume, const bool& setBoth);
        // Mode 1 the smaller volume, mode 2 the larger, any other their mean.
        virtual float GetMasterVolume(const int& mode) const;

        virtual void PauseAll() = 0;
        virtual void ResumeAll() = 0;
        // The application window gained (true) or lost the focus.
        virtual void SetFocus(const bool& focused) = 0;

        // Emitted first thing in the destructor.
        SigSlot::signal0<SigSlot::multi_threaded_local> destroyedSignal;

    protected:
        SoundBaseParams* params;
        SoundListener listener;
    };
}
