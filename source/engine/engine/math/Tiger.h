#pragma once

#include <cstdint>
#include <string>

namespace Engine
{
    // Tiger (Anderson & Biham, 1996): 192-bit digests, used to name cached data after what it
    // was made from (compiled effects, level previews).

    // One application of the compression function: block is 64 bytes read as eight
    // little-endian words; state holds the three chaining words and is updated in place.
    void TigerCompress(const std::uint8_t* block, std::uint64_t state[3]);

    // Digest of length bytes of data, with Tiger's 0x01 end marker (not Tiger2's 0x80).
    void Tiger(const std::uint8_t* data, std::uint32_t length, std::uint64_t out[3]);

    // Hexadecimal digest of the text's UTF-16LE bytes: six 32-bit halves (a low, a high, b low,
    // b high, c low, c high), each in lower case without leading zeros.
    std::wstring TigerHash(const std::wstring& text);
}
