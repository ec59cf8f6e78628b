/*
 * Plays one game sound through OpenAL Soft's wave file output and measures what was written. The
 * parent test writes a configuration to a temporary folder, forks, and runs this same program
 * again, filtered to the child test. Environment variables carry the configuration path and mark
 * the run as the child. Once the child has exited with 0, the parent loads the file with CWaves
 * and checks the sound's length and pitch.
 */
#include "plugins/openal/CWaves.h"

#include "OpenALFixture.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

// OpenAL Soft reads its configuration once per process, so the chime is played by a second run
// of this program that writes what it mixes into a file.
namespace
{
    const char* const kChildFlag = "MAHJONGG_WAVE_WRITER_OUTPUT";

    // The signal's energy at one frequency (Goertzel).
    double EnergyAt(const std::vector<double>& samples, double frequency, double rate)
    {
        // The result is a squared magnitude that grows with loudness and length, so only values
        // taken over the same samples can be compared.
        const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
        double previous = 0.0, beforePrevious = 0.0;
        for (const double sample : samples)
        {
            const double current = sample + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        return previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    }
}

TEST_F(OpenALTest, WaveWriterChildPlaysTheChime)
{
    // An ordinary run of the program reaches this test too. Only the variable's presence counts
    // here; its value is not read.
    if (!std::getenv(kChildFlag))
        GTEST_SKIP() << "played only by the run that WaveWriter.TheChimeReachesTheOutput starts";
    ASSERT_TRUE(InitWithGameSounds());
    const std::weak_ptr<Engine::IWave> wave = sound->CreateWave(L"match_a", 0.0f);
    ASSERT_FALSE(wave.expired());
    ASSERT_TRUE(UpdateUntil([&] { return wave.expired(); }));
    // Real time, for output still on its way to reach the file before the sound object is
    // released.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sound.reset();
}

TEST(WaveWriter, TheChimeReachesTheOutput)
{
    TestSupport::TempFolder folder;
    const std::string output = (folder.Path() / "out.wav").string();
    const std::string config = folder
                                   .Write("alsoft.conf", "[general]\ndrivers = wave\nfrequency = 44100\n"
                                                         "channels = stereo\nsample-type = int16\n[wave]\nfile = " +
                                                             output + "\n")
                                   .string();
    const pid_t child = fork();
    if (child == 0)
    {
        // Set after the fork, so the parent's own environment stays as it was.
        setenv("ALSOFT_DRIVERS", "wave", 1);
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv(kChildFlag, output.c_str(), 1);
        const std::string filter = std::string("--gtest_filter=OpenALTest.") + "WaveWriterChildPlaysTheChime";
        execl("/proc/self/exe", "plugins_openal_tests", filter.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers copied from the parent, and
        // 121 fails the status check below.
        _exit(121);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    CWaves store;
    int index = -1;
    ASSERT_EQ(store.LoadFromFile(index, WavFile::Buffer(folder.Read("out.wav"))), CWaves::OK);
    const CWaves::LoadedWave* written = store.GetWave(index);
    ASSERT_EQ(written->format.bitsPerSample, 16);
    ASSERT_EQ(written->format.channels, 2);
    const double rate = written->format.samplesPerSec;
    const auto* samples = reinterpret_cast<const int16_t*>(written->data.get());
    // Two channels of two bytes make 4 bytes a frame, which holds only because of the format
    // checks above.
    const size_t frames = written->dataSize / 4;

    // The chime is the stretch of the left channel above a quiet floor.
    size_t first = frames, last = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        if (std::abs(samples[2 * i]) > 200)
        {
            first = std::min(first, i);
            last = i;
        }
    }
    // With no sample above 200, first stays at frames and last at 0, so this fails.
    ASSERT_LT(first, last) << "the output is silent";
    const double seconds = double(last - first) / rate;
    EXPECT_GT(seconds, 0.25);
    EXPECT_LT(seconds, 0.35);

    std::vector<double> chime;
    for (size_t i = first; i <= last; ++i)
        chime.push_back(samples[2 * i]);
    const double inBand = EnergyAt(chime, 880.0, rate);
    EXPECT_GT(inBand, 50.0 * EnergyAt(chime, 500.0, rate));
    EXPECT_GT(inBand, 50.0 * EnergyAt(chime, 1300.0, rate));
}
