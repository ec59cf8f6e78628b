/*
 * Computes Tiger digests from S-box tables that the compiler builds itself, so no table has to be
 * stored in the source. One compression routine serves both the table generator and the run-time
 * hashing. The hashing functions start from the initial state, run whole blocks through that
 * routine, and leave the remainder and the length to a shared padding step. The three chaining
 * words belong to the caller or sit on the stack, and the finished boxes are constant, so calls
 * share nothing that changes.
 */
#include "engine/engine/math/Tiger.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace Engine
{
    namespace
    {
        using Word = std::uint64_t;
        using SBoxes = std::array<Word, 4 * 256>;
        using State = std::array<Word, 3>;

        // Both the box generator and the two hashing functions start here, so a change alters the
        // tables as well as the digests.
        constexpr State kInitialState = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xF096A5B4C3B2E187ull};
        constexpr std::size_t kBlockSize = 64;
        // The last eight bytes of the final block hold the length, which leaves room for at most
        // 55 data bytes and the end marker.
        constexpr std::size_t kLengthOffset = 56;

        constexpr Word ReadLittleEndian(const std::uint8_t* bytes)
        {
            // Shifting from the highest byte down gives the same word whatever the byte order of
            // the machine.
            Word word = 0;
            for (int i = 7; i >= 0; --i)
                word = (word << 8) | bytes[i];
            return word;
        }

        constexpr void WriteLittleEndian(Word word, std::uint8_t* bytes)
        {
            for (int i = 0; i < 8; ++i)
                bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
        }

        // Index 0 is the least significant byte.
        constexpr std::uint8_t ByteOf(Word word, int index)
        {
            return static_cast<std::uint8_t>(word >> (8 * index));
        }

        // The message word enters c first, then the even bytes of c pick the entries taken from a
        // and the odd bytes those added to b. The arithmetic relies on unsigned wrap-around modulo
        // 2^64.
        constexpr void Round(const SBoxes& t, Word& a, Word& b, Word& c, Word x, Word mul)
        {
            const Word* t1 = t.data();
            const Word* t2 = t1 + 256;
            const Word* t3 = t2 + 256;
            const Word* t4 = t3 + 256;

            c ^= x;
            a -= t1[ByteOf(c, 0)] ^ t2[ByteOf(c, 2)] ^ t3[ByteOf(c, 4)] ^ t4[ByteOf(c, 6)];
            b += t4[ByteOf(c, 1)] ^ t3[ByteOf(c, 3)] ^ t2[ByteOf(c, 5)] ^ t1[ByteOf(c, 7)];
            b *= mul;
        }

        // The three registers change roles from round to round through the argument order, so no
        // values are moved between them.
        constexpr void Pass(const SBoxes& t, Word& a, Word& b, Word& c, const Word (&x)[8], Word mul)
        {
            Round(t, a, b, c, x[0], mul);
            Round(t, b, c, a, x[1], mul);
            Round(t, c, a, b, x[2], mul);
            Round(t, a, b, c, x[3], mul);
            Round(t, b, c, a, x[4], mul);
            Round(t, c, a, b, x[5], mul);
            Round(t, a, b, c, x[6], mul);
            Round(t, b, c, a, x[7], mul);
        }

        // Works in place and strictly in sequence: nearly every line reads a word that an earlier
        // line has just changed, so the statements can't be reordered. The shifts are logical
        // because the words are unsigned.
        constexpr void KeySchedule(Word (&x)[8])
        {
            x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
            x[1] ^= x[0];
            x[2] += x[1];
            x[3] -= x[2] ^ ((~x[1]) << 19);
            x[4] ^= x[3];
            x[5] += x[4];
            x[6] -= x[5] ^ ((~x[4]) >> 23);
            x[7] ^= x[6];
            x[0] += x[7];
            x[1] -= x[0] ^ ((~x[7]) << 19);
            x[2] ^= x[1];
            x[3] += x[2];
            x[4] -= x[3] ^ ((~x[2]) >> 23);
            x[5] ^= x[4];
            x[6] += x[5];
            x[7] -= x[6] ^ 0x0123456789ABCDEFull;
        }

        constexpr void Compress(const SBoxes& t, const std::uint8_t* block, Word* state)
        {
            // A private copy, since the key schedule overwrites the words while the caller's block
            // must stay as it is.
            Word x[8] = {};
            for (int i = 0; i < 8; ++i)
                x[i] = ReadLittleEndian(block + 8 * i);

            Word a = state[0];
            Word b = state[1];
            Word c = state[2];

            Pass(t, a, b, c, x, 5);
            KeySchedule(x);
            Pass(t, c, a, b, x, 7);
            KeySchedule(x);
            Pass(t, b, c, a, x, 9);

            // Until here the state still holds the old chaining values, which are now folded into
            // the result with a different operation for each word.
            state[0] = a ^ state[0];
            state[1] = b - state[1];
            state[2] = c + state[2];
        }

        // The S-boxes come from the designers' own generation procedure: every byte column of
        // every box starts as the identity, then for five passes bytes are swapped within their
        // column at positions taken from the state of Tiger compressing a fixed text with the
        // boxes as they stand at that moment.
        constexpr SBoxes GenerateSBoxes()
        {
            constexpr char seedText[] = "Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham";
            static_assert(sizeof(seedText) - 1 == kBlockSize);

            std::uint8_t seedBlock[kBlockSize] = {};
            for (std::size_t i = 0; i < kBlockSize; ++i)
                seedBlock[i] = static_cast<std::uint8_t>(seedText[i]);

            SBoxes t = {};
            // Repeats the low byte of the index in all eight columns: entry 0x102, the third of
            // the second box, becomes 0x0202020202020202.
            for (std::size_t i = 0; i < t.size(); ++i)
                t[i] = (i & 0xFF) * 0x0101010101010101ull;

            Word state[3] = {kInitialState[0], kInitialState[1], kInitialState[2]};
            // Starting at 2 makes the very first step compress before a state word is used. After
            // that one compression supplies three steps, through state words 0, 1 and 2.
            int abc = 2;
            for (int pass = 0; pass < 5; ++pass)
            {
                for (std::size_t i = 0; i < 256; ++i)
                {
                    // Row i is handled in all four boxes before row i + 1. The order shapes the
                    // result, because later compressions read the boxes already altered.
                    for (std::size_t box = 0; box < t.size(); box += 256)
                    {
                        if (++abc == 3)
                        {
                            abc = 0;
                            Compress(t, seedBlock, state);
                        }
                        for (int col = 0; col < 8; ++col)
                        {
                            // Exchanging one byte column of two words; harmless when both are one.
                            Word& here = t[box + i];
                            Word& there = t[box + ByteOf(state[abc], col)];
                            // An exchange by XOR, limited to one column: bytes 0x12 and 0x34
                            // differ by 0x26, and applying 0x26 to both swaps them. The partner
                            // row always lies in the same box, as a byte can't exceed 255.
                            const Word differing = (here ^ there) & (Word{0xFF} << (8 * col));
                            here ^= differing;
                            there ^= differing;
                        }
                    }
                }
            }
            return t;
        }

        // Evaluated at compile time, so whatever the generator calls has to stay constexpr.
        constexpr SBoxes kSBoxes = GenerateSBoxes();

        // Pads the last, partial block: the 0x01 end marker, zeros to a multiple of eight, an
        // extra block when the bit length no longer fits, and the bit length in bytes 56-63.
        void CompressLast(const std::uint8_t* rest, std::size_t restLength, std::uint64_t totalBytes, Word* state)
        {
            // restLength must be below 64, or the marker would land outside the block. It may be
            // 0: empty input and exact multiples of 64 bytes still get a final block of marker and
            // length.
            std::uint8_t block[kBlockSize] = {};
            std::copy(rest, rest + restLength, block);
            block[restLength] = 0x01;
            // With 55 bytes left the marker fills byte 55 and the length still fits; with 56 the
            // marker takes byte 56, so the length moves to a second block that is otherwise zero.
            if (restLength + 1 > kLengthOffset)
            {
                Compress(kSBoxes, block, state);
                std::memset(block, 0, sizeof(block));
            }
            WriteLittleEndian(totalBytes * 8, block + kLengthOffset);
            Compress(kSBoxes, block, state);
        }

        void AppendHex(std::uint32_t value, std::wstring& text)
        {
            // Eight digits are the most a 32-bit value needs. Zero yields a single "0", and no
            // terminator is written, hence the explicit end.
            char digits[8];
            const auto end = std::to_chars(digits, digits + sizeof(digits), value, 16).ptr;
            text.append(digits, end);
        }
    }

    // Applies no padding and sets no initial state; both are up to the caller.
    void TigerCompress(const std::uint8_t* block, std::uint64_t state[3])
    {
        Compress(kSBoxes, block, state);
    }

    void Tiger(const std::uint8_t* data, std::uint32_t length, std::uint64_t out[3])
    {
        // The output array doubles as the chaining state, so its previous content is lost and it
        // must not overlap the data.
        std::copy(kInitialState.begin(), kInitialState.end(), out);
        // For 130 bytes this is 128: two whole blocks here and two bytes for the padding step.
        const std::size_t fullBytes = length - length % kBlockSize;
        for (std::size_t offset = 0; offset < fullBytes; offset += kBlockSize)
            Compress(kSBoxes, data + offset, out);
        CompressLast(data + fullBytes, length - fullBytes, length, out);
    }

    std::wstring TigerHash(const std::wstring& text)
    {
        // The UTF-16 units go into the blocks as little-endian byte pairs, a block at a time,
        // so the digest is the same on every platform and no copy of the text is made.
        constexpr std::size_t unitsPerBlock = kBlockSize / 2;
        Word state[3] = {kInitialState[0], kInitialState[1], kInitialState[2]};
        std::uint8_t block[kBlockSize] = {};
        std::size_t filled = 0;
        for (const wchar_t unit : text)
        {
            block[2 * filled] = static_cast<std::uint8_t>(unit & 0xFF);
            block[2 * filled + 1] = static_cast<std::uint8_t>((unit >> 8) & 0xFF);
            if (++filled < unitsPerBlock)
                continue;
            Compress(kSBoxes, block, state);
            filled = 0;
        }
        // Bytes of an earlier block may remain behind the filled part, but only the filled part is
        // copied. The doubling is done in 64 bits.
        CompressLast(block, 2 * filled, std::uint64_t{2} * text.size(), state);

        std::wstring hex;
        // Six halves of at most eight digits; the text is shorter when a half has leading zeros.
        hex.reserve(48);
        for (const Word word : state)
        {
            AppendHex(static_cast<std::uint32_t>(word), hex);
            AppendHex(static_cast<std::uint32_t>(word >> 32), hex);
        }
        return hex;
    }
}
