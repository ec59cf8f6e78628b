#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

// PNG files written byte by byte, for headers that claim more than the file holds.
namespace TestSupport
{
    inline std::string BigEndian32(uint32_t value)
    {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
        return bytes;
    }

    inline std::string PNGChunk(const std::string& kind, const std::string& data)
    {
        const std::string body = kind + data;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        return BigEndian32(static_cast<uint32_t>(data.size())) + body + BigEndian32(static_cast<uint32_t>(crc));
    }

    // A PNG of that size whose pixels are a single row of nothing: a few dozen bytes whose
    // header asks for width x height texels.
    inline std::string PNGHeader(uint32_t width, uint32_t height)
    {
        return "\x89PNG\r\n\x1a\n" +
               PNGChunk("IHDR", BigEndian32(width) + BigEndian32(height) + std::string("\x08\x06\0\0\0", 5)) +
               PNGChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + PNGChunk("IEND", "");
    }
}
