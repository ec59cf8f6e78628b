#pragma once

#include <cstdint>
#include <memory>

namespace Engine
{
    class FileBuffer;
}

// The WAV store of one wave bank: RIFF WAVE files (plain or extensible PCM) parsed out of memory,
// their samples copied into up to 1024 slots. The store logs nothing; callers see result codes.
class CWaves
{
public:
    static constexpr int maxWaves = 1024;

    enum Result : int
    {
        OK = 0,
        BAD_WAVEFILE = -2,
        INVALID_PARAM = -3,
        INVALID_WAVEID = -4,
        OUT_OF_MEMORY = -14,
        BAD_FORMAT = -16
    };

    // The fields of the extensible WAVE format record, in file order. A plain format fills only
    // the first 16 bytes.
    struct Format
    {
        uint16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t samplesPerSec = 0;
        uint32_t avgBytesPerSec = 0;
        uint16_t blockAlign = 0;
        uint16_t bitsPerSample = 0;
        uint16_t extraSize = 0;
        uint16_t validBitsPerSample = 0;
        uint32_t channelMask = 0;
        uint8_t subFormat[16] = {};
    };
    static_assert(sizeof(Format) == 40, "the format record is the file's 40 bytes");

    struct LoadedWave
    {
        // 0 none yet, 1 plain PCM, 2 extensible.
        int32_t formatType = 0;
        Format format;
        std::unique_ptr<uint8_t[]> data;
        uint32_t dataSize = 0;
        // Held only while the file is being loaded.
        std::shared_ptr<Engine::FileBuffer> file;
        uint32_t readPosition = 0;
        uint32_t dataOffset = 0;
    };

    // alGetEnumValue's shape.
    using EnumValueFunction = int (*)(const char*);

    CWaves() = default;
    virtual ~CWaves();

    CWaves(const CWaves&) = delete;
    CWaves& operator=(const CWaves&) = delete;

    // On OK, index names the new slot. A failed load takes no slot and keeps no memory.
    int LoadFromFile(int& index, const std::shared_ptr<Engine::FileBuffer>& file);
    // Finds the format and the data chunk. Every read stays within the file: a file too short for
    // its header or a format chunk running past the end is refused; any other chunk running past
    // the end (its size wrapping the position included) ends the scan there.
    int ParseRiff(LoadedWave* wave, const std::shared_ptr<Engine::FileBuffer>& file);
    // The OpenAL format of the slot's samples, looked up by name through enumValue.
    int ChooseALFormat(int index, EnumValueFunction enumValue, int* format) const;

    // The slot's record, or null for an index out of range or an empty slot.
    const LoadedWave* GetWave(int index) const;
    // Empties the slot.
    void DeleteWave(int index);
    // The result's name ("BAD_WAVEFILE").
    static const wchar_t* ResultName(int result);

private:
    std::unique_ptr<LoadedWave> slots[maxWaves];
};
