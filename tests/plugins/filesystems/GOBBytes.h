#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reading and patching the little-endian numbers of archives the tests build, to damage them.
namespace GOBBytes
{
    inline uint32_t Get(const std::vector<uint8_t>& bytes, size_t at)
    {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }

    inline void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}
