#pragma once

#include "engine/engine/core/Object.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundCue.h"
#include "platform/win32/thread/CriticalSection.h"
#include "plugins/openal/CWaves.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
    class FileBuffer;
}

namespace OpenAL
{
    class OALSound;
    class OALSoundCue;
    class OALWave;
    struct DecodedStreamSlot;

    // A wave-list entry that also names the bank holding the wave (WAVEBANK).
    class OALSoundCueWaveListToPlayEntry : public Engine::ISoundCueWaveListToPlayEntry
    {
    public:
        explicit OALSoundCueWaveListToPlayEntry(const Engine::XML::Node& node);
        OALSoundCueWaveListToPlayEntry(const std::wstring& wave, const std::wstring& bank);

        std::wstring waveBank;
    };

    // A named collection of waves (WAV files decoded into memory, MP3 files kept compressed for
    // streaming) and of cue prefabs. It owns the cues and waves it makes and drops each at the
    // first update after it has finished.
    class OALWavebank : public Engine::NamedObject
    {
    public:
        explicit OALWavebank(OALSound* owner);
        ~OALWavebank() override;

        // A WAVE_BANK element; entries whose files are missing or refused are skipped.
        void Load(const Engine::XML::Node& node) override;
        // A delay of 0 or more starts the playable after that many seconds; a negative one
        // leaves it unstarted.
        bool CreateWave(std::weak_ptr<OALWave>& out, const std::wstring& name, const float& delay);
        bool CreateCue(std::weak_ptr<OALSoundCue>& out, const std::wstring& name, const float& delay);
        void Update();

        const std::vector<std::shared_ptr<OALWave>>& GetWaves() const { return waves; }
        const std::vector<std::shared_ptr<OALSoundCue>>& GetCues() const { return cues; }
        bool HasCuePrefab(const std::wstring& name) const { return cuePrefabs.count(name) != 0; }

    private:
        std::vector<std::shared_ptr<OALWave>> waves;
        std::vector<std::shared_ptr<OALSoundCue>> cues;
        std::map<std::wstring, std::shared_ptr<Engine::ISoundCuePrefab>> cuePrefabs;
        OALSound* owner;
        CRITICAL_SECTION lock;
        CWaves store;
        std::map<std::wstring, int> wavIndex;
        std::map<std::wstring, std::shared_ptr<Engine::FileBuffer>> streamFiles;
        std::map<std::wstring, std::shared_ptr<DecodedStreamSlot>> decodedStreams;
        std::map<std::wstring, Engine::VolumePitchParams> waveParams;
    };

    // A cue of the OpenAL back end: its waves come from the banks its wave-list entries name,
    // and its position is handed to its current wave's source.
    class OALSoundCue : public Engine::ISoundCue
    {
    public:
        // Chooses the first wave at once; a cue without one has finished before it starts.
        OALSoundCue(OALSound* sound, OALWavebank* bank, Engine::ISoundCuePrefab* prefab);

        void SetVariable(const float& value, const std::wstring& variableName) override;
        void SetPosition(const float* position) override;
        bool ChooseWave() override;

        // Starts the current wave; the bank's update uses it after moving on to the next wave.
        bool PlayCurrentWave() { return playImpl(); }

        OALWavebank* GetBank() const { return bank; }

    private:
        void PlaceSource();

        OALWavebank* bank;
        OALSound* oalSound;
        Engine::SoundListener state3D;
        // Raised while the cue hands a value to its variable, whose notice then comes back here.
        bool inVariableNotice = false;
    };
}
