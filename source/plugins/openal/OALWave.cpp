/*
 * Plays sounds through OpenAL sources, either from one buffer filled at Init or as an MP3 stream
 * that libmad decodes into two buffers taking turns. Init creates the OpenAL objects, playImpl
 * starts the source, and UpdateStates then has to be polled, because the end of a sound is noticed
 * by asking OpenAL for the source's state. The end sets the stopped flag and emits the stop signal
 * once. Streams also refill their buffers during that poll, so its pace decides whether they play
 * without gaps. A process-wide byte count follows what the buffers hold.
 */
#include "plugins/openal/OALWave.h"

#include "engine/engine/app/StepDue.h"
#include "engine/engine/io/FilePtr.h"
#include "plugins/openal/ALError.h"
#include "plugins/openal/CWaves.h"

#include <AL/al.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace OpenAL
{
    namespace
    {
        // Changed in fillBuffer and deleteBuffer alone; filling or deleting a buffer past these
        // two would make the count drift. Being atomic, it can be read without a lock.
        std::atomic<uint64_t> bufferBytes{0};

        // The least time to the next step while a stream's last samples play: a frame. Nearer
        // their end the mixer may not have reached it yet, and the step would come again at once.
        constexpr double kEndWatch = 1.0 / 60.0;

        // The bytes OpenAL holds for a buffer, as it reports them.
        ALint sizeOf(ALuint buffer)
        {
            // Stays 0 when OpenAL rejects the name, so a failed query adds nothing to the count.
            ALint size = 0;
            alGetBufferi(buffer, AL_SIZE, &size);
            return size;
        }

        // The seconds a buffer plays, from what OpenAL reports of it.
        double secondsOf(ALuint buffer)
        {
            ALint frequency = 0, channels = 0, bits = 0;
            alGetBufferi(buffer, AL_FREQUENCY, &frequency);
            alGetBufferi(buffer, AL_CHANNELS, &channels);
            alGetBufferi(buffer, AL_BITS, &bits);
            // 44100 Hz, 2 channels and 16 bits give 176400 bytes a second, so a buffer of 88200
            // bytes plays 0.5 s. A buffer without samples may report zeros, and the test below
            // keeps them out of the division.
            const double bytesPerSecond = double(frequency) * channels * (bits / 8);
            return bytesPerSecond > 0.0 ? sizeOf(buffer) / bytesPerSecond : 0.0;
        }

        void fillBuffer(ALuint buffer, ALenum format, const void* data, ALsizei size, ALsizei rate)
        {
            // A refill replaces the samples the buffer held, so the count moves by the difference:
            // going from 92160 to 40000 bytes lowers it by 52160. Both sizes come from OpenAL, not
            // from the size argument, so the count matches what deleteBuffer later subtracts.
            const ALint before = sizeOf(buffer);
            alBufferData(buffer, format, data, size, rate);
            bufferBytes += static_cast<uint64_t>(sizeOf(buffer));
            bufferBytes -= static_cast<uint64_t>(before);
        }

        void deleteBuffer(ALuint& buffer)
        {
            // The size has to be read while the name still exists. The caller's variable keeps its
            // value, so code that goes on using it must set it to none.
            bufferBytes -= static_cast<uint64_t>(sizeOf(buffer));
            alDeleteBuffers(1, &buffer);
        }
    }

    uint64_t OALWave::BufferBytes()
    {
        return bufferBytes.load();
    }

    // Returned by reference so that the configuration can write it. Streams read it again at each
    // decoded frame and each update, so a new value also reaches streams that are already playing.
    float& BufferNSeconds()
    {
        static float seconds = 1.0f;
        return seconds;
    }

    OALWave::OALWave(OALWavebank* bank, const std::wstring& name) : IWave(name), bank(bank)
    {
        // Neutral values: setPitchImpl adds 1 to the pitch, so 0 here means normal speed.
        volume = 1.0f;
        pitch = 0.0f;
    }

    OALWave::~OALWave()
    {
        // A failed Init has already released what it made, so there is nothing to do then.
        if (!initialised)
            return;
        // The source goes before the buffer, since OpenAL refuses to delete a buffer that is still
        // attached to a source. For a stream both names are none by now: its own destructor
        // cleared the source, and it leaves this single buffer unused.
        if (source != none)
        {
            alDeleteSources(1, &source);
            CheckALError(L"OpenAL::OALWave::~OALWave");
        }
        if (buffer != none)
        {
            deleteBuffer(buffer);
            CheckALError(L"OpenAL::OALWave::~OALWave");
        }
    }

    bool OALWave::Init(int index, const CWaves& store, const Engine::VolumePitchParams& newParams)
    {
        static const wchar_t* const method = L"OpenAL::OALWave::Init";
        params = newParams;
        const CWaves::LoadedWave* const wave = store.GetWave(index);
        if (!wave)
            return false;
        int format = 0;
        // The returns up to here come before the first OpenAL object is made, so they have nothing
        // to release.
        if (store.ChooseALFormat(index, &alGetEnumValue, &format) != CWaves::OK)
            return false;

        // Clears an error left by earlier calls, which the check below would otherwise take for a
        // failure of this Init.
        alGetError();
        alGenBuffers(1, &buffer);
        bool failed = CheckALError(method) != AL_NO_ERROR;
        if (failed)
            buffer = none;
        else
        {
            fillBuffer(buffer, format, wave->data.get(), static_cast<ALsizei>(wave->dataSize),
                       static_cast<ALsizei>(wave->format.samplesPerSec));
            failed = CheckALError(method) != AL_NO_ERROR;
        }
        if (!failed)
        {
            alGenSources(1, &source);
            if (CheckALError(method) != AL_NO_ERROR)
            {
                source = none;
                failed = true;
            }
        }
        // Releases whatever was made before the failing step. Setting the names back to none
        // matters beyond this method, because play, pause, stop, volume and pitch test the source
        // against it.
        if (failed)
        {
            if (source != none)
            {
                alDeleteSources(1, &source);
                CheckALError(method);
                source = none;
            }
            if (buffer != none)
            {
                deleteBuffer(buffer);
                CheckALError(method);
                buffer = none;
            }
            return false;
        }
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        initialised = true;
        return true;
    }

    // Clearing stopped here arms ReportEnd again, which does nothing while the flag is set.
    bool OALWave::playImpl()
    {
        if (source == none)
            return false;
        alSourcePlay(source);
        CheckALError(L"OpenAL::OALWave::playImpl");
        stopped = false;
        started = true;
        return true;
    }

    void OALWave::pauseImpl(const bool& pause)
    {
        if (source == none)
            return;
        // alSourcePlay on a paused source goes on from where it stood. The signals are not sent
        // here; FollowRunningState compares the paused count with OpenAL's state at the next
        // update.
        if (pause)
            alSourcePause(source);
        else
            alSourcePlay(source);
        CheckALError(L"OpenAL::OALWave::pauseImpl");
    }

    // Returns false when there is nothing to stop. The stopped flag is not set here; if a plain
    // wave's flag is still clear at the next update, that update reads AL_STOPPED and reports the
    // end.
    bool OALWave::stopImpl()
    {
        if (source == none || stopped)
            return false;
        alSourceStop(source);
        CheckALError(L"OpenAL::OALWave::stopImpl");
        return true;
    }

    void OALWave::setVolumeImpl(const float& newVolume)
    {
        if (source == none)
            return;
        // The offset is added before scaling: volume 0.5 with offset 0.1 and multiplier 2 gives a
        // gain of 1.2.
        alSourcef(source, AL_GAIN, (params.volumeOffset + newVolume) * params.volumeMultiplier);
        CheckALError(L"OpenAL::OALWave::setVolumeImpl");
    }

    void OALWave::setPitchImpl(const float& newPitch)
    {
        if (source == none)
            return;
        // OpenAL takes 1 as normal speed while the engine's pitch is centred on 0: pitch 0.5 with
        // offset 0 and multiplier 1 plays at 1.5 times the speed.
        alSourcef(source, AL_PITCH, (newPitch + 1.0f + params.pitchOffset) * params.pitchMultiplier);
        CheckALError(L"OpenAL::OALWave::setPitchImpl");
    }

    // Signals go out on a change alone, though the state is polled again and again. AL_INITIAL and
    // AL_STOPPED give false and leave the flags as they are, so the caller decides whether the
    // sound has ended.
    bool OALWave::FollowRunningState(int32_t state)
    {
        if (state == AL_PAUSED)
        {
            if (paused <= 0)
            {
                paused = 1;
                Emit(pausedSignal);
            }
            stopped = false;
            return true;
        }
        if (state == AL_PLAYING)
        {
            if (paused > 0)
            {
                paused = 0;
                Emit(resumedSignal);
            }
            stopped = false;
            return true;
        }
        return false;
    }

    void OALWave::ReportEnd()
    {
        if (stopped)
            return;
        // The flags are set before the signal, so a handler already sees the wave as ended. The
        // bank's Update reads stopped right after polling and drops the wave from its list.
        stopped = true;
        started = false;
        paused = 1;
        Emit(stoppedSignal);
    }

    void OALWave::UpdateStates()
    {
        if (source != none)
        {
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            CheckALError(L"OpenAL::OALWave::UpdateStates");
            // AL_INITIAL means the source was created but not started yet. Reporting an end there
            // would make the bank drop a wave that is still waiting to be played.
            if (FollowRunningState(state) || state == AL_INITIAL)
                return;
        }
        ReportEnd();
    }

    OALStreamWave::OALStreamWave(OALWavebank* bank, const std::wstring& name) : OALWave(bank, name)
    {
    }

    OALStreamWave::~OALStreamWave()
    {
        static const wchar_t* const method = L"OpenAL::OALStreamWave::~OALStreamWave";
        if (initialised)
        {
            // Deleting the source also lets go of its queued buffers, which could not be deleted
            // before that. Setting it to none keeps the base destructor from deleting it a second
            // time.
            if (source != none)
            {
                alDeleteSources(1, &source);
                CheckALError(method);
                source = none;
            }
            for (uint32_t& name : buffers)
            {
                if (name == none)
                    continue;
                deleteBuffer(name);
                CheckALError(method);
                name = none;
            }
        }
        ReleaseDecoder();
    }

    // libmad does not decode the last frame unless guard bytes follow it. An empty file yields the
    // guard bytes alone, which HasFrame turns down by its size check.
    std::shared_ptr<Engine::FileBuffer> OALStreamWave::PadForDecoder(const Engine::FileBuffer& file)
    {
        auto padded = std::make_shared<Engine::FileBuffer>(file.GetSize() + MAD_BUFFER_GUARD);
        if (padded->GetSize() == 0)
            return padded;
        if (file.GetSize() != 0)
            std::memcpy(padded->GetData(), file.GetData(), file.GetSize());
        std::memset(padded->GetData() + file.GetSize(), 0, MAD_BUFFER_GUARD);
        return padded;
    }

    bool OALStreamWave::HasFrame(const Engine::FileBuffer& padded)
    {
        if (padded.GetSize() <= MAD_BUFFER_GUARD)
            return false;
        mad_stream scan;
        mad_header header;
        mad_stream_init(&scan);
        mad_header_init(&header);
        mad_stream_buffer(&scan, padded.GetData(), padded.GetSize());
        bool found = false;
        // Decodes headers without their audio, so the check stays cheap. Recoverable errors, such
        // as lost sync in a tag before the first frame, let the search go on; running out of data
        // is not recoverable and ends it.
        while (!found)
        {
            if (mad_header_decode(&header, &scan) == 0)
                found = true;
            else if (!MAD_RECOVERABLE(scan.error))
                break;
        }
        mad_header_finish(&header);
        mad_stream_finish(&scan);
        return found;
    }

    void OALStreamWave::ReleaseDecoder()
    {
        // The flag lets both a failed Init and the destructor call this, while libmad's structures
        // are finished once.
        if (!decoderReady)
            return;
        mad_synth_finish(&synth);
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
        decoderReady = false;
    }

    bool OALStreamWave::Init(const Engine::VolumePitchParams& newParams, std::shared_ptr<Engine::FileBuffer> newData,
                             std::shared_ptr<DecodedStreamSlot> newSlot)
    {
        static const wchar_t* const method = L"OpenAL::OALStreamWave::Init";
        data = std::move(newData);
        slot = std::move(newSlot);
        // Three ways to run: samples in the slot are copied, an empty slot starts a recording
        // beside the decoding, and without a slot the wave just decodes.
        if (slot && slot->decoded)
            copied = slot->decoded;
        else if (slot)
            recording = std::make_unique<DecodedStream>();
        mad_stream_init(&stream);
        mad_synth_init(&synth);
        mad_frame_init(&frame);
        decoderReady = true;
        // libmad reads straight from these bytes without copying them, which is why the wave holds
        // its own reference for as long as it may decode.
        if (data && data->GetSize() != 0)
            mad_stream_buffer(&stream, data->GetData(), data->GetSize());

        alGetError();
        bool failed = false;
        alGenSources(1, &source);
        if (CheckALError(method) != AL_NO_ERROR)
        {
            source = none;
            failed = true;
        }
        if (!failed)
        {
            alGenBuffers(2, buffers);
            if (CheckALError(method) != AL_NO_ERROR)
            {
                buffers[0] = buffers[1] = none;
                failed = true;
            }
        }
        // Both buffers are filled before the start. With a stream length of 1 s, a sound of 0.3 s
        // fits in the first one; the second attempt finds nothing left, sets drained, and one
        // buffer is queued.
        for (int i = 0; i < 2 && !failed; ++i)
        {
            if (!StreamBuffer(buffers[i]))
            {
                drained = true;
                continue;
            }
            alSourceQueueBuffers(source, 1, &buffers[i]);
            if (CheckALError(method) != AL_NO_ERROR)
                failed = true;
            else
            {
                queuedSeconds[queued] = secondsOf(buffers[i]);
                ++queued;
                ++nextBuffer;
            }
        }
        if (failed)
        {
            initialised = false;
            // The source goes first, because a buffer already queued on it cannot be deleted.
            if (source != none)
            {
                alDeleteSources(1, &source);
                source = none;
            }
            for (uint32_t& name : buffers)
            {
                if (name != none)
                    deleteBuffer(name);
                name = none;
            }
            ReleaseDecoder();
            return false;
        }
        params = newParams;
        initialised = true;
        return true;
    }

    bool OALStreamWave::CopyBuffer(uint32_t targetBuffer)
    {
        if (nextPart >= copied->partEnds.size())
            return false;
        // partEnds holds running ends in bytes. With ends 92160 and 150000, the first call copies
        // bytes 0 to 92160, the second 92160 to 150000, and the third returns false.
        const size_t begin = nextPart == 0 ? 0 : copied->partEnds[nextPart - 1];
        const size_t end = copied->partEnds[nextPart++];
        fillBuffer(targetBuffer, copied->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                   copied->pcm.data() + begin, static_cast<ALsizei>(end - begin), static_cast<ALsizei>(copied->rate));
        CheckALError(L"OpenAL::OALStreamWave::CopyBuffer");
        return true;
    }

    void OALStreamWave::Record(unsigned channels, unsigned rate, bool ended)
    {
        DecodedStream& kept = *recording;
        // The part can be empty when the previous one stopped exactly at the end of the file; the
        // recording is then still handed over below.
        if (!pcm.empty())
        {
            // A file whose frames change their layout, or one too long to keep, streams on.
            const bool sameLayout = kept.partEnds.empty() || (kept.channels == channels && kept.rate == rate);
            if (!sameLayout || kept.pcm.size() + pcm.size() > slot->mostBytes)
            {
                // Dropping the recording also ends these calls, since StreamBuffer tests for it.
                // The part at hand still plays. With a limit of 2097152 bytes, 2050000 kept and
                // 90000 new ones lead here.
                recording.reset();
                return;
            }
            kept.channels = channels;
            kept.rate = rate;
            kept.pcm.insert(kept.pcm.end(), pcm.begin(), pcm.end());
            kept.partEnds.push_back(kept.pcm.size());
        }
        if (!ended)
            return;
        // Several plays of a file may record at the same time; the first to finish fills the slot
        // and the others discard theirs.
        if (!slot->decoded && !kept.partEnds.empty())
            slot->decoded = std::move(recording);
        recording.reset();
    }

    bool OALStreamWave::StreamBuffer(uint32_t targetBuffer)
    {
        if (copied)
            return CopyBuffer(targetBuffer);
        if (!decoderReady || !data)
            return false;
        pcm.clear();
        unsigned channels = 0;
        unsigned rate = 0;
        bool ended = false;
        while (true)
        {
            if (mad_frame_decode(&frame, &stream) != 0)
            {
                // A damaged frame is skipped and decoding goes on behind it. An unrecoverable
                // error, which includes running out of data, ends the stream.
                if (MAD_RECOVERABLE(stream.error))
                    continue;
                ended = true;
                break;
            }
            mad_synth_frame(&synth, &frame);
            const mad_pcm& out = synth.pcm;
            channels = out.channels;
            rate = out.samplerate;
            const size_t start = pcm.size();
            // Two bytes for a sample of one channel, four for a stereo pair: a frame of 1152
            // stereo samples adds 4608 bytes.
            pcm.resize(start + size_t(out.length) * (channels == 2 ? 4 : 2));
            uint8_t* bytes = pcm.data() + start;
            for (unsigned i = 0; i < out.length; ++i)
            {
                const int16_t left = ConvertSample(out.samples[0][i]);
                *bytes++ = static_cast<uint8_t>(left & 0xFF);
                *bytes++ = static_cast<uint8_t>((left >> 8) & 0xFF);
                if (channels == 2)
                {
                    const int16_t right = ConvertSample(out.samples[1][i]);
                    *bytes++ = static_cast<uint8_t>(right & 0xFF);
                    *bytes++ = static_cast<uint8_t>((right >> 8) & 0xFF);
                }
            }
            // The right side counts samples but is compared with bytes, and a sample has two, so a
            // buffer gets about half the stream length. At 44.1 kHz stereo and 1 s the limit is
            // 88200 bytes: 19 frames make 87552, the 20th makes 92160 and stops the loop, about
            // 0.52 s.
            if (static_cast<float>(pcm.size()) > float(channels) * float(rate) * BufferNSeconds())
                break;
        }
        // Comes before the test for an empty part, so that the end of the file reaches the
        // recording even when no samples came with it.
        if (recording)
            Record(channels, rate, ended);
        // A short last part still counts as success; the call after it finds nothing and returns
        // false.
        if (pcm.empty())
            return false;
        fillBuffer(targetBuffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
                   static_cast<ALsizei>(pcm.size()), static_cast<ALsizei>(rate));
        CheckALError(L"OpenAL::OALStreamWave::StreamBuffer");
        return true;
    }

    void OALStreamWave::UpdateStates()
    {
        static const wchar_t* const method = L"OpenAL::OALStreamWave::UpdateStates";
        if (!initialised || source == none)
        {
            OALWave::UpdateStates();
            return;
        }
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        CheckALError(method);

        bool requeued = false;
        bool leftQueued = false;
        for (ALint i = 0; i < processed; ++i)
        {
            // OpenAL hands back the oldest buffer; only buffers this wave queued come back.
            ALuint name = 0;
            alSourceUnqueueBuffers(source, 1, &name);
            --queued;
            // The list is ordered oldest first, so the remaining buffer moves to the front and a
            // refilled one is entered behind it.
            queuedSeconds[0] = queuedSeconds[1];
            CheckALError(method);
            if (StreamBuffer(name))
            {
                alSourceQueueBuffers(source, 1, &name);
                queuedSeconds[queued] = secondsOf(name);
                ++queued;
                CheckALError(method);
                requeued = true;
            }
            else
                drained = true;
            ++nextBuffer;
            // Nothing was refilled and nothing waits: the last samples have played.
            if (queued == 0)
                ReportEnd();
            else
                leftQueued = true;
        }
        if (leftQueued)
        {
            ALint state = AL_STOPPED;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            CheckALError(method);
            // A source starved by a long step stops by itself; with buffers queued again it
            // plays on, unless it was paused or stopped on purpose.
            if (state == AL_STOPPED && requeued && IsPlaying())
            {
                alSourcePlay(source);
                CheckALError(method);
            }
            else
                FollowRunningState(state);
        }
        // The base poll is left out when buffers came back and others are queued. A source that
        // ran dry would read AL_STOPPED there, and the base would report an end in the middle of
        // the stream.
        if (processed == 0 || queued == 0)
            OALWave::UpdateStates();
        // A buffer plays for half the stream length: refilled within a quarter, the other one
        // never runs dry. Once the last samples are queued, the step that sees the wave end comes
        // when they have played: a loop's next turn starts there, and a resting loop's pace
        // would leave a gap before it.
        if (queued > 0 && IsPlaying())
            Engine::StepDue::Within(drained ? LeftToPlay() : BufferNSeconds() / 4.0);
    }

    double OALStreamWave::LeftToPlay() const
    {
        // The offset counts from the start of the oldest buffer still queued.
        ALfloat offset = 0.0f;
        // With buffers of 0.5 s and 0.3 s queued and an offset of 0.2 s, 0.6 s are left. Near the
        // end the result does not fall below kEndWatch.
        alGetSourcef(source, AL_SEC_OFFSET, &offset);
        double left = -double(offset);
        for (int32_t i = 0; i < queued; ++i)
            left += queuedSeconds[i];
        return std::max(left, kEndWatch);
    }
}
