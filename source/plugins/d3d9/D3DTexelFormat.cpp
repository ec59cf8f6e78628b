/*
 * Converts single texels between the bytes of a Direct3D 9 surface format and a float RGBA colour.
 * ReadTexel and WriteTexel switch over the same set of formats, and a format's two cases must
 * agree on its bit layout, so change them together. Integer formats pass through helpers that
 * assemble little-endian words and scale each channel by its largest value; half formats pass
 * through HalfToFloat and FloatToHalf. Nothing is kept between calls, and neither direction checks
 * the size of the caller's buffer.
 */
#include "plugins/d3d9/D3DTexelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace D3D9
{
    namespace
    {
        // Builds the number from the last byte down, so bytes[0] ends up lowest: 34 12 gives
        // 0x1234. Going byte by byte needs no alignment. count may be at most 4.
        uint32_t load(const uint8_t* bytes, int count)
        {
            uint32_t value = 0;
            for (int i = count - 1; i >= 0; --i)
                value = value << 8 | bytes[i];
            return value;
        }

        // The inverse of load: lowest byte first, and bits above count bytes are dropped, which
        // the signed V16U16 case relies on.
        void store(uint8_t* bytes, int count, uint32_t value)
        {
            for (int i = 0; i < count; ++i, value >>= 8)
                bytes[i] = static_cast<uint8_t>(value);
        }

        // maximum is both the bit mask and the divisor, so it must be all ones (2^n - 1). For a
        // 5-bit channel, 31 gives exactly 1.0.
        float channel(uint32_t value, int shift, uint32_t maximum)
        {
            return static_cast<float>((value >> shift) & maximum) / static_cast<float>(maximum);
        }

        // Clamped to 0..1, then truncated.
        uint32_t truncated(float value, uint32_t maximum)
        {
            return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * static_cast<float>(maximum));
        }

        // Clamped to 0..1, then rounded to the nearest byte.
        uint32_t rounded(float value)
        {
            return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
        }

        // Copied with memcpy because a texel pointer need not be aligned for a float, and a
        // pointer cast would break aliasing rules.
        float loadFloat(const uint8_t* bytes)
        {
            float value = 0.0f;
            std::memcpy(&value, bytes, sizeof(value));
            return value;
        }

        void storeFloat(uint8_t* bytes, float value)
        {
            std::memcpy(bytes, &value, sizeof(value));
        }

        float loadHalf(const uint8_t* bytes)
        {
            return HalfToFloat(static_cast<uint16_t>(load(bytes, 2)));
        }

        void storeHalf(uint8_t* bytes, float value)
        {
            store(bytes, 2, FloatToHalf(value));
        }
    }

    // Any 16-bit pattern is accepted. Example: 0x3C00 has exponent 15 and mantissa 0, so the
    // result is 1024 * 2^-10 = 1.0.
    float HalfToFloat(uint16_t half)
    {
        const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
        const uint32_t exponent = (half >> 10) & 0x1Fu;
        const uint32_t mantissa = half & 0x3FFu;
        float magnitude = 0.0f;
        // Exponent 0 means zero or a subnormal, with no implicit leading bit, in steps of 2^-24.
        // Exponent 31 means infinity, or NaN when the mantissa is not zero. Otherwise 0x400
        // restores the implicit bit, and the 25 is the bias of 15 plus the 10 mantissa bits.
        if (exponent == 0)
            magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        else if (exponent == 31)
            magnitude = mantissa ? NAN : INFINITY;
        else
            magnitude = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
        // Negating at the end also keeps the sign of negative zero.
        return sign ? -magnitude : magnitude;
    }

    // Rounds to the nearest half, ties to even under the default rounding mode that lrint follows.
    // Example: 1.5 splits into fraction 0.75 and exponent 1, so the mantissa is 512, the biased
    // exponent 15 and the result 0x3E00.
    uint16_t FloatToHalf(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
        // Tested first, since NaN fails both range comparisons below and would reach the frexp
        // path. The sign survives, the payload does not.
        if (std::isnan(value))
            return static_cast<uint16_t>(sign | 0x7E00u);
        const float magnitude = std::fabs(value);
        // 65520 lies midway between 65504, the largest finite half, and 65536, so from here on
        // rounding gives infinity. It also keeps the exponent below from reaching 31.
        if (magnitude >= 65520.0f)
            return static_cast<uint16_t>(sign | 0x7C00u);
        // Subnormal results are counted in steps of 2^-24. If rounding reaches 1024, the bits are
        // 0x0400, which is already the smallest normal half, so no carry is needed.
        if (magnitude < std::ldexp(1.0f, -14))
            return static_cast<uint16_t>(sign | static_cast<uint16_t>(std::lrint(magnitude * std::ldexp(1.0f, 24))));
        int exponent = 0;
        const float fraction =
            std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent, fraction in [0.5, 1)
        // Doubling the fraction brings it to [1, 2), and subtracting 1 removes the implicit bit.
        // The exponent drops by one to match, then gets the bias of 15.
        auto mantissa = static_cast<uint32_t>(std::lrint((fraction * 2.0f - 1.0f) * 1024.0f));
        auto biased = static_cast<uint32_t>(exponent - 1 + 15);
        // Rounding can overflow the 10 mantissa bits. 1.9999 gives 1024, which becomes mantissa 0
        // with the next exponent, exactly 2.0.
        if (mantissa == 1024)
        {
            mantissa = 0;
            ++biased;
        }
        return static_cast<uint16_t>(sign | biased << 10 | mantissa);
    }

    // t must point at one whole texel. For a format not listed, the result is false and c stays
    // untouched. Channels a format lacks are filled in: missing alpha reads as 1, except that
    // single-channel formats repeat their value in all four.
    bool ReadTexel(D3DFORMAT format, const uint8_t* t, Engine::ColorRGBA& c)
    {
        switch (format)
        {
        // The format name runs from the highest bits down, so in memory blue comes first.
        case D3DFMT_R8G8B8:
            c = Engine::ColorRGBA(t[2] / 255.0f, t[1] / 255.0f, t[0] / 255.0f, 1.0f);
            return true;
        case D3DFMT_A8R8G8B8:
            c = Engine::ColorRGBA(t[2] / 255.0f, t[1] / 255.0f, t[0] / 255.0f, t[3] / 255.0f);
            return true;
        case D3DFMT_X8R8G8B8:
            c = Engine::ColorRGBA(t[2] / 255.0f, t[1] / 255.0f, t[0] / 255.0f, 1.0f);
            return true;
        case D3DFMT_R5G6B5:
        {
            const uint32_t v = load(t, 2);
            c = Engine::ColorRGBA(channel(v, 11, 31), channel(v, 5, 63), channel(v, 0, 31), 1.0f);
            return true;
        }
        case D3DFMT_X1R5G5B5:
        {
            const uint32_t v = load(t, 2);
            c = Engine::ColorRGBA(channel(v, 10, 31), channel(v, 5, 31), channel(v, 0, 31), 1.0f);
            return true;
        }
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
        {
            const uint32_t v = load(t, 2);
            c = Engine::ColorRGBA(channel(v, 8, 15), channel(v, 4, 15), channel(v, 0, 15),
                                  format == D3DFMT_A4R4G4B4 ? channel(v, 12, 15) : 1.0f);
            return true;
        }
        case D3DFMT_A8:
        {
            const float a = t[0] / 255.0f;
            c = Engine::ColorRGBA(a, a, a, a);
            return true;
        }
        // Blue has only two bits, hence the maximum of 3; alpha fills the high byte.
        case D3DFMT_A8R3G3B2:
        {
            const uint32_t v = load(t, 2);
            c = Engine::ColorRGBA(channel(v, 5, 7), channel(v, 2, 7), channel(v, 0, 3), channel(v, 8, 255));
            return true;
        }
        case D3DFMT_G16R16:
        {
            const uint32_t v = load(t, 4);
            c = Engine::ColorRGBA(channel(v, 0, 65535), channel(v, 16, 65535), 0.0f, 1.0f);
            return true;
        }
        case D3DFMT_A16B16G16R16:
            c = Engine::ColorRGBA(load(t, 2) / 65535.0f, load(t + 2, 2) / 65535.0f, load(t + 4, 2) / 65535.0f,
                                  load(t + 6, 2) / 65535.0f);
            return true;
        case D3DFMT_A8L8:
            c = Engine::ColorRGBA(t[0] / 255.0f, t[0] / 255.0f, t[0] / 255.0f, t[1] / 255.0f);
            return true;
        // The int16_t cast restores the sign that load drops. Zero maps to 0.5, and the ends land
        // near 0 and 1.
        case D3DFMT_V16U16:
            // Two signed 16-bit numbers, as they were written.
            c = Engine::ColorRGBA(static_cast<int16_t>(load(t, 2)) / 65535.0f + 0.5f,
                                  static_cast<int16_t>(load(t + 2, 2)) / 65535.0f + 0.5f, 0.0f, 1.0f);
            return true;
        case D3DFMT_L16:
        {
            const float l = load(t, 2) / 65535.0f;
            c = Engine::ColorRGBA(l, l, l, l);
            return true;
        }
        case D3DFMT_R16F:
        {
            const float r = loadHalf(t);
            c = Engine::ColorRGBA(r, r, r, r);
            return true;
        }
        case D3DFMT_G16R16F:
            c = Engine::ColorRGBA(loadHalf(t), loadHalf(t + 2), 0.0f, 1.0f);
            return true;
        case D3DFMT_A16B16G16R16F:
            c = Engine::ColorRGBA(loadHalf(t), loadHalf(t + 2), loadHalf(t + 4), loadHalf(t + 6));
            return true;
        case D3DFMT_R32F:
        {
            const float r = loadFloat(t);
            c = Engine::ColorRGBA(r, r, r, r);
            return true;
        }
        case D3DFMT_A32B32G32R32F:
            c = Engine::ColorRGBA(loadFloat(t), loadFloat(t + 4), loadFloat(t + 8), loadFloat(t + 12));
            return true;
        default:
            return false;
        }
    }

    // The counterpart of ReadTexel; an unlisted format returns false and writes nothing. Channels
    // the format lacks are lost.
    bool WriteTexel(D3DFORMAT format, uint8_t* t, const Engine::ColorRGBA& c)
    {
        switch (format)
        {
        case D3DFMT_R8G8B8:
            store(t, 3, truncated(c.r, 255) << 16 | truncated(c.g, 255) << 8 | truncated(c.b, 255));
            return true;
        // These two formats round while the other normalized ones truncate: 0.5 becomes 128 here
        // but 127 in R8G8B8. The X byte receives alpha too, though ReadTexel ignores it.
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            store(t, 4, rounded(c.a) << 24 | rounded(c.r) << 16 | rounded(c.g) << 8 | rounded(c.b));
            return true;
        // Example: (1, 0.5, 0) packs as 31, 31 and 0, giving 0xFBE0.
        case D3DFMT_R5G6B5:
            store(t, 2, truncated(c.r, 31) << 11 | truncated(c.g, 63) << 5 | truncated(c.b, 31));
            return true;
        case D3DFMT_X1R5G5B5:
            store(t, 2, truncated(c.r, 31) << 10 | truncated(c.g, 31) << 5 | truncated(c.b, 31));
            return true;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            store(t, 2,
                  truncated(c.a, 15) << 12 | truncated(c.r, 15) << 8 | truncated(c.g, 15) << 4 | truncated(c.b, 15));
            return true;
        case D3DFMT_A8:
            t[0] = static_cast<uint8_t>(truncated(c.a, 255));
            return true;
        case D3DFMT_A8R3G3B2:
            store(t, 2, truncated(c.a, 255) << 8 | truncated(c.r, 7) << 5 | truncated(c.g, 7) << 2 | truncated(c.b, 3));
            return true;
        case D3DFMT_G16R16:
            store(t, 4, truncated(c.g, 65535) << 16 | truncated(c.r, 65535));
            return true;
        case D3DFMT_A16B16G16R16:
            store(t, 2, truncated(c.r, 65535));
            store(t + 2, 2, truncated(c.g, 65535));
            store(t + 4, 2, truncated(c.b, 65535));
            store(t + 6, 2, truncated(c.a, 65535));
            return true;
        case D3DFMT_A8L8:
            t[0] = static_cast<uint8_t>(truncated(c.r, 255));
            t[1] = static_cast<uint8_t>(truncated(c.a, 255));
            return true;
        // The float goes through int32_t because converting a negative float straight to unsigned
        // is undefined. store then keeps the low 16 bits in two's complement: 0 gives -32767 and 1
        // gives 32767.
        case D3DFMT_V16U16:
            store(t, 2, static_cast<uint32_t>(static_cast<int32_t>((c.r - 0.5f) * 65535.0f)));
            store(t + 2, 2, static_cast<uint32_t>(static_cast<int32_t>((c.g - 0.5f) * 65535.0f)));
            return true;
        case D3DFMT_L16:
            store(t, 2, truncated(c.r, 65535));
            return true;
        // The float formats are not clamped, so values outside 0..1 survive, though a half turns
        // magnitudes from 65520 up into infinity.
        case D3DFMT_R16F:
            storeHalf(t, c.r);
            return true;
        case D3DFMT_G16R16F:
            storeHalf(t, c.r);
            storeHalf(t + 2, c.g);
            return true;
        case D3DFMT_A16B16G16R16F:
            storeHalf(t, c.r);
            storeHalf(t + 2, c.g);
            storeHalf(t + 4, c.b);
            storeHalf(t + 6, c.a);
            return true;
        case D3DFMT_R32F:
            storeFloat(t, c.r);
            return true;
        case D3DFMT_A32B32G32R32F:
            storeFloat(t, c.r);
            storeFloat(t + 4, c.g);
            storeFloat(t + 8, c.b);
            storeFloat(t + 12, c.a);
            return true;
        default:
            return false;
        }
    }
}
