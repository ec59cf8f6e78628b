#include "plugins/openal/CWaves.h"

#include "support/BuildPaths.h"

#include "OpenALFixture.h"
#include "WavFile.h"
#include "engine/engine/app/StepDue.h"
#include "engine/engine/io/FilePtr.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <gtest/gtest.h>

#include <vector>

using namespace OpenAL;

namespace
{
    // Opens the protected hooks.
    class OpenWave : public OALWave
    {
    public:
        using OALWave::OALWave;
        using OALWave::stopImpl;
    };

    // An OpenAL device that plays only as far as a test renders it (a loopback device), current
    // for as long as it lives: playback advances by exactly the time a test asks for, however busy
    // the machine is.
    class RenderedDevice
    {
    public:
        RenderedDevice()
        {
            const auto open =
                reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            device = open ? open(nullptr) : nullptr;
            const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                         ALC_STEREO_SOFT,
                                         ALC_FORMAT_TYPE_SOFT,
                                         ALC_SHORT_SOFT,
                                         ALC_FREQUENCY,
                                         kFrequency,
                                         0};
            context = device ? alcCreateContext(device, attributes) : nullptr;
            if (context)
                alcMakeContextCurrent(context);
        }

        ~RenderedDevice()
        {
            alcMakeContextCurrent(nullptr);
            if (context)
                alcDestroyContext(context);
            if (device)
                alcCloseDevice(device);
        }

        RenderedDevice(const RenderedDevice&) = delete;
        RenderedDevice& operator=(const RenderedDevice&) = delete;

        bool IsCurrent() const { return context != nullptr && alcGetCurrentContext() == context; }

        // Plays on for this many milliseconds; returns what the device put out.
        std::vector<ALshort> Play(const int milliseconds)
        {
            const ALCsizei frames = kFrequency * milliseconds / 1000;
            std::vector<ALshort> samples(static_cast<size_t>(frames) * 2);
            render(device, samples.data(), frames);
            return samples;
        }

    private:
        static constexpr ALCint kFrequency = 44100;

        LPALCRENDERSAMPLESSOFT render = nullptr;
        ALCdevice* device = nullptr;
        ALCcontext* context = nullptr;
    };

    std::shared_ptr<Engine::FileBuffer> Mp3(const std::string& path)
    {
        const std::string bytes = OpenALTest::ReadFile(path);
        return OALStreamWave::PadForDecoder(
            Engine::FileBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size())));
    }
}

class OALWaveTest : public OpenALTest
{
protected:
    OALWaveTest()
    {
        EXPECT_TRUE(device.IsCurrent());
        int index = -1;
        EXPECT_EQ(store.LoadFromFile(index, WavFile::Buffer(WavFile::Mono16(WavFile::Samples({0, 100, 200, 300})))),
                  CWaves::OK);
    }

    RenderedDevice device;
    CWaves store;
};

TEST_F(OALWaveTest, VolumeAndPitchReachTheSourceThroughTheWavesParameters)
{
    struct Case
    {
        Engine::VolumePitchParams params;
        float volume;
        float pitch;
        float gain;
        float alPitch;
    };
    const Case cases[] = {
        {{0.0f, 1.0f, 0.0f, 1.0f}, 0.7f, 0.0f, 0.7f, 1.0f},
        {{0.2f, 0.5f, 0.0f, 1.0f}, 0.6f, 0.0f, 0.4f, 1.0f},
        {{0.0f, 1.0f, 0.5f, 2.0f}, 1.0f, -0.25f, 1.0f, 2.5f},
    };
    for (const Case& c : cases)
    {
        auto wave = std::make_shared<OALWave>(nullptr, L"w");
        ASSERT_TRUE(wave->Init(0, store, c.params));
        wave->SetVolume(c.volume);
        wave->SetPitch(c.pitch);
        EXPECT_FLOAT_EQ(SourceFloat(wave, AL_GAIN), c.gain);
        EXPECT_FLOAT_EQ(SourceFloat(wave, AL_PITCH), c.alPitch);
    }
}

TEST_F(OALWaveTest, AWaveOfAMissingSlotOrUnknownFormatDoesNotInitialise)
{
    OALWave missing(nullptr, L"missing");
    EXPECT_FALSE(missing.Init(1, store, {}));
    EXPECT_EQ(missing.GetSource(), OALWave::none);

    int index = -1;
    ASSERT_EQ(store.LoadFromFile(
                  index, WavFile::Buffer(WavFile::Riff(WavFile::Chunk("fmt ", WavFile::Format(1, 6, 22050, 16)) +
                                                       WavFile::Chunk("data", "abcd")))),
              CWaves::OK);
    OALWave sixChannels(nullptr, L"six");
    EXPECT_FALSE(sixChannels.Init(index, store, {}));
}

TEST_F(OALWaveTest, StoppingAFinishedWaveReturnsFalseAndLeavesTheSourceAlone)
{
    auto wave = std::make_shared<OpenWave>(nullptr, L"w");
    ASSERT_TRUE(wave->Init(0, store, {}));
    alSourcei(wave->GetSource(), AL_LOOPING, AL_TRUE);
    ASSERT_TRUE(wave->Play(0.0f));
    EXPECT_TRUE(wave->stopImpl());
    ASSERT_EQ(SourceInt(wave, AL_SOURCE_STATE), AL_STOPPED);

    // Reported finished while the source still plays: the hook must not touch it.
    alSourcePlay(wave->GetSource());
    wave->stopped = true;
    EXPECT_FALSE(wave->stopImpl());
    EXPECT_EQ(SourceInt(wave, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(OALWaveTest, SamplesAreRoundedClippedAndShifted)
{
    struct Case
    {
        mad_fixed_t in;
        int16_t out;
    };
    const Case cases[] = {
        {0, 0},
        {4095, 0},
        {4096, 1},
        {-4096, 0},
        {-4097, -1},
        {MAD_F_ONE / 2, 16384},
        {MAD_F_ONE - 1, 32767},
        {MAD_F_ONE, 32767},
        {MAD_F_ONE * 3, 32767},
        {-MAD_F_ONE, -32768},
        {-MAD_F_ONE * 3, -32768},
        // The ends of the range, where adding the rounding first would overflow.
        {INT32_MAX, 32767},
        {INT32_MAX - 4095, 32767},
        {INT32_MIN, -32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OALStreamWave::ConvertSample(c.in), c.out) << "sample " << c.in;
}

TEST_F(OALWaveTest, AStreamBufferClosesAfterTheFrameThatPassesItsLength)
{
    OALStreamWave wave(nullptr, L"music");
    ASSERT_TRUE(wave.Init({}, Mp3(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR "Sounds/music.mp3"))));
    EXPECT_EQ(wave.GetQueued(), 2);

    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    ASSERT_TRUE(wave.StreamBuffer(buffer));
    ALint size = 0, frequency = 0, channels = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    EXPECT_EQ(frequency, 44100);
    EXPECT_EQ(channels, 2);
    // One stereo frame of 1152 samples is 4608 bytes.
    EXPECT_GT(size, 88200);
    EXPECT_LE(size, 88200 + 4608);
    alDeleteBuffers(1, &buffer);
}

TEST_F(OALWaveTest, AStreamThatFitsOneBufferEndsOnceItHasPlayed)
{
    OALStreamWave wave(nullptr, L"blip");
    ASSERT_TRUE(wave.Init({}, Mp3(TestSupport::BesideTestExecutable(MAHJONGG_TEST_SOUNDS "blip.mp3"))));
    ASSERT_EQ(wave.GetQueued(), 1);
    SignalCount stops;
    wave.stoppedSignal.connect(&stops, &SignalCount::onSignal);
    ASSERT_TRUE(wave.Play(0.0f));

    int played = 0;
    while (!wave.stopped && played < 3000)
    {
        device.Play(10);
        played += 10;
        wave.UpdateStates();
    }
    EXPECT_TRUE(wave.stopped);
    EXPECT_FALSE(wave.started);
    EXPECT_EQ(stops.count, 1);
    EXPECT_EQ(wave.GetQueued(), 0);
    // The tone lasts 0.15 s.
    EXPECT_GE(played, 150);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(OALWaveTest, AStreamWhoseLastSamplesAreQueuedIsDueWhenTheyHavePlayed)
{
    // At rest the loop steps only when something is due: a music loop's next turn starts at the
    // step that sees the last turn's end, so that step must come right after it.
    const auto dueAfterAnUpdate = [](OALStreamWave& wave) {
        Engine::StepDue::Take();
        wave.UpdateStates();
        return Engine::StepDue::Take();
    };
    OALStreamWave music(nullptr, L"music");
    ASSERT_TRUE(music.Init({}, Mp3(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR "Sounds/music.mp3"))));
    ASSERT_TRUE(music.Play(0.0f));
    EXPECT_DOUBLE_EQ(dueAfterAnUpdate(music), OpenAL::BufferNSeconds() / 4.0);

    // The tone lasts about 0.2 s with its last frame's padding and fits one buffer: its end is
    // due when it has played, not a refill period (0.5 s here) later.
    OpenAL::BufferNSeconds() = 2.0f;
    OALStreamWave blip(nullptr, L"blip");
    ASSERT_TRUE(blip.Init({}, Mp3(TestSupport::BesideTestExecutable(MAHJONGG_TEST_SOUNDS "blip.mp3"))));
    ASSERT_TRUE(blip.Play(0.0f));
    const double atStart = dueAfterAnUpdate(blip);
    EXPECT_GE(atStart, 0.14);
    EXPECT_LE(atStart, 0.25);
    device.Play(100);
    const double later = dueAfterAnUpdate(blip);
    EXPECT_GE(later, 1.0 / 60.0);
    EXPECT_LE(later, atStart - 0.09);
}

TEST_F(OALWaveTest, AStreamStarvedByALongStepPlaysOn)
{
    // Buffers of about 50 ms each.
    OpenAL::BufferNSeconds() = 0.05f;
    auto wave = std::make_shared<OALStreamWave>(nullptr, L"music");
    ASSERT_TRUE(wave->Init({}, Mp3(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR "Sounds/music.mp3"))));
    ASSERT_TRUE(wave->Play(0.0f));
    wave->UpdateStates();

    // Longer than both buffers last: the source runs dry and stops.
    device.Play(300);
    ASSERT_EQ(SourceInt(wave, AL_SOURCE_STATE), AL_STOPPED);
    wave->UpdateStates();
    EXPECT_EQ(wave->GetQueued(), 2);
    EXPECT_EQ(SourceInt(wave, AL_SOURCE_STATE), AL_PLAYING);
    device.Play(20);
    wave->UpdateStates();
    EXPECT_TRUE(wave->IsPlaying());
    EXPECT_FALSE(wave->stopped);

    // Paused on purpose, it stays paused through the same wait.
    wave->Pause(true);
    device.Play(150);
    wave->UpdateStates();
    EXPECT_EQ(SourceInt(wave, AL_SOURCE_STATE), AL_PAUSED);
    EXPECT_FALSE(wave->stopped);
}

TEST_F(OALWaveTest, AnMp3WithoutFramesEndsOnItsFirstUpdate)
{
    OALStreamWave wave(nullptr, L"noise");
    ASSERT_TRUE(wave.Init({}, OALStreamWave::PadForDecoder(
                                  Engine::FileBuffer(reinterpret_cast<const uint8_t*>("not an mp3 at all"), 17))));
    EXPECT_EQ(wave.GetQueued(), 0);
    wave.Play(0.0f);
    wave.UpdateStates();
    EXPECT_TRUE(wave.stopped);
}

namespace
{
    // Plays the stream through in steps of 10 ms, its states followed after each as the update
    // step does; returns the device's output.
    std::vector<ALshort> PlayStreamThrough(RenderedDevice& device, OALStreamWave& wave)
    {
        std::vector<ALshort> heard;
        EXPECT_TRUE(wave.Play(0.0f));
        for (int played = 0; !wave.stopped && played < 10000; played += 10)
        {
            const std::vector<ALshort> step = device.Play(10);
            heard.insert(heard.end(), step.begin(), step.end());
            wave.UpdateStates();
        }
        EXPECT_TRUE(wave.stopped);
        return heard;
    }
}

TEST_F(OALWaveTest, AShortStreamIsDecodedOnceAndLaterPlaysSoundTheSame)
{
    OpenAL::BufferNSeconds() = 0.5f;
    const auto music = Mp3(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR "Sounds/music.mp3"));
    const auto slot = std::make_shared<DecodedStreamSlot>();
    std::vector<ALshort> decodedPlay;
    {
        OALStreamWave first(nullptr, L"music");
        ASSERT_TRUE(first.Init({}, music, slot));
        EXPECT_EQ(slot->decoded, nullptr) << "kept before the file was decoded to its end";
        decodedPlay = PlayStreamThrough(device, first);
    }
    ASSERT_NE(slot->decoded, nullptr);
    // The loop lasts four seconds, in parts of a quarter second.
    EXPECT_NEAR(double(slot->decoded->pcm.size()) / (44100.0 * 4.0), 4.0, 0.1);
    EXPECT_EQ(slot->decoded->partEnds.size(), 16u);
    device.Play(200);

    // Bytes that hold no frame: what plays comes from the slot, not from a decoder.
    OALStreamWave copy(nullptr, L"music");
    ASSERT_TRUE(copy.Init(
        {}, OALStreamWave::PadForDecoder(Engine::FileBuffer(reinterpret_cast<const uint8_t*>("not an mp3 at all"), 17)),
        slot));
    EXPECT_EQ(copy.GetQueued(), 2);
    const std::vector<ALshort> copiedPlay = PlayStreamThrough(device, copy);
    // The device dithers its 16-bit output by up to a step either way: after rounding, the same
    // mix differs by three steps at most. A part out of place differs by thousands.
    ASSERT_EQ(copiedPlay.size(), decodedPlay.size());
    int largestDifference = 0;
    int loudest = 0;
    for (size_t i = 0; i < copiedPlay.size(); ++i)
    {
        largestDifference = std::max(largestDifference, std::abs(copiedPlay[i] - decodedPlay[i]));
        loudest = std::max(loudest, std::abs(int(decodedPlay[i])));
    }
    EXPECT_LE(largestDifference, 3) << "the copy sounds otherwise";
    EXPECT_GT(loudest, 1000) << "nothing was heard";
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(OALWaveTest, AStreamLongerThanTheSlotAllowsIsNotKept)
{
    OpenAL::BufferNSeconds() = 0.5f;
    const auto slot = std::make_shared<DecodedStreamSlot>();
    slot->mostBytes = 44100 * 4;
    OALStreamWave wave(nullptr, L"music");
    ASSERT_TRUE(wave.Init({}, Mp3(TestSupport::BesideTestExecutable(MAHJONGG_CONTENT_DIR "Sounds/music.mp3")), slot));
    PlayStreamThrough(device, wave);
    EXPECT_EQ(slot->decoded, nullptr);
}
