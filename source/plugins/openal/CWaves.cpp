/*
 * Parses RIFF WAVE bytes held in memory, keeps their samples in the first free slot and finds the
 * OpenAL format that fits them. LoadFromFile has ParseRiff note the format and the place of the
 * data chunk in a fresh record, then checks that place against the file and copies the samples.
 * ChooseALFormat works later on a stored slot: it turns the format into an OpenAL enum name and
 * asks the caller's function for the value. Nothing here locks the slots, so callers on several
 * threads must take turns.
 */
#include "plugins/openal/CWaves.h"

#include "engine/engine/io/FilePtr.h"

#include <cctype>
#include <cstring>
#include <new>

namespace
{
    constexpr uint16_t kTagPCM = 1;
    constexpr uint16_t kTagExtensible = 0xFFFE;

    // Compares without regard to case, so "riff" passes too. The caller must make sure that four
    // bytes are readable.
    bool SameId(const uint8_t* bytes, const char* id)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (std::tolower(bytes[i]) != std::tolower(static_cast<unsigned char>(id[i])))
                return false;
        }
        return true;
    }

    // Little-endian, put together byte by byte, so it works at any alignment: 10 01 00 00 in hex
    // gives 0x110, or 272.
    uint32_t ReadU32(const uint8_t* bytes)
    {
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    }

    // The OpenAL format name for a sample layout; null when OpenAL has none.
    const char* FormatName(int32_t formatType, const CWaves::Format& format)
    {
        const uint16_t channels = format.channels;
        const uint16_t bits = format.bitsPerSample;
        const uint32_t mask = format.channelMask;
        // Picks the name by sample depth; a depth without a name, such as 24 bits, gives null,
        // which the callers below pass on as "no format".
        const auto byBits = [bits](const char* ima4, const char* eight, const char* sixteen) -> const char* {
            switch (bits)
            {
            case 4:
                return ima4;
            case 8:
                return eight;
            case 16:
                return sixteen;
            default:
                return nullptr;
            }
        };
        const char* const mono = byBits("AL_FORMAT_MONO_IMA4", "AL_FORMAT_MONO8", "AL_FORMAT_MONO16");
        const char* const stereo = byBits("AL_FORMAT_STEREO_IMA4", "AL_FORMAT_STEREO8", "AL_FORMAT_STEREO16");
        if (formatType == 1)
        {
            if (channels == 1)
                return mono;
            if (channels == 2)
                return stereo;
            if (channels == 4 && bits == 16)
                return "AL_FORMAT_QUAD16";
            return nullptr;
        }
        if (formatType != 2)
            return nullptr;
        if (channels == 1 && (mask == 0 || mask == 3 || mask == 4))
            return mono;
        if (channels == 2 && mask == 3)
            return stereo;
        if (bits != 16)
            return nullptr;
        if (channels == 2 && mask == 0x30)
            return "AL_FORMAT_REAR16";
        // The mask has one bit per speaker: 0x33 is the front pair 0x3 plus the back pair 0x30,
        // four bits for four channels. Likewise 0x3F has six bits, 0x13F seven and 0x63F eight.
        if (channels == 4 && mask == 0x33)
            return "AL_FORMAT_QUAD16";
        if (channels == 6 && mask == 0x3F)
            return "AL_FORMAT_51CHN16";
        if (channels == 7 && mask == 0x13F)
            return "AL_FORMAT_61CHN16";
        if (channels == 8 && mask == 0x63F)
            return "AL_FORMAT_71CHN16";
        return nullptr;
    }
}

CWaves::~CWaves() = default;

int CWaves::ParseRiff(LoadedWave* wave, const std::shared_ptr<Engine::FileBuffer>& file)
{
    if (!wave || !file)
        return INVALID_PARAM;
    *wave = LoadedWave();
    wave->file = file;

    const uint8_t* const bytes = file->GetData();
    const uint64_t size = file->GetSize();
    // Lets go of the file, but leaves whatever format and data fields the scan had already filled
    // in.
    const auto refuse = [wave] {
        wave->file.reset();
        wave->readPosition = 0;
        return BAD_WAVEFILE;
    };
    // The 12 bytes are "RIFF", a size and "WAVE"; the size in the middle is not looked at, the
    // buffer's own size counts.
    if (size < 12 || !SameId(bytes, "RIFF") || !SameId(bytes + 8, "WAVE"))
        return refuse();

    // Positions are kept wide, so that no declared size can wrap them back into the file.
    uint64_t position = 12;
    while (position + 8 < size)
    {
        const uint8_t* const header = bytes + position;
        const uint32_t chunkSize = ReadU32(header + 4);
        position += 8;
        const uint64_t end = position + chunkSize;
        // The size limit keeps the copy below inside the 40-byte record; a larger format chunk is
        // passed over like an unknown one.
        if (SameId(header, "fmt ") && chunkSize <= sizeof(Format))
        {
            if (end > size)
                return refuse();
            // The record starts zeroed, so a 16-byte chunk leaves the channel mask and the other
            // extensible fields at 0.
            Format format;
            std::memcpy(static_cast<void*>(&format), bytes + position, chunkSize);
            if (format.formatTag == kTagPCM)
            {
                wave->formatType = 1;
                // The plain record's 16 bytes; the rest stays 0.
                wave->format = Format();
                wave->format.formatTag = format.formatTag;
                wave->format.channels = format.channels;
                wave->format.samplesPerSec = format.samplesPerSec;
                wave->format.avgBytesPerSec = format.avgBytesPerSec;
                wave->format.blockAlign = format.blockAlign;
                wave->format.bitsPerSample = format.bitsPerSample;
            }
            else if (format.formatTag == kTagExtensible)
            {
                wave->formatType = 2;
                wave->format = format;
            }
        }
        else if (SameId(header, "data"))
        {
            // A data chunk past the end is refused when the samples are copied.
            wave->dataOffset = static_cast<uint32_t>(position);
            // A later data chunk replaces an earlier one.
            wave->dataSize = chunkSize;
        }
        if (end > size)
            break;
        // Chunks start at even offsets: 5 bytes of content from position 20 end at 25, and the
        // next header is at 26.
        position = end + (chunkSize & 1);
        wave->readPosition = static_cast<uint32_t>(position);
    }

    // Needs both chunks, in either order. A format tag other than the two known ones leaves
    // formatType at 0 and ends in a refusal.
    if (wave->dataSize != 0 && wave->dataOffset != 0 && (wave->formatType == 1 || wave->formatType == 2))
        return OK;
    return refuse();
}

int CWaves::LoadFromFile(int& index, const std::shared_ptr<Engine::FileBuffer>& file)
{
    // The record belongs to this pointer until a slot takes it over, so every failing path below
    // frees it together with its samples.
    auto wave = std::make_unique<LoadedWave>();
    int result = ParseRiff(wave.get(), file);
    if (result == OK)
    {
        // Checked before allocating, so that a size the file cannot hold costs no memory.
        if (uint64_t(wave->dataOffset) + wave->dataSize > file->GetSize())
            result = BAD_WAVEFILE;
        else if (!(wave->data = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[wave->dataSize])))
            result = OUT_OF_MEMORY;
        else
        {
            std::memcpy(wave->data.get(), file->GetData() + wave->dataOffset, wave->dataSize);
            wave->readPosition = wave->dataOffset + wave->dataSize;
            // Stands if the loop finds no free slot: a full store reports the same code as a
            // failed allocation.
            result = OUT_OF_MEMORY;
            for (int slot = 0; slot < maxWaves; ++slot)
            {
                if (!slots[slot])
                {
                    // The samples have been copied, so the slot need not keep the whole file in
                    // memory.
                    wave->file.reset();
                    wave->readPosition = 0;
                    slots[slot] = std::move(wave);
                    index = slot;
                    return OK;
                }
            }
        }
    }
    return result;
}

int CWaves::ChooseALFormat(int index, EnumValueFunction enumValue, int* format) const
{
    const LoadedWave* const wave = GetWave(index);
    if (!wave)
        return INVALID_WAVEID;
    if (!enumValue || !format)
        return INVALID_PARAM;
    *format = 0;
    const char* const name = FormatName(wave->formatType, wave->format);
    if (!name)
        return BAD_FORMAT;
    *format = enumValue(name);
    // An enumValue result of 0 counts as a name OpenAL does not know; format is then 0, just as
    // when no name fits the layout.
    return *format == 0 ? BAD_FORMAT : OK;
}

void CWaves::DeleteWave(int index)
{
    // Pointers that GetWave gave out for this slot dangle afterwards.
    if (index >= 0 && index < maxWaves)
        slots[index].reset();
}

const wchar_t* CWaves::ResultName(int result)
{
    switch (result)
    {
    case OK:
        return L"OK";
    case BAD_WAVEFILE:
        return L"BAD_WAVEFILE";
    case INVALID_PARAM:
        return L"INVALID_PARAM";
    case INVALID_WAVEID:
        return L"INVALID_WAVEID";
    case OUT_OF_MEMORY:
        return L"OUT_OF_MEMORY";
    case BAD_FORMAT:
        return L"BAD_FORMAT";
    default:
        return L"UNKNOWN";
    }
}

const CWaves::LoadedWave* CWaves::GetWave(int index) const
{
    if (index < 0 || index >= maxWaves)
        return nullptr;
    return slots[index].get();
}
