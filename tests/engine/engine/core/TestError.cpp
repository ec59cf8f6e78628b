/*
 * Checks that an Engine::error keeps its wide message and sends the same text, exactly once, to
 * the debugger output as a narrow string. An observer installed for the lifetime of a capture
 * object records the lines.
 */
#include "engine/engine/core/Error.h"

#include "platform/win32/system/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // Collects what reaches the debugger output while it lives.
    class DebugOutputCapture
    {
    public:
        DebugOutputCapture()
        {
            Platform::SetDebugOutputObserver([this](const std::string& text) { lines.push_back(text); });
        }
        // The observer holds a pointer to this object, so it has to be removed before lines is
        // destroyed.
        ~DebugOutputCapture() { Platform::SetDebugOutputObserver({}); }

        std::vector<std::string> lines;
    };
}

TEST(Error, CarriesItsMessageAndWritesItOnceToTheDebuggerOutput)
{
    DebugOutputCapture capture;
    try
    {
        throw Engine::error(L"No Environment created!");
    }
    catch (const Engine::error& caught)
    {
        EXPECT_EQ(caught.message, L"No Environment created!");
    }
    // Stops the test here when nothing was captured, since the next line indexes the first entry.
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0], "No Environment created!");
}
