#pragma once

#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundPlayAble.h"

#include <mad.h>

#include <cstdint>
#include <memory>
#include <vector>

class CWaves;

namespace Engine
{
    class FileBuffer;
}

namespace OpenAL
{
    class OALWavebank;

    // The stream buffer length in seconds (BUFFER_N_SECONDS): two buffers together hold about
    // this much decoded sound. One value for the process; the sound's configuration sets it.
    float& BufferNSeconds();

    // One OpenAL source playing one buffer filled from a bank's decoded WAV samples.
    class OALWave : public Engine::IWave
    {
    public:
        static constexpr uint32_t none = 0xFFFFFFFFu;
        // What the process's waves hold in OpenAL buffers, in bytes.
        static uint64_t BufferBytes();

        OALWave(OALWavebank* bank, const std::wstring& name);
        ~OALWave() override;

        // Uploads the slot's samples into a new buffer on a new source; false when the slot is
        // missing, OpenAL has no format for it, or OpenAL fails.
        bool Init(int index, const CWaves& store, const Engine::VolumePitchParams& params);

        // Polled once per update step: follows what OpenAL reports, emitting the playable's
        // signals, and reports the end of the sound as its stop.
        virtual void UpdateStates();

        uint32_t GetSource() const { return source; }
        bool IsInitialised() const { return initialised; }
        OALWavebank* GetBank() const { return bank; }

    protected:
        void pauseImpl(const bool& pause) override;
        bool stopImpl() override;
        bool playImpl() override;
        void setVolumeImpl(const float& newVolume) override;
        void setPitchImpl(const float& newPitch) override;

        // Follows AL_PAUSED and AL_PLAYING; true when the state was one of them.
        bool FollowRunningState(int32_t state);
        // The end of the sound, once.
        void ReportEnd();

        uint32_t source = none;
        uint32_t buffer = none;
        OALWavebank* bank;
        bool initialised = false;
        Engine::VolumePitchParams params;
    };

    // Plays an MP3 held compressed in memory, decoding it with libmad into two buffers that take
    // turns on the source.
    class OALStreamWave : public OALWave
    {
    public:
        OALStreamWave(OALWavebank* bank, const std::wstring& name);
        ~OALStreamWave() override;

        // The file's bytes followed by the zero bytes the decoder needs after the last frame.
        static std::shared_ptr<Engine::FileBuffer> PadForDecoder(const Engine::FileBuffer& file);
        // Whether the padded bytes hold at least one MP3 frame header.
        static bool HasFrame(const Engine::FileBuffer& padded);

        // data must be padded for the decoder; the wave keeps its own reference to it. Succeeds
        // even when nothing decodes: the wave then ends on its first update once started.
        bool Init(const Engine::VolumePitchParams& params, std::shared_ptr<Engine::FileBuffer> data);
        // Decodes the next part of the MP3 into the buffer; false when nothing was left.
        bool StreamBuffer(uint32_t targetBuffer);

        void UpdateStates() override;

        // libmad's fixed-point sample (28 fraction bits) as a rounded, clipped 16-bit sample. A
        // damaged frame can synthesise samples at the ends of the 32-bit range, so the rounding
        // is added in 64 bits before clipping.
        static int16_t ConvertSample(mad_fixed_t sample)
        {
            int64_t rounded = int64_t(sample) + (int64_t(1) << (MAD_F_FRACBITS - 16));
            if (rounded >= MAD_F_ONE)
                rounded = MAD_F_ONE - 1;
            else if (rounded < -MAD_F_ONE)
                rounded = -MAD_F_ONE;
            return static_cast<int16_t>(rounded >> (MAD_F_FRACBITS + 1 - 16));
        }

        int32_t GetQueued() const { return queued; }

    private:
        void ReleaseDecoder();

        uint32_t buffers[2] = {none, none};
        mad_stream stream;
        mad_frame frame;
        mad_synth synth;
        int32_t nextBuffer = 0;
        int32_t queued = 0;
        bool decoderReady = false;
        std::shared_ptr<Engine::FileBuffer> data;
        // Reused by every refill, so that decoding allocates only while it grows.
        std::vector<uint8_t> pcm;
    };
}
