// Decoding the shipped music loop through the stream wave's buffer path (decode, sample
// conversion, buffer fill on OpenAL Soft's null device) against bare libmad (decode and synthesis
// only) over the same bytes. Both report seconds of audio decoded per second of time; the run
// ends with the ratio of the two and the median ratio of rounds in which the two take turns
// (aim: at most 1.3).
#include "engine/engine/io/FilePtr.h"
#include "engine/sound/SoundManager.h"
#include "plugins/openal/OALSound.h"
#include "plugins/openal/OALWave.h"

#include <AL/al.h>
#include "ProgramHeap.h"

#include <benchmark/benchmark.h>
#include <mad.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
    struct Fixture
    {
        Fixture()
        {
            setenv("ALSOFT_DRIVERS", "null", 0);
            // The path is relative to this program, so the compiler cache hits in every clone.
            const std::filesystem::path folder = std::filesystem::canonical("/proc/self/exe").parent_path();
            std::ifstream in(folder / MAHJONGG_MUSIC_MP3, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            data = OpenAL::OALStreamWave::PadForDecoder(Engine::FileBuffer(
                reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size())));
            sound = std::make_unique<OpenAL::OALSound>(nullptr, &params);
            ready = !bytes.empty() && sound->Init();
        }

        Engine::SoundBaseParams params;
        std::unique_ptr<OpenAL::OALSound> sound;
        std::shared_ptr<Engine::FileBuffer> data;
        bool ready = false;
    };

    Fixture& TheFixture()
    {
        static Fixture fixture;
        return fixture;
    }

    // Seconds of audio per second of time of each benchmark's last run.
    std::map<std::string, double> rates;

    // Bare libmad over the bytes: the seconds of audio decoded.
    double DecodeBare(const Engine::FileBuffer& data)
    {
        mad_stream stream;
        mad_frame frame;
        mad_synth synth;
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
        mad_stream_buffer(&stream, data.GetData(), data.GetSize());
        double seconds = 0.0;
        while (true)
        {
            if (mad_frame_decode(&frame, &stream) != 0)
            {
                if (MAD_RECOVERABLE(stream.error))
                    continue;
                break;
            }
            mad_synth_frame(&synth, &frame);
            seconds += double(synth.pcm.length) / synth.pcm.samplerate;
            benchmark::DoNotOptimize(synth.pcm.samples[0][0]);
        }
        mad_synth_finish(&synth);
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
        return seconds;
    }

    void Report(benchmark::State& state, const char* name, double audioSeconds, double wallSeconds)
    {
        const double rate = wallSeconds > 0.0 ? audioSeconds / wallSeconds : 0.0;
        state.counters["audio_s_per_s"] = rate;
        rates[name] = rate;
    }

    void BareLibmad(benchmark::State& state)
    {
        Fixture& fixture = TheFixture();
        if (!fixture.ready)
        {
            state.SkipWithError("no music file or no OpenAL device");
            return;
        }
        double audio = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            audio += DecodeBare(*fixture.data);
        Report(state, "libmad", audio, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    // The whole file through the stream wave, as in play: Init fills the two queued buffers, the
    // rest goes through refills of the spare buffer.
    bool StreamAll(const Fixture& fixture, ALuint spare)
    {
        OpenAL::OALStreamWave wave(nullptr, L"music");
        if (!wave.Init({}, fixture.data))
            return false;
        while (wave.StreamBuffer(spare))
        {
        }
        return true;
    }

    double Seconds(const std::function<void()>& run)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Rounds of one bare decoding and one stream right after it, so that both see the same load
    // of a shared machine; the median of the rounds' ratios. Zero when the stream cannot run.
    double InterleavedRatio(int rounds)
    {
        Fixture& fixture = TheFixture();
        if (!fixture.ready)
            return 0.0;
        ALuint spare = 0;
        alGenBuffers(1, &spare);
        std::vector<double> ratios;
        bool streamed = true;
        for (int round = 0; round < rounds && streamed; ++round)
        {
            const double bare = Seconds([&] { benchmark::DoNotOptimize(DecodeBare(*fixture.data)); });
            const double stream = Seconds([&] { streamed = StreamAll(fixture, spare); });
            ratios.push_back(stream / bare);
        }
        alDeleteBuffers(1, &spare);
        if (!streamed)
            return 0.0;
        std::sort(ratios.begin(), ratios.end());
        return ratios[ratios.size() / 2];
    }

    void StreamWaveBuffers(benchmark::State& state)
    {
        Fixture& fixture = TheFixture();
        if (!fixture.ready)
        {
            state.SkipWithError("no music file or no OpenAL device");
            return;
        }
        const double fileSeconds = DecodeBare(*fixture.data);
        ALuint spare = 0;
        alGenBuffers(1, &spare);
        double audio = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            if (!StreamAll(fixture, spare))
            {
                state.SkipWithError("the stream did not initialise");
                break;
            }
            audio += fileSeconds;
        }
        Report(state, "stream wave", audio,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        alDeleteBuffers(1, &spare);
    }
}

BENCHMARK(BareLibmad)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamWaveBuffers)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (rates.count("libmad") && rates.count("stream wave") && rates["stream wave"] > 0.0)
        std::printf("audio seconds per second: libmad %.1f, stream wave %.1f; ratio %.2f\n", rates["libmad"],
                    rates["stream wave"], rates["libmad"] / rates["stream wave"]);
    if (const double ratio = InterleavedRatio(15); ratio > 0.0)
        std::printf("interleaved rounds (median of 15): ratio %.2f (aim: at most 1.3)\n", ratio);
    return 0;
}
