/*
 * Checks ColorRGBA, four float channels, in its conversions to and from packed 32-bit values, its
 * two text forms, and its arithmetic. Comparisons are exact, so expected values are built from the
 * same kind of float arithmetic or from values that floats hold exactly. Parsing tests go through
 * ParsedColour, whose start colour reveals which channels a text left alone.
 */
#include "engine/engine/math/ColorRGBA.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace Engine
{
    // This has to be in the namespace of ColorRGBA, because GoogleTest finds PrintTo by
    // argument-dependent lookup.
    void PrintTo(const ColorRGBA& c, std::ostream* os)
    {
        *os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
    }
}

using Engine::ColorRGBA;

namespace
{
    float ChannelOfByte(float value)
    {
        return value / 255.0f;
    }

    // The four start values differ from one another, so a channel that keeps its value can be told
    // from one that was set or mixed up.
    ColorRGBA ParsedColour(const wchar_t* text, ColorRGBA start = {0.1f, 0.2f, 0.3f, 0.4f})
    {
        start.FromString(text);
        return start;
    }
}

TEST(ColorRGBA, PacksWithClampingAndRounding)
{
    // 1.2 clamps to FF and -0.1 to 00, while 0.5 * 255 = 127.5 rounds up to 80.
    EXPECT_EQ(ColorRGBA(1.2f, -0.1f, 0.5f, 1.0f).ToARGB(), 0xFFFF0080u);
    // 0.998 * 255 is about 254.49 and rounds down to FE.
    EXPECT_EQ(ColorRGBA(0.998f, 0.5f, 0.0f, 0.0f).ToARGB(), 0x00FE8000u);
    EXPECT_EQ(ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f).ToABGR(), 0xFFBF8040u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A channel that is not a number packs as 0.
    EXPECT_EQ(ColorRGBA(nan, 1.0f, nan, nan).ToARGB(), 0x0000FF00u);
}

TEST(ColorRGBA, ReadsArgbChannelsAndWritesThemBack)
{
    const ColorRGBA red(0x80FF0000u);
    // Alpha 80 is 128. It is written as a product with the reciprocal because dividing by 255 may
    // round differently, and the comparison is exact.
    EXPECT_EQ(red, ColorRGBA(1.0f, 0.0f, 0.0f, 128.0f * (1.0f / 255.0f)));
    EXPECT_EQ(red.ToABGR(), 0x800000FFu);

    // Every byte value survives the round trip in every position.
    for (std::uint32_t v = 0; v < 256; ++v)
    {
        // Each of the four expressions is one-to-one in v, so over the loop each channel takes all
        // 256 byte values.
        const std::uint32_t argb = v << 24 | (255 - v) << 16 | (v ^ 0x5A) << 8 | v;
        ColorRGBA colour;
        EXPECT_EQ(colour.SetARGB(argb).ToARGB(), argb);
    }
}

TEST(ColorRGBA, ReadsHexadecimalTexts)
{
    // The hexadecimal form replaces all four channels, so nothing of the start colour survives,
    // even for texts that read as 0. Reading stops at the first character that is no digit: 0x80zz
    // gives 80.
    const struct
    {
        const wchar_t* text;
        std::uint32_t argb;
    } cases[] = {
        {L"0xFF8040C0", 0xFF8040C0u},
        {L"0X000000FF", 0x000000FFu},
        {L"FF8040C0", 0xFF8040C0u}, // no channel letter, so hexadecimal without a prefix
        {L"  0xff", 0x000000FFu},
        {L"0x1FFFFFFFF", 0xFFFFFFFFu}, // too large: the largest 32-bit value
        {L"0x80zz", 0x00000080u},
        {L"-0x1", 0xFFFFFFFFu},
        {L"", 0u},
        {L"xyz", 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsedColour(c.text), ColorRGBA(c.argb)) << testing::PrintToString(std::wstring(c.text));
}

TEST(ColorRGBA, ReadsChannelTexts)
{
    // Letters gather until a number follows, and that number goes to all of them: RGB128 sets
    // three channels and leaves alpha at 0.4. A plain number is divided by 255, while an f in
    // front means the value is used as it stands.
    const struct
    {
        const wchar_t* text;
        ColorRGBA expected;
    } cases[] = {
        {L"R255G128B0A255", {1.0f, ChannelOfByte(128), 0.0f, 1.0f}},
        {L"RGB128", {ChannelOfByte(128), ChannelOfByte(128), ChannelOfByte(128), 0.4f}},
        {L"Af0.5", {0.1f, 0.2f, 0.3f, 0.5f}},
        {L"R255 G0 B0", {1.0f, 0.0f, 0.0f, 0.4f}},
        {L"colour: G128", {0.1f, ChannelOfByte(128), 0.3f, 0.4f}},
        {L"R255G", {1.0f, 0.2f, 0.3f, 0.4f}}, // trailing letters without a value change nothing
        {L"RRRRGf0.25", {0.25f, 0.25f, 0.3f, 0.4f}},
        {L"Rf1e-1Gf+.5", {0.1f, 0.5f, 0.3f, 0.4f}},
        {L"FFAABBCC", {0.1f, 0.2f, 0.0f, 0.0f}}, // A and B make it channel form; "CC" reads 0
        // Left-over characters stay in front of the next value, which then reads 0, and so on.
        {L"R255,G128B64", {1.0f, 0.0f, 0.0f, 0.4f}},
        {L"Rf0.5;", {0.5f, 0.2f, 0.3f, 0.4f}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsedColour(c.text), c.expected) << testing::PrintToString(std::wstring(c.text));
}

TEST(ColorRGBA, CombinesChannelWise)
{
    const ColorRGBA from(0.0f, 1.0f, 0.5f, 1.0f);
    const ColorRGBA to(1.0f, 0.0f, 0.5f, 0.0f);
    // Red goes 0 + (1 - 0) * 0.25 = 0.25 and green 1 + (0 - 1) * 0.25 = 0.75; blue is equal at
    // both ends and stays 0.5.
    EXPECT_EQ(ColorRGBA::Lerp(from, to, 0.25f), ColorRGBA(0.25f, 0.75f, 0.5f, 0.75f));
    EXPECT_EQ(ColorRGBA::Lerp(from, to, 2.0f), ColorRGBA(2.0f, -1.0f, 0.5f, -1.0f)); // t unclamped

    EXPECT_EQ(ColorRGBA(0.5f, 2.0f, 1.0f, 0.0f) * ColorRGBA(0.5f, 0.25f, 0.0f, 1.0f),
              ColorRGBA(0.25f, 0.5f, 0.0f, 0.0f));

    ColorRGBA copy;
    from.CopyTo(copy);
    EXPECT_EQ(copy, from);
}

TEST(ColorRGBA, ComparesExactly)
{
    const ColorRGBA grey(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_TRUE(grey == ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_FALSE(grey != ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    // 0.9999999f is a float of its own just below 1, so a comparison with a tolerance would fail
    // here.
    EXPECT_FALSE(grey == ColorRGBA(0.5f, 0.5f, 0.5f, 0.9999999f));
    EXPECT_TRUE(grey != ColorRGBA(0.5f, 0.5f, 0.5f, 0.9999999f));
}
