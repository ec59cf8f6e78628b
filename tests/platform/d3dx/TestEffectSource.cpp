/*
 * Tests the parser of the effect text and the byte format of compiled effects, neither of which
 * needs a device here. ParseEffectSource turns directive lines into samplers, GLSL blocks and
 * techniques with their passes, or fails with a message. WriteCompiledEffect and
 * ReadCompiledEffect are checked as a pair: what one writes the other reads back, while damaged,
 * shortened or lengthened bytes are refused.
 */
#include "platform/d3dx/EffectBinary.h"
#include "platform/d3dx/EffectSource.h"

#include <gtest/gtest.h>

using Platform::EffectSource;

namespace
{
    // Besides the directives this holds a comment line, one line with a carriage return and one
    // indented directive, all of which the parser has to accept.
    const char* const kValid = "// a comment between directives\n"
                               "@sampler g_Tex filter=POINT address=WRAP\n"
                               "@glsl vs\r\n"
                               "void main() { gl_Position = vec4(0.0); }\n"
                               "@end\n"
                               "  @glsl fs\n"
                               "out vec4 c; void main() { c = vec4(1.0); }\n"
                               "@end\n"
                               "@technique Render2D_DX9\n"
                               "@annotation TEX_COUNT 2\n"
                               "@pass P0 vertex=vs fragment=fs\n"
                               "@state ALPHABLENDENABLE TRUE\n"
                               "@state SRCBLEND INVSRCALPHA\n"
                               "@state COLORWRITEENABLE 0x7\n";
}

TEST(EffectSource, ReadsTechniquesPassesStatesAndSamplers)
{
    EffectSource source;
    std::string errors;
    ASSERT_TRUE(Platform::ParseEffectSource(kValid, source, errors)) << errors;
    ASSERT_EQ(source.samplers.size(), 1u);
    EXPECT_EQ(source.samplers[0].filter, Platform::SamplerFilter::Point);
    EXPECT_EQ(source.samplers[0].address, Platform::SamplerAddress::Wrap);
    ASSERT_EQ(source.techniques.size(), 1u);
    const Platform::EffectTechnique& technique = source.techniques[0];
    EXPECT_EQ(technique.annotations, (std::vector<std::pair<std::string, int32_t>>{{"TEX_COUNT", 2}}));
    ASSERT_EQ(technique.passes.size(), 1u);
    // Names become Direct3D numbers in the order of the text: ALPHABLENDENABLE is 27 and SRCBLEND
    // is 19 with INVSRCALPHA as 6. The last value also shows that hexadecimal is read.
    EXPECT_EQ(technique.passes[0].states,
              (std::vector<std::pair<uint32_t, uint32_t>>{{27u, 1u}, {19u, 6u}, {168u, 7u}}));
    // The GLSL keeps its own lines, carriage returns of the wrapper lines aside.
    EXPECT_NE(source.glsl.at("vs").find("void main() { gl_Position = vec4(0.0); }\n"), std::string::npos);
    // The block has no version line of its own; the parser puts one in front.
    EXPECT_EQ(source.glsl.at("vs").rfind("#version 330 core\n", 0), 0u);
}

TEST(EffectSource, FaultsAreReportedWithTheirLine)
{
    const std::string head = "@glsl a\nvoid main() {}\n@end\n@technique T\n";
    // Each fault is a piece that the error text must contain. The annotation 99999999999 consists
    // of digits but does not fit int32_t, so it fails like a word does. An unclosed block is
    // reported at the line that opened it.
    const struct
    {
        std::string text;
        std::string fault;
    } cases[] = {
        {head + "@pass P vertex=a fragment=missing\n", "no GLSL block missing"},
        {head + "@pass P vertex=a\n", "line 5: a pass names vertex= and fragment="},
        {head + "@state ZENABLE 0\n", "line 5: state outside a pass"},
        {head + "@pass P vertex=a fragment=a\n@state NOSUCHSTATE 1\n", "line 6: unknown render state"},
        {head + "@pass P vertex=a fragment=a\n@state ZENABLE -1\n", "line 6: bad value"},
        {head + "@annotation TEX_COUNT many\n", "line 5: annotation value is no integer"},
        {head + "@annotation TEX_COUNT 99999999999\n", "annotation value is no integer"},
        {"@annotation X 1\n", "line 1: annotation outside a technique"},
        {"@glsl a\nvoid main() {}\n", "line 1: GLSL block without @end"},
        {"@sampler s filter=CUBIC\n", "unknown sampler option"},
        {"@frobnicate\n", "unknown or malformed directive @frobnicate"},
        {"@\n", "unknown or malformed directive"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EffectSource source;
        std::string errors;
        EXPECT_FALSE(Platform::ParseEffectSource(c.text, source, errors));
        EXPECT_NE(errors.find(c.fault), std::string::npos) << errors;
    }
}

TEST(CompiledEffect, RoundTripsAndRefusesEveryDamagedByte)
{
    Platform::CompiledEffect effect;
    effect.text = "@technique T\n";
    effect.renderer = "llvmpipe|4.5";
    effect.binaries.push_back({0x1234, {1, 2, 3}});
    // An empty binary still counts as an entry.
    effect.binaries.push_back({0x1234, {}});
    const std::vector<uint8_t> bytes = Platform::WriteCompiledEffect(effect);

    Platform::CompiledEffect read;
    ASSERT_TRUE(Platform::ReadCompiledEffect(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.text, effect.text);
    EXPECT_EQ(read.renderer, effect.renderer);
    ASSERT_EQ(read.binaries.size(), 2u);
    EXPECT_EQ(read.binaries[0].format, 0x1234u);
    EXPECT_EQ(read.binaries[0].bytes, (std::vector<uint8_t>{1, 2, 3}));

    // Each round tries two faults: byte i with one bit flipped, and the first i bytes alone, from
    // empty input up to one byte short.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        std::vector<uint8_t> damaged = bytes;
        damaged[i] ^= 0x40;
        EXPECT_FALSE(Platform::ReadCompiledEffect(damaged.data(), damaged.size(), read)) << "byte " << i;
        EXPECT_FALSE(Platform::ReadCompiledEffect(bytes.data(), i, read)) << "cut at " << i;
    }
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(Platform::ReadCompiledEffect(longer.data(), longer.size(), read));
}
