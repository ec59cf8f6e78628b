/*
 * Checks the Tiger hash at three levels: the digest of a whole byte buffer, the compression of a
 * single block, and the wide-string form that returns hex text. Byte-level cases turn the three
 * 64-bit result words into digest text and compare it with fixed vectors. Wide-string cases are
 * compared with literals, or with text rebuilt from the digest of the same characters encoded by
 * hand. The inputs are deterministic, so a failure can be reproduced from its message or length.
 */
#include "engine/engine/math/Tiger.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
    // The digest as the usual byte-order hex text of test-vector lists (each word little-endian).
    std::string DigestBytesHex(const std::vector<std::uint8_t>& data)
    {
        std::uint64_t words[3] = {};
        Engine::Tiger(data.data(), static_cast<std::uint32_t>(data.size()), words);
        std::string hex;
        for (const std::uint64_t word : words)
        {
            for (int i = 0; i < 8; ++i)
            {
                char pair[3];
                // Shifting by 8 * i takes the lowest byte first, so the word 0x24F0130C63AC9332
                // prints as 3293ac630c13f024. The padding in %02x keeps leading zeros, which holds
                // the whole digest at 48 characters.
                std::snprintf(pair, sizeof(pair), "%02x", static_cast<unsigned>((word >> (8 * i)) & 0xFF));
                hex += pair;
            }
        }
        return hex;
    }

    std::vector<std::uint8_t> TigerBytes(const std::string& text)
    {
        return {text.begin(), text.end()};
    }

    // Byte i holds i modulo 256, so a block read twice or from a wrong offset changes the digest,
    // which a buffer of equal bytes could hide.
    std::vector<std::uint8_t> CountingBytes(std::size_t length)
    {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(i & 0xFF);
        return bytes;
    }

    // Emits two bytes per unit, low byte first: 0x20AC becomes AC 20. Bits above the low 16 are
    // dropped where wchar_t is wider, so callers must pass UTF-16 units with surrogate pairs
    // already split.
    std::vector<std::uint8_t> Utf16LittleEndian(const std::wstring& text)
    {
        std::vector<std::uint8_t> bytes;
        for (const wchar_t unit : text)
        {
            bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
        }
        return bytes;
    }

    // Rebuilds the text form of TigerHash: the low 32 bits of each word, then the high 32 bits,
    // without padding. The word 0x24F0130C63AC9332 gives 63ac9332 and then 24f0130c. A half with
    // leading zeros comes out shorter, so the result has between 6 and 48 characters.
    std::wstring HalvesHex(const std::vector<std::uint8_t>& data)
    {
        std::uint64_t words[3] = {};
        Engine::Tiger(data.data(), static_cast<std::uint32_t>(data.size()), words);
        std::wstring hex;
        for (const std::uint64_t word : words)
        {
            wchar_t half[9];
            std::swprintf(half, 9, L"%x", static_cast<unsigned>(word & 0xFFFFFFFF));
            hex += half;
            std::swprintf(half, 9, L"%x", static_cast<unsigned>(word >> 32));
            hex += half;
        }
        return hex;
    }
}

TEST(Tiger, EmptyMessageGivesThePublishedWords)
{
    // The non-zero start values show that Tiger overwrites the output instead of continuing from
    // what the caller left in it.
    std::uint64_t words[3] = {1, 2, 3};
    Engine::Tiger(nullptr, 0, words);
    EXPECT_EQ(words[0], 0x24F0130C63AC9332ull);
    EXPECT_EQ(words[1], 0x16166E76B1BB925Full);
    EXPECT_EQ(words[2], 0xF373DE2D49584E7Aull);
}

TEST(Tiger, PublishedVectors)
{
    const struct
    {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "3293ac630c13f0245f92bbb1766e16167a4e58492dde73f3"},
        {"a", "77befbef2e7ef8ab2ec8f93bf587a7fc613e247f5f247809"},
        {"abc", "2aab1484e8c158f2bfb8c5ff41b57a525129131c957b5f93"},
        {"message digest", "d981f8cb78201a950dcf3048751e441c517fca1aa55a29f6"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "0f7bf9a19b9c58f2b7610df7e84f0ac3a71c631e7b53f78e"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "8dcea680a17583ee502ba38a3c368651890ffbccdc49a8cc"},
        {"Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham",
         "8a866829040a410c729ad23f5ada711603b3cdd357e4c15e"},
        {std::string(1000000, 'a'), "6db0e2729cbead93d715c6a7d36302e9b3cee0d2bc314b41"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestBytesHex(TigerBytes(c.message)), c.digest) << "length " << c.message.size();
}

// Around the lengths where the end marker and the bit length stop sharing the last block, and
// around a second full block; expectations from an independent Tiger implementation.
TEST(Tiger, EndOfMessagePaddingPaths)
{
    // 55 bytes plus the marker leave exactly eight bytes for the length; at 56 the length needs
    // another block. The same turn comes one block later, between 119 and 120.
    const struct
    {
        std::size_t length;
        const char* digest;
    } cases[] = {
        {55, "2d48ee2bf85de234754becf3c6f5b0e62988b5bf24aea5bb"},
        {56, "0d17702ddca078ed1cc51b95df29ea1053ce97f69395c613"},
        {57, "9d8c2ad327de43d5782d5f20881f4a8c433ba19afc8c15ad"},
        {63, "d401f9b13d39c24477c0ae6971c705c63c067f29508c29c9"},
        {64, "212df89c57155270344accb19027b0b26b104fa0fbbe0fe4"},
        {65, "3bede767aa4a7507dbeff83d1bc33f67eba9c64945066227"},
        {119, "e3c6a369820e267c938d276a858928040c7c25a826501dc7"},
        {120, "c20ad90db0b8bee0335d069259991060969eec9f939e4ca7"},
        {127, "de39589dcc0c654867943801946b9888b347526279ca15bd"},
        {128, "34fa7c74ee67c1f92c0be1cfd4b2f46a14ffb999604925f6"},
        {129, "dea2cf216500916b1efc498b84769d10fc2a4f0519e3d7b9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestBytesHex(CountingBytes(c.length)), c.digest) << "length " << c.length;
}

TEST(Tiger, CompressIsOneBlockOfTheDigest)
{
    // A 56-byte remainder forces an extra block of zeros plus the length; building that last
    // block by hand and compressing it must finish the digest the same way.
    const auto data = CountingBytes(56);
    std::uint8_t first[64] = {};
    std::copy(data.begin(), data.end(), first);
    // The seven bytes after the marker stay zero, because the eight-byte length no longer fits in
    // this block.
    first[56] = 0x01;
    std::uint8_t second[64] = {};
    // 448 is 0x01C0, so byte 56 becomes 0xC0 and byte 57 becomes 0x01.
    second[56] = (56 * 8) & 0xFF; // the bit length, 448, little-endian
    second[57] = (56 * 8) >> 8;

    // These are Tiger's initial values. TigerCompress updates the state in place, so the blocks
    // must be fed in message order.
    std::uint64_t state[3] = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xF096A5B4C3B2E187ull};
    Engine::TigerCompress(first, state);
    Engine::TigerCompress(second, state);

    std::uint64_t expected[3] = {};
    Engine::Tiger(data.data(), 56, expected);
    EXPECT_EQ(state[0], expected[0]);
    EXPECT_EQ(state[1], expected[1]);
    EXPECT_EQ(state[2], expected[2]);
}

TEST(TigerHash, WritesTheSixHalvesWithoutLeadingZeros)
{
    EXPECT_EQ(Engine::TigerHash(L""), L"63ac933224f0130cb1bb925f16166e7649584e7af373de2d");

    const std::wstring abc = Engine::TigerHash(L"abc");
    EXPECT_EQ(abc, L"918119701e9b6f5e6a584c8ea168f1a9641ce0ee218992");
    EXPECT_EQ(abc.size(), 46u);
}

TEST(TigerHash, HashesUtf16UnitsLowByteFirst)
{
    // Non-Latin units and a surrogate pair: both bytes of every unit count, high bytes too.
    EXPECT_EQ(Engine::TigerHash(std::wstring{0x00E4, 0x20AC, 0xD83D, 0xDE00}),
              L"c493e2d88f5e48ffc5efc66e346f6d54409036284222253f");
}

TEST(TigerHash, AgreesWithTigerOfTheEncodedBytesAtEveryLength)
{
    // The text is fed block by block; the byte form goes through Tiger in one piece.
    std::wstring text;
    // Lengths count two-byte units, so the padding turn comes at 28 units and the block boundaries
    // at 32, 64 and 96.
    for (int length = 0; length <= 100; ++length)
    {
        const std::wstring hash = Engine::TigerHash(text);
        EXPECT_EQ(hash, HalvesHex(Utf16LittleEndian(text))) << "length " << length;
        EXPECT_GE(hash.size(), 6u);
        EXPECT_LE(hash.size(), 48u);
        // The modulo binds before the addition: the first unit is 0x41, the second 0x1CE. No unit
        // can exceed 0xD040, which stays clear of the surrogates starting at 0xD800.
        text += static_cast<wchar_t>(0x41 + length * 397 % 0xD000);
    }
}
