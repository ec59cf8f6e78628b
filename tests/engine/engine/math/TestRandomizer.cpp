#include "engine/engine/math/Randomizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <vector>

using Engine::MyMath::RandomizerKISS;

namespace
{
    // Hands out a fixed list of raw values, so the scaling of the range helpers can be checked.
    class ScriptedRandomizer : public Engine::MyMath::Randomizer
    {
    public:
        explicit ScriptedRandomizer(std::vector<std::uint32_t> raws) : Randomizer(0xFFFFFFFFu), raws(std::move(raws)) {}

        void Seed(const std::uint32_t&) override {}

        std::uint32_t Next() override { return raws.at(drawn++); }

        std::vector<std::uint32_t> raws;
        std::size_t drawn = 0;
    };
}

TEST(RandomizerKISS, SeededAndUnseededSequences)
{
    RandomizerKISS seeded;
    seeded.Seed(0);
    EXPECT_EQ(seeded.Next(), 552867295u);
    EXPECT_EQ(seeded.Next(), 3428819307u);
    EXPECT_EQ(seeded.Next(), 443565407u);

    RandomizerKISS again;
    again.Seed(12345);
    EXPECT_EQ(again.Next(), 1405455031u);

    // Never seeded: only the congruential part runs, the same in every program run.
    RandomizerKISS unseeded;
    EXPECT_EQ(unseeded.GetMaxRaw(), 0xFFFFFFFFu);
    for (const std::uint32_t expected : {12345u, 852669150u, 413970943u, 961784940u})
        EXPECT_EQ(unseeded.Next(), expected);
}

TEST(RandomizerKISS, PolygonInstanceIsOneGenerator)
{
    EXPECT_EQ(&RandomizerKISS::GetInstance(), &RandomizerKISS::GetInstance());
    EXPECT_EQ(RandomizerKISS::GetInstance().GetMaxRaw(), 0xFFFFFFFFu);
}

TEST(Randomizer, EqualBoundsDoNotDraw)
{
    RandomizerKISS used;
    EXPECT_EQ(used.GetFloat(2.0f, 2.0f), 2.0f);
    EXPECT_EQ(used.GetUInt(7, 7), 7u);
    EXPECT_EQ(used.Next(), 12345u);
}

TEST(Randomizer, FloatReachesBothEnds)
{
    ScriptedRandomizer r({0, 0xFFFFFFFFu, 0, 0x80000000u});
    EXPECT_EQ(r.GetFloat(0.0f, 1.0f), 0.0f);
    EXPECT_EQ(r.GetFloat(0.0f, 1.0f), 1.0f);
    EXPECT_EQ(r.GetFloat(5.0f, 1.0f), 1.0f); // reversed bounds: lo is the smaller
    EXPECT_EQ(r.GetFloat(-2.0f, 2.0f), 0.0f);
}

TEST(Randomizer, UIntIncludesTheFirstBoundAndNeverTheSecond)
{
    RandomizerKISS kiss;
    kiss.Seed(99);
    std::set<std::uint32_t> up;
    std::set<std::uint32_t> down;
    for (int i = 0; i < 1000; ++i)
    {
        up.insert(kiss.GetUInt(3, 5));
        down.insert(kiss.GetUInt(5, 3));
    }
    EXPECT_EQ(up, (std::set<std::uint32_t>{3, 4}));
    // Downwards the first bound takes the very top raw values only, so it is not seen here.
    EXPECT_EQ(*down.begin(), 4u);
    EXPECT_LE(*down.rbegin(), 5u);

    ScriptedRandomizer top({0xFFFFFFFFu});
    EXPECT_EQ(top.GetUInt(5, 3), 5u);
}

TEST(Randomizer, UIntDrawsAgainOnTheSecondBoundOrBeyondIt)
{
    // 0xFFFFFFFF / (0xFFFFFFFF / 10) is 10, the excluded bound.
    ScriptedRandomizer upwards({0xFFFFFFFFu, 0});
    EXPECT_EQ(upwards.GetUInt(0, 10), 0u);
    EXPECT_EQ(upwards.drawn, 2u);

    ScriptedRandomizer downwards({0, 0xFFFFFFFFu});
    EXPECT_EQ(downwards.GetUInt(10, 0), 10u);
    EXPECT_EQ(downwards.drawn, 2u);

    // Bounds far apart scale by 1, so a large raw value would land past the far bound.
    ScriptedRandomizer wide({0xF0000000u, 5});
    EXPECT_EQ(wide.GetUInt(0, 0xC0000000u), 5u);
    ScriptedRandomizer wideDown({0xF0000000u, 5});
    EXPECT_EQ(wideDown.GetUInt(0xC0000000u, 0x10u), 0x15u);
}

TEST(RandomizerKISS, DrawsByItsOwnTypeAsThroughTheBase)
{
    // The same values, bit for bit, and the same draws taken (none for equal bounds), over
    // reversed, equal, signed and unordered (not-a-number) bounds and with a small largest raw
    // value.
    for (const std::uint32_t maxRaw : {0xFFFFFFFFu, 1000u})
    {
        RandomizerKISS direct(maxRaw);
        RandomizerKISS viaBase(maxRaw);
        direct.Seed(65);
        viaBase.Seed(65);
        Engine::MyMath::Randomizer& base = viaBase;
        const float bounds[] = {0.0f, 1.0f, -3.5f, 1e-7f, 250.0f, -0.0f, std::numeric_limits<float>::quiet_NaN()};
        for (int round = 0; round < 50; ++round)
            for (const float a : bounds)
                for (const float b : bounds)
                {
                    const float got = direct.DrawFloat(a, b);
                    const float expected = base.GetFloat(a, b);
                    ASSERT_EQ(0, std::memcmp(&got, &expected, sizeof got)) << a << " " << b;
                }
        EXPECT_EQ(direct.Next(), viaBase.Next());
    }
}
