/*
 * Feeds WAV images built in memory to the CWaves store and checks which ones load, what is kept of
 * them and which OpenAL format they map to. The table test puts one file layout per row through
 * LoadFromFile and, when it loads, through GetWave and ChooseALFormat. The other tests cover the
 * short format chunk, a full store and bad arguments. Format names are resolved by a function
 * passed in, so no OpenAL device is needed; the one piece of state the tests share is the name
 * that function pretends not to know.
 */
#include "plugins/openal/CWaves.h"

#include "WavFile.h"

#include <gtest/gtest.h>

#include <map>

using namespace WavFile;

namespace
{
    // Stands in for alGetEnumValue: every name the reader may ask for has a value, one name
    // can be taken away.
    std::string missingName;
    // Returns 0 for an unknown name, as alGetEnumValue does; ChooseALFormat is expected to turn
    // that into BAD_FORMAT.
    int FakeEnumValue(const char* name)
    {
        static const std::map<std::string, int> values = {
            {"AL_FORMAT_MONO_IMA4", 0x1300A},   {"AL_FORMAT_MONO8", 0x1100},   {"AL_FORMAT_MONO16", 0x1101},
            {"AL_FORMAT_STEREO_IMA4", 0x1300B}, {"AL_FORMAT_STEREO8", 0x1102}, {"AL_FORMAT_STEREO16", 0x1103},
            {"AL_FORMAT_QUAD16", 0x1205},       {"AL_FORMAT_REAR16", 0x1208},  {"AL_FORMAT_51CHN16", 0x120B},
            {"AL_FORMAT_61CHN16", 0x120E},      {"AL_FORMAT_71CHN16", 0x1211}};
        // Checked ahead of the table, so a name can be withheld although it has an entry.
        if (name == missingName)
            return 0;
        const auto found = values.find(name);
        return found == values.end() ? 0 : found->second;
    }

    const std::string kSomeSamples = Samples({1, -2, 3, -4});

    // One row of the table. The defaults describe a 16-bit mono file that loads, so a row spells
    // out only what differs from that.
    struct FileCase
    {
        const char* what;
        std::string bytes;
        int loadResult;
        // Checked only for a file that loads.
        int formatResult = CWaves::OK;
        // The value the fake lookup gives for AL_FORMAT_MONO16. Rows whose format cannot be chosen
        // expect 0 here.
        int format = 0x1101;
        std::string data = kSomeSamples;
    };

    std::string Truncated(const std::string& bytes, size_t size)
    {
        return bytes.substr(0, size);
    }
}

TEST(CWaves, FilesLoadOrAreRefusedByTheirLayout)
{
    const std::string plain = Chunk("fmt ", Format(1, 1, 22050, 16));
    const std::string data = Chunk("data", kSomeSamples);
    // The length is passed because a string made from the bare literal would end at its first null
    // and add nothing.
    const std::string eighteenByteFormat = Chunk("fmt ", Format(1, 1, 22050, 16) + std::string("\0\0", 2));
    // Four bytes beyond the 40 of an extensible format, a size the reader is expected to skip.
    const std::string wideFormat = Chunk("fmt ", Format(0xFFFE, 2, 44100, 16, 3, true) + std::string(4, '\0'));
    const std::string validFile = Riff(plain + data);

    // The sizes near 2^32 would wrap if a chunk's 8-byte header were added in 32 bits: 0xFFFFFFF8
    // + 8 gives 0 and 0xFFFFFFFC + 8 gives 4, so a bounds check on the sum would pass. The row cut
    // at 12 + 8 + 10 keeps the RIFF header, the fmt chunk's header and 10 of its 16 bytes.
    const FileCase cases[] = {
        {"plain mono", validFile, CWaves::OK},
        {"lower-case header ids", Riff(plain + data, "riff", "wave"), CWaves::OK},
        {"LIST chunk skipped", Riff(plain + Chunk("LIST", "INFOabcd") + data), CWaves::OK},
        {"odd chunk followed by its pad byte", Riff(plain + Chunk("junk", "abc") + data), CWaves::OK},
        {"18-byte fmt takes its first 16", Riff(eighteenByteFormat + data), CWaves::OK},
        {"extensible stereo mask 3", Riff(Chunk("fmt ", Format(0xFFFE, 2, 44100, 16, 3, true)) + data), CWaves::OK,
         CWaves::OK, 0x1103},
        {"the last fmt wins", Riff(Chunk("fmt ", Format(1, 2, 22050, 8)) + plain + data), CWaves::OK},
        {"44-byte fmt skipped, so no format", Riff(wideFormat + data), CWaves::BAD_WAVEFILE},
        {"float samples", Riff(Chunk("fmt ", Format(3, 1, 22050, 32)) + data), CWaves::BAD_WAVEFILE},
        {"IMA ADPCM", Riff(Chunk("fmt ", Format(0x11, 1, 22050, 4)) + data), CWaves::BAD_WAVEFILE},
        {"no data", Riff(plain), CWaves::BAD_WAVEFILE},
        {"data of size 0", Riff(plain + Chunk("data", "")), CWaves::BAD_WAVEFILE},
        {"data longer than the file", Riff(plain + Chunk("data", kSomeSamples, 1000)), CWaves::BAD_WAVEFILE},
        {"not RIFF", Riff(plain + data, "RIFX"), CWaves::BAD_WAVEFILE},
        {"not WAVE", Riff(plain + data, "RIFF", "AVI "), CWaves::BAD_WAVEFILE},
        {"empty file", "", CWaves::BAD_WAVEFILE},
        {"shorter than its header", Truncated(validFile, 11), CWaves::BAD_WAVEFILE},
        {"fmt running past the end", Riff(plain).substr(0, 12 + 8 + 10), CWaves::BAD_WAVEFILE},
        {"data size near 2^32", Riff(plain + Chunk("data", kSomeSamples, 0xFFFFFFF8u)), CWaves::BAD_WAVEFILE},
        {"a trailing chunk near 2^32 ends the scan", Riff(plain + data + Chunk("LIST", "abcdefgh", 0xFFFFFFFCu)),
         CWaves::OK},
        {"a chunk near 2^32 before the data hides it", Riff(plain + Chunk("LIST", "abcdefgh", 0xFFFFFFFCu) + data),
         CWaves::BAD_WAVEFILE},
        {"extensible stereo mask 0x30 at 8 bits", Riff(Chunk("fmt ", Format(0xFFFE, 2, 22050, 8, 0x30, true)) + data),
         CWaves::OK, CWaves::BAD_FORMAT, 0},
        {"plain 6 channels", Riff(Chunk("fmt ", Format(1, 6, 22050, 16)) + data), CWaves::OK, CWaves::BAD_FORMAT, 0},
        {"extensible 5.1", Riff(Chunk("fmt ", Format(0xFFFE, 6, 22050, 16, 0x3F, true)) + data), CWaves::OK, CWaves::OK,
         0x120B},
        {"extensible rear pair", Riff(Chunk("fmt ", Format(0xFFFE, 2, 22050, 16, 0x30, true)) + data), CWaves::OK,
         CWaves::OK, 0x1208},
    };

    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new store for each row, so a file that loads must land in slot 0 and a refused one
        // must leave that slot empty.
        CWaves store;
        // The buffer is exactly the file, so that the sanitizer sees any read beyond it.
        auto buffer = WavFile::Buffer(c.bytes);
        int index = -1;
        // A mismatch ends the whole test, since the checks below would read a wave that may not
        // exist.
        ASSERT_EQ(store.LoadFromFile(index, buffer), c.loadResult);
        EXPECT_EQ(buffer.use_count(), 1) << "the store keeps no hold of the file";
        if (c.loadResult != CWaves::OK)
        {
            EXPECT_EQ(store.GetWave(0), nullptr) << "a refused file takes no slot";
            continue;
        }
        ASSERT_EQ(index, 0);
        const CWaves::LoadedWave* wave = store.GetWave(index);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(wave->data.get()), wave->dataSize), c.data);
        // Starts at -1, so the rows expecting 0 also show that a failed choice writes to the
        // output.
        int format = -1;
        EXPECT_EQ(store.ChooseALFormat(index, &FakeEnumValue, &format), c.formatResult);
        EXPECT_EQ(format, c.format);
    }
}

TEST(CWaves, AnEighteenByteFormatKeepsOnlyThePlainFields)
{
    CWaves store;
    int index = -1;
    // The two extra bytes are a little-endian 22, the extension size a full extensible format
    // would announce. They are not zero, so an extraSize of 0 below proves that they were not
    // copied.
    const std::string format = Format(1, 1, 22050, 16) + std::string("\x16\x00", 2);
    ASSERT_EQ(store.LoadFromFile(index, Buffer(Riff(Chunk("fmt ", format) + Chunk("data", kSomeSamples)))), 0);
    const CWaves::LoadedWave* wave = store.GetWave(index);
    EXPECT_EQ(wave->formatType, 1);
    EXPECT_EQ(wave->format.extraSize, 0);
    EXPECT_EQ(wave->format.samplesPerSec, 22050u);
}

TEST(CWaves, TheStoreHoldsAThousandAndTwentyFourFiles)
{
    CWaves store;
    const std::string file = Mono16(kSomeSamples);
    int index = -1;
    // The same bytes are loaded again and again: equal files are not merged, each takes the next
    // slot.
    for (int i = 0; i < CWaves::maxWaves; ++i)
        ASSERT_EQ(store.LoadFromFile(index, Buffer(file)), CWaves::OK);
    EXPECT_EQ(index, CWaves::maxWaves - 1);
    EXPECT_EQ(store.LoadFromFile(index, Buffer(file)), CWaves::OUT_OF_MEMORY);
    // A load refused for want of a slot leaves the caller's index as it was.
    EXPECT_EQ(index, CWaves::maxWaves - 1);
    EXPECT_NE(store.GetWave(0), nullptr);
    EXPECT_NE(store.GetWave(CWaves::maxWaves - 1), nullptr);
}

TEST(CWaves, FormatLookupChecksItsArguments)
{
    CWaves store;
    int index = -1;
    ASSERT_EQ(store.LoadFromFile(index, Buffer(Mono16(kSomeSamples))), CWaves::OK);
    int format = 0;
    // Slot 1 is in range but empty, while maxWaves is the first number out of range; both give the
    // same error.
    EXPECT_EQ(store.ChooseALFormat(1, &FakeEnumValue, &format), CWaves::INVALID_WAVEID);
    EXPECT_EQ(store.ChooseALFormat(CWaves::maxWaves, &FakeEnumValue, &format), CWaves::INVALID_WAVEID);
    EXPECT_EQ(store.ChooseALFormat(index, nullptr, &format), CWaves::INVALID_PARAM);
    EXPECT_EQ(store.ChooseALFormat(index, &FakeEnumValue, nullptr), CWaves::INVALID_PARAM);
    EXPECT_EQ(store.LoadFromFile(index, nullptr), CWaves::INVALID_PARAM);

    // A format OpenAL does not know by name.
    missingName = "AL_FORMAT_MONO16";
    EXPECT_EQ(store.ChooseALFormat(index, &FakeEnumValue, &format), CWaves::BAD_FORMAT);
    // The name is shared by the tests in this file, so leaving it set would make 16-bit mono files
    // fail in whichever runs next.
    missingName.clear();
}
