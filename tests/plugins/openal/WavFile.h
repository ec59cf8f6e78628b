#pragma once

#include "engine/engine/io/FilePtr.h"

#include <cstdint>
#include <memory>
#include <string>

// RIFF WAVE files written chunk by chunk, so that a test can build any layout, damaged ones too.
namespace WavFile
{
    inline void PutU16(std::string& out, uint32_t value)
    {
        out.push_back(char(value & 0xFF));
        out.push_back(char((value >> 8) & 0xFF));
    }

    inline void PutU32(std::string& out, uint32_t value)
    {
        PutU16(out, value & 0xFFFF);
        PutU16(out, value >> 16);
    }

    // A chunk header with the given declared size, then the contents and a pad byte for an odd
    // number of content bytes.
    inline std::string Chunk(const std::string& id, const std::string& contents, uint32_t declaredSize)
    {
        std::string out = id;
        PutU32(out, declaredSize);
        out += contents;
        if (contents.size() % 2 == 1)
            out.push_back('\0');
        return out;
    }

    inline std::string Chunk(const std::string& id, const std::string& contents)
    {
        return Chunk(id, contents, static_cast<uint32_t>(contents.size()));
    }

    // The 16 bytes of a plain format record, or the 40 of an extensible one with a channel mask.
    inline std::string Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t mask = 0,
                              bool extensible = false)
    {
        std::string out;
        PutU16(out, tag);
        PutU16(out, channels);
        PutU32(out, rate);
        PutU32(out, rate * channels * bits / 8);
        PutU16(out, channels * bits / 8);
        PutU16(out, bits);
        if (!extensible)
            return out;
        PutU16(out, 22);
        PutU16(out, bits);
        PutU32(out, mask);
        out += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
        return out;
    }

    inline std::string Riff(const std::string& chunks, const std::string& riff = "RIFF",
                            const std::string& wave = "WAVE")
    {
        std::string out = riff;
        PutU32(out, static_cast<uint32_t>(chunks.size() + 4));
        return out + wave + chunks;
    }

    // 16-bit samples.
    inline std::string Samples(const std::initializer_list<int16_t>& samples)
    {
        std::string out;
        for (const int16_t sample : samples)
            PutU16(out, static_cast<uint16_t>(sample));
        return out;
    }

    inline std::string Mono16(const std::string& data, uint32_t rate = 22050)
    {
        return Riff(Chunk("fmt ", Format(1, 1, rate, 16)) + Chunk("data", data));
    }

    inline std::shared_ptr<Engine::FileBuffer> Buffer(const std::string& bytes)
    {
        return std::make_shared<Engine::FileBuffer>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                    static_cast<unsigned>(bytes.size()));
    }
}
