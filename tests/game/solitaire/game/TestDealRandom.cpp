/*
 * Pins the deal generator to known draws for seeds 1 and 0, then checks the bounded draw and the
 * shuffle built on it, reseeding wherever a result depends on the sequence starting afresh.
 */
#include "game/solitaire/game/DealRandom.h"

#include <gtest/gtest.h>

using Solitaire::DealRandom;

TEST(DealRandom, ASeedGivesTheSameDrawsEverywhereAndWideRangesJoinDraws)
{
    DealRandom random;
    random.Seed(1);
    // A braced list evaluates its elements from left to right, so the four draws land in sequence
    // order.
    EXPECT_EQ((std::vector<uint32_t>{random.Draw(), random.Draw(), random.Draw(), random.Draw()}),
              (std::vector<uint32_t>{41, 18467, 6334, 26500}));
    random.Seed(0);
    EXPECT_EQ((std::vector<uint32_t>{random.Draw(), random.Draw(), random.Draw()}),
              (std::vector<uint32_t>{38, 7719, 21238}));

    // 41 * 32768 + 18467 = 1361955, which is 1955 past a multiple of 40000.
    random.Seed(1);
    EXPECT_EQ(random.Below(40000), 1955u);
    random.Seed(1);
    EXPECT_EQ(random.Below(13), 41u % 13u);
    EXPECT_EQ(random.Below(1), 0u);
    EXPECT_EQ(random.Below(0), 0u);

    // The shuffle exchanges element i with element Below(i + 1): 41 % 2 = 1, 18467 % 3 = 2, 6334 % 4 = 2.
    std::vector<int> deck{0, 1, 2, 3};
    random.Seed(1);
    random.Shuffle(deck);
    EXPECT_EQ(deck, (std::vector<int>{0, 1, 3, 2}));
}
