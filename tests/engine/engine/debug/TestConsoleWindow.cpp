/*
 * Switches the one shared ConsoleWindow between its log and input views and compares visibility,
 * title and active buffer with what the platform reports. State carries over between tests in a
 * process, so the tests that change it end hidden on the log view, which the first test expects to
 * find.
 */
#include "engine/engine/debug/ConsoleWindow.h"

#include <gtest/gtest.h>

TEST(ConsoleWindow, StartsHiddenOnTheLogView)
{
    Engine::ConsoleWindow& console = Engine::ConsoleWindow::Get();
    EXPECT_EQ(&console, &Engine::ConsoleWindow::Get());
    const Platform::ConsoleWindowView window = Platform::ReadConsoleWindow();
    EXPECT_FALSE(console.IsVisible());
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.title, L"Logs");
    EXPECT_EQ(window.active, console.GetLogBuffer());
    EXPECT_NE(console.GetInputBuffer(), nullptr);
    EXPECT_NE(console.GetInputBuffer(), console.GetLogBuffer());
}

TEST(ConsoleWindow, InputViewShowsAHiddenConsoleOnlyWhileItIsUp)
{
    Engine::ConsoleWindow& console = Engine::ConsoleWindow::Get();
    console.ShowInput(true);
    Platform::ConsoleWindowView window = Platform::ReadConsoleWindow();
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.title, L"Inputconsole");
    EXPECT_EQ(window.active, console.GetInputBuffer());
    // IsVisible reports what SetVisible asked for, not what is on screen: the input view shows the
    // window without changing that setting, so leaving the view hides it again.
    EXPECT_FALSE(console.IsVisible());

    console.ShowInput(false);
    window = Platform::ReadConsoleWindow();
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.title, L"Logs");
    EXPECT_EQ(window.active, console.GetLogBuffer());
}

TEST(ConsoleWindow, VisibleConsoleStaysShownAcrossViews)
{
    Engine::ConsoleWindow& console = Engine::ConsoleWindow::Get();
    console.SetVisible(true);
    EXPECT_TRUE(Platform::ReadConsoleWindow().visible);
    console.ShowInput(true);
    console.ShowInput(false);
    EXPECT_TRUE(Platform::ReadConsoleWindow().visible);
    console.SetVisible(false);
    EXPECT_FALSE(Platform::ReadConsoleWindow().visible);
    EXPECT_FALSE(console.IsVisible());
}
