/*
 * Builds cue templates from XML and plays cues made from them as a chain of waves. Constructing a
 * cue draws its whole sequence from the prefab's lists; NextWave then makes one entry at a time
 * the current wave through the back end's ChooseWave. A wave that ends by itself brings on the
 * next from its stopped signal, until the sequence runs out and the cue reports its own stop. Play
 * can succeed only once a current wave is in place.
 */
#include "engine/sound/SoundCue.h"

#include "engine/engine/math/Randomizer.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/sound/ISound.h"
#include "engine/sound/SoundMixer.h"
#include "engine/sound/SoundVariable.h"

#include <algorithm>

namespace Engine
{
    namespace
    {
        constexpr uint32_t kSlotPriority = 0x7FFFFFFF;
        constexpr uint32_t kNoPick = 0xFFFFFFFFu;

        // A random entry of the list, never the last pick again while the list has another one.
        // Null for an empty list.
        WaveListEntryPtr Pick(const std::vector<WaveListEntryPtr>& list, uint32_t& lastPick)
        {
            const auto count = static_cast<uint32_t>(list.size());
            if (count == 0)
                return nullptr;
            MyMath::RandomizerKISS& random = ISoundCueWaveListToPlay::GetRandomizer();
            uint32_t pick = random.GetUInt(0, count);
            // Redraws until the index changes: with last pick 1, draws of 1, 1, 2 settle on 2.
            // Without the count test a list of one entry would loop forever.
            while (pick == lastPick && count > 1)
                pick = random.GetUInt(0, count);
            lastPick = pick;
            return list[pick];
        }
    }

    void VolumePitchParams::Load(const XML::Node& node)
    {
        *this = VolumePitchParams();
        node.GetAttributeValue(volumeOffset, L"VOLUME_OFFSET");
        node.GetAttributeValue(volumeMultiplier, L"VOLUME_MULTIPLIER");
        node.GetAttributeValue(pitchOffset, L"PITCH_OFFSET");
        node.GetAttributeValue(pitchMultiplier, L"PITCH_MULTIPLIER");
    }

    ISoundCueWaveListToPlayEntry::ISoundCueWaveListToPlayEntry(const XML::Node& node)
    {
        node.GetAttributeValue(waveName, L"WAVE");
    }

    ISoundCuePrefab::ISoundCuePrefab(const XML::Node& node, ISound& sound)
    {
        Object::Load(node);
        soundParams.Load(node);
        // -1 stands for an endless cue: read as a 32-bit number, it wraps to all ones.
        if (const XML::Attribute* attribute = node.GetAttribute(L"LOOP"))
            loop = attribute->GetULong(10);
        node.GetAttributeValue(newWaveEveryLoop, L"NEW_WAVE_EVERY_LOOP");

        for (const XML::Node* listNode : node.GetChildren(L"WAVES_TO_PLAY", false))
        {
            // Added before its entries are known, so an element with no usable wave leaves an
            // empty list, which the sequence later skips.
            std::vector<WaveListEntryPtr>& list = waveLists.emplace_back();
            for (const XML::Node* waveNode : listNode->GetChildren(L"WAVE", false))
            {
                if (WaveListEntryPtr entry = sound.CreateCueWaveListEntry(*waveNode))
                    list.push_back(std::move(entry));
            }
        }

        if (const XML::Node* mixers = node.GetChild(L"MIXER", 0, false))
            mixers->GetPropertyValues(mixerNames);
        for (const std::wstring& mixerName : mixerNames)
        {
            if (const std::shared_ptr<ISoundMixer> mixer = sound.GetMixer(mixerName))
                mixer->prefabNames.insert(GetName());
        }
    }

    ISoundCuePrefab::ISoundCuePrefab(const ISoundCuePrefab& templ, const WaveListEntryPtr& entry)
        : NamedObject(templ.GetName()), mixerNames(templ.mixerNames), waveLists(templ.waveLists), loop(templ.loop),
          newWaveEveryLoop(templ.newWaveEveryLoop), soundParams(templ.soundParams)
    {
        // List lengths stay as they are: lists of 3 and 2 entries become 3 and 2 pointers to the
        // same object, and empty lists stay empty.
        for (std::vector<WaveListEntryPtr>& list : waveLists)
            std::fill(list.begin(), list.end(), entry);
    }

    ISoundCueWaveListToPlay::ISoundCueWaveListToPlay(const ISoundCuePrefab& prefab)
    {
        // A loop of 3 gives 3 passes, 0 gives an empty sequence, and loopForever is cut to 256 so
        // that the draw ends.
        const uint32_t passes = std::min(prefab.loop, maxPasses);
        std::vector<uint32_t> lastPicks(prefab.waveLists.size(), kNoPick);
        for (uint32_t pass = 0; pass < passes; ++pass)
        {
            for (size_t list = 0; list < prefab.waveLists.size(); ++list)
            {
                // A fresh marker in each pass lets a wave repeat; with newWaveEveryLoop the list's
                // own slot in lastPicks carries the index to the next pass.
                uint32_t fresh = kNoPick;
                uint32_t& lastPick = prefab.newWaveEveryLoop ? lastPicks[list] : fresh;
                if (WaveListEntryPtr entry = Pick(prefab.waveLists[list], lastPick))
                    entries.push_back(std::move(entry));
            }
        }
        loopForever = prefab.loop == ISoundCuePrefab::loopForever;
    }

    bool ISoundCueWaveListToPlay::Next(WaveListEntryPtr& entry)
    {
        if (entries.empty() || (index >= entries.size() && !loopForever))
            return false;
        // The empty test above prevents a division by zero. An endless sequence of 512 entries
        // goes from index 511 back to 0, and storing the wrapped value keeps the index from
        // overflowing.
        index %= static_cast<uint32_t>(entries.size());
        entry = entries[index];
        ++index;
        return true;
    }

    MyMath::RandomizerKISS& ISoundCueWaveListToPlay::GetRandomizer()
    {
        static MyMath::RandomizerKISS random;
        return random;
    }

    // The prefab must not be null and, being held by plain pointer, must outlive the cue.
    ISoundCue::ISoundCue(ISound* sound, ISoundCuePrefab* prefab)
        : ISoundPlayAble(CUE, prefab->GetName()), waveSequence(*prefab), prefab(prefab), sound(sound)
    {
    }

    // The stop has to happen here, while ISoundCue::stopImpl can still be reached; in the base
    // destructor the hook is pure virtual. The wave is shared and may outlive the cue, so its
    // signals are disconnected too.
    ISoundCue::~ISoundCue()
    {
        Stop();
        if (currentWave)
            ListenToWave(false);
    }

    void ISoundCue::ListenToWave(bool listen)
    {
        if (!listen)
        {
            currentWave->pausedSignal.disconnect(this);
            currentWave->resumedSignal.disconnect(this);
            currentWave->startedSignal.disconnect(this);
            currentWave->stoppedSignal.disconnect(this);
            return;
        }
        currentWave->pausedSignal.connect(this, &ISoundCue::onWavePaused, kSlotPriority);
        currentWave->resumedSignal.connect(this, &ISoundCue::onWaveResumed, kSlotPriority);
        currentWave->startedSignal.connect(this, &ISoundCue::onWaveStarted, kSlotPriority);
        currentWave->stoppedSignal.connect(this, &ISoundCue::onWaveStopped, kSlotPriority);
    }

    bool ISoundCue::NextWave()
    {
        // Must come before ChooseWave replaces currentWave, or the old wave would keep calling
        // this cue.
        if (currentWave)
            ListenToWave(false);
        if (!ChooseWave() || !currentWave)
            return false;
        // A newly chosen wave does not have the cue's mix yet, so the stored pair is applied
        // before it plays.
        SetVolumeAndPitch(volume, pitch);
        ListenToWave(true);
        return true;
    }

    void ISoundCue::SetVariableValue(const float& value, const ICueSoundVariable& variable)
    {
        variableValuesById[variable.GetObjectId()] = value;
        variableValuesByName[variable.GetName()] = value;
        SetVariable(value, variable.GetName());
    }

    void ISoundCue::SetVolumeAndPitch(const float& newVolume, const float& newPitch)
    {
        // Stores the unadjusted pair, because NextWave feeds it back in and the prefab's
        // adjustment would otherwise pile up. Volume 0.8 with offset 0.2 and multiplier 0.5
        // reaches the wave as 0.5.
        volume = newVolume;
        pitch = newPitch;
        if (!currentWave)
            return;
        const VolumePitchParams& params = prefab->soundParams;
        currentWave->SetVolume((volume + params.volumeOffset) * params.volumeMultiplier);
        currentWave->SetPitch((params.pitchOffset + pitch) * params.pitchMultiplier);
    }

    bool ISoundCue::playImpl()
    {
        if (!currentWave)
            return false;
        inPlay = true;
        // No delay here: Play on the cue has already waited for it.
        const bool result = currentWave->Play(0.0f);
        inPlay = false;
        return result;
    }

    bool ISoundCue::stopImpl()
    {
        if (!currentWave)
            return false;
        // Without this flag onWaveStopped would take the requested stop for a natural end and
        // start the next wave.
        inStop = true;
        const bool result = currentWave->Stop();
        inStop = false;
        return result;
    }

    void ISoundCue::pauseImpl(const bool& pause)
    {
        if (!currentWave)
            return;
        inPause = true;
        currentWave->Pause(pause);
        inPause = false;
    }

    int32_t ISoundCue::onWaveStarted(ISoundPlayAble&, ISoundPlayableType)
    {
        if (!inPlay)
        {
            started = true;
            Emit(startedSignal);
        }
        return 0;
    }

    int32_t ISoundCue::onWaveStopped(ISoundPlayAble&, ISoundPlayableType)
    {
        if (inStop)
            return 0;
        // Between waves the cue's own flags stay as they are and it sends no signal, so listeners
        // see one unbroken play.
        if (NextWave())
        {
            playImpl();
            return 0;
        }
        stopped = true;
        started = false;
        paused = 1;
        Emit(stoppedSignal);
        return 0;
    }

    int32_t ISoundCue::onWavePaused(ISoundPlayAble&, ISoundPlayableType)
    {
        if (!inPause && paused <= 0)
        {
            // Set directly, since the wave has already paused and Pause would drive it again.
            paused = 1;
            Emit(pausedSignal);
        }
        return 0;
    }

    int32_t ISoundCue::onWaveResumed(ISoundPlayAble&, ISoundPlayableType)
    {
        if (!inPause && paused > 0)
        {
            paused = 0;
            Emit(resumedSignal);
        }
        return 0;
    }
}
