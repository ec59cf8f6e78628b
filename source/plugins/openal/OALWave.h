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

    // The samples an MP3 decodes to (16-bit, little-endian), in the parts the stream's buffers
    // were filled with, so that a copy plays with the same buffers as the decoding did.
    struct DecodedStream
    {
        std::vector<uint8_t> pcm;
        std::vector<size_t> partEnds;
        unsigned channels = 0;
        unsigned rate = 0;
    };

    // Shared by the plays of one stream file. The first play that decodes a short file to its
    // end leaves the samples here, and later plays copy them: a looping tune is decoded once
    // instead of at every turn, the whole time it plays. A longer file keeps streaming.
    struct DecodedStreamSlot
    {
        // 2 MiB: about twelve seconds of 44.1 kHz stereo.
        size_t mostBytes = size_t(2) << 20;
        std::shared_ptr<const DecodedStream> decoded;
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
        // With a slot, the wave copies the samples the slot holds instead of decoding, or else
        // leaves its own there once it has decoded the file to its end.
        bool Init(const Engine::VolumePitchParams& params, std::shared_ptr<Engine::FileBuffer> data,
                  std::shared_ptr<DecodedStreamSlot> slot = nullptr);
        // Decodes the next part of the MP3 into the buffer; false when nothing was left.
        bool StreamBuffer(uint32_t targetBuffer);
        // The seconds until the queued buffers have played, a frame at the least.
        double LeftToPlay() const;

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
        // Fills the buffer with the next part of the samples kept in the slot.
        bool CopyBuffer(uint32_t targetBuffer);
        // Keeps the part just decoded; hands the whole to the slot at the end of the file.
        void Record(unsigned channels, unsigned rate, bool ended);

        uint32_t buffers[2] = {none, none};
        mad_stream stream;
        mad_frame frame;
        mad_synth synth;
        int32_t nextBuffer = 0;
        int32_t queued = 0;
        // The stream gave its last samples: what is queued is all that is left to play.
        bool drained = false;
        // The seconds each queued buffer plays, oldest first.
        double queuedSeconds[2] = {0.0, 0.0};
        bool decoderReady = false;
        std::shared_ptr<Engine::FileBuffer> data;
        // Reused by every refill, so that decoding allocates only while it grows.
        std::vector<uint8_t> pcm;
        std::shared_ptr<DecodedStreamSlot> slot;
        // What the decoding gave so far, while it may still fit the slot.
        std::unique_ptr<DecodedStream> recording;
        // The samples copied instead of decoding, and the next part of them.
        std::shared_ptr<const DecodedStream> copied;
        size_t nextPart = 0;
    };
}
