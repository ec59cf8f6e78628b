/*
 * Checks that a level screen missing its board windows fails to start with a single log line,
 * holds no level, and still takes Update and Back afterwards.
 */
#include "game/app/LevelScreen.h"

#include "game/mahjongg/MahjonggFixture.h"

#include <gtest/gtest.h>

namespace
{
    class LevelScreenTest : public MahjonggTest::ContentFolder
    {
    };
}

TEST_F(LevelScreenTest, AScreenWithoutItsBoardWindowsRefusesToStartWithOneLine)
{
    MahjonggTest::LogLines log;
    Mahjongg::LevelScreen screen(MakeSettings(), {});
    screen.Load();
    EXPECT_FALSE(screen.Start());
    EXPECT_FALSE(screen.GetLevel());
    EXPECT_EQ(log.Count("lacks DRAW_LEVEL or DRAW_LEVEL_HG"), 1u) << log.text;
    screen.Update(0.1);
    screen.Back();
}
