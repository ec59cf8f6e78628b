#pragma once

#include "engine/engine/core/BaseManagerSharedPtr.h"
#include "engine/engine/core/Object.h"
#include "engine/engine/core/Signals.h"
#include "engine/sound/SoundMixer.h"
#include "engine/sound/SoundVariable.h"

#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class SoundBaseParams;
    class ISoundCue;
    class ISoundCueWaveListToPlayEntry;
    class ISoundPlayAble;
    class IWave;

    namespace XML
    {
        class Node;
    }

    // The 3D listener.
    struct SoundListener
    {
        float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f;
        float forwardX = 0.0f, forwardY = 0.0f, forwardZ = 1.0f;
        float upX = 0.0f, upY = 1.0f, upZ = 0.0f;
        float velocityX = 0.0f, velocityY = 0.0f, velocityZ = 0.0f;
    };

    // The one sound plug-in through which all sound goes out. The base keeps what every back end
    // shares: the volumes (in the manager's settings), the listener, the sound variables and the
    // mixers, and the mixing of cues. A back end adds the device and makes the playables.
    class ISound : public NamedObject
    {
    public:
        ISound(const std::wstring& name, SoundBaseParams* params);
        ~ISound() override;

        // The per-tick work of the back end; called once per update step.
        virtual void Update(const float& elapsedSeconds) = 0;
        // Opens the device and reads the sound definitions.
        virtual bool Init() = 0;
        // The bytes the back end holds in its device's buffers; zero where it does not know.
        virtual uint64_t GetBufferBytes() const { return 0; }

        // The plain entry of a wave list; a back end returns its own kind.
        virtual std::shared_ptr<ISoundCueWaveListToPlayEntry> CreateCueWaveListEntry(const XML::Node& node);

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

        // A cue of the prefab of that name; empty when there is none. A delay of 0 or more starts
        // it with that delay, a negative one leaves it unstarted. position is three floats.
        virtual std::weak_ptr<ISoundCue> CreateCue(const std::wstring& name, const float& delay,
                                                   const float* position = nullptr, void* reserved = nullptr) = 0;
        // The same for a single wave by its name.
        virtual std::weak_ptr<IWave> CreateWave(const std::wstring& name, const float& delay,
                                                void* waveReserved = nullptr, void* reserved = nullptr) = 0;
        // A cue of that name, or else a wave of that name (possibly empty).
        virtual std::weak_ptr<ISoundPlayAble> CreatePlayAble(const std::wstring& name, const float& delay,
                                                             void* waveReserved = nullptr,
                                                             const float* position = nullptr, void* reserved = nullptr);
        // Every live cue of the plug-in; only cues.
        virtual std::vector<std::shared_ptr<ISoundPlayAble>> GetAllPlayAbles() = 0;

        virtual void PauseAll() = 0;
        virtual void ResumeAll() = 0;
        // The application window gained (true) or lost the focus.
        virtual void SetFocus(const bool& focused) = 0;

        std::weak_ptr<IGlobalSoundVariable> GetGlobalVariable(const std::wstring& name) const;
        std::weak_ptr<ICueSoundVariable> GetCueVariable(const std::wstring& name) const;
        std::shared_ptr<ISoundMixer> GetMixer(const std::wstring& name) const;

        // The loaders of the sound definition document's parameter element: mixers before the
        // prefabs that name them, variables after. A later mixer of a name replaces an earlier
        // one; a later variable of a name is dropped.
        void LoadMixer(const XML::Node& root);
        void LoadGlobalVariable(const XML::Node& root);
        void LoadCueVariable(const XML::Node& root);

        // Walks the fades of the global variables; a back end's Update calls it.
        void UpdateGlobalVariables(const float& elapsedSeconds);
        // Mixes again, once each, every live cue that a mixer reading the variable shapes.
        void ReapplyMixers(const std::wstring& variableName);
        // Folds the cue's mixers, in its prefab's order, into its volume and pitch.
        void ApplyMixers(const std::shared_ptr<ISoundCue>& cue);

        // Emitted first thing in the destructor.
        SigSlot::signal0<SigSlot::multi_threaded_local> destroyedSignal;

    protected:
        SoundBaseParams* params;
        SoundListener listener;
        BaseManagerSharedPtrMember<IGlobalSoundVariable> globalVariables;
        BaseManagerSharedPtrMember<ICueSoundVariable> cueVariables;
        std::map<std::wstring, std::shared_ptr<ISoundMixer>> mixers;
    };
}
