/*
 * Keeps the sounds of one wave bank: Load turns the settings into tables by name, CreateWave and
 * CreateCue make playing objects from them, and Update drops those that have finished. The bank's
 * lists own the waves and cues, while callers get weak pointers. A cue takes the entries of its
 * wave sequence in turn and asks the bank named by an entry for the wave. Update polls waves
 * before cues, because a cue moves on when it sees its current wave stopped.
 */
#include "plugins/openal/OALWavebank.h"

#include "engine/engine/core/StringHelpers.h"
#include "engine/engine/debug/UnitLog.h"
#include "engine/engine/io/File.h"
#include "engine/engine/xml/XMLNode.h"
#include "plugins/openal/OALSound.h"
#include "plugins/openal/OALWave.h"

#include <AL/al.h>

#include <algorithm>

namespace OpenAL
{
    namespace
    {
        // Drops the first entry of the list that holds each of the given objects.
        template <typename T>
        void EraseFirstOfEach(std::vector<std::shared_ptr<T>>& list, const std::vector<T*>& gone)
        {
            // Matches by address in the list as it is now, since entries may have been added or
            // removed while the caller walked its copy. An object that is no longer listed is
            // passed over. The caller's copy must still hold the objects, so that an address
            // cannot belong to a newer one.
            for (T* object : gone)
            {
                const auto found = std::find_if(list.begin(), list.end(),
                                                [object](const auto& entry) { return entry.get() == object; });
                if (found != list.end())
                    list.erase(found);
            }
        }
    }

    OALSoundCueWaveListToPlayEntry::OALSoundCueWaveListToPlayEntry(const Engine::XML::Node& node)
        : ISoundCueWaveListToPlayEntry(node)
    {
        node.GetAttributeValue(waveBank, L"WAVEBANK");
    }

    OALSoundCueWaveListToPlayEntry::OALSoundCueWaveListToPlayEntry(const std::wstring& wave, const std::wstring& bank)
        : waveBank(bank)
    {
        // waveName belongs to the base class, so it cannot be set in the initialiser list.
        waveName = wave;
    }

    OALWavebank::OALWavebank(OALSound* owner) : owner(owner)
    {
    }

    // Cues go first: they hold their current waves and stop them as they go.
    OALWavebank::~OALWavebank()
    {
        cues.clear();
        waves.clear();
    }

    void OALWavebank::Load(const Engine::XML::Node& node)
    {
        Object::Load(node);
        bool autoCreateCues = false;
        node.GetAttributeValue(autoCreateCues, L"AUTO_CREATE_CUES");
        // The pattern for automatic cues: a name gets a copy of it with one entry that points to
        // that wave in this bank. Without a DEFAULT_CUE element, AUTO_CREATE_CUES has no effect.
        std::shared_ptr<Engine::ISoundCuePrefab> defaultCue;
        if (const Engine::XML::Node* child = node.FindChild(L"DEFAULT_CUE"))
            defaultCue = std::make_shared<Engine::ISoundCuePrefab>(*child, *owner);

        static const wchar_t* const method = L"OpenAL::OALWavebank::Load";
        // A bad entry is logged and left out, and the rest of the bank still loads.
        const auto skip = [this](const std::wstring& fileName, const std::wstring& why) {
            SoundLog().Write(Engine::LogLevel::WARN, Engine::LogThreshold::L0, method, L" ", GetName(), L": ", fileName,
                             L" skipped: ", why);
        };
        const auto loadEntries = [&](const wchar_t* element, bool alwaysStream) {
            for (const Engine::XML::Node* entry : node.GetChildren(element, false))
            {
                std::wstring name;
                entry->GetAttributeValue(name, L"NAME");
                Engine::File file(*entry);
                if (!file.IsAttached())
                {
                    skip(file.GetName(), L"not found!");
                    continue;
                }
                const std::shared_ptr<Engine::FileBuffer> contents = file.TakeBuffer();
                if (!contents)
                {
                    skip(file.GetName(), L"it could not be read!");
                    continue;
                }
                // The name is lowered first, so Theme.MP3 in a WAVE_ENTRY is streamed too.
                // STREAM_WAVE_ENTRY skips this test and takes the file as an MP3 whatever its
                // name.
                if (alwaysStream || Engine::ToLower(file.GetFileName()).find(L".mp3") != std::wstring::npos)
                {
                    std::shared_ptr<Engine::FileBuffer> padded = OALStreamWave::PadForDecoder(*contents);
                    if (!OALStreamWave::HasFrame(*padded))
                    {
                        skip(file.GetName(), L"it holds no MP3 frame!");
                        continue;
                    }
                    // Plays of this name share the compressed bytes and the slot. Both are
                    // replaced together, so when a name comes twice, samples decoded from the
                    // earlier file cannot be played for the later one.
                    streamFiles[name] = std::move(padded);
                    decodedStreams[name] = std::make_shared<DecodedStreamSlot>();
                }
                else
                {
                    int index = -1;
                    const int result = store.LoadFromFile(index, contents);
                    if (result != CWaves::OK)
                    {
                        skip(file.GetName(), std::wstring(L"it is no WAV file this sound can read (") +
                                                 CWaves::ResultName(result) + L")!");
                        continue;
                    }
                    int format = 0;
                    // Tested at load, so that a layout OpenAL cannot play is logged once here
                    // instead of failing at each attempt to play it. The store's slot is given
                    // back, as no name will refer to it.
                    if (store.ChooseALFormat(index, &alGetEnumValue, &format) != CWaves::OK)
                    {
                        store.DeleteWave(index);
                        skip(file.GetName(), L"OpenAL plays no samples of its layout!");
                        continue;
                    }
                    wavIndex[name] = index;
                }
                // Reached by accepted entries alone, so skipped files leave neither parameters nor
                // an automatic cue behind.
                waveParams[name].Load(*entry);
                if (autoCreateCues && defaultCue)
                    cuePrefabs[name] = std::make_shared<Engine::ISoundCuePrefab>(
                        *defaultCue, std::make_shared<OALSoundCueWaveListToPlayEntry>(name, GetName()));
            }
        };
        loadEntries(L"WAVE_ENTRY", false);
        loadEntries(L"STREAM_WAVE_ENTRY", true);

        // Read after the wave entries, so a CUE_ENTRY replaces an automatic cue of the same name.
        for (const Engine::XML::Node* entry : node.GetChildren(L"CUE_ENTRY", false))
        {
            auto prefab = std::make_shared<Engine::ISoundCuePrefab>(*entry, *owner);
            cuePrefabs[prefab->GetName()] = std::move(prefab);
        }
    }

    bool OALWavebank::CreateWave(std::weak_ptr<OALWave>& out, const std::wstring& name, const float& delay)
    {
        std::shared_ptr<OALWave> wave;
        // The WAV table is asked first: a name present in both tables plays the WAV samples, not
        // the stream.
        if (const auto slot = wavIndex.find(name); slot != wavIndex.end())
        {
            wave = std::make_shared<OALWave>(this, name);
            if (!wave->Init(slot->second, store, waveParams[name]))
                return false;
        }
        else if (const auto file = streamFiles.find(name); file != streamFiles.end())
        {
            auto stream = std::make_shared<OALStreamWave>(this, name);
            if (!stream->Init(waveParams[name], file->second, decodedStreams[name]))
                return false;
            wave = std::move(stream);
        }
        else
            return false;
        {
            // The lock covers just the change of the list; creating and filling the wave, which
            // may decode audio, happens before it is taken.
            Platform::CriticalSectionLock guard(lock);
            waves.push_back(wave);
        }
        out = wave;
        // A negative delay hands the wave out without starting it; 0 goes to Play like a positive
        // delay. ChooseWave passes -1 for this reason.
        if (delay >= 0.0f)
            wave->Play(delay);
        return true;
    }

    bool OALWavebank::CreateCue(std::weak_ptr<OALSoundCue>& out, const std::wstring& name, const float& delay)
    {
        const auto prefab = cuePrefabs.find(name);
        // An unknown name is no error here; false lets the caller try elsewhere.
        if (prefab == cuePrefabs.end())
            return false;
        auto cue = std::make_shared<OALSoundCue>(owner, this, prefab->second.get());
        cue->SetDefaultName();
        cue->SetName(name);
        {
            Platform::CriticalSectionLock guard(lock);
            cues.push_back(cue);
        }
        out = cue;
        // Done before Play, so that the mixers have been applied by the time the cue starts.
        owner->ApplyMixers(cue);
        if (delay >= 0.0f)
            cue->Play(delay);
        return true;
    }

    void OALWavebank::Update()
    {
        // The loop runs over a copy, because the signals sent by UpdateStates may lead to new
        // waves and so change the list. The copy also keeps the waves alive until the pointers in
        // finishedWaves have been used. Waves added meanwhile are polled at the next update.
        const std::vector<std::shared_ptr<OALWave>> currentWaves = waves;
        std::vector<OALWave*> finishedWaves;
        for (const std::shared_ptr<OALWave>& wave : currentWaves)
        {
            wave->UpdateStates();
            if (wave->stopped)
                finishedWaves.push_back(wave.get());
        }
        // A cue still holds its current wave by a shared pointer, so the loop over the cues can
        // read that wave's stopped flag after it has left this list.
        EraseFirstOfEach(waves, finishedWaves);

        const std::vector<std::shared_ptr<OALSoundCue>> currentCues = cues;
        std::vector<OALSoundCue*> finishedCues;
        for (const std::shared_ptr<OALSoundCue>& cue : currentCues)
        {
            // Advances a running cue whose wave has just ended. If the sequence gives no further
            // wave, the cue ends with the same flags a wave gets in ReportEnd, set before the
            // signal goes out.
            if (cue->started && cue->currentWave && cue->currentWave->stopped)
            {
                if (cue->NextWave())
                    cue->PlayCurrentWave();
                else
                {
                    cue->stopped = true;
                    cue->started = false;
                    cue->paused = 1;
                    cue->stoppedSignal.emit(*cue, cue->GetPlayableType());
                }
            }
            // Also catches cues stopped by other means, such as one that found no wave in its
            // constructor and still has the flag set.
            if (cue->stopped)
                finishedCues.push_back(cue.get());
        }
        EraseFirstOfEach(cues, finishedCues);
    }

    OALSoundCue::OALSoundCue(OALSound* sound, OALWavebank* bank, Engine::ISoundCuePrefab* prefab)
        : ISoundCue(sound, prefab), bank(bank), oalSound(sound), state3D(sound->GetDefault3DState())
    {
        // state3D is set before this, so a wave placed during the search gets the listed default
        // state. A cue without a playable wave starts out as stopped.
        if (!NextWave())
        {
            stopped = true;
            Emit(stoppedSignal);
        }
    }

    void OALSoundCue::SetVariable(const float& value, const std::wstring& variableName)
    {
        // Setting the value may notify this cue, which would bring the call back here. The flag
        // cuts off that nested call and so prevents endless recursion.
        if (inVariableNotice)
            return;
        const std::shared_ptr<Engine::ICueSoundVariable> variable = sound->GetCueVariable(variableName).lock();
        if (!variable)
            return;
        inVariableNotice = true;
        variable->SetValue(value, this);
        inVariableNotice = false;
    }

    void OALSoundCue::PlaceSource()
    {
        // There may be no current wave yet, or one without a source; the state then just stays in
        // state3D for a later call.
        const auto wave = std::dynamic_pointer_cast<OALWave>(currentWave);
        if (!wave || wave->GetSource() == OALWave::none)
            return;
        alSource3f(wave->GetSource(), AL_POSITION, state3D.positionX, state3D.positionY, state3D.positionZ);
        alSource3f(wave->GetSource(), AL_VELOCITY, state3D.velocityX, state3D.velocityY, state3D.velocityZ);
    }

    // Expects three floats in the order x, y, z; null keeps the old position. The velocity is left
    // as it was and sent again with the new position.
    void OALSoundCue::SetPosition(const float* position)
    {
        if (!position)
            return;
        state3D.positionX = position[0];
        state3D.positionY = position[1];
        state3D.positionZ = position[2];
        PlaceSource();
    }

    bool OALSoundCue::ChooseWave()
    {
        // An endless sequence never runs out: one round over its entries without a wave to
        // play is where the search gives up.
        const size_t tries = waveSequence.entries.size();
        Engine::WaveListEntryPtr entry;
        // Counting the tries bounds the search: with three entries whose banks are all missing, it
        // gives up after the third, even if Next would start over.
        for (size_t tried = 0; tried < tries && waveSequence.Next(entry); ++tried)
        {
            const auto oalEntry = std::dynamic_pointer_cast<OALSoundCueWaveListToPlayEntry>(entry);
            if (!oalEntry)
                continue;
            // The entry names its bank, so a cue can play waves from banks other than its own.
            const std::shared_ptr<OALWavebank> waveBank = oalSound->GetWavebank(oalEntry->waveBank);
            if (!waveBank)
                continue;
            std::weak_ptr<OALWave> wave;
            // Created without starting, so that the source can be placed before it is heard.
            waveBank->CreateWave(wave, oalEntry->waveName, -1.0f);
            currentWave = wave.lock();
            // A new OpenAL source sits at the origin, so the cue's position and velocity have to
            // be sent again for each new wave.
            PlaceSource();
            return true;
        }
        return false;
    }
}
