/*
 * Stands in for an audio device so that the sound core can be driven and observed from tests.
 * Sound reads a document into prefabs and makes cues from them; a cue draws entries from its wave
 * sequence and turns each into a Wave, whose Impl hooks note the calls that reach the device
 * level. Cues and waves are held in public lists, which keeps them alive and open to inspection
 * after the core has moved on. SignalLog listens from outside and records what a playable
 * announces.
 */
#pragma once

#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundCue.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A back end without a device: its waves record what the core hands them, its cues walk their
// wave sequences, and it reads prefabs from CUE elements of a definition document.
namespace SoundFakes
{
    class Wave : public Engine::IWave
    {
    public:
        explicit Wave(const std::wstring& name) : IWave(name) {}

        // Set to false, this makes playImpl report a failed start; the attempt is still counted in
        // playCalls.
        bool playResult = true;
        int playCalls = 0;
        int stopCalls = 0;
        // Holds the argument of each call in order, so a test sees repeated or swapped pauses and
        // not merely the last state.
        std::vector<bool> pauseCalls;
        std::vector<float> volumes;
        std::vector<float> pitches;

    protected:
        void pauseImpl(const bool& pause) override { pauseCalls.push_back(pause); }
        bool stopImpl() override
        {
            ++stopCalls;
            return true;
        }
        bool playImpl() override
        {
            ++playCalls;
            return playResult;
        }
        void setVolumeImpl(const float& volume) override { volumes.push_back(volume); }
        void setPitchImpl(const float& pitch) override { pitches.push_back(pitch); }
    };

    class Cue : public Engine::ISoundCue
    {
    public:
        using ISoundCue::ISoundCue;

        // Steps to the next entry of the sequence. At the end it returns false and leaves
        // currentWave as it was. A new Wave is made even when a name repeats, so call counts
        // belong to one playing of one entry.
        bool ChooseWave() override
        {
            Engine::WaveListEntryPtr entry;
            if (!waveSequence.Next(entry))
                return false;
            auto wave = std::make_shared<Wave>(entry->waveName);
            // The list keeps finished waves alive after currentWave has moved on, so references
            // and counters taken from them stay usable.
            waves.push_back(wave);
            currentWave = wave;
            return true;
        }

        void SetVariable(const float& value, const std::wstring& name) override
        {
            // Noted before the echo below, so that the order of told matches the order of the
            // calls even if setting the variable leads back here.
            told.emplace_back(name, value);
            if (echoVariables)
            {
                // Like a device cue that hands every value back to its variable.
                if (auto variable = sound->GetCueVariable(name).lock())
                    variable->SetValue(value, this);
            }
        }
        void SetPosition(const float*) override {}

        // Needs a current wave: a cue whose sequence is empty has none. The cast relies on
        // ChooseWave, which puts nothing but a Wave there.
        Wave& CurrentWave() const { return static_cast<Wave&>(*currentWave); }

        std::vector<std::shared_ptr<Wave>> waves;
        std::vector<std::pair<std::wstring, float>> told;
        bool echoVariables = false;
    };

    class Sound : public Engine::ISound
    {
    public:
        explicit Sound(Engine::SoundBaseParams* params) : ISound(L"FAKESOUND", params) {}

        // Mixers, then the CUE prefabs, then the variables, as a device back end reads them.
        void LoadDefinitions(const std::wstring& text)
        {
            Engine::XML::Node root;
            // Throwing makes a malformed document fail the test at once, where an empty set of
            // prefabs would show up later as a puzzling lookup error.
            if (!root.Deserialize(text, false, true))
                throw std::runtime_error("definition document does not read");
            LoadMixer(root);
            for (const Engine::XML::Node* child : root.GetChildren(L"CUE", false))
            {
                auto prefab = std::make_shared<Engine::ISoundCuePrefab>(*child, *this);
                // Stored by name: a later CUE of the same name replaces the earlier one, and a
                // second document adds to the prefabs already read.
                prefabs[prefab->GetName()] = prefab;
            }
            LoadGlobalVariable(root);
            LoadCueVariable(root);
        }

        // Advances the global variables and nothing else; a delayed cue does not start through
        // this call.
        void Update(const float& elapsedSeconds) override { UpdateGlobalVariables(elapsedSeconds); }
        bool Init() override { return initResult; }

        // An unknown name gives an empty pointer. Otherwise the first wave is chosen and the
        // mixers are applied before playing, so the cue has its levels when it starts. A negative
        // delay leaves the cue unplayed, which lets a test attach listeners first. The position
        // and the last argument are ignored.
        std::weak_ptr<Engine::ISoundCue> CreateCue(const std::wstring& name, const float& delay, const float*,
                                                   void*) override
        {
            const auto prefab = prefabs.find(name);
            if (prefab == prefabs.end())
                return {};
            // The cue gets a plain pointer to the prefab, so the entry in prefabs must not be
            // replaced or removed while the cue is in use.
            auto cue = std::make_shared<Cue>(this, prefab->second.get());
            if (!cue->NextWave())
                cue->stopped = true;
            ApplyMixers(cue);
            if (delay >= 0.0f)
                cue->Play(delay);
            // This is the lasting owner: the caller receives a weak pointer, which would be
            // expired on return without it.
            cues.push_back(cue);
            return cue;
        }

        // Unlike a cue, a wave needs no definition, so any name succeeds. The delay follows the
        // same rule: below zero, the wave is not played.
        std::weak_ptr<Engine::IWave> CreateWave(const std::wstring& name, const float& delay, void*, void*) override
        {
            auto wave = std::make_shared<Wave>(name);
            if (delay >= 0.0f)
                wave->Play(delay);
            waves.push_back(wave);
            return wave;
        }

        std::vector<std::shared_ptr<Engine::ISoundPlayAble>> GetAllPlayAbles() override
        {
            // Counts how often the core asks. The answer holds cues alone; waves made by
            // CreateWave are left out.
            ++playAbleQueries;
            return {cues.begin(), cues.end()};
        }

        void PauseAll() override {}
        void ResumeAll() override {}
        void SetFocus(const bool& focused) override { focus = focused; }

        // Gives tests a public way into the variable set and passes on the result of Add.
        bool AddGlobalVariable(std::shared_ptr<Engine::IGlobalSoundVariable> variable)
        {
            return globalVariables.Add(std::move(variable));
        }

        // Without a delay argument the cue is already playing on return; pass a negative one to
        // start it by hand. An unknown name gives null.
        std::shared_ptr<Cue> MakeCue(const std::wstring& name, const float& delay = 0.0f)
        {
            return std::static_pointer_cast<Cue>(CreateCue(name, delay, nullptr, nullptr).lock());
        }

        bool initResult = true;
        bool focus = true;
        int playAbleQueries = 0;
        // Declared before the cues on purpose to be kept: members go in reverse order, so the cues
        // are destroyed before the prefabs they point to.
        std::map<std::wstring, std::shared_ptr<Engine::ISoundCuePrefab>> prefabs;
        std::vector<std::shared_ptr<Cue>> cues;
        std::vector<std::shared_ptr<Wave>> waves;
    };
}

namespace SoundFakes
{
    // The four signals of one playable, in the order they came.
    class SignalLog : public SigSlot::has_slots<SigSlot::multi_threaded_local>
    {
    public:
        // Connects on construction, so what happened earlier is not in the log: a cue that was
        // started before this object existed shows no "started".
        explicit SignalLog(Engine::ISoundPlayAble& playable)
        {
            playable.startedSignal.connect(this, &SignalLog::onStarted);
            playable.stoppedSignal.connect(this, &SignalLog::onStopped);
            playable.pausedSignal.connect(this, &SignalLog::onPaused);
            playable.resumedSignal.connect(this, &SignalLog::onResumed);
        }

        int32_t onStarted(Engine::ISoundPlayAble&, Engine::ISoundPlayableType) { return Note("started"); }
        int32_t onStopped(Engine::ISoundPlayAble&, Engine::ISoundPlayableType) { return Note("stopped"); }
        int32_t onPaused(Engine::ISoundPlayAble&, Engine::ISoundPlayableType) { return Note("paused"); }
        int32_t onResumed(Engine::ISoundPlayAble&, Engine::ISoundPlayableType) { return Note("resumed"); }

        std::vector<std::string> events;

    private:
        int32_t Note(const char* event)
        {
            events.emplace_back(event);
            return 0;
        }
    };
}
