#include "game/misc/particles/ParticleEnums.h"
#include "game/misc/particles/ParticleRandom.h"
#include "game/misc/particles/RandomValues.h"

#include "ParticleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Misc::RandomChange;
using Misc::RandomColor;
using Misc::RandomRange;
using Misc::RandomVector;
using ParticleTests::Parse;

namespace
{
    RandomVector VectorFrom(const std::wstring& attributes)
    {
        RandomVector vector;
        vector.Load(Parse(L"<V " + attributes + L"/>"));
        return vector;
    }
}

TEST(RandomVector, KeysApplyInTheirTableOrder)
{
    struct Case
    {
        const wchar_t* attributes;
        bool boxMode;
        cml::vector2f first;
        cml::vector2f second;
    };
    const Case cases[] = {
        // A single number is a pair of equal numbers.
        {L"LENGTH=\"10\"", false, {10.0f, 10.0f}, {0.0f, 0.0f}},
        {L"LENGTH=\"2 4\" ROTATION=\"90\"", false, {2.0f, 4.0f}, {90.0f, 90.0f}},
        // MIN is read after LENGTH and turns box mode on, unless USE_MIN_MAX says otherwise.
        {L"LENGTH=\"10\" MIN=\"1 2\"", true, {1.0f, 2.0f}, {0.0f, 0.0f}},
        {L"MIN=\"1 2\" LENGTH=\"10\"", true, {1.0f, 2.0f}, {0.0f, 0.0f}},
        {L"LENGTH=\"10\" MIN=\"1 2\" USE_MIN_MAX=\"0\"", false, {1.0f, 2.0f}, {0.0f, 0.0f}},
        {L"MAX=\"3\" USE_MIN_MAX=\"0\"", false, {0.0f, 0.0f}, {3.0f, 3.0f}},
    };
    for (const Case& c : cases)
    {
        const RandomVector vector = VectorFrom(c.attributes);
        SCOPED_TRACE(std::wstring(c.attributes).size());
        EXPECT_EQ(c.boxMode, vector.boxMode);
        EXPECT_EQ(c.first, vector.first);
        EXPECT_EQ(c.second, vector.second);
    }

    // The delta keys switch their use on; the explicit switches win.
    const RandomVector deltas = VectorFrom(L"ROTATION_DELTA=\"5\" LENGTH_DELTA=\"1 2\" USE_LENGTH_DELTA=\"0\"");
    EXPECT_TRUE(deltas.useRotationDelta);
    EXPECT_FALSE(deltas.useLengthDelta);
    EXPECT_EQ(cml::vector2f(1.0f, 2.0f), deltas.lengthDelta);
}

TEST(RandomVector, PolarDraws)
{
    // Length 10 at rotation 0, plus the offset.
    RandomVector single = VectorFrom(L"LENGTH=\"10\" OFFSET=\"1 -2\"");
    EXPECT_EQ(cml::vector2f(11.0f, -2.0f), single.Draw());
    EXPECT_TRUE(single.IsConstant());

    RandomVector down = VectorFrom(L"LENGTH=\"2\" ROTATION=\"90\"");
    const cml::vector2f drawn = down.Draw();
    EXPECT_NEAR(0.0f, drawn[0], 1e-6f);
    EXPECT_NEAR(2.0f, drawn[1], 1e-6f);

    // A random walk: each draw adds to the length drawn before.
    RandomVector walk = VectorFrom(L"LENGTH=\"3\" LENGTH_DELTA=\"1\"");
    EXPECT_FALSE(walk.IsConstant());
    EXPECT_EQ(3.0f, walk.currentLength);
    walk.Draw();
    walk.Draw();
    EXPECT_EQ(5.0f, walk.currentLength);

    // At a given u the ranges are read at u.
    RandomVector ranged = VectorFrom(L"LENGTH=\"0 4\" ROTATION=\"0 180\"");
    const cml::vector2f half = ranged.DrawAt(0.5f);
    EXPECT_NEAR(0.0f, half[0], 1e-6f);
    EXPECT_NEAR(2.0f, half[1], 1e-6f);
    EXPECT_EQ(2.0f, ranged.currentLength);
    EXPECT_EQ(90.0f, ranged.currentRotation);
}

TEST(RandomVector, PulsatingLengthAlternatesBetweenTheDeltaValues)
{
    RandomVector vector = VectorFrom(L"LENGTH=\"5\" LENGTH_DELTA=\"2 8\" PULSATE_LENGTH=\"1\"");
    std::vector<float> lengths;
    for (int i = 0; i < 4; ++i)
    {
        vector.Draw();
        lengths.push_back(vector.currentLength);
    }
    EXPECT_EQ((std::vector<float>{2.0f, 8.0f, 2.0f, 8.0f}), lengths);

    // Starting at the first value, it starts with the second.
    vector.currentLength = 2.0f;
    vector.Draw();
    EXPECT_EQ(8.0f, vector.currentLength);
}

TEST(RandomVector, BoxDraws)
{
    // Without SEPERATE one unit value serves both axes: the points lie on the diagonal.
    RandomVector diagonal = VectorFrom(L"MIN=\"0 10\" MAX=\"4 30\"");
    for (int i = 0; i < 20; ++i)
    {
        const cml::vector2f p = diagonal.Draw();
        EXPECT_NEAR(p[0] / 4.0f, (p[1] - 10.0f) / 20.0f, 1e-5f);
    }
    EXPECT_EQ(cml::vector2f(2.0f, 20.0f), diagonal.DrawAt(0.5f));

    // With SEPERATE y takes the first unit value, x the second.
    RandomVector separate = VectorFrom(L"MIN=\"0 0\" MAX=\"1 1\" SEPERATE=\"1\"");
    Misc::ResetPartikelRandom();
    const float u1 = Misc::PartikelUnitDraw();
    const float u2 = Misc::PartikelUnitDraw();
    Misc::ResetPartikelRandom();
    EXPECT_EQ(cml::vector2f(u2, u1), separate.Draw());
    // DrawAt ignores SEPERATE.
    EXPECT_EQ(cml::vector2f(0.25f, 0.25f), separate.DrawAt(0.25f));

    EXPECT_TRUE(VectorFrom(L"MIN=\"1 2\" MAX=\"1 2\"").IsConstant());
    EXPECT_FALSE(VectorFrom(L"MIN=\"1 2\" MAX=\"1 3\"").IsConstant());
}

TEST(RandomColor, OneUnitValueOrOnePerChannel)
{
    RandomColor joint;
    joint.Load(Parse(L"<C MIN=\"0 0 0 1\" MAX=\"1 0.5\"/>"));
    // A missing trailing number repeats the last one given.
    EXPECT_EQ(cml::vector4f(1.0f, 0.5f, 0.5f, 0.5f), joint.max);
    const cml::vector4f c = joint.Draw();
    EXPECT_NEAR(c[0], 2.0f * c[1], 1e-6f);
    EXPECT_EQ(c[1], c[2]);

    RandomColor separate = joint;
    separate.separate = true;
    Misc::ResetPartikelRandom();
    float u[4];
    for (float& value : u)
        value = Misc::PartikelUnitRaw();
    Misc::ResetPartikelRandom();
    const cml::vector4f drawn = separate.Draw();
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_FLOAT_EQ(Misc::Lerp(separate.min[channel], separate.max[channel], u[channel]), drawn[channel]);
}

TEST(RandomChange, KeysSegmentsAndTimeFactors)
{
    RandomChange<RandomRange> change;
    change.Load(Parse(L"<R MIN=\"0\" MAX=\"10\" MIN_TIME_FAKTOR=\"2\" MAX_TIME_FAKTOR=\"2\"/>"));
    EXPECT_EQ(2.0f, change.timeFactor);
    EXPECT_EQ(0.0f, change.t);
    // It starts at p1.
    EXPECT_FLOAT_EQ(change.p[1], change.GetValue());

    // The uniform Catmull-Rom segment from p1 to p2.
    change.Advance(0.125f);
    const float* p = change.p;
    const float t = 0.25f;
    const float expected = 0.5f * (2 * p[1] + (p[2] - p[0]) * t + (2 * p[0] - 5 * p[1] + 4 * p[2] - p[3]) * t * t +
                                   (3 * p[1] - p[0] - 3 * p[2] + p[3]) * t * t * t);
    EXPECT_FLOAT_EQ(expected, change.GetValue());
    change.linear = true;
    change.Advance(0.0625f);
    EXPECT_FLOAT_EQ(0.625f * p[1] + 0.375f * p[2], change.GetValue());

    // A step that reaches 1 exactly starts the next segment at 0; a step over several segments
    // still moves one key on.
    for (const float dt : {0.3125f, 100.0f})
    {
        const float old[4] = {change.p[0], change.p[1], change.p[2], change.p[3]};
        change.Advance(dt);
        EXPECT_EQ(0.0f, change.t);
        EXPECT_EQ(old[1], change.p[0]);
        EXPECT_EQ(old[2], change.p[1]);
        EXPECT_EQ(old[3], change.p[2]);
        EXPECT_FLOAT_EQ(change.p[1], change.GetValue());
    }

    // With CHANGE_TIME_FAKTOR each new segment draws a new time factor.
    RandomChange<RandomRange> changing;
    changing.Load(Parse(L"<R MAX=\"1\" MIN_TIME_FAKTOR=\"1\" MAX_TIME_FAKTOR=\"3\" CHANGE_TIME_FAKTOR=\"1\"/>"));
    std::vector<float> factors;
    for (int i = 0; i < 5; ++i)
    {
        changing.Advance(1.0f);
        factors.push_back(changing.timeFactor);
        EXPECT_TRUE(changing.timeFactor >= 1.0f && changing.timeFactor <= 3.0f);
    }
    EXPECT_NE(factors.front(), factors.back());
}

TEST(RandomChange, FrozenAndConstantRecordsKeepTheirValue)
{
    // Time factors 0 and 0: p1 forever.
    RandomChange<RandomVector> frozen;
    frozen.Load(Parse(L"<V MIN=\"0 0\" MAX=\"5 5\"/>"));
    const cml::vector2f start = frozen.p[1];
    for (int i = 0; i < 10; ++i)
        frozen.Advance(1.0f);
    EXPECT_EQ(start, frozen.GetValue());
    EXPECT_EQ(0.0f, frozen.t);

    // A source of one value never marks the record for recomputation after its first value: a
    // key changed behind its back stays unseen.
    RandomChange<RandomColor> constant;
    constant.Load(Parse(L"<C MIN=\"1 1 1 1\" MAX=\"1 1 1 1\" MIN_TIME_FAKTOR=\"1\" MAX_TIME_FAKTOR=\"1\"/>"));
    EXPECT_EQ(cml::vector4f(1.0f, 1.0f, 1.0f, 1.0f), constant.GetValue());
    constant.p[1] = cml::vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    constant.Advance(0.5f);
    EXPECT_EQ(cml::vector4f(1.0f, 1.0f, 1.0f, 1.0f), constant.GetValue());
}

TEST(RandomChange, AConstantSourceMovesTheGeneratorOnAsDrawingItsKeysWould)
{
    // Whatever a reset of a constant source skips, the values drawn after it and its keys are
    // those of four draws and a time factor.
    const auto check = [](auto source) {
        Misc::ResetPartikelRandom();
        auto drawn = source;
        std::vector<decltype(drawn.Draw())> keys;
        for (int key = 0; key < 4; ++key)
            keys.push_back(drawn.Draw());
        const float factor = Misc::Lerp(0.5f, 2.0f, Misc::PartikelUnitDraw());
        const uint32_t after = Misc::PartikelRandom().Next();

        Misc::ResetPartikelRandom();
        Misc::RandomChange<decltype(source)> record(source, 0.5f, 2.0f);
        record.Reset();
        EXPECT_EQ(after, Misc::PartikelRandom().Next());
        EXPECT_EQ(factor, record.timeFactor);
        for (int key = 0; key < 4; ++key)
            EXPECT_EQ(keys[size_t(key)], record.p[key]) << key;
    };
    check(RandomRange(2.0f, 2.0f));
    check(RandomVector::Box({1.0f, 2.0f}, {1.0f, 2.0f}, true));
    check(RandomVector::Box({1.0f, 2.0f}, {1.0f, 2.0f}, false));
    RandomVector polar;
    polar.Load(Parse(L"<V LENGTH=\"3 3\" ROTATION=\"45 45\" OFFSET=\"1 1\"/>"));
    check(polar);
    check(RandomColor(cml::vector4f(0.5f, 0.5f, 0.5f, 1.0f), cml::vector4f(0.5f, 0.5f, 0.5f, 1.0f), true));
    check(RandomColor(cml::vector4f(0.5f, 0.5f, 0.5f, 1.0f), cml::vector4f(0.5f, 0.5f, 0.5f, 1.0f), false));
}

TEST(ParticleRandom, AResetGeneratorDrawsTheSameValuesAgain)
{
    const auto run = [] {
        Misc::ResetPartikelRandom();
        RandomChange<RandomVector> change;
        change.Load(Parse(L"<V LENGTH=\"1 9\" ROTATION=\"0 360\" MIN_TIME_FAKTOR=\"0.5\" MAX_TIME_FAKTOR=\"2\"/>"));
        std::vector<float> values;
        for (int i = 0; i < 8; ++i)
        {
            change.Advance(0.3f);
            values.push_back(change.GetValue()[0]);
            values.push_back(change.GetValue()[1]);
        }
        values.push_back(RandomRange(0.0f, 1.0f).Draw());
        return values;
    };
    EXPECT_EQ(run(), run());
}

TEST(ParticleRandom, FlagListsAddAndRemoveFromLeftToRight)
{
    const auto flags = [](const std::wstring& text) { return Misc::PartikelChannel::FlagsFromString(text); };
    EXPECT_EQ(Misc::PartikelChannel::SPEED, flags(L"FORCE SPEED !FORCE"));
    EXPECT_EQ(Misc::PartikelChannel::SIZE, flags(L"  SIZE"));
    EXPECT_EQ(Misc::PartikelChannel::FORCE | Misc::PartikelChannel::SIZE, flags(L"FORCE  SIZE "));
    EXPECT_EQ(0, flags(L"SIZE !SIZE"));
}

TEST(ParticleContent, NumbersThatAreNotFiniteKeepTheValueWithAWarning)
{
    const wchar_t* const refused[] = {L"inf", L"-INF", L"nan", L"1e39", L"-1e999"};
    for (const wchar_t* text : refused)
    {
        ParticleTests::Warnings warnings;
        RandomRange range(3.0f, 4.0f);
        range.Load(Parse(std::wstring(L"<R MIN=\"") + text + L"\"/>"));
        EXPECT_EQ(3.0f, range.min) << std::wstring(text).size();
        RandomColor colour;
        colour.Load(Parse(std::wstring(L"<C MAX=\"") + text + L"\"/>"));
        EXPECT_EQ(cml::vector4f(), colour.max);
        EXPECT_EQ(2u, warnings.Count());
    }

    // A list is refused as a whole for one number of it.
    {
        ParticleTests::Warnings warnings;
        RandomColor colour;
        colour.Load(Parse(L"<C MIN=\"5 1e40\"/>"));
        EXPECT_EQ(cml::vector4f(), colour.min);
        EXPECT_EQ(1u, warnings.Count());
    }

    // Other texts read as the engine's readers read them, without a word.
    ParticleTests::Warnings warnings;
    const wchar_t* const texts[] = {L"-2.5e3", L"1e-50", L" 7", L"+5", L"3abc", L"1e", L"0x10", L"words", L"", L".5"};
    for (const wchar_t* text : texts)
    {
        RandomRange range(3.0f, 4.0f);
        range.Load(Parse(std::wstring(L"<R MIN=\"") + text + L"\"/>"));
        EXPECT_EQ(Engine::XML::Property(text).GetValue<float>(), range.min) << std::wstring(text).size();
    }
    EXPECT_EQ(0u, warnings.Count());

    // A warning names the file being read and the element.
    const Misc::PartikelFileScope scope(L"partikel\\broken.par");
    const std::wstring place = Misc::ContentPlace(Parse(L"<PPS/>"));
    EXPECT_NE(std::wstring::npos, place.find(L"partikel\\broken.par"));
    EXPECT_NE(std::wstring::npos, place.find(L"PPS"));
}
