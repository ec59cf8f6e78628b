#pragma once

#include "engine/engine/core/Object.h"
#include "engine/sound/SoundPlayAble.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    namespace XML
    {
        class Node;
    }

    namespace MyMath
    {
        class RandomizerKISS;
    }

    class ISound;
    class ICueSoundVariable;

    // Volume and pitch adjustments of a prefab or a wave entry: volume (v + offset) x multiplier,
    // pitch (offset + p) x multiplier.
    struct VolumePitchParams
    {
        // Back to the defaults, then every attribute that is present.
        void Load(const XML::Node& node);

        float volumeOffset = 0.0f;
        float volumeMultiplier = 1.0f;
        float pitchOffset = 0.0f;
        float pitchMultiplier = 1.0f;
    };

    // One entry of a wave list: the name of the wave to play. Back ends derive their own.
    class ISoundCueWaveListToPlayEntry
    {
    public:
        ISoundCueWaveListToPlayEntry() = default;
        explicit ISoundCueWaveListToPlayEntry(const XML::Node& node);
        virtual ~ISoundCueWaveListToPlayEntry() = default;

        std::wstring waveName;
    };

    using WaveListEntryPtr = std::shared_ptr<ISoundCueWaveListToPlayEntry>;

    // The template a cue is made from: its wave lists, how often they are played, and the
    // mixers that shape its volume and pitch.
    class ISoundCuePrefab : public NamedObject
    {
    public:
        static constexpr uint32_t loopForever = 0xFFFFFFFFu;

        ISoundCuePrefab() = default;
        // Registers the prefab's name with every mixer it names that the plug-in has already
        // loaded; the mixers must therefore be loaded first.
        ISoundCuePrefab(const XML::Node& node, ISound& sound);
        // A copy of the template (name included) whose every list entry is the given one.
        ISoundCuePrefab(const ISoundCuePrefab& templ, const WaveListEntryPtr& entry);

        std::vector<std::wstring> mixerNames;
        std::vector<std::vector<WaveListEntryPtr>> waveLists;
        // Passes over the wave lists; loopForever (written as -1) never ends.
        uint32_t loop = 1;
        // Keeps a list of several waves from playing one wave in two passes in a row.
        bool newWaveEveryLoop = false;
        VolumePitchParams soundParams;
    };

    // The wave sequence of one cue, drawn once when the cue is made: pass after pass, one entry
    // of each non-empty list. At most 256 passes are drawn; an endless cue replays them.
    class ISoundCueWaveListToPlay
    {
    public:
        static constexpr uint32_t maxPasses = 256;

        explicit ISoundCueWaveListToPlay(const ISoundCuePrefab& prefab);
        virtual ~ISoundCueWaveListToPlay() = default;

        // The next entry; false at the end of the sequence (never for an endless, non-empty one).
        virtual bool Next(WaveListEntryPtr& entry);

        // The generator of the wave picks. It is never seeded, so every run of the program draws
        // the same waves for the same cues.
        static MyMath::RandomizerKISS& GetRandomizer();

        std::vector<WaveListEntryPtr> entries;
        bool loopForever = false;
        uint32_t index = 0;
    };

    // A playing instance of a prefab. It walks through its wave sequence, one current wave at a
    // time, and mirrors that wave's signals as its own.
    class ISoundCue : public ISoundPlayAble
    {
    public:
        ISoundCue(ISound* sound, ISoundCuePrefab* prefab);
        ~ISoundCue() override;

        // Told after a cue variable stored a value on this cue.
        virtual void SetVariable(const float& value, const std::wstring& variableName) = 0;
        // Three floats.
        virtual void SetPosition(const float* position) = 0;
        // Takes the next entry of the sequence and makes it the current wave; false at the end.
        virtual bool ChooseWave() { return false; }

        // Moves to the next wave, gives it the mixed volume and pitch and listens to it.
        bool NextWave();
        void SetVariableValue(const float& value, const ICueSoundVariable& variable);
        // Stores the mixed pair and hands the prefab-adjusted pair to the current wave.
        void SetVolumeAndPitch(const float& newVolume, const float& newPitch);

        int32_t onWaveStarted(ISoundPlayAble& wave, ISoundPlayableType type);
        int32_t onWaveStopped(ISoundPlayAble& wave, ISoundPlayableType type);
        int32_t onWavePaused(ISoundPlayAble& wave, ISoundPlayableType type);
        int32_t onWaveResumed(ISoundPlayAble& wave, ISoundPlayableType type);

        std::map<std::wstring, float> variableValuesByName;
        std::map<uint32_t, float> variableValuesById;
        ISoundCueWaveListToPlay waveSequence;
        std::shared_ptr<IWave> currentWave;
        ISoundCuePrefab* prefab;
        ISound* sound;
        float volume = 1.0f;
        float pitch = 0.0f;

    protected:
        void pauseImpl(const bool& pause) override;
        bool stopImpl() override;
        bool playImpl() override;

        // Raised while the cue drives its wave, so that the wave's echo of the same change does
        // not reach the cue's listeners a second time.
        bool inStop = false;
        bool inPause = false;
        bool inPlay = false;

    private:
        void ListenToWave(bool listen);
    };
}
